#!/usr/bin/env bash
# Runs a program of the Windows build under Wine in the build's own prefix, which the first run makes.
#
#   wine-run.sh <wine folder> <program.exe> [arguments...]
#
# The prefix lives in <wine folder>/prefix; its wine server stays up for a while after the last program, so
# that each test program starts in a tenth of a second instead of a second.
#
# Every run keeps a log, <wine folder>/logs/<program>-<pid>.log: what Wine said while the prefix, its server
# and the desktop were readied, then Wine's own messages (its errors: WINEDEBUG, err+all unless set) and
# the program's standard error, which also goes on to the caller as before, without Wine's lines. When the
# program ends with a status that is none of the programs' own (0, 1, 2: so a start failure, a crash or a
# kill), the end of the log follows on standard error: a program that cannot start is never silent.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
folder=$(realpath -m "$1")
shift
export WINEPREFIX=$folder/prefix WINEDEBUG=${WINEDEBUG:--all,err+all} WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$folder/logs"
log=$folder/logs/$(basename "$1")-$$.log
: >"$log"
# Wine would otherwise offer to install its own .NET and browser engines, and look for a display: only a test
# that shows boxes names one (KORVALEN_WINE_DISPLAY).
unset DISPLAY WAYLAND_DISPLAY
if [[ -n ${KORVALEN_WINE_DISPLAY:-} ]]; then export DISPLAY=$KORVALEN_WINE_DISPLAY; fi
# Wine finds the server of a prefix in the temporary folder: with another one (a test's own TMPDIR) a second
# server would start on the same prefix, and read a registry the first has not written back yet.
unset TMPDIR
# What this script starts for a prefix (the server, the system services, the desktop) outlives the script
# and its caller: it gets none of their descriptors, or a lock or pipe they held would stay held.
close_descriptors() {
  local fd
  for fd in /proc/"$BASHPID"/fd/*; do
    fd=${fd##*/}
    if ((fd > 2)); then eval "exec $fd>&-"; fi
  done
}
without_descriptors() {
  (
    close_descriptors
    exec "$@"
  ) </dev/null >>"$log" 2>&1
}
if [[ ! -f $WINEPREFIX/.korvalen-ready ]]; then
  mkdir -p "$folder"
  exec 9>"$folder/lock"
  flock 9
  if [[ ! -f $WINEPREFIX/.korvalen-ready ]]; then
    rm -rf "$WINEPREFIX"
    without_descriptors wine wineboot -i
    wineserver -w
    # Windows has Arial, Times New Roman and Courier New, with which the PDF engine draws the standard fonts
    # that a document names without embedding them; Wine brings none, so stand-ins take their file names.
    dejavu=/usr/share/fonts/truetype/dejavu
    for pair in arial.ttf:DejaVuSans.ttf arialbd.ttf:DejaVuSans-Bold.ttf times.ttf:DejaVuSerif.ttf \
      timesbd.ttf:DejaVuSerif-Bold.ttf cour.ttf:DejaVuSansMono.ttf courbd.ttf:DejaVuSansMono-Bold.ttf; do
      cp "$dejavu/${pair#*:}" "$WINEPREFIX/drive_c/windows/Fonts/${pair%%:*}"
    done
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
# Wine closes a desktop a second after its last program ends, and the next program that needs one starts the
# desktop process again, which inherits that program's standard error and holds the caller's output open
# until the desktop closes (a test of a tenth of a second then lasts as long as the tests around it). A
# keeper program with no descriptors stays on the desktop for two minutes (tools/desktop_keeper.cpp);
# a new one starts before the last is one minute old, so the desktop lives while programs keep coming. The
# keeper is built beside the test programs of the same build.
#
# A keeper that the system has not reaped yet (a zombie: the init of a container may take seconds), or a
# process that took the number of one that ended, answers kill -0 as a live keeper would; then no keeper
# kept the desktop, which closed between two programs, and a program that came just then could find none.
running() {
  [[ $(ps -o stat= -p "$1" 2>/dev/null) == [^Z]* ]]
}
keeper_running() {
  running "$1" && grep -qa korvalen-desktop-keeper "/proc/$1/cmdline" 2>/dev/null
}
keep_desktop() {
  local keeper pid started now
  keeper="$(dirname "$1")/../tests/korvalen-desktop-keeper.exe"
  [[ -f $keeper ]] || return 0
  exec 8>"$folder/keeper.lock"
  flock 8
  now=$(date +%s)
  if read -r pid started 2>/dev/null <"$folder/keeper" && keeper_running "$pid" &&
    ((now - started < 60)); then
    exec 8>&-
    return 0
  fi
  rm -f "$folder/keeper.ready"
  (
    close_descriptors
    exec setsid wine "$keeper" 120 "Z:${folder//\//\\}\\keeper.ready"
  ) </dev/null >>"$log" 2>&1 &
  pid=$!
  echo "$pid $now" >"$folder/keeper"
  for _ in $(seq 100); do
    if [[ -f $folder/keeper.ready ]] || ! running "$pid"; then break; fi
    sleep 0.1
  done
  exec 8>&-
}
# The program itself, its standard error through wine_stderr.py (see the top).
run_program() {
  local status=0 splitter
  keep_desktop "$1"
  echo "--- $* ---" >>"$log"
  exec 7> >(exec /usr/bin/python3 -SE "$here/wine_stderr.py" "$log")
  splitter=$!
  wine "$@" 2>&7 7>&- || status=$?
  exec 7>&-
  # Until the log is complete; a process the program left behind with its standard error may hold the
  # splitter's input for longer, and the log is then as complete as the program's own part of it.
  for _ in $(seq 50); do
    if ! running "$splitter"; then break; fi
    sleep 0.02
  done
  if ((status > 2)); then
    {
      echo "wine-run.sh: $(basename "$1") ended with status $status; the end of its Wine log $log:"
      tail -n 30 "$log"
    } >&2
  fi
  exit "$status"
}
display=none
if [[ -n ${DISPLAY:-} ]]; then
  number=${DISPLAY#*:}
  display="$DISPLAY $(stat -c %i.%Z "/tmp/.X11-unix/X${number%%.*}" 2>/dev/null || echo unknown)"
fi
if ! without_descriptors wineserver -p30; then
  if [[ "$(cat "$folder/server-display" 2>/dev/null)" == "$display" ]]; then
    run_program "$@"
  fi
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  without_descriptors wineserver -p30 || true
fi
echo "$display" >"$folder/server-display.new"
mv -f "$folder/server-display.new" "$folder/server-display"
# A keeper of the server before is gone with it.
rm -f "$folder/keeper"
without_descriptors wine cmd /c exit || true
run_program "$@"
