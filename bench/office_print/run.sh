#!/bin/bash
# A 20-page word processing document printed end to end as a ".wdoc" job file on the PDF queue of a private
# cupsd, against the suite's own "soffice --headless --convert-to pdf" of the same file followed by lp; each
# run of either starts LibreOffice with a fresh profile. Goal: at most 1.0 times the conversion plus lp.
# Also three documents in one run (one LibreOffice process for all) against three conversions.
#
#   bench/office_print/run.sh [BUILD_FOLDER]     (the project's build folder, default build/)
#
# Needs hyperfine and the office packages (scripts/install-deps.sh --office).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=${KORVALEN_SOURCE_ROOT:-$(cd "$here/../.." && pwd)}
build=$(realpath "${1:-$root/build}")  # the program looks for its engine by absolute path
cmake --build "$build" -j2 --target korvalen_bench_office_print >/dev/null
bench=$build/bench/office_print/korvalen-bench-office-print

# shellcheck source=../private_cups.sh
. "$root/bench/private_cups.sh"
export HOME=$work

/usr/bin/python3 - "$work" <<'PY'
import os, subprocess, sys, time
import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.style.BreakType import PAGE_BEFORE
from com.sun.star.text.ControlCharacter import PARAGRAPH_BREAK
work = sys.argv[1]
office = subprocess.Popen(["/usr/lib/libreoffice/program/oosplash", "--headless", "--norestore",
                           "-env:UserInstallation=" + uno.systemPathToFileUrl(work + "/make-profile"),
                           "--accept=pipe,name=korvalen-bench;urp;"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, start_new_session=True)
local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
while True:
    try:
        context = resolver.resolve("uno:pipe,name=korvalen-bench;urp;StarOffice.ComponentContext")
        break
    except Exception:
        time.sleep(0.1)
desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
hidden = PropertyValue(); hidden.Name = "Hidden"; hidden.Value = True
document = desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, (hidden,))
text = document.Text
cursor = text.createTextCursor()
for page in range(1, 21):
    if page > 1:
        text.insertControlCharacter(cursor, PARAGRAPH_BREAK, False)
        cursor.BreakType = PAGE_BEFORE
    text.insertString(cursor, "Page %d " % page + "Lorem ipsum dolor sit amet. " * 60, False)
docx = PropertyValue(); docx.Name = "FilterName"; docx.Value = "MS Word 2007 XML"
document.storeToURL(uno.systemPathToFileUrl(work + "/twenty.docx"), (docx,))
document.close(True)
try:
    desktop.terminate()
except Exception:
    pass
office.wait()
trailer = b"A|0|N|0|D|"
length = str(len(trailer) + 2).encode()
body = open(work + "/twenty.docx", "rb").read()
for index in (1, 2, 3):
    open("%s/twenty-%d.wdoc" % (work, index), "wb").write(body + trailer + length)
PY

queue=office-600
convert="/usr/lib/libreoffice/program/soffice --headless -env:UserInstallation=file://$work/convert-profile"
hyperfine --warmup 1 --runs "${RUNS:-3}" --prepare "rm -rf $work/convert-profile $work/out" \
  --export-json "$work/times.json" \
  -n "korvalen" "$bench $build/bin $queue $work/twenty-1.wdoc" \
  -n "convert+lp" "$convert --convert-to pdf --outdir $work/out $work/twenty.docx >/dev/null && lp -d $queue $work/out/twenty.pdf >/dev/null" \
  -n "korvalen 3 files" "$bench $build/bin $queue $work/twenty-1.wdoc $work/twenty-2.wdoc $work/twenty-3.wdoc" \
  -n "convert+lp 3 files" "for i in 1 2 3; do rm -rf $work/convert-profile; $convert --convert-to pdf --outdir $work/out $work/twenty.docx >/dev/null && lp -d $queue $work/out/twenty.pdf >/dev/null; done" \
  >/dev/null

/usr/bin/python3 - "$work/times.json" <<'PY'
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
for ours, theirs in (("korvalen", "convert+lp"), ("korvalen 3 files", "convert+lp 3 files")):
    print(f"{ours} / {theirs}: {results[ours]:.2f} / {results[theirs]:.2f} s = "
          f"{results[ours] / results[theirs]:.2f}x (goal <= 1.0x)")
PY
