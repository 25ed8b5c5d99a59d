#!/usr/bin/env bash
# Cross-builds, for the Windows build only, the libraries that Debian ships no mingw-w64 build of, from
# Debian's own source packages (Debian's patches applied), into a cache outside the repository keyed by each
# package's version. Nothing of them enters the repository.
#
#   scripts/build-windows-deps.sh            builds what the cache lacks; prints the install prefix last
#
# The cache is $KORVALEN_WIN_CACHE, else ${XDG_CACHE_HOME:-$HOME/.cache}/korvalen-windows. Everything is
# installed into one prefix inside it ("prefix-<key>"), which the toolchain file takes from KORVALEN_WIN_PREFIX.
set -euo pipefail
cache=${KORVALEN_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvalen-windows}
toolchain=$(cd "$(dirname "$0")/.." && pwd)/cmake/toolchains/mingw-w64-x86_64.cmake
jobs=$(nproc)
mkdir -p "$cache"

log() { echo "build-windows-deps.sh: $*" >&2; }

# apt-get source needs a deb-src twin of the machine's Debian entry.
ensure_deb_src() {
  if apt-get indextargets --format '$(IDENTIFIER)' 2>/dev/null | grep -qx Sources; then return; fi
  local sources=/etc/apt/sources.list.d/debian.sources
  [[ -f $sources ]] || { log "no $sources to take a deb-src entry from"; exit 1; }
  sed 's/^Types: deb$/Types: deb-src/' "$sources" >/etc/apt/sources.list.d/korvalen-deb-src.sources
  apt-get update -q >&2
}

# The unpacked source of a Debian source package at the version this machine's archive offers.
# Prints the folder.
debian_source() {
  local package=$1 version
  version=$(apt-cache showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1)
  [[ -n $version ]] || { log "no source package $package"; exit 1; }
  local folder=$cache/src/$package-$version
  if [[ ! -d $folder ]]; then
    local work=$cache/src/.work-$package
    rm -rf "$work" && mkdir -p "$work"
    (cd "$work" && apt-get source -q "$package=$version" >&2)
    local unpacked
    unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -1)
    mv "$unpacked" "$folder"
    rm -rf "$work"
  fi
  echo "$folder"
}

# cmake_package <source folder> <stamp> [cmake options...]
cmake_package() {
  local source=$1 stamp=$2
  shift 2
  [[ -f $prefix/.$stamp ]] && return
  local build=$cache/build/$stamp
  rm -rf "$build"
  cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >&2
  cmake --build "$build" -j"$jobs" >&2
  cmake --install "$build" >&2
  rm -rf "$build"
  touch "$prefix/.$stamp"
}

# The licence of a library that the program's package carries, as Debian states it for the source package.
licence() {
  local source=$1
  mkdir -p "$prefix/share/licenses/$(basename "$source")"
  cp "$source/debian/copyright" "$prefix/share/licenses/$(basename "$source")/copyright"
}

ensure_deb_src
pugixml=$(debian_source pugixml)
libzip=$(debian_source libzip)
googletest_version=$(dpkg-query -W -f='${Version}' googletest)
key="$(basename "$pugixml")_$(basename "$libzip")_googletest-$googletest_version"
prefix=$cache/prefix-$key
mkdir -p "$prefix"

cmake_package "$pugixml" "$(basename "$pugixml")" -DPUGIXML_BUILD_TESTS=OFF
# The job packages are plain deflated ZIP files: zlib from Debian's mingw-w64 package, linked in; no other
# compression; the encryption of members through the system's own BCrypt, as on Linux through its crypto library.
cmake_package "$libzip" "$(basename "$libzip")" -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
  -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF \
  -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=ON -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF \
  -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
# Debian's googletest package installs its source for exactly this use.
licence "$pugixml"
licence "$libzip"
cmake_package /usr/src/googletest "googletest-$googletest_version" -Dgtest_disable_pthreads=OFF

echo "$prefix"
