# System libraries: on Linux all from the distribution's -dev packages (see scripts/install-deps.sh); for
# Windows the system's own DLLs, mingw-w64's import libraries and the few libraries that
# scripts/build-windows-deps.sh cross-builds from Debian's source packages.
find_package(Threads REQUIRED)
find_package(pugixml REQUIRED)
if(KORVALEN_PLATFORM STREQUAL "windows")
  # nlohmann-json is headers only, the same for both builds: the folder Debian installs is put on the
  # include path through a link of its own, never the host's whole /usr/include.
  find_path(KORVALEN_NLOHMANN_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH
                                                       NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/host-headers)
  file(CREATE_LINK ${KORVALEN_NLOHMANN_JSON_DIR}/nlohmann ${PROJECT_BINARY_DIR}/host-headers/nlohmann SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json
                        PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${PROJECT_BINARY_DIR}/host-headers)
  # libzip's package names zlib without finding it: Debian's mingw-w64 zlib, linked in.
  set(ZLIB_USE_STATIC_LIBS ON)
  find_package(ZLIB REQUIRED)
  find_package(libzip REQUIRED)
  add_library(korvalen_libzip INTERFACE IMPORTED)
  set_target_properties(korvalen_libzip PROPERTIES INTERFACE_LINK_LIBRARIES libzip::zip)
else()
  find_package(PkgConfig REQUIRED)
  find_package(OpenSSL 3 REQUIRED)
  find_package(CURL REQUIRED)
  find_package(Cups REQUIRED)
  find_package(nlohmann_json 3 REQUIRED)
  pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0 gio-2.0)
  pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-pdf pangocairo)
  pkg_check_modules(POPPLER REQUIRED IMPORTED_TARGET poppler-glib)
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
  add_library(korvalen_libzip INTERFACE IMPORTED)
  set_target_properties(korvalen_libzip PROPERTIES INTERFACE_LINK_LIBRARIES PkgConfig::LIBZIP)
  pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
endif()
