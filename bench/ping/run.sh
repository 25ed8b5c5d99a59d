#!/bin/bash
# One ping of a local server by the program, against curl doing the same GET, whole process each, in one
# hyperfine run; over plain HTTP and over HTTPS. Goal: the program takes at most 1.1 times curl's wall time.
#
#   bench/ping/run.sh [path/to/korvalen]      (default: build/bin/korvalen)
#
# Needs hyperfine, curl, openssl and /usr/bin/python3 (the test job server). Exits 1 when a goal is missed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
program=$(realpath "${1:-$root/build/bin/korvalen}")
goal=1.1
work=$(mktemp -d)
servers=()

cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A certificate for localhost that only this run trusts.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj /CN=localhost \
  -addext subjectAltName=DNS:localhost -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null

echo '[{"path": "/ping", "body": "pong"}]' >"$work/script.json"

# Starts a job server with the given extra options; its port ends up in $work/<name>.port. Not called in a
# command substitution: the pid must reach the cleanup list of this shell.
start_server() {
  local name=$1
  shift
  /usr/bin/python3 "$root/tests/env/job_server.py" --script "$work/script.json" --log "$work/$name.jsonl" "$@" \
    >"$work/$name.port" 2>"$work/$name.err" &
  servers+=($!)
  for _ in $(seq 100); do
    if grep -q '^PORT ' "$work/$name.port"; then return; fi
    sleep 0.05
  done
  echo "the $name server did not start" >&2
  cat "$work/$name.err" >&2
  exit 1
}

start_server http
start_server https --tls-cert "$work/cert.pem" --tls-key "$work/key.pem"
http_port=$(awk '{print $2}' "$work/http.port")
https_port=$(awk '{print $2}' "$work/https.port")

mkdir -p "$work/home/.config"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" SSL_CERT_FILE="$work/cert.pem"
unset DISPLAY WAYLAND_DISPLAY http_proxy https_proxy HTTPS_PROXY ALL_PROXY all_proxy

version=$("$program" -about 2>&1 | sed -n 's/^Version: //p')
status=0
for scheme in http https; do
  port_var="${scheme}_port"
  url="$scheme://localhost:${!port_var}/ping?zeltping=1"
  # The program must answer nothing and exit 0, or the timing would measure a failure.
  if ! "$program" "$url" 2>"$work/check.err"; then
    echo "the program failed on $url:" >&2
    cat "$work/check.err" >&2
    exit 1
  fi
  hyperfine -N --warmup 20 --runs 200 --export-json "$work/$scheme.json" \
    --command-name "korvalen ping ($scheme)" "$program $url" \
    --command-name "curl GET ($scheme)" "curl -sS -o /dev/null --http1.1 --compressed --cacert $SSL_CERT_FILE $url&zeltVer=$version"
  /usr/bin/python3 - "$work/$scheme.json" "$goal" "$scheme" <<'PY' || status=1
import json, sys
results = json.load(open(sys.argv[1]))["results"]
ours, curl = results[0]["mean"], results[1]["mean"]
ratio = ours / curl
goal = float(sys.argv[2])
verdict = "met" if ratio <= goal else "MISSED"
cpu = [r["user"] + r["system"] for r in results]  # less disturbed by a busy machine than the wall time
print(f"{sys.argv[3]}: korvalen {ours * 1000:.2f} ms, curl {curl * 1000:.2f} ms, ratio {ratio:.2f} "
      f"(goal <= {goal}: {verdict}); CPU time {cpu[0] * 1000:.2f} ms vs {cpu[1] * 1000:.2f} ms")
sys.exit(0 if ratio <= goal else 1)
PY
done
exit $status
