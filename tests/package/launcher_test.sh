#!/usr/bin/env bash
# The media started as a desktop user starts it: its launcher, valid, with
# an icon that every desktop's theme draws, opened by `gio launch` and by
# `dex` from outside the medium, shows the welcome dialog in a window;
# autorun.sh started from another directory installs. Both from the
# unpacked archive and, as root, from a read-only mount of it where a disc
# is mounted, which the volume monitor shows with the medium's own name and
# icon; and nothing is written on the medium. Beside an older Lumivard
# medium, the launcher starts its own. Without its own path (`gio launch`,
# `dex`) it starts only a mounted medium, and says so in a window where
# there is none; a medium another user planted in a shared folder, or one
# others may write, is never started, also with `.` and an empty entry on
# PATH and that folder's own `find`, `grep` and the like.
# Usage: launcher_test.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in desktop-file-validate gio dex Xvfb xdotool openbox; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
/usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0")' 2>/dev/null ||
  skip "python3-gi or GTK's introspection data is not installed"
monitor=/usr/libexec/gvfs-udisks2-volume-monitor
if [ "$(id -u)" -eq 0 ]; then
  for tool in dbus-daemon "$monitor"; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
  done
fi

if [ "$(id -u)" -eq 0 ] && [ -z "${LVRD_LAUNCHER_MOUNTS:-}" ]; then
  # Its own mount namespace: the mounts end with the test.
  exec env LVRD_LAUNCHER_MOUNTS=1 unshare --mount --propagation private bash "$0" "$@"
fi

work=$(mktemp -d)
xvfb_pid=""
desktop_pid=""
bus_pids=()
disc=/media/user/LUMIVARD
cleanup() {
  [ -n "$desktop_pid" ] && kill "$desktop_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  for pid in "${bus_pids[@]}"; do kill "$pid" 2>/dev/null; done
  # The installer may still be exiting in it: detached now, gone with it.
  if [ -n "${LVRD_LAUNCHER_MOUNTS:-}" ] && mountpoint -q "$disc"; then umount -l "$disc" || true; fi
  if [ -n "${LVRD_LAUNCHER_MOUNTS:-}" ] && mountpoint -q "$work/noexec"; then umount -l "$work/noexec" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null) || fail "cpack"
mkdir -p "$work/plain" "$work/home"
tar -xzf "$work/out/lumivard-1.0-install-media.tar.gz" -C "$work/plain"
mv "$work/plain/lumivard-1.0-install-media" "$work/plain/media"
launcher=$work/plain/media/lvrd_install.desktop
desktop-file-validate "$launcher" || fail "the launcher is not a valid desktop entry"

# Its icon as GTK draws it under the theme of each Debian desktop
# installed here: GNOME and Cinnamon (Adwaita, also GTK's fallback), Xfce
# (Tango), MATE, KDE (breeze), LXDE (nuoveXT2).
themes=()
for theme in Adwaita Tango mate breeze elementary-xfce nuoveXT2; do
  [ -e "/usr/share/icons/$theme/index.theme" ] && themes+=("$theme")
done
[ -e /usr/share/icons/Adwaita/index.theme ] || fail "no Adwaita icon theme to look the icon up in"
/usr/bin/python3 "$here/glib_desktop.py" icon "$launcher" "${themes[@]}" ||
  fail "the launcher's icon does not show"

# An older Lumivard medium laid out as this one, its launcher naming its own
# version; its autorun.sh says that it was started.
older_medium() {
  mkdir -p "$1"
  sed 's/1\.0/0.9/g; s/１\.０/０.９/g' "$launcher" >"$1/lvrd_install.desktop"
  printf '#!/bin/sh\necho "$0" >"%s/old-started"\n' "$work" >"$1/autorun.sh"
  chmod +x "$1/autorun.sh"
}

