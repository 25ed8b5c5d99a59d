#!/usr/bin/env bash
# Start-up cost of a plain run: `korvalen` with no arguments and with a proxy switch, against /bin/true, in one
# run, plus the peak memory of each. A plain run must not load GTK, contact cupsd or touch the network.
set -euo pipefail
cd "$(dirname "$0")/../.."
program=${1:-build/bin/korvalen}
[[ -x $program ]] || { echo "build first: $program is missing" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home TMPDIR=$home
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

hyperfine --warmup 20 --runs 300 -N \
  --export-markdown "$home/startup.md" \
  -n true /bin/true \
  -n 'korvalen (no arguments)' "$program" \
  -n 'korvalen -proxyPort:8080' "$program -proxyPort:8080"
cat "$home/startup.md"

echo
echo "Peak resident memory (KiB):"
for cmd in /bin/true "$program" "$program -proxyPort:8080"; do
  rss=$( { /usr/bin/time -f %M $cmd >/dev/null 2>/dev/null; } 2>&1 || true)
  rss=$( { /usr/bin/time -f %M $cmd; } 2>&1 >/dev/null | tail -1)
  printf '  %-40s %s\n' "$cmd" "$rss"
done

# What the loader does before main: libraries mapped and the dynamic loader's own time, for a plain run and
# for a ping of a port where nothing listens (the ping loads the HTTP client, then fails at once), and for a
# printer report (the printer reports module, the CUPS part of the printing stack; its upload fails at once).
echo
echo "Libraries mapped and dynamic loader time (cycles) before main:"
for run in "no arguments|" "-proxyPort:8080|-proxyPort:8080" "ping|korvalenvi:zeltping http://127.0.0.1:9/ping?id=1" \
           "-getPrinters|-getPrinters:http://127.0.0.1:9/printers"; do
  name=${run%%|*}
  argument=${run#*|}
  rm -f "$home"/loader.*
  LD_DEBUG=files LD_DEBUG_OUTPUT="$home/loader" "$program" ${argument:+"$argument"} >/dev/null 2>&1 || true
  libraries=$(cat "$home"/loader.* | grep -c "calling init" || true)
  cycles=$( (LD_DEBUG=statistics "$program" ${argument:+"$argument"} 2>&1 >/dev/null || true) |
    sed -n 's/.*total startup time in dynamic loader: \([0-9]*\) cycles.*/\1/p' | head -n 1)
  printf '  %-28s %3s libraries  %10s cycles\n' "korvalen $name" "$libraries" "$cycles"
done
