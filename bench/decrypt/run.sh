#!/bin/bash
# Decrypting a 100 MiB encrypted job file: korvalen's decryption (into memory, as the document paths do)
# against `openssl enc -d` of the same file, whole processes timed by hyperfine. Goal: at most 1.2 times.
#
#   bench/decrypt/run.sh [BUILD_FOLDER]
#
# Needs cmake, openssl, hyperfine and Debian's python3-cryptography. KORVALEN_SOURCE_ROOT chooses the project
# folder to build from (default: this checkout).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=${KORVALEN_SOURCE_ROOT:-$(cd "$here/../.." && pwd)}
build=${1:-$root/build-bench-decrypt}
size_mib=${SIZE_MIB:-100}
iterations=10000
passphrase='bench pass phrase'
salt_hex=0011223344556677
iv_hex=8899aabbccddeeff0011223344556677

for tool in cmake openssl hyperfine; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing" >&2; exit 1; }
done

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVALEN_SOURCE_ROOT="$root" >/dev/null
cmake --build "$build" -j2 --target korvalen_bench_decrypt >/dev/null
bench=$build/korvalen-bench-decrypt

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c $((size_mib * 1024 * 1024)) /dev/urandom >"$work/plain"
openssl enc -aes-256-cbc -pbkdf2 -md sha1 -iter $iterations -S $salt_hex -iv $iv_hex \
  -pass "pass:$passphrase" -in "$work/plain" -out "$work/encrypted"

# The server's side: a client key, and the cookie encrypted for its public half.
openssl genrsa -out "$work/client.pem" 1024 2>/dev/null
openssl pkey -in "$work/client.pem" -pubout -out "$work/client-public.pem"
/usr/bin/python3 "$root/tests/unit/security/server_side.py" signing-key "$work/client.pem" >"$work/client.xml"
field() {
  openssl pkeyutl -encrypt -pubin -inkey "$work/client-public.pem" -in "$1" -out "$1.rsa"
  openssl base64 -A -in "$1.rsa"
}
printf '%s' "$passphrase" >"$work/f1"
printf '%s' "$salt_hex" | xxd -r -p >"$work/f2"
printf '%s' "$iv_hex" | xxd -r -p >"$work/f3"
printf '%s' "$iterations" >"$work/f4"
printf '%s|%s|%s|%s' "$(field "$work/f1")" "$(field "$work/f2")" "$(field "$work/f3")" "$(field "$work/f4")" \
  >"$work/cookie"

expected=$(sha256sum <"$work/plain" | cut -d' ' -f1)
actual=$("$bench" "$work/client.xml" "$work/cookie" "$work/encrypted" --sha256)
[ "$expected" = "$actual" ] || { echo "run.sh: the decrypted file differs from the original" >&2; exit 1; }

openssl_args="enc -d -aes-256-cbc -pbkdf2 -md sha1 -iter $iterations -S $salt_hex -iv $iv_hex"
hyperfine -N --warmup 2 --runs ${RUNS:-15} --export-json "$work/times.json" \
  -n korvalen "$bench $work/client.xml $work/cookie $work/encrypted" \
  -n "openssl to /dev/null" "openssl $openssl_args -pass pass:bench\ pass\ phrase -in $work/encrypted -out /dev/null" \
  -n "openssl to a file" "openssl $openssl_args -pass pass:bench\ pass\ phrase -in $work/encrypted -out $work/decrypted"

/usr/bin/python3 - "$work/times.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
# Wall time is what the goal speaks of; processor time (user + system) is shown beside it because it says
# the same on a machine that other work keeps busy.
def cpu(r):
    return r["user"] + r["system"]
ours = results["korvalen"]
for name in ("openssl to /dev/null", "openssl to a file"):
    other = results[name]
    print(f"korvalen / {name}: wall (median) {ours['median'] * 1000:.1f} / {other['median'] * 1000:.1f} ms"
          f" = {ours['median'] / other['median']:.2f}x;"
          f" cpu (mean) {cpu(ours) * 1000:.1f} / {cpu(other) * 1000:.1f} ms = {cpu(ours) / cpu(other):.2f}x"
          f" (goal <= 1.2x)")
PY
