#!/bin/sh
# What the media's programs ask of the system they run on: no glibc symbol
# version newer than 2.28 (the RHEL 8 family), the program only the C library
# and libgcc_s, the gui module only the libraries every X desktop has and
# nothing of the program: it meets the program through the one table its
# one entry point hands over, and its C++ runtime is its own.
# Usage: media_needs_test.sh ARCHIVE
# Skips (77) when `./setup.sh media` has not written the archive.
set -eu
archive=$1
[ -f "$archive" ] || { echo "SKIP: no media archive at $archive (./setup.sh media writes it)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

tar -xzf "$archive" -C "$work"
media=$work/lumivard-1.0-install-media
for file in lvrd_install lvrd_install_gui.so; do
  [ -e "$media/$file" ] || fail "the archive lacks $file"
  newest=$(objdump -T "$media/$file" | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n 1)
  [ -n "$newest" ] || fail "$file: no glibc symbol versions read"
  [ "$(printf '%s\n2.28\n' "$newest" | sort -V | tail -n 1)" = 2.28 ] ||
    fail "$file needs GLIBC_$newest: $(objdump -T "$media/$file" | grep "GLIBC_$newest" | head -n 5)"
done

# libdl and libpthread are parts of the C library that were libraries of
# their own before glibc 2.34.
c_library='libc.so.6 ld-linux-x86-64.so.2 libdl.so.2 libpthread.so.0 libgcc_s.so.1'
x_desktop='libX11.so.6 libXft.so.2 libfontconfig.so.1 libfreetype.so.6 libXrender.so.1 libXext.so.6'
x_desktop="$x_desktop libXfixes.so.3 libXcursor.so.1 libXinerama.so.1 libm.so.6"
needs() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
for library in $(needs "$media/lvrd_install"); do
  case " $c_library " in *" $library "*) ;; *) fail "the program needs $library" ;; esac
done
for library in $(needs "$media/lvrd_install_gui.so"); do
  case " $c_library $x_desktop " in *" $library "*) ;; *) fail "the gui module needs $library" ;; esac
done
needs "$media/lvrd_install_gui.so" | grep -qx libX11.so.6 || fail "the gui module's needs were not read"

sh "$(dirname "$0")/../gui/module_boundary_test.sh" "$media" >/dev/null
echo "media needs: ok"
