# The platform a build is for. Each layer with a seam (docs/architecture.md) takes the realisation of that
# seam for this platform from its own CMakeLists.txt (files named *_linux.cpp or *_windows.cpp, the CUPS
# backend, the libcurl or WinHTTP transport, the OpenSSL or BCrypt crypto provider); shared code is the same
# on both.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(_default_platform windows)
else()
  set(_default_platform linux)
endif()
set(KORVALEN_PLATFORM ${_default_platform} CACHE STRING "The platform of the build")
set_property(CACHE KORVALEN_PLATFORM PROPERTY STRINGS linux windows)
if(KORVALEN_PLATFORM STREQUAL "linux")
  set(KORVALEN_SYSTEM_NAME Linux)
  set(KORVALEN_DOCUMENT_ENGINES ON)
elseif(KORVALEN_PLATFORM STREQUAL "windows")
  set(KORVALEN_SYSTEM_NAME Windows)
  # The program speaks UTF-8; the system's wide entry points are the only ones called, and <windows.h>
  # brings neither its min/max macros nor the rarely used parts. Windows 10 is the oldest system served.
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
  # Only system DLLs at run time: the C++ runtime and every library is linked in.
  add_link_options(-static)
  # The engines on cairo and pango (the cairo canvas, the Linux PDF engine, the GTK module) are Linux's; the
  # Windows build has its own realisations of their seams (docs/architecture.md).
  set(KORVALEN_DOCUMENT_ENGINES OFF)
else()
  message(FATAL_ERROR "KORVALEN_PLATFORM: '${KORVALEN_PLATFORM}' has no realisation (allowed: linux, windows)")
endif()
