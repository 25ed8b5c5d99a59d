#!/bin/bash
# Raw jobs to a network printer end to end: the program started with a korvalenvi: link fetches a job answer
# from the local job server and sends its raw content to a TCP listener, against `curl -s URL | nc` moving
# the same answer to the same listener. Two cases:
#   label: a small label job, whole process each (goal: at most 1.5 times the pipeline's wall time);
#   bulk:  a 100 MiB raw job (goals: at most 1.2 times the pipeline's wall time, peak RSS at most
#          1.1 times the job + 30 MiB).
#
#   bench/raw_job/run.sh [path/to/korvalen]      (default: build/bin/korvalen)
#
# Needs hyperfine, curl, nc (netcat-openbsd), socat and /usr/bin/python3. Exits 1 when a goal is missed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
program=$(realpath "${1:-$root/build/bin/korvalen}")
size_mib=${SIZE_MIB:-100}
work=$(mktemp -d)
pids=()

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The printer: a listener that takes every connection and throws the bytes away, in large reads so that it
# is never what is measured.
printer_port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
socat -u -b 1048576 "TCP-LISTEN:$printer_port,bind=127.0.0.1,fork,reuseaddr" OPEN:/dev/null &
pids+=($!)

# Job answers: a single job whose record names the network printer (kind 4, "host||port").
/usr/bin/python3 - "$work" "$size_mib" "$printer_port" <<'PY'
import os, struct, sys
work, size, port = sys.argv[1], int(sys.argv[2]) * 1024 * 1024, sys.argv[3]
record = b"\x04127.0.0.1||" + port.encode()
def single(path, content_parts, length):
    with open(path, "wb") as f:
        f.write(b"cpj\x02" + struct.pack("<ii", length, length + len(record)))
        for part in content_parts:
            f.write(part)
        f.write(record)
label = b"^XA^FO50,50^A0N,40,40^FDShipping label 0042^FS^BY3^BCN,100,Y,N,N^FD0042^FS^XZ\n"
single(f"{work}/label.cpj", [label], len(label))
block = os.urandom(1024 * 1024)
single(f"{work}/bulk.cpj", (block for _ in range(size // len(block))), size)
PY
printf '[{"path": "/label", "body_file": "label.cpj"}, {"path": "/bulk", "body_file": "bulk.cpj"}]' >"$work/script.json"
/usr/bin/python3 "$root/tests/env/job_server.py" --script "$work/script.json" --log /dev/null \
  >"$work/server.out" 2>"$work/server.err" &
pids+=($!)
for _ in $(seq 100); do grep -q '^PORT ' "$work/server.out" && break; sleep 0.05; done
base="http://127.0.0.1:$(awk '/^PORT /{print $2}' "$work/server.out")"

mkdir -p "$work/home/.config" "$work/tmp"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" TMPDIR="$work/tmp"
unset DISPLAY WAYLAND_DISPLAY http_proxy https_proxy HTTPS_PROXY ALL_PROXY all_proxy
# The program lists the printers at start-up; no spooler here, so that the network path alone is timed.
export CUPS_SERVER=/nonexistent/cups.sock

status=0
run_case() {
  local name=$1 runs=$2 goal=$3
  local url="$base/$name"
  if ! "$program" "korvalenvi:$url" 2>"$work/check.err"; then
    echo "the program failed on $url:" >&2
    cat "$work/check.err" >&2
    exit 1
  fi
  hyperfine -N --warmup 2 --runs "$runs" --export-json "$work/$name.json" \
    --command-name "korvalen $name job" "$program korvalenvi:$url" \
    --command-name "curl | nc ($name)" "bash -c 'curl -s $url | nc -N 127.0.0.1 $printer_port'" >/dev/null
  /usr/bin/python3 - "$work/$name.json" "$goal" "$name" <<'PY' || status=1
import json, sys
results = json.load(open(sys.argv[1]))["results"]
ours, pipe = results[0]["median"], results[1]["median"]
ratio, goal = ours / pipe, float(sys.argv[2])
verdict = "met" if ratio <= goal else "MISSED"
print(f"{sys.argv[3]}: korvalen {ours * 1000:.1f} ms, curl | nc {pipe * 1000:.1f} ms (medians), "
      f"ratio {ratio:.2f} (goal <= {goal}: {verdict})")
sys.exit(0 if ratio <= goal else 1)
PY
}

run_case label 100 1.5
run_case bulk 10 1.2

rss_kib=$(/usr/bin/time -f %M "$program" "korvalenvi:$base/bulk" 2>&1 >/dev/null | tail -1)
goal_kib=$((size_mib * 1024 * 11 / 10 + 30 * 1024))
verdict=met
[ "$rss_kib" -le "$goal_kib" ] || { verdict=MISSED; status=1; }
echo "bulk: peak RSS $rss_kib KiB (goal <= $goal_kib KiB: $verdict)"
exit $status
