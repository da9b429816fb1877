#!/bin/sh
# The gui module meets the program through its one table only: it takes no
# name of ours or of C++ from the program (weak names of its own runtime
# resolve to nothing and are no need), the program exports none, and the
# module's code exports its entry point alone.
# Usage: module_boundary_test.sh DIR (holding lvrd_install and lvrd_install_gui.so)
set -eu
dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

nm -D --undefined-only "$dir/lvrd_install_gui.so" >"$work/imported"
grep -q ' U XOpenDisplay$' "$work/imported" || fail "the module's imports were not read"
taken=$(awk '$1 == "U" && $2 !~ /@/ && ($2 ~ /^_Z/ || $2 ~ /lvrd/) {print $2}' "$work/imported")
[ -z "$taken" ] || fail "the module takes names from the program: $taken"
given=$(nm -D --defined-only "$dir/lvrd_install" | awk '$3 !~ /@/ && ($3 ~ /^_Z/ || $3 ~ /lvrd/) {print $3}')
[ -z "$given" ] || fail "the program exports its own names: $given"
entry=$(nm -D --defined-only "$dir/lvrd_install_gui.so" | awk '$2 == "T" {print $3}')
[ "$entry" = lvrd_gui_module_table ] || fail "the module's code exports $entry, not its one entry point"
echo "module boundary: ok"
