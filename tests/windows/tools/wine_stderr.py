#!/usr/bin/python3 -SE
"""Splits a program's standard error under Wine: wine_stderr.py <log>

Wine's own messages ("0024:err:module:import_dll ...") go only into the run's log, where wine-run.sh looks
when a program fails to start; everything else goes on to this script's standard error as it comes (a line
that is not finished yet too: a question waits for its answer without a line end) and into the log as well.
"""
import os
import re
import sys

WINE_LINE = re.compile(rb"[0-9a-f]{4}:(err|fixme|warn|trace):")
# What the start of a Wine line may look like before all of it has come.
WINE_START = re.compile(rb"[0-9a-f]{0,4}(:[a-z]{0,5})?$|[0-9a-f]{4}:(err|fixme|warn|trace)(:.{0,40})?$")


def main():
    with open(sys.argv[1], "ab", buffering=0) as log:
        def through(data):
            log.write(data)
            while data:
                data = data[os.write(2, data):]

        pending = b""  # the start of a line that may still turn out to be Wine's
        in_program_line = False  # the rest of a line that has already gone through
        while True:
            chunk = os.read(0, 65536)
            if not chunk:
                break
            data = pending + chunk
            pending = b""
            while data:
                end = data.find(b"\n")
                line, data = (data, b"") if end < 0 else (data[: end + 1], data[end + 1:])
                if in_program_line:
                    through(line)
                elif WINE_LINE.match(line):
                    if end < 0:
                        pending = line
                    else:
                        log.write(line)
                elif end < 0 and WINE_START.match(line):
                    pending = line
                else:
                    through(line)
                    in_program_line = end < 0
                if end >= 0:
                    in_program_line = False
        if pending:
            log.write(pending) if WINE_LINE.match(pending) else through(pending)


if __name__ == "__main__":
    main()
