#!/bin/sh
# Time from exec to the first full paint of lvrd_install's welcome dialog on
# an 80x25 pseudo-terminal (its last byte before it falls silent), and peak
# RSS, against an ncursesw program that draws one box and against a
# dialog-style peer (Debian's dialog showing the welcome text in a message
# box of the same size), and whiptail's message box. Prints a Markdown
# table of medians and ratios.
#
#   bench/tty/first_paint.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR (default build/) holds lvrd_install and bench/tty/; a Release
# build gives the numbers worth quoting.
set -eu
. "$(dirname "$0")/../side_by_side.sh"

build=${1:-build}
runs=${2:-15}
installer=$build/lvrd_install
floor=$build/bench/tty/lvrd_bench_floor_box
timer=$build/bench/tty/lvrd_bench_first_paint
require_built first_paint.sh "$installer" "$floor" "$timer"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/drive"

# Each until its last byte before silence: the same measure for all three.
export TERM=xterm-256color LC_ALL=C.UTF-8
run_installer() {
  env LVRD_UI=tty LVRD_DRIVE_C="$work/drive" "$timer" - "$installer"
}
run_floor() {
  "$timer" - "$floor"
}
run_peer() {
  "$timer" - "$peer" --msgbox "Ｌｕｍｉｖａｒｄバージョン１.０のインストールを行います。" 14 48
}

run_peer2() {
  "$timer" - "$peer2" --msgbox "Ｌｕｍｉｖａｒｄバージョン１.０のインストールを行います。" 14 48
}

# A terminal program has little to do before its first paint: the goal is tighter.
time_goal=1.1
peer=$(command -v dialog || true)
peer2=$(command -v whiptail || true)
[ -n "$peer2" ] || echo "first_paint.sh: whiptail is not installed (Debian package whiptail): no column for it" >&2
if [ -z "$peer" ]; then
  echo "first_paint.sh: dialog is not installed (Debian package dialog): no peer column" >&2
  side_by_side "$work" "$runs" "exec to first full paint" "ncursesw floor box"
elif [ -z "$peer2" ]; then
  side_by_side "$work" "$runs" "exec to first full paint" "ncursesw floor box" "dialog --msgbox"
else
  side_by_side "$work" "$runs" "exec to first full paint" "ncursesw floor box" "dialog --msgbox" "whiptail --msgbox"
fi
