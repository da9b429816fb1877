#!/usr/bin/env bash
# The README's two fleet recipes, the Ansible playbook and the plain ssh loop,
# run as written against three machines: sshd instances on 127.0.0.1, each
# with its own user, home and /etc/default/locale (a bind mount in the sshd's
# own mount namespace).
#   host1  LANG="ja_JP.UTF-8"  installs
#   host2  LANG=en_US.UTF-8    stops at the language caution
#   host3  LANG=ja_JP.UTF-8    ~/Lumivard is already there
# The controller forwards LC_ALL=C.UTF-8 to every host, as ssh does with
# SendEnv: had it reached the installer, host1 would refuse too.
# Usage: fleet_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2

skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root: it adds local users and starts sshd"
for tool in ansible-playbook /usr/sbin/sshd ssh scp sftp ssh-keygen useradd unshare flock timeout cpack python3; do
  command -v "$tool" >/dev/null || skip "$tool is missing (openssh-server, ansible)"
done
[ -f /etc/default/locale ] || skip "no /etc/default/locale to give each host its own"
unshare -m true 2>/dev/null || skip "cannot make a mount namespace for each host's locale file"

# The users are shared by every checkout on this machine: one run at a time.
exec 9>/run/lock/lvrd-fleet-test.lock
flock -w 600 9 || { echo "FAIL: another fleet test holds the lock" >&2; exit 1; }

work=$(mktemp -d /tmp/lvrd-fleet.XXXXXX)
hosts=(host1 host2 host3)
declare -A user=([host1]=lvrdfleet1 [host2]=lvrdfleet2 [host3]=lvrdfleet3)
declare -A locale=([host1]='LANG="ja_JP.UTF-8"' [host2]='LANG=en_US.UTF-8' [host3]='LANG=ja_JP.UTF-8')
declare -A home=()
sshd_pids=()
made_privsep=no
marker="lvrd_install fleet test"

wipe_homes() {
  local host
  for host in "${!home[@]}"; do
    find "${home[$host]}" -mindepth 1 -delete
  done
}

cleanup() {
  local status=$? pid
  for pid in "${sshd_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${sshd_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
    for log in "$work"/host*/sshd.log; do
      [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }
    done >&2
  fi
  wipe_homes 2>/dev/null || true
  [ "$made_privsep" = yes ] && rmdir /run/sshd 2>/dev/null
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

fail() { echo "FAIL: $*" >&2; exit 1; }

# --- the machines -----------------------------------------------------------

ssh-keygen -q -t ed25519 -N '' -C "$marker" -f "$work/id_ed25519"

# Each host gets the user's home as a new machine would have it.
reset_host() {
  local host=$1 u=${user[$1]} h=${home[$1]}
  find "$h" -mindepth 1 -delete
  install -d -o "$u" -g "$u" -m 700 "$h/.ssh"
  install -o "$u" -g "$u" -m 600 "$work/id_ed25519.pub" "$h/.ssh/authorized_keys"
  if [ "$host" = host3 ]; then install -d -o "$u" -g "$u" "$h/Lumivard"; fi
}

for host in "${hosts[@]}"; do
  u=${user[$host]}
  if ! getent passwd "$u" >/dev/null; then
    useradd -m -s /bin/sh -c "$marker" -p '*' "$u"
  fi
  [ "$(getent passwd "$u" | cut -d: -f5)" = "$marker" ] || fail "user $u exists and is not this test's"
  # A locked password ('!') locks the key login too when sshd runs without PAM.
  case "$(getent shadow "$u" | cut -d: -f2)" in '!'*) usermod -p '*' "$u" ;; esac
  home[$host]=$(getent passwd "$u" | cut -d: -f6)
  reset_host "$host"
done

if [ ! -d /run/sshd ]; then mkdir -m 755 /run/sshd; made_privsep=yes; fi

read -r -a ports <<<"$(python3 -c '
import socket
socks = [socket.socket() for _ in range(3)]
for s in socks: s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in socks))')"

: >"$work/known_hosts"
{
  echo "Host *"
  echo "  IdentityFile $work/id_ed25519"
  echo "  IdentitiesOnly yes"
  echo "  UserKnownHostsFile $work/known_hosts"
  echo "  StrictHostKeyChecking yes"
  echo "  BatchMode yes"
  # Debian's /etc/ssh/ssh_config does the same; -F leaves that file unread.
  echo "  SendEnv LANG LC_*"
} >"$work/ssh_config.common"
: >"$work/ssh_config"
i=0
for host in "${hosts[@]}"; do
  port=${ports[$i]}; i=$((i + 1))
  dir=$work/$host
  mkdir "$dir"
  ssh-keygen -q -t ed25519 -N '' -C "$host" -f "$dir/host_key"
  printf '%s\n' "# the machine's configured locale" "${locale[$host]}" >"$dir/locale"
  cat >"$dir/sshd_config" <<EOF
