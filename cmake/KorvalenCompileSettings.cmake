# Shared compile settings: every target links korvalen_options.
add_library(korvalen_options INTERFACE)
target_compile_features(korvalen_options INTERFACE cxx_std_20)
target_compile_options(korvalen_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused -Woverloaded-virtual
  -Wformat=2 -Wimplicit-fallthrough)
if(KORVALEN_WERROR)
  target_compile_options(korvalen_options INTERFACE -Werror)
endif()

# A misspelt sanitizer must stop the configure step, never build silently without it.
if(KORVALEN_SANITIZE)
  string(REPLACE "," ";" _korvalen_sanitizers "${KORVALEN_SANITIZE}")
  foreach(_s IN LISTS _korvalen_sanitizers)
    if(NOT _s MATCHES "^(address|undefined)$")
      message(FATAL_ERROR "KORVALEN_SANITIZE: unknown sanitizer '${_s}' (allowed: address, undefined)")
    endif()
  endforeach()
  set(_korvalen_san_flags -fsanitize=${KORVALEN_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_compile_options(korvalen_options INTERFACE ${_korvalen_san_flags})
  target_link_options(korvalen_options INTERFACE ${_korvalen_san_flags})
endif()

# Fuzzing: the parsers are instrumented for libFuzzer and checked by AddressSanitizer and UBSan; the fuzz
# targets under tests/fuzz link libFuzzer's driver. Only clang has libFuzzer.
if(KORVALEN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KORVALEN_FUZZ needs clang: configure with CC=clang-14 CXX=clang++-14")
  endif()
  if(KORVALEN_SANITIZE)
    message(FATAL_ERROR "KORVALEN_FUZZ brings its own sanitizers; leave KORVALEN_SANITIZE empty")
  endif()
  target_compile_options(korvalen_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(korvalen_options INTERFACE -fsanitize=address,undefined)
endif()
