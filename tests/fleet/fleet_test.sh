#!/usr/bin/env bash
# The README's fleet recipes, the plain ssh loop and the Ansible playbook,
# run as written against machines that are sshd instances on 127.0.0.1, each
# with its own user and its own mount namespace (locale file, home):
#   ja      LANG="ja_JP.UTF-8" in /etc/default/locale        installs
#   rhel    LANG=ja_JP.UTF-8 in /etc/locale.conf only         installs
#   en      LANG=en_US.UTF-8                                   not_japanese
#   exists  ~/Lumivard made by the admin                      directory_exists
#   full    home a full tmpfs (drive C mapped as fixed)        disk_space
#   small   home a 20 MiB tmpfs, a RAM disk                    drive_ramdisk
#   ro      home mounted read-only                             directory_not_made
#   left    system directory missing: the batch fails          batch_failed
#   old     no CP932 converters, an old transcript that says    status 2, the
#           installed                                          installer's words
#   closed  a port nobody listens on                           unreachable
# Then a run of the closed host alone, a batch child that ignores SIGTERM
# past lvrd_timeout, a run stopped by Ctrl+C and recovered, and last, the
# loop and the playbook timed twice more on fresh hosts.
# The controller forwards LC_ALL=C.UTF-8 to every host, as ssh does with
# SendEnv: had it reached the installer, no host would count as Japanese.
# Every ssh, scp and sftp the controller runs is logged, to count round trips.
# Usage: fleet_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2

skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root: it adds local users and starts sshd"
for tool in ansible-playbook /usr/bin/time /usr/sbin/sshd ssh scp sftp ssh-keygen useradd userdel unshare flock timeout cpack python3; do
  command -v "$tool" >/dev/null || skip "$tool is missing (openssh-server, ansible)"
done
[ -f /etc/default/locale ] || skip "no /etc/default/locale to give each host its own"
unshare -m true 2>/dev/null || skip "cannot make a mount namespace for each host"

# The users are shared by every checkout on this machine: one run at a time.
exec 9>/run/lock/lvrd-fleet-test.lock
flock -w 600 9 || { echo "FAIL: another fleet test holds the lock" >&2; exit 1; }

work=$(mktemp -d /tmp/lvrd-fleet.XXXXXX)
chmod 711 "$work"
hosts=(ja rhel en exists full small ro left old)
all_hosts=("${hosts[@]}" closed)
declare -A user=() home=() port=() sshd_pid=()
i=0
for host in "${hosts[@]}"; do i=$((i + 1)); user[$host]=lvrdfleet$i; done
declare -A locale=([ja]='LANG="ja_JP.UTF-8"' [rhel]='LANG=ja_JP.UTF-8' [en]='LANG=en_US.UTF-8')
made_privsep=no
marker="lvrd_install fleet test"

fail() { echo "FAIL: $*" >&2; exit 1; }

stop_host() {
  local pid=${sshd_pid[$1]:-}
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sshd_pid[$1]=""
}

