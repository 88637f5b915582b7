"""ghtool's channel and tone commands against independent tools: grow and
shrink against ImageMagick's Dilate and Erode with a square kernel and black
virtual pixels (and scipy's maximum and minimum filters for windows wider than
ImageMagick runs quickly), the blur against the separable Gaussian written out
below with numpy, and auto contrast, auto colour and the average colour
against numpy transcriptions of their rules."""
import math
import os
import re
import subprocess
import sys
import tempfile

import numpy as np
from scipy import ndimage

ghtool = sys.argv[1]
IM = "/usr/bin/convert-im6.q16"
failures = []


def check(ok, message):
    if not ok:
        failures.append(message)


def run(*args):
    return subprocess.run([ghtool, *args], capture_output=True)


def write_pgm(path, a):
    h, w = a.shape
    with open(path, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (w, h) + a.astype(np.uint8).tobytes())


def write_ppm(path, a):
    h, w, _ = a.shape
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h) + a.astype(np.uint8).tobytes())


def read_netpbm(path, depth):
    """A binary PGM or PPM as our writer makes it (no comments)."""
    with open(path, "rb") as f:
        data = f.read()
    m = re.match(rb"P[56]\s+(\d+)\s+(\d+)\s+255\s", data)
    w, h = int(m.group(1)), int(m.group(2))
    return np.frombuffer(data[m.end():], np.uint8)[: w * h * depth].reshape((h, w, depth) if depth > 1 else (h, w))


def im_gray(path, w, h):
    out = subprocess.run([IM, path, "-depth", "8", "gray:-"], check=True, capture_output=True).stdout
    return np.frombuffer(out, np.uint8).reshape(h, w)


def mask_picture(rng, w, h):
    """Blobs of full and partial values on black, some touching the border."""
    a = np.zeros((h, w), np.uint8)
    for _ in range(12):
        x, y = rng.integers(-3, w), rng.integers(-3, h)
        a[max(y, 0): y + rng.integers(1, 9), max(x, 0): x + rng.integers(1, 12)] = rng.choice([255, 128, 37])
    a[rng.random((h, w)) < 0.02] = 200
    return a


def grow_checks(tmp, rng):
    src, out, ref = (os.path.join(tmp, n) for n in ("m.pgm", "g.pgm", "ref.pgm"))
    a = mask_picture(rng, 61, 43)
    write_pgm(src, a)
    for amount in (1, 2, 3, 7, 25, -1, -2, -4, -9, 0):
        r = run("grow", src, str(amount), out)
        check(r.returncode == 0, f"grow {amount}: {r.stderr!r}")
        if r.returncode:
            continue
        got = read_netpbm(out, 1)
        if amount == 0:
            check(np.array_equal(got, a), "grow 0 changed the plane")
            continue
        op = "Dilate" if amount > 0 else "Erode"
        subprocess.run([IM, src, "-virtual-pixel", "Black", "-morphology", op, f"Square:{abs(amount)}",
                        "-depth", "8", ref], check=True)
        want = im_gray(ref, 61, 43)
        diff = np.argwhere(got != want)
        check(len(diff) == 0, f"grow {amount}: {len(diff)} pixels differ from {op}, first at {diff[:3].tolist()}")

    # Windows of more than 199 columns.
    b = mask_picture(rng, 260, 230)
    write_pgm(src, b)
    for amount in (110, -101):
        r = run("grow", src, str(amount), out)
        check(r.returncode == 0, f"grow {amount}: {r.stderr!r}")
        size = 2 * abs(amount) + 1
        if amount > 0:
            want = ndimage.maximum_filter(b, size=size, mode="constant", cval=0)
        else:
            want = ndimage.minimum_filter(b, size=size, mode="constant", cval=0)
        check(r.returncode == 0 and np.array_equal(read_netpbm(out, 1), want), f"grow {amount} on 260x230")


