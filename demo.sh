#!/usr/bin/env bash
# A local demo of what the program does today, with a private home so nothing of the user's changes.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
program=$PWD/build/bin/korvalen

demo=$(mktemp -d "${TMPDIR:-/tmp}/korvalen-demo.XXXXXX")
export HOME=$demo XDG_CONFIG_HOME=$demo/config TMPDIR=$demo
mkdir -p "$XDG_CONFIG_HOME"
unset DISPLAY WAYLAND_DISPLAY   # boxes as text on the console

step() { printf '\n== %s\n' "$*"; }

step "An installer stores proxy settings with switches"
echo "\$ korvalen -proxyHost:proxy.example -proxyPort:3128 -proxyUser:alice -proxyPass:secret -proxyAuth:BASIC"
"$program" -proxyHost:proxy.example -proxyPort:3128 -proxyUser:alice -proxyPass:secret -proxyAuth:BASIC
echo "settings file ($XDG_CONFIG_HOME/Korvalen for Linux/zelt5.config), password stored protected:"
cat "$XDG_CONFIG_HOME/Korvalen for Linux/zelt5.config"

step "A web page cannot change them: proxy words inside a korvalenvi: link are ignored"
echo "\$ korvalen 'korvalenvi:-proxyHost:evil.example -proxyPort:1'"
"$program" 'korvalenvi:-proxyHost:evil.example -proxyPort:1'
grep -q evil "$XDG_CONFIG_HOME/Korvalen for Linux/zelt5.config" && echo "changed!" || echo "unchanged"

step "The About box (console form: no display)"
"$program" -about

step "Removing a setting"
"$program" -proxyPort:delete
cat "$XDG_CONFIG_HOME/Korvalen for Linux/zelt5.config"

rm -rf "$demo"
