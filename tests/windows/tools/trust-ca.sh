#!/usr/bin/env bash
# Makes the prefix of a Wine folder trust the test PKI's root: trust-ca.sh <wine folder> <trust tool> <ca.pem>
#
# Every test run makes a new PKI whose root has the same name as the last one, and Wine neither forgets a
# root reliably nor builds a chain to the right one of two with one name: a prefix trusts exactly one root,
# so a new root gets a new prefix.
set -euo pipefail
folder=$1 tool=$2 ca=$3
mkdir -p "$folder"
exec 8>"$folder/trust.lock"
flock 8
if cmp -s "$ca" "$folder/trusted-ca.pem"; then exit 0; fi
if [[ -d $folder/prefix ]]; then
  # The server writes the registry into the prefix as it ends: it must be gone before the prefix goes.
  WINEPREFIX=$folder/prefix wineserver -k 2>/dev/null || true
  WINEPREFIX=$folder/prefix wineserver -w 2>/dev/null || true
  rm -rf "$folder/prefix" "$folder/trusted-ca.pem"
fi
# The lock is this script's alone: nothing that the program starts may keep it.
"$(dirname "$0")/wine-run.sh" "$folder" "$tool" "$ca" 8>&-
cp "$ca" "$folder/trusted-ca.pem"
