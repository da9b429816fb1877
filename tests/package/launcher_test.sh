#!/usr/bin/env bash
# The media started as a desktop user starts it: its launcher, valid, opened
# by `gio launch` and by `dex` from outside the medium, shows the welcome
# dialog in a window; autorun.sh started from another directory installs.
# Both from the unpacked archive and, as root, from a read-only mount of it,
# and nothing is written on the medium.
# Usage: launcher_test.sh BUILD_DIR
set -euo pipefail
build=$1

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in desktop-file-validate gio dex Xvfb xdotool openbox; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

if [ "$(id -u)" -eq 0 ] && [ -z "${LVRD_LAUNCHER_MOUNTS:-}" ]; then
  # Its own mount namespace: the read-only mount ends with the test.
  exec env LVRD_LAUNCHER_MOUNTS=1 unshare --mount --propagation private bash "$0" "$@"
fi

work=$(mktemp -d)
xvfb_pid=""
desktop_pid=""
cleanup() {
  [ -n "$desktop_pid" ] && kill "$desktop_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  # The installer may still be exiting in it: detached now, gone with it.
  if mountpoint -q "$work/ro/media"; then umount -l "$work/ro/media" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null) || fail "cpack"
mkdir -p "$work/plain" "$work/ro/media" "$work/home"
tar -xzf "$work/out/lumivard-1.0-install-media.tar.gz" -C "$work/plain"
mv "$work/plain/lumivard-1.0-install-media" "$work/plain/media"
desktop-file-validate "$work/plain/media/lvrd_install.desktop" || fail "the launcher is not a valid desktop entry"
media_dirs=("$work/plain/media")
if [ -n "${LVRD_LAUNCHER_MOUNTS:-}" ]; then
  mount --bind "$work/plain/media" "$work/ro/media"
  mount -o remount,bind,ro "$work/ro/media"
  media_dirs+=("$work/ro/media")
fi
listing() { (cd "$1" && find . -printf '%p %s %T@\n' | sort); }
before=$(listing "$work/plain/media")

. "$(dirname "$0")/../support/desktop.sh"
start_desktop 120 139

# The environment of a desktop session; the installer gets it through the
# launcher.
session() {
  env -i PATH=/usr/bin:/bin HOME="$work/home" DISPLAY=":$number" LC_ALL=ja_JP.UTF-8 \
    LVRD_DRIVE_C="$work/home" LVRD_TRANSCRIPT="$work/transcript.jsonl" "$@"
}

for media in "${media_dirs[@]}"; do
  where=${media#"$work/"}

  # autorun.sh from elsewhere, the answers given.
  rm -rf "$work/home/Lumivard" "$work/transcript.jsonl"
  printf '102 ok\n105 ok=C:\\Lumivard\n132 ok\n106 ok\n' >"$work/answers.txt"
  (cd / && session LVRD_ANSWERS="$work/answers.txt" "$media/autorun.sh" >"$work/out.txt" 2>&1) ||
    { cat "$work/out.txt" >&2; fail "$where: autorun.sh from / did not install"; }
  tail -n 1 "$work/transcript.jsonl" | grep -q '"reason":"installed"' || fail "$where: autorun.sh: no install"
  [ -x "$work/home/Lumivard/lumivard" ] || fail "$where: autorun.sh: the product is not there"

  # The launcher, from the folder the medium is in: the welcome dialog in a
  # window, cancelled by Escape.
  for launcher in "gio launch" dex; do
    rm -f "$work/transcript.jsonl"
    (cd "$(dirname "$media")" && session $launcher "$media/lvrd_install.desktop" >"$work/out.txt" 2>&1) ||
      { cat "$work/out.txt" >&2; fail "$where: $launcher failed"; }
    for _ in $(seq 100); do
      grep -q '"event":"open","idd":102' "$work/transcript.jsonl" 2>/dev/null && break
      sleep 0.1
    done
    grep -q '"event":"start","version":"1.0","host":"gui"' "$work/transcript.jsonl" 2>/dev/null ||
      fail "$where: $launcher did not start the installer in a window: $(cat "$work/transcript.jsonl" "$work/out.txt" 2>&1)"
    grep -q '"event":"open","idd":102' "$work/transcript.jsonl" || fail "$where: $launcher: no welcome dialog"
    for _ in $(seq 50); do
      grep -q '"event":"end"' "$work/transcript.jsonl" && break
      DISPLAY=":$number" xdotool key Escape 2>/dev/null || true
      sleep 0.2
    done
    tail -n 1 "$work/transcript.jsonl" | grep -q '"reason":"cancelled"' ||
      fail "$where: $launcher: the welcome dialog did not end cancelled: $(tail -n 1 "$work/transcript.jsonl")"
    echo "$where: $launcher: welcome dialog shown"
  done
done
[ "$(listing "$work/plain/media")" = "$before" ] || fail "something was written on the medium"
echo "launcher and autorun: ok"
