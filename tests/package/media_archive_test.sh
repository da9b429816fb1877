#!/bin/sh
# The install media as users get it: the archive cpack makes is unpacked in
# a temporary directory and installs from there with an answer file; and
# `cmake --install` lays out the same media under a prefix.
# Usage: media_archive_test.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null) || fail "cpack"
archive=$work/out/lumivard-1.0-install-media.tar.gz
[ -f "$archive" ] || fail "no archive at $archive"
mkdir "$work/unpacked"
tar -xzf "$archive" -C "$work/unpacked"
media=$work/unpacked/lumivard-1.0-install-media
for file in lvrd_install copy_lvrd lvrd_install.desktop product/lumivard product/README.txt \
            icons/lvrd_install-32.png icons/lvrd_install-16.png; do
  [ -e "$media/$file" ] || fail "the archive lacks $file"
done
grep -q '^Exec=.*lvrd_install' "$media/lvrd_install.desktop" || fail "desktop entry does not start the installer"
ldd "$media/lvrd_install" | grep -qi fltk && fail "the installer needs FLTK at run time"
# X11 is the gui module's business: the installer runs on servers without it.
ldd "$media/lvrd_install" | grep -q libX11 && fail "the installer itself needs X11"
if [ -e "$build/lvrd_install_gui.so" ]; then
  [ -e "$media/lvrd_install_gui.so" ] || fail "the archive lacks the gui module"
  ldd "$media/lvrd_install_gui.so" | grep -qi fltk && fail "the gui module needs FLTK at run time"
fi
if [ -e "$build/lvrd_install_a11y.so" ]; then
  [ -e "$media/lvrd_install_a11y.so" ] || fail "the archive lacks the accessibility module"
fi

mkdir "$work/home"
printf '102 ok\n105 ok=C:\\Lumivard\n132 ok\n106 ok\n' > "$work/answers.txt"
status=0
(cd "$media" && LVRD_ANSWERS="$work/answers.txt" LVRD_DRIVE_C="$work/home" LC_ALL=ja_JP.UTF-8 \
   ./lvrd_install >"$work/out.txt" 2>&1) || status=$?
[ "$status" -eq 0 ] || { cat "$work/out.txt" >&2; fail "install from the archive exited $status"; }
said=$("$work/home/Lumivard/lumivard")
[ "$said" = "$(printf 'Lumivard 1.0 lives in C:\\Lumivard\n(%s/home/Lumivard, read from %s/home/Lumivard/zelenv)' "$work" "$work")" ] \
  || fail "the installed product said: $said"

cmake --install "$build" --prefix "$work/prefix" >/dev/null || fail "cmake --install"
for file in lvrd_install copy_lvrd lvrd_install.desktop product/lumivard icons/lvrd_install-32.png; do
  [ -e "$work/prefix/$file" ] || fail "cmake --install did not lay out $file"
done
if [ -e "$build/lvrd_install_gui.so" ] && [ ! -e "$work/prefix/lvrd_install_gui.so" ]; then
  fail "cmake --install did not lay out the gui module"
fi
echo "media archive and install prefix: ok"
