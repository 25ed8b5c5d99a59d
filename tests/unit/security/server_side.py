#!/usr/bin/python3
"""The server's side of the key exchange, written independently of the client's code.

public-pem XML_FILE    the client's public-key text (XML key-value form) as a PEM public key for openssl;
                       refuses a text that is not exactly the form the server accepts
signing-key PEM_FILE [--d-last] [--indent]
                       an RSA private key (PEM, as openssl genrsa writes it) in the XML key-value form
unquote TEXT           a percent-encoded query value as the server reads it
"""
import base64
import re
import sys
import urllib.parse

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import rsa

PUBLIC_FORM = re.compile(
    r"<RSAKeyValue><Modulus>([A-Za-z0-9+/]+={0,2})</Modulus>"
    r"<Exponent>([A-Za-z0-9+/]+={0,2})</Exponent></RSAKeyValue>")


def strict_number(text):
    raw = base64.b64decode(text, validate=True)
    if base64.b64encode(raw).decode() != text:
        sys.exit("not canonical base64: " + text)
    if raw[0] == 0:
        sys.exit("number with a leading zero byte")
    return int.from_bytes(raw, "big")


def public_pem(xml_file):
    with open(xml_file, encoding="ascii") as f:
        text = f.read()
    match = PUBLIC_FORM.fullmatch(text)
    if match is None:
        sys.exit("not the public-key form: " + text)
    numbers = rsa.RSAPublicNumbers(strict_number(match.group(2)), strict_number(match.group(1)))
    pem = numbers.public_key().public_bytes(serialization.Encoding.PEM,
                                             serialization.PublicFormat.SubjectPublicKeyInfo)
    sys.stdout.write(pem.decode())


def b64_number(value):
    return base64.b64encode(value.to_bytes((value.bit_length() + 7) // 8, "big")).decode()


def signing_key(pem_file, options):
    with open(pem_file, "rb") as f:
        key = serialization.load_pem_private_key(f.read(), password=None)
    private = key.private_numbers()
    public = private.public_numbers
    members = {
        "Modulus": public.n, "Exponent": public.e, "D": private.d, "P": private.p, "Q": private.q,
        "DP": private.dmp1, "DQ": private.dmq1, "InverseQ": private.iqmp,
    }
    order = ["Modulus", "Exponent", "D", "P", "Q", "DP", "DQ", "InverseQ"]
    if "--d-last" in options:
        order = ["Modulus", "Exponent", "P", "Q", "DP", "DQ", "InverseQ", "D"]
    gap = "\n  " if "--indent" in options else ""
    body = "".join(f"{gap}<{name}>{b64_number(members[name])}</{name}>" for name in order)
    end = "\n" if gap else ""
    sys.stdout.write(f"<RSAKeyValue>{body}{end}</RSAKeyValue>{end}")


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "public-pem":
        public_pem(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == "signing-key":
        signing_key(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) == 3 and sys.argv[1] == "unquote":
        sys.stdout.write(urllib.parse.unquote(sys.argv[2]))
    else:
        sys.exit(__doc__)
