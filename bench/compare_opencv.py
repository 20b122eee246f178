#!/usr/bin/python3
"""Times the toolkit's geometry, filter and median routines against their nearest OpenCV counterparts.

Both sides work on the same 12-megapixel enlargement of one photograph, write into targets made
before the timed runs, and the best of several runs counts; each side runs once on one thread
and once on --threads threads (limnara-bench --threads, cv2.setNumThreads). OpenCV comes from
Debian's python3-opencv, used here only: it is no dependency of Limnara. Prints two Markdown
tables for bench/README.md.

    bench/compare_opencv.py [--bench build/release/bench/limnara-bench]
                            [--photo ../shared/photos/building.jpg] [--repeat 7] [--threads 8]
"""
import argparse
import math
import os
import subprocess
import sys
import time

try:
    import cv2
    import numpy as np
except ImportError:
    sys.exit("needs Debian's python3-opencv (apt-get install -y python3-opencv), run with /usr/bin/python3")

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def ours(bench, photo, name, args, repeat, megapixels, threads):
    """Best time in ms of one routine through limnara-bench."""
    cmd = [bench, "op", name, "--in", photo, "--megapixels", str(megapixels), "--repeat", str(repeat),
           "--threads", str(threads)]
    if args:
        cmd += ["--args", args]
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    return min(float(line.split("\t")[3]) for line in out.splitlines() if line.strip())


