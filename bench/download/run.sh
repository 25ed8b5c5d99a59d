#!/bin/bash
# Downloading a 100 MiB single-job container from the local job server: korvalen's download (request,
# checks, container, hand-over of the job) against curl of the same URL into a file, whole processes timed
# by hyperfine, and the download's peak resident size. Goals: at most 1.2 times curl's wall time; peak RSS
# at most 1.1 times the body + 30 MiB.
#
#   bench/download/run.sh [BUILD_FOLDER]
#
# Needs cmake, curl and hyperfine. KORVALEN_SOURCE_ROOT chooses the project folder to build from (default:
# this checkout).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=${KORVALEN_SOURCE_ROOT:-$(cd "$here/../.." && pwd)}
build=${1:-$root/build-bench-download}
size_mib=${SIZE_MIB:-100}

for tool in cmake curl hyperfine; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing" >&2; exit 1; }
done

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVALEN_SOURCE_ROOT="$root" >/dev/null
cmake --build "$build" -j2 --target korvalen_bench_download >/dev/null
bench=$build/korvalen-bench-download

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

record='P;bench printer'
/usr/bin/python3 - "$work/job.cpj" "$size_mib" "$record" <<'PY'
import os, struct, sys
path, size, record = sys.argv[1], int(sys.argv[2]) * 1024 * 1024, sys.argv[3].encode()
with open(path, "wb") as f:
    f.write(b"cpj\x02" + struct.pack("<ii", size, size + len(record)))
    block = os.urandom(1024 * 1024)
    for _ in range(size // len(block)):
        f.write(block)
    f.write(record)
PY
printf '[{"path": "/job", "body_file": "job.cpj"}]' >"$work/script.json"

/usr/bin/python3 "$root/tests/env/job_server.py" --script "$work/script.json" --log /dev/null >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 100); do grep -q '^PORT ' "$work/server.out" && break; sleep 0.05; done
url="http://127.0.0.1:$(awk '/^PORT /{print $2}' "$work/server.out")/job"

result=$("$bench" "$url")
echo "korvalen: $result"
case "$result" in
  "jobs 1 bytes $((size_mib * 1024 * 1024)) "*) ;;
  *) echo "run.sh: the job was not handed over whole" >&2; exit 1 ;;
esac
rss_kib=${result##*max_rss_kib }
goal_kib=$((size_mib * 1024 * 11 / 10 + 30 * 1024))
echo "peak RSS: $rss_kib KiB (goal <= $goal_kib KiB)"

hyperfine -N --warmup 2 --runs ${RUNS:-15} --export-json "$work/times.json" \
  -n korvalen "$bench $url" \
  -n "curl to a file" "curl -s -o $work/out $url"

/usr/bin/python3 - "$work/times.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
ours, curl = results["korvalen"], results["curl to a file"]
print(f"korvalen / curl: wall (median) {ours['median'] * 1000:.1f} / {curl['median'] * 1000:.1f} ms"
      f" = {ours['median'] / curl['median']:.2f}x (goal <= 1.2x)")
PY
