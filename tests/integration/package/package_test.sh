#!/usr/bin/env bash
# The Debian package on this machine: build it, install it with dpkg, check the desktop's handler of
# korvalenvi: links, print through the installed program (started directly and through xdg-open, as a
# browser hands a link over), and remove it again. It changes the machine, so CMake registers it only for
# CI=true or -DKORVALEN_SYSTEM_TESTS=ON.
#
#   package_test.sh <build dir> <source dir> <test environment dir>
set -euo pipefail
build=$1 source=$2 testenv=$3
python=/usr/bin/python3

fail() { echo "FAIL: $*" >&2; exit 1; }

if dpkg-query -W -f='${db:Status-Status}' korvalen 2>/dev/null | grep -qx installed; then
  fail "a korvalen package is installed already; this test installs and removes its own"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/korvalen-package.XXXXXX")
chmod 755 "$work"
server_pid=
cleanup() {
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
  dpkg -P korvalen >/dev/null 2>&1 || true   # also the README in /etc/korvalen that dpkg -r keeps
  rm -rf "$work"
}
trap cleanup EXIT

cmake --build "$build" --target package >"$work/package.log" 2>&1 || { cat "$work/package.log"; fail "package"; }
deb=$(ls "$build"/korvalen_*.deb | head -n 1)
echo "package: $deb"
dpkg-deb -f "$deb" Depends Recommends
dpkg-deb -c "$deb" | awk '{print $6, $7, $8}'

dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }

for file in /usr/lib/korvalen/korvalen /usr/lib/korvalen/korvalen-printing.so /usr/lib/korvalen/korvalen-reports.so \
            /usr/lib/korvalen/wpdfwin.lib \
            /usr/lib/korvalen/korvalen-gtk.so \
            /usr/share/applications/korvalen.desktop /etc/korvalen/README; do
  [[ -e "$file" ]] || fail "$file is not installed"
done
[[ "$(readlink /usr/bin/korvalen)" == /usr/lib/korvalen/korvalen ]] || fail "/usr/bin/korvalen is not the link"
grep -qx 'Exec=/usr/lib/korvalen/korvalen %u' /usr/share/applications/korvalen.desktop ||
  fail "the desktop entry does not start the installed program: $(grep Exec /usr/share/applications/korvalen.desktop)"
desktop-file-validate /usr/share/applications/korvalen.desktop || fail "desktop-file-validate"

# A user of this machine without settings of their own.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config TMPDIR=$work/tmp
mkdir -p "$XDG_CONFIG_HOME" "$TMPDIR"
unset DISPLAY WAYLAND_DISPLAY XDG_DATA_HOME XDG_DATA_DIRS XDG_CURRENT_DESKTOP
handler=$(xdg-mime query default x-scheme-handler/korvalenvi)
echo "xdg-mime query default x-scheme-handler/korvalenvi: $handler"
[[ "$handler" == korvalen.desktop ]] || fail "the handler of korvalenvi: is '$handler'"

export CUPS_SERVER
CUPS_SERVER=$($python -c 'import json,sys; print(json.load(open(sys.argv[1]))["cups_server"])' "$testenv/env.json")

$python "$source/tools/korvalen_jobs.py" make-signing-key "$work/keys"
export KORVALEN_SIGNING_KEY_FILE=$work/keys/signing-key.xml
cat >"$work/catalog.json" <<JSON
{"jobs": {
  "label": {"printer": {"kind": "installed", "name": "raw-capture"}, "raw": "^XA^FDinstalled package^FS^XZ"},
  "report": {"printer": {"kind": "installed", "name": "office-600"},
             "file": {"name": "report.wpdf", "path": "$source/tests/fixtures/two-pages-a4.pdf", "pdf": {"pages": "2"}}},
  "linked": {"printer": {"kind": "installed", "name": "raw-capture"}, "raw": "^XA^FDhanded over by xdg-open^FS^XZ"}
}}
JSON
$python "$source/tools/korvalen_job_server.py" --jobs "$work/catalog.json" --log "$work/log.jsonl" \
  --signing-public-key "$work/keys/signing-public.pem" >"$work/port" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 400); do grep -q PORT "$work/port" 2>/dev/null && break; sleep 0.05; done
port=$(sed -n 's/^PORT //p' "$work/port")
[[ -n "$port" ]] || fail "the reference server did not start: $(cat "$work/server.err")"
base=http://127.0.0.1:$port

count() { find "$testenv/capture/$1" -maxdepth 1 -name '*.out' | wc -l; }
# Waits until the queue holds `want` jobs and prints the newest one's file name.
wait_for() {
  local queue=$1 want=$2
  for _ in $(seq 600); do
    (($(count "$queue") >= want)) && { ls -t "$testenv/capture/$queue"/*.out | head -n 1; return 0; }
    sleep 0.05
  done
  fail "no new job on $queue"
}

raw_before=$(count raw-capture)
office_before=$(count office-600)
/usr/bin/korvalen "korvalenvi:$base/job/label?id=1" || fail "the installed program reported an error"
/usr/bin/korvalen "korvalenvi:$base/job/report?id=2" || fail "the installed program reported an error (PDF)"
label=$(wait_for raw-capture $((raw_before + 1)))
[[ "$(cat "$label")" == "^XA^FDinstalled package^FS^XZ" ]] || fail "the label printer received: $(cat "$label")"
report=$(wait_for office-600 $((office_before + 1)))
pdftotext "$report" - | grep -q "Korvalen test page 2" || fail "the PDF printed through the installed engine is wrong"

# The browser's way: xdg-open finds the handler of the scheme and starts its desktop entry. It looks for
# scheme handlers only on a display, as every desktop session has one: Xvfb.
timeout 120 xvfb-run -a -s "-noreset -screen 0 1280x1024x24" xdg-open "korvalenvi:$base/job/linked?id=3" || fail "xdg-open"
linked=$(wait_for raw-capture $((raw_before + 2)))
[[ "$(cat "$linked")" == "^XA^FDhanded over by xdg-open^FS^XZ" ]] || fail "xdg-open printed: $(cat "$linked")"

dpkg -r korvalen >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r"; }
[[ ! -e /usr/bin/korvalen && ! -e /usr/lib/korvalen ]] || fail "files are left after dpkg -r"
[[ -z "$(xdg-mime query default x-scheme-handler/korvalenvi)" ]] || fail "the handler is still registered"
echo "PASS: installed, printed (directly and through xdg-open), removed"
