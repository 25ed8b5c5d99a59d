#!/usr/bin/python3
"""A scripted HTTP/HTTPS server that one test starts for itself (see README.md in this folder).

    job_server.py --script <file.json> --log <file.jsonl> [--tls-cert C --tls-key K]
                  [--tls-min V] [--tls-max V] [--port N]

Listens on 127.0.0.1 (a free port unless --port is given) and prints "PORT <n>" once it accepts
connections. Every request is appended to the log as one JSON line before it is answered; the answer
is the first entry of the script that matches the request and is not used up.
"""

import argparse
import base64
import json
import os
import select
import signal
import socket
import ssl
import struct
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

BODY_KEYS = ("body", "body_hex", "body_base64", "body_json", "body_file")
ENTRY_KEYS = {"path", "method", "times", "status", "reason", "headers", "cookies", "delay", "action",
              "transfer", "chunk_size", "drip", "repeat", "cut_after", "cut_action", "first_on_connection",
              "note", *BODY_KEYS}
ACTIONS = ("respond", "stall", "close", "reset")
TRANSFERS = ("length", "chunked", "close")
NO_BODY_STATUSES = (204, 304)
BLOCK = 65536
# What a client that goes away mid-answer raises; the server carries on with the next connection.
DISCONNECTS = (BrokenPipeError, ConnectionResetError, ConnectionAbortedError, TimeoutError, ssl.SSLError)


class ScriptError(Exception):
    pass


# ---------------------------------------------------------------------------------------------------
# The script


class Entry:
    def __init__(self, number, raw, base_dir):
        if not isinstance(raw, dict):
            raise ScriptError(f"entry {number}: not an object")
        unknown = set(raw) - ENTRY_KEYS
        if unknown:
            raise ScriptError(f"entry {number}: unknown keys {sorted(unknown)}")
        bodies = [key for key in BODY_KEYS if key in raw]
        if len(bodies) > 1:
            raise ScriptError(f"entry {number}: more than one body ({', '.join(bodies)})")
        self.number = number
        self.path = raw.get("path", "")
        self.method = raw.get("method")
        self.times = raw.get("times")  # None: unlimited
        self.status = int(raw.get("status", 200))
        self.reason = raw.get("reason")
        self.headers = header_list(number, raw.get("headers", []))
        self.headers += [("Set-Cookie", cookie) for cookie in raw.get("cookies", [])]
        self.delay = float(raw.get("delay", 0))
        self.action = choice(number, raw, "action", ACTIONS)
        self.transfer = choice(number, raw, "transfer", TRANSFERS)
        self.chunk_size = int(raw.get("chunk_size", 8192))
        self.drip = float(raw.get("drip", 0))
        self.repeat = int(raw.get("repeat", 1))
        self.cut_after = raw.get("cut_after")
        self.cut_action = choice(number, raw, "cut_action", ("close", "stall"))
        self.first_on_connection = bool(raw.get("first_on_connection", False))
        self.inline, self.file = body_of(number, raw, bodies[0] if bodies else None, base_dir)
        if self.chunk_size <= 0 or self.repeat < 0 or self.drip < 0:
            raise ScriptError(f"entry {number}: chunk_size must be positive, repeat and drip not negative")

    def matches(self, method, path):
        if self.times is not None and self.times <= 0:
            return False
        if self.method is not None and self.method.upper() != method.upper():
            return False
        return path.startswith(self.path)

    def body_length(self):
        single = os.path.getsize(self.file) if self.file else len(self.inline)
        return single * self.repeat

    def body_blocks(self):
        for _ in range(self.repeat):
            if self.file is None:
                for offset in range(0, len(self.inline), BLOCK):
                    yield self.inline[offset:offset + BLOCK]
                continue
            with open(self.file, "rb") as source:
                while block := source.read(BLOCK):
                    yield block


def choice(number, raw, key, allowed):
    value = raw.get(key, allowed[0])
    if value not in allowed:
        raise ScriptError(f"entry {number}: {key} must be one of {', '.join(allowed)}, not {value!r}")
    return value


def header_list(number, headers):
    if isinstance(headers, dict):
        return [(str(name), str(value)) for name, value in headers.items()]
    if isinstance(headers, list) and all(isinstance(h, list) and len(h) == 2 for h in headers):
        return [(str(name), str(value)) for name, value in headers]
    raise ScriptError(f"entry {number}: headers must be an object or a list of [name, value] pairs")


