#!/usr/bin/env bash
# Cross-builds the Windows program (64-bit) into build-win/: installs the toolchain and Wine when they are
# missing, cross-builds the libraries Debian has no Windows build of (scripts/build-windows-deps.sh), then
# configures and builds. build-win/bin/korvalen.exe needs only system DLLs.
#
#   scripts/build-windows.sh [build folder] [extra cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win}
shift || true

scripts/install-deps.sh --windows
root=$PWD
# shellcheck source=compiler-cache.sh
. scripts/compiler-cache.sh
prefix=$(scripts/build-windows-deps.sh)
export KORVALEN_WIN_PREFIX=$prefix
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-w64-x86_64.cmake" \
  -DCMAKE_PREFIX_PATH="$prefix" -DKORVALEN_WERROR=ON "$@"
cmake --build "$build" -j"$(nproc)"
