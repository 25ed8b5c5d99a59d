#!/usr/bin/python3
"""A reference job server for the korvalen client: what a web application's server does, in one file.

    korvalen_job_server.py --jobs CATALOG.json [--signing-public-key PEM] [--log FILE.jsonl]
                           [--port N] [--tls-cert CERT --tls-key KEY]

It listens on 127.0.0.1 (a free port unless --port), prints "PORT <n>" when ready and ends on SIGTERM.

    GET  /ping?zeltping=1&zeltVer=<version>            the ping: answered 200, version logged
    GET  /version?x=1&zeltVer=<version>                the version report: the same
    GET  /printers?x=1&printers=<base64>               the printer names, "|"-separated, logged as a list
    POST /printers-info?x=1&printersInfo               form field printersInfoContent: base64 of the JSON
                                                       printer details, logged as JSON
    GET  /job/<name>?...[&encrypt=true][&encryptPassword=true]
                                                       the job <name> of the catalog, built for this request;
                                                       with encryption the client's key must carry a valid
                                                       signature of the installation's key (else 403)

Every request is appended to the log as one JSON line (what the client sent, decoded).

The catalog (docs/web-developers.md has examples):
    {"jobs": {"<name>": <job> | [<job>, ...]}}     one job: a "cpj" container; a list: a "cpjg" group
    <job>     {"printer": <printer>, "raw": "<text>" | "raw_base64": "..." [, "copies": n]}
              {"printer": <printer>, "file": <file>}            one file ("qvbPF:")
              {"printer": <printer>, "files": [<file>, ...]}    a ZIP group ("qvbPFG:")
    <printer> {"kind": "default"} | {"kind": "dialog"}
              {"kind": "installed", "name": "...", "fallback": false, "tray": "def", "paper": "def",
               "custom_paper": [8.5, 11], "duplex": 0}
              {"kind": "port", "path": "/dev/usb/lp0"} | {"kind": "network", "host": "...", "port": 9100}
              {"kind": "serial", "name": "/dev/ttyS0", "baud": 9600, "data_bits": 8, "handshake": 0,
               "parity": 0, "stop_bits": 0}
    <file>    {"name": "report.wpdf", "copies": n, "keep": false, "print_to": "printer" (groups only),
               the bytes: "path" (relative to the catalog) | "text" | "base64" | "text_document": {...},
               the options of its kind: "pdf": {...} | "tiff": {...} | "word": {...} | "excel": {...},
               "placement": {...} (images)}
              The option objects take the keyword arguments of pdf_job_file, tiff_job_file, word_job_file,
              excel_job_file, text_job_file and image_file_name in korvalen_jobs.py; "password" is the plain
              document password, encrypted for the client when the request asks for it.
"""
import argparse
import base64
import json
import os
import signal
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import korvalen_jobs as kj  # noqa: E402

# The document paths that decrypt their file; Word, Excel and files for the spooler travel as they are.
DECRYPTED_EXTENSIONS = {".wtxt", ".wpdf", ".wtif", ".png", ".jpg", ".jpeg", ".gif", ".bmp", ".tif", ".tiff",
                        ".webp", ".pcx", ".tga", ".ppm", ".pgm", ".pbm", ".ico", ".psd", ".exr", ".hdr"}


class JobError(Exception):
    pass


def printer_record(spec):
    kind = spec.get("kind", "default")
    if kind == "default":
        return kj.default_printer()
    if kind == "dialog":
        return kj.print_dialog()
    if kind == "installed":
        paper = spec.get("paper", "def")
        if "custom_paper" in spec:
            paper = kj.custom_paper(*spec["custom_paper"])
        return kj.installed_printer(spec["name"], spec.get("fallback", False), spec.get("tray", "def"), paper,
                                    spec.get("duplex", 0))
    if kind == "port":
        return kj.port(spec["path"])
    if kind == "network":
        return kj.network_printer(spec["host"], spec.get("port", 9100))
    if kind == "serial":
        return kj.serial_port(spec["name"], spec.get("baud", 9600), spec.get("data_bits", 8),
                              spec.get("handshake", 0), spec.get("parity", 0), spec.get("stop_bits", 0))
    raise JobError(f"unknown printer kind {kind!r}")


