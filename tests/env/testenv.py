#!/usr/bin/python3
"""Korvalen's shared test environment: real print servers and a test PKI in one folder.

    testenv.py start <dir>    bring everything up (stopping a leftover one in <dir> first)
    testenv.py stop <dir>     end every process that start began; safe to repeat

start brings up, each checked before it counts as up: a private cupsd with the queues of QUEUES below,
a TCP listener per socket queue, an IPP Everywhere printer (with its private D-Bus and Avahi), and a
test PKI. It writes <dir>/env.json and <dir>/env.sh for the tests. Any part that does not come up
ends start with a message and a non-zero status; nothing is skipped.
"""

import grp
import json
import os
import pwd
import shlex
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
from dataclasses import dataclass
from pathlib import Path

ENV_DIR = Path(__file__).resolve().parent
FIXTURES = ENV_DIR.parent / "fixtures"
MARKER = ".korvalen-testenv"
STATE = "state.json"
DAEMON_PATH = "/usr/sbin:/usr/bin:/sbin:/bin"
READY_TIMEOUT = 20.0


@dataclass(frozen=True)
class Queue:
    """One CUPS queue. device: "capture" (our backend), "socket" (a listener of ours) or "everywhere"
    (the IPP Everywhere printer). model: "raw", "everywhere" or a PPD file name in tests/fixtures."""

    name: str
    device: str
    model: str
    default: bool = False


# Add a row to give the tests another queue; its capture folder is <dir>/capture/<name>.
QUEUES = (
    Queue("raw-capture", device="capture", model="raw"),
    Queue("office-600", device="capture", model="office-600.ppd", default=True),
    Queue("label-socket", device="socket", model="raw"),
    Queue("everywhere", device="everywhere", model="everywhere"),
)

REQUIRED_PROGRAMS = (
    "cupsd", "lpadmin", "lpstat", "lp", "ippeveprinter", "ipptool", "dbus-daemon", "dbus-send",
    "avahi-daemon", "unshare", "mount", "openssl",
)


class StartError(Exception):
    pass


# ---------------------------------------------------------------------------------------------------
# Processes: every one is recorded (pid and start time) the moment it exists, so that stop can end it
# even after a start that failed half-way, and never hits an unrelated process that reused the pid.


