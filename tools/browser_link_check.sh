#!/usr/bin/env bash
# What a real browser does with a korvalenvi: link on this machine: headless Chromium opens a page that
# navigates to the link while a desktop entry for the scheme is registered (a private one for the built
# program, so nothing of the machine changes). An xdg-open shim on the PATH records whether the browser
# handed the URL over; the label printer of a private cupsd shows whether the job printed.
#
#   tools/browser_link_check.sh [build dir]        needs: apt-get install chromium xdg-utils
#
# It reports what happened and exits 0 when the job printed, 1 otherwise. Headless browsers may refuse
# external protocols altogether, so this is a check to run by hand, not a test CI depends on.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program=$PWD/$build/bin/korvalen
python=/usr/bin/python3
browser=$(command -v chromium || command -v chromium-browser || true)
[[ -n "$browser" ]] || { echo "chromium is not installed (apt-get install chromium)"; exit 2; }
[[ -x "$program" ]] || { echo "build the program first: $program"; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/korvalen-browser.XXXXXX")
chmod 755 "$work"
pids=()
cleanup() {
  rm -f /etc/chromium/policies/managed/korvalen-link-check.json
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  $python tests/env/testenv.py stop "$work/testenv" >/dev/null 2>&1
}
trap cleanup EXIT

$python tests/env/testenv.py start "$work/testenv" >/dev/null || exit 2
export CUPS_SERVER
CUPS_SERVER=$($python -c 'import json,sys; print(json.load(open(sys.argv[1]))["cups_server"])' "$work/testenv/env.json")

# A user with the built program as the handler of korvalenvi: links.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share TMPDIR=$work/tmp
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications" "$TMPDIR" "$work/shim"
sed "s|@KORVALEN_EXEC@|$program|" data/korvalen.desktop.in >"$XDG_DATA_HOME/applications/korvalen.desktop"
update-desktop-database "$XDG_DATA_HOME/applications" 2>/dev/null
xdg-mime default korvalen.desktop x-scheme-handler/korvalenvi
echo "handler of korvalenvi: $(xdg-mime query default x-scheme-handler/korvalenvi)"

cat >"$work/shim/xdg-open" <<EOF
#!/bin/sh
echo "\$@" >>"$work/xdg-open.log"
exec /usr/bin/xdg-open "\$@"
EOF
chmod 755 "$work/shim/xdg-open"
export PATH=$work/shim:$PATH

echo '{"jobs": {"label": {"printer": {"kind": "installed", "name": "raw-capture"}, "raw": "^XA^FDfrom the browser^FS^XZ"}}}' \
  >"$work/catalog.json"
$python tools/korvalen_job_server.py --jobs "$work/catalog.json" --log "$work/server.jsonl" >"$work/port" &
pids+=($!)
for _ in $(seq 200); do grep -q PORT "$work/port" 2>/dev/null && break; sleep 0.05; done
link="korvalenvi:http://127.0.0.1:$(sed -n 's/^PORT //p' "$work/port")/job/label?from=browser"

cat >"$work/page.html" <<EOF
<!doctype html><title>print</title>
<a id="print" href="$link">Print the label</a>
<script>
  document.getElementById("print").click();            // a link the page follows itself
  setTimeout(function () { location.href = "$link"; }, 500);   // a plain navigation
</script>
EOF

echo "link: $link"
# Chromium asks before it hands a link to another program; a headless browser cannot ask. A managed
# policy that allows the scheme from every origin stands in for the user's "Open"; it lives only for the
# second attempt. xdg-open hands a scheme to its handler only on a display, as on every desktop: Xvfb.
policy=/etc/chromium/policies/managed/korvalen-link-check.json
attempt() {
  local label=$1
  : >"$work/xdg-open.log"
  local before
  before=$(ls "$work/testenv/capture/raw-capture/"*.out 2>/dev/null | wc -l)
  xvfb-run -a -s "-noreset -screen 0 1280x1024x24" timeout 60 "$browser" --headless=new --no-sandbox --disable-gpu --no-first-run \
    --user-data-dir="$work/profile-$label" --timeout=8000 --dump-dom "file://$work/page.html" \
    >"$work/dom-$label.html" 2>"$work/browser-$label.err"
  echo "-- $label: chromium exit status $?"
  sleep 3
  if [[ -s "$work/xdg-open.log" ]]; then
    echo "   the browser handed the URL to xdg-open: $(head -n 1 "$work/xdg-open.log")"
  else
    echo "   the browser did not call xdg-open"
  fi
  local after
  after=$(ls "$work/testenv/capture/raw-capture/"*.out 2>/dev/null | wc -l)
  if ((after > before)); then
    echo "   the label printer received: $(cat "$(ls -t "$work/testenv/capture/raw-capture/"*.out | head -n 1)")"
    return 0
  fi
  echo "   nothing printed; the browser's own messages:"
  grep -iv 'dbus\|fontconfig\|unexpected operator' "$work/browser-$label.err" | tail -n 6 | sed 's/^/      /'
  return 1
}

attempt "without-policy" && exit 0
mkdir -p "$(dirname "$policy")"
echo '{"AutoLaunchProtocolsFromOrigins": [{"protocol": "korvalenvi", "allowed_origins": ["*"]}]}' >"$policy"
attempt "with-policy"
status=$?
rm -f "$policy"
echo "requests at the job server: $(cat "$work/server.jsonl" 2>/dev/null | wc -l)"
exit $status
