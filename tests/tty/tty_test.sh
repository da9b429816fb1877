#!/usr/bin/env bash
# The tty host as a person at a terminal meets it: tmux on a socket of its
# own, keys sent with send-keys, the screen read with capture-pane (polled,
# never slept on). Usage: tty_test.sh INSTALLER MEDIA_DIR
set -u
installer=$1
media=$2
command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 77; }
# Under AddressSanitizer: what ncurses keeps is no leak of ours.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan_suppressions.txt"

socket=lvrd-tty-test-$$
work=$(mktemp -d)
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
passed=0
failed=0

fail() { echo "FAIL: $case_name: $*"; tmux -L "$socket" capture-pane -p -t main 2>/dev/null | sed 's/^/  | /'; failed=$((failed + 1)); }
pass() { echo "ok: $case_name"; passed=$((passed + 1)); }

# new_case NAME [WIDTH HEIGHT]: a fresh drive C, media and tmux session.
new_case() {
  case_name=$1
  tmux -L "$socket" kill-server 2>/dev/null
  rm -rf "$work/case" && mkdir -p "$work/case/c"
  cp "$installer" "$work/case/lvrd_install"
  cp "$media/copy_lvrd" "$work/case/" && cp -r "$media/product" "$work/case/"
  size_x=${2:-100}
  size_y=${3:-30}
}

# run_installer [ENV=VALUE...]: the installer in the session's only pane.
run_installer() {
  tmux -L "$socket" new-session -d -s main -x "$size_x" -y "$size_y" \
    "cd '$work/case' && env TERM=screen-256color LVRD_UI=tty LVRD_DRIVE_C='$work/case/c' LC_ALL=ja_JP.UTF-8 \
       LVRD_TRANSCRIPT='$work/case/transcript.jsonl' LVRD_RECORD='$work/case/recorded.txt' $* \
       sh -c 'echo \$\$ > pid; exec ./lvrd_install' 2>'$work/case/stderr'; echo \$? > '$work/case/exit'; sleep 120"
}

screen() { tmux -L "$socket" capture-pane -p -t main; }
keys() { tmux -L "$socket" send-keys -t main "$@"; }

# wait_for TEXT: until the screen shows TEXT (5 s at most).
wait_for() {
  local i
  for i in $(seq 250); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.02
  done
  return 1
}

# wait_exit: the installer's exit status (empty after 5 s).
wait_exit() {
  local i
  for i in $(seq 250); do
    [ -s "$work/case/exit" ] && { cat "$work/case/exit"; return; }
    sleep 0.02
  done
}

welcome=バージョン１.０のイン

new_case "full install by keys, recorded and replayed"
run_installer
if wait_for "$welcome"; then
  keys Enter
  wait_for "ディレクトリを指定" || fail "no directory prompt"
  keys Tab Tab End
  for i in $(seq 11); do keys BSpace; done
  keys -l 'C:\ルミ表示'
  wait_for 'C:\ルミ表示' || fail "typed path not shown"
  keys Enter
  wait_for "copy_lvrd を起動し" && keys Enter
  wait_for "終了しました" && keys Enter
  status=$(wait_exit)
  if [ "$status" != 0 ]; then fail "exit status '$status'"
  elif ! grep -qx '105 ok=C:\\ルミ表示' "$work/case/recorded.txt"; then fail "recorded: $(cat "$work/case/recorded.txt")"
  elif [ ! -f "$work/case/c/ルミ表示/zelenv" ] || [ ! -x "$work/case/c/ルミ表示/lumivard" ]; then fail "not installed"
  else
    cp -r "$work/case/c" "$work/keyed-disk" && cp "$work/case/transcript.jsonl" "$work/keyed.jsonl"
    cp "$work/case/recorded.txt" "$work/answers.txt"
    rm -rf "$work/case/c" && mkdir "$work/case/c" && rm -f "$work/case/transcript.jsonl"
    (cd "$work/case" && LVRD_ANSWERS="$work/answers.txt" LVRD_DRIVE_C="$work/case/c" LC_ALL=ja_JP.UTF-8 \
       LVRD_TRANSCRIPT="$work/case/transcript.jsonl" ./lvrd_install >/dev/null 2>&1)
    replay=$?
    if [ "$replay" != 0 ]; then fail "replay exited $replay"
    # The start records name their hosts and times; everything after must match.
    elif ! cmp -s <(tail -n +2 "$work/keyed.jsonl") <(tail -n +2 "$work/case/transcript.jsonl"); then
      fail "replayed transcript differs"
    elif ! diff -r "$work/keyed-disk" "$work/case/c" >/dev/null; then fail "replayed disk differs"
    else pass; fi
  fi
