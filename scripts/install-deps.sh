#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, only those that are missing, so that a
# machine which has them all pays for one dpkg-query and nothing else.
#
#   scripts/install-deps.sh [--office] [--dry-run]
#
#   --office    also the office suite parts that the office tests drive (about 300 MB)
#   --windows   also the Windows cross-build, Wine and the installer maker (Wine 64-bit only: with wine32
#               present, wine picks the 32-bit loader, which these kernels cannot run)
#   --dry-run   only list what is missing; exit 0 when nothing is, 1 otherwise
set -euo pipefail

build_packages=(
  cmake g++ clang pkg-config ccache
  clang-14 libclang-rt-14-dev  # libFuzzer and the sanitizer runtimes of the fuzz targets
  libcups2-dev libcurl4-openssl-dev libssl-dev libfreeimage-dev libtiff-dev libpoppler-glib-dev
  libcairo2-dev libpango1.0-dev libgtk-3-dev libzip-dev zlib1g-dev libpugixml-dev nlohmann-json3-dev
  libsecret-1-dev libgtest-dev libgmock-dev libqpdf-dev
)
test_packages=(
  cups cups-client cups-filters cups-ipp-utils poppler-utils socat xvfb xdotool imagemagick libtiff-tools
  qpdf avahi-daemon dbus tinyproxy openssl hyperfine netcat-openbsd python3 python3-cryptography time
  gnome-keyring libsecret-tools  # a real Secret Service keyring for the proxy password
  curl ca-certificates  # the test environment's own checks, and the system bundle it extends
  xdg-utils desktop-file-utils dpkg-dev  # the package test: the desktop's link handler, dpkg-shlibdeps
)
# The -nogui variants of core alone carry no printing code: writer and calc must be there too.
office_packages=(libreoffice-core libreoffice-writer-nogui libreoffice-calc-nogui python3-uno)
# The sources of the libraries that Debian has no mingw-w64 build of come with apt-get source (dpkg-dev).
# The fonts stand in for the Windows ones in the test prefix (tests/windows/tools/wine-run.sh).
windows_packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 dpkg-dev googletest nsis
  fonts-dejavu-core)

office=0
windows=0
dry_run=0
for arg in "$@"; do
  case "$arg" in
    --office) office=1 ;;
    --windows) windows=1 ;;
    --dry-run) dry_run=1 ;;
    -h | --help)
      sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "install-deps.sh: unknown option '$arg' (allowed: --office, --windows, --dry-run)" >&2
      exit 2
      ;;
  esac
done

wanted=("${build_packages[@]}" "${test_packages[@]}")
if ((office)); then wanted+=("${office_packages[@]}"); fi
if ((windows)); then wanted+=("${windows_packages[@]}"); fi

# One dpkg-query for the whole list; a package it does not know at all is missing too.
declare -A installed=()
while IFS=' ' read -r name state; do
  [[ "$state" == "installed" ]] && installed["${name%%:*}"]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${wanted[@]}" 2>/dev/null || true)

missing=()
for package in "${wanted[@]}"; do
  [[ -n "${installed[$package]:-}" ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
  echo "install-deps.sh: all ${#wanted[@]} packages are installed"
  exit 0
fi
echo "install-deps.sh: missing: ${missing[*]}"
if ((dry_run)); then exit 1; fi

if ((EUID != 0)); then
  echo "install-deps.sh: installing packages needs root; run it as root (CI does) or through sudo" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt_options=(-y -q --no-install-recommends -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold)
apt-get update -q
apt-get install "${apt_options[@]}" "${missing[@]}" </dev/null

# apt-get can succeed while a package stays half-configured; the tests would then fail far from the cause.
still_missing=()
for package in "${missing[@]}"; do
  state=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [[ "$state" == "installed" ]] || still_missing+=("$package")
done
if ((${#still_missing[@]} > 0)); then
  echo "install-deps.sh: still not installed after apt-get: ${still_missing[*]}" >&2
  exit 1
fi
echo "install-deps.sh: installed ${missing[*]}"
