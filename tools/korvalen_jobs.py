#!/usr/bin/python3
"""Builds the print jobs that the korvalen client downloads: the job container, printer records, content
forms, file-name instructions, options trailers, text headers and the encryption exchange.

A web application's server can use this module as it is (Python 3 standard library plus `cryptography`),
or read it as the executable form of docs/web-developers.md.

Command line:
    korvalen_jobs.py make-signing-key DIR
        makes an installation signing key: DIR/signing-key.xml (the private key in the XML key-value form
        the client reads, for /etc/korvalen/signing-key.xml) and DIR/signing-public.pem (the public half,
        which the server keeps to check the client's key)
"""
import base64
import io
import os
import re
import struct
import sys
import zipfile

from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes, padding, serialization
from cryptography.hazmat.primitives.asymmetric import padding as rsa_padding
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC

# --- printer records ---------------------------------------------------------------------------------------

KIND_DEFAULT, KIND_INSTALLED, KIND_PORT, KIND_SERIAL, KIND_NETWORK, KIND_DIALOG = range(6)


def _field(text):
    """One "|"-separated field; a field holding "|" or starting with a double quote travels quoted."""
    if "|" in text or text.startswith('"'):
        return '"' + text.replace('"', '""') + '"'
    return text


def _fields(values):
    return "|".join(_field(str(v)) for v in values)


def default_printer():
    return bytes([KIND_DEFAULT])


def installed_printer(name, fallback=False, tray="def", paper="def", duplex=0):
    """An installed printer by its exact name ("default" for the system default printer).

    fallback: print on the default printer when `name` is not installed; tray: a tray name or "def";
    paper: a paper name, custom_paper(...) or "def"; duplex: 0 leave alone, 1 one-sided, 2 long edge,
    3 short edge (the printer's stored default is put back after the job)."""
    text = _fields([name, "1" if fallback else "0", tray, paper, duplex])
    return bytes([KIND_INSTALLED]) + text.encode("utf-8")


def custom_paper(width_inches, height_inches):
    """The paper field of a custom page size, in inches ("." is the decimal mark)."""
    return f"PW={width_inches:g};PH={height_inches:g}"


def port(path):
    """A device path written to directly (a printer device, a file)."""
    return bytes([KIND_PORT]) + os.fsencode(path)


def serial_port(name, baud=9600, data_bits=8, handshake=0, parity=0, stop_bits=0):
    return bytes([KIND_SERIAL]) + _fields([name, baud, data_bits, handshake, parity, stop_bits]).encode("latin-1")


def network_printer(host, tcp_port=9100):
    """A printer that takes raw data on a TCP port."""
    return bytes([KIND_NETWORK]) + _fields([host, "", tcp_port]).encode("latin-1")


def print_dialog():
    """The printer the user picks in the print dialog."""
    return bytes([KIND_DIALOG])


# --- content forms and file names --------------------------------------------------------------------------


def raw(data, copies=None):
    """Printer commands sent as they are; `copies` adds the "PCC=" prefix that repeats them."""
    data = data.encode("utf-8") if isinstance(data, str) else data
    return (f"PCC={copies}|".encode() if copies else b"") + data


def file_name(name, copies=None, print_to=None, keep=False):
    """A job file name with its instructions: "PFC=" copies, "DEL=F" keep the file, "_PRINT_TO_" printer
    (file groups only; "Default" is the system default printer). `name` ends with the extension that
    chooses the document path (.wtxt, .wpdf, .wtif, .wdoc, .wxls, an image, anything else)."""
    stem, dot, extension = name.rpartition(".")
    if not dot:
        stem, extension = name, ""
    if copies is not None:
        stem = f"PFC={int(copies)}" + stem
    if keep:
        stem += "DEL=F"
    if print_to is not None:
        stem += "_PRINT_TO_" + print_to.replace("\\", "BACKSLASHCHAR")
    return stem + (("." + extension) if dot else "")


