#!/bin/bash
# The largest PDF the program prints (the page bound, one small rectangle a page) end to end on the office
# queue of a private cupsd, from the start of the command until the queue's device has the whole job: its
# time and peak memory, against `lp` of the same file. Then the same document with one page more, which is
# refused: how long the refusal takes and how much memory it needs. See README.md.
#
#   bench/pdf_page_bound/run.sh [BUILD_FOLDER]     (RUNS=3 PAGES=10000 to change the defaults)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
pages=${PAGES:-10000}

cmake --build "$build" -j2 --target korvalen wpdfwin >/dev/null
# shellcheck source=../private_cups.sh
. "$root/bench/private_cups.sh"

/usr/bin/python3 "$here/make_document.py" "$pages" "$work/bound.pdf"
/usr/bin/python3 "$root/bench/print_bench.py" --program "$build/bin/korvalen" --document "$work/bound.pdf" \
  --job-name report.wpdf --fields "0|0|A|0|0|N|0|D|0|0|0" --queue office-600 --work "$work" \
  --capture "$testenv/capture/office-600" --job-server "$root/tests/env/job_server.py" --runs "${RUNS:-3}" \
  --way "lp=lp -d {queue} -s {document}"

# One page past the bound: refused before anything is printed.
/usr/bin/python3 "$here/make_document.py" "$((pages + 1))" "$work/past.pdf"
/usr/bin/python3 "$here/refused.py" --program "$build/bin/korvalen" --document "$work/past.pdf" \
  --job-server "$root/tests/env/job_server.py" --work "$work"
