"""ghtool's channel and tone commands against independent tools: grow and
shrink against ImageMagick's Dilate and Erode with a square kernel and black
virtual pixels (and scipy's maximum and minimum filters for windows wider than
ImageMagick runs quickly), the blur against the separable Gaussian written out
below with numpy, and auto contrast, auto colour and the average colour
against numpy transcriptions of their rules."""
import math

import numpy as np
from scipy import ndimage

import ghcheck
from ghcheck import check, read_pnm, succeeded, write_pgm, write_ppm


def mask_picture(rng, w, h):
    """Blobs of full and partial values on black, some touching the border."""
    a = np.zeros((h, w), np.uint8)
    for _ in range(12):
        x, y = rng.integers(-3, w), rng.integers(-3, h)
        a[max(y, 0): y + rng.integers(1, 9), max(x, 0): x + rng.integers(1, 12)] = rng.choice([255, 128, 37])
    a[rng.random((h, w)) < 0.02] = 200
    return a


def grow_checks(tmp, rng):
    src, big = tmp("m.pgm"), tmp("m-big.pgm")
    a = mask_picture(rng, 61, 43)
    write_pgm(src, a)
    # Windows of more than 199 columns.
    b = mask_picture(rng, 260, 230)
    write_pgm(big, b)

    def grow(case):
        """ghtool's grow and, on the small plane, ImageMagick's morphology."""
        plane, amount = case
        result = ghcheck.run("grow", plane, amount, tmp(f"g{amount}.pgm"))
        if plane != src or amount == 0:
            return result, None
        op = "Dilate" if amount > 0 else "Erode"
        ghcheck.convert(src, "-virtual-pixel", "Black", "-morphology", op, f"Square:{abs(amount)}", "-depth", "8",
                        tmp(f"ref{amount}.pgm"))
        return result, ghcheck.im_pixels(tmp(f"ref{amount}.pgm"), "gray", (61, 43))

    small, large = (1, 2, 3, 7, 25, -1, -2, -4, -9, 0), (110, -101)
    results = ghcheck.parallel(grow, [(src, n) for n in small] + [(big, n) for n in large])
    for amount, (r, want) in zip(small, results):
        if not succeeded(r, f"grow {amount}"):
            continue
        got = read_pnm(tmp(f"g{amount}.pgm"))
        if amount == 0:
            check(np.array_equal(got, a), "grow 0 changed the plane")
            continue
        op = "Dilate" if amount > 0 else "Erode"
        diff = np.argwhere(got != want)
        check(len(diff) == 0, f"grow {amount}: {len(diff)} pixels differ from {op}, first at {diff[:3].tolist()}")

    for amount, (r, _) in zip(large, results[len(small):]):
        ok = succeeded(r, f"grow {amount}")
        size = 2 * abs(amount) + 1
        if amount > 0:
            want = ndimage.maximum_filter(b, size=size, mode="constant", cval=0)
        else:
            want = ndimage.minimum_filter(b, size=size, mode="constant", cval=0)
        check(ok and np.array_equal(read_pnm(tmp(f"g{amount}.pgm")), want), f"grow {amount} on 260x230")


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
    cases = [(mask_picture(rng, 57, 41), r) for r in (0, 1, 2, 5, 17)]
    cases.append((np.full((30, 50), 255, np.uint8), 2))
    # Radii past 127: a ring of 256 column sums would collide.
    cases.append((rng.integers(0, 256, (12, 420)).astype(np.uint8), 150))
    cases.append((rng.integers(0, 256, (300, 9)).astype(np.uint8), 140))
    for i, (a, r) in enumerate(cases):
        write_pgm(tmp(f"b{i}.pgm"), a)
    results = ghcheck.run_all([("blur", tmp(f"b{i}.pgm"), r, tmp(f"bo{i}.pgm")) for i, (a, r) in enumerate(cases)])
    for i, ((a, r), res) in enumerate(zip(cases, results)):
        if not succeeded(res, f"blur {r}"):
            continue
        got = read_pnm(tmp(f"bo{i}.pgm")).astype(np.int64)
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
    pictures = [
        np.stack([rng.integers(40, 180, (30, 40)), rng.integers(60, 120, (30, 40)), rng.integers(90, 230, (30, 40))], 2),
        rng.integers(0, 256, (20, 20, 3)),
        np.full((7, 7, 3), 99),  # fewer than 50 pixels
        np.stack([np.full((10, 10), 10), np.full((10, 10), 20), np.full((10, 10), 30)], 2),
    ]
    pictures = [a.astype(np.uint8) for a in pictures]
    commands = ("autocontrast", "autocolor")
    for i, a in enumerate(pictures):
        write_ppm(tmp(f"t{i}.ppm"), a)
    calls = [(command, tmp(f"t{i}.ppm"), tmp(f"to{i}-{command}.ppm")) for i in range(len(pictures)) for command in commands]
    results = iter(ghcheck.run_all(calls))
    for i, a in enumerate(pictures):
        c = a.shape[0] * a.shape[1] // 50
        ranges = [clip_range(np.bincount(a[:, :, k].ravel(), minlength=256), c) for k in range(3)]
        for command in commands:
            if not succeeded(next(results), command):
                continue
            if command == "autocontrast":
                lo, hi = min(r[0] for r in ranges), max(r[1] for r in ranges)
                want = np.stack([stretch(a[:, :, k], lo, hi) for k in range(3)], 2)
            else:
                want = np.stack([stretch(a[:, :, k], *ranges[k]) for k in range(3)], 2)
            got = read_pnm(tmp(f"to{i}-{command}.ppm"))
            check(np.array_equal(got, want), f"{command} of {a.shape}: {int((got != want).sum())} samples differ")


