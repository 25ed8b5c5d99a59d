#!/usr/bin/env python3
"""The Linux-side servers of the Windows build's tests under Wine.

    test_servers.py start <wine folder> <net tests program> <trust tool>
    test_servers.py stop <wine folder>

start makes a test PKI, makes the prefix trust its root (trust-ca.sh with the trust tool), starts the job servers (plain HTTP,
HTTPS with a trusted and with an untrusted certificate, all on localhost, since Wine trusts a root for host
names only) with the script that the net tests program prints, an HTTP proxy that wants Basic
credentials, the service that runs the shared tests' Linux-side tools for them (tool_service.py), and a
stand-in for another computer's share (\\127.0.0.1\share, which Wine reaches as the folder
dosdevices/unc/127.0.0.1/share of the prefix) holding a printer device that takes every byte. It
writes the servers' addresses and the service's token into <wine folder>/servers.env (for this user's eyes
only), which wine-run.sh reads for every program it runs. stop ends the servers and removes the file.
"""
import os
import secrets
import signal
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "env"))
import testenv  # noqa: E402  (the test PKI of the Linux suite)

HERE = Path(__file__).resolve().parent
JOB_SERVER = HERE.parents[1] / "env" / "job_server.py"
TOOL_SERVICE = HERE / "tool_service.py"
WINE_RUN = HERE / "wine-run.sh"
PROXY_USER, PROXY_PASSWORD = "alice", "s3cret"
REMOTE_HOST = "127.0.0.1"


def detached(argv, log):
    """A server in a session of its own whose output goes to `log`, so that CTest does not wait for it."""
    with open(log, "wb") as out:
        return subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                start_new_session=True)


def wait_for_port(log, process):
    for _ in range(200):
        for line in Path(log).read_text(errors="replace").splitlines():
            if line.startswith("PORT "):
                return int(line.split()[1])
        if process.poll() is not None:
            break
        time.sleep(0.05)
    raise SystemExit(f"test_servers.py: no port from {log}:\n{Path(log).read_text(errors='replace')}")


def free_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def windows_path(path):
    """The name Wine gives a Linux path: drive Z: is the root."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def wine(folder, *argv, capture=False):
    result = subprocess.run([str(WINE_RUN), str(folder), *argv], stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE if capture else subprocess.DEVNULL, timeout=300)
    if result.returncode != 0:
        raise SystemExit(f"test_servers.py: {' '.join(argv)} under Wine ended with {result.returncode}")
    return result.stdout


def start(folder, net_tests, trust_tool):
    stop(folder)
    work = folder / "servers"
    work.mkdir(parents=True)
    pki = testenv.make_pki(work)
    subprocess.run([str(HERE / "trust-ca.sh"), str(folder), trust_tool, pki["ca"]], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, check=True, timeout=300)
    (work / "script.json").write_bytes(wine(folder, net_tests, "--job-server-script", capture=True))
    share = remote_share(folder)
    share.mkdir(parents=True)
    (share / "printer").symlink_to("/dev/null")

    pids, ports = [], {}
    certs = {"http": None, "https": "localhost", "untrusted": "untrusted"}
    for name, cert in certs.items():
        argv = [sys.executable, str(JOB_SERVER), "--script", str(work / "script.json"),
                "--log", str(work / f"{name}.jsonl")]
        if cert:
            argv += ["--tls-cert", f"{pki['dir']}/{cert}.pem", "--tls-key", f"{pki['dir']}/{cert}.key"]
        process = detached(argv, work / f"{name}.out")
        pids.append(process.pid)
        ports[name] = wait_for_port(work / f"{name}.out", process)

    proxy_port = free_port()
    (work / "tinyproxy.conf").write_text(
        f"Port {proxy_port}\nListen 127.0.0.1\nTimeout 60\nMaxClients 20\nAllow 127.0.0.1\n"
        f"LogLevel Info\nLogFile \"{work / 'tinyproxy.log'}\"\nBasicAuth {PROXY_USER} {PROXY_PASSWORD}\n")
    pids.append(detached(["/usr/bin/tinyproxy", "-d", "-c", str(work / "tinyproxy.conf")],
                         work / "tinyproxy.out").pid)

    token_file = work / "tool-token"
    token_file.touch(mode=0o600)
    token_file.write_text(secrets.token_hex(32))
    tools = detached([sys.executable, str(TOOL_SERVICE), str(folder / "prefix"), str(token_file)],
                     work / "tools.out")
    pids.append(tools.pid)
    tools_port = wait_for_port(work / "tools.out", tools)

    (folder / "servers.pids").write_text(" ".join(map(str, pids)))
    env_file = folder / "servers.env"
    env_file.touch(mode=0o600)
    env_file.write_text(
        f"export KORVALEN_TEST_HTTP_URL=http://localhost:{ports['http']}/\n"
        f"export KORVALEN_TEST_HTTPS_URL=https://localhost:{ports['https']}/\n"
        f"export KORVALEN_TEST_HTTPS_UNTRUSTED_URL=https://localhost:{ports['untrusted']}/\n"
        f"export KORVALEN_TEST_PROXY_URL=http://{PROXY_USER}:{PROXY_PASSWORD}@127.0.0.1:{proxy_port}/\n"
        f"export KORVALEN_TEST_TOOL_SERVICE=127.0.0.1:{tools_port}\n"
        f"export KORVALEN_TEST_TOOL_TOKEN={token_file.read_text()}\n"
        f"export 'KORVALEN_TEST_PKI_DIR={windows_path(pki['dir'])}'\n"
        f"export 'KORVALEN_SOURCE_DIR={windows_path(HERE.parents[2])}'\n")


def remote_share(folder):
    return folder / "prefix" / "dosdevices" / "unc" / REMOTE_HOST / "share"


def stop(folder):
    pids = folder / "servers.pids"
    if pids.exists():
        for pid in pids.read_text().split():
            try:
                os.killpg(int(pid), signal.SIGTERM)
            except ProcessLookupError:
                pass
        pids.unlink()
    (folder / "servers.env").unlink(missing_ok=True)
    subprocess.run(["rm", "-rf", str(folder / "servers"), str(remote_share(folder).parent)], check=True)


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "start":
        start(Path(sys.argv[2]), sys.argv[3], sys.argv[4])
    elif len(sys.argv) == 3 and sys.argv[1] == "stop":
        stop(Path(sys.argv[2]))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
