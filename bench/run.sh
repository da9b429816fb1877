#!/usr/bin/env bash
# Every benchmark side by side in one run, as the Markdown the README's
# Performance section shows. Builds a Release tree in build-bench/ first.
#   bench/run.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-21}
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLVRD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

echo "Measured $(date -u +%Y-%m-%d) on $(nproc) cores, $(uname -sr), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')."
echo
echo "| what | lvrd_install | floor | ratio | peak RSS | floor RSS | RSS ratio |"
echo "|---|---|---|---|---|---|---|"
bench/install/unattended.sh "$build" "$runs"
if [ -x bench/gui/first_window.sh ] || [ -f bench/gui/first_window.sh ]; then
  sh bench/gui/first_window.sh "$build" "$runs" | awk -F'|' '
    /static FLTK floor/ { ft = $3; fr = $4 }
    /lvrd_install welcome/ { it = $3; ir = $4 }
    /ratio/ { tr = $3; rr = $4 }
    END { if (it != "") printf "| gui: exec to first mapped window |%s|%s (static FLTK window)|%sx |%s|%s|%sx |\n", it, ft, tr, ir, fr, rr }'
fi
if [ -f bench/tty/first_paint.sh ]; then
  sh bench/tty/first_paint.sh "$build" "$runs" | grep '^| tty' || true
fi
echo
size=$(stat -c %s "$build/lvrd_install")
strip -o "$build/lvrd_install.stripped" "$build/lvrd_install"
stripped=$(stat -c %s "$build/lvrd_install.stripped")
echo "Binary: $((size / 1024)) KiB, stripped $((stripped / 1024)) KiB. Shared libraries it needs (ldd), no FLTK among them:"
echo
ldd "$build/lvrd_install" | awk '{print $1}' | grep -v '^/' | sort | tr '\n' ' ' | sed 's/ $//; s/^/    /'
echo
