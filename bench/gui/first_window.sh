#!/bin/sh
# Time from exec to the first mapped window, and peak RSS, of lvrd_install's
# welcome dialog against a bare static FLTK window, on an Xvfb of its own.
# Prints a Markdown table of medians and ratios.
#
#   bench/gui/first_window.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR (default build/) holds lvrd_install and bench/gui/; a Release
# build gives the numbers worth quoting.
set -eu
. "$(dirname "$0")/../side_by_side.sh"

build=${1:-build}
runs=${2:-15}
installer=$build/lvrd_install
floor=$build/bench/gui/lvrd_bench_floor_window
timer=$build/bench/gui/lvrd_bench_first_map
require_built first_window.sh "$installer" "$floor" "$timer"
command -v Xvfb >/dev/null || { echo "first_window.sh: Xvfb is not installed" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# Xvfb picks a free display and writes its number to the fifo when ready;
# -noreset keeps it from restarting (and refusing clients) between runs.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r number <"$work/display"
export DISPLAY=":$number"

mkdir "$work/drive"
run_installer() {
  env LVRD_UI=gui LC_ALL=ja_JP.UTF-8 LVRD_DRIVE_C="$work/drive" "$timer" "$installer"
}
run_floor() {
  "$timer" "$floor"
}

side_by_side "$work" "$runs" "exec to first mapped window" "static FLTK floor window"
