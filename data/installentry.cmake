# SPDX-License-Identifier: GPL-3.0-or-later
# Run by `cmake --install` (and by cpack, under DESTDIR): installs the desktop entry with the
# program named by its full path in the prefix installed into, so that the menu and "Open with"
# start it also where that bin/ is not on PATH (~/.local/bin often is not). A plain install then
# registers the entry's MIME types and the icons for that prefix, where the tools exist; a
# package leaves that to the system's own triggers.
# In: ORVO_ENTRY_SOURCE, ORVO_ENTRY_BUILT, ORVO_BINDIR, ORVO_DATADIR (relative to the prefix).

set(prefix "${CMAKE_INSTALL_PREFIX}")
set(program "${prefix}/${ORVO_BINDIR}/orvo-frontend")
file(READ "${ORVO_ENTRY_SOURCE}" entry)
# A line break cannot stand in an entry: such a prefix keeps the bare name.
if(NOT program MATCHES "[\n\r]")
  # TryExec is a plain string value; Exec a command line, whose word is quoted where it holds a
  # character the command line reserves, and whose % is doubled. The entry's own escape of the
  # backslash comes on top of both.
  set(exec "${program}")
  if(exec MATCHES "[] \t\"'\\><~|&;$*?#()`[]")
    foreach(reserved "\\" "\"" "`" "$")
      string(REPLACE "${reserved}" "\\${reserved}" exec "${exec}")
    endforeach()
    set(exec "\"${exec}\"")
  endif()
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "%" "%%" exec "${exec}")
  string(REPLACE "\\" "\\\\" tryexec "${program}")
  string(REPLACE "\nExec=orvo-frontend " "\nExec=${exec} " entry "${entry}")
  string(REPLACE "\nTryExec=orvo-frontend\n" "\nTryExec=${tryexec}\n" entry "${entry}")
endif()
file(WRITE "${ORVO_ENTRY_BUILT}" "${entry}")
file(INSTALL DESTINATION "${prefix}/${ORVO_DATADIR}/applications" TYPE FILE
     FILES "${ORVO_ENTRY_BUILT}")

if("$ENV{DESTDIR}" STREQUAL "")
  find_program(update_desktop update-desktop-database)
  if(update_desktop)
    execute_process(COMMAND "${update_desktop}" -q "${prefix}/${ORVO_DATADIR}/applications")
  endif()
  find_program(update_icons gtk-update-icon-cache)
  if(update_icons)
    execute_process(COMMAND "${update_icons}" -q -t -f "${prefix}/${ORVO_DATADIR}/icons/hicolor"
                    OUTPUT_QUIET ERROR_QUIET)
  endif()
endif()
