# tell JAPANESE ENGLISH: says ENGLISH on standard error (after the name in
# $teller), as the program's own messages there are, and, on a desktop, both
# in a window or a notification, for a user who double-clicked and sees no
# terminal: the English for a session that has no Japanese font or a
# locale that cannot hold it. Sourced by autorun.sh; the launcher
# carries a copy (launcher_entry.cmake puts it before launcher.sh).
tell() {
  echo "$teller: $2" >&2
  [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || return 0
  # zenity shows nothing for text its locale cannot hold (the C locale).
  if [ "$(/usr/bin/locale charmap 2>/dev/null)" = UTF-8 ]; then
    set -- "$1

$2"
  else
    set -- "$2"
  fi
  # The first there is used: a window closed without OK is still read.
  if [ -x /usr/bin/zenity ]; then
    /usr/bin/zenity --error --no-markup --title="Lumivard 1.0" --text="$1"
  elif [ -x /usr/bin/kdialog ]; then
    /usr/bin/kdialog --title "Lumivard 1.0" --error "$1"
  elif [ -x /usr/bin/xmessage ]; then
    /usr/bin/xmessage -center -title "Lumivard 1.0" "Lumivard 1.0: $1"
  elif [ -x /usr/bin/notify-send ]; then
    /usr/bin/notify-send -u critical "Lumivard 1.0" "$1"
  fi 2>/dev/null
}
