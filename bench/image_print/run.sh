#!/bin/bash
# Printing a 40-megapixel JPEG and a 100-page TIFF job file on the PDF queue of a private cupsd, against
# ImageMagick's convert to PDF of the same input. Each run is timed with its peak resident memory (GNU
# time); the median of RUNS runs is printed. A 20-page TIFF of the same pages shows that memory follows one
# page, not the whole file.
#
#   bench/image_print/run.sh [BUILD_FOLDER]
#
# Needs cmake, GNU time, ImageMagick, libtiff's tools and the test environment's packages
# (scripts/install-deps.sh).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=${KORVALEN_SOURCE_ROOT:-$(cd "$here/../.." && pwd)}
build=${1:-$root/build-bench-image}
runs=${RUNS:-3}
convert=/usr/bin/convert

for tool in cmake /usr/bin/time $convert tiffcp; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing" >&2; exit 1; }
done

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVALEN_SOURCE_ROOT="$root" >/dev/null
cmake --build "$build" -j2 --target korvalen_bench_image_print >/dev/null
bench=$build/korvalen-bench-image-print

# shellcheck source=../private_cups.sh
. "$root/bench/private_cups.sh"

# 7746 x 5164 = 40 megapixels of noisy colour (hard to compress, like a photo) at 300 dpi.
$convert -size 7746x5164 gradient:red-blue -attenuate 0.5 +noise Gaussian -density 300 -units PixelsPerInch -quality 90 \
  "$work/photo.jpg"
# An A4 page scanned in colour at 150 dpi (1240 x 1754), LZW-compressed; 100 and 20 of them.
$convert -size 1240x1754 gradient:white-navy -attenuate 0.2 +noise Gaussian -density 150 -units PixelsPerInch -depth 8 -compress LZW \
  "$work/page.tif"
pages=()
for _ in $(seq 100); do pages+=("$work/page.tif"); done
tiffcp "${pages[@]}" "$work/scan100.tif"
tiffcp "${pages[@]:0:20}" "$work/scan20.tif"
trailer() { # the options trailer "0|A|0|0|0|D|0|0|1" with its length
  printf '%s' "0|A|0|0|0|D|0|0|1|20"
}
for n in 100 20; do { cat "$work/scan$n.tif"; trailer; } >"$work/scan$n.wtif"; done

# Prints "seconds kilobytes" of the median run.
measure() {
  local results=()
  for _ in $(seq "$runs"); do
    results+=("$(/usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -1)")
  done
  printf '%s\n' "${results[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}
report() { # name, "seconds kilobytes"
  read -r seconds kilobytes <<<"$2"
  printf '%-34s %7.2f s  %6d MB peak\n' "$1" "$seconds" "$((kilobytes / 1024))"
}

queue=office-600
echo "input: photo.jpg $(du -h "$work/photo.jpg" | cut -f1), scan100.tif $(du -h "$work/scan100.tif" | cut -f1)"
report "korvalen 40 MP JPEG" "$(measure "$bench" $queue "$work/photo.jpg")"
report "convert 40 MP JPEG to PDF" "$(measure $convert "$work/photo.jpg" "$work/photo.pdf")"
report "korvalen 100-page TIFF" "$(measure "$bench" $queue "$work/scan100.wtif")"
report "korvalen 20-page TIFF" "$(measure "$bench" $queue "$work/scan20.wtif")"
report "convert 100-page TIFF to PDF" "$(measure $convert "$work/scan100.tif" "$work/scan100.pdf")"
