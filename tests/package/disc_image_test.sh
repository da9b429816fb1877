#!/bin/sh
# The disc image `./setup.sh media` writes beside the archive: ISO 9660 with
# Rock Ridge (the names as they are, .xdg-volume-info included, the execute
# bits, all owned by root and writable by nobody, as the launcher wants a
# medium) and Joliet (the same names where Rock Ridge is not read),
# labelled LUMIVARD; each artifact with a checksum file that checks.
# Usage: disc_image_test.sh SOURCE_DIR BUILD_DIR
set -eu
source=$1
build=$2
command -v xorriso >/dev/null || { echo "SKIP: xorriso is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null 2>&1) || fail "cpack"
sh "$source/media/disc_image.sh" "$work/out/lumivard-1.0-install-media.tar.gz" || fail "disc_image.sh"
iso=$work/out/lumivard-1.0-install-media.iso
[ -f "$iso" ] || fail "no disc image beside the archive"
(cd "$work/out" && sha256sum -c --quiet lumivard-1.0-install-media.iso.sha256 lumivard-1.0-install-media.tar.gz.sha256) ||
  fail "the checksum files do not check"

xorriso -indev "$iso" -pvd_info 2>/dev/null | grep -q "^Volume Id *: LUMIVARD$" || fail "the volume label is not LUMIVARD"
tar -tzf "$work/out/lumivard-1.0-install-media.tar.gz" | sed -n 's|^lumivard-1.0-install-media/||p' | sed 's|/$||' |
  grep . | sort >"$work/archived"
for reading in rockridge joliet; do
  case $reading in
    rockridge) options= ;;
    joliet) options="-read_fs norock" ;;
  esac
  # shellcheck disable=SC2086
  xorriso $options -indev "$iso" -find / -exec lsdl 2>/dev/null >"$work/$reading" || fail "xorriso cannot read the image"
  sed -n "s|.*'/\(.*\)'$|\1|p" "$work/$reading" | grep . | sort >"$work/$reading.names"
  cmp -s "$work/archived" "$work/$reading.names" ||
    fail "$reading names differ from the archive's: $(diff "$work/archived" "$work/$reading.names")"
done
for file in lvrd_install autorun.sh copy_lvrd product/lumivard; do
  grep -q "^-r-xr-xr-x *1 0 *0 .*'/$file'$" "$work/rockridge" ||
    fail "$file is not executable and root's on the disc: $(grep "'/$file'" "$work/rockridge")"
done
grep -v "^[d-]r.xr.xr.x *1 0 *0 \|^-r--r--r-- *1 0 *0 " "$work/rockridge" &&
  fail "something on the disc is not root's, or is writable"
echo "disc image: ok"
