# The Windows engine: poppler's core with its Splash rasteriser, freetype and the codecs, all cross-built by
# scripts/build-windows-deps.sh and linked in, so wpdfwin.lib needs only system DLLs.
find_path(KORVALEN_POPPLER_INCLUDE_DIR PDFDoc.h PATH_SUFFIXES poppler REQUIRED DOC "poppler's core headers")
set(_engine_libraries)
foreach(_name poppler freetype tiff jpeg png16)
  find_library(KORVALEN_ENGINE_${_name}_LIBRARY NAMES lib${_name}.a REQUIRED)
  list(APPEND _engine_libraries ${KORVALEN_ENGINE_${_name}_LIBRARY})
endforeach()

add_library(wpdfwin MODULE
  src/document_bytes.cpp
  src/last_error.cpp
  src/splash/document.cpp
  src/splash/entry_points.cpp
  src/splash/page_renderer.cpp)
target_compile_definitions(wpdfwin PRIVATE KORVALEN_BUILDING_WPDFWIN)
target_include_directories(wpdfwin PRIVATE src/splash src)
target_include_directories(wpdfwin SYSTEM PRIVATE ${KORVALEN_POPPLER_INCLUDE_DIR})
target_link_libraries(wpdfwin PRIVATE korvalen_options korvalen_pdf_engine_api ${_engine_libraries} ZLIB::ZLIB
                                      gdi32 shell32 advapi32)
set_target_properties(wpdfwin PROPERTIES PREFIX "" OUTPUT_NAME "wpdfwin" SUFFIX ".lib")

# The program loads the engine from its own folder, so building the program builds the engine beside it.
add_dependencies(korvalen wpdfwin)
