#!/bin/sh
# Time from exec to the end of the first paint, and peak RSS, of lvrd_install's
# welcome dialog against a static FLTK window showing its text in the same
# font with one button, on an Xvfb of its own.
# Prints a Markdown table of medians and ratios.
#
#   bench/gui/first_window.sh [BUILD_DIR] [RUNS] [fcitx5|bus|reader]
#
# BUILD_DIR (default build/) holds lvrd_install and bench/gui/; a Release
# build gives the numbers worth quoting. With fcitx5, an input method
# (fcitx5 with anthy, serving XIM) runs on that display and both programs
# are pointed at it (XMODIFIERS=@im=fcitx), as on a Japanese desktop;
# without, neither has one and Xlib reads its Compose table instead.
# With bus, a session bus and the accessibility bus launcher run, as on a
# desktop, with no screen reader asking; with reader, one asks (the
# installer then joins the accessibility bus before its first window).
set -eu
. "$(dirname "$0")/../side_by_side.sh"

build=${1:-build}
runs=${2:-15}
setting=${3:-}
input_method=
[ "$setting" = fcitx5 ] && input_method=fcitx5
installer=$build/lvrd_install
floor=$build/bench/gui/lvrd_bench_floor_window
timer=$build/bench/gui/lvrd_bench_window_paint
require_built first_window.sh "$installer" "$floor" "$timer"
command -v Xvfb >/dev/null || { echo "first_window.sh: Xvfb is not installed" >&2; exit 2; }

if [ -n "$input_method" ]; then
  command -v fcitx5 >/dev/null && [ -e /usr/share/fcitx5/addon/anthy.conf ] ||
    { echo "first_window.sh: fcitx5 and fcitx5-anthy are not installed" >&2; exit 2; }
fi

case "$setting" in
  bus|reader)
    [ -x /usr/libexec/at-spi-bus-launcher ] && command -v dbus-daemon >/dev/null ||
      { echo "first_window.sh: at-spi2-core and dbus are not installed" >&2; exit 2; } ;;
esac

work=$(mktemp -d)
xvfb_pid=
fcitx_pid=
bus_pid=
launcher_pid=
cleanup() {
  [ -n "$fcitx_pid" ] && kill "$fcitx_pid" 2>/dev/null && wait "$fcitx_pid" 2>/dev/null
  [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null && wait "$launcher_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null && wait "$bus_pid" 2>/dev/null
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

unset XMODIFIERS
if [ -n "$input_method" ]; then
  # Its own configuration: one group, the US keyboard and anthy.
  mkdir -p "$work/fcitx/config/fcitx5"
  printf '%s\n' '[Groups/0]' 'Name=Default' 'Default Layout=us' 'DefaultIM=anthy' '' \
    '[Groups/0/Items/0]' 'Name=keyboard-us' 'Layout=' '' '[Groups/0/Items/1]' 'Name=anthy' 'Layout=' '' \
    '[GroupOrder]' '0=Default' >"$work/fcitx/config/fcitx5/profile"
  env HOME="$work/fcitx" XDG_CONFIG_HOME="$work/fcitx/config" XDG_DATA_HOME="$work/fcitx/data" \
    DBUS_SESSION_BUS_ADDRESS= fcitx5 -D --disable=all --enable=xcb,xim,keyboard,anthy \
    >"$work/fcitx.log" 2>&1 &
  fcitx_pid=$!
  tries=0
  until xprop -root XIM_SERVERS 2>/dev/null | grep -q '@server=fcitx' &&
    grep -q 'Loaded addon anthy' "$work/fcitx.log"; do
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || { echo "first_window.sh: fcitx5 did not start" >&2; exit 2; }
    sleep 0.05
  done
  export XMODIFIERS=@im=fcitx
fi

unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS NO_AT_BRIDGE
if [ -n "$setting" ] && [ "$setting" != fcitx5 ]; then
  mkdir "$work/bus"
  # The bus and the launcher keep their settings in memory: nothing of the
  # user's own desktop settings is read or changed.
  mkdir "$work/home"
  export HOME="$work/home" XDG_RUNTIME_DIR="$work/bus" XDG_CONFIG_HOME="$work/home" GSETTINGS_BACKEND=memory
  dbus-daemon --session --nofork --print-address=4 --address="unix:dir=$work/bus" \
    4>"$work/bus/address" >/dev/null 2>&1 &
  bus_pid=$!
  tries=0
  until [ -s "$work/bus/address" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || { echo "first_window.sh: the session bus did not start" >&2; exit 2; }
    sleep 0.05
  done
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus/address")
  export DBUS_SESSION_BUS_ADDRESS
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  launcher_pid=$!
  tries=0
  until dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress \
      >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || { echo "first_window.sh: the accessibility bus did not start" >&2; exit 2; }
    sleep 0.05
  done
  reader=false
  [ "$setting" = reader ] && reader=true
  for property in IsEnabled ScreenReaderEnabled; do
    dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.freedesktop.DBus.Properties.Set \
      string:org.a11y.Status string:$property variant:boolean:$reader >/dev/null
  done
fi

mkdir "$work/drive"
run_installer() {
  env LVRD_UI=gui LC_ALL=ja_JP.UTF-8 LVRD_DRIVE_C="$work/drive" "$timer" "$installer"
}
run_floor() {
  "$timer" "$floor"
}

side_by_side "$work" "$runs" "exec to first paint" "static FLTK floor window"
