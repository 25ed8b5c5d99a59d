# korvalen_own_includes(<target> <folder>)
#
# The headers of src/<folder> are found as "<folder>/<name>.h" by the target and by what links it, and by
# nothing else: each library's include root holds only a link to its own folder. A layer that does not link a
# library (directly or through a PUBLIC dependency) cannot include its headers, so the build keeps the layers
# that docs/architecture.md describes.
function(korvalen_own_includes target folder)
  set(root ${PROJECT_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