def process_start_time(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        return None
    if fields[0] in ("Z", "X"):
        return None
    return int(fields[19])


def process_group_members(pgid, not_before):
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if fields[0] not in ("Z", "X") and int(fields[2]) == pgid and int(fields[19]) >= not_before:
            members.append(int(entry))
    return members


class Processes:
    def __init__(self, root):
        self.root = root
        self.lock = threading.Lock()
        self.entries = []
        self.extra_dirs = []  # folders outside root that stop removes

    def spawn(self, name, argv, log_name, env=None):
        """Starts a daemon in its own session (so that its children share its group), output to a log."""
        log_path = self.root / "logs" / log_name
        with open(log_path, "ab") as log:
            process = subprocess.Popen(
                argv, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                env=env or daemon_environment(), start_new_session=True, close_fds=True)
        with self.lock:
            self.entries.append({"name": name, "pid": process.pid,
                                 "start_time": process_start_time(process.pid) or 0,
                                 "log": str(log_path)})
            self.save()
        return process

    def save(self):
        write_json(self.root / STATE, {"processes": self.entries, "extra_dirs": self.extra_dirs})


def daemon_environment(**extra):
    env = {"PATH": DAEMON_PATH, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
    env.update(extra)
    return env


def stop_processes(entries):
    live = []
    for entry in reversed(entries):
        pid, started = entry["pid"], entry["start_time"]
        if process_start_time(pid) == started or process_group_members(pid, started):
            live.append(entry)
            signal_group(entry, signal.SIGTERM)
    deadline = time.monotonic() + 5.0
    while live and time.monotonic() < deadline:
        live = [e for e in live if process_group_members(e["pid"], e["start_time"])]
        time.sleep(0.02)
    for entry in live:
        signal_group(entry, signal.SIGKILL)


def signal_group(entry, signum):
    pid, started = entry["pid"], entry["start_time"]
    if process_start_time(pid) == started:
        targets = [-pid]  # still the leader we started: its whole group
    else:
        targets = process_group_members(pid, started)  # leader gone: what is left of its group
    for target in targets:
        try:
            os.kill(target, signum)
        except ProcessLookupError:
            pass


# ---------------------------------------------------------------------------------------------------
# Small helpers


def write_json(path, value):
    partial = Path(str(path) + ".part")
    partial.write_text(json.dumps(value, indent=2) + "\n")
    os.replace(partial, path)


def free_ports(count):
    """Ports that are free now; the sockets stay open until all are chosen so that none repeats."""
    sockets = []
    try:
        for _ in range(count):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.bind(("127.0.0.1", 0))
            sockets.append(s)
        return [s.getsockname()[1] for s in sockets]
    finally:
        for s in sockets:
            s.close()


def wait_until(what, check, process=None, log=None, timeout=READY_TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if process is not None and process.poll() is not None:
            raise StartError(f"{what}: the process ended with status {process.returncode}{log_tail(log)}")
        if time.monotonic() > deadline:
            raise StartError(f"{what}: not ready after {timeout:.0f} s{log_tail(log)}")
        time.sleep(0.02)


def log_tail(path, lines=15):
    if path is None:
        return ""
    try:
        text = Path(path).read_text(errors="replace").splitlines()[-lines:]
    except OSError:
        return f" (no log at {path})"
    return f"\n--- last lines of {path} ---\n" + "\n".join(text)


def run(argv, env=None, what=None, timeout=30):
    try:
        result = subprocess.run(argv, env=env or daemon_environment(), stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise StartError(f"{what or argv[0]}: no answer after {timeout} s: {shlex.join(argv)}") from None
    if result.returncode != 0:
        raise StartError(f"{what or argv[0]} failed ({result.returncode}): {shlex.join(argv)}\n"
                         f"{result.stdout}{result.stderr}")
    return result.stdout


def can_traverse(path, user):
    """True when `user` may reach `path` through every folder above it (cupsd's filters run as lp)."""
    try:
        account = pwd.getpwnam(user)
    except KeyError:
        raise StartError(f"there is no user {user}, which cupsd runs its filters as") from None
    groups = {account.pw_gid} | {g.gr_gid for g in grp.getgrall() if user in g.gr_mem}
    for folder in [path, *path.parents]:
        info = folder.stat()
        if info.st_uid == account.pw_uid:
            allowed = info.st_mode & stat.S_IXUSR
        elif info.st_gid in groups:
            allowed = info.st_mode & stat.S_IXGRP
        else:
            allowed = info.st_mode & stat.S_IXOTH
        if not allowed:
            return False
    return True


# ---------------------------------------------------------------------------------------------------
# The folder


def prepare_folder(root):
    if root.exists() and any(root.iterdir()) and not (root / MARKER).exists():
        raise StartError(f"{root} exists, is not empty and was not made by testenv.py: refusing to clear it")
    if root.exists():
        shutil.rmtree(root)
    root.mkdir(parents=True)
    root.chmod(0o755)
    (root / MARKER).write_text("made by tests/env/testenv.py; cleared at every start\n")
    for sub in ("logs", "capture", "home"):
        (root / sub).mkdir()
    for queue in QUEUES:
        (root / "capture" / queue.name).mkdir()


def cups_tree(root, processes):
    """Where cupsd's own files live: <dir>/cups, unless user lp cannot reach it (a private clone folder);
    then a folder under /tmp that <dir>/cups links to, removed again by stop."""
    if can_traverse(root, "lp"):
        tree = root / "cups"
        tree.mkdir()
    else:
        tree = Path(tempfile.mkdtemp(prefix="korvalen-testenv-cups-"))
        (root / "cups").symlink_to(tree)
        processes.extra_dirs.append(str(tree))
        processes.save()
    tree.chmod(0o755)
    return tree


def check_prerequisites():
    if os.geteuid() != 0:
        raise StartError("must run as root: cupsd changes to user lp and our capture backend runs as root")
    missing = [p for p in REQUIRED_PROGRAMS if shutil.which(p, path=DAEMON_PATH) is None]
    if missing:
        raise StartError(f"missing programs: {' '.join(missing)} (run scripts/install-deps.sh)")
    # ippeveprinter keeps running without its PPD and only answers badly: check the files first.
    files = [FIXTURES / "office-600.ppd", *(FIXTURES / q.model for q in QUEUES if q.model.endswith(".ppd")),
             *(ENV_DIR / name for name in ("korvalen-capture", "socket_listener.py", "everywhere_hook.py"))]
    absent = [str(f) for f in files if not f.is_file()]
    if absent:
        raise StartError(f"missing files: {' '.join(absent)}")


# ---------------------------------------------------------------------------------------------------
# cupsd


CUPSD_CONF = """\
LogLevel info
MaxLogSize 0
Listen 127.0.0.1:{port}
Browsing No
BrowseLocalProtocols none
WebInterface No
DefaultAuthType None
DefaultEncryption Never
DefaultShared No
# One failing job must not stop a queue that every later test shares.
ErrorPolicy abort-job
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
"""

CUPS_FILES_CONF = """\
ServerRoot {tree}/etc
RequestRoot {tree}/spool
TempDir {tree}/spool/tmp
CacheDir {tree}/cache
StateDir {tree}/state
ServerBin {tree}/lib
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
AccessLog {logs}/cups-access_log
ErrorLog {logs}/cups-error_log
PageLog {logs}/cups-page_log
Printcap {tree}/printcap
FileDevice Yes
User lp
Group lp
SystemGroup root
"""


def write_cups_config(tree, logs, port):
    for sub in ("etc", "etc/ppd", "spool", "spool/tmp", "cache", "state", "lib", "lib/backend"):
        (tree / sub).mkdir(mode=0o755)
    (tree / "etc/cupsd.conf").write_text(CUPSD_CONF.format(port=port))
    (tree / "etc/cups-files.conf").write_text(CUPS_FILES_CONF.format(tree=tree, logs=logs))
    (tree / "etc/raw.types").write_text("application/octet-stream\n")
    (tree / "etc/raw.convs").write_text("application/octet-stream\tapplication/vnd.cups-raw\t0\t-\n")
    system = Path("/usr/lib/cups")
    for sub in ("filter", "daemon", "cgi-bin", "driver", "monitor", "notifier"):
        (tree / "lib" / sub).symlink_to(system / sub)
    for backend in (system / "backend").iterdir():
        (tree / "lib/backend" / backend.name).symlink_to(backend)
    # Mode 0700: cupsd runs it as root, so it can write anywhere the tests look.
    capture = tree / "lib/backend/korvalen-capture"
    shutil.copyfile(ENV_DIR / "korvalen-capture", capture)
    capture.chmod(0o700)


def start_cupsd(root, processes, tree, port):
    write_cups_config(tree, root / "logs", port)
    argv = ["cupsd", "-f", "-c", str(tree / "etc/cupsd.conf"), "-s", str(tree / "etc/cups-files.conf")]
    process = processes.spawn("cupsd", argv, "cupsd.out")
    env = client_environment(root, port)
    # lpstat -r exits 0 with cupsd down too: only its text tells.
    wait_until("cupsd", lambda: "is running" in lpstat(env, "-r"), process, root / "logs/cups-error_log")
    return process


def client_environment(root, port):
    return daemon_environment(CUPS_SERVER=f"127.0.0.1:{port}", HOME=str(root / "home"))


def lpstat(env, *args):
    result = subprocess.run(["lpstat", *args], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                            text=True, timeout=10)
    return result.stdout


# ---------------------------------------------------------------------------------------------------
# Devices behind the queues


def capture_uri(folder):
    return "korvalen-capture:" + urllib.parse.quote(str(folder))


def start_socket_listener(root, processes, queue):
    folder = root / "capture" / queue.name
    log = f"socket-listener-{queue.name}.log"
    process = processes.spawn(f"socket-listener:{queue.name}",
                              ["/usr/bin/python3", str(ENV_DIR / "socket_listener.py"), str(folder)], log)

    def port():
        for line in (root / "logs" / log).read_text().splitlines():
            if line.startswith("PORT "):
                return int(line.split()[1])
        return None

    return wait_until(f"socket listener for {queue.name}", port, process, root / "logs" / log)


AVAHI_CONF = """\
[server]
use-ipv4=yes
use-ipv6=no
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
"""

DBUS_CONF = """\
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def start_dbus(root, processes):
    folder = root / "dbus"
    folder.mkdir()
    bus_socket = folder / "system_bus_socket"
    (folder / "bus.conf").write_text(DBUS_CONF.format(socket=bus_socket))
    process = processes.spawn("dbus-daemon", ["dbus-daemon", f"--config-file={folder / 'bus.conf'}",
                                              "--nofork", "--print-address=1"], "dbus-daemon.log")
    log = root / "logs/dbus-daemon.log"
    wait_until("dbus-daemon", lambda: "unix:path=" in log.read_text(), process, log)
    return f"unix:path={bus_socket}"


def avahi_has_name(bus):
    argv = ["dbus-send", f"--bus={bus}", "--print-reply", "--dest=org.freedesktop.DBus", "/",
            "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.Avahi"]
    result = subprocess.run(argv, env=daemon_environment(), stdin=subprocess.DEVNULL, capture_output=True,
                            text=True, timeout=10)
    return result.returncode == 0 and "boolean true" in result.stdout


def start_avahi(root, processes, bus):
    conf = root / "dbus/avahi-daemon.conf"
    conf.write_text(AVAHI_CONF)
    # A network namespace of its own keeps its announcements off the real network; a mount namespace
    # with a private /run keeps its pid file and socket apart from any other Avahi on the machine.
    argv = ["unshare", "--net", "--mount", "--", "/usr/bin/python3", str(Path(__file__).resolve()),
            "exec-avahi", str(conf)]
    process = processes.spawn("avahi-daemon", argv, "avahi-daemon.log",
                              env=daemon_environment(DBUS_SYSTEM_BUS_ADDRESS=bus))
    wait_until("avahi-daemon", lambda: avahi_has_name(bus), process, root / "logs/avahi-daemon.log")


def exec_avahi(conf):
    """Runs inside the new namespaces: a private /run, then becomes avahi-daemon."""
    subprocess.run(["mount", "-t", "tmpfs", "tmpfs", "/run"], check=True)
    os.execvp("avahi-daemon", ["avahi-daemon", "-f", conf, "--no-drop-root", "--no-chroot", "--no-rlimits"])


def start_ippeveprinter(root, processes, bus, port):
    spool = root / "ippeveprinter"
    spool.mkdir()
    capture = root / "capture/everywhere"
    # A copy of our own, so that the command runs whatever mode the checkout gave the source file.
    (root / "bin").mkdir(exist_ok=True)
    hook = root / "bin/everywhere-hook"
    shutil.copyfile(ENV_DIR / "everywhere_hook.py", hook)
    hook.chmod(0o755)
    # The PPD gives the printer our office papers, trays and two-sided support (it refuses -2 with -P).
    argv = ["ippeveprinter", "-p", str(port), "-n", "localhost", "-d", str(spool),
            "-P", str(FIXTURES / "office-600.ppd"), "-F", "application/pdf",
            "-c", str(hook), "Korvalen Everywhere"]
    env = daemon_environment(DBUS_SYSTEM_BUS_ADDRESS=bus, KORVALEN_CAPTURE_DIR=str(capture))
    process = processes.spawn("ippeveprinter", argv, "ippeveprinter.log", env=env)
    uri = f"ipp://localhost:{port}/ipp/print"

    def answers():
        result = subprocess.run(["ipptool", "-q", "-T", "2", uri, "get-printer-attributes.test"],
                                env=daemon_environment(), stdin=subprocess.DEVNULL, capture_output=True)
        return result.returncode == 0

    wait_until("ippeveprinter", answers, process, root / "logs/ippeveprinter.log")
    return uri


def start_everywhere_printer(root, processes, port):
    bus = start_dbus(root, processes)
    start_avahi(root, processes, bus)
    return start_ippeveprinter(root, processes, bus, port)


# ---------------------------------------------------------------------------------------------------
# Queues


def add_queue(root, env, tree, queue, device_uri):
    argv = ["lpadmin", "-p", queue.name, "-E", "-v", device_uri]
    if queue.model in ("raw", "everywhere"):
        argv += ["-m", queue.model]
    else:
        argv += ["-P", str(FIXTURES / queue.model)]
    run(argv, env, f"adding queue {queue.name}")
    if queue.model == "everywhere":
        # cupsd makes this PPD in the background; the URI option must wait for it, since with it
        # the PPD is never made, and without it every job waits about a second for the printer.
        ppd = tree / "etc/ppd" / f"{queue.name}.ppd"
        wait_until(f"PPD of queue {queue.name}", ppd.exists, log=root / "logs/cups-error_log")
        device_uri += "?waitjob=false"
        run(["lpadmin", "-p", queue.name, "-E", "-v", device_uri], env, f"setting the URI of {queue.name}")
    return device_uri


def check_queues(root, env):
    printers = lpstat(env, "-p")
    accepting = lpstat(env, "-a")
    for queue in QUEUES:
        if f"printer {queue.name} " not in printers or "disabled" in printer_line(printers, queue.name):
            raise StartError(f"queue {queue.name} is not enabled:\n{printers}{log_tail(root / 'logs/cups-error_log')}")
        if f"{queue.name} accepting requests" not in accepting:
            raise StartError(f"queue {queue.name} does not accept jobs:\n{accepting}")
    default = next(q.name for q in QUEUES if q.default)
    shown = lpstat(env, "-d")
    if f"system default destination: {default}" not in shown:
        raise StartError(f"default destination is not {default}: {shown.strip()}")


def printer_line(listing, name):
    return next((line for line in listing.splitlines() if line.startswith(f"printer {name} ")), "")


# ---------------------------------------------------------------------------------------------------
# Test PKI


CA_EXTENSIONS = "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n"
SERVER_EXTENSIONS = ("basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\n"
                     "extendedKeyUsage=serverAuth\nsubjectAltName={names}\n")
OPENSSL_CA_CONF = """\
[ca]
default_ca = test_ca
[test_ca]
dir = {dir}
database = {dir}/index.txt
new_certs_dir = {dir}/issued
serial = {dir}/serial
default_md = sha256
policy = any
unique_subject = no
copy_extensions = none
[any]
commonName = supplied
"""

# name: (issuing CA, subject alternative names, validity)
SERVER_CERTS = {
    "localhost": ("ca", "DNS:localhost,IP:127.0.0.1", None),
    "wrong-host": ("ca", "DNS:wrong-host.invalid", None),
    "expired": ("ca", "DNS:localhost,IP:127.0.0.1", ("20200101000000Z", "20210101000000Z")),
    "untrusted": ("untrusted-ca", "DNS:localhost,IP:127.0.0.1", None),
}
SYSTEM_BUNDLE = Path("/etc/ssl/certs/ca-certificates.crt")


def openssl(*args, folder):
    run(["openssl", *args], what="openssl", timeout=60, env=daemon_environment(OPENSSL_CONF="/dev/null",
                                                                              RANDFILE=str(folder / ".rnd")))


def make_ca(folder, name, subject):
    ca = folder / name
    ca.mkdir()
    (ca / "issued").mkdir()
    (ca / "index.txt").write_text("")
    (ca / "serial").write_text("1000\n")
    (ca / "ca.cnf").write_text(OPENSSL_CA_CONF.format(dir=ca))
    (ca / "ext.cnf").write_text(CA_EXTENSIONS)
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", str(folder / f"{name}.key"), "-out", str(folder / f"{name}.pem"), "-days", "3650",
            "-subj", f"/CN={subject}", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", folder=folder)


def make_server_cert(folder, name, issuer, names, validity):
    key, csr, cert = folder / f"{name}.key", folder / f"{name}.csr", folder / f"{name}.pem"
    openssl("req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", str(key), "-out", str(csr), "-subj", f"/CN={names.split(',')[0].split(':')[1]}",
            folder=folder)
    ext = folder / issuer / f"{name}.ext"
    ext.write_text(SERVER_EXTENSIONS.format(names=names))
    dates = ["-startdate", validity[0], "-enddate", validity[1]] if validity else ["-days", "3650"]
    # `openssl ca` is the tool that accepts a validity wholly in the past (x509 -days cannot go negative).
    openssl("ca", "-batch", "-notext", "-config", str(folder / issuer / "ca.cnf"), "-cert",
            str(folder / f"{issuer}.pem"), "-keyfile", str(folder / f"{issuer}.key"), "-in", str(csr),
            "-out", str(cert), "-extfile", str(ext), *dates, folder=folder)
    csr.unlink()
    return {"cert": str(cert), "key": str(key)}


def make_pki(root):
    folder = root / "pki"
    folder.mkdir()
    make_ca(folder, "ca", "Korvalen Test CA")
    make_ca(folder, "untrusted-ca", "Korvalen Untrusted Test CA")
    certs = {name: make_server_cert(folder, name, *details) for name, details in SERVER_CERTS.items()}
    bundle = folder / "ca-bundle.pem"
    system = SYSTEM_BUNDLE.read_text() if SYSTEM_BUNDLE.exists() else ""
    bundle.write_text(system + ("\n" if system and not system.endswith("\n") else "") +
                      (folder / "ca.pem").read_text())
    check_pki(folder, certs)
    return {"dir": str(folder), "ca": str(folder / "ca.pem"), "ca_bundle": str(bundle),
            "untrusted_ca": str(folder / "untrusted-ca.pem"), "certs": certs}


def check_pki(folder, certs):
    """Each certificate must fail or pass verification for exactly the reason it was made for."""
    expected = {"localhost": "OK", "wrong-host": "hostname mismatch", "expired": "certificate has expired",
                "untrusted": "unable to get local issuer certificate"}
    for name, files in certs.items():
        argv = ["openssl", "verify", "-CAfile", str(folder / "ca.pem"), "-verify_hostname", "localhost",
                files["cert"]]
        result = subprocess.run(argv, env=daemon_environment(), capture_output=True, text=True, timeout=30)
        text = result.stdout + result.stderr
        if expected[name] not in text:
            raise StartError(f"test certificate {name}: expected '{expected[name]}', openssl said:\n{text}")


# ---------------------------------------------------------------------------------------------------
# start / stop


class Background:
    """Parts that come up on threads beside the main line. A failure anywhere first waits for all of
    them, so that stop never races a part that is still starting processes."""

    def __init__(self):
        self.threads = []
        self.errors = []

    def run(self, what, timings, function, *args):
        outcome = {}

        def body():
            began = time.monotonic()
            try:
                outcome["value"] = function(*args)
            except BaseException as error:  # handed over by the result function
                outcome["error"] = error
                self.errors.append(error)
            timings[what] = round(time.monotonic() - began, 3)

        thread = threading.Thread(target=body, daemon=True)
        thread.start()
        self.threads.append(thread)

        def result():
            thread.join()
            if "error" in outcome:
                raise outcome["error"]
            return outcome["value"]

        return result

    def wait_all(self, reported):
        """Waits for every part; returns the failures other than `reported`, as text."""
        for thread in self.threads:
            thread.join()
        return "".join(f"\nalso: {error}" for error in self.errors if error is not reported)


def timed(what, timings, function, *args):
    began = time.monotonic()
    value = function(*args)
    timings[what] = round(time.monotonic() - began, 3)
    return value


def start(root):
    started = time.monotonic()
    stop(root, quiet=True)
    check_prerequisites()
    prepare_folder(root)
    processes = Processes(root)
    background = Background()
    try:
        tree = cups_tree(root, processes)
        env_json = bring_up(root, processes, tree, background)
    except BaseException as error:
        others = background.wait_all(error)
        stop(root, quiet=True)
        if others and isinstance(error, StartError):
            raise StartError(f"{error}{others}") from None
        raise
    env_json["startup_seconds"]["total"] = round(time.monotonic() - started, 3)
    write_json(root / "env.json", env_json)
    write_env_sh(root / "env.sh", env_json)
    parts = ", ".join(f"{k} {v:.2f} s" for k, v in env_json["startup_seconds"].items())
    print(f"testenv: ready ({parts}); CUPS_SERVER={env_json['cups_server']}; details in {root / 'env.json'}")


def bring_up(root, processes, tree, background):
    timings = {}
    cups_port, ipp_port = free_ports(2)
    pki = background.run("pki", timings, make_pki, root)
    everywhere = background.run("ippeveprinter with dbus and avahi", timings, start_everywhere_printer, root,
                                processes, ipp_port)
    listeners = {q.name: timed(f"listener {q.name}", timings, start_socket_listener, root, processes, q)
                 for q in QUEUES if q.device == "socket"}
    timed("cupsd", timings, start_cupsd, root, processes, tree, cups_port)
    env = client_environment(root, cups_port)
    queues = {}
    began = time.monotonic()
    for queue in QUEUES:
        if queue.device == "capture":
            uri = capture_uri(root / "capture" / queue.name)
        elif queue.device == "socket":
            uri = f"socket://127.0.0.1:{listeners[queue.name]}"
        else:
            uri = everywhere()
        queues[queue.name] = {"device_uri": add_queue(root, env, tree, queue, uri), "model": queue.model,
                              "capture": str(root / "capture" / queue.name)}
        if queue.device == "socket":
            queues[queue.name]["listener_port"] = listeners[queue.name]
    default = next(q.name for q in QUEUES if q.default)
    run(["lpadmin", "-d", default], env, f"making {default} the default")
    check_queues(root, env)
    timings["queues"] = round(time.monotonic() - began, 3)
    pki_files = pki()
    return {
        "dir": str(root),
        "cups_server": f"127.0.0.1:{cups_port}",
        "cups": {"port": cups_port, "server_root": str(tree / "etc"), "ppd_dir": str(tree / "etc/ppd"),
                 "error_log": str(root / "logs/cups-error_log"), "default_queue": default},
        "queues": queues,
        "socket_listener": {"port": next(iter(listeners.values()), 0)},
        "everywhere": {"printer_uri": f"ipp://localhost:{ipp_port}/ipp/print", "port": ipp_port},
        "pki": pki_files,
        "pids": {entry["name"]: entry["pid"] for entry in processes.entries},
        "tools": {"python": "/usr/bin/python3", "job_server": str(ENV_DIR / "job_server.py")},
        "startup_seconds": timings,
    }


def write_env_sh(path, env_json):
    exports = {
        "CUPS_SERVER": env_json["cups_server"],
        "SSL_CERT_FILE": env_json["pki"]["ca_bundle"],
        "KORVALEN_TESTENV": env_json["dir"],
        "KORVALEN_TESTENV_DEFAULT_QUEUE": env_json["cups"]["default_queue"],
        "KORVALEN_TESTENV_SOCKET_PORT": str(env_json["socket_listener"]["port"]),
        "KORVALEN_TESTENV_PRINTER_URI": env_json["everywhere"]["printer_uri"],
        "KORVALEN_TESTENV_CA": env_json["pki"]["ca"],
        "KORVALEN_TESTENV_CA_BUNDLE": env_json["pki"]["ca_bundle"],
        "KORVALEN_TESTENV_UNTRUSTED_CA": env_json["pki"]["untrusted_ca"],
    }
    for name, files in env_json["pki"]["certs"].items():
        key = name.upper().replace("-", "_")
        exports[f"KORVALEN_TESTENV_CERT_{key}"] = files["cert"]
        exports[f"KORVALEN_TESTENV_KEY_{key}"] = files["key"]
    for name, queue in env_json["queues"].items():
        exports[f"KORVALEN_TESTENV_CAPTURE_{name.upper().replace('-', '_')}"] = queue["capture"]
    for name, pid in env_json["pids"].items():
        exports[f"KORVALEN_TESTENV_PID_{name.upper().replace('-', '_').replace(':', '_')}"] = str(pid)
    lines = ["# Written by tests/env/testenv.py start; source it to use the test environment by hand."]
    lines += [f"export {name}={shlex.quote(value)}" for name, value in exports.items()]
    path.write_text("\n".join(lines) + "\n")


def stop(root, quiet=False):
    state_file = root / STATE
    if not state_file.exists():
        if not quiet:
            print(f"testenv: nothing running in {root}")
        return
    state = json.loads(state_file.read_text())
    stop_processes(state.get("processes", []))
    for extra in state.get("extra_dirs", []):
        shutil.rmtree(extra, ignore_errors=True)
    state_file.unlink()
    if not quiet:
        print(f"testenv: stopped {len(state.get('processes', []))} processes of {root}")


def main(argv):
    if len(argv) == 3 and argv[1] == "exec-avahi":
        exec_avahi(argv[2])
    if len(argv) != 3 or argv[1] not in ("start", "stop"):
        print(__doc__, file=sys.stderr)
        return 2
    root = Path(argv[2]).absolute()
    try:
        (start if argv[1] == "start" else stop)(root)
    except StartError as error:
        print(f"testenv: {argv[1]} failed: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