class JobBuilder:
    """Builds the container of one catalog entry for one request."""

    def __init__(self, folder, client_key=None, encrypt_files=False, encrypt_passwords=False):
        self.folder = folder
        self.client_key = client_key
        self.password_key = client_key if encrypt_passwords else None
        self.encryption = kj.FileEncryption() if encrypt_files else None

    def file_bytes(self, spec):
        if "path" in spec:
            with open(os.path.join(self.folder, spec["path"]), "rb") as f:
                return f.read()
        if "text" in spec:
            return spec["text"].encode("utf-8")
        if "base64" in spec:
            return base64.b64decode(spec["base64"])
        if "text_document" in spec:
            options = dict(spec["text_document"])
            return kj.text_job_file(options.pop("paragraphs"), **options)
        raise JobError(f"file {spec.get('name')!r} has no bytes")

    def with_options(self, spec, data):
        for kind, build in (("pdf", kj.pdf_job_file), ("tiff", kj.tiff_job_file), ("word", kj.word_job_file),
                            ("excel", kj.excel_job_file)):
            if kind in spec:
                options = dict(spec[kind])
                if kind != "tiff":
                    options["password_field"] = kj.password_field(options.pop("password", None),
                                                                  self.password_key)
                return build(data, **options)
        return data

    def file(self, spec, in_group):
        name = spec["name"]
        if "placement" in spec:
            name = kj.image_file_name(name, **spec["placement"])
        name = kj.file_name(name, spec.get("copies"), spec.get("print_to") if in_group else None,
                            spec.get("keep", False))
        data = self.with_options(spec, self.file_bytes(spec))
        if self.encryption is not None and os.path.splitext(name)[1].lower() in DECRYPTED_EXTENSIONS:
            data = self.encryption.encrypt_file(data)
        return name, data

    def job(self, spec):
        if "raw" in spec or "raw_base64" in spec:
            data = spec["raw"].encode("utf-8") if "raw" in spec else base64.b64decode(spec["raw_base64"])
            content = kj.raw(data, spec.get("copies"))
        elif "file" in spec:
            content = kj.single_file(*self.file(spec["file"], in_group=False))
        elif "files" in spec:
            content = kj.file_group([self.file(f, in_group=True) for f in spec["files"]])
        else:
            raise JobError("a job needs raw, file or files")
        return content, printer_record(spec.get("printer", {}))

    def container(self, entry):
        if isinstance(entry, list):
            return kj.job_container([self.job(j) for j in entry])
        return kj.single_job_container(*self.job(entry))

    def cookie(self):
        return None if self.encryption is None else self.encryption.cookie_value(self.client_key)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "KorvalenReferenceServer/1"

    def log_message(self, *args):
        pass

    def record(self, entry):
        entry.update({"time": time.time(), "method": self.command, "path": self.url.path})
        with self.server.log_lock:
            if self.server.log_file:
                with open(self.server.log_file, "a", encoding="utf-8") as f:
                    f.write(json.dumps(entry) + "\n")

    def answer(self, status, body=b"", content_type="text/plain; charset=utf-8", cookies=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for cookie in cookies:
            self.send_header("Set-Cookie", cookie)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.url = urllib.parse.urlsplit(self.path)
        query = kj.parse_query(self.url.query)
        path = self.url.path
        if path.startswith("/ping") or path.startswith("/version"):
            kind = "ping" if path.startswith("/ping") else "version"
            self.record({"kind": kind, "version": query.get("zeltVer")})
            return self.answer(200, b"OK")
        if path.startswith("/printers"):
            names = base64.b64decode(query.get("printers", "")).decode("utf-8")
            self.record({"kind": "printers", "printers": names.split("|") if names else []})
            return self.answer(200, b"OK")
        if path.startswith("/job/"):
            return self.job(path[len("/job/"):], self.url.query)
        self.record({"kind": "unknown"})
        return self.answer(404, b"unknown path")

    def do_POST(self):
        self.url = urllib.parse.urlsplit(self.path)
        length = int(self.headers.get("Content-Length", "0"))
        form = urllib.parse.parse_qs(self.rfile.read(length).decode("ascii", "replace"))
        if self.url.path.startswith("/printers-info"):
            content = form.get("printersInfoContent", [""])[0]
            self.record({"kind": "printers-info", "printers": json.loads(base64.b64decode(content))})
            return self.answer(200, b"OK")
        self.record({"kind": "unknown"})
        return self.answer(404, b"unknown path")

    def job(self, name, query):
        entry = self.server.catalog.get(urllib.parse.unquote(name))
        if entry is None:
            self.record({"kind": "job", "name": name, "refused": "no such job"})
            return self.answer(404, b"no such job")
        encrypt_files, encrypt_passwords = kj.wants_encryption(query)
        client_key = None
        if encrypt_files or encrypt_passwords:
            try:
                if self.server.signing_public_key is None:
                    raise kj.KeyRefused("this server has no signing public key (--signing-public-key)")
                client_key = kj.ClientKey.from_query(query, self.server.signing_public_key)
            except kj.KeyRefused as refused:
                self.record({"kind": "job", "name": name, "refused": str(refused)})
                return self.answer(403, str(refused).encode())
        builder = JobBuilder(self.server.catalog_folder, client_key, encrypt_files, encrypt_passwords)
        try:
            body = builder.container(entry)
        except (JobError, KeyError, OSError, ValueError) as error:
            self.record({"kind": "job", "name": name, "refused": f"cannot build: {error}"})
            return self.answer(500, str(error).encode())
        cookie = builder.cookie()
        self.record({"kind": "job", "name": name, "bytes": len(body), "encrypted_files": encrypt_files,
                     "encrypted_passwords": encrypt_passwords, "key_verified": client_key is not None})
        self.answer(200, body, "application/octet-stream",
                    [f"qvb_enc_metadata={urllib.parse.quote(cookie, safe='')}; Path=/"] if cookie else [])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--jobs", required=True)
    parser.add_argument("--signing-public-key")
    parser.add_argument("--log")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    args = parser.parse_args()

    with open(args.jobs, encoding="utf-8") as f:
        catalog = json.load(f)["jobs"]
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.catalog = catalog
    server.catalog_folder = os.path.dirname(os.path.abspath(args.jobs))
    server.signing_public_key = kj.load_public_key(args.signing_public_key) if args.signing_public_key else None
    server.log_file = args.log
    server.log_lock = threading.Lock()
    if args.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        server.socket = context.wrap_socket(server.socket, server_side=True)

    signal.signal(signal.SIGTERM, lambda *_: threading.Thread(target=server.shutdown).start())
    print(f"PORT {server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
