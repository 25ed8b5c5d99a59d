#!/bin/sh
# Runs the printers bench against a private cupsd of its own: ./run.sh <build folder>
# The build folder must hold bench/korvalen_bench_printers (target korvalen_bench_printers).
set -eu
build=$(cd "${1:?usage: run.sh <build folder>}" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
envdir=$(mktemp -d "${TMPDIR:-/tmp}/korvalen-bench-printers.XXXXXX")
stop() {
  /usr/bin/python3 "$source_dir/tests/env/testenv.py" stop "$envdir" >/dev/null 2>&1 || true
  rm -rf "$envdir"
}
trap stop EXIT INT TERM
/usr/bin/python3 "$source_dir/tests/env/testenv.py" start "$envdir" >/dev/null
KORVALEN_TESTENV=$envdir KORVALEN_SOURCE_DIR=$source_dir KORVALEN_BIN_DIR=$build/bin \
  "$build/bench/korvalen_bench_printers"