ListenAddress 127.0.0.1:$port
HostKey $dir/host_key
PidFile none
AllowUsers ${user[$host]}
AuthorizedKeysFile .ssh/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
AcceptEnv LANG LC_*
Subsystem sftp internal-sftp
EOF
  echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$dir/host_key.pub")" >>"$work/known_hosts"
  printf 'Host %s\n  HostName 127.0.0.1\n  Port %s\n  User %s\n' "$host" "$port" "${user[$host]}" >>"$work/ssh_config"
  # timeout ends the sshd even if this script is killed outright.
  timeout 600 unshare -m sh -c 'mount --bind "$1" /etc/default/locale && exec /usr/sbin/sshd -D -f "$2" -E "$3"' \
    sh "$dir/locale" "$dir/sshd_config" "$dir/sshd.log" &
  sshd_pids+=($!)
done
cat "$work/ssh_config.common" >>"$work/ssh_config"

for host in "${hosts[@]}"; do
  for _ in $(seq 100); do
    grep -q 'Server listening' "$work/$host/sshd.log" 2>/dev/null && break
    sleep 0.1
  done
  grep -q 'Server listening' "$work/$host/sshd.log" || fail "sshd for $host did not start"
done

# The controller: ssh, scp and sftp (ansible's too) read the hosts above.
mkdir "$work/bin"
for tool in ssh scp sftp; do
  printf '#!/bin/sh\nexec /usr/bin/%s -F %s "$@"\n' "$tool" "$work/ssh_config" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
export PATH="$work/bin:$PATH"
unset LANG LANGUAGE LC_ADDRESS LC_COLLATE LC_CTYPE LC_IDENTIFICATION LC_MEASUREMENT LC_MESSAGES \
  LC_MONETARY LC_NAME LC_NUMERIC LC_PAPER LC_TELEPHONE LC_TIME
export LC_ALL=C.UTF-8
export ANSIBLE_HOME=$work/ansible-home ANSIBLE_LOCAL_TEMP=$work/ansible-tmp ANSIBLE_NOCOLOR=1
# One connection per task: no ssh master lingers after the run.
export ANSIBLE_SSH_ARGS="-o ControlMaster=no" ANSIBLE_PIPELINING=True

for host in "${hosts[@]}"; do
  seen=$(ssh -n "$host" 'echo "$(id -un) $(sed -n "s/^LANG=//p" /etc/default/locale) $LC_ALL"')
  want="${user[$host]} $(sed -n 's/^LANG=//p' "$work/$host/locale") C.UTF-8"
  [ "$seen" = "$want" ] || fail "$host: user, locale file and forwarded LC_ALL are '$seen', not '$want'"
done

# readme START: the README's command block whose first line starts so.
readme() {
  python3 - "$src/README.md" "$1" <<'EOF'
import sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
starts = [i for i, line in enumerate(lines)
          if line.startswith("    " + sys.argv[2]) and (i == 0 or not lines[i - 1].strip())]
if len(starts) != 1:
    sys.exit(f"README: {len(starts)} blocks start with {sys.argv[2]!r}")
block = []
for line in lines[starts[0]:]:
    if line.strip() and not line.startswith("    "):
        break
    block.append(line[4:])
print("\n".join(block).strip())
EOF
}
cpack_block=$(readme "cpack ") || fail "README: no cpack command"
playbook_block=$(readme "cp deploy/ansible/answers.txt") || fail "README: no playbook commands"
loop_block=$(readme "mkdir -p transcripts") || fail "README: no ssh loop"

# The admin's directory: the README's commands run in it as they are written,
# each in a shell of its own as at a prompt (no errexit).
controller=$work/controller
mkdir "$controller"
cd "$controller"
ln -s "$build" build
ln -s "$src/deploy" deploy

# --- the media archive ------------------------------------------------------

rm -rf build/packages
bash -c "$cpack_block" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
[ -f build/packages/lumivard-1.0-install-media.tar.gz ] || fail "cpack made no archive in build/packages"
[ -z "$(ls -A | grep -v -x -e build -e deploy)" ] ||
  fail "cpack left files beside build/: $(ls -A)"

# --- checks -----------------------------------------------------------------

# check_end HOST STATUS REASON [TEXT]: the fetched transcript's last line is
# its end record, with that status and reason (and for 65 caution 131 saying TEXT).
check_end() {
  local host=$1 status=$2 reason=$3 text=${4:-}
  local transcript=transcripts/$host.jsonl
  [ -s "$transcript" ] || fail "$host: no transcript fetched"
  python3 - "$transcript" "$status" "$reason" "$text" <<'EOF' || fail "$host: transcript end record"
import json, sys
path, status, reason, text = sys.argv[1:]
lines = open(path, encoding="utf-8").read().splitlines()
end = json.loads(lines[-1])
ok = (end.get("event") == "end" and end.get("status") == int(status) and end.get("reason") == reason
      and (not text or (end.get("shown") == 131 and text in end.get("text", ""))))
if not ok:
    print(f"{path}: last line {lines[-1]!r}; want status {status}, reason {reason}"
          + (f", dialog 131 saying {text!r}" if text else ""), file=sys.stderr)
sys.exit(0 if ok else 1)
EOF
}

not_japanese=日本語環境が必要です
exists=指定したディレクトリは存在します

