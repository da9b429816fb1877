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

build=${1:-build}
runs=${2:-15}
installer=$build/lvrd_install
floor=$build/bench/gui/lvrd_bench_floor_window
timer=$build/bench/gui/lvrd_bench_first_map
for program in "$installer" "$floor" "$timer"; do
  [ -x "$program" ] || { echo "first_window.sh: $program not built" >&2; exit 2; }
done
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

# Alternate the two so that both see the same machine; one warm-up each.
run_installer >/dev/null
run_floor >/dev/null
i=0
while [ "$i" -lt "$runs" ]; do
  run_installer >>"$work/installer"
  run_floor >>"$work/floor"
  i=$((i + 1))
done

median() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
installer_ms=$(cut -d' ' -f1 "$work/installer" | median)
floor_ms=$(cut -d' ' -f1 "$work/floor" | median)
installer_kb=$(cut -d' ' -f2 "$work/installer" | median)
floor_kb=$(cut -d' ' -f2 "$work/floor" | median)

echo "| program | exec to first mapped window (median of $runs) | peak RSS (median) |"
echo "|---|---|---|"
printf '| static FLTK floor window | %.1f ms | %.1f MiB |\n' "$floor_ms" "$(echo "$floor_kb" | awk '{ print $1 / 1024 }')"
printf '| lvrd_install welcome dialog | %.1f ms | %.1f MiB |\n' "$installer_ms" "$(echo "$installer_kb" | awk '{ print $1 / 1024 }')"
printf '| ratio (goal at most 1.3) | %.2f | %.2f |\n' \
  "$(awk -v a="$installer_ms" -v b="$floor_ms" 'BEGIN { print a / b }')" \
  "$(awk -v a="$installer_kb" -v b="$floor_kb" 'BEGIN { print a / b }')"
