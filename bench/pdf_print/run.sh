#!/bin/bash
# A 200-page text PDF printed end to end at actual size: the program fetching it as a ".wpdf" job from a local
# job server and drawing it on the office queue of a private cupsd, against `pdftocairo -pdf` of the same file
# then `lp` (the same drawing work, then the same spooling), and against `lp` of the file itself (CUPS passes
# the PDF through: the physical best). Each run counts from the start of the command until the queue's device
# has the whole job. See README.md.
#
#   bench/pdf_print/run.sh [BUILD_FOLDER]     (RUNS=5 PAGES=200 to change the defaults)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}

cmake --build "$build" -j2 --target korvalen wpdfwin korvalen_pdf_engine_bench >/dev/null
for tool in pdftocairo lp pdfinfo pdfimages; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

# shellcheck source=../private_cups.sh
. "$root/bench/private_cups.sh"

# The engine benchmark's text document: A4 pages full of lines of text.
"$build/bin/korvalen_pdf_engine_bench" --pages "${PAGES:-200}" --runs 1 --folder "$work/engine" >/dev/null
# Actual size, no turning, no centring: "0|0|A|0|0|N|0|D|0|0|0".
/usr/bin/python3 "$root/bench/print_bench.py" --program "$build/bin/korvalen" --document "$work/engine/text.pdf" \
  --job-name report.wpdf --fields "${FIELDS:-0|0|A|0|0|N|0|D|0|0|0}" --queue office-600 --work "$work" \
  --capture "$testenv/capture/office-600" --job-server "$root/tests/env/job_server.py" --runs "${RUNS:-5}" \
  --way "pdftocairo -pdf + lp=pdftocairo -pdf {document} {work}/pdftocairo.pdf && lp -d {queue} -s {work}/pdftocairo.pdf" \
  --way "lp=lp -d {queue} -s {document}" \
  --goal "pdftocairo -pdf + lp<=1.0" --goal "lp<=1.5" \
  --job-queue raw-capture --job-capture "$testenv/capture/raw-capture" --job-size-goal 1.2