check_installed() {
  local said
  said=$(ssh -n host1 Lumivard/lumivard) || fail "host1: the installed product does not run"
  case "$said" in
    "Lumivard 1.0 lives in C:\\Lumivard"*) ;;
    *) fail "host1: the installed product said: $said" ;;
  esac
  ssh -n host2 test ! -e Lumivard || fail "host2: something was installed"
  ssh -n host3 'test -d Lumivard && test -z "$(ls -A Lumivard)"' || fail "host3: the existing directory was touched"
}

# --- the plain ssh loop -----------------------------------------------------

printf '%s\n' "${hosts[@]}" >hosts.txt
cp deploy/ansible/answers.txt answers.txt
bash -c "$loop_block" >"$work/loop1.out" 2>&1
[ "$(cat results.txt)" = "$(printf 'host1 0\nhost2 65\nhost3 65')" ] ||
  { cat "$work/loop1.out" >&2; fail "ssh loop: results were: $(cat results.txt)"; }
check_end host1 0 installed
check_end host2 65 answers_mismatch "$not_japanese"
check_end host3 65 answers_mismatch "$exists"
check_installed

rm results.txt
bash -c "$loop_block" >"$work/loop2.out" 2>&1
[ "$(cat results.txt)" = "$(printf 'host1 installed already\nhost2 65\nhost3 65')" ] ||
  { cat "$work/loop2.out" >&2; fail "ssh loop, second run: results were: $(cat results.txt)"; }
echo "ssh loop: ok"

# --- the playbook -----------------------------------------------------------

rm -rf results.txt hosts.txt transcripts answers.txt
for host in "${hosts[@]}"; do reset_host "$host"; done
printf '[lumivard]\n%s\n\n[lumivard:vars]\nansible_python_interpreter=/usr/bin/python3\n' \
  "$(printf '%s\n' "${hosts[@]}")" >hosts.ini

# recap RUN HOST: "ok changed unreachable failed" from the play recap.
recap() {
  sed -n "s/^$2 *: ok=\([0-9]*\) *changed=\([0-9]*\) *unreachable=\([0-9]*\) *failed=\([0-9]*\).*/\1 \2 \3 \4/p" "$1"
}
# failure RUN HOST: the message the run gave for the host's failure.
failure() {
  grep "^fatal: \[$2\]: FAILED!" "$1" || true
}

playbook() {
  local run=$1 status=0
  bash -c "$playbook_block" >"$run" 2>&1 || status=$?
  # 2: some host failed; anything else is the playbook's own trouble.
  [ "$status" -eq 2 ] || { cat "$run" >&2; fail "ansible-playbook exited $status"; }
}

check_failed() {
  local run=$1 host=$2 text=$3 said
  said=$(failure "$run" "$host")
  case "$said" in
    *"lvrd_install ended with status 65: answers_mismatch ("*"shown=131"*"$text"*) ;;
    *) cat "$run" >&2; fail "$host: failure message is: ${said:-none}" ;;
  esac
  [ "$(recap "$run" "$host" | cut -d' ' -f3,4)" = "0 1" ] || fail "$host: recap $(recap "$run" "$host")"
}

started=$(date +%s)
playbook "$work/run1.txt"
read -r ok changed unreachable failed <<<"$(recap "$work/run1.txt" host1)" || true
[ "${failed:-}" = 0 ] && [ "${unreachable:-}" = 0 ] && [ "${changed:-0}" -gt 0 ] ||
  { cat "$work/run1.txt" >&2; fail "host1, first run: recap ok=$ok changed=$changed unreachable=$unreachable failed=$failed"; }
check_failed "$work/run1.txt" host2 "$not_japanese"
check_failed "$work/run1.txt" host3 "$exists"
check_end host1 0 installed
check_end host2 65 answers_mismatch "$not_japanese"
check_end host3 65 answers_mismatch "$exists"
check_installed
cp transcripts/host1.jsonl "$work/host1-first.jsonl"

playbook "$work/run2.txt"
read -r ok changed unreachable failed <<<"$(recap "$work/run2.txt" host1)" || true
[ "${failed:-}" = 0 ] && [ "${unreachable:-}" = 0 ] && [ "${changed:-}" = 0 ] ||
  { cat "$work/run2.txt" >&2; fail "host1, second run: recap ok=$ok changed=$changed unreachable=$unreachable failed=$failed"; }
cmp -s transcripts/host1.jsonl "$work/host1-first.jsonl" || fail "host1, second run: its transcript changed"
check_failed "$work/run2.txt" host2 "$not_japanese"
check_failed "$work/run2.txt" host3 "$exists"
check_installed
echo "playbook: ok (two runs in $(( $(date +%s) - started )) s)"

# --- nothing left running ---------------------------------------------------

for pid in "${sshd_pids[@]}"; do kill "$pid"; done
for pid in "${sshd_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
sshd_pids=()
# The server side of the last connection may take a moment to wind down.
for host in "${hosts[@]}"; do
  for _ in $(seq 50); do
    left=$(pgrep -a -u "${user[$host]}" || true)
    [ -z "$left" ] && break
    sleep 0.1
  done
  [ -z "$left" ] || fail "${user[$host]} still runs: $left"
done
