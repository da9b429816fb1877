#!/bin/sh
# The manual page: clean under mandoc's lint, read by man at 80 columns
# without a line running over or a formatter warning, and naming every
# option and variable the program's own --help names.
# Usage: manual_page_test.sh SOURCE_DIR PROGRAM
set -eu
page=$1/lvrd_install.1
program=$2

fail() { echo "FAIL: $*" >&2; exit 1; }
command -v mandoc >/dev/null || { echo "mandoc is not installed" >&2; exit 77; }

lint=$(mandoc -T lint -W warning "$page" 2>&1) || true
[ -z "$lint" ] || fail "mandoc -T lint: $lint"

if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || true
  [ -z "$warnings" ] || fail "man --warnings: $warnings"
  long=$(MANWIDTH=80 MAN_KEEP_FORMATTING= man -l "$page" 2>/dev/null | col -b | expand | awk 'length($0) > 80')
  [ -z "$long" ] || fail "lines over 80 columns: $long"
fi

help=$("$program" --help)
rendered=$(mandoc -T utf8 "$page" | col -b)
# A drive variable is named for any one letter.
for name in $(printf '%s\n' "$help" | grep -oE -- '--[a-z][a-z-]*|LVRD_[A-Z_]+' | sed 's/^LVRD_DRIVE_.$/LVRD_DRIVE_/' | sort -u); do
  printf '%s\n' "$rendered" | grep -qF -- "$name" || fail "the page does not name $name"
done
echo "manual page: ok"
