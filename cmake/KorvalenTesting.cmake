# korvalen_add_tests(<name> SOURCES <files...> [LIBS <targets...>] [NEEDS_TESTENV] [WINDOWS_PROGRAM])
#
# One GoogleTest program; every test in it becomes a CTest test. NEEDS_TESTENV marks tests that use the
# shared test environment (private cupsd and its queues), which a CTest fixture starts before them and
# stops after them. WINDOWS_PROGRAM runs the real program of the Windows build (KORVALEN_WINDOWS_BUILD)
# under Wine instead of this build's (tests/support/windows_program.h); its tests share one prefix, so they
# run one at a time.
#
# Each test carries one CTest label, for `ctest -L`: `unit` (a program of tests/unit), `integration` (a
# program of tests/integration on this build's program and real parts), `wine` (a WINDOWS_PROGRAM). The
# Windows build's suite is all `wine`, the package installed on the machine `system`.
function(korvalen_add_tests name)
  cmake_parse_arguments(ARG "NEEDS_TESTENV;WINDOWS_PROGRAM" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE korvalen_test_support ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  set(_env
    KORVALEN_BIN_DIR=${PROJECT_BINARY_DIR}/bin
    KORVALEN_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    KORVALEN_TESTENV=${PROJECT_BINARY_DIR}/testenv)
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${PROJECT_SOURCE_DIR}/tests/unit/" _in_unit)
  if(ARG_WINDOWS_PROGRAM)
    set(_label wine)
  elseif(_in_unit EQUAL 0)
    set(_label unit)
  else()
    set(_label integration)
  endif()
  set(_props TIMEOUT 300 LABELS ${_label})
  set(_prefix "")
  # The cupsd's queues and saved options are shared by every suite; a Windows program's tests also share
  # one Wine prefix.
  set(_locks korvalen_cups_defaults)
  if(ARG_WINDOWS_PROGRAM)
    list(APPEND _env KORVALEN_WINDOWS_BIN_DIR=${KORVALEN_WINDOWS_BUILD}/bin KORVALEN_WINE_FOLDER=${PROJECT_BINARY_DIR}/wine)
    set(_prefix "windows/")
    list(APPEND _locks korvalen_wine_prefix)
  endif()
  set(_lock_property "")
  if(ARG_NEEDS_TESTENV)
    list(APPEND _props FIXTURES_REQUIRED korvalen_testenv)
    set(_lock_property "RESOURCE_LOCK [==[${_locks}]==]")
    # Every job a test sends has arrived before its program ends, so no later test can see it.
    target_link_libraries(${name} PRIVATE korvalen_queues_drained_at_end)
  endif()
  gtest_discover_tests(${name} TEST_PREFIX "${_prefix}" DISCOVERY_TIMEOUT 60 PROPERTIES ${_props})
  # ENVIRONMENT and RESOURCE_LOCK are lists, which gtest_discover_tests would split into one bogus property
  # per item; a file that CTest reads after the discovered tests sets them whole.
  set(_env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${_env_file}
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${_env}]==] ${_lock_property})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_env_file})
  add_dependencies(${name} korvalen korvalen_gtk)
  if(_label STREQUAL "unit")
    add_dependencies(korvalen_unit_test_programs ${name})
  endif()
endfunction()
