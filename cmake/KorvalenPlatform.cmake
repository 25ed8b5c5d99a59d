# The platform a build is for. Each layer with a seam (docs/architecture.md) takes the realisation of that
# seam for this platform from its own CMakeLists.txt (files named *_linux.cpp, or the CUPS backend); a second
# platform adds its files there and touches no shared code.
set(KORVALEN_PLATFORM linux CACHE STRING "The platform of the build")
set_property(CACHE KORVALEN_PLATFORM PROPERTY STRINGS linux)
if(NOT KORVALEN_PLATFORM STREQUAL "linux")
  message(FATAL_ERROR "KORVALEN_PLATFORM: '${KORVALEN_PLATFORM}' has no realisation yet (allowed: linux)")
endif()
