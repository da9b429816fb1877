#!/bin/sh
# The program links its C++ runtime in, so whatever part of it the code uses
# is mapped into every run: iostreams would bring the whole C++ locale
# machinery (most of a megabyte of the program) for one file read.
# Usage: program_lean_test.sh PROGRAM SANITIZED
program=$1
if [ "$2" = 1 ]; then
  echo "SKIP: the sanitizer build links the shared C++ runtime"
  exit 77
fi
command -v nm >/dev/null || { echo "SKIP: nm is not installed"; exit 77; }
if nm -C "$program" | grep -q ' std::locale::classic()$'; then
  echo "FAIL: $program carries the C++ locale machinery (iostreams used somewhere: read with read(2) or stdio)" >&2
  exit 1
fi
echo "program lean: ok"
