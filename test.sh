#!/usr/bin/env bash
# Builds everything and runs every test against real parts (private cupsd, local HTTP(S) servers, Xvfb).
# The Windows program is cross-built first (build-win) and tested under Wine: its own tests, and the Linux
# suite's runs of the real program against it. With CI=true (or --sanitize) the whole suite runs a second
# time under AddressSanitizer+UBSan; with CI=true (or --fuzz) every fuzz target of tests/fuzz then runs for
# FUZZ_SECONDS (30) each. --quick is the loop while changing code: only the Linux build's unit tests
# (ctest -L unit), without the Windows build, the sanitizers or the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")"

sanitize=false
fuzz=false
quick=false
[[ "${CI:-}" == true ]] && sanitize=true && fuzz=true
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=true ;;
    --fuzz) fuzz=true ;;
    --quick) quick=true ;;
    *)
      echo "usage: ./test.sh [--quick | --sanitize | --fuzz]" >&2
      exit 2
      ;;
  esac
done
if $quick && { $sanitize || $fuzz; }; then
  echo "test.sh: --quick runs the unit tests only; it goes with neither --sanitize, --fuzz nor CI=true" >&2
  exit 2
fi

# Each stage's wall time, printed at the end whichever way the run ends.
timings=()
stage() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  timings+=("$(printf '  %-34s %5d s' "$name" $((SECONDS - start)))")
}
trap 'printf "%s\n" "Stage times:" "${timings[@]}"' EXIT

root=$PWD
# shellcheck source=scripts/compiler-cache.sh
. scripts/compiler-cache.sh
jobs=$(nproc)

build_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DKORVALEN_WERROR=ON "$@"
  cmake --build "$dir" -j"$jobs"
}
test_suite() {
  ctest --test-dir "$1" -j"$jobs" --output-on-failure --timeout 600
}

# Only the unit test programs (and the program, which some of them start) are built, so that a change
# relinks no integration suite.
build_unit_tests() {
  cmake -S . -B build -DKORVALEN_WERROR=ON
  cmake --build build -j"$jobs" --target korvalen_unit_test_programs
}

if $quick; then
  stage "packages" scripts/install-deps.sh
  stage "Linux build of the unit tests" build_unit_tests
  stage "unit tests" ctest --test-dir build -L unit -j"$jobs" --output-on-failure --timeout 600
  exit 0
fi

stage "packages" scripts/install-deps.sh --office --windows

stage "Windows build" scripts/build-windows.sh build-win
stage "Linux build" build_suite build -DKORVALEN_WINDOWS_BUILD="$PWD/build-win"
stage "Linux suite" test_suite build
stage "Windows suite under Wine" test_suite build-win

if $sanitize; then
  # GTK, fontconfig and glib keep caches for the life of the process; only our own leaks count.
  export LSAN_OPTIONS="suppressions=$PWD/sanitizers/lsan.supp:print_suppressions=0"
  # The runtime's __tls_get_addr hook takes a dynamic TLS block that happens to start 16 bytes into a page
  # for a pre-2.19 glibc block and reads a header that is not there; the leak check's tracer then crashes
  # after a test has passed. Dynamic TLS is still reached through the thread's vector without the hook.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  # The package is installed once, from the plain build.
  stage "sanitizer build" build_suite build-asan -DKORVALEN_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug \
    -DKORVALEN_SYSTEM_TESTS=OFF
  stage "sanitizer suite" test_suite build-asan
fi

if $fuzz; then
  stage "fuzz targets" tests/fuzz/run.sh build-fuzz "${FUZZ_SECONDS:-30}"
fi