def single_file(name, data):
    """One file: "qvbPF:" name "|" bytes. The name must not hold "|"."""
    name_bytes = name.encode("utf-8") if isinstance(name, str) else name
    if b"|" in name_bytes:
        raise ValueError("a single file's name cannot hold '|'")
    return b"qvbPF:" + name_bytes + b"|" + data


def file_group(files):
    """Several files, printed in the order of their names (case ignored): "qvbPFG:" and a ZIP archive."""
    archive = io.BytesIO()
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in files:
            z.writestr(name, data)
    return b"qvbPFG:" + archive.getvalue()


# --- job container -----------------------------------------------------------------------------------------


def single_job_container(content, record):
    """"cpj", version 2, content length, content+record length, content, record."""
    return b"cpj" + bytes([2]) + struct.pack("<ii", len(content), len(content) + len(record)) + content + record


def job_container(jobs):
    """"cpjg", version 2, the number of jobs, the end of each job, then each job: its content length, its
    content and its printer record. `jobs` is a list of (content, record)."""
    parts, ends, total = [], [], 0
    for content, record in jobs:
        part = struct.pack("<i", len(content)) + content + record
        parts.append(part)
        total += len(part)
        ends.append(total)
    index = b"".join(struct.pack("<i", end) for end in ends)
    return b"cpjg" + bytes([2]) + struct.pack("<i", len(jobs)) + index + b"".join(parts)


# --- document files ----------------------------------------------------------------------------------------

DEFAULT_PROMPT = "D"


def options_trailer(fields):
    """"f0|f1|...|L", L being the byte length of the whole trailer, its own digits included."""
    body = "|".join(str(f) for f in fields).encode("utf-8") + b"|"
    length = len(body) + 1
    while len(body) + len(str(length)) != length:
        length = len(body) + len(str(length))
    return body + str(length).encode()


def _flag(value):
    return "1" if value else "0"


def _b64(data):
    data = data.encode("utf-8") if isinstance(data, str) else data
    return base64.b64encode(data).decode("ascii")


def _prompt(message):
    return DEFAULT_PROMPT if message is None else _b64(message)


def pdf_job_file(pdf, grayscale=False, annotations=False, pages="A", reverse=False, rotation=0,
                 password_field="N", manual_duplex=False, duplex_message=None, auto_rotate=False,
                 auto_center=False, fit_to_page=False):
    """A ".wpdf" file: the PDF followed by its eleven-field trailer. `password_field` is "N" or the value
    of password_field(...); `pages` is "A" or a list such as "1,3-5"; `rotation` counts quarter turns
    clockwise (0-3); `duplex_message` None keeps the client's own prompt."""
    return pdf + options_trailer([
        _flag(grayscale), _flag(annotations), pages, _flag(reverse), int(rotation), password_field,
        _flag(manual_duplex), _prompt(duplex_message), _flag(auto_rotate), _flag(auto_center),
        1 if fit_to_page else 0])


def tiff_job_file(image, grayscale=False, pages="A", reverse=False, rotation=0, manual_duplex=False,
                  duplex_message=None, auto_rotate=False, auto_center=False, fit_to_page=False):
    """A ".wtif" file: a (multi-page) image followed by its nine-field trailer."""
    return image + options_trailer([
        _flag(grayscale), pages, _flag(reverse), int(rotation), _flag(manual_duplex), _prompt(duplex_message),
        _flag(auto_rotate), _flag(auto_center), 1 if fit_to_page else 0])


def word_job_file(document, pages="A", reverse=False, password_field="N", manual_duplex=False,
                  duplex_message=None):
    """A ".wdoc" file: the Word document followed by its five-field trailer."""
    return document + options_trailer([pages, _flag(reverse), password_field, _flag(manual_duplex),
                                       _prompt(duplex_message)])


def excel_job_file(workbook, from_page=0, to_page=0, password_field="N"):
    """A ".wxls" file: the workbook followed by its three-field trailer."""
    return workbook + options_trailer([int(from_page), int(to_page), password_field])


