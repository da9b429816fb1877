# Writes the desktop entry of an install under CMAKE_INSTALL_PREFIX from the
# media's: it starts the installed program in its payload folder, by path,
# with the icon the install puts in the hicolor theme.
# Run by `cmake --install` once LVRD_ENTRY_SOURCE and LVRD_PAYLOAD are set.
file(STRINGS "${LVRD_ENTRY_SOURCE}" lines ENCODING UTF-8)
set(entry "")
foreach(line IN LISTS lines)
  if(line MATCHES "^#")
    continue()
  elseif(line MATCHES "^Icon=")
    # An install puts its own icon in the hicolor theme.
    string(APPEND entry "Icon=lvrd_install\n")
  elseif(line MATCHES "^Exec=")
    string(APPEND entry "Exec=${CMAKE_INSTALL_PREFIX}/bin/lvrd_install\n")
    string(APPEND entry "Path=${CMAKE_INSTALL_PREFIX}/${LVRD_PAYLOAD}\n")
  else()
    string(APPEND entry "${line}\n")
  endif()
endforeach()
set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/lvrd_install.desktop")
message(STATUS "Installing: ${target}")
file(WRITE "${target}" "${entry}")
