#!/bin/sh
# Time from exec to the first full paint of lvrd_install's welcome dialog on
# a pseudo-terminal, and peak RSS, against an ncursesw program that draws one
# box. Prints a Markdown table of medians and ratios.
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

# Both end their first paint with the key-help line at the bottom.
marker="F1:ヘルプ"
export TERM=xterm-256color LC_ALL=C.UTF-8
run_installer() {
  env LVRD_UI=tty LVRD_DRIVE_C="$work/drive" "$timer" "$marker" "$installer"
}
run_floor() {
  "$timer" "$marker" "$floor"
}

side_by_side "$work" "$runs" "exec to first full paint" "ncursesw floor box"
