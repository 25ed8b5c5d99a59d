#!/bin/bash
# Peak memory and time of the Windows PDF engine (wpdfwin.lib under Wine) drawing a Letter page at 300, 600
# and 1200 dpi onto a device context, against poppler's pdftoppm rendering the same page at the same
# resolutions on Linux (one bitmap of the whole page). The engine draws in bands, so its memory should stay
# nearly flat while the page's pixels grow sixteen-fold. Each run is timed with its peak resident memory (GNU
# time); the median of RUNS runs is printed.
#
#   bench/windows_pdf_engine/run.sh [WINDOWS_BUILD_FOLDER]
#
# Needs a Windows build with its tests (scripts/build-windows.sh), GNU time, qpdf and poppler-utils.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=${KORVALEN_SOURCE_ROOT:-$(cd "$here/../.." && pwd)}
build_win=$(realpath "${1:-$root/build-win}")
runs=${RUNS:-3}
probe=$build_win/tests/korvalen-pdf-probe.exe
for tool in /usr/bin/time qpdf pdftoppm; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing" >&2; exit 1; }
done
[[ -f $probe ]] || { echo "run.sh: $probe is missing: build the Windows build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wine_folder=$work/wine

# One Letter page of 60 lines of text and a grey box in the standard fonts, with its cross-references.
content="0.8 g 72 72 468 200 re f 0 g BT /F1 10 Tf 72 740 Td 12 TL"
for line in $(seq 60); do content+=" (Line $line of the benchmark page, in a standard font.) '"; done
content+=" ET"
cat >"$work/written.pdf" <<PDF
%PDF-1.4
1 0 obj <</Type/Catalog/Pages 2 0 R>> endobj
2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj
3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 4 0 R>>>>/Contents 5 0 R>> endobj
4 0 obj <</Type/Font/Subtype/Type1/BaseFont/Helvetica>> endobj
5 0 obj <</Length ${#content}>> stream
$content
endstream endobj
trailer <</Root 1 0 R>>
%%EOF
PDF
qpdf --warning-exit-0 "$work/written.pdf" "$work/page.pdf" 2>/dev/null

# "<seconds> <peak KiB>" of the median run (by time) of a command.
measure() {
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1
    cat "$work/time"
  done | sort -n | sed -n "$(((runs + 1) / 2))p"
}

# The first run makes the prefix and starts its server, which the timed runs then share.
"$root/tests/windows/tools/wine-run.sh" "$wine_folder" "$probe" open "Z:$work/page.pdf" >/dev/null
read -r _ base_kib < <(measure "$root/tests/windows/tools/wine-run.sh" "$wine_folder" "$probe" open "Z:$work/page.pdf")
echo "Wine with the engine, the page loaded and not drawn: peak $((base_kib / 1024)) MiB"
printf '%-6s %-26s %-26s %s\n' dpi "engine (s, peak MiB)" "pdftoppm (s, peak MiB)" "page bitmap (MiB)"
for dpi in 300 600 1200; do
  width=$((612 * dpi / 72)) height=$((792 * dpi / 72))
  # A small canvas: GDI clips the bands to it, so the peak is the engine's own and not a page-sized canvas.
  read -r engine_s engine_kib < <(measure "$root/tests/windows/tools/wine-run.sh" "$wine_folder" "$probe" draw \
    "Z:$work/page.pdf" 0 16 16 0 0 "$width" "$height" 0 2048 "Z:$work/out.ppm")
  read -r poppler_s poppler_kib < <(measure pdftoppm -r "$dpi" -gray "$work/page.pdf" "$work/out")
  printf '%-6s %-26s %-26s %d\n' "$dpi" "$engine_s $((engine_kib / 1024))" "$poppler_s $((poppler_kib / 1024))" \
    $((width * height * 4 / 1048576))
done
"$root/tests/windows/tools/wine-run.sh" "$wine_folder" wineserver -k >/dev/null 2>&1 || true