def body_of(number, raw, key, base_dir):
    try:
        if key is None:
            return b"", None
        if key == "body":
            return raw["body"].encode(), None
        if key == "body_hex":
            return bytes.fromhex(raw["body_hex"]), None
        if key == "body_base64":
            return base64.b64decode(raw["body_base64"], validate=True), None
        if key == "body_json":
            return json.dumps(raw["body_json"]).encode(), None
        path = os.path.join(base_dir, raw["body_file"])
        if not os.path.isfile(path):
            raise ScriptError(f"entry {number}: body_file {path} does not exist")
        return b"", path
    except (ValueError, TypeError, AttributeError) as error:
        raise ScriptError(f"entry {number}: bad {key}: {error}") from None


class Script:
    def __init__(self, path):
        try:
            raw = json.loads(open(path, "rb").read())
        except (OSError, ValueError) as error:
            raise ScriptError(f"cannot read the script {path}: {error}") from None
        if isinstance(raw, dict):
            raw = raw.get("responses")
        if not isinstance(raw, list):
            raise ScriptError("the script must be a list of responses (or {\"responses\": [...]})")
        base_dir = os.path.dirname(os.path.abspath(path))
        self.entries = [Entry(number, entry, base_dir) for number, entry in enumerate(raw)]
        self.lock = threading.Lock()

    def pick(self, method, path):
        with self.lock:
            for entry in self.entries:
                if entry.matches(method, path):
                    if entry.times is not None:
                        entry.times -= 1
                    return entry
        return None


# ---------------------------------------------------------------------------------------------------
# The log


class RequestLog:
    def __init__(self, path):
        self.file = open(path, "a", encoding="utf-8")
        self.lock = threading.Lock()
        self.count = 0

    def write(self, record):
        with self.lock:
            self.count += 1
            record = {"seq": self.count, **record}
            self.file.write(json.dumps(record) + "\n")
            self.file.flush()


# ---------------------------------------------------------------------------------------------------
# Serving


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "KorvalenTestServer/1"

    def do_any(self):
        self.requests_on_connection = getattr(self, "requests_on_connection", 0) + 1
        try:
            body = self.read_body()
        except ValueError as error:
            self.send_error(400, str(error))
            return
        target = urllib.parse.urlsplit(self.path)
        entry = self.server.script.pick(self.command, target.path)
        self.server.log.write({
            "time": time.time(),
            "client": list(self.client_address[:2]),
            "tls": self.server.tls is not None,
            "method": self.command,
            "target": self.path,
            "path": target.path,
            "query": target.query,
            "version": self.request_version,
            "headers": [[name, value] for name, value in self.headers.items()],
            "body_base64": base64.b64encode(body).decode(),
            "body_length": len(body),
            "response": entry.number if entry else None,
        })
        try:
            self.answer(entry)
        except DISCONNECTS:
            self.close_connection = True

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = do_PATCH = do_OPTIONS = do_any

    def read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            return self.read_chunked()
        length = self.headers.get("Content-Length")
        if length is None:
            return b""
        if not length.strip().isdigit():
            raise ValueError(f"bad Content-Length {length!r}")
        return self.read_exactly(int(length))

    def read_exactly(self, length):
        data = self.rfile.read(length)
        if len(data) != length:
            raise ValueError("the request body ended early")
        return data

    def read_chunked(self):
        parts = []
        while True:
            line = self.rfile.readline(1024)
            size_text = line.split(b";")[0].strip()
            try:
                size = int(size_text, 16)
            except ValueError:
                raise ValueError(f"bad chunk size {size_text!r}") from None
            if size == 0:
                while self.rfile.readline(8192) not in (b"\r\n", b"\n", b""):
                    pass  # trailer fields
                return b"".join(parts)
            parts.append(self.read_exactly(size))
            self.rfile.readline(8)

    def answer(self, entry):
        if entry is None:
            self.send_plain(404, f"no scripted response for {self.command} {self.path}\n")
            return
        if entry.delay > 0:
            time.sleep(entry.delay)
        # A kept connection that the server drops just as the client sends on it again.
        dropped = entry.first_on_connection and self.requests_on_connection > 1
        if entry.action == "stall":
            self.stall()
        elif entry.action in ("close", "reset") or dropped:
            self.close_connection = True
            self.server.abort[threading.get_ident()] = entry.action
        else:
            self.respond(entry)

    def send_plain(self, status, text):
        data = text.encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def respond(self, entry):
        self.send_response(entry.status, entry.reason)
        own_length = any(name.lower() == "content-length" for name, _ in entry.headers)
        for name, value in entry.headers:
            self.send_header(name, value)
        chunked = False
        if entry.status in NO_BODY_STATUSES:
            pass
        elif own_length or entry.transfer == "close":
            # Without a true length of our own, only the end of the connection can end the body.
            self.send_header("Connection", "close")
            self.close_connection = True
        elif entry.transfer == "chunked":
            self.send_header("Transfer-Encoding", "chunked")
            chunked = True
        else:
            self.send_header("Content-Length", str(entry.body_length()))
        self.end_headers()
        if entry.status not in NO_BODY_STATUSES and self.command != "HEAD":
            self.send_body(entry, chunked)

    def send_body(self, entry, chunked):
        sent = 0
        limit = entry.cut_after
        for block in entry.body_blocks():
            if limit is not None and sent + len(block) >= limit:
                block = block[:limit - sent]
                self.write_block(block, chunked, entry)
                self.wfile.flush()
                self.cut(entry)
                return
            self.write_block(block, chunked, entry)
            sent += len(block)
        if limit is not None and sent >= limit:
            self.cut(entry)
            return
        if chunked:
            self.wfile.write(b"0\r\n\r\n")

    def write_block(self, block, chunked, entry=None):
        if not block:
            return
        if entry is not None and entry.drip > 0:
            # A slow server: each piece of chunk_size bytes goes out on its own after a pause.
            for offset in range(0, len(block), entry.chunk_size):
                time.sleep(entry.drip)
                self.write_block(block[offset:offset + entry.chunk_size], chunked)
                self.wfile.flush()
            return
        if chunked:
            self.wfile.write(b"%x\r\n" % len(block) + block + b"\r\n")
        else:
            self.wfile.write(block)

    def cut(self, entry):
        self.close_connection = True
        if entry.cut_action == "stall":
            self.stall()

    def stall(self):
        """Keeps the connection open without a word until the client gives up or the server ends."""
        self.wfile.flush()
        self.close_connection = True
        while not self.server.stopping.is_set():
            readable, _, _ = select.select([self.connection], [], [], 0.2)
            if readable:
                try:
                    if not self.connection.recv(BLOCK):
                        return
                except (OSError, ValueError):
                    return

    def log_message(self, format, *args):
        sys.stderr.write(f"{self.address_string()} {format % args}\n")


