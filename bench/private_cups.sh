# Sourced by the print benchmarks: makes a work folder `$work` and starts the private cupsd of the tests in
# `$work/testenv` (its settings exported into this shell), both removed when the script exits.
#   root=<source folder>; . "$root/bench/private_cups.sh"
work=$(mktemp -d)
chmod 755 "$work"  # cupsd's filters, running as lp, read the documents from here
testenv=$work/testenv
cleanup() {
  /usr/bin/python3 "$root/tests/env/testenv.py" stop "$testenv" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
/usr/bin/python3 "$root/tests/env/testenv.py" start "$testenv" >/dev/null
# shellcheck disable=SC1091
. "$testenv/env.sh"
