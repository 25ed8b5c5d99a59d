# korvalen_own_includes(<target> <folder> [HEADERS <headers of the folder...>])
#
# The headers of src/<folder> are found as "<folder>/<name>.h" by the target and by what links it, and by
# nothing else: each library has an include root of its own (include/<target>) that holds only a link to its
# folder, or with HEADERS links to just those headers when the library is a part of a folder that another
# library owns. A layer that does not link a library (directly or through a PUBLIC dependency) cannot include
# its headers, so the build keeps the layers that docs/architecture.md describes.
function(korvalen_own_includes target folder)
  cmake_parse_arguments(ARG "" "" "HEADERS" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  if(ARG_HEADERS)
    foreach(header IN LISTS ARG_HEADERS)
      get_filename_component(parent ${root}/${folder}/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endforeach()
  else()
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