else fail "no welcome dialog"; fi

for way in Escape C-c; do
  new_case "$way cancels the welcome dialog"
  run_installer
  if wait_for "$welcome"; then
    keys "$way"
    wait_for "インストールを中止します" || fail "no abort notice"
    keys Enter
    status=$(wait_exit)
    # Esc is recorded as Esc, not as the close box.
    [ "$status" = 1 ] && grep -q '"idd":130,"caption":"インストール中止","text":""' "$work/case/transcript.jsonl" \
      && { [ "$way" != Escape ] || grep -qx '102 esc' "$work/case/recorded.txt"; } \
      && pass || fail "exit '$status', record: $(tr '\n' ' ' < "$work/case/recorded.txt")"
  else fail "no welcome dialog"; fi
done

new_case "the About box from the system menu (F10), and Tab to the second button"
run_installer
if wait_for "$welcome"; then
  keys F10
  wait_for "バージョン情報(lvrd_install)" || fail "no About item in the menu"
  keys a
  wait_for "Lumivard installer Ver1.0" || fail "no About box"
  keys Enter
  wait_for "$welcome" || fail "welcome not back"
  keys Tab Enter   # the focused ｷｬﾝｾﾙ, not the default 了解
  wait_for "インストールを中止します" && keys Enter
  status=$(wait_exit)
  [ "$status" = 1 ] && grep -q '"idd":100' "$work/case/transcript.jsonl" \
    && grep -qx '102 sys=0x0010' "$work/case/recorded.txt" && grep -qx '102 cancel' "$work/case/recorded.txt" \
    && pass || fail "exit '$status', recorded: $(tr '\n' ';' < "$work/case/recorded.txt")"
else fail "no welcome dialog"; fi

new_case "a resize redraws; too small a terminal asks to be enlarged"
run_installer
if wait_for "$welcome"; then
  tmux -L "$socket" resize-window -t main -x 30 -y 12
  wait_for "画面が小さすぎます" || fail "no notice at 30x12"
  keys Enter   # not taken while the dialog cannot be seen
  tmux -L "$socket" resize-window -t main -x 80 -y 24
  wait_for "$welcome" || fail "not redrawn at 80x24"
  keys Escape
  wait_for "インストールを中止します" && keys Enter
  status=$(wait_exit)
  [ "$status" = 1 ] && ! grep -q '"idd":105' "$work/case/transcript.jsonl" && pass || fail "exit '$status'"
else fail "no welcome dialog"; fi

new_case "a 20x10 terminal" 20 10
run_installer
wait_for "画面が小さすぎ" && pass || fail "no notice at 20x10"

new_case "TERM unset"
out=$(cd "$work/case" && env -u TERM LVRD_UI=tty script -qec ./lvrd_install /dev/null 2>&1)
status=$?
echo "$out" | grep -q "TERM is not set" && [ "$status" = 2 ] && pass || fail "status $status: $out"

new_case "TERM unknown"
out=$(cd "$work/case" && env TERM=no-such-terminal LVRD_UI=tty script -qec ./lvrd_install /dev/null 2>&1)
status=$?
echo "$out" | grep -q "TERM=no-such-terminal: unknown terminal type" && [ "$status" = 2 ] && pass || fail "status $status: $out"

