#!/bin/sh
# The install media as users get it: the archive cpack makes is unpacked in
# a temporary directory and installs from there with an answer file; and
# `cmake --install` lays out an install for packagers (bin/, lib/, share/).
# Usage: media_archive_test.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null 2>"$work/cpack.err") ||
  { cat "$work/cpack.err" >&2; fail "cpack"; }
# A packager reads every warning; there should be none to read.
[ ! -s "$work/cpack.err" ] || { cat "$work/cpack.err" >&2; fail "cpack warned"; }
archive=$work/out/lumivard-1.0-install-media.tar.gz
[ -f "$archive" ] || fail "no archive at $archive"
mkdir "$work/unpacked"
tar -xzf "$archive" -C "$work/unpacked"
media=$work/unpacked/lumivard-1.0-install-media
for file in lvrd_install lvrd_install.1 copy_lvrd autorun.sh tell.sh lvrd_install.desktop product/lumivard product/README.txt \
            icons/lvrd_install-32.png icons/lvrd_install-16.png .xdg-volume-info; do
  [ -e "$media/$file" ] || fail "the archive lacks $file"
done
# The icon a desktop shows for the mounted medium is on it.
volume_icon=$(sed -n 's/^IconFile=//p' "$media/.xdg-volume-info")
[ -n "$volume_icon" ] && [ -f "$media/$volume_icon" ] || fail "the medium's own icon '$volume_icon' is not on it"
# Nothing of the build tree rides along on the medium.
leftovers=$(tar -tzf "$archive" | grep -E 'CMakeFiles|cmake_install|CTestTestfile|Makefile|\.o$' || true)
[ -z "$leftovers" ] || fail "the archive carries build files: $leftovers"
# The launcher's script (in base64) starts autorun.sh, which starts the installer.
sed -n 's/^Exec=.*printf \([A-Za-z0-9+/=]*\) .*/\1/p' "$media/lvrd_install.desktop" | base64 -d |
  grep -q 'exec /bin/sh ./autorun.sh' || fail "desktop entry does not start autorun.sh"
grep -q 'lvrd_install' "$media/autorun.sh" || fail "autorun.sh does not start the installer"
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

for file in lvrd_install copy_lvrd autorun.sh product/lumivard; do
  [ -x "$media/$file" ] || fail "the archive's $file is not executable"
done

# The medium as a FAT stick or a disc without Rock Ridge shows it, read-only
# with no execute bit anywhere: `sh autorun.sh` from elsewhere installs (the
# program through the dynamic loader, copy_lvrd by its interpreter), and the
# installed product is a program again.
cp -r "$media" "$work/noexec"
find "$work/noexec" -type f -exec chmod 0444 {} +
find "$work/noexec" -type d -exec chmod 0555 {} +
mkdir "$work/home3"
status=0
(cd / && LVRD_ANSWERS="$work/answers.txt" LVRD_DRIVE_C="$work/home3" LVRD_TRANSCRIPT="$work/noexec.jsonl" \
   LC_ALL=ja_JP.UTF-8 sh "$work/noexec/autorun.sh" >"$work/out3.txt" 2>&1) || status=$?
[ "$status" -eq 0 ] || { cat "$work/out3.txt" "$work/noexec.jsonl" >&2; fail "sh autorun.sh without execute bits exited $status"; }
grep -q '"event":"run","command":"copy_lvrd .*","status":0}' "$work/noexec.jsonl" ||
  fail "copy_lvrd without an execute bit did not run: $(grep '"run"' "$work/noexec.jsonl")"
said=$("$work/home3/Lumivard/lumivard") || fail "the product installed from a medium without execute bits does not run"
case "$said" in "Lumivard 1.0 lives in C:\Lumivard"*) ;; *) fail "the product installed without execute bits said: $said" ;; esac
chmod -R u+w "$work/noexec"

# A packager's install: staged under DESTDIR, stripped, laid out as the FHS
# has it, the desktop entry naming the prefix and not the stage.
DESTDIR=$work/stage cmake --install "$build" --prefix /opt/lvrd --strip >/dev/null || fail "cmake --install"
installed=$work/stage/opt/lvrd
for file in bin/lvrd_install lib/lvrd_install/copy_lvrd lib/lvrd_install/product/lumivard \
            lib/lvrd_install/product/README.txt share/applications/lvrd_install.desktop \
            share/icons/hicolor/16x16/apps/lvrd_install.png share/icons/hicolor/32x32/apps/lvrd_install.png \
            share/man/man1/lvrd_install.1; do
  [ -e "$installed/$file" ] || fail "cmake --install did not lay out $file"
done
[ "$(find "$work/stage" -type f | wc -l)" -eq "$(find "$installed" -type f | wc -l)" ] ||
  fail "cmake --install wrote outside the prefix: $(find "$work/stage" -type f | grep -v "^$installed/")"
for program in bin/lvrd_install lib/lvrd_install/product/lumivard; do
  readelf -S "$installed/$program" | grep -q '\.symtab' && fail "--strip left $program's symbols"
done
entry=$installed/share/applications/lvrd_install.desktop
grep -qx 'Exec=/opt/lvrd/bin/lvrd_install' "$entry" || fail "the installed entry does not start bin/lvrd_install: $(grep Exec "$entry")"
grep -qx 'Path=/opt/lvrd/lib/lvrd_install' "$entry" || fail "the installed entry does not run in lib/lvrd_install"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "the installed entry is not valid"
fi
# Its icon is the one the install put in the hicolor theme, as GTK finds it.
if /usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0")' 2>/dev/null; then
  icon=$(/usr/bin/python3 "$(dirname "$0")/glib_desktop.py" icon "$entry" --staged --icons "$installed/share/icons" hicolor) ||
    fail "the installed entry's icon does not show"
  case "$icon" in
    *" -> $installed/share/icons/hicolor/"*/apps/lvrd_install.png) ;;
    *) fail "the installed entry's icon is not the one installed: $icon" ;;
  esac
fi
if [ -e "$build/lvrd_install_gui.so" ]; then
  [ -e "$installed/lib/lvrd_install/lvrd_install_gui.so" ] || fail "cmake --install did not lay out the gui module"
  # Found from bin/: with no display to open, the module is what says so.
  said=$(DISPLAY=:65001 LVRD_UI=gui "$installed/bin/lvrd_install" 2>&1) && fail "ran without a display"
  case "$said" in
    *"cannot open the X display"*) ;;
    *) fail "the installed program did not load its module: $said" ;;
  esac
fi
# The installed program installs from its payload folder, as its entry runs it.
mkdir "$work/home2"
status=0
(cd "$installed/lib/lvrd_install" && LVRD_ANSWERS="$work/answers.txt" LVRD_DRIVE_C="$work/home2" \
   LC_ALL=ja_JP.UTF-8 ../../bin/lvrd_install >"$work/out2.txt" 2>&1) || status=$?
[ "$status" -eq 0 ] || { cat "$work/out2.txt" >&2; fail "install from the installed program exited $status"; }
[ -x "$work/home2/Lumivard/lumivard" ] || fail "the installed program did not install the product"
echo "media archive and install prefix: ok"
