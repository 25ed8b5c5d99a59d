#!/usr/bin/env python3
"""Runs the Linux-side tools of the shared tests for test programs under Wine.

    tool_service.py <wine prefix> <token file>

Wine starts Windows programs only, but the shared tests make their server's side with openssl and Python
scripts (tests/support/server_side.h, tests/env/job_server.py). A test program under Wine asks this
service instead (tests/support/tool_service_windows.cpp). It listens on 127.0.0.1 and prints "PORT <n>";
every request carries the token read from <token file> (a file only this user can read), so no other
program on the machine can use it, and it runs nothing but openssl and the two scripts of the suite.

A request is a list of byte strings (a little-endian u32 count, then each as a u32 length and its bytes):

    token, "run", standard input, argv...        answered with: exit code, standard output, standard error
    token, "serve", standard error file, argv...  answered with: the program's first line of output, then
                                                 the program runs until the caller closes the connection

A Windows path in an argument ("C:\\...", "Z:/...") is handed to the program as the Unix path it names
in the prefix.
"""
import os
import re
import signal
import socket
import socketserver
import struct
import subprocess
import sys
from pathlib import Path

TESTS = Path(__file__).resolve().parents[2]
SCRIPTS = {str(TESTS / "unit" / "security" / "server_side.py"), str(TESTS / "env" / "job_server.py")}
PROGRAMS = {"openssl": "/usr/bin/openssl", "/usr/bin/python3": "/usr/bin/python3"}
MAX_ITEMS = 256
MAX_ITEM = 256 << 20
RUN_TIMEOUT = 120
DRIVE_PATH = re.compile(r"^([A-Za-z]):[\\/](.*)$", re.S)


class Refused(Exception):
    pass


def read_exact(stream, size):
    data = stream.read(size)
    if data is None or len(data) != size:
        raise Refused("the request ended early")
    return data


def read_items(stream):
    (count,) = struct.unpack("<I", read_exact(stream, 4))
    if count > MAX_ITEMS:
        raise Refused("too many items")
    items = []
    for _ in range(count):
        (size,) = struct.unpack("<I", read_exact(stream, 4))
        if size > MAX_ITEM:
            raise Refused("an item is too long")
        items.append(read_exact(stream, size))
    return items


def write_items(stream, items):
    stream.write(struct.pack("<I", len(items)))
    for item in items:
        stream.write(struct.pack("<I", len(item)) + item)
    stream.flush()


class Service(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, prefix, token):
        super().__init__(("127.0.0.1", 0), Handler)
        self.dosdevices = Path(prefix) / "dosdevices"
        self.token = token

    def unix_path(self, argument):
        match = DRIVE_PATH.match(argument)
        if not match:
            return argument
        drive = os.path.realpath(self.dosdevices / (match.group(1).lower() + ":"))
        rest = match.group(2).replace("\\", "/")
        return os.path.normpath(os.path.join(drive, rest))

    def command(self, words):
        argv = [self.unix_path(word.decode()) for word in words]
        if not argv or argv[0] not in PROGRAMS:
            raise Refused(f"not a tool of the suite: {argv[:1]}")
        argv[0] = PROGRAMS[argv[0]]
        if argv[0].endswith("python3") and (len(argv) < 2 or argv[1] not in SCRIPTS):
            raise Refused(f"not a script of the suite: {argv[1:2]}")
        return argv


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        try:
            items = read_items(self.rfile)
            if len(items) < 3 or items[0] != self.server.token:
                raise Refused("no valid token")
            verb, first, argv = items[1], items[2], self.server.command(items[3:])
            if verb == b"run":
                self.run(argv, first)
            elif verb == b"serve":
                self.serve(argv, self.server.unix_path(first.decode()))
            else:
                raise Refused("unknown verb")
        except Refused as refusal:
            write_items(self.wfile, [b"-1", b"", str(refusal).encode()])

    def run(self, argv, stdin):
        try:
            done = subprocess.run(argv, input=stdin, capture_output=True, timeout=RUN_TIMEOUT)
            answer = [str(done.returncode).encode(), done.stdout, done.stderr]
        except subprocess.TimeoutExpired:
            answer = [b"-1", b"", f"{argv[0]} did not finish in {RUN_TIMEOUT} s".encode()]
        except OSError as error:
            answer = [b"-1", b"", str(error).encode()]
        write_items(self.wfile, answer)

    def serve(self, argv, stderr_file):
        with open(stderr_file, "wb") as err:
            process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=err,
                                       start_new_session=True)
        try:
            write_items(self.wfile, [b"0", process.stdout.readline().rstrip(b"\n"), b""])
            # The caller holds the connection for as long as it wants the server.
            while self.rfile.read(4096):
                pass
        finally:
            try:
                os.killpg(process.pid, signal.SIGTERM)
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
            except ProcessLookupError:
                pass


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    token = Path(sys.argv[2]).read_bytes().strip()
    with Service(sys.argv[1], token) as service:
        print(f"PORT {service.server_address[1]}", flush=True)
        service.serve_forever()


if __name__ == "__main__":
    main()
