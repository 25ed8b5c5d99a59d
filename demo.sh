#!/usr/bin/env bash
# A local demo of what the program does today: a private CUPS server with test printers, a local web server
# that hands out print jobs, and the program started with korvalenvi: links exactly as a browser would.
# Nothing of the user's own settings or printers is touched.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
program=$PWD/build/bin/korvalen

demo=$(mktemp -d "${TMPDIR:-/tmp}/korvalen-demo.XXXXXX")
chmod 755 "$demo"   # the private cupsd runs its backends as another user
env_dir=$demo/testenv
cleanup() {
  [[ -n "${server_pid:-}" ]] && kill "$server_pid" 2>/dev/null || true
  /usr/bin/python3 tests/env/testenv.py stop "$env_dir" >/dev/null 2>&1 || true
}
trap cleanup EXIT

step() { printf '\n== %s\n' "$*"; }

step "Starting a private CUPS server with test printers"
/usr/bin/python3 tests/env/testenv.py start "$env_dir" >/dev/null
export CUPS_SERVER
CUPS_SERVER=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["cups_server"])' "$env_dir/env.json" 2>/dev/null ||
              sed -n 's/^export CUPS_SERVER=//p' "$env_dir/env.sh" | tr -d "'\"")
lpstat -p | sed 's/^/   /'

export HOME=$demo/home XDG_CONFIG_HOME=$demo/home/.config TMPDIR=$demo/tmp
mkdir -p "$XDG_CONFIG_HOME" "$TMPDIR"
unset DISPLAY WAYLAND_DISPLAY   # boxes as text on the console

# A job container of two jobs: a label program for the raw printer (two copies through the "PCC=" prefix)
# and a text file for the office printer, which the spooler's own filters print.
python3 - "$demo/jobs.bin" <<'PY'
import struct, sys
def job(content, kind, target=b""):
    record = bytes([kind]) + target
    return struct.pack("<i", len(content)) + content + record
label = b"PCC=2|^XA^FO50,50^A0N,40,40^FDKorvalen demo^FS^XZ\n"
text = b"qvbPF:hello.txt|Hello from the Korvalen demo.\n"
jobs = [job(label, 1, b"raw-capture"), job(text, 1, b"office-600")]
ends, total = [], 0
for j in jobs:
    total += len(j); ends.append(total)
body = b"cpjg" + bytes([2]) + struct.pack("<i", len(jobs)) + b"".join(struct.pack("<i", e) for e in ends) + b"".join(jobs)
open(sys.argv[1], "wb").write(body)
PY
cat > "$demo/script.json" <<'JSON'
[
  {"path": "/ping", "body": "pong"},
  {"path": "/printers", "body": "thanks"},
  {"path": "/job", "body_file": "jobs.bin", "headers": {"Content-Type": "application/octet-stream"}}
]
JSON
/usr/bin/python3 tests/env/job_server.py --script "$demo/script.json" --log "$demo/requests.jsonl" > "$demo/port" &
server_pid=$!
for _ in $(seq 100); do grep -q PORT "$demo/port" 2>/dev/null && break; sleep 0.05; done
port=$(sed -n 's/^PORT //p' "$demo/port")
base=http://127.0.0.1:$port

step "An installer stores proxy settings with switches; a web page cannot change them"
"$program" -proxyHost:proxy.example -proxyPort:3128 -proxyPass:secret
"$program" 'korvalenvi:-proxyHost:evil.example -proxyPort:1'
cat "$XDG_CONFIG_HOME/Korvalen for Linux/zelt5.config"; echo
"$program" -proxyHost:delete

step "A web page pings the program and asks for the printers"
"$program" "korvalenvi:$base/ping?zeltping=1"
"$program" "korvalenvi:-getPrinters:$(python3 -c 'import urllib.parse,sys; print(urllib.parse.quote(sys.argv[1], safe=""))' "$base/printers?shop=1")"
echo "the server received:"
python3 - "$demo/requests.jsonl" <<'PY'
import base64, json, sys, urllib.parse
for line in open(sys.argv[1]):
    r = json.loads(line)
    q = urllib.parse.parse_qs(r["query"])
    extra = ""
    if "printers" in q:
        extra = " -> printers: " + base64.b64decode(q["printers"][0]).decode()
    print(f"   {r['method']} {r['path']}?{r['query'][:60]}{extra}")
PY

step "A web page prints a job: a label on the raw printer, a text file on the office printer"
"$program" "korvalenvi:$base/job?id=42" && echo "   exit status 0: nothing went wrong"
sleep 2
echo "label printer received (raw, byte for byte):"
for f in "$env_dir"/capture/raw-capture/*.out; do echo "   $(basename "$f"): $(head -c 60 "$f")"; done
echo "office printer received:"
for f in "$env_dir"/capture/office-600/*.out; do echo "   $(basename "$f"): $(file -b "$f" 2>/dev/null || head -c 8 "$f")"; done

step "The About box (console form without a display)"
"$program" -about || true
