"""Times the program refusing a document past the page bound: fetched as a ".wpdf" job from a local job
server, refused with its box on standard error (no display), nothing printed. Prints the time, the peak RSS
and the box's text.

    refused.py --program P --document D --job-server SCRIPT --work FOLDER
"""
import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from print_bench import job_container, program_environment, with_trailer  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    for name in ("--program", "--document", "--job-server", "--work"):
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    body = b"qvbPF:report.wpdf|" + with_trailer(open(args.document, "rb").read(), "0|0|A|0|0|N|0|D|0|0|0")
    job = os.path.join(args.work, "refused.bin")
    with open(job, "wb") as f:
        f.write(job_container(body, b"office-600"))
    script = os.path.join(args.work, "refused.json")
    with open(script, "w") as f:
        f.write('[{"path": "/job", "body_file": "%s"}]' % job)
    server = subprocess.Popen([sys.executable, args.job_server, "--script", script, "--log",
                               os.path.join(args.work, "refused.jsonl")], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    try:
        port = int(server.stdout.readline().split()[1])
        env = program_environment(os.path.join(args.work, "refused-home"))
        start = time.monotonic()
        process = subprocess.Popen([args.program, f"korvalenvi:http://127.0.0.1:{port}/job?id=1"], env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(process.pid, 0)
        seconds = time.monotonic() - start
        box = process.stderr.read().decode(errors="replace").strip().replace("\n", " | ")
        print(f"refused: {seconds:.2f} s  peak RSS {usage.ru_maxrss} KiB  exit {os.waitstatus_to_exitcode(status)}")
        print(f"  {box}")
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
