#!/usr/bin/env bash
# The medium as users are handed it, mounted as desktops mount it (udisks'
# options) under /media/user/LUMIVARD: a FAT stick (every file 0644, no
# execute bit), a plain ISO 9660 disc with Joliet names and no Rock Ridge
# (mode=0400, dmode=0500) and the disc image `./setup.sh media` writes
# (Rock Ridge). On each a user installs by `sh autorun.sh` and by
# `gio launch` of the launcher, with an answer file; the installed product
# runs. This kernel may lack FAT and ISO 9660, so the mounts are made in a
# user-mode Linux (Debian's user-mode-linux) that sees this system through
# hostfs: its own kernel, its own mounts, nothing of ours mounted.
# Usage: removable_media_test.sh SOURCE_DIR BUILD_DIR
# Skips (77) without root or the tools.
set -euo pipefail
source=$1
build=$2
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || skip "the user-mode Linux runs this system's files as root"
for tool in linux.uml insmod mkfs.vfat mkfs.ext4 mcopy xorriso gio setpriv cpack; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
modules=$(ls -d /usr/lib/uml/modules/*/kernel 2>/dev/null | head -n 1)
[ -n "$modules" ] || skip "no user-mode Linux modules"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null 2>&1) || fail "cpack"
archive=$work/out/lumivard-1.0-install-media.tar.gz
sh "$source/media/disc_image.sh" "$archive" 2>/dev/null || fail "disc_image.sh"
tar -xzf "$archive" -C "$work"
media=$work/lumivard-1.0-install-media
# AddressSanitizer's shadow memory has no room in a user-mode Linux's
# address space; the plain build's run covers the media.
grep -qa __asan_init "$media/lvrd_install" &&
  skip "a sanitizer build's programs cannot run in a user-mode Linux"

mkfs.vfat -C "$work/fat.img" 16384 -n LUMIVARD >/dev/null
mcopy -s -i "$work/fat.img" "$media"/* "$media/.xdg-volume-info" ::/
xorriso -rockridge off -joliet on -volid LUMIVARD -outdev "$work/plain.iso" -map "$media" / >/dev/null 2>&1
cp "$work/out/lumivard-1.0-install-media.iso" "$work/rockridge.iso"
# The user's own disk (a RAM disk would be refused as drive C:).
mkfs.ext4 -q -F "$work/home.img" 64M >/dev/null

# The user; their homes and transcripts are in the user-mode Linux's /home.
user=4711
answers=$work/answers.txt
printf '102 ok\n105 ok=C:\\Lumivard\n132 ok\n106 ok\n' >"$answers"
chmod 644 "$answers"

cat >"$work/init.sh" <<INIT
#!/bin/sh
# Runs as init of the user-mode Linux; what it finds goes to results.
exec >$work/results 2>&1
PATH=/usr/sbin:/usr/bin:/sbin:/bin
export PATH
mount -t proc proc /proc
mount -t tmpfs media /media
mount /dev/ubdd /home
chown $user:$user /home
for module in fs/fat/fat fs/fat/vfat fs/nls/nls_cp437 fs/nls/nls_iso8859-1 fs/nls/nls_utf8 drivers/cdrom/cdrom \\
              fs/isofs/isofs; do
  insmod $modules/\$module.ko || true
done
mkdir -p /media/user/LUMIVARD
chown $user:$user /media/user
as_user() {
  setpriv --reuid=$user --regid=$user --clear-groups env -i PATH=/usr/bin:/bin HOME=\$1/home LC_ALL=ja_JP.UTF-8 \\
    LVRD_DRIVE_C=\$1/home LVRD_TRANSCRIPT=\$1/transcript.jsonl LVRD_ANSWERS=$answers sh -c "cd / && \$2"
}
try() {
  name=\$1 device=\$2 type=\$3 options=\$4
  if ! mount -t \$type -o \$options \$device /media/user/LUMIVARD; then
    echo "\$name: not mounted"
    return
  fi
  for way in autorun gio; do
    run=/home/\$name-\$way
    setpriv --reuid=$user --regid=$user --clear-groups mkdir -p \$run/home
    case \$way in
      autorun) as_user \$run "sh /media/user/LUMIVARD/autorun.sh" >\$run/out.txt 2>&1 ;;
      gio) as_user \$run "gio launch /media/user/LUMIVARD/lvrd_install.desktop" >\$run/out.txt 2>&1 ;;
    esac
    # gio launch does not wait for what it starts.
    for _ in \$(seq 100); do
      tail -n 1 \$run/transcript.jsonl 2>/dev/null | grep -q '"event":"end"' && break
      sleep 0.1
    done
    if tail -n 1 \$run/transcript.jsonl 2>/dev/null | grep -q '"reason":"installed"' &&
       as_user \$run "\$run/home/Lumivard/lumivard" >\$run/product.txt 2>&1 &&
       grep -q "Lumivard 1.0 lives in" \$run/product.txt; then
      echo "\$name \$way: installed"
    else
      echo "\$name \$way: not installed: \$(cat \$run/out.txt \$run/transcript.jsonl 2>&1 | tail -n 5)"
    fi
  done
  ls -l /media/user/LUMIVARD/lvrd_install | sed "s/^/\$name: /"
  umount /media/user/LUMIVARD
}
try fat /dev/ubda vfat uid=$user,gid=$user,shortname=mixed,utf8=1,showexec,flush
try plain /dev/ubdb iso9660 ro,uid=$user,gid=$user,iocharset=utf8,mode=0400,dmode=0500
try rockridge /dev/ubdc iso9660 ro,uid=$user,gid=$user,iocharset=utf8,mode=0400,dmode=0500
echo done
poweroff -f
INIT
chmod 755 "$work/init.sh"

timeout 300 linux.uml mem=384M root=/dev/root rootfstype=hostfs rootflags=/ rw init="$work/init.sh" \
  ubd0="$work/fat.img" ubd1r="$work/plain.iso" ubd2r="$work/rockridge.iso" ubd3="$work/home.img" con=null con0=null,null \
  >"$work/uml.log" 2>&1 || true
[ -f "$work/results" ] || fail "the user-mode Linux did not run: $(tail -n 5 "$work/uml.log")"
cat "$work/results"
grep -qx done "$work/results" || fail "the user-mode Linux did not finish"
for name in fat plain rockridge; do
  for way in autorun gio; do
    grep -qx "$name $way: installed" "$work/results" || fail "$name $way did not install"
  done
done
# What the test is about: the stick and the plain disc show no execute bit.
grep -q '^fat: -rw-r--r--' "$work/results" || fail "the FAT stick was not mounted as udisks mounts it"
grep -q '^plain: -r--------' "$work/results" || fail "the plain disc was not mounted as udisks mounts it"
echo "removable media: ok"
