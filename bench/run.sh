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
# row WHAT FLOOR: one line of the table from a start-up script's own table.
row() {
  awk -F'|' -v what="$1" -v floor="$2" '
    { for (i = 1; i <= NF; i++) gsub(/^ +| +$/, "", $i) }
    /floor/ { ft = $3; fr = $4 }
    /lvrd_install welcome/ { it = $3; ir = $4 }
    $2 ~ /^ratio \(/ { tr = $3; rr = $4 }
    END { if (it != "") printf "| %s | %s | %s (%s) | %sx | %s | %s | %sx |\n", what, it, ft, floor, tr, ir, fr, rr }'
}
sh bench/gui/first_window.sh "$build" "$runs" | row "gui: exec to first paint, no input method" "static FLTK window, same text and font, one button"
if command -v fcitx5 >/dev/null && [ -e /usr/share/fcitx5/addon/anthy.conf ]; then
  sh bench/gui/first_window.sh "$build" "$runs" fcitx5 |
    row "gui: exec to first paint, fcitx5 + anthy running" "static FLTK window, same text and font, one button"
fi
if [ -x /usr/libexec/at-spi-bus-launcher ] && command -v dbus-daemon >/dev/null; then
  sh bench/gui/first_window.sh "$build" "$runs" bus |
    row "gui: exec to first mapped window, accessibility bus, no reader" "static FLTK window"
  sh bench/gui/first_window.sh "$build" "$runs" reader |
    row "gui: exec to first mapped window, a screen reader asking" "static FLTK window"
fi
# peer_row WHAT PEER: the same against the script's peer program whose name
# starts with PEER, when it had one (its ratio is the line after it).
peer_row() {
  awk -F'|' -v what="$1" -v peer="$2" '
    { for (i = 1; i <= NF; i++) gsub(/^ +| +$/, "", $i) }
    taken == 1 && $2 ~ /^ratio to/ { tr = $3; rr = $4; taken = 2 }
    index($2, "peer: " peer) == 1 { name = substr($2, 7); pt = $3; pr = $4; taken = 1 }
    /lvrd_install welcome/ { it = $3; ir = $4 }
    END { if (pt != "") printf "| %s | %s | %s (%s) | %sx | %s | %s | %sx |\n", what, it, pt, name, tr, ir, pr, rr }'
}
sh bench/tty/first_paint.sh "$build" "$runs" >"$build/tty-first-paint.md"
row "tty: exec to first full paint" "ncursesw box" <"$build/tty-first-paint.md"
peer_row "tty: the same against a dialog-style peer" dialog <"$build/tty-first-paint.md"
peer_row "tty: the same against whiptail" whiptail <"$build/tty-first-paint.md"
echo
# size FILE: its size and stripped size in KiB.
size() {
  strip -o "$build/stripped" "$1"
  echo "$(($(stat -c %s "$1") / 1024)) KiB, stripped $(($(stat -c %s "$build/stripped") / 1024)) KiB"
  rm -f "$build/stripped"
}
# needs FILE: the shared libraries it needs (ldd).
needs() {
  ldd "$1" | awk '{print $1}' | grep -v '^/' | sort | tr '\n' ' ' | sed 's/ $//; s/^/    /'
  echo
}
echo "lvrd_install: $(size "$build/lvrd_install"). Shared libraries it needs (ldd), no FLTK among them:"
echo
needs "$build/lvrd_install"
if [ -e "$build/lvrd_install_gui.so" ]; then
  echo
  echo "lvrd_install_gui.so, loaded for the gui only: $(size "$build/lvrd_install_gui.so"). It needs:"
  echo
  needs "$build/lvrd_install_gui.so"
fi
if [ -e "$build/lvrd_install_a11y.so" ]; then
  echo
  echo "lvrd_install_a11y.so, loaded only when a screen reader asks: $(size "$build/lvrd_install_a11y.so"). It needs:"
  echo
  needs "$build/lvrd_install_a11y.so"
fi