def gauss_taps(r):
    n = 2 * r + 1
    table = [math.exp(-((j * 6.6 / 1024 - 3.3) ** 2) / 2) * 0.15915494309189535 for j in range(1024)]
    taps = np.array([table[(i * 1024) // n] for i in range(n)])
    return taps, float(sum(taps))


def blur_reference(a, r):
    """Column sums over the rows y - r .. y + r, then the weighted sum of the
    columns x - r .. x + r, with 0 outside the picture; divided by S^2 and
    truncated."""
    taps, s = gauss_taps(r)
    h, w = a.shape
    padded = np.zeros((h + 2 * r, w + 2 * r))
    padded[r: r + h, r: r + w] = a
    columns = np.zeros((h, w + 2 * r))
    for i in range(2 * r + 1):
        columns += taps[i] * padded[i: i + h, :]
    total = np.zeros((h, w))
    for j in range(2 * r + 1):
        total += columns[:, j: j + w] * taps[j]
    return np.trunc(total / (s * s)).astype(np.int64)


def blur_checks(tmp, rng):
    src, out = os.path.join(tmp, "b.pgm"), os.path.join(tmp, "bo.pgm")
    cases = [(mask_picture(rng, 57, 41), r) for r in (0, 1, 2, 5, 17)]
    cases.append((np.full((30, 50), 255, np.uint8), 2))
    # Radii past 127: a ring of 256 column sums would collide.
    cases.append((rng.integers(0, 256, (12, 420)).astype(np.uint8), 150))
    cases.append((rng.integers(0, 256, (300, 9)).astype(np.uint8), 140))
    for a, r in cases:
        write_pgm(src, a)
        res = run("blur", src, str(r), out)
        check(res.returncode == 0, f"blur {r}: {res.stderr!r}")
        if res.returncode:
            continue
        got = read_netpbm(out, 1).astype(np.int64)
        want = a.astype(np.int64) if r == 0 else blur_reference(a, r)
        worst = int(np.abs(got - want).max())
        check(worst <= 1, f"blur {r} on {a.shape[1]}x{a.shape[0]}: off by {worst}")


def clip_range(counts, c):
    below = np.cumsum(counts)
    above = np.cumsum(counts[::-1])[::-1]
    return int(np.nonzero(below >= c)[0].min()), int(np.nonzero(above >= c)[0].max())


def stretch(x, lo, hi):
    if lo == hi:
        return x
    s = 65536 // (hi - lo)
    return np.clip(((x.astype(np.int64) - lo) * s) >> 8, 0, 255)


def tone_checks(tmp, rng):
    src, out = os.path.join(tmp, "t.ppm"), os.path.join(tmp, "to.ppm")
    pictures = [
        np.stack([rng.integers(40, 180, (30, 40)), rng.integers(60, 120, (30, 40)), rng.integers(90, 230, (30, 40))], 2),
        rng.integers(0, 256, (20, 20, 3)),
        np.full((7, 7, 3), 99),  # fewer than 50 pixels
        np.stack([np.full((10, 10), 10), np.full((10, 10), 20), np.full((10, 10), 30)], 2),
    ]
    for a in pictures:
        a = a.astype(np.uint8)
        write_ppm(src, a)
        c = a.shape[0] * a.shape[1] // 50
        ranges = [clip_range(np.bincount(a[:, :, k].ravel(), minlength=256), c) for k in range(3)]
        for command in ("autocontrast", "autocolor"):
            res = run(command, src, out)
            check(res.returncode == 0, f"{command}: {res.stderr!r}")
            if res.returncode:
                continue
            if command == "autocontrast":
                lo, hi = min(r[0] for r in ranges), max(r[1] for r in ranges)
                want = np.stack([stretch(a[:, :, k], lo, hi) for k in range(3)], 2)
            else:
                want = np.stack([stretch(a[:, :, k], *ranges[k]) for k in range(3)], 2)
            got = read_netpbm(out, 3)
            check(np.array_equal(got, want), f"{command} of {a.shape}: {int((got != want).sum())} samples differ")


def average_checks(tmp, rng):
    src = os.path.join(tmp, "a.ppm")
    a = rng.integers(0, 256, (23, 31, 3)).astype(np.uint8)
    write_ppm(src, a)
    for l, t, r, b in [(0, 0, 31, 23), (3, 4, 10, 9), (10, 9, 3, 4), (-5, -5, 4, 3), (25, 20, 60, 60),
                       (31, 0, 40, 5), (2, 2, 2, 9)]:
        res = run("average", src, f"{l},{t},{r},{b}")
        x0, x1 = sorted((l, r))
        y0, y1 = sorted((t, b))
        part = a[max(y0, 0): max(y1, 0), max(x0, 0): max(x1, 0)].reshape(-1, 3).astype(np.int64)
        want = "0 0 0" if len(part) == 0 else " ".join(str(v) for v in part.sum(0) // len(part))
        check(res.returncode == 0 and res.stdout.decode().strip() == want,
              f"average {l},{t},{r},{b}: {res.stdout!r} {res.stderr!r}, want {want}")

    # 24 million white pixels: 32-bit sums would overflow.
    big = os.path.join(tmp, "white.ppm")
    with open(big, "wb") as f:
        f.write(b"P6\n6000 4000\n255\n" + b"\xff" * (6000 * 4000 * 3))
    res = run("average", big, "0,0,6000,4000")
    check(res.returncode == 0 and res.stdout == b"255 255 255\n", f"white 6000x4000: {res.stdout!r} {res.stderr!r}")


def usage_checks(tmp):
    src = os.path.join(tmp, "u.pgm")
    write_pgm(src, np.zeros((2, 2), np.uint8))
    for args in (["grow", src, "x", src], ["blur", src, "1"], ["average", src, "1,2,3"],
                 ["grow", os.path.join(tmp, "missing.pgm"), "1", src]):
        check(run(*args).returncode != 0, f"{args} succeeded")


rng = np.random.default_rng(14)
with tempfile.TemporaryDirectory() as tmp:
    grow_checks(tmp, rng)
    blur_checks(tmp, rng)
    tone_checks(tmp, rng)
    average_checks(tmp, rng)
    usage_checks(tmp)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
