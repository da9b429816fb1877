#!/bin/sh
# Started by the desktop when the medium is mounted (it offers to run a
# medium's autorun.sh), by the launcher beside it, or by hand from anywhere:
# the installer runs in the medium's folder, where copy_lvrd and the product
# are, with the environment it was given.
cd "$(dirname "$0")" || exit 1
exec ./lvrd_install "$@"
