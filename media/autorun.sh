#!/bin/sh
# Started by the desktop when the medium is mounted (it offers to run a
# medium's autorun.sh), by the launcher beside it, or by hand from anywhere
# (`sh autorun.sh` where the medium shows no execute bits): the installer
# runs in the medium's folder, where copy_lvrd and the product are, with the
# environment it was given. Only the shell's own words are used before the
# installer runs, so nothing the current folder holds is run instead.
case $0 in
  */*) cd "${0%/*}" || exit 1 ;;
esac

# tell: a window for a user who double-clicked and sees no terminal.
teller=autorun.sh
. ./tell.sh

if [ -x ./lvrd_install ]; then
  exec ./lvrd_install "$@"
fi
# A FAT stick or a disc without Rock Ridge shows no execute bits: the
# dynamic loader the program names runs it all the same.
loader=/lib64/ld-linux-x86-64.so.2
if [ ! -x "$loader" ]; then
  tell "The installer cannot start here: this medium has no execute permission and $loader is missing. Copy the medium to a folder of your own and run ./autorun.sh there."
  exit 126
fi
"$loader" ./lvrd_install "$@"
status=$?
# 127 is the loader's own: the program could not be loaded (a medium
# mounted noexec, a library missing).
if [ "$status" -eq 127 ]; then
  tell "The installer could not be loaded from $PWD (exit status 127; see the message above). If the medium is mounted noexec, copy it to a folder of your own and run ./autorun.sh there."
fi
exit "$status"
