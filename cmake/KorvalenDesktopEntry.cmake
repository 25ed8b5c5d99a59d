# Run at install time: writes the desktop entry `_desktop_file` from `_desktop_template` for the program at
# `_program`. xdg-open's generic mode (no desktop environment, as on minimal and headless machines) takes the
# first word of Exec literally, quotes included, so the path is quoted only when it holds a character that
# the desktop entry format reserves.
if(_program MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\\\\\1" _escaped "${_program}")
  set(KORVALEN_EXEC "\"${_escaped}\"")
else()
  set(KORVALEN_EXEC "${_program}")
endif()
configure_file("${_desktop_template}" "${_desktop_file}" @ONLY)
