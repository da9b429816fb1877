# Writes the medium's launcher: lvrd_install.desktop with its Exec made from
# launcher.sh. A launcher's command line is read three ways (GLib, dex, the
# desktop entry's own rules) that agree on little inside quotes, backslashes
# least, so the script travels in base64, whose letters none of them treats
# specially, and /bin/sh reads it decoded.
# Usage: cmake -DENTRY=lvrd_install.desktop -DSCRIPT=launcher.sh -DTELL=tell.sh -DOUT=FILE -P launcher_entry.cmake
file(READ "${TELL}" tell)
file(READ "${SCRIPT}" script)
string(PREPEND script "${tell}")
# Comment lines are for the reader of launcher.sh only.
string(REGEX REPLACE "(^|\n)[ ]*#[^\n]*" "" script "${script}")
string(REGEX REPLACE "\n+" "\n" script "${script}")
string(REGEX REPLACE "^\n" "" script "${script}")

file(WRITE "${OUT}.script" "${script}")
execute_process(COMMAND base64 -w 0 "${OUT}.script" OUTPUT_VARIABLE encoded RESULT_VARIABLE failed)
file(REMOVE "${OUT}.script")
if(failed)
  message(FATAL_ERROR "base64 could not encode ${SCRIPT}")
endif()
file(READ "${ENTRY}" entry)
string(REPLACE "@LAUNCHER_SCRIPT@" "${encoded}" entry "${entry}")
file(WRITE "${OUT}" "${entry}")
