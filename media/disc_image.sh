#!/bin/sh
# Writes the disc image of the media beside its archive, and a checksum file
# beside each: ISO 9660 with Rock Ridge (names, the execute bits, the
# leading dot of .xdg-volume-info, for Linux) and Joliet (names, for
# others), labelled as udisks will name the mount.
# Usage: disc_image.sh ARCHIVE    (lumivard-1.0-install-media.tar.gz)
# Needs xorriso.
set -eu
archive=$1
out=$(cd "$(dirname "$archive")" && pwd)
name=$(basename "$archive" .tar.gz)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tar -xzf "$archive" -C "$work"
# -r: owned by root and readable by all on the disc, whoever built it.
xorriso -as mkisofs -quiet -r -J -joliet-long -V LUMIVARD -volset "Lumivard 1.0" \
  -o "$out/$name.iso" "$work/$name"
cd "$out"
for file in "$name.tar.gz" "$name.iso"; do
  sha256sum "$file" >"$file.sha256"
done
