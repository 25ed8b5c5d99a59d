# One program folder holds the program and everything it loads at run time (the printing module, the PDF
# engine, the GTK module);
# the program finds them beside itself, never on a search path.

install(TARGETS korvalen RUNTIME DESTINATION ${KORVALEN_PROGRAM_DIR})
install(TARGETS korvalen_gtk korvalen_printing korvalen_reports LIBRARY DESTINATION ${KORVALEN_PROGRAM_DIR})
if(TARGET wpdfwin)
  install(TARGETS wpdfwin LIBRARY DESTINATION ${KORVALEN_PROGRAM_DIR})
endif()
# The office path's bridge script, and the office suite reached through a link beside it.
install(FILES ${PROJECT_BINARY_DIR}/bin/korvalen-office-bridge.py DESTINATION ${KORVALEN_PROGRAM_DIR})
install(CODE "
  file(CREATE_LINK \"${KORVALEN_LIBREOFFICE_DIR}\"
       \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KORVALEN_PROGRAM_DIR}/libreoffice\" SYMBOLIC)
")

# The prefix is known only at install time (cmake --install --prefix), so the command link and the
# desktop entry that names the program's path are made then.
install(CODE "
  set(_program \"\${CMAKE_INSTALL_PREFIX}/${KORVALEN_PROGRAM_DIR}/korvalen\")
  set(_bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${_bindir}\")
  file(CREATE_LINK \"\${_program}\" \"\${_bindir}/korvalen\" SYMBOLIC)
  message(STATUS \"Installing: \${_bindir}/korvalen -> \${_program}\")
  set(_desktop_template \"${PROJECT_SOURCE_DIR}/data/korvalen.desktop.in\")
  set(_desktop_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/korvalen.desktop\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/KorvalenDesktopEntry.cmake\")
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/korvalen.desktop\")
")
