#!/usr/bin/env bash
# The media archive installs on the oldest systems we support and on the
# newest: unpacked in a Debian 11, 12 and 13 root (debootstrap minbase, kept
# under BUILD_DIR/roots), it installs through the answers host, the console
# host and the tty host on a pseudo-terminal, and in Debian 11 and 13 in a
# window on an Xvfb of this machine. Debian 13 has Noto Sans CJK as its only
# Japanese face, as RHEL and Ubuntu have: there, in an English session
# (C.UTF-8), the caution that asks whether the system is Japanese is drawn
# in glyphs, not boxes.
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
debian_root trixie "$build/roots/trixie-test" "${window_packages[@]/fonts-ipafont-gothic/fonts-noto-cjk}" ||
  skip "no Debian 13 root (is the mirror reachable?)"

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
for suite in bullseye bookworm trixie; do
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
command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v openbox >/dev/null &&
  command -v convert >/dev/null ||
  skip "the window needs Xvfb, xdotool, openbox and ImageMagick (the answers, console and tty runs passed)"
. "$source/tests/support/desktop.sh"
start_desktop
binds=("/tmp/.X11-unix:/tmp/.X11-unix:ro")

# Installs in SUITE's root in a window, Enter on each dialog once it has
# opened (the defaults install).
window_install() {
  local suite=$1 root=$build/roots/$1-test work installer_pid
  work=$(unpack "$root")
  installer "$root" "$work" DISPLAY=":$number" LVRD_UI=gui -- ./lvrd_install >"$root$work/out.txt" 2>&1 &
  installer_pid=$!
  for _ in $(seq 120); do
    kill -0 "$installer_pid" 2>/dev/null || break
    if [ -s "$root$work/transcript.jsonl" ] && tail -n 1 "$root$work/transcript.jsonl" | grep -q '"event":"open"'; then
      DISPLAY=":$number" xdotool key Return 2>/dev/null || true
    fi
    sleep 0.5
  done
  if kill -0 "$installer_pid" 2>/dev/null; then
    kill "$installer_pid"
    fail "$suite gui: still running; transcript: $(cat "$root$work/transcript.jsonl" 2>&1)"
  fi
  wait "$installer_pid" || { cat "$root$work/out.txt" >&2; fail "$suite gui: exited $?"; }
  grep -q '"event":"start","version":"1.0","host":"gui"' "$root$work/transcript.jsonl" ||
    fail "$suite gui: not run in the window: $(head -n 1 "$root$work/transcript.jsonl")"
  grep -q '"event":"open","idd":106' "$root$work/transcript.jsonl" || fail "$suite gui: no finish dialog"
  check_installed "$root" "$work" "$suite gui"
}
window_install bullseye
window_install trixie

# Debian 13 in an English session: the caution, its text in glyphs (many
# shapes, most of them different), not in the one box of a missing glyph.
root=$build/roots/trixie-test
work=$(unpack "$root")
installer "$root" "$work" DISPLAY=":$number" LVRD_UI=gui LC_ALL=C.UTF-8 -- ./lvrd_install >"$root$work/out.txt" 2>&1 &
installer_pid=$!
caution=""
for _ in $(seq 60); do
  if grep -q '"event":"open","idd":131' "$root$work/transcript.jsonl" 2>/dev/null; then
    sleep 0.5
    caution=$(DISPLAY=":$number" xdotool getwindowfocus 2>/dev/null) && break
  elif grep -q '"event":"open","idd":102' "$root$work/transcript.jsonl" 2>/dev/null; then
    DISPLAY=":$number" xdotool key Return 2>/dev/null || true
  fi
  sleep 0.5
done
[ -n "$caution" ] || { kill "$installer_pid"; fail "trixie C.UTF-8: no caution: $(cat "$root$work/transcript.jsonl" "$root$work/out.txt" 2>&1)"; }
shapes=$(DISPLAY=":$number" import -window "$caution" "$build/roots/trixie-caution.png" 2>/dev/null &&
  convert "$build/roots/trixie-caution.png" -colorspace Gray -depth 8 pgm:- | python3 "$here/glyph_shapes.py")
kill "$installer_pid" 2>/dev/null || true
wait "$installer_pid" 2>/dev/null || true
read -r count distinct <<<"$shapes"
[ "${count:-0}" -ge 20 ] && [ "$((distinct * 2))" -ge "$count" ] ||
  fail "trixie C.UTF-8: the caution is not drawn in glyphs ($shapes: shapes, distinct; $build/roots/trixie-caution.png)"
echo "trixie C.UTF-8 gui: the caution drawn in Japanese ($count shapes, $distinct distinct)"
