# A desktop of the test's own for shell tests: Xvfb on a display it picks
# itself (a number chosen here could be taken by a test started beside this
# one before its server locks it) and openbox on it. Sourced; sets number,
# xvfb_pid, desktop_pid, which the caller's exit trap ends.
#   start_desktop
start_desktop() {
  local said
  said=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$said" >/dev/null 2>&1 &
  xvfb_pid=$!
  # The number is written once the server accepts connections.
  for _ in $(seq 100); do [ -s "$said" ] && break; sleep 0.1; done
  number=$(head -n 1 "$said")
  rm -f "$said"
  DISPLAY=":$number" openbox --sm-disable >/dev/null 2>&1 &
  desktop_pid=$!
}