def best(fn, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        times.append((time.perf_counter() - start) * 1000)
    return min(times)


def target(shape):
    """An output picture made once, as limnara-bench keeps its target between repeats."""
    return np.empty(shape, np.uint8)


def bounding_box_warp(img, angle):
    """warpAffine of a clockwise turn by angle degrees into the turned picture's bounding box."""
    h, w = img.shape[:2]
    t = math.radians(angle)
    bw = round(abs(h * math.sin(t))) + round(abs(w * math.cos(t)))
    bh = round(abs(w * math.sin(t))) + round(abs(h * math.cos(t)))
    m = cv2.getRotationMatrix2D((w / 2, h / 2), -angle, 1.0)
    m[0, 2] += (bw - w) / 2
    m[1, 2] += (bh - h) / 2
    out = target((bh, bw) + img.shape[2:])
    return lambda: cv2.warpAffine(img, m, (bw, bh), dst=out, flags=cv2.INTER_NEAREST,
                                  borderMode=cv2.BORDER_CONSTANT, borderValue=(255, 255, 255))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", default=os.path.join(ROOT, "build/release/bench/limnara-bench"))
    ap.add_argument("--photo", default=os.path.normpath(os.path.join(ROOT, "../shared/photos/building.jpg")))
    ap.add_argument("--repeat", type=int, default=7)
    ap.add_argument("--megapixels", type=float, default=12)
    ap.add_argument("--threads", type=int, default=8)
    o = ap.parse_args()

    photo = cv2.imread(o.photo, cv2.IMREAD_COLOR)
    if photo is None:
        sys.exit("cannot read " + o.photo)
    # The same enlargement limnara-bench makes with --megapixels.
    scale = math.sqrt(o.megapixels * 1e6 / (photo.shape[1] * photo.shape[0]))
    w, h = int(photo.shape[1] * scale), int(photo.shape[0] * scale)
    img = cv2.resize(photo, (w, h), interpolation=cv2.INTER_LINEAR)
    rgba = cv2.cvtColor(img, cv2.COLOR_BGR2BGRA)

    # The toolkit's sharpen, (5c - N8/8)/4, as a linear kernel.
    sharpen = np.full((3, 3), -1 / 32, np.float32)
    sharpen[1, 1] = 1.25

    big, small, same, turned = target((4000, 6000, 3)), target((1400, 2000, 3)), target(img.shape), target((w, h, 3))
    rows = [
        # (our routine, --args, what OpenCV does, OpenCV call or None)
        ("ResizeBilinear", "6000,4000", "resize to 6000 x 4000, INTER_LINEAR",
         lambda: cv2.resize(img, (6000, 4000), dst=big, interpolation=cv2.INTER_LINEAR)),
        ("ResizeBilinear", "2000,1400", "resize to 2000 x 1400, INTER_LINEAR",
         lambda: cv2.resize(img, (2000, 1400), dst=small, interpolation=cv2.INTER_LINEAR)),
        ("ResampleBilinear", "2000,1400", "resize to 2000 x 1400, INTER_LINEAR",
         lambda: cv2.resize(img, (2000, 1400), dst=small, interpolation=cv2.INTER_LINEAR)),
        ("BoxBlur", "", "blur 3 x 3", lambda: cv2.blur(img, (3, 3), dst=same)),
        ("Soften", "", "blur 3 x 3", lambda: cv2.blur(img, (3, 3), dst=same)),
        ("Sharpen", "", "filter2D 3 x 3 sharpen kernel", lambda: cv2.filter2D(img, -1, sharpen, dst=same)),
        ("SharpenAdaptive", "20", None, None),
        ("InvertColors", "", "bitwise_not", lambda: cv2.bitwise_not(img, dst=same)),
        ("RotateQuarterCopy", "1", "rotate 90 clockwise", lambda: cv2.rotate(img, cv2.ROTATE_90_CLOCKWISE, dst=turned)),
        ("RotateQuarter", "90", "rotate 90 clockwise", lambda: cv2.rotate(img, cv2.ROTATE_90_CLOCKWISE, dst=turned)),
        ("RotateToBoundingBox", "30", "warpAffine 30 degrees to the bounding box, INTER_NEAREST",
         bounding_box_warp(img, 30)),
        ("RotateToBoundingBoxAlpha", "30", "the same on 4 channels", bounding_box_warp(rgba, 30)),
        ("RotateKeepingSize", "40", "warpAffine 40 degrees to the bounding box, INTER_NEAREST",
         bounding_box_warp(img, 40)),
        ("CropBitmap", "", None, None),
    ]

    medians = [
        ("MedianFilter", "5", "medianBlur 5", lambda: cv2.medianBlur(img, 5, dst=same)),
        ("CreateMedianFiltered", "5", "medianBlur 5", lambda: cv2.medianBlur(img, 5, dst=same)),
        ("MedianFilter", "3", "medianBlur 3", lambda: cv2.medianBlur(img, 3, dst=same)),
        ("CreateMedianFiltered", "3", "medianBlur 3", lambda: cv2.medianBlur(img, 3, dst=same)),
        ("MedianFilter", "7", "medianBlur 7", lambda: cv2.medianBlur(img, 7, dst=same)),
        ("MedianFilter", "11", "medianBlur 11", lambda: cv2.medianBlur(img, 11, dst=same)),
        ("CreateMedianFiltered", "11", "medianBlur 11", lambda: cv2.medianBlur(img, 11, dst=same)),
        ("EqualizeHistogram", "0.2", "equalizeHist per channel",
         lambda: [cv2.equalizeHist(img[:, :, c]) for c in range(3)]),
    ]

    print(f"Picture: {os.path.basename(o.photo)} enlarged to {w} x {h}; best of {o.repeat} runs; "
          f"OpenCV {cv2.__version__}; N = {o.threads} threads.\n")
    for table in (medians, rows):
        print("| routine | --args | OpenCV call | ours 1 thread ms | OpenCV 1 thread ms | ratio | "
              "ours N threads ms | OpenCV N threads ms | ratio |")
        print("|---|---|---|---:|---:|---:|---:|---:|---:|")
        for name, args, what, call in table:
            mine1 = ours(o.bench, o.photo, name, args, o.repeat, o.megapixels, 1)
            mineN = ours(o.bench, o.photo, name, args, o.repeat, o.megapixels, o.threads)
            if call is None:
                print(f"| `{name}` | {args} | (none) | {mine1:.1f} | | | {mineN:.1f} | | |")
                continue
            cv2.setNumThreads(1)
            single = best(call, o.repeat)
            cv2.setNumThreads(o.threads)
            multi = best(call, o.repeat)
            print(f"| `{name}` | {args} | {what} | {mine1:.1f} | {single:.1f} | {mine1 / single:.2f} | "
                  f"{mineN:.1f} | {multi:.1f} | {mineN / multi:.2f} |")
            sys.stdout.flush()
        print()


if __name__ == "__main__":
    main()
