# Sourced by the start-up benchmarks.
#
# side_by_side WORK RUNS WHAT FLOOR [PEER [PEER2]] runs
# the caller's run_installer and run_floor (each prints "MS KIB"), and
# run_peer when PEER names a peer program (run_peer2 for PEER2), alternated so that all see the
# same machine, one warm-up each, and prints a Markdown table of medians and
# ratios: WHAT names the time, FLOOR the floor program. The caller's
# time_goal (default 1.3) is the most the time may be of the floor's; peak
# RSS may be 1.3 times.
# require_built SCRIPT PROGRAM...: exits 2 naming the first one not built.
require_built() {
  _script=$1
  shift
  for _program; do
    [ -x "$_program" ] || { echo "$_script: $_program not built" >&2; exit 2; }
  done
}

side_by_side() {
  _work=$1 _runs=$2 _what=$3 _floor=$4 _peer=${5:-} _peer2=${6:-}
  run_installer >/dev/null
  run_floor >/dev/null
  [ -z "$_peer" ] || run_peer >/dev/null
  [ -z "$_peer2" ] || run_peer2 >/dev/null
  _i=0
  while [ "$_i" -lt "$_runs" ]; do
    run_installer >>"$_work/installer"
    run_floor >>"$_work/floor"
    [ -z "$_peer" ] || run_peer >>"$_work/peer"
    [ -z "$_peer2" ] || run_peer2 >>"$_work/peer2"
    _i=$((_i + 1))
  done
  installer_ms=$(cut -d' ' -f1 "$_work/installer" | _median)
  floor_ms=$(cut -d' ' -f1 "$_work/floor" | _median)
  installer_kb=$(cut -d' ' -f2 "$_work/installer" | _median)
  floor_kb=$(cut -d' ' -f2 "$_work/floor" | _median)

  echo "| program | $_what (median of $_runs) | peak RSS (median) |"
  echo "|---|---|---|"
  printf '| %s | %.1f ms | %.1f MiB |\n' "$_floor" "$floor_ms" "$(echo "$floor_kb" | awk '{ print $1 / 1024 }')"
  printf '| lvrd_install welcome dialog | %.1f ms | %.1f MiB |\n' "$installer_ms" "$(echo "$installer_kb" | awk '{ print $1 / 1024 }')"
  printf '| ratio (goal at most %s and 1.3) | %.2f | %.2f |\n' "${time_goal:-1.3}" \
    "$(awk -v a="$installer_ms" -v b="$floor_ms" 'BEGIN { print a / b }')" \
    "$(awk -v a="$installer_kb" -v b="$floor_kb" 'BEGIN { print a / b }')"
  [ -n "$_peer" ] || return 0
  peer_ms=$(cut -d' ' -f1 "$_work/peer" | _median)
  peer_kb=$(cut -d' ' -f2 "$_work/peer" | _median)
  printf '| peer: %s | %.1f ms | %.1f MiB |\n' "$_peer" "$peer_ms" "$(echo "$peer_kb" | awk '{ print $1 / 1024 }')"
  printf '| ratio to the peer (goal at most 1.0) | %.2f | %.2f |\n' \
    "$(awk -v a="$installer_ms" -v b="$peer_ms" 'BEGIN { print a / b }')" \
    "$(awk -v a="$installer_kb" -v b="$peer_kb" 'BEGIN { print a / b }')"
  [ -n "$_peer2" ] || return 0
  peer_ms=$(cut -d' ' -f1 "$_work/peer2" | _median)
  peer_kb=$(cut -d' ' -f2 "$_work/peer2" | _median)
  printf '| peer: %s | %.1f ms | %.1f MiB |\n' "$_peer2" "$peer_ms" "$(echo "$peer_kb" | awk '{ print $1 / 1024 }')"
  printf '| ratio to %s | %.2f | %.2f |\n' "$_peer2" \
    "$(awk -v a="$installer_ms" -v b="$peer_ms" 'BEGIN { print a / b }')" \
    "$(awk -v a="$installer_kb" -v b="$peer_kb" 'BEGIN { print a / b }')"
}

_median() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
