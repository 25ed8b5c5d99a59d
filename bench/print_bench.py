"""Times the program printing one document as a job of a local job server against other ways of printing it
on the same queue of the private cupsd, each until the queue's device has the whole job.

    print_bench.py --program P --document D --job-name report.wpdf --fields "0|0|A|..." --queue office-600
                   --capture FOLDER --job-server SCRIPT --work FOLDER
                   --way "lp=lp -d {queue} -s {document}" [--way ...]
                   [--goal "lp<=1.5"] [--size-goal "input<=1.2"] [--size-goal "tiff2pdf + lp<=3"] [--runs N]
                   [--job-queue raw-capture --job-capture FOLDER [--job-size-goal 1.2]]

A way is a name and commands separated by " && " (run one after the other, no shell); {document}, {queue}
and {work} are replaced. A goal bounds the program's median time against a way's; a size goal bounds what
the device received from the program against the input's size ("input") or against what it received from a
way. The device's size is after the queue's own filters; with --job-queue the program prints once more to that
(raw) queue, whose device receives the job file exactly as the program spooled it, and --job-size-goal bounds
that file against the input's size. Exits 1 when a goal is missed or the program's output has another page
count than the way's.
"""
import argparse
import os
import re
import shlex
import statistics
import struct
import subprocess
import sys
import time


def job_container(content: bytes, printer: bytes) -> bytes:
    job = struct.pack("<i", len(content)) + content + b"\x01" + printer
    return b"cpjg\x02" + struct.pack("<i", 1) + struct.pack("<i", len(job)) + job


def with_trailer(document: bytes, fields: str) -> bytes:
    trailer = (fields + "|").encode()
    length = str(len(trailer) + 1)
    while str(len(trailer) + len(length)) != length:
        length = str(len(trailer) + len(length))
    return document + trailer + length.encode()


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


def program_environment(home):
    """The program's environment: a private home, configuration and temporary folder, and no display."""
    env = dict(os.environ)
    os.makedirs(os.path.join(home, "tmp"), exist_ok=True)
    env.update(HOME=home, XDG_CONFIG_HOME=home, TMPDIR=os.path.join(home, "tmp"))
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def page_facts(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    pages = int(re.search(r"Pages:\s+(\d+)", info).group(1))
    size = re.search(r"Page size:\s+([\d.]+ x [\d.]+)", info).group(1)
    listed = subprocess.run(["pdfimages", "-list", pdf], capture_output=True, text=True, check=True).stdout
    encodings = sorted({line.split()[8] for line in listed.splitlines()[2:] if len(line.split()) > 8})
    return pages, size, len(listed.splitlines()) - 2, encodings


def parse_goal(text):
    name, limit = text.rsplit("<=", 1)
    return name.strip(), float(limit)


def main():
    parser = argparse.ArgumentParser()
    for name in ("--program", "--document", "--job-name", "--fields", "--queue", "--work", "--capture",
                 "--job-server"):
        parser.add_argument(name, required=True)
    parser.add_argument("--way", action="append", default=[])
    parser.add_argument("--goal", action="append", default=[])
    parser.add_argument("--size-goal", action="append", default=[])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--job-queue")
    parser.add_argument("--job-capture")
    parser.add_argument("--job-size-goal", type=float)
    args = parser.parse_args()

    document = open(args.document, "rb").read()
    name = ("qvbPF:" + args.job_name + "|").encode()
    script = []
    for path, queue in (("job", args.queue), ("raw-job", args.job_queue)):
        if queue is None:
            continue
        with open(os.path.join(args.work, path + ".bin"), "wb") as f:
            f.write(job_container(name + with_trailer(document, args.fields), queue.encode()))
        script.append('{"path": "/%s", "body_file": "%s"}' % (path, os.path.join(args.work, path + ".bin")))
    with open(os.path.join(args.work, "script.json"), "w") as f:
        f.write("[" + ", ".join(script) + "]")
    server = subprocess.Popen([sys.executable, args.job_server, "--script", os.path.join(args.work, "script.json"),
                               "--log", os.path.join(args.work, "requests.jsonl")], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    try:
        port = int(server.stdout.readline().split()[1])
        env = program_environment(os.path.join(args.work, "home"))
        capture = Capture(args.capture)
        ways = {"korvalen": [[args.program, f"korvalenvi:http://127.0.0.1:{port}/job?id=1"]]}
        for way in args.way:
            way_name, commands = way.split("=", 1)
            ways[way_name] = [shlex.split(step.format(document=args.document, queue=args.queue, work=args.work))
                              for step in commands.split(" && ")]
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
        job_file = None
        if args.job_queue:
            _, _, job_file = timed([[args.program, f"korvalenvi:http://127.0.0.1:{port}/raw-job?id=1"]],
                                   Capture(args.job_capture), env)
    finally:
        server.terminate()
        server.wait()

    facts = {name: page_facts(out) for name, out in outputs.items()}
    median = {name: statistics.median(values) for name, values in times.items()}
    pages = facts["korvalen"][0]
    print(f"document: {args.document} ({len(document)} bytes, {pages} pages printed); {args.runs} runs, "
          "medians, each until the device has the whole job")
    for name in ways:
        print(f"  {name:22s} {median[name]:6.2f} s  {median[name] * 1000 / pages:6.1f} ms/page  "
              f"peak RSS {peaks[name]} KiB  device received {os.path.getsize(outputs[name])} bytes")
    status = 0
    for goal in args.goal:
        way_name, limit = parse_goal(goal)
        ratio = median["korvalen"] / median[way_name]
        verdict = "met" if ratio <= limit else "MISSED"
        status |= ratio > limit
        print(f"korvalen / {way_name:20s} {ratio:6.3f}  (goal <= {limit}: {verdict})")
    for goal in args.size_goal:
        way_name, limit = parse_goal(goal)
        against = len(document) if way_name == "input" else os.path.getsize(outputs[way_name])
        ratio = os.path.getsize(outputs["korvalen"]) / against
        verdict = "met" if ratio <= limit else "MISSED"
        status |= ratio > limit
        print(f"korvalen output / {way_name:13s} {ratio:6.3f}  (goal <= {limit}: {verdict})")
    if job_file:
        ratio = os.path.getsize(job_file) / len(document)
        print(f"korvalen job file: {os.path.getsize(job_file)} bytes, {ratio:.3f} x the input", end="")
        if args.job_size_goal is not None:
            verdict = "met" if ratio <= args.job_size_goal else "MISSED"
            status |= ratio > args.job_size_goal
            print(f"  (goal <= {args.job_size_goal}: {verdict})", end="")
        print()
    _, size, images, encodings = facts["korvalen"]
    print(f"korvalen output: {pages} pages of {size} pts, {images} images ({', '.join(encodings) or 'none'})")
    for name, (way_pages, _, _, _) in facts.items():
        if way_pages != pages:
            print(f"{name} printed {way_pages} pages, korvalen {pages}", file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
