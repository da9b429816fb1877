# A desktop of the test's own for shell tests: Xvfb on the first free display
# of a range and openbox on it. Sourced; sets number, xvfb_pid, desktop_pid,
# which the caller's exit trap ends.
#   start_desktop FIRST LAST
start_desktop() {
  for number in $(seq "$1" "$2"); do
    [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] || break
  done
  Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done
  DISPLAY=":$number" openbox --sm-disable >/dev/null 2>&1 &
  desktop_pid=$!
}