def average_checks(tmp, rng):
    src = tmp("a.ppm")
    a = rng.integers(0, 256, (23, 31, 3)).astype(np.uint8)
    write_ppm(src, a)
    # 24 million white pixels: 32-bit sums would overflow.
    big = tmp("white.ppm")
    with open(big, "wb") as f:
        f.write(b"P6\n6000 4000\n255\n" + b"\xff" * (6000 * 4000 * 3))
    boxes = [(0, 0, 31, 23), (3, 4, 10, 9), (10, 9, 3, 4), (-5, -5, 4, 3), (25, 20, 60, 60), (31, 0, 40, 5), (2, 2, 2, 9)]
    *results, white = ghcheck.run_all([("average", src, f"{l},{t},{r},{b}") for l, t, r, b in boxes]
                                      + [("average", big, "0,0,6000,4000")])
    for (l, t, r, b), res in zip(boxes, results):
        x0, x1 = sorted((l, r))
        y0, y1 = sorted((t, b))
        part = a[max(y0, 0): max(y1, 0), max(x0, 0): max(x1, 0)].reshape(-1, 3).astype(np.int64)
        want = "0 0 0" if len(part) == 0 else " ".join(str(v) for v in part.sum(0) // len(part))
        check(res.returncode == 0 and res.stdout.decode().strip() == want,
              f"average {l},{t},{r},{b}: {res.stdout!r} {res.stderr!r}, want {want}")
    check(white.returncode == 0 and white.stdout == b"255 255 255\n",
          f"white 6000x4000: {white.stdout!r} {white.stderr!r}")


def usage_checks(tmp):
    src = tmp("u.pgm")
    write_pgm(src, np.zeros((2, 2), np.uint8))
    calls = (["grow", src, "x", src], ["blur", src, "1"], ["average", src, "1,2,3"],
             ["grow", tmp("missing.pgm"), "1", src])
    for args, r in zip(calls, ghcheck.run_all(calls)):
        check(r.returncode != 0, f"{args} succeeded")


rng = np.random.default_rng(14)
with ghcheck.scratch() as tmp:
    grow_checks(tmp, rng)
    blur_checks(tmp, rng)
    tone_checks(tmp, rng)
    average_checks(tmp, rng)
    usage_checks(tmp)
ghcheck.finish()