LEFT, CENTRE, RIGHT, JUSTIFIED, AS_IS = 0, 1, 2, 3, 4


def text_job_file(paragraphs, landscape=False, layout=LEFT, font="DejaVu Sans", size=10, bold=False,
                  italic=False, underline=False, strike_out=False, colour="#000000", margins=(1, 1, 1, 1)):
    """A ".wtxt" file: a header line, then one paragraph per line (UTF-8). `margins` are left, top, right,
    bottom in inches; `colour` is "#rrggbb" or "#rgb"."""
    header = _fields(["1" if landscape else "0", layout, font, f"{size:g}", _flag(bold), _flag(italic),
                      _flag(underline), _flag(strike_out), colour] + [f"{m:g}" for m in margins])
    return "\r\n".join([header] + list(paragraphs)).encode("utf-8") + b"\r\n"


def image_file_name(name, width=None, height=None, left=None, top=None, orientation=None):
    """An image's file name with its placement keys (inches; orientation "L" or "P")."""
    stem, dot, extension = name.rpartition(".")
    keys = ""
    for key, value in (("PW=", width), ("PH=", height), ("PX=", left), ("PY=", top)):
        if value is not None:
            keys += f"{key}{value:g}_"
    if orientation is not None:
        keys += f"PO={orientation}_"
    return keys + stem + dot + extension


# --- encryption exchange -----------------------------------------------------------------------------------

_PUBLIC_KEY_TEXT = re.compile(
    r"<RSAKeyValue><Modulus>([A-Za-z0-9+/]+={0,2})</Modulus>"
    r"<Exponent>([A-Za-z0-9+/]+={0,2})</Exponent></RSAKeyValue>")


class KeyRefused(Exception):
    """The client's key parameters are missing, malformed or not signed by the installation's key."""


def _number(text):
    return int.from_bytes(base64.b64decode(text, validate=True), "big")


class ClientKey:
    """The public key a client sent with its job request, checked against the installation's signing key."""

    def __init__(self, public_key_text, signature_text, signing_public_key):
        match = _PUBLIC_KEY_TEXT.fullmatch(public_key_text)
        if match is None:
            raise KeyRefused("the public key is not in the XML key-value form")
        try:
            signature = base64.b64decode(signature_text, validate=True)
            signing_public_key.verify(signature, public_key_text.encode("ascii"), rsa_padding.PKCS1v15(),
                                      hashes.SHA1())
        except (InvalidSignature, ValueError) as error:
            raise KeyRefused("the signature of the public key does not verify") from error
        self.text = public_key_text
        self.key = rsa.RSAPublicNumbers(_number(match.group(2)), _number(match.group(1))).public_key()

    @classmethod
    def from_query(cls, query, signing_public_key):
        """From the raw query of the job request ("...&qvb_pub_key_base64=...&qvb_pub_key_signature_base64=...")."""
        values = parse_query(query)
        if "qvb_pub_key_base64" not in values or "qvb_pub_key_signature_base64" not in values:
            raise KeyRefused("the request carries no public key")
        try:
            text = base64.b64decode(values["qvb_pub_key_base64"], validate=True).decode("ascii")
        except (ValueError, UnicodeDecodeError) as error:
            raise KeyRefused("the public key parameter is not base64 text") from error
        return cls(text, values["qvb_pub_key_signature_base64"], signing_public_key)

    def encrypt_block(self, plain):
        """RSAES-PKCS1-v1_5 for the client's key: one block, at most 117 bytes of plain text (1024 bits)."""
        plain = plain.encode("utf-8") if isinstance(plain, str) else plain
        return self.key.encrypt(plain, rsa_padding.PKCS1v15())

    def encrypt_field(self, plain):
        return base64.b64encode(self.encrypt_block(plain)).decode("ascii")


