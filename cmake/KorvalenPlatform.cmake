# The backends of the platform a build is for. Each layer with a seam (docs/architecture.md) adds the
# subfolder of its backend from its own CMakeLists.txt; the folder names are these values, and every file
# in such a folder starts with its folder's name. Shared code is the same on both systems.
if(KORVALEN_PLATFORM STREQUAL "linux")
  set(KORVALEN_SYSTEM_NAME Linux)
  set(KORVALEN_SPOOLER_BACKEND cups)       # printer/
  set(KORVALEN_CANVAS_BACKEND cairo)       # printer/, render/image/, render/pdf/
  set(KORVALEN_TRANSPORT_BACKEND curl)     # net/
  set(KORVALEN_CRYPTO_BACKEND openssl)     # security/
  set(KORVALEN_OFFICE_BACKEND libreoffice) # render/office/
elseif(KORVALEN_PLATFORM STREQUAL "windows")
  set(KORVALEN_SYSTEM_NAME Windows)
  set(KORVALEN_SPOOLER_BACKEND win)
  set(KORVALEN_CANVAS_BACKEND gdi)
  set(KORVALEN_TRANSPORT_BACKEND winhttp)
  set(KORVALEN_CRYPTO_BACKEND bcrypt)
  set(KORVALEN_OFFICE_BACKEND windows)
  # The program speaks UTF-8; the system's wide entry points are the only ones called, and <windows.h>
  # brings neither its min/max macros nor the rarely used parts. Windows 10 is the oldest system served.
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
  # Only system DLLs at run time: the C++ runtime and every library is linked in.
  add_link_options(-static)
else()
  message(FATAL_ERROR "KORVALEN_PLATFORM: '${KORVALEN_PLATFORM}' has no realisation (allowed: linux, windows)")
endif()
# Folders named after the system itself (platform/, rawout/, settings/, render/) use KORVALEN_PLATFORM.
