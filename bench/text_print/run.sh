#!/bin/bash
# Printing about 1 MB of text (left-aligned and justified) as a text job file on the PDF queue of a private
# cupsd, against paps (pango text to PostScript) on the same text, whole processes timed by hyperfine.
# Goal: at most 1.5 times paps. Also one paragraph of 10 000 words, justified, and of 20 000 and 40 000,
# to show that the time grows linearly with the paragraph.
#
#   bench/text_print/run.sh [BUILD_FOLDER]
#
# Needs cmake, hyperfine, paps and the test environment's packages (scripts/install-deps.sh).
# COUNT_INSTRUCTIONS=1 also compares instruction counts (valgrind), which a busy machine does not disturb.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=${KORVALEN_SOURCE_ROOT:-$(cd "$here/../.." && pwd)}
build=${1:-$root/build-bench-text}

for tool in cmake hyperfine paps; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing" >&2; exit 1; }
done

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVALEN_SOURCE_ROOT="$root" >/dev/null
cmake --build "$build" -j2 --target korvalen_bench_text_print >/dev/null
bench=$build/korvalen-bench-text-print

# shellcheck source=../private_cups.sh
. "$root/bench/private_cups.sh"

# Paragraphs of 20 to 200 words from a fixed vocabulary, about 1 MB in all.
/usr/bin/python3 - "$work" <<'PY'
import random, sys
work = sys.argv[1]
random.seed(7)
vocabulary = ("the printer sends each page of a document while justified paragraphs of plain text run "
              "across margins with words like caf\u00e9 na\u00efve \u00c5ngstr\u00f6m and numbers 1234 5678").split()
paragraphs, size = [], 0
while size < 1_000_000:
    paragraph = " ".join(random.choice(vocabulary) for _ in range(random.randint(20, 200)))
    paragraphs.append(paragraph)
    size += len(paragraph.encode()) + 1
text = "\n".join(paragraphs) + "\n"
open(f"{work}/plain.txt", "w").write(text)
for name, layout in (("left", 0), ("justified", 3)):
    open(f"{work}/{name}.wtxt", "w").write(f"0|{layout}|DejaVu Sans|10|0|0|0|0|000000|1|1|1|1\n" + text)
for words in (10000, 20000, 40000):
    paragraph = " ".join(random.choice(vocabulary) for _ in range(words))
    open(f"{work}/paragraph-{words}.wtxt", "w").write(
        f"0|3|DejaVu Sans|10|0|0|0|0|000000|1|1|1|1\n{paragraph}\n")
PY

queue=office-600
hyperfine -N --warmup 1 --runs "${RUNS:-5}" --export-json "$work/times.json" \
  -n "korvalen left" "$bench $queue $work/left.wtxt" \
  -n "korvalen justified" "$bench $queue $work/justified.wtxt" \
  -n "paps" "paps --font='DejaVu Sans 10' $work/plain.txt" \
  -n "paragraph 10000" "$bench $queue $work/paragraph-10000.wtxt" \
  -n "paragraph 20000" "$bench $queue $work/paragraph-20000.wtxt" \
  -n "paragraph 40000" "$bench $queue $work/paragraph-40000.wtxt" >/dev/null

/usr/bin/python3 - "$work/times.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
paps = results["paps"]["median"]
for name in ("korvalen left", "korvalen justified"):
    ours = results[name]["median"]
    print(f"{name} / paps: {ours * 1000:.0f} / {paps * 1000:.0f} ms = {ours / paps:.2f}x (goal <= 1.5x)")
for words in (10000, 20000, 40000):
    t = results[f"paragraph {words}"]["median"]
    print(f"justified paragraph of {words} words: {t * 1000:.0f} ms ({t / words * 1e6:.1f} us per word)")
PY

# On a busy machine wall times scatter; instruction counts do not. COUNT_INSTRUCTIONS=1 adds them.
if [[ "${COUNT_INSTRUCTIONS:-0}" == 1 ]]; then
  command -v valgrind >/dev/null || { echo "run.sh: valgrind is missing" >&2; exit 1; }
  count() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
      sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
  }
  paps_count=$(count paps --font='DejaVu Sans 10' "$work/plain.txt")
  for name in left justified; do
    ours=$(count "$bench" "$queue" "$work/$name.wtxt" "$work/$name.pdf")
    /usr/bin/python3 -c "import sys; o, p = int(sys.argv[1]), int(sys.argv[2]); \
print(f'korvalen $name / paps instructions: {o / 1e9:.2f} / {p / 1e9:.2f} G = {o / p:.2f}x')" "$ours" "$paps_count"
  done
fi
