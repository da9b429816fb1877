#!/usr/bin/env bash
# Set-up for a fresh Debian 12 machine; safe to run again.
#   ./setup.sh run [OPTION]...
#                     install what is needed, build only what the run needs (the
#                     program, its modules, the sample media), run the installer
#                     from the sample media with the options given
#   ./setup.sh test   install what is needed, build, run every test through ctest,
#                     then again under the sanitizers, with the fuzz targets
#   ./setup.sh media  build the install media archive in a Debian 11 root, with
#                     that system's compiler and libraries, so that it runs on
#                     systems as old as glibc 2.28
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-}
case "$mode" in
  run|test|media) shift ;;
  *) echo "usage: $0 run [OPTION]...|test|media" >&2; exit 2 ;;
esac

build_packages=(build-essential cmake ninja-build pkg-config
  libfltk1.3-dev libx11-dev libxft-dev libxrender-dev libxfixes-dev libxext-dev
  libxcursor-dev libxinerama-dev libfontconfig-dev libncurses-dev fonts-ipafont
  libatk1.0-dev libatk-bridge2.0-dev libxdamage-dev)
# openssh-server and ansible: the fleet test runs its own sshd hosts on
# loopback; ansible-lint checks the playbook against its production profile.
# Where services may start, the package also starts the system's
# sshd; the test neither needs nor touches that one. openbox, fcitx5 and
# fcitx5-anthy: the gui tests' desktop, a window manager and a Japanese
# input method started on their own display. zlib1g-dev: the icon test
# decodes the shipped PNG files. python3-pyatspi, at-spi2-core and dbus: the
# accessibility tests read the window as a screen reader does. dialog and
# whiptail: the peers the terminal benchmark measures the first paint against.
# espeak-ng: the console test hears that every key it names is spoken.
# mandoc: the manual page is linted as packagers lint it.
# debootstrap: the media is built in a Debian 11 root and tried in Debian 11,
# 12 and 13 roots. desktop-file-utils, gio (libglib2.0-bin) and dex: the
# media's launcher is checked and started as desktops start it;
# python3-gi and gir1.2-gtk-3.0 look its icon up as GTK does, in Adwaita and
# in Tango (Xfce's); gvfs-daemons shows the mounted medium as a desktop does.
# orca, speech-dispatcher and its espeak-ng module: the window is heard
# through the screen reader a blind user runs; zenity's GTK dialogs beside it,
# and the window in which the launcher says why it starts nothing. xorriso
# writes the disc image. user-mode-linux, kmod, dosfstools and mtools: a FAT
# stick and ISO discs mounted as desktops mount them, in a kernel of the
# test's own. fonts-noto-cjk: the window drawn in another system's Japanese face.
test_packages=(libgtest-dev zlib1g-dev xvfb xdotool x11-utils tmux imagemagick clang libclang-rt-14-dev time python3
  openssh-server ansible ansible-lint python3-pyte strace locales dialog whiptail openbox fcitx5 fcitx5-anthy
  python3-pyatspi at-spi2-core dbus espeak-ng debootstrap desktop-file-utils libglib2.0-bin dex
  python3-gi gir1.2-gtk-3.0 tango-icon-theme gvfs-daemons mandoc
  orca speech-dispatcher speech-dispatcher-espeak-ng zenity
  xorriso user-mode-linux kmod dosfstools mtools fonts-noto-cjk)

packages=("${build_packages[@]}")
[ "$mode" = test ] && packages+=("${test_packages[@]}")
# xorriso: the media's disc image.
[ "$mode" = media ] && packages=(debootstrap xorriso)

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
if [ "$mode" = media ]; then
  exec media/build_media.sh "$PWD" "$PWD/build"
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null

if [ "$mode" = run ]; then
  # The sample media: the installer with its modules, copy_lvrd and the
  # product, side by side; none of the tests.
  cmake --build build -j "$jobs" --target lvrd_media
  cd build/media
  exec ./lvrd_install "$@"
fi
cmake --build build -j "$jobs"

# The media as shipped, built in Debian 11 for the media tests (the roots are
# made once, under build/roots, and reused).
if [ "$(id -u)" -eq 0 ]; then
  media/build_media.sh "$PWD" "$PWD/build"
else
  echo "setup.sh: not root, so the media is not built in Debian 11 and its tests skip" >&2
fi
ctest --test-dir build --output-on-failure -j "$jobs"

# The same suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# built by clang, which also builds the fuzz targets and runs each briefly.
CC=clang CXX=clang++ cmake -S . -B build-check -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLVRD_SANITIZE=ON >/dev/null
cmake --build build-check -j "$jobs"
ctest --test-dir build-check --output-on-failure -j "$jobs"
