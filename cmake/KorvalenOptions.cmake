# Every setting of the build, in one place. The compile settings they lead to are in KorvalenCompileSettings.

# The platform a build is for; the toolchain of a cross build names it.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(_default_platform windows)
else()
  set(_default_platform linux)
endif()
set(KORVALEN_PLATFORM ${_default_platform} CACHE STRING "The platform of the build")
set_property(CACHE KORVALEN_PLATFORM PROPERTY STRINGS linux windows)

option(KORVALEN_WERROR "Treat warnings as errors" OFF)
set(KORVALEN_SANITIZE "" CACHE STRING "Sanitizers to build with: empty, or a comma list of address, undefined")
# Fuzzing: the parsers are instrumented for libFuzzer; only clang has it (tests/fuzz/run.sh makes the build).
option(KORVALEN_FUZZ "Build the libFuzzer targets of tests/fuzz (needs clang)" OFF)

option(KORVALEN_BUILD_TESTS "Build the test suites" ON)
# Benchmarks compare the program with standard tools in one run; see the README of each folder.
option(KORVALEN_BUILD_BENCH "Build the benchmark programs (they use the test support library)" ON)
# The Debian package installed on this machine changes the machine, so its test is registered only in CI
# (CI=true) or when asked for.
if(DEFINED ENV{CI} AND "$ENV{CI}" STREQUAL "true")
  set(_system_default ON)
else()
  set(_system_default OFF)
endif()
option(KORVALEN_SYSTEM_TESTS "Tests that install the package on this machine (needs root)" ${_system_default})
set(KORVALEN_WINDOWS_BUILD "" CACHE PATH "A Windows build whose program the Wine tests of this build run")

# The office path drives LibreOffice through a UNO bridge script of ours, run by the system Python that has
# the UNO module.
set(KORVALEN_OFFICE_PYTHON /usr/bin/python3 CACHE FILEPATH "Python interpreter with the LibreOffice UNO module")
set(KORVALEN_LIBREOFFICE_DIR /usr/lib/libreoffice/program CACHE PATH "LibreOffice's program folder")
# The installed program folder, relative to the prefix (Linux package).
include(GNUInstallDirs)
set(KORVALEN_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/korvalen CACHE STRING "Program folder, relative to the prefix")
