#!/usr/bin/env bash
# The platform's layers point one way. Reads every #include under platform/
# and fails on one that reaches a layer the including folder may not use:
#
#   framework -> window, system, text, win32
#   hosts     -> window, text, win32        (a host never sees the framework)
#   window    -> text, win32
#   system    -> text, win32
#   text      -> win32
#   win32     -> (nothing)
#
# Nothing in platform/ includes the installer (app, dialogs, install, res).
set -u
root=${1:?usage: layering_test.sh SOURCE_DIR}
cd "$root" || exit 2

allowed() {
  case "$1" in
    framework) echo "framework window system text win32" ;;
    hosts) echo "hosts window text win32" ;;
    window) echo "window text win32" ;;
    system) echo "system text win32" ;;
    text) echo "text win32" ;;
    win32) echo "win32" ;;
  esac
}

bad=0
checked=0
while IFS= read -r file; do
  layer=$(echo "$file" | cut -d/ -f2)
  permitted=$(allowed "$layer")
  if [ -z "$permitted" ]; then
    echo "unknown platform folder: $file"; bad=1; continue
  fi
  while IFS= read -r target; do
    checked=$((checked + 1))
    case "$target" in
      platform/*)
        used=$(echo "$target" | cut -d/ -f2)
        case " $permitted " in
          *" $used "*) ;;
          *) echo "$file includes $target: $layer may not use $used"; bad=1 ;;
        esac ;;
      *) echo "$file includes $target: the platform knows no installer"; bad=1 ;;
    esac
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find platform -name '*.h' -o -name '*.cpp' | sort)

# Nor does it name any dialog or control of the installer.
ids=$(grep -rnwE '100|102|105|106|130|131|132|1000' platform)
if [ -n "$ids" ]; then echo "installer ids in the platform:"; echo "$ids"; bad=1; fi

# A check that looked at nothing proves nothing.
if [ "$checked" -lt 50 ]; then echo "only $checked includes found under $root/platform"; exit 1; fi
[ "$bad" = 0 ] && echo "platform layers: $checked includes, no back edge"
exit "$bad"
