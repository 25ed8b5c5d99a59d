#!/bin/bash
# A 50-page fax (A4 at 300 dpi, CCITT Group 4, one strip a page, lines of text) printed fitted end to end:
# the program fetching it as a ".wtif" job from a local job server and printing it on the office queue of a
# private cupsd, against `tiff2pdf` of the same file then `lp` (the spooler's own way for a TIFF). Each run
# counts from the start of the command until the queue's device has the whole job. See README.md.
#
#   bench/fax_print/run.sh [BUILD_FOLDER]     (RUNS=5 PAGES=50 STRIP_ROWS=100000 to change the defaults)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}

cmake --build "$build" -j2 --target korvalen >/dev/null
for tool in convert tiffcp tiff2pdf lp pdfinfo pdfimages; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

# shellcheck source=../private_cups.sh
. "$root/bench/private_cups.sh"

# A page of text lines, as a fax of a letter looks; every page of the fax is this one.
lines=()
for n in $(seq 60); do lines+=(-annotate "+150+$((150 + n * 52))" "Line $n of the quarterly statement, account 0042-7781, balance carried forward"); done
convert -size 2480x3508 xc:white -fill black -pointsize 40 "${lines[@]}" -monochrome -density 300 \
  -units PixelsPerInch -compress Group4 "$work/page.tif"
pages=()
for _ in $(seq "${PAGES:-50}"); do pages+=("$work/page.tif"); done
# STRIP_ROWS=64 makes pages of many strips, which are decoded and written again as one strip of Group 4 data.
tiffcp -c g4 -r "${STRIP_ROWS:-100000}" "${pages[@]}" "$work/fax.tif"

# Fitted, no turning, no centring: "0|A|0|0|0|D|0|0|1".
/usr/bin/python3 "$root/bench/print_bench.py" --program "$build/bin/korvalen" --document "$work/fax.tif" \
  --job-name fax.wtif --fields "0|A|0|0|0|D|0|0|1" --queue office-600 --work "$work" \
  --capture "$testenv/capture/office-600" --job-server "$root/tests/env/job_server.py" --runs "${RUNS:-5}" \
  --way "tiff2pdf + lp=tiff2pdf -o {work}/tiff2pdf.pdf {document} && lp -d {queue} -s {work}/tiff2pdf.pdf" \
  --goal "tiff2pdf + lp<=1.5" --size-goal "tiff2pdf + lp<=3"
