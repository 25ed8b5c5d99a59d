#!/usr/bin/python3
"""A network printer for tests: a TCP listener that keeps what each connection sends.

    socket_listener.py <capture-folder> [--port N]

Listens on 127.0.0.1 (a free port unless --port is given) and prints "PORT <n>" once it accepts
connections. Connection number n (from 1) is written to <capture-folder>/conn-<n>.out, which appears
(renamed into place) only when the sender has closed its side, so a test never reads half a job, and
before the listener closes its own, so a job that cupsd counts as done has its file.
"""

import argparse
import itertools
import os
import socket
import sys
import threading


def keep_connection(connection, path):
    partial = path + ".part"
    with connection:
        with open(partial, "wb") as out:
            while True:
                try:
                    data = connection.recv(65536)
                except OSError:
                    break
                if not data:
                    break
                out.write(data)
        # In place before the connection closes: a sender that waits for our close (cupsd's socket backend
        # does, and only then ends the job) finds the file there once it is done.
        os.replace(partial, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    os.makedirs(args.folder, exist_ok=True)

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(16)
    print(f"PORT {listener.getsockname()[1]}", flush=True)

    for number in itertools.count(1):
        connection, _ = listener.accept()
        path = os.path.join(args.folder, f"conn-{number}.out")
        threading.Thread(target=keep_connection, args=(connection, path), daemon=True).start()


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