class JobServer(ThreadingHTTPServer):
    daemon_threads = True
    block_on_close = False
    request_queue_size = 64

    def __init__(self, address, script, log, tls):
        super().__init__(address, Handler)
        self.script = script
        self.log = log
        self.tls = tls
        self.stopping = threading.Event()
        self.abort = {}  # thread -> "close" | "reset": how finish_request ends that connection

    def finish_request(self, request, client_address):
        connection = request
        try:
            if self.tls is not None:
                # The handshake runs here, in the connection's own thread, so that a client which never
                # speaks cannot hold up the others.
                request.settimeout(30)
                connection = self.tls.wrap_socket(request, server_side=True)
                connection.settimeout(None)
            Handler(connection, client_address, self)
        except OSError as error:
            sys.stderr.write(f"{client_address[0]}:{client_address[1]} connection ended: {error}\n")
        finally:
            self.end_connection(connection, self.abort.pop(threading.get_ident(), None))

    def end_connection(self, connection, how):
        try:
            if how == "reset":
                connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            elif isinstance(connection, ssl.SSLSocket):
                connection.settimeout(1)
                connection.unwrap()
        except (OSError, ValueError):
            pass
        finally:
            connection.close()

    def shutdown_request(self, request):
        pass  # finish_request has closed it

    def handle_error(self, request, client_address):
        error = sys.exc_info()[1]
        if not isinstance(error, DISCONNECTS):
            super().handle_error(request, client_address)


def tls_context(args):
    versions = {"1.0": ssl.TLSVersion.TLSv1, "1.1": ssl.TLSVersion.TLSv1_1, "1.2": ssl.TLSVersion.TLSv1_2,
                "1.3": ssl.TLSVersion.TLSv1_3}
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.tls_cert, args.tls_key)
    if args.tls_min:
        context.minimum_version = versions[args.tls_min]
    if args.tls_max:
        context.maximum_version = versions[args.tls_max]
    if "1.0" in (args.tls_min, args.tls_max) or "1.1" in (args.tls_min, args.tls_max):
        context.set_ciphers("DEFAULT:@SECLEVEL=0")  # OpenSSL 3 refuses these versions at higher levels
    return context


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--script", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    parser.add_argument("--tls-min", choices=("1.0", "1.1", "1.2", "1.3"))
    parser.add_argument("--tls-max", choices=("1.0", "1.1", "1.2", "1.3"))
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    if bool(args.tls_cert) != bool(args.tls_key):
        parser.error("--tls-cert and --tls-key go together")
    try:
        script = Script(args.script)
    except ScriptError as error:
        print(f"job_server: {error}", file=sys.stderr)
        return 2
    tls = tls_context(args) if args.tls_cert else None
    server = JobServer(("127.0.0.1", args.port), script, RequestLog(args.log), tls)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print(f"PORT {server.server_address[1]}", flush=True)
    try:
        server.serve_forever(poll_interval=0.1)
    except (KeyboardInterrupt, SystemExit):
        pass
    finally:
        server.stopping.set()
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
