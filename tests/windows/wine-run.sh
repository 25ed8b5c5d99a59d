#!/usr/bin/env bash
# Runs a program of the Windows build under Wine in the build's own prefix, which the first run makes.
#
#   wine-run.sh <wine folder> <program.exe> [arguments...]
#
# The prefix lives in <wine folder>/prefix; its wine server stays up for a while after the last program, so
# that each test program starts in a tenth of a second instead of a second.
set -euo pipefail
folder=$1
shift
export WINEPREFIX=$folder/prefix WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
# Wine would otherwise offer to install its own .NET and browser engines, and look for a display: only a test
# that shows boxes names one (KORVALEN_WINE_DISPLAY).
unset DISPLAY WAYLAND_DISPLAY
if [[ -n ${KORVALEN_WINE_DISPLAY:-} ]]; then export DISPLAY=$KORVALEN_WINE_DISPLAY; fi
# Wine finds the server of a prefix in the temporary folder: with another one (a test's own TMPDIR) a second
# server would start on the same prefix, and read a registry the first has not written back yet.
unset TMPDIR
if [[ ! -f $WINEPREFIX/.korvalen-ready ]]; then
  mkdir -p "$folder"
  exec 9>"$folder/lock"
  flock 9
  if [[ ! -f $WINEPREFIX/.korvalen-ready ]]; then
    rm -rf "$WINEPREFIX"
    wine wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.korvalen-ready"
  fi
  exec 9>&-
fi
# The addresses of the Linux-side servers that the tests talk to (test_servers.py), while they run.
if [[ -f $folder/servers.env ]]; then source "$folder/servers.env"; fi
# The server, and the system services that the first program of a server starts, outlive that program and
# inherit its descriptors: started by a program of their own with none, they never hold a caller's output
# open (CTest and the test harness read a program's output until its end). The desktop those services make
# draws on the display of that first program for the server's whole life, so a program that wants another
# display (or one where there was none) gets a new server. A display is told apart by its name and by its X
# server's socket, since a test's next X server may take the number of the last one. wineserver says 0
# when it started, 2 when one was running already.
display=none
if [[ -n ${DISPLAY:-} ]]; then
  number=${DISPLAY#*:}
  display="$DISPLAY $(stat -c %i.%Z "/tmp/.X11-unix/X${number%%.*}" 2>/dev/null || echo unknown)"
fi
if ! wineserver -p30 </dev/null >/dev/null 2>&1; then
  if [[ "$(cat "$folder/server-display" 2>/dev/null)" == "$display" ]]; then exec wine "$@"; fi
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  wineserver -p30 </dev/null >/dev/null 2>&1 || true
fi
echo "$display" >"$folder/server-display"
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
exec wine "$@"