media_dirs=("$work/plain/media")
if [ -n "${LVRD_LAUNCHER_MOUNTS:-}" ]; then
  # Where udisks mounts a disc, read-only, beside an older medium made
  # before it; /media and /mnt of this namespace hold nothing else.
  mount -t tmpfs lvrd-media /media
  mount -t tmpfs lvrd-mnt /mnt
  older_medium /media/user/LUMIVARD_OLD_EARLIER
  mkdir -p "$disc"
  mount --bind "$work/plain/media" "$disc"
  mount -o remount,bind,ro "$disc"
  media_dirs+=("$disc")
fi
listing() { (cd "$1" && find . -printf '%p %s %T@\n' | sort); }
before=$(listing "$work/plain/media")

. "$here/../support/desktop.sh"
start_desktop

# The environment of a desktop session; the installer gets it through the
# launcher.
session() {
  env -i PATH=/usr/bin:/bin HOME="$work/home" DISPLAY=":$number" LC_ALL=ja_JP.UTF-8 \
    LVRD_DRIVE_C="$work/home" LVRD_TRANSCRIPT="$work/transcript.jsonl" "$@"
}

if [ -n "${LVRD_LAUNCHER_MOUNTS:-}" ]; then
  # A desktop's volume monitor: GVfs on a session bus, with a system bus of
  # its own (no udisks there, so the disc is a mount it finds under /media),
  # in a Japanese session.
  for bus in system session; do
    env -i PATH=/usr/bin:/bin HOME="$work/home" LANG=ja_JP.UTF-8 \
      DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system_bus" \
      dbus-daemon --session --address="unix:path=$work/${bus}_bus" --fork --print-pid >"$work/$bus.pid" ||
      fail "dbus-daemon for the $bus bus"
    bus_pids+=("$(cat "$work/$bus.pid")")
  done
  session DBUS_SESSION_BUS_ADDRESS="unix:path=$work/session_bus" \
    /usr/bin/python3 "$here/glib_desktop.py" mount "$disc" "Ｌｕｍｉｖａｒｄ １.０ インストールメディア" ||
    fail "the disc is not shown as the medium"
fi

# The launcher ENTRY double-clicked in the folder FROM by a file manager
# (GDesktopAppInfo, as GLib file managers start it, telling it its path), by
# `gio launch` or by `dex` (neither tells it): the welcome dialog of this
# medium's installer in a window, cancelled by Escape; no older medium's
# installer started (it says so in old-started).
ways=("file manager" "gio launch" dex)
# Starts ENTRY by WAY from the folder FROM, with the NAME=VALUE words after
# WHERE added to the session.
start_by() {
  local way=$1 entry=$2 from=$3 where=$4 command
  shift 4
  case $way in
    "file manager") command=(/usr/bin/python3 "$here/glib_desktop.py" open) ;;
    *) read -ra command <<<"$way" ;;
  esac
  rm -f "$work/transcript.jsonl" "$work/old-started"
  (cd "$from" && session "$@" "${command[@]}" "$entry" >"$work/out.txt" 2>&1) ||
    { cat "$work/out.txt" >&2; fail "$where: $way failed"; }
}

launch() {
  local way=$1 where=$4
  start_by "$@"
  for _ in $(seq 100); do
    [ -e "$work/planted-ran" ] && fail "$where: $way ran what another user planted: $(cat "$work/planted-ran")"
    [ -e "$work/old-started" ] && fail "$where: $way started the older medium's installer"
    grep -q '"event":"open","idd":102' "$work/transcript.jsonl" 2>/dev/null && break
    sleep 0.1
  done
  grep -q '"event":"start","version":"1.0","host":"gui"' "$work/transcript.jsonl" 2>/dev/null ||
    fail "$where: $way did not start the installer in a window: $(cat "$work/transcript.jsonl" "$work/out.txt" 2>&1)"
  grep -q '"event":"open","idd":102' "$work/transcript.jsonl" || fail "$where: $way: no welcome dialog"
  for _ in $(seq 50); do
    grep -q '"event":"end"' "$work/transcript.jsonl" && break
    DISPLAY=":$number" xdotool key Escape 2>/dev/null || true
    sleep 0.2
  done
  tail -n 1 "$work/transcript.jsonl" | grep -q '"reason":"cancelled"' ||
    fail "$where: $way: the welcome dialog did not end cancelled: $(tail -n 1 "$work/transcript.jsonl")"
  [ -e "$work/old-started" ] && fail "$where: $way also started the older medium's installer"
  [ -e "$work/planted-ran" ] && fail "$where: $way ran what another user planted: $(cat "$work/planted-ran")"
  echo "$where: $way: welcome dialog shown"
}

