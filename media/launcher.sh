# What the medium's launcher runs (lvrd_install.desktop is made from it, by
# launcher_entry.cmake): /bin/sh reads it with the launcher's own path as
# its argument when the desktop gives one (%k), and none or a bare "%k"
# where it does not (gio launch, dex).
#
# It starts autorun.sh of its own medium: the folder its path names, else a
# medium of this version mounted under /media, /run/media or /mnt. Either
# must hold nothing another user could have placed or changed (everything
# on it owned by root or this user, and writable by nobody else), so a
# launcher copied into a shared folder starts nothing. The current folder is
# never searched, and until the installer runs only the system's own
# folders are on PATH, as a planted `grep` or `find` there would run too.
user_path=$PATH
PATH=/usr/bin:/bin
export PATH
me=$(id -u)

teller=lvrd_install.desktop
# tell, from tell.sh, is put before this script in the launcher.

ours() {
  [ -d "$1" ] && [ -f "$1/lvrd_install.desktop" ] && [ -f "$1/autorun.sh" ] &&
    grep -qx X-Lumivard-Version=1.0 "$1/lvrd_install.desktop" &&
    [ -z "$(find "$1" ! -type l '(' '(' ! -uid 0 ! -uid "$me" ')' -o -perm /022 ')' -print -quit 2>&1)" ]
}

start() {
  cd "$1" || exit 1
  PATH=$user_path exec /bin/sh ./autorun.sh </dev/null
}

case ${1:-} in
  /*)
    medium=${1%/*}
    ours "${medium:-/}" && start "${medium:-/}"
    tell "起動しません。$medium は自分の Ｌｕｍｉｖａｒｄ １.０ メディアではありません（他のユーザーのもの、または他のユーザーが変更できるものがあります）。" \
      "Not started: $medium is not a Lumivard 1.0 medium of yours (something on it belongs to, or may be changed by, another user)."
    exit 1
    ;;
esac

# Mount points as the kernel lists them, one a line, blanks and the like
# written as octal escapes (\040).
set -f
IFS='
'
for medium in $(cut -d ' ' -f 5 /proc/self/mountinfo | grep -E '^/(media|run/media|mnt)(/|$)'); do
  medium=$(printf '%b' "$(printf '%s' "$medium" | sed 's/\\\([0-7][0-7][0-7]\)/\\0\1/g')")
  ours "$medium" && start "$medium"
done
tell "インストーラーのメディアが見つかりません。ファイルマネージャーで Ｌｕｍｉｖａｒｄ １.０ のメディア（ディスクまたは USB メモリ）を開き、そこにある lvrd_install.desktop か autorun.sh を起動してください。" \
  "The installer's medium was not found. Open the Lumivard 1.0 medium (the disc or stick) in the file manager and start lvrd_install.desktop or autorun.sh there."
exit 1
