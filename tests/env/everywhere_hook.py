#!/usr/bin/python3
"""Print command of the IPP Everywhere test printer: keeps each document and the job's attributes.

ippeveprinter runs it with the spooled document as its argument and the job attributes as IPP_*
variables. The printer's job n (IPP_JOB_ID) becomes $KORVALEN_CAPTURE_DIR/job-<n>.out (the document)
and job-<n>.json ({"ipp": {"IPP_SIDES": ...}, "content_type": ..., "document": <spool name>}); the
.out file appears last.
"""

import json
import os
import shutil
import sys


def write_atomically(path, write):
    partial = path + ".part"
    with open(partial, "wb") as out:
        write(out)
    os.replace(partial, path)


def main(argv):
    if len(argv) != 2:
        print("usage: everywhere_hook.py <document>", file=sys.stderr)
        return 1
    folder = os.environ["KORVALEN_CAPTURE_DIR"]
    os.makedirs(folder, exist_ok=True)
    base = os.path.join(folder, f"job-{int(os.environ['IPP_JOB_ID'])}")
    info = {
        "ipp": {key: value for key, value in os.environ.items() if key.startswith("IPP_")},
        "content_type": os.environ.get("CONTENT_TYPE", ""),
        "document": os.path.basename(argv[1]),
    }
    write_atomically(base + ".json", lambda out: out.write(json.dumps(info, indent=1).encode()))
    with open(argv[1], "rb") as source:
        write_atomically(base + ".out", lambda out: shutil.copyfileobj(source, out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
