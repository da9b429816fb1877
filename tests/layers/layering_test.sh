#!/usr/bin/env bash
# The layers point one way. Reads every #include of the program's own code
# and fails on one that reaches a layer the including folder may not use:
#
#   app       -> install, dialogs, res, platform        (the shell: everything below)
#   install   -> dialogs, res, platform but its runner  (the outcome goes back by return)
#   dialogs   -> res, platform/{framework,window,system,text,win32}
#   res       -> platform/{window,win32}
#
# and inside platform/:
#
#   framework -> record, window, system, text, win32, os
#   record    -> window, text, win32, os
#   hosts     -> window, text, win32, os    (a host never sees the framework,
#                                            nor another host, nor the host table)
#   window    -> text, win32, os
#   system    -> text, win32, os
#   text      -> win32, os
#   win32     -> os
#   os        -> (nothing)                  (what the process gets from the kernel)
#
# Nothing in platform/ includes the installer (app, dialogs, install, res).
set -u
root=${1:?usage: layering_test.sh SOURCE_DIR}
cd "$root" || exit 2

# Layers a folder may include, as "top/sub" prefixes ("platform" alone: all of it).
allowed() {
  case "$1" in
    app/*) echo "app install dialogs res platform" ;;
    install/*) echo "install dialogs res platform/framework platform/window platform/system platform/text platform/win32" ;;
    dialogs/*) echo "dialogs res platform/framework platform/window platform/system platform/text platform/win32" ;;
    res/*) echo "res platform/window platform/win32" ;;
    platform/framework/*) echo "platform/framework platform/record platform/window platform/system platform/text platform/win32 platform/os" ;;
    platform/record/*) echo "platform/record platform/window platform/text platform/win32 platform/os" ;;
    platform/hosts/*) echo "platform/hosts platform/window platform/text platform/win32 platform/os" ;;
    platform/window/*) echo "platform/window platform/text platform/win32 platform/os" ;;
    platform/system/*) echo "platform/system platform/text platform/win32 platform/os" ;;
    platform/text/*) echo "platform/text platform/win32 platform/os" ;;
    platform/win32/*) echo "platform/win32 platform/os" ;;
    platform/os/*) echo "platform/os" ;;
  esac
}

# Within platform/hosts/: a host's folder sees only itself; the host table
# sees every host; a stand-in sees the factory of the host it stands in for.
host_edge_ok() {
  local file=$1 target=$2
  local from to
  from=$(echo "$file" | cut -d/ -f3)
  to=$(echo "$target" | cut -d/ -f3)
  case "$file" in
    platform/hosts/*/*)
      [ "$from" = "$to" ] && return 0
      if [ "$from" = absent ]; then
        case "$(basename "$file")" in "${to}_absent.cpp") return 0 ;; esac
      fi
      return 1 ;;
    platform/hosts/*) return 0 ;;
  esac
}

bad=0
checked=0
while IFS= read -r file; do
  permitted=$(allowed "$file")
  if [ -z "$permitted" ]; then
    echo "unknown folder: $file"; bad=1; continue
  fi
  while IFS= read -r target; do
    checked=$((checked + 1))
    ok=0
    for prefix in $permitted; do
      case "$target" in "$prefix"/*) ok=1 ;; esac
    done
    if [ "$ok" = 1 ]; then
      case "$target" in
        platform/hosts/*)
          host_edge_ok "$file" "$target" || { echo "$file includes $target: hosts never include each other or the host table"; bad=1; } ;;
      esac
      case "$file:$target" in
        install/*:platform/framework/application.h)
          echo "$file includes $target: the sequence returns its outcome, it never reaches the runner"; bad=1 ;;
      esac
    else
      echo "$file includes $target: $(dirname "$file") may not use $(dirname "$target")"; bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find app install dialogs res platform \( -name '*.h' -o -name '*.cpp' \) | sort)

# Nor does the platform name any dialog or control of the installer.
ids=$(grep -rnwE '100|102|105|106|130|131|132|1000' platform)
if [ -n "$ids" ]; then echo "installer ids in the platform:"; echo "$ids"; bad=1; fi

# A check that looked at nothing proves nothing.
if [ "$checked" -lt 50 ]; then echo "only $checked includes found under $root"; exit 1; fi
[ "$bad" = 0 ] && echo "layers: $checked includes, no back edge"
exit "$bad"
