#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into tests/fuzz/<target>/corpus/seed-<n>.

The seeds are committed; run this again after changing it. Inputs that libFuzzer found and that are kept as
regression cases live beside them under other names and are left alone.
"""
import base64
import io
import os
import struct
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))


def i32(value):
    return struct.pack("<i", value)


def single(content, record, after=b""):
    return b"cpj\x02" + i32(len(content)) + i32(len(content) + len(record)) + content + record + after


def group(jobs, after=b""):
    index, data = b"", b""
    for content, record in jobs:
        data += i32(len(content)) + content + record
        index += i32(len(data))
    return b"cpjg\x02" + i32(len(jobs)) + index + data + after


def zip_of(members):
    """members: (name, bytes, unix mode or None, compression)."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        for name, data, mode, compression in members:
            info = zipfile.ZipInfo(name)
            info.compress_type = compression
            if mode is not None:
                info.create_system = 3
                info.external_attr = mode << 16
            archive.writestr(info, data)
    return out.getvalue()


STORED, DEFLATED = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED

b64 = lambda text: base64.b64encode(text).decode()


def trailer(fields):
    body = "|".join(fields) + "|"
    length = len(body)
    # The length counts its own digits too.
    while len(body) + len(str(length)) != length:
        length = len(body) + len(str(length))
    return (body + str(length)).encode()


SEEDS = {
    "percent_decode": [b"abc", b"%41%42", b"%4", b"%", b"a%%20b", b"%0D%0Ax", b"%\r\nnext", b"%zz+%2B"],
    "dispatcher_words": [
        b"korvalenvi:zeltping",
        b'korvalenvi:-getPrinters:http%3A%2F%2Fh%2Fp "quoted ""word""" -about',
        b"korvalenvi:-proxyHost:h -proxyPort:8080 zeltping",
        b"korvalenvi:http%3A%2F%2F127.0.0.1%2Fjob",
        b"-proxyHost:host\x00-proxyPort:80\x00korvalenvi:http://h/j",
        b"-update:x\x00-getZeltVersion:http://h/v",
        b' "unterminated',
    ],
    "job_container": [
        single(b"%PDF-1.4 job", b"P;printer", b"after"),
        single(b"", b""),
        group([(b"first", b"R1"), (b"", b"R2"), (b"third job", b"record 3")], b"tail"),
        group([]),
        b"cpjg\x02" + i32(2) + i32(11) + i32(400) + i32(3) + b"abcrrrr" + i32(0),
        b"cpj\x02" + i32(-1) + i32(5) + b"abcd",
        b"cpjg\x02" + i32(0x7FFFFFFF) + b"xxxx",
    ],
    "record_fields": [b"1|Printer|2", b'"a|b"|c|', b'"x""y"rest|z', b"  -42", b"+7", b"-", b"2147483648",
                      b"|||", b'"open'],
    "single_file_name": [b"report.pdf|%PDF-1.4", b"PFC=3report_PRINT_TO_OfficeBACKSLASHCHARq.pdf|x",
                         b"../../etc/passwd|x", b"..|x", b".|x", b"a\\b/c.TXT|text", b"PFC=|x",
                         b"PFC=99999999999|x", b"DEL=F_PRINT_TO_Default.wpdf|x", b"|empty name"],
    "zip_extract": [
        zip_of([("a.txt", b"hello", None, DEFLATED), ("sub/b.wpdf", b"%PDF", None, STORED)]),
        zip_of([("folder/", b"", 0o40755, STORED), ("folder/x.txt", b"x", 0o100644, STORED)]),
        zip_of([("../evil.txt", b"evil", None, STORED)]),
        zip_of([("/abs.txt", b"abs", None, STORED)]),
        zip_of([("a\\..\\..\\evil.txt", b"evil", None, STORED)]),
        zip_of([("link", b"/etc/passwd", 0o120777, STORED), ("link/through.txt", b"x", None, STORED)]),
        zip_of([("bomb.bin", b"\0" * 300000, None, DEFLATED)]),
        zip_of([("same", b"one", None, STORED), ("same/", b"", None, STORED)]),
        zip_of([(f"m{i}", b"", None, STORED) for i in range(70)]),
    ],
    "enc_metadata": [
        ("|".join([b64(b"k" * 128)] * 4)).encode(),
        ("%7C".join([b64(b"k" * 128)] * 4) + "; Path=/; HttpOnly").encode(),
        b"a|b|c",
        b"====|\n\r|%zz|@@@@|extra",
        b"x" * 16385,
    ],
    "base64": [b"", b"QQ==", b"QUI=", b"QUJD", b"QQ", b"Q", b"QU\r\nJD", b"QR==", b"=QQ=", b"Q===", b"!!!"],
    "pdf_trailer": [
        b"%PDF-1.4 body" + trailer(["1", "0", "1-3,5", "0", "90", "N", "1", "D", "1", "0", "2"]),
        b"%PDF" + trailer(["0", "1", "A", "1", "0", b64(b"secret"), "0", b64(b"Turn the pages"), "0", "1", "0"]),
        b"body|x|99999999999999999999",
        b"body|1|2|3|40",
        b"no trailer",
        b"%PDF" + trailer(["1"] * 11).replace(b"|90|", b"|x|"),
    ],
    "page_list": [b"", b"A", b"1-3,7,2", b"5-1", b"1-2000000000", b"x,1-", b"-3", b"+2, 3"],
    "text_header": [
        b"0|1|Sans|10.5|1|0|1|0|#ff0000|0.5|0.5|0.5|0.5",
        b'1|3|"Mono ""Bold"""|12|0|0|0|0|abc|1|1|1|1|extra',
        b"0|x|Sans|1e400|0|0|0|0|0|0|0|0|0",
        b"0|2|Sans|2147483648|0|0|0|0|0|0|0|0|0",
        b"+1.5", b"nan", b"-0.5", b"|",
    ],
    "hex_color": [b"#ff8000", b"ff8000", b"#f80", b"f80", b"#ff800", b"#gg0000", b"#ff8000 rest", b"", b"#"],
    "jpeg_frame": [
        b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"
        b"\xff\xc4\x00\x04\x00\x00\xff\xc0\x00\x11\x08\x02\x58\x03\x20\x03" + b"\x00" * 9,
        b"\xff\xd8\xff\xff\xc2\x00\x0b\x08\x00\x01\x00\x01\x01\x01\x11\x00",
        b"\xff\xd8\xff\xd0\xff\xe1\xff\xff",
        b"\xff\xd8\xff\xda\x00\x02",
    ],
}


def main():
    for target, seeds in SEEDS.items():
        folder = os.path.join(HERE, target, "corpus")
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(folder):
            if name.startswith("seed-"):
                os.remove(os.path.join(folder, name))
        for number, seed in enumerate(seeds, 1):
            with open(os.path.join(folder, f"seed-{number:02d}"), "wb") as out:
                out.write(seed)


if __name__ == "__main__":
    main()
