#!/usr/bin/env bash
# A local demo of what the program does: a private CUPS server with a virtual PDF printer ("office-600") and
# a label printer that takes raw commands ("raw-capture"), the reference job server of tools/, and the
# program started with korvalenvi: links exactly as a browser would. Nothing of the user's own settings or
# printers is touched; the printed PDFs are left for a person to open.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
program=$PWD/build/bin/korvalen
python=/usr/bin/python3

demo=$(mktemp -d "${TMPDIR:-/tmp}/korvalen-demo.XXXXXX")
chmod 755 "$demo"   # the private cupsd runs its backends as another user
env_dir=$demo/testenv
cleanup() {
  [[ -n "${server_pid:-}" ]] && kill "$server_pid" 2>/dev/null || true
  $python tests/env/testenv.py stop "$env_dir" >/dev/null 2>&1 || true
}
trap cleanup EXIT

step() { printf '\n== %s\n' "$*"; }
encode() { $python -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$1"; }

step "Starting a private CUPS server with a virtual PDF printer and a label printer"
$python tests/env/testenv.py start "$env_dir" >/dev/null
export CUPS_SERVER
CUPS_SERVER=$($python -c 'import json,sys; print(json.load(open(sys.argv[1]))["cups_server"])' "$env_dir/env.json")
lpstat -p | sed 's/^/   /'

export HOME=$demo/home XDG_CONFIG_HOME=$demo/home/.config TMPDIR=$demo/tmp
mkdir -p "$XDG_CONFIG_HOME" "$TMPDIR" "$demo/site"
unset DISPLAY WAYLAND_DISPLAY   # boxes as text on the console; a question reads its answer from stdin

step "The installation's signing key (the client signs its encryption key with it; the server checks)"
$python tools/korvalen_jobs.py make-signing-key "$demo/keys"
export KORVALEN_SIGNING_KEY_FILE=$demo/keys/signing-key.xml
echo "   client: $KORVALEN_SIGNING_KEY_FILE   server: $demo/keys/signing-public.pem"

# What the web application prints: a two-page PDF, a picture made here, a text letter and a label program.
cp tests/fixtures/two-pages-a4.pdf "$demo/site/report.pdf"
$python - "$demo/site/picture.png" <<'PY'
import struct, sys, zlib
w, h = 240, 160
rows = b"".join(b"\0" + b"".join(bytes((x, y, 160)) for x in range(w)) for y in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY
cat > "$demo/site/catalog.json" <<'JSON'
{"jobs": {
  "mixed": [
    {"printer": {"kind": "installed", "name": "office-600"},
     "file": {"name": "report.wpdf", "path": "report.pdf", "pdf": {"manual_duplex": true, "fit_to_page": true}}},
    {"printer": {"kind": "installed", "name": "office-600"},
     "file": {"name": "letter.wtxt", "text_document": {"paragraphs": [
       "Dear customer,", "", "this letter was laid out by the Korvalen client itself: font, margins and a justified paragraph that runs over more than one line to show how the words are spread to the right margin.",
       "", "Kind regards"], "layout": 3, "size": 12}}},
    {"printer": {"kind": "installed", "name": "office-600"},
     "file": {"name": "picture.png", "path": "picture.png"}},
    {"printer": {"kind": "installed", "name": "raw-capture"},
     "raw": "^XA^FO50,50^A0N,40,40^FDKorvalen demo^FS^XZ\n", "copies": 2}
  ],
  "sealed": {"printer": {"kind": "default"},
     "file": {"name": "confidential.wtxt", "text_document": {"paragraphs": [
       "This text travelled AES-encrypted; the key went to the client encrypted for its one-time RSA key."]}}}
}}
JSON
$python tools/korvalen_job_server.py --jobs "$demo/site/catalog.json" --log "$demo/requests.jsonl" \
  --signing-public-key "$demo/keys/signing-public.pem" > "$demo/port" 2>"$demo/server.err" &
server_pid=$!
for _ in $(seq 200); do grep -q PORT "$demo/port" 2>/dev/null && break; sleep 0.05; done
port=$(sed -n 's/^PORT //p' "$demo/port")
base=http://127.0.0.1:$port

step "An installer stores proxy settings with switches; a web page cannot change them"
"$program" -proxyHost:proxy.example -proxyPort:3128 -proxyPass:secret
"$program" 'korvalenvi:-proxyHost:evil.example -proxyPort:1'
cat "$XDG_CONFIG_HOME/Korvalen for Linux/zelt5.config"; echo
"$program" -proxyHost:delete

step "A web page pings the program and asks for the printers and their details"
echo "   korvalenvi:$base/ping?zeltping=1"
"$program" "korvalenvi:$base/ping?zeltping=1"
links="korvalenvi:-getPrinters:$(encode "$base/printers?shop=1") -getPrintersInfo:$(encode "$base/printers-info?shop=1")"
echo "   $links"
"$program" "$links"

step "A web page prints a mixed job: a PDF with manual duplex, a text letter, a picture, a label"
echo "   korvalenvi:$base/job/mixed?order=42   (the Duplex question is answered 'ok' on stdin)"
echo ok | "$program" "korvalenvi:$base/job/mixed?order=42" && echo "   exit status 0: nothing went wrong" ||
  echo "   exit status $?: an error was reported (above)"

step "A web page prints an encrypted file"
echo "   korvalenvi:$base/job/sealed?order=43&encrypt=true"
"$program" "korvalenvi:$base/job/sealed?order=43&encrypt=true" && echo "   exit status 0: nothing went wrong" ||
  echo "   exit status $?: an error was reported (above)"

step "What the server received"
$python - "$demo/requests.jsonl" <<'PY'
import json, sys
for line in open(sys.argv[1]):
    r = json.loads(line)
    kind = r["kind"]
    if kind in ("ping", "version"):
        detail = f"client version {r['version']}"
    elif kind == "printers":
        detail = "printers: " + ", ".join(r["printers"])
    elif kind == "printers-info":
        detail = "; ".join(f"{p['name']} ({p.get('hRes')} dpi, duplex {p.get('duplex')}, papers {len(p.get('papers', []))})"
                           for p in r["printers"])
    else:
        detail = f"job {r.get('name')}: {r.get('bytes', 0)} bytes sent"
        if r.get("encrypted_files"):
            detail += ", files encrypted for a client key whose signature verified" if r.get("key_verified") else ""
        if r.get("refused"):
            detail = f"job {r.get('name')} refused: {r['refused']}"
    print(f"   {r['method']} {r['path']}: {detail}")
PY

step "Where the output landed"
sleep 2   # the spooler's filters finish the last jobs
mkdir -p "$demo/output"
echo "label printer (raw, byte for byte):"
for f in "$env_dir"/capture/raw-capture/*.out; do
  [[ -e "$f" ]] && echo "   $(basename "$f"): $(head -c 60 "$f")"
done
echo "virtual PDF printer office-600:"
for f in "$env_dir"/capture/office-600/*.out; do
  [[ -e "$f" ]] || continue
  cp "$f" "$demo/output/$(basename "$f" .out).pdf"
  words=$(pdftotext "$f" - 2>/dev/null | tr -s '[:space:]' ' ' | sed 's/^ *//' | cut -c1-60)
  [[ -n "$words" ]] || words="no text, $(pdfimages -list "$f" 2>/dev/null | tail -n +3 | wc -l) image(s)"
  echo "   $demo/output/$(basename "$f" .out).pdf: $(pdfinfo "$f" 2>/dev/null | sed -n 's/^Pages: *//p') page(s) \"$words\""
done

step "The About box (console form without a display)"
"$program" -about || true
echo "The printed PDFs stay in $demo/output for you to open."
