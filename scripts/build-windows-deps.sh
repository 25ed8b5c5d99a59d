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
shopt -s inherit_errexit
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

# The unpacked source of a Debian source package at the newest version this machine's archive serves (an
# index can name a security update before its files reach the mirror). Prints the folder, named without the
# version's epoch: the folder ends up in search paths, where a colon separates entries.
debian_source() {
  local package=$1 version
  for version in $(apt-cache showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -Vr | uniq); do
    local folder=$cache/src/$package-${version#*:}
    [[ -d $folder ]] && { echo "$folder"; return; }
    local work=$cache/src/.work-$package
    rm -rf "$work" && mkdir -p "$work"
    if (cd "$work" && apt-get source -q "$package=$version" >&2); then
      local unpacked
      unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -1)
      mv "$unpacked" "$folder"
      rm -rf "$work"
      echo "$folder"
      return
    fi
    log "the source of $package $version is not served; trying an older version"
  done
  log "no source package $package"
  exit 1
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
libpng=$(debian_source libpng1.6)
libjpeg=$(debian_source libjpeg-turbo)
libtiff=$(debian_source tiff)
imath=$(debian_source imath)
freeimage=$(debian_source freeimage)
freetype=$(debian_source freetype)
poppler=$(debian_source poppler)
img_glue=$(cd "$(dirname "$0")/windows-deps/img" && pwd)
img_stamp="$(basename "$freeimage")-$(cat "$img_glue"/* | sha256sum | cut -c1-12)"
googletest_version=$(dpkg-query -W -f='${Version}' googletest)
key="$(basename "$pugixml")_$(basename "$libzip")_googletest-$googletest_version"
key+="_$(basename "$libpng")_$(basename "$libjpeg")_$(basename "$libtiff")_$(basename "$imath")"
key+="_$(basename "$freetype")_$(basename "$poppler")"
prefix=$cache/prefix-$key
mkdir -p "$prefix"
export KORVALEN_WIN_PREFIX=$prefix
# Only the prefix's own packages: the host's would leak Linux headers into the cross-build.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
zlib=(-DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include)

cmake_package "$pugixml" "$(basename "$pugixml")" -DPUGIXML_BUILD_TESTS=OFF
# The job packages are plain deflated ZIP files: zlib from Debian's mingw-w64 package, linked in; no other
# compression; the encryption of members through the system's own BCrypt, as on Linux through its crypto library.
cmake_package "$libzip" "$(basename "$libzip")" "${zlib[@]}" \
  -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF \
  -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=ON -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF \
  -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
# The image library and the codecs of the formats the program reads: PNG, JPEG, TIFF (with its deflate, JPEG
# and old-JPEG compressions), BMP and GIF. The TIFF reader also reads half-float pixels, with Imath's type.
cmake_package "$libpng" "$(basename "$libpng")" "${zlib[@]}" -DPNG_SHARED=OFF -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF
cmake_package "$libjpeg" "$(basename "$libjpeg")" -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
cmake_package "$libtiff" "$(basename "$libtiff")" "${zlib[@]}" -Dtiff-tools=OFF -Dtiff-tests=OFF \
  -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF -Djbig=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dlerc=OFF \
  -Dlibdeflate=OFF
cmake_package "$imath" "$(basename "$imath")" -DBUILD_TESTING=OFF -DPYTHON=OFF
cmake_package "$img_glue" "$img_stamp" "${zlib[@]}" -DFREEIMAGE_SOURCE="$freeimage" -DBUILD_SHARED_LIBS=ON
# The PDF engine's renderer: poppler's core with its Splash rasteriser and freetype, fonts found the Windows
# way; no glib, cairo, Qt, boost, OpenJPEG, colour management or signatures.
cmake_package "$freetype" "$(basename "$freetype")" "${zlib[@]}" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_REQUIRE_PNG=ON -DFT_REQUIRE_ZLIB=ON
cmake_package "$poppler" "$(basename "$poppler")" "${zlib[@]}" -DENABLE_UNSTABLE_API_ABI_HEADERS=ON \
  -DFONT_CONFIGURATION=win32 -DENABLE_GLIB=OFF -DENABLE_QT5=OFF -DENABLE_QT6=OFF -DENABLE_CPP=OFF \
  -DENABLE_UTILS=OFF -DENABLE_LIBOPENJPEG=none -DENABLE_LCMS=OFF -DWITH_NSS3=OFF -DENABLE_GPGME=OFF \
  -DENABLE_LIBCURL=OFF -DENABLE_BOOST=OFF -DWITH_Cairo=OFF -DWITH_GObjectIntrospection=OFF \
  -DENABLE_DCTDECODER=libjpeg -DENABLE_LIBPNG=ON -DENABLE_LIBTIFF=ON -DBUILD_GTK_TESTS=OFF \
  -DBUILD_QT5_TESTS=OFF -DBUILD_QT6_TESTS=OFF -DBUILD_CPP_TESTS=OFF -DBUILD_MANUAL_TESTS=OFF
for source in "$pugixml" "$libzip" "$libpng" "$libjpeg" "$libtiff" "$imath" "$freeimage" "$freetype" "$poppler"; do
  licence "$source"
done
# Debian's googletest package installs its source for exactly this use.
cmake_package /usr/src/googletest "googletest-$googletest_version" -Dgtest_disable_pthreads=OFF

echo "$prefix"
