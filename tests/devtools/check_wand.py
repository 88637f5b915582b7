"""ghtool's magic wand against the scan written out below from its
description: a first-in first-out queue of points, a run to the left from
each point and a run to the right from the pixel after it, the colour test in
RGB or in hue, saturation and brightness with the hue wrapping around."""
import numpy as np

import ghcheck
from ghcheck import check


def hsb(r8, g8, b8):
    # The colour keeps a byte v as v * 256 of 65536.
    r, g, b = r8 * 256 / 65536, g8 * 256 / 65536, b8 * 256 / 65536
    mx, mn = max(r, g, b), min(r, g, b)
    delta = mx - mn
    sat = delta / mx if mx != 0 else 0.0
    hue = 0.0
    if sat != 0:
        if mx == r:
            hue = (g - b) / (6 * delta)
        elif mx == g:
            hue = (b - r) / (6 * delta) + 1 / 3
        else:
            hue = (r - g) / (6 * delta) + 2 / 3
        if hue < 0:
            hue += 1
        elif hue >= 1:
            hue -= 1
    return hue, sat, mx


def wand(img, sx, sy, use_hsb, t1, t2, t3):
    h, w = img.shape[:2]
    sel = np.zeros((h, w), np.uint8)
    if not (0 <= sx < w and 0 <= sy < h):
        return sel
    px = [[tuple(int(c) for c in img[y, x, :3]) for x in range(w)] for y in range(h)]
    ref = px[sy][sx]
    if use_hsb:
        rh, rs, rb = hsb(*ref)
        ht, st, bt = t1 / 360, t2 * 0.01, t3 * 0.01

        def ok(c):
            ch, cs, cb = hsb(*c)
            d = abs(rh - ch)
            return abs(rs - cs) <= st and abs(rb - cb) <= bt and (d <= ht or 1 - d <= ht)
    else:
        def ok(c):
            return abs(ref[0] - c[0]) <= t1 and abs(ref[1] - c[1]) <= t2 and abs(ref[2] - c[2]) <= t3

    queue = [(sx, sy)]
    head = 0
    while head < len(queue):
        x, y = queue[head]
        head += 1

        def take(i):
            sel[y, i] = 255
            if y > 0:
                queue.append((i, y - 1))
            if y + 1 < h:
                queue.append((i, y + 1))

        i = x
        while i >= 0 and sel[y, i] == 0 and ok(px[y][i]):
            take(i)
            i -= 1
        i = x + 1
        while i < w and sel[y, i] == 0 and ok(px[y][i]):
            take(i)
            i += 1
        check(len(queue) <= 2 * w * h, "the queue outgrew two entries a pixel")
    return sel


