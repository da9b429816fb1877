#!/bin/sh
# Started by the desktop when the medium is mounted (it offers to run a
# medium's autorun.sh), by the launcher beside it, or by hand from anywhere
# (`sh autorun.sh` where the medium shows no execute bits): the installer
# runs in the medium's folder, where copy_lvrd and the product are, with the
# environment it was given.
case $0 in
  */*) cd "${0%/*}" || exit 1 ;;
esac

# tell: a window for a user who double-clicked and sees no terminal.
teller=autorun.sh
. ./tell.sh

# A FAT stick or a disc without Rock Ridge shows no execute bits: the
# dynamic loader the program names runs it all the same.
loader=/lib64/ld-linux-x86-64.so.2
if [ -x ./lvrd_install ]; then
  set -- ./lvrd_install "$@"
elif [ -x "$loader" ]; then
  set -- "$loader" ./lvrd_install "$@"
else
  tell "このメディアには実行権限がなく、$loader もないため、インストーラーを起動できません。メディアを自分のフォルダーにコピーし、そこで ./autorun.sh を実行してください。" \
    "The installer cannot start here: this medium has no execute permission and $loader is missing. Copy the medium to a folder of your own and run ./autorun.sh there."
  exit 126
fi

# On a terminal, or with no desktop to tell, the program speaks for itself.
if [ -t 0 ] || [ -t 2 ] || [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  [ "$1" = ./lvrd_install ] && exec "$@"
  "$@"
  status=$?
  [ "$status" -eq 127 ] && tell "$PWD からインストーラーを読み込めませんでした（上のメッセージを参照）。メディアが noexec でマウントされている場合は、メディアを自分のフォルダーにコピーし、そこで ./autorun.sh を実行してください。" \
    "The installer could not be loaded from $PWD (see the message above). If the medium is mounted noexec, copy it to a folder of your own and run ./autorun.sh there."
  exit "$status"
fi
# Started from a desktop, nobody reads standard error: a run that could not
# be loaded (127, the loader's own status: a medium mounted noexec) or could
# show no dialog (a library or a Japanese font missing) is told in a window.
said=$(mktemp) || exec "$@"
"$@" 2>"$said"
status=$?
cat "$said" >&2
if [ "$status" -eq 127 ]; then
  tell "$PWD からインストーラーを読み込めませんでした: $(tail -n 1 "$said") メディアが noexec でマウントされている場合は、メディアを自分のフォルダーにコピーし、そこで ./autorun.sh を実行してください。" \
    "The installer could not be loaded from $PWD: $(tail -n 1 "$said") If the medium is mounted noexec, copy it to a folder of your own and run ./autorun.sh there."
elif [ "$status" -eq 2 ] && grep -q 'no way to show dialogs' "$said"; then
  tell "インストーラーのダイアログを表示できません: $(tail -n 1 "$said")" \
    "The installer cannot show its dialogs: $(tail -n 1 "$said")"
fi
rm -f "$said"
exit "$status"
