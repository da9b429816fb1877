#!/usr/bin/env bash
# A newcomer's first step on a fresh clone: `./setup.sh run` configures
# without a CMake warning, builds only what the run needs (the program, its
# window and accessibility modules, the sample media; no test, benchmark or
# fuzz target) and starts the installer from the media, which shows its
# welcome (answered here from an answer file, as there is no one to click).
# Usage: setup_run_test.sh SOURCE_DIR SANITIZED
set -euo pipefail
source=$1
sanitized=$2

skip() { echo "$*" >&2; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
# It builds a Release tree of its own whatever the build it is run from: the
# sanitizer build would check the very same thing again.
[ "$sanitized" = 0 ] || skip "checked once, from the Release build"
git -C "$source" rev-parse --git-dir >/dev/null 2>&1 || skip "$source is not a git checkout"
for tool in git ninja cmake; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done

# setup.sh would install what is missing; a test installs nothing.
eval "$(sed -n '/^build_packages=(/,/)/p' "$source/setup.sh")"
for package in "${build_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    skip "$package is not installed (./setup.sh run would install it)"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q "$source" "$work/clone"
printf '102 cancel\n130 ok\n' >"$work/answers.txt"

status=0
(cd "$work/clone" && env -u DISPLAY -u LVRD_UI -u LVRD_RECORD LVRD_ANSWERS="$work/answers.txt" \
   LVRD_TRANSCRIPT="$work/transcript.jsonl" LC_ALL=ja_JP.UTF-8 ./setup.sh run </dev/null \
   >"$work/out.txt" 2>"$work/err.txt") || status=$?
[ "$status" -eq 1 ] || { cat "$work/out.txt" "$work/err.txt" >&2; fail "setup.sh run ended $status, not 1 (welcome cancelled)"; }
grep -q '"event":"open","idd":102,' "$work/transcript.jsonl" || fail "the welcome was not shown: $(cat "$work/transcript.jsonl")"
! grep -i 'CMake Warning\|CMake Deprecation' "$work/err.txt" || fail "the configure warned"

# What ninja built: every output in its log, and none of it a test's.
log=$work/clone/build/.ninja_log
built=$(grep -v "^#" "$log" | cut -f4 | sed "s|^$work/clone/build/||" | sort -u)
count=$(printf '%s\n' "$built" | wc -l)
extra=$(printf '%s\n' "$built" | grep -E '^(tests|bench|fuzz)/' || true)
[ -z "$extra" ] || fail "setup.sh run built what it does not run: $(printf '%s\n' "$extra" | head -n 5)"
for needed in lvrd_install media/CMakeFiles/lvrd_media; do
  printf '%s\n' "$built" | grep -qx "$needed" || fail "setup.sh run did not build $needed"
done
if [ -e "$work/clone/build/lvrd_install_gui.so" ]; then
  for module in lvrd_install_gui.so lvrd_install_a11y.so; do
    [ -e "$work/clone/build/media/$module" ] || fail "the media lacks $module"
  done
fi
left=$(ninja -C "$work/clone/build" -n | grep -c '^\[' || true)
[ "$left" -gt 0 ] || fail "nothing was left for ./setup.sh test to build"
echo "setup.sh run: $count outputs built, $left left for the tests; the welcome was shown"
