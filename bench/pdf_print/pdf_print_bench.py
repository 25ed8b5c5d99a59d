"""Times three ways of printing one PDF on the office queue, each until the device has the whole job."""
import argparse
import os
import re
import statistics
import struct
import subprocess
import sys
import time


def job_container(content: bytes, printer: bytes) -> bytes:
    job = struct.pack("<i", len(content)) + content + b"\x01" + printer
    return b"cpjg\x02" + struct.pack("<i", 1) + struct.pack("<i", len(job)) + job


def wpdf(pdf: bytes, fields: str) -> bytes:
    trailer = (fields + "|").encode()
    length = str(len(trailer) + 1)
    while str(len(trailer) + len(length)) != length:
        length = str(len(trailer) + len(length))
    return pdf + trailer + length.encode()


class Capture:
    def __init__(self, folder):
        self.folder = folder
        self.seen = set(os.listdir(folder))

    def wait(self, count=1, timeout=300):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            new = sorted(f for f in os.listdir(self.folder) if f.endswith(".out") and f not in self.seen)
            if len(new) >= count:
                self.seen.update(new)
                return [os.path.join(self.folder, f) for f in new]
            time.sleep(0.005)
        raise RuntimeError("the queue's device received nothing")


def timed(argv_list, capture, env=None):
    """Runs the commands one after the other, then waits for the job; returns seconds and peak RSS (KiB)."""
    start = time.monotonic()
    peak = 0
    for argv in argv_list:
        process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        err = process.stderr.read().decode(errors="replace")
        process.stderr.close()
        if process.returncode != 0 or err:
            raise RuntimeError(f"{argv[0]} failed ({process.returncode}): {err}")
        peak = max(peak, usage.ru_maxrss)
    out = capture.wait()[0]
    return time.monotonic() - start, peak, out


def page_facts(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    pages = int(re.search(r"Pages:\s+(\d+)", info).group(1))
    size = re.search(r"Page size:\s+([\d.]+ x [\d.]+)", info).group(1)
    images = len(subprocess.run(["pdfimages", "-list", pdf], capture_output=True, text=True,
                                check=True).stdout.splitlines()) - 2
    return pages, size, images


def main():
    parser = argparse.ArgumentParser()
    for name in ("--program", "--pdf", "--work", "--capture", "--job-server"):
        parser.add_argument(name, required=True)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    pdf = open(args.pdf, "rb").read()
    # Actual size, no turning, no centring: "0|0|A|0|0|N|0|D|0|0|0".
    with open(os.path.join(args.work, "job.bin"), "wb") as f:
        f.write(job_container(b"qvbPF:report.wpdf|" + wpdf(pdf, "0|0|A|0|0|N|0|D|0|0|0"), b"office-600"))
    with open(os.path.join(args.work, "script.json"), "w") as f:
        f.write('[{"path": "/job", "body_file": "%s"}]' % os.path.join(args.work, "job.bin"))
    server = subprocess.Popen([sys.executable, args.job_server, "--script", os.path.join(args.work, "script.json"),
                               "--log", os.path.join(args.work, "requests.jsonl")], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    try:
        port = int(server.stdout.readline().split()[1])
        env = dict(os.environ)
        home = os.path.join(args.work, "home")
        os.makedirs(os.path.join(home, "tmp"), exist_ok=True)
        env.update(HOME=home, XDG_CONFIG_HOME=home, TMPDIR=os.path.join(home, "tmp"))
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        capture = Capture(args.capture)
        redrawn = os.path.join(args.work, "pdftocairo.pdf")
        ways = {
            "korvalen": [[args.program, f"korvalenvi:http://127.0.0.1:{port}/job?id=1"]],
            "pdftocairo -pdf + lp": [["pdftocairo", "-pdf", args.pdf, redrawn],
                                     ["lp", "-d", "office-600", "-s", redrawn]],
            "lp": [["lp", "-d", "office-600", "-s", args.pdf]],
        }
        times = {name: [] for name in ways}
        peaks = {name: 0 for name in ways}
        outputs = {}
        for run in range(args.runs + 1):  # the first run warms the caches and is not counted
            for name, commands in ways.items():
                seconds, peak, out = timed(commands, capture, env)
                if run > 0:
                    times[name].append(seconds)
                peaks[name] = max(peaks[name], peak)
                outputs[name] = out
    finally:
        server.terminate()
        server.wait()

    pages, size, images = page_facts(outputs["korvalen"])
    source_pages = page_facts(args.pdf)[0]
    median = {name: statistics.median(values) for name, values in times.items()}
    print(f"document: {source_pages} pages, {len(pdf)} bytes; {args.runs} runs, medians, each until the "
          "device has the whole job")
    for name in ways:
        print(f"  {name:22s} {median[name]:6.2f} s  {median[name] * 1000 / source_pages:6.1f} ms/page  "
              f"peak RSS {peaks[name]} KiB  device received {os.path.getsize(outputs[name])} bytes")
    k = median["korvalen"]
    print(f"korvalen / (pdftocairo -pdf + lp)  {k / median['pdftocairo -pdf + lp']:.3f}  (goal <= 1.0)")
    print(f"korvalen / lp                      {k / median['lp']:.3f}")
    ratio = os.path.getsize(outputs["korvalen"]) / len(pdf)
    print(f"korvalen output / input size       {ratio:.3f}  (goal <= 1.5)")
    print(f"korvalen output: {pages} pages of {size} pts, {images} images (vector text when 0)")
    if pages != source_pages:
        print("korvalen output has the wrong number of pages", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
