#!/usr/bin/python3
"""Reading pictures: limnara-bench's ReadFile on each photograph, and libjpeg-turbo's own djpeg
on the JPEGs, in one run.

ReadFile decodes the file named with --in as the open command does (in memory, into a
bitmap); djpeg (Debian's libjpeg-turbo-progs, used here only: it is no dependency of Limnara)
decodes the same file to /dev/null, so its time includes starting a process, which an empty
run of djpeg on a picture of a hundred pixels measures and the table subtracts. The best of the runs
counts, as in the other comparisons. Prints a Markdown table for bench/README.md.

    bench/compare_djpeg.py [--bench build/release/bench/limnara-bench] [--repeat 15] PICTURE...
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time


def ours(bench, picture, repeat):
    out = subprocess.run([bench, "op", "ReadFile", "--in", picture, "--repeat", str(repeat)],
                         check=True, capture_output=True, text=True).stdout
    rows = [line.split("\t") for line in out.splitlines() if line.strip()]
    return int(rows[0][1]), int(rows[0][2]), min(float(r[3]) for r in rows)


def djpeg(picture, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        subprocess.run(["djpeg", "-outfile", os.devnull, picture], check=True)
        times.append((time.perf_counter() - start) * 1000)
    return min(times)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--bench", default="build/release/bench/limnara-bench")
    p.add_argument("--repeat", type=int, default=15)
    p.add_argument("pictures", nargs="+")
    a = p.parse_args()
    if not shutil.which("djpeg"):
        sys.exit("needs djpeg (apt-get install -y libjpeg-turbo-progs)")
    with tempfile.TemporaryDirectory() as tmp:
        # The cost of starting djpeg at all: a JPEG of a hundred pixels.
        tiny = os.path.join(tmp, "tiny.jpg")
        subprocess.run([a.bench, "op", "Copy", "--in", a.pictures[0], "--megapixels", "0.0001", "--out", tiny],
                       check=True, capture_output=True)
        start_ms = djpeg(tiny, a.repeat)
    print("| picture | size | ReadFile ms | djpeg ms (less %.1f ms start) |" % start_ms)
    print("|---|---|---:|---:|")
    for picture in a.pictures:
        w, h, ms = ours(a.bench, picture, a.repeat)
        theirs = ""
        if picture.lower().endswith((".jpg", ".jpeg")):
            theirs = "%.1f" % max(0.0, djpeg(picture, a.repeat) - start_ms)
        print("| %s | %d × %d | %.1f | %s |" % (os.path.basename(picture), w, h, ms, theirs))


if __name__ == "__main__":
    main()
