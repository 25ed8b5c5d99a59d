# Sourced by the build scripts: every compiler call goes through Debian's ccache, in one cache per user
# (~/.cache/ccache) that a developer's builds and a clean clone elsewhere on the same machine share. Paths
# under the source folder are hashed relative to the build's folder, and the folder itself not at all (the
# debug information's), so a clone at another path hits what this one compiled.
#   root=<source folder>; . "$root/scripts/compiler-cache.sh"
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$root
  export CCACHE_NOHASHDIR=1
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}
  # CMake takes these as the default of CMAKE_<LANG>_COMPILER_LAUNCHER for a build folder it configures.
  export CMAKE_C_COMPILER_LAUNCHER=ccache
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
