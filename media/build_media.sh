#!/usr/bin/env bash
# Builds the install media archive in a Debian 11 root, with its gcc 10, its
# FLTK 1.3.5 and its ncurses, so that the programs need no newer C library
# than the oldest systems we support have.
# Usage: build_media.sh SOURCE_DIR BUILD_DIR
# The root is kept in BUILD_DIR/roots/bullseye-build and its build tree in
# BUILD_DIR/media-build, both reused; the archive is written to
# BUILD_DIR/packages/lumivard-1.0-install-media.tar.gz, the disc image
# (.iso, made by xorriso here) beside it, and a .sha256 beside each.
set -euo pipefail
source=$(cd "$1" && pwd)
mkdir -p "$2"
build=$(cd "$2" && pwd)
. "$source/media/debian_root.sh"

if [ "$(id -u)" -ne 0 ]; then
  echo "build_media.sh: making and entering the Debian 11 root needs root" >&2
  exit 1
fi

root=$build/roots/bullseye-build
echo "Debian 11 build root: $root"
debian_root bullseye "$root" \
  g++ cmake ninja-build pkg-config libfltk1.3-dev libx11-dev libxft-dev libxrender-dev \
  libxfixes-dev libxext-dev libxcursor-dev libxinerama-dev libfontconfig-dev libncurses-dev \
  libatk1.0-dev libatk-bridge2.0-dev

out=$build/media-build
mkdir -p "$out" "$build/packages"
# The source is seen read-only: the build writes only under /out. A compiler
# launcher set for the host's builds (ccache) is not in the root.
in_root "$root" "$source:/src:ro" "$out:/out" -- \
  env -u CMAKE_C_COMPILER_LAUNCHER -u CMAKE_CXX_COMPILER_LAUNCHER sh -c '
  set -e
  cmake -S /src -B /out -G Ninja -DCMAKE_BUILD_TYPE=Release -DLVRD_TESTS=OFF -DLVRD_LIBM_FIRST_VERSIONS=ON >/dev/null
  cmake --build /out -j "$(nproc)"
  cd /out && cpack -B /out/packages --config /out/CPackConfig.cmake >/dev/null'
cp "$out/packages/lumivard-1.0-install-media.tar.gz" "$build/packages/"
sh "$source/media/disc_image.sh" "$build/packages/lumivard-1.0-install-media.tar.gz"
echo "Media built in Debian 11: $build/packages/lumivard-1.0-install-media.{tar.gz,iso} (and .sha256)"