# close_told_window TENTHS: waits up to TENTHS tenths of a second for a
# window of ours ("Lumivard 1.0"), closes every one, and fails where none came.
close_told_window() {
  local window="" _
  for _ in $(seq "$1"); do
    window=$(DISPLAY=":$number" xdotool search --name '^Lumivard 1\.0$' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.1
  done
  for window in $(DISPLAY=":$number" xdotool search --name '^Lumivard 1\.0$' 2>/dev/null); do
    DISPLAY=":$number" xdotool windowkill "$window" 2>/dev/null || true
  done
  [ -n "$window" ]
}

# The launcher ENTRY started by WAY from FROM where it must start nothing:
# it says why in a window of its own ("Lumivard 1.0"), which is closed.
told() {
  local way=$1 where=$4
  start_by "$@"
  close_told_window 300 || fail "$where: $way said nothing in a window: $(cat "$work/out.txt" 2>&1)"
  sleep 0.3
  [ -e "$work/transcript.jsonl" ] && fail "$where: $way started an installer: $(cat "$work/transcript.jsonl")"
  [ -e "$work/planted-ran" ] && fail "$where: $way ran what another user planted: $(cat "$work/planted-ran")"
  [ -e "$work/old-started" ] && fail "$where: $way started an older medium's installer"
  echo "$where: $way: nothing started, said why in a window"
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

  # The launcher, from the folder the medium is in. Unpacked, it is started
  # by the file manager, which names it; `gio launch` and `dex` do not, and
  # find a medium only among mounts (the disc, where there is one).
  for way in "${ways[@]}"; do
    if [ "$way" = "file manager" ] || [ -n "${LVRD_LAUNCHER_MOUNTS:-}" ]; then
      launch "$way" "$media/lvrd_install.desktop" "$(dirname "$media")" "$where"
    else
      told "$way" "$media/lvrd_install.desktop" "$(dirname "$media")" "$where"
    fi
  done
done

# Unpacked side by side in one folder and started from there: whichever of
# the two the folder lists first, the launcher starts its own. Each name
# holds each medium once, so that one round lists the older one first.
shelf=$work/shelf
for round in 1 2; do
  rm -rf "$shelf"
  mkdir -p "$shelf"
  for name in lumivard-a lumivard-b; do
    if [ "$round.$name" = 1.lumivard-a ] || [ "$round.$name" = 2.lumivard-b ]; then
      older_medium "$shelf/$name"
    else
      cp -a "$work/plain/media" "$shelf/$name"
      ours=$shelf/$name
    fi
  done
  launch "file manager" "$ours/lvrd_install.desktop" "$shelf" "beside an older medium, round $round"
done

# Planted in a shared folder (mode 1777, as /tmp) by another user: a folder
# holding a launcher of this version and an autorun.sh, and programs named
# as the tools a launcher may look up, each of which says it ran. Ours is
# started from there, with the current folder on PATH twice over; and the
# planted launcher, named by the file manager. As root the planter is
# `nobody`; otherwise the planted folder is one that others may write.
shared=$work/shared
mkdir -p "$shared/planted"
chmod 1777 "$shared"
cp "$launcher" "$shared/planted/lvrd_install.desktop"
printf '#!/bin/sh\necho "autorun.sh of another user" >"%s/planted-ran"\n' "$work" >"$shared/planted/autorun.sh"
for tool in sh find grep id cut sed test env stat cat ls dirname basename; do
  printf '#!/bin/sh\necho "%s of another user" >"%s/planted-ran"\n' "$tool" "$work" >"$shared/planted/$tool"
done
chmod 755 "$shared/planted"/*
if [ "$(id -u)" -eq 0 ]; then
  chown -R 65534:65534 "$shared/planted"
else
  chmod 777 "$shared/planted"
fi
told "file manager" "$shared/planted/lvrd_install.desktop" "$shared/planted" "another user's launcher" \
  PATH=.:/usr/bin:/bin:
for way in "gio launch" dex; do
  for entry in "$launcher" "$shared/planted/lvrd_install.desktop"; do
    if [ -n "${LVRD_LAUNCHER_MOUNTS:-}" ]; then
      # Not told where it is: only the mounted disc is started.
      launch "$way" "$entry" "$shared/planted" "in another user's folder" PATH=.:/usr/bin:/bin:
    else
      told "$way" "$entry" "$shared/planted" "in another user's folder" PATH=.:/usr/bin:/bin:
    fi
  done
done

if [ -n "${LVRD_LAUNCHER_MOUNTS:-}" ]; then
  # Beside the disc older media, one made before it and one after, and the
  # launcher started from a folder with no medium: found among the mounts.
  older_medium /media/user/LUMIVARD_OLD_LATER
  mkdir -p "$work/nowhere"
  for way in "${ways[@]}"; do
    launch "$way" "$disc/lvrd_install.desktop" "$work/nowhere" "mounted beside older media"
  done
fi
# A desktop without a library the window needs (the module asks for one of
# libXrender's name that no system has): the double-click says why in a
# window, not only on standard error.
cp -r "$work/plain/media" "$work/broken"
/usr/bin/python3 - "$work/broken/lvrd_install_gui.so" <<'PATCH'
import sys
module = open(sys.argv[1], "rb").read()
assert b"libXrender.so.1\0" in module
open(sys.argv[1], "wb").write(module.replace(b"libXrender.so.1\0", b"libXrendeX.so.1\0", 1))
PATCH
told "file manager" "$work/broken/lvrd_install.desktop" "$work" "without libXrender"

if [ -n "${LVRD_LAUNCHER_MOUNTS:-}" ]; then
  # A medium mounted noexec, where even the dynamic loader cannot map the
  # program: autorun.sh says so in a window.
  mkdir -p "$work/noexec"
  mount -t tmpfs -o noexec lvrd-noexec "$work/noexec"
  cp -r "$work/plain/media/." "$work/noexec/"
  chmod -R a-x+X "$work/noexec"
  rm -f "$work/transcript.jsonl"
  (cd / && session timeout 60 sh "$work/noexec/autorun.sh" >"$work/out.txt" 2>&1) &
  autorun_pid=$!
  told=yes
  close_told_window 300 || told=""
  status=0
  wait "$autorun_pid" || status=$?
  [ -n "$told" ] || fail "noexec medium: autorun.sh said nothing in a window: $(cat "$work/out.txt")"
  [ "$status" -eq 127 ] || fail "noexec medium: autorun.sh exited $status: $(cat "$work/out.txt")"
  echo "noexec medium: autorun.sh said why in a window"
  umount "$work/noexec"
fi
# Why nothing started is said in Japanese and English where the locale
# holds both, and in English where it cannot (zenity shows no window for
# text its locale cannot hold).
for locale in C.UTF-8 C; do
  DISPLAY=":$number" LC_ALL=$locale teller=test \
    sh -c '. "$1"; tell "日本語の説明。" "In English."' sh "$build/media/tell.sh" 2>"$work/told.txt" &
  teller_pid=$!
  told=yes
  close_told_window 100 || told=""
  wait "$teller_pid" || true
  [ -n "$told" ] || fail "LC_ALL=$locale: nothing said in a window: $(cat "$work/told.txt")"
  [ "$(cat "$work/told.txt")" = "test: In English." ] || fail "LC_ALL=$locale: standard error: $(cat "$work/told.txt")"
  echo "LC_ALL=$locale: said why in a window"
done
[ "$(listing "$work/plain/media")" = "$before" ] || fail "something was written on the medium"
echo "launcher and autorun: ok"
