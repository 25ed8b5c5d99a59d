#!/usr/bin/env bash
# Builds the fuzz targets with clang into <build-dir> and runs each for <seconds> (30 by default), one after
# the other. A finding fails the run; its input is left as tests/fuzz/<target>/crash-* (or leak-*, timeout-*,
# oom-*) beside that target's corpus, to be moved into corpus/ once the fault is fixed.
#
#   tests/fuzz/run.sh <build-dir> [<seconds>] [<target>...]
#
# Each target starts from its committed seeds (tests/fuzz/<target>/corpus, only read) and from what earlier
# runs found (<build-dir>/fuzz/corpus/<target>, where new inputs go). The statistics of every target are
# written to <build-dir>/fuzz/summary.txt.
set -euo pipefail

if (($# < 1)); then
  sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=$1
seconds=${2:-30}
shift $(($# > 1 ? 2 : 1))
root=$source_dir
# shellcheck source=../../scripts/compiler-cache.sh
. "$root/scripts/compiler-cache.sh"

CC=${FUZZ_CC:-clang-14} CXX=${FUZZ_CXX:-clang++-14} cmake -S "$source_dir" -B "$build" -DKORVALEN_FUZZ=ON \
  -DKORVALEN_BUILD_TESTS=OFF -DKORVALEN_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target korvalen_fuzzers -j"$(nproc)"

if (($# > 0)); then targets=("$@"); else mapfile -t targets <"$build/fuzz/targets.txt"; fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
summary="$build/fuzz/summary.txt"
printf '%-18s %12s %14s %8s %s\n' target execs/s executions peak-MB result >"$summary"
failed=()
for target in "${targets[@]}"; do
  found="$build/fuzz/corpus/$target"
  log="$build/fuzz/$target.log"
  mkdir -p "$found"
  status=0
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$here/$target/" "$found" "$here/$target/corpus" >"$log" 2>&1 || status=$?
  stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -1; }
  result=ok
  if ((status != 0)); then
    result="FINDING (exit $status, see $log)"
    failed+=("$target")
    grep -E 'ERROR:|fuzz invariant broken|runtime error|Test unit written' "$log" | head -5 >&2 || true
  fi
  printf '%-18s %12s %14s %8s %s\n' "$target" "$(stat average_exec_per_sec)" "$(stat number_of_executed_units)" \
    "$(stat peak_rss_mb)" "$result" | tee -a "$summary"
done

if ((${#failed[@]} > 0)); then
  echo "fuzz: findings in ${failed[*]}; the inputs are beside their corpus under tests/fuzz/" >&2
  exit 1
fi