def main():
    rng = np.random.default_rng(15)
    # (name, picture, x, y, mode, tolerances, and what else must hold: a
    # function of the selection and its message, or None)
    cases = []
    # Two regions of grey 100 and 150: tolerance 33 keeps to the first, 60 takes both.
    two = np.full((12, 16, 3), 100, np.uint8)
    two[:, 9:] = 150
    cases.append(("two33", two, 2, 5, "rgb", (33, 33, 33),
                  (lambda got: got[:, :9].all() and not got[:, 9:].any(), "tolerance 33 crossed into grey 150")))
    cases.append(("two60", two, 2, 5, "rgb", (60, 60, 60),
                  (lambda got: got.all(), "tolerance 60 did not take both regions")))

    # A staircase of matching pixels touching only at their corners: the
    # rightward run from x + 1 reaches the next step down.
    stairs = np.zeros((10, 10, 3), np.uint8)
    for k in range(10):
        stairs[k, k] = (200, 40, 40)
    cases.append(("stairs", stairs, 0, 0, "rgb", (10, 10, 10),
                  (lambda got: int(got[9, 9]) == 255, "the fill did not reach diagonally down the staircase")))

    # Noisy blobs: random colours from a small palette, tolerances that
    # join some of them, several seeds, per channel different.
    palette = np.array([(10, 200, 30), (30, 180, 60), (200, 30, 30), (220, 60, 90), (90, 90, 90)], np.uint8)
    blobs = palette[rng.integers(0, len(palette), (48, 64))]
    blobs = np.clip(blobs.astype(int) + rng.integers(-12, 13, blobs.shape), 0, 255).astype(np.uint8)
    for i, (x, y, tol) in enumerate([(5, 7, (40, 40, 40)), (60, 40, (25, 60, 35)), (31, 0, (80, 30, 80)),
                                     (0, 47, (255, 255, 255)), (20, 20, (0, 0, 0))]):
        cases.append((f"blobs-rgb{i}", blobs, x, y, "rgb", tol, None))

    # A long front: thousands of queued points at once, more than the
    # queue's first ring holds, in the order they came.
    wide = palette[np.where(rng.random((6, 9000)) < 0.8, 0, 2)]
    wide[2] = palette[0]
    cases.append(("wide-rgb", wide, 4500, 2, "rgb", (30, 30, 30),
                  (lambda got: np.count_nonzero(got) > 9000, "the wide front stayed small")))

    # Reds on both sides of the hue wrap (hue near 0.99 and near 0.01),
    # greens far away: a hue tolerance of 10 degrees joins the reds.
    wrap = np.zeros((40, 50, 3), np.uint8)
    wrap[...] = (60, 200, 60)
    rows = rng.integers(0, 2, (40, 50)).astype(bool)
    wrap[rows] = (230, 20, 34)           # hue about 0.99
    wrap[~rows & (rng.random((40, 50)) < 0.7)] = (230, 34, 20)  # about 0.01
    for i, (x, y, tol) in enumerate([(3, 3, (10, 20, 20)), (25, 30, (2, 20, 20)), (49, 0, (30, 5, 5)),
                                     (10, 39, (360, 100, 100))]):
        cases.append((f"wrap-hsb{i}", wrap, x, y, "hsb", tol, None))
    hsb_noise = rng.integers(0, 256, (36, 44, 3), dtype=np.uint8)
    for i, (x, y, tol) in enumerate([(7, 9, (60, 40, 40)), (40, 30, (120, 60, 30))]):
        cases.append((f"noise-hsb{i}", hsb_noise, x, y, "hsb", tol, None))
    cases.append(("stairs-hsb", stairs, 0, 0, "hsb", (5, 5, 5), None))
    # A click outside selects nothing.
    cases.append(("outside", two, 16, 3, "rgb", (33, 33, 33),
                  (lambda got: not got.any(), "a click outside the picture selected something")))

    with ghcheck.scratch() as tmp:
        for name, img, *_ in cases:
            ghcheck.write_ppm(tmp(name + ".ppm"), img)
        # Bad arguments fail with a reason.
        bad = (["1,1", "lab", "1,2,3"], ["1", "rgb", "1,2,3"], ["1,1", "rgb", "1,2"])
        calls = [("wand", tmp(name + ".ppm"), f"{x},{y}", mode, ",".join(map(str, tol)), tmp(name + ".pgm"))
                 for name, _, x, y, mode, tol, _ in cases]
        calls += [("wand", tmp("two33.ppm"), *args, tmp(f"bad{i}.pgm")) for i, args in enumerate(bad)]
        results = ghcheck.run_all(calls)
        for (name, img, x, y, mode, tol, also), r in zip(cases, results):
            if not ghcheck.succeeded(r, f"{name}: ghtool wand"):
                continue
            got = ghcheck.pil_grey(tmp(name + ".pgm"))
            want = wand(img, x, y, mode == "hsb", *tol)
            diff = np.argwhere(got != want)
            check(diff.size == 0, f"{name}: {len(diff)} bytes differ, first at (x, y) = {tuple(diff[0][::-1]) if diff.size else ''}")
            if also:
                check(also[0](got), also[1])
        for args, r in zip(bad, results[len(cases):]):
            check(r.returncode != 0 and r.stderr, f"wand {args} did not fail")

main()
ghcheck.finish()
