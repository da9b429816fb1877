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

# A C++ name or one of ours left undefined would be looked for in the
# program, which exports none (weak names of the runtime's own resolve to
# nothing and are no need).
nm -D --undefined-only "$media/lvrd_install_gui.so" >"$work/imported"
grep -q ' U XOpenDisplay$' "$work/imported" || fail "the module's imports were not read"
taken=$(awk '$1 == "U" && $2 !~ /@/ && ($2 ~ /^_Z/ || $2 ~ /lvrd/) {print $2}' "$work/imported")
[ -z "$taken" ] || fail "the module takes names from the program: $taken"
given=$(nm -D --defined-only "$media/lvrd_install" | awk '$3 !~ /@/ && ($3 ~ /^_Z/ || $3 ~ /lvrd/) {print $3}')
[ -z "$given" ] || fail "the program exports its own names: $given"
entry=$(nm -D --defined-only "$media/lvrd_install_gui.so" | awk '$2 == "T" {print $3}')
[ "$entry" = lvrd_gui_module_table ] || fail "the module's code exports $entry, not its one entry point"
echo "media needs: ok"