# Under a description that does not match tmux, End arrives as ESC [ 4 ~,
# which the host does not know: nothing of it may be typed.
new_case "an unknown key sequence types nothing"
run_installer TERM=xterm-256color
if wait_for "$welcome"; then
  keys Enter
  wait_for "ディレクトリを指定" || fail "no directory prompt"
  keys Tab Tab End BSpace
  if wait_for 'C:\Lumivar ' && ! screen | grep -q '4~'; then
    keys Escape
    wait_for "インストールを中止します" && keys Enter
    [ "$(wait_exit)" = 1 ] && pass || fail "did not end"
  else fail "edit text"; fi
else fail "no welcome dialog"; fi

# The end record of a run a signal ended: a hang-up is the terminal lost.
end_record() {
  reason=interrupted
  [ "$1" = HUP ] && reason=host_lost
  printf '{"event":"end","status":%s,"reason":"%s"}' "$2" "$reason"
}

# An ending signal, a hang-up and a crash: each leaves a usable shell, in
# cooked mode with echo, off the dialog's screen; the signals the installer
# handles end the run as they do during the batch, with the end record.
for ending in TERM:143 HUP:129 INT:130 SEGV:139; do
  signal=${ending%:*}
  expected=${ending#*:}
  new_case "the terminal is restored after SIG$signal"
  tmux -L "$socket" new-session -d -s main -x 100 -y 30 "cd '$work/case' && exec bash --norc --noprofile"
  keys "stty sane; PS1='READY> '; clear" Enter
  wait_for "READY>" || fail "no shell"
  keys "env TERM=xterm LVRD_UI=tty LVRD_DRIVE_C='$work/case/c' LVRD_TRANSCRIPT='$work/case/t.jsonl' LC_ALL=ja_JP.UTF-8 sh -c 'echo \$\$ > pid; exec ./lvrd_install'; echo STATUS=\$?" Enter
  if wait_for "$welcome"; then
    kill -"$signal" "$(cat "$work/case/pid")"
    wait_for "STATUS=$expected" || fail "no status $expected"
    keys "stty -a | tr ' ;' '\n\n' | grep -x -e icanon -e echo | tr '\n' ' '; echo MODES" Enter
    last=$(tail -n 1 "$work/case/t.jsonl")
    if ! wait_for "icanon echo MODES"; then fail "terminal modes not restored"
    elif screen | grep -qF "$welcome"; then fail "the dialog is still on the screen"
    elif [ "$signal" != SEGV ] && [ "$last" != "$(end_record "$signal" "$expected")" ]; then fail "end record: $last"
    else pass; fi
  else fail "no welcome dialog"; fi
done

# A signal sent to the installer while the batch has the terminal: the batch
# gets it, and once the batch has ended the installer ends at once, with no
# dialog waiting for a key, 128 + the signal, and the end record saying so.
for ending in TERM:143 HUP:129 INT:130; do
  signal=${ending%:*}
  expected=${ending#*:}
  new_case "SIG$signal during the batch ends the run"
  printf '#!/bin/sh\ntrap "exit 7" TERM HUP INT\necho $PPID > installer-pid\ni=0; while [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\n' \
    > "$work/case/copy_lvrd"
  chmod +x "$work/case/copy_lvrd"
  run_installer
  if wait_for "$welcome"; then
    keys Enter
    wait_for "ディレクトリを指定" && keys Enter
    wait_for "copy_lvrd" && keys Enter
    for i in $(seq 250); do [ -s "$work/case/installer-pid" ] && break; sleep 0.02; done
    kill -"$signal" "$(cat "$work/case/installer-pid" 2>/dev/null)" 2>/dev/null
    status=$(wait_exit)
    last=$(tail -n 1 "$work/case/transcript.jsonl")
    if [ "$status" != "$expected" ]; then fail "exit '$status'"
    elif [ "$last" != "$(end_record "$signal" "$expected")" ]; then fail "end record: $last"
    elif ! grep -q '"event":"run".*"status":7}' "$work/case/transcript.jsonl"; then fail "no run line with the batch's status"
    else pass; fi
  else fail "no welcome dialog"; fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