cleanup() {
  local status=$? host
  for host in "${hosts[@]}"; do stop_host "$host"; done
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
    for log in "$work"/*/sshd.log; do
      [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }
    done >&2
  fi
  # The namespaces, and with them every mount, went with their sshd.
  for host in "${hosts[@]}"; do
    local u=${user[$host]}
    if [ "$(getent passwd "$u" | cut -d: -f5)" = "$marker" ]; then
      # The server side of the last connection may take a moment to end.
      for _ in $(seq 50); do pgrep -u "$u" >/dev/null || break; sleep 0.1; done
      if pgrep -u "$u" >/dev/null; then
        echo "FAIL: $u still runs: $(pgrep -a -u "$u" | tr '\n' ' ')" >&2
        [ "$status" -ne 0 ] || status=1
      else
        userdel -r "$u" 2>/dev/null || echo "FAIL: cannot remove the user $u" >&2
      fi
    fi
  done
  [ "$made_privsep" = yes ] && rmdir /run/sshd 2>/dev/null
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# --- the machines -----------------------------------------------------------

ssh-keygen -q -t ed25519 -N '' -C "$marker" -f "$work/id_ed25519"
if [ ! -d /run/sshd ]; then mkdir -m 755 /run/sshd; made_privsep=yes; fi

for host in "${hosts[@]}"; do
  u=${user[$host]}
  if ! getent passwd "$u" >/dev/null; then
    useradd -m -s /bin/sh -c "$marker" -p '*' "$u"
  fi
  [ "$(getent passwd "$u" | cut -d: -f5)" = "$marker" ] || fail "user $u exists and is not this test's"
  # A locked password ('!') locks the key login too when sshd runs without PAM.
  case "$(getent shadow "$u" | cut -d: -f2)" in '!'*) usermod -p '*' "$u" ;; esac
  home[$host]=$(getent passwd "$u" | cut -d: -f6)
done

read -r -a ports <<<"$(python3 -c '
import socket
socks = [socket.socket() for _ in range(10)]
for s in socks: s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in socks))')"

: >"$work/known_hosts"
: >"$work/ssh_config"
i=0
for host in "${all_hosts[@]}"; do
  port[$host]=${ports[$i]}; i=$((i + 1))
  printf 'Host %s\n  HostName 127.0.0.1\n  Port %s\n  User %s\n' \
    "$host" "${port[$host]}" "${user[$host]:-nobody}" >>"$work/ssh_config"
done
cat >>"$work/ssh_config" <<EOF
Host *
  IdentityFile $work/id_ed25519
  IdentitiesOnly yes
  UserKnownHostsFile $work/known_hosts
  StrictHostKeyChecking yes
  BatchMode yes
  ConnectTimeout 5
  # Debian's /etc/ssh/ssh_config does the same; -F leaves that file unread.
  SendEnv LANG LC_*
EOF

for host in "${hosts[@]}"; do
  dir=$work/$host
  mkdir "$dir"
  ssh-keygen -q -t ed25519 -N '' -C "$host" -f "$dir/host_key"
  echo "[127.0.0.1]:${port[$host]} $(cut -d' ' -f1,2 "$dir/host_key.pub")" >>"$work/known_hosts"
  printf '%s\n' "# the machine's configured locale" "${locale[$host]:-LANG=ja_JP.UTF-8}" >"$dir/locale"
  cat >"$dir/sshd_config" <<EOF
ListenAddress 127.0.0.1:${port[$host]}
HostKey $dir/host_key
PidFile none
AllowUsers ${user[$host]}
AuthorizedKeysFile .ssh/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
AcceptEnv LANG LC_*
MaxStartups 50
Subsystem sftp internal-sftp
EOF
done
gconv=$(dirname "$(find /usr/lib /usr/lib64 -name CP932.so -print -quit 2>/dev/null)")
[ "$gconv" != . ] || skip "no CP932 converter to take away from a host"
mkdir "$work/no-gconv"

# start_host HOST: a fresh machine: the home as a new user has it, its mounts
# made in a mount namespace of its own, which ends with its sshd.
start_host() {
  local host=$1 u=${user[$1]} h=${home[$1]} dir=$work/$1 setup
  find "$h" -mindepth 1 -delete
  setup='mount --bind "$DIR/locale" /etc/default/locale'
  case $host in
    rhel)
      mkdir -p "$dir/etc-upper" "$dir/etc-work"
      rm -rf "${dir:?}/etc-upper/"* "${dir:?}/etc-work/"*
      setup='mount -t overlay overlay -o "lowerdir=/etc,upperdir=$DIR/etc-upper,workdir=$DIR/etc-work" /etc &&
             rm /etc/default/locale && cp "$DIR/locale" /etc/locale.conf' ;;
    full) setup="$setup"' && mount -t tmpfs -o size=4m,mode=755 tmpfs "$H"' ;;
    small) setup="$setup"' && mount -t tmpfs -o size=20m,mode=755 tmpfs "$H"' ;;
    old) setup="$setup"' && mount --bind "$EMPTY" "$GCONV"' ;;
  esac
  setup="$setup"' &&
    install -d -o "$U" -g "$U" -m 755 "$H" && install -d -o "$U" -g "$U" -m 700 "$H/.ssh" &&
    install -o "$U" -g "$U" -m 600 "$KEY" "$H/.ssh/authorized_keys"'
  case $host in
    exists) setup="$setup"' && install -d -o "$U" -g "$U" "$H/Lumivard"' ;;
    full) setup="$setup"' && { dd if=/dev/zero of="$H/filler" bs=64k 2>/dev/null || true; }' ;;
    ro) setup="$setup"' && mount --bind "$H" "$H" && mount -o remount,bind,ro "$H"' ;;
    old) setup="$setup"' && printf "%s\n" "{\"event\":\"start\",\"version\":\"1.0\",\"host\":\"answers\",\"pid\":1}" \
           "{\"event\":\"end\",\"status\":0,\"reason\":\"installed\"}" >"$H/lvrd-transcript.jsonl" &&
           chown "$U:$U" "$H/lvrd-transcript.jsonl"' ;;
  esac
  : >"$dir/sshd.log"
  # timeout ends the sshd even if this script is killed outright.
  DIR=$dir H=$h U=$u KEY=$work/id_ed25519.pub EMPTY=$work/no-gconv GCONV=$gconv timeout 900 unshare -m --propagation private \
    sh -c "$setup"' && exec /usr/sbin/sshd -D -f "$DIR/sshd_config" -E "$DIR/sshd.log"' &
  sshd_pid[$host]=$!
}

wait_hosts() {
  local host
  for host in "${hosts[@]}"; do
    for _ in $(seq 100); do
      grep -q 'Server listening' "$work/$host/sshd.log" 2>/dev/null && break
      sleep 0.1
    done
    grep -q 'Server listening' "$work/$host/sshd.log" || fail "sshd for $host did not start"
  done
}

fresh_hosts() {
  local host
  for host in "${hosts[@]}"; do stop_host "$host"; done
  for host in "${hosts[@]}"; do start_host "$host"; done
  wait_hosts
}

fresh_hosts

# The controller: ssh, scp and sftp (ansible's too) read the hosts above, and
# each execution is logged with its arguments, one a line, for counting.
mkdir "$work/bin"
for tool in ssh scp sftp; do
  cat >"$work/bin/$tool" <<EOF
#!/bin/sh
# scp and sftp run ssh themselves: one round trip, logged once.
if [ -z "\${LVRD_FLEET_CALL:-}" ]; then
  { echo "@ $tool"; printf '%s\n' "\$@"; } >>"$work/calls.log"
fi
LVRD_FLEET_CALL=1 exec /usr/bin/$tool -F $work/ssh_config "\$@"
EOF
  chmod +x "$work/bin/$tool"
done
export PATH="$work/bin:$PATH"
unset LANG LANGUAGE LC_ADDRESS LC_COLLATE LC_CTYPE LC_IDENTIFICATION LC_MEASUREMENT LC_MESSAGES \
  LC_MONETARY LC_NAME LC_NUMERIC LC_PAPER LC_TELEPHONE LC_TIME
export LC_ALL=C.UTF-8
export ANSIBLE_HOME=$work/ansible-home ANSIBLE_LOCAL_TEMP=$work/ansible-tmp ANSIBLE_NOCOLOR=1
# One connection per task: no ssh master lingers after the run.
export ANSIBLE_SSH_ARGS="-o ControlMaster=no"

check_locale() {
  local host=$1 file=$2 seen want
  seen=$(ssh -n "$host" "echo \"\$(id -un) \$(sed -n 's/^LANG=//p' $file) \$LC_ALL\"; test ! -e /etc/default/locale || echo has-default")
  want="${user[$host]} $(sed -n 's/^LANG=//p' "$work/$host/locale") C.UTF-8"
  [ "$host" = rhel ] || want="$want"$'\nhas-default'
  [ "$seen" = "$want" ] || fail "$host: user, locale file and forwarded LC_ALL are '$seen', not '$want'"
}
check_locale ja /etc/default/locale
check_locale en /etc/default/locale
check_locale rhel /etc/locale.conf
ssh -n ro 'touch x' 2>/dev/null && fail "ro: the home is writable"
[ "$(ssh -n small 'df -k --output=size . | tail -n1')" -le 20480 ] || fail "small: the home is not 20 MiB"
[ "$(ssh -n full 'df -k --output=avail . | tail -n1')" -le 64 ] || fail "full: the home is not full"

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

# calls HOST: how many ssh, scp and sftp executions named HOST since the log
# was last cleared.
calls() {
  python3 - "$work/calls.log" "$1" <<'EOF'
import sys
path, host = sys.argv[1:]
count, args = 0, None
def named(args):
    return any(a == host or a.startswith(host + ":") for a in args)
for line in open(path, encoding="utf-8", errors="replace").read().split("\n") + ["@ end"]:
    if line.startswith("@ "):
        if args is not None and named(args):
            count += 1
        args = []
    elif args is not None:
        args.append(line)
print(count)
EOF
}

# --- the plain ssh loop -----------------------------------------------------

not_japanese=日本語環境が必要です
exists=指定したディレクトリは存在します

# end_of FILE: status reason cause of the transcript's end record.
end_of() {
  python3 - "$1" <<'EOF'
import json, sys
end = json.loads(open(sys.argv[1], encoding="utf-8").read().splitlines()[-1])
print(end.get("status"), end.get("reason"), end.get("cause"), end.get("shown"), end.get("text", ""))
EOF
}

product_runs() {
  local said
  said=$(ssh -n "$1" Lumivard/lumivard) || return 1
  [[ $said == "Lumivard 1.0 lives in C:\\Lumivard"* ]]
}

# ssh_loop OUT: the README's loop over every host, its output in OUT, its
# time in loop_ns.
ssh_loop() {
  local started
  printf '%s\n' "${all_hosts[@]}" >hosts.txt
  cp deploy/ansible/answers.txt answers.txt
  started=$(date +%s%N)
  /usr/bin/time -f '%e %U %S' -o "$1.time" bash -c "$loop_block" >"$1" 2>&1 || true
  loop_ns=$(( $(date +%s%N) - started ))
}

: >"$work/calls.log"
ssh_loop "$work/loop1.out"
for want in "ja 0" "rhel 0" "en 65" "exists 65" "closed media not copied"; do
  grep -q -x "$want" results.txt || { cat results.txt "$work/loop1.out" >&2; fail "ssh loop: no '$want' in results.txt"; }
done
read -r status reason cause shown text <<<"$(end_of transcripts/en.jsonl)"
[ "$status $reason $shown" = "65 answers_mismatch 131" ] && [[ $text == *"$not_japanese"* ]] ||
  fail "ssh loop: en's end record: $status $reason $shown $text"
loop_calls=$(calls ja)
product_runs ja || fail "ssh loop: the product on ja does not run"
rm results.txt
bash -c "$loop_block" >"$work/loop2.out" 2>&1
grep -q -x "ja installed already" results.txt || { cat results.txt >&2; fail "ssh loop, second run: ja not left alone"; }
echo "ssh loop: ok ($((loop_ns / 1000000)) ms for ${#all_hosts[@]} hosts, $loop_calls round trips on a fresh host)"

# --- the playbook -----------------------------------------------------------

rm -rf results.txt hosts.txt transcripts answers.txt
fresh_hosts

# The inventory: the group to install, and another group sharing a host
# that must not be touched.
write_inventory() {
  {
    echo "[lumivard]"
    for host in "${all_hosts[@]}"; do
      case $host in
        full) echo "full lvrd_drives='{\"C\": \"~:fixed\"}'" ;;
        left) echo "left $1" ;;
        *) echo "$host" ;;
      esac
    done
    printf '\n[databases]\nja\ndb1\n\n[all:vars]\nansible_python_interpreter=/usr/bin/python3\n'
  } >hosts.ini
}
write_inventory 'lvrd_system_dir=Z:\no\such\directory'

# playbook OUTPUT WANT [ARGS]: the README's commands, ARGS added to its
# ansible-playbook line, exit status WANT; its time in playbook_took_ns.
playbook() {
  local out=$1 want=$2 status=0 started
  shift 2
  : >"$work/calls.log"
  started=$(date +%s%N)
  /usr/bin/time -f '%e %U %S' -o "$out.time" bash -c "$playbook_block $*" >"$out" 2>&1 || status=$?
  playbook_took_ns=$(( $(date +%s%N) - started ))
  [ "$status" -eq "$want" ] || { cat "$out" >&2; fail "ansible-playbook $* exited $status, not $want"; }
}

# summary FILE: "host status reason cause" a line, and "count key" for the
# counts, sorted; checks the file's transcripts are this run's.
summary() {
  python3 - "$1" "$controller" <<'EOF'
import json, os, sys
data = json.load(open(sys.argv[1], encoding="utf-8"))
assert data["state"] == "finished" and data["run"] and data["started"] <= data["ended"], data
for line in data["hosts"]:
    print("host", line["host"], line["status"], line["reason"], line["cause"])
    if line["transcript"]:
        records = [json.loads(l) for l in open(line["transcript"], encoding="utf-8")]
        assert records and records[-1]["event"] == "end" and records[-1]["status"] == line["status"], line
        assert records[-1].get("cause") == line["cause"], line
    elif line["reason"] not in ("present", "would_install", "would_stop"):
        assert line["message"], line
for key, count in sorted(data["counts"].items()):
    print("count", key, count)
EOF
}

expect_summary() {
  local file=$1 want=$2 got
  got=$(summary "$file" | sort) || { cat "$file" >&2; fail "$file is not a sound summary"; }
  [ "$got" = "$(sort <<<"$want")" ] || { cat "$file" >&2; diff <(sort <<<"$want") <(echo "$got") >&2 || true; fail "$file: not the summary expected"; }
}

nothing_installed() {
  local host transcript
  for host in "${hosts[@]}"; do
    # The old host keeps the transcript it was given.
    transcript='test ! -e lvrd-transcript.jsonl'
    [ "$host" != old ] || transcript='grep -q installed lvrd-transcript.jsonl'
    ssh -n "$host" "$transcript"' && { test ! -e Lumivard || test -z "$(ls -A Lumivard)"; }' ||
      fail "$host: something was written"
  done
}

# --check on fresh hosts: what would happen, nothing done, no failure.
playbook "$work/check.txt" 0 --check
expect_summary check.json "$(cat <<'EOF'
host ja None would_install None
host rhel None would_install None
host en None would_stop not_japanese
host exists None would_stop directory_exists
host full None would_stop disk_space
host small None would_stop drive_ramdisk
host ro None would_stop directory_not_made
host left None would_install None
host old None would_install None
host closed None unreachable None
count directory_exists 1
count directory_not_made 1
count disk_space 1
count drive_ramdisk 1
count not_japanese 1
count unreachable 1
count would_install 4
EOF
)"
[ ! -e summary.json ] && [ ! -e transcripts ] || fail "--check wrote a summary or transcripts"
nothing_installed
grep -q '^     4  would_install' "$work/check.txt" ||
  { cat "$work/check.txt" >&2; fail "--check printed no counts"; }
# Without pipelining Ansible copies the module into the full home, which
# fails: that host's end, not the run's.
playbook "$work/check-copied.txt" 0 --check -l full -e lvrd_pipelining=false -e "lvrd_summary=$work/copied.json"
expect_summary "$work/copied.json" "$(printf '%s\n' 'host full None not_run None' 'count not_run 1')"

first_summary="$(cat <<'EOF'
host ja 0 installed None
host rhel 0 installed None
host en 65 answers_mismatch not_japanese
host exists 65 answers_mismatch directory_exists
host full 65 answers_mismatch disk_space
host small 65 answers_mismatch drive_ramdisk
host ro 65 answers_mismatch directory_not_made
host left 65 answers_mismatch batch_failed
host old 2 no_end_record None
host closed None unreachable None
count batch_failed 1
count directory_exists 1
count directory_not_made 1
count disk_space 1
count drive_ramdisk 1
count installed 2
count no_end_record 1
count not_japanese 1
count unreachable 1
EOF
)"

playbook "$work/run1.txt" 2
playbook_ns=$playbook_took_ns
expect_summary summary.json "$first_summary"
# No host costs more ssh sessions than the loop's; a fresh one two, as the README says.
for host in "${all_hosts[@]}"; do
  [ "$(calls "$host")" -le "$loop_calls" ] || fail "$host: $(calls "$host") ssh round trips on a fresh host"
done
[ "$(calls ja)" = 2 ] || fail "ja: $(calls ja) ssh round trips on a fresh host, not 2"
[ "$(calls db1)" = 0 ] || fail "db1 of another group was contacted"
fresh_calls=$(calls ja)
grep -q 'fatal: \[en\]: FAILED!.*lvrd_install ended with status 65: answers_mismatch, cause not_japanese' "$work/run1.txt" ||
  { cat "$work/run1.txt" >&2; fail "en: no failure naming its cause"; }
grep -q 'fatal: \[closed\]: FAILED!.*unreachable' "$work/run1.txt" || fail "closed: not reported unreachable"
grep -q '^     2  installed' "$work/run1.txt" || fail "run 1: no table of counts printed"
python3 - summary.json <<'EOF' || fail "old: the installer's own words are not in the summary"
import json, sys
old = [h for h in json.load(open(sys.argv[1]))["hosts"] if h["host"] == "old"][0]
assert old["transcript"] is None and "CP932" in old["message"], old
EOF
product_runs ja || fail "ja: the product does not run"
ssh -n rhel test -x Lumivard/lumivard || fail "rhel: no product"
ssh -n exists 'test -z "$(ls -A Lumivard)"' || fail "exists: the admin's directory was touched"
ssh -n left 'test -f Lumivard/zelenv && test ! -e Lumivard/lumivard' || fail "left: not the directory a failed batch leaves"

# What Ansible costs once a run, however many hosts it has (its start, the
# inventory, the summary), measured with a run of the closed host alone,
# which ends at once: at a thousand hosts it is nothing, at ten it is a
# large part of the run, so the goal is held against what the hosts cost.
# That run also fails every host and leaves the controller out of the limit;
# its summary is still this run's.
previous=$(python3 -c "import json; print(json.load(open('summary.json'))['run'])")
playbook "$work/closed.txt" 2 -l closed
start_ns=$playbook_took_ns
expect_summary summary.json "$(printf '%s\n' 'host closed None unreachable None' 'count unreachable 1')"
[ "$(python3 -c "import json; print(json.load(open('summary.json'))['run'])")" != "$previous" ] ||
  fail "-l closed: the summary is the last run's"
ratio=$(python3 -c "print(f'{$playbook_ns / $loop_ns:.2f}')")
host_ratio=$(python3 -c "print(f'{($playbook_ns - $start_ns) / $loop_ns:.2f}')")
cpu() { tail -n1 "$1" | awk -v n=${#all_hosts[@]} '{ printf "%.2f s", ($2 + $3) / n }'; }
echo "playbook: first run $((playbook_ns / 1000000)) ms ($((start_ns / 1000000)) ms of it a run's own start)," \
  "ssh loop $((loop_ns / 1000000)) ms: ${ratio}x in all, ${host_ratio}x for the hosts;" \
  "round trips on a fresh host: playbook $fresh_calls, loop $loop_calls;" \
  "controller CPU a host: playbook $(cpu "$work/run1.txt.time"), loop $(cpu "$work/loop1.out.time")"
loop_times=("$loop_ns") playbook_times=("$playbook_ns") start_times=("$start_ns")
cp transcripts/ja.jsonl "$work/ja-first.jsonl"

# The second run: the same for every host, nothing installed twice.
playbook "$work/run2.txt" 2
second=${first_summary//0 installed/None present}
second=${second/count installed 2/count present 2}
second=${second/host left 65 answers_mismatch batch_failed/host left 65 answers_mismatch directory_exists}
second=${second/count batch_failed 1/count left_directory 1}
expect_summary summary.json "$(grep . <<<"$second")"
grep -q 'changed=0' <(grep '^ja ' "$work/run2.txt") || fail "ja, second run: changed"
cmp -s transcripts/ja.jsonl "$work/ja-first.jsonl" || fail "ja, second run: its transcript changed"
[ "$(calls ja)" -le 1 ] || fail "ja, second run: $(calls ja) round trips for an installed host"

# The retry: the directory the failed batch left goes, the admin's stays;
# only the hosts of this run are in the summary and the counts.
write_inventory ""
sed -i -e '/^\(ja\|rhel\|full\|small\|ro\|old\|closed\)$/d' -e '/^full /d' hosts.ini
playbook "$work/run3.txt" 2 -e lvrd_remove_left=true
expect_summary summary.json "$(cat <<'EOF'
host en 65 answers_mismatch not_japanese
host exists 65 answers_mismatch directory_exists
host left 0 installed None
count directory_exists 1
count installed 1
count not_japanese 1
EOF
)"
python3 -c "import json,sys; sys.exit(0 if [h for h in json.load(open('summary.json'))['hosts']
  if h['host'] == 'left'][0].get('removed') == sys.argv[1] else 1)" "${home[left]}/Lumivard" ||
  fail "left: the summary does not say the left directory was removed"
ssh -n left test -x Lumivard/lumivard || fail "left: no product after the retry"
ssh -n exists 'test -d Lumivard && test -z "$(ls -A Lumivard)"' || fail "exists: the admin's directory was touched"

echo "playbook: ok"

# nothing_left HOST: no process, media or Ansible's files of a visit remain.
nothing_left() {
  local u=${user[$1]}
  for _ in $(seq 100); do pgrep -u "$u" >/dev/null || break; sleep 0.2; done
  ! pgrep -u "$u" >/dev/null || fail "$1: still runs: $(pgrep -a -u "$u" | tr '\n' ' ')"
  [ -z "$(find /tmp -maxdepth 1 -name 'lvrd-media-*' -user "$u")" ] || fail "$1: media left in /tmp"
  ssh -n "$1" 'test ! -e .ansible/tmp || test -z "$(ls -A .ansible/tmp)"' || fail "$1: ~/.ansible/tmp left"
  ssh -n "$1" 'test -z "$(ls -A | grep -v -x -e .ssh -e .ansible -e Lumivard -e "lvrd-.*")"' ||
    fail "$1: files left in the home: $(ssh -n "$1" ls -A)"
}

# A batch child that ignores SIGTERM: lvrd_timeout ends it all the same.
rm -rf stubborn
mkdir stubborn
tar -xzf build/packages/lumivard-1.0-install-media.tar.gz -C stubborn
printf '%s\n' '#!/bin/sh' "trap '' TERM" 'exec sleep 300' >stubborn/lumivard-1.0-install-media/copy_lvrd
tar -czf "$work/stubborn.tar.gz" -C stubborn lumivard-1.0-install-media
rm -rf stubborn
write_inventory ""
fresh_hosts
started=$(date +%s)
playbook "$work/timeout.txt" 2 -l ja -e lvrd_archive="$work/stubborn.tar.gz" -e lvrd_timeout=3
[ $(($(date +%s) - started)) -lt 60 ] || fail "lvrd_timeout=3 took $(($(date +%s) - started)) s"
expect_summary summary.json "$(printf '%s\n' 'host ja 143 interrupted None' 'count interrupted 1')"
nothing_left ja
echo "lvrd_timeout: ok ($(($(date +%s) - started)) s)"

# Ctrl+C to the controller while a host's batch runs: the summary says the run
# was stopped, the host ends its run and keeps nothing but the transcript, and
# the next run hands that transcript back and can clean the directory.
# Its own process group, with SIGINT as at a prompt (a background job of a
# script has it ignored).
python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.setsid()
os.execvp("bash", ["bash", "-c", sys.argv[1]])' "$playbook_block -l rhel -e lvrd_archive=$work/stubborn.tar.gz" \
  >"$work/stop.txt" 2>&1 &
stopped_pid=$!
for _ in $(seq 300); do pgrep -u "${user[rhel]}" -x sleep >/dev/null && break; sleep 0.2; done
pgrep -u "${user[rhel]}" -x sleep >/dev/null || { cat "$work/stop.txt" >&2; fail "rhel: the batch did not start"; }
kill -INT -- "-$stopped_pid"
status=0
wait "$stopped_pid" || status=$?
[ "$status" -ne 0 ] || fail "the stopped run exited 0"
python3 - summary.json <<'EOF' || { cat summary.json >&2; fail "the stopped run's summary does not say so"; }
import json, sys
data = json.load(open(sys.argv[1]))
assert data["state"] == "interrupted" and data["ended"] and data["unfinished"] == ["rhel"] and not data["hosts"], data
EOF
stopped_run=$(python3 -c "import json; print(json.load(open('summary.json'))['run'])")
nothing_left rhel
playbook "$work/recover.txt" 0 -l rhel -e lvrd_remove_left=true
expect_summary summary.json "$(printf '%s\n' 'host rhel 0 installed None' 'count installed 1')"
python3 - summary.json "$stopped_run" "${home[rhel]}/Lumivard" <<'EOF' ||
import json, sys
rhel = json.load(open(sys.argv[1]))["hosts"][0]
earlier = rhel["earlier"]
assert earlier["run"] == sys.argv[2] and earlier["reason"] == "interrupted", rhel
assert rhel["removed"] == sys.argv[3], rhel
records = [json.loads(line) for line in open(earlier["transcript"])]
assert any(r["event"] == "run" for r in records) and records[-1]["reason"] == "interrupted", records
EOF
  { cat summary.json >&2; fail "rhel: the stopped run was not recovered"; }
ssh -n rhel "test -f lvrd-transcript.$stopped_run.jsonl" || fail "rhel: the stopped run's transcript is gone from the host"
nothing_left rhel
echo "stopped run: ok"

# --- what a host costs ------------------------------------------------------

# Held to the goal only where the hosts run the installer users get: the
# figures of a sanitizer build are reported above, not judged.
if grep -q '^LVRD_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "the playbook's time is not held to the goal in a sanitizer build"
  exit 0
fi
# One pair of runs swings by half on an idle 2-core machine (1.05x to 1.62x
# for the hosts in five pairs): both recipes are timed twice more on fresh
# hosts, taking turns, and the best of each is compared. At ten hosts on two
# cores the playbook's Python a host shows (the best of three 1.28x to 1.56x
# in four runs); the bound is there to catch a host costing twice that.
write_inventory 'lvrd_system_dir=Z:\no\such\directory'
for round in 2 3; do
  fresh_hosts
  rm -rf results.txt transcripts
  ssh_loop "$work/loop-$round.out"
  loop_times+=("$loop_ns")
  grep -q -x "ja 0" results.txt || { cat results.txt "$work/loop-$round.out" >&2; fail "ssh loop, round $round: ja not installed"; }
  rm -rf results.txt hosts.txt answers.txt transcripts
  fresh_hosts
  playbook "$work/time-$round.txt" 2
  playbook_times+=("$playbook_took_ns")
  expect_summary summary.json "$first_summary"
  playbook "$work/closed-$round.txt" 2 -l closed
  start_times+=("$playbook_took_ns")
done
best() { printf '%s\n' "$@" | sort -n | head -n1; }
ms() { local t; for t; do printf ' %d' $((t / 1000000)); done; }
loop_ns=$(best "${loop_times[@]}") playbook_ns=$(best "${playbook_times[@]}") start_ns=$(best "${start_times[@]}")
host_ratio=$(python3 -c "print(f'{($playbook_ns - $start_ns) / $loop_ns:.2f}')")
echo "what a host costs, best of ${#loop_times[@]}: playbook $((playbook_ns / 1000000)) ms" \
  "($((start_ns / 1000000)) ms a run's own start), ssh loop $((loop_ns / 1000000)) ms: ${host_ratio}x for the hosts" \
  "(ms, each round: loop$(ms "${loop_times[@]}"), playbook$(ms "${playbook_times[@]}"))"
python3 -c "import sys; sys.exit(0 if $playbook_ns - $start_ns <= 1.75 * $loop_ns else 1)" ||
  fail "the playbook took ${host_ratio}x the ssh loop for the hosts, best of ${#loop_times[@]} each"
