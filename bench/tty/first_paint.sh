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

build=${1:-build}
runs=${2:-15}
installer=$build/lvrd_install
floor=$build/bench/tty/lvrd_bench_floor_box
timer=$build/bench/tty/lvrd_bench_first_paint
for program in "$installer" "$floor" "$timer"; do
  [ -x "$program" ] || { echo "first_paint.sh: $program not built" >&2; exit 2; }
done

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

echo "| program | exec to first full paint (median of $runs) | peak RSS (median) |"
echo "|---|---|---|"
printf '| ncursesw floor box | %.1f ms | %.1f MiB |\n' "$floor_ms" "$(echo "$floor_kb" | awk '{ print $1 / 1024 }')"
printf '| lvrd_install welcome dialog | %.1f ms | %.1f MiB |\n' "$installer_ms" "$(echo "$installer_kb" | awk '{ print $1 / 1024 }')"
printf '| ratio (goal at most 1.3) | %.2f | %.2f |\n' \
  "$(awk -v a="$installer_ms" -v b="$floor_ms" 'BEGIN { print a / b }')" \
  "$(awk -v a="$installer_kb" -v b="$floor_kb" 'BEGIN { print a / b }')"