class FileEncryption:
    """The AES parameters of one encrypted job: every file of it is encrypted with the same key, and the
    parameters travel in the "qvb_enc_metadata" cookie, each encrypted for the client's key."""

    def __init__(self, passphrase=None, salt=None, iv=None, iterations=10000):
        self.passphrase = passphrase if passphrase is not None else base64.b64encode(os.urandom(24))
        self.salt = salt if salt is not None else os.urandom(8)
        self.iv = iv if iv is not None else os.urandom(16)
        self.iterations = iterations
        kdf = PBKDF2HMAC(algorithm=hashes.SHA1(), length=32, salt=self.salt, iterations=iterations)
        self._key = kdf.derive(self.passphrase)

    def cookie_value(self, client_key):
        """base64(RSA(pass phrase)) "|" base64(RSA(salt)) "|" base64(RSA(IV)) "|" base64(RSA(iterations))."""
        return "|".join(client_key.encrypt_field(v)
                        for v in (self.passphrase, self.salt, self.iv, str(self.iterations)))

    def encrypt_file(self, data):
        """AES-256-CBC with PKCS #7 padding under the PBKDF2-HMAC-SHA1 key; no header, no trailer."""
        padder = padding.PKCS7(128).padder()
        padded = padder.update(data) + padder.finalize()
        encryptor = Cipher(algorithms.AES(self._key), modes.CBC(self.iv)).encryptor()
        return encryptor.update(padded) + encryptor.finalize()


def password_field(password, client_key=None):
    """The password field of a PDF, Word or Excel trailer: base64 of the password, or, when the job asked
    for encrypted passwords, base64 of the password encrypted for the client's key. None gives "N"."""
    if password is None:
        return "N"
    if client_key is None:
        return _b64(password)
    return client_key.encrypt_field(password)


def parse_query(query):
    """The parameters of a raw query, percent-decoded; "+" stays "+" (the printer list is bare base64)."""
    from urllib.parse import unquote_to_bytes
    values = {}
    for part in query.split("&"):
        name, _, value = part.partition("=")
        values.setdefault(unquote_to_bytes(name).decode("utf-8", "replace"),
                          unquote_to_bytes(value).decode("utf-8", "replace"))
    return values


def wants_encryption(query):
    """What the job URL asks for: (files encrypted, passwords encrypted), as the client reads its query."""
    lower = query.lower()
    return "encrypt=true" in lower, "encryptpassword=true" in lower


# --- installation signing key ------------------------------------------------------------------------------


def _b64_number(value):
    return base64.b64encode(value.to_bytes((value.bit_length() + 7) // 8, "big")).decode("ascii")


def signing_key_xml(private_key):
    """The private key in the XML key-value form the client reads from its signing-key file."""
    private = private_key.private_numbers()
    public = private.public_numbers
    members = [("Modulus", public.n), ("Exponent", public.e), ("D", private.d), ("P", private.p),
               ("Q", private.q), ("DP", private.dmp1), ("DQ", private.dmq1), ("InverseQ", private.iqmp)]
    return "<RSAKeyValue>" + "".join(f"<{n}>{_b64_number(v)}</{n}>" for n, v in members) + "</RSAKeyValue>"


def load_public_key(pem_file):
    with open(pem_file, "rb") as f:
        return serialization.load_pem_public_key(f.read())


def make_signing_key(folder):
    key = rsa.generate_private_key(public_exponent=65537, key_size=1024)
    os.makedirs(folder, exist_ok=True)
    private_file = os.path.join(folder, "signing-key.xml")
    with open(os.open(private_file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as f:
        f.write(signing_key_xml(key))
    with open(os.path.join(folder, "signing-public.pem"), "wb") as f:
        f.write(key.public_key().public_bytes(serialization.Encoding.PEM,
                                              serialization.PublicFormat.SubjectPublicKeyInfo))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "make-signing-key":
        make_signing_key(sys.argv[2])
    else:
        sys.exit(__doc__)
