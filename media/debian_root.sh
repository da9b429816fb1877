# Debian roots made with debootstrap and kept for the next run; sourced by
# build_media.sh and the tests that install the media on older systems.
# Needs root (debootstrap, chroot, mount) and the Debian mirror.
#
#   debian_root SUITE DIR [PACKAGE...]
#       makes DIR (a minbase SUITE root) unless it is there, and installs the
#       packages not yet in it. A root is moved into place only once
#       debootstrap has finished, so a run cut short leaves none half made.
#   in_root DIR [BIND...] -- COMMAND...
#       runs COMMAND in DIR with /proc and /dev, and each BIND
#       ("HOST:INSIDE" or "HOST:INSIDE:ro") mounted, in a mount namespace of
#       its own: the mounts end with the command, however it ends.

debian_mirror=${LVRD_DEBIAN_MIRROR:-http://deb.debian.org/debian}

debian_root() {
  local suite=$1 dir=$2
  shift 2
  if [ ! -x "$dir/usr/bin/apt-get" ]; then
    rm -rf "$dir.part"
    mkdir -p "$(dirname "$dir")"
    debootstrap --variant=minbase "$suite" "$dir.part" "$debian_mirror" >"$dir.log" 2>&1 ||
      { tail -n 20 "$dir.log" >&2; return 1; }
    echo "deb $debian_mirror $suite main" >"$dir.part/etc/apt/sources.list"
    mv "$dir.part" "$dir"
  fi
  local missing=() package
  for package in "$@"; do
    chroot "$dir" dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  cp /etc/resolv.conf "$dir/etc/resolv.conf"
  in_root "$dir" -- sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "$@" >/dev/null' sh "${missing[@]}"
}

in_root() {
  local dir=$1
  shift
  local binds=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    binds+=("$1")
    shift
  done
  shift
  unshare --mount --propagation private bash -c '
    set -e
    dir=$1; shift
    mount -t proc proc "$dir/proc"
    mount --rbind /dev "$dir/dev"
    while [ "$1" != -- ]; do
      IFS=: read -r from to mode <<<"$1"
      mkdir -p "$dir$to"
      mount --bind "$from" "$dir$to"
      [ "$mode" = ro ] && mount -o remount,bind,ro "$dir$to"
      shift
    done
    shift
    exec chroot "$dir" "$@"' in_root "$dir" "${binds[@]}" -- "$@"
}
