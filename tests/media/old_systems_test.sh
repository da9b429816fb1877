#!/usr/bin/env bash
# The media archive installs on the oldest systems we support: unpacked in a
# Debian 11 and a Debian 12 root (debootstrap minbase, kept under
# BUILD_DIR/roots), it installs through the answers host, the console host
# and the tty host on a pseudo-terminal, and in Debian 11 in a window on an
# Xvfb of this machine.
# Usage: old_systems_test.sh SOURCE_DIR BUILD_DIR
# Skips (77) without root, debootstrap, the archive `./setup.sh media`
# writes, or the Debian mirror.
set -euo pipefail
source=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)
archive=$build/media-build/packages/lumivard-1.0-install-media.tar.gz

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "making and entering Debian roots needs root"
command -v debootstrap >/dev/null || skip "debootstrap is not installed"
[ -f "$archive" ] || skip "no media archive at $archive (./setup.sh media writes it)"
. "$source/media/debian_root.sh"

window_packages=(libx11-6 libxft2 libxrender1 libxcursor1 libxfixes3 libxext6 libxinerama1
  fonts-ipafont-gothic)
debian_root bullseye "$build/roots/bullseye-test" "${window_packages[@]}" ||
  skip "no Debian 11 root (is the mirror reachable?)"
debian_root bookworm "$build/roots/bookworm-test" || skip "no Debian 12 root (is the mirror reachable?)"

xvfb_pid=""
desktop_pid=""
cleanup() {
  [ -n "$desktop_pid" ] && kill "$desktop_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  for dir in "${works[@]}"; do rm -rf "$dir"; done
}
works=()
trap cleanup EXIT

# A fresh copy of the media and a fresh home in ROOT; prints the directory as
# the root sees it.
unpack() {
  local root=$1 work
  work=$(mktemp -d "$root/tmp/lvrd-media.XXXXXX")
  works+=("$work")
  tar -xzf "$archive" -C "$work"
  mkdir "$work/home"
  echo "${work#"$root"}"
}

# Runs the installer in ROOT from the media in WORK with the environment a
# Japanese user has, plus the NAME=VALUE words given before --.
installer() {
  local root=$1 work=$2
  shift 2
  local extra=()
  while [ "$1" != -- ]; do extra+=("$1"); shift; done
  shift
  in_root "$root" "${binds[@]}" -- env -i PATH=/usr/bin:/bin HOME="$work/home" LC_ALL=ja_JP.UTF-8 \
    LVRD_DRIVE_C="$work/home" LVRD_TRANSCRIPT="$work/transcript.jsonl" "${extra[@]}" \
    sh -c 'cd "$1/lumivard-1.0-install-media" && shift && exec "$@"' sh "$work" "$@"
}

# The run in WORK installed the product, which found its zelenv.
check_installed() {
  local root=$1 work=$2 what=$3
  tail -n 1 "$root$work/transcript.jsonl" | grep -q '"reason":"installed"' ||
    fail "$what: the transcript does not end installed: $(tail -n 2 "$root$work/transcript.jsonl" 2>&1)"
  local said
  said=$(in_root "$root" -- "$work/home/Lumivard/lumivard") || fail "$what: the installed product does not run"
  [ "$said" = "$(printf 'Lumivard 1.0 lives in C:\\Lumivard\n(%s/home/Lumivard, read from %s/home/Lumivard/zelenv)' "$work" "$work")" ] ||
    fail "$what: the installed product said: $said"
  echo "$what: installed"
}

binds=()
for suite in bullseye bookworm; do
  root=$build/roots/$suite-test

  work=$(unpack "$root")
  printf '102 ok\n105 ok=C:\\Lumivard\n132 ok\n106 ok\n' >"$root$work/answers.txt"
  installer "$root" "$work" LVRD_ANSWERS="$work/answers.txt" -- ./lvrd_install >"$root$work/out.txt" 2>&1 ||
    { cat "$root$work/out.txt" >&2; fail "$suite answers: exited $?"; }
  check_installed "$root" "$work" "$suite answers"

  for ui in console tty; do
    work=$(unpack "$root")
    status=0
    python3 "$here/press_enter.py" 60 "$root$work/screen.txt" \
      bash -c "$(declare -f in_root installer); binds=(); installer \"\$@\"" sh \
      "$root" "$work" LVRD_UI=$ui TERM=xterm -- ./lvrd_install || status=$?
    [ "$status" -eq 0 ] || { tail -c 2000 "$root$work/screen.txt" >&2; fail "$suite $ui: exited $status"; }
    check_installed "$root" "$work" "$suite $ui"
  done
done

# The window, on a display of our own with a window manager to give it the
# focus; the root sees the display's socket.
root=$build/roots/bullseye-test
command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v openbox >/dev/null ||
  skip "the window needs Xvfb, xdotool and openbox (the answers, console and tty runs passed)"
. "$source/tests/support/desktop.sh"
start_desktop 140 199
work=$(unpack "$root")
binds=("/tmp/.X11-unix:/tmp/.X11-unix:ro")
installer "$root" "$work" DISPLAY=":$number" LVRD_UI=gui -- ./lvrd_install >"$root$work/out.txt" 2>&1 &
installer_pid=$!
# Enter on each dialog once it has opened: the defaults install.
for _ in $(seq 120); do
  kill -0 "$installer_pid" 2>/dev/null || break
  if [ -s "$root$work/transcript.jsonl" ] && tail -n 1 "$root$work/transcript.jsonl" | grep -q '"event":"open"'; then
    DISPLAY=":$number" xdotool key Return 2>/dev/null || true
  fi
  sleep 0.5
done
if kill -0 "$installer_pid" 2>/dev/null; then
  kill "$installer_pid"
  fail "bullseye gui: still running; transcript: $(cat "$root$work/transcript.jsonl" 2>&1)"
fi
wait "$installer_pid" || { cat "$root$work/out.txt" >&2; fail "bullseye gui: exited $?"; }
grep -q '"event":"start","version":"1.0","host":"gui"' "$root$work/transcript.jsonl" ||
  fail "bullseye gui: not run in the window: $(head -n 1 "$root$work/transcript.jsonl")"
grep -q '"event":"open","idd":106' "$root$work/transcript.jsonl" || fail "bullseye gui: no finish dialog"
check_installed "$root" "$work" "bullseye gui"
