#!/usr/bin/env bash
# Set-up for a fresh Debian 12 machine; safe to run again.
#   ./setup.sh run    install what is needed, build, run the installer from the sample media
#   ./setup.sh test   install what is needed, build, run every test through ctest,
#                     then again under the sanitizers, with the fuzz targets
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-}
case "$mode" in
  run|test) ;;
  *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

build_packages=(build-essential cmake ninja-build pkg-config
  libfltk1.3-dev libx11-dev libxft-dev libxrender-dev libxfixes-dev libxext-dev
  libxcursor-dev libxinerama-dev libfontconfig-dev libncurses-dev fonts-ipafont)
# openssh-server and ansible: the fleet test runs its own sshd hosts on
# loopback; ansible-lint checks the playbook against its production profile.
# Where services may start, the package also starts the system's
# sshd; the test neither needs nor touches that one. openbox, fcitx5 and
# fcitx5-anthy: the gui tests' desktop, a window manager and a Japanese
# input method started on their own display. zlib1g-dev: the icon test
# decodes the shipped PNG files.
test_packages=(libgtest-dev zlib1g-dev xvfb xdotool x11-utils tmux imagemagick clang libclang-rt-14-dev time python3
  openssh-server ansible ansible-lint python3-pyte strace locales dialog openbox fcitx5 fcitx5-anthy)

packages=("${build_packages[@]}")
[ "$mode" = test ] && packages+=("${test_packages[@]}")

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"

if [ "$mode" = run ]; then
  # The sample media: the installer, copy_lvrd and the product, side by side.
  cd build/media
  exec ./lvrd_install
fi

ctest --test-dir build --output-on-failure -j "$jobs"

# The same suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# built by clang, which also builds the fuzz targets and runs each briefly.
CC=clang CXX=clang++ cmake -S . -B build-check -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLVRD_SANITIZE=ON >/dev/null
cmake --build build-check -j "$jobs"
ctest --test-dir build-check --output-on-failure -j "$jobs"
