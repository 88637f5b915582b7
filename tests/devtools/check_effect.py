"""ghtool's effect-gradient and effect-paint against a transcription of the
gradient formulas (plain Python floats and integers, every value computed in
the order the formulas are written) and of the paint colour fill, whose
result is mixed by the already checked `ghtool mix` through the same mask."""
import math
import os
import random

import numpy as np

import ghcheck
from ghcheck import check, fail, read_pnm, write_pam, write_pgm


# --- the gradient transcription ----------------------------------------------

def gradient_value(kind, w, h, sx, sy, ex, ey, t, x, y):
    dx, dy = ex - sx, ey - sy
    length = max(abs(dx), abs(dy)) if kind == 3 else math.trunc(math.sqrt(float(dx * dx + dy * dy)))
    ux, uy = dx / float(length), dy / float(length)
    hh, kk = x - sx, y - sy
    if kind == 0:
        return math.trunc((hh * ux + kk * uy) * t / length)
    if kind == 1:
        return math.trunc(t * math.sqrt(float(hh * hh + kk * kk)) / length)
    if kind == 2:
        d = math.sqrt(float(hh * hh + kk * kk))
        if d == 0:
            return 0
        c = min(1.0, max(-1.0, (hh / d) * ux + (kk / d) * uy))
        a = min(1.0, max(0.0, math.acos(c) / math.pi))
        return math.trunc(t * a)
    if kind == 3:
        return t * max(abs(hh), abs(kk)) // length
    # rectangle: the edge the ray from S through the pixel reaches first
    if hh == 0 and kk == 0:
        return 0
    side_x = sx if hh < 0 else w - sx          # distance to the left or right edge
    side_y = sy if kk < 0 else h - sy          # to the top or bottom edge
    # the ray reaches the side edge first when its slope |k|/|h| is at most
    # the slope side_y/side_x to the corner between them
    if abs(kk) * side_x <= abs(hh) * side_y:
        along, dist = abs(hh), side_x
    else:
        along, dist = abs(kk), side_y
    return 0 if dist == 0 else t * along // dist


def gradient_mask(kind, w, h, s, e, repeat, reps, limit, count):
    """The paint mask after one fill of a cleared mask with ghtool's test
    gradient (opacity 255 * i / t at index i)."""
    sx, sy = s
    ex, ey = e
    dx, dy = ex - sx, ey - sy
    length = max(abs(dx), abs(dy)) if kind == 3 else math.trunc(math.sqrt(float(dx * dx + dy * dy)))
    out = np.zeros((h, w), np.uint8)
    if length == 0:
        return out
    t = count - 1 if limit else 16383
    for y in range(h):
        for x in range(w):
            v = gradient_value(kind, w, h, sx, sy, ex, ey, t, x, y)
            v = abs(v) if repeat else min(t, max(0, v))
            v = v * (reps + 1)                 # Python integers: never overflow
            q, v = divmod(v, t + 1)
            if q % 2:
                v = t - v
            out[y, x] = min(255, 255 * v // t)
    return out


def read_mask(path):
    return read_pnm(path).reshape(-1)


def check_gradients(s):
    cases = []
    for kind in range(5):
        cases += [
            (kind, 64, 40, (20, 15), (50, 31), 0, 0, 0, 2, "plain"),
            (kind, 64, 40, (20, 15), (50, 31), 1, 2, 0, 2, "both sides of S with repeat"),
            (kind, 64, 40, (30, 20), (10, 5), 1, 0, 1, 256, "colour limit 256"),
            (kind, 48, 32, (10, 12), (40, 3), 0, 3, 1, 17, "colour limit 17, repetitions"),
            (kind, 48, 32, (0, 12), (30, 20), 0, 0, 0, 2, "start on the left edge"),
            (kind, 48, 32, (48, 32), (20, 10), 1, 1, 0, 2, "start on the bottom-right corner"),
            (kind, 48, 32, (47, 0), (20, 10), 0, 0, 1, 256, "start on the last column"),
            (kind, 48, 32, (-20, 40), (10, 10), 1, 0, 0, 2, "start outside the layer"),
            (kind, 16, 8, (5, 5), (5, 5), 1, 3, 0, 2, "start on the end"),
        ]
    # The worked example and the line whose repetitions pass 2^31.
    cases += [
        (0, 120, 2, (0, 0), (100, 0), 0, 0, 0, 2, "linear 0..100"),
        (0, 120, 2, (0, 0), (100, 0), 0, 1, 0, 2, "linear 0..100, one repetition"),
        (0, 6000, 2, (0, 0), (1, 0), 1, 100, 0, 2, "1-pixel line on 6000 pixels, 100 repetitions"),
        (1, 6000, 2, (0, 0), (1, 0), 1, 100, 1, 256, "circular, colour limit, 100 repetitions"),
    ]

    def run(i):
        kind, w, h, st, en, rep, reps, lim, cnt, _ = cases[i]
        out = s(f"g{i}.pgm")
        res = ghcheck.run("effect-gradient", kind, f"{w}x{h}", f"{st[0]},{st[1]}", f"{en[0]},{en[1]}",
                          rep, reps, lim, cnt, out)
        return res, out

    for i, (res, out) in enumerate(ghcheck.parallel(run, range(len(cases)))):
        kind, w, h, st, en, rep, reps, lim, cnt, what = cases[i]
        if not ghcheck.succeeded(res):
            continue
        got = read_mask(out).reshape(h, w)
        want = gradient_mask(kind, w, h, st, en, rep, reps, lim, cnt)
        bad = np.argwhere(got != want)
        check(len(bad) == 0, f"type {kind}, {what}: {len(bad)} mask bytes differ"
              + (f", first at {tuple(bad[0][::-1])}: {got[tuple(bad[0])]} for {want[tuple(bad[0])]}"
                 if len(bad) else ""))
    # The worked example's values: 255 * 12287 // 16383 and 255 * 8193 // 16383.
    g = read_mask(s("g%d.pgm" % (len(cases) - 4)))
    check(g[0] == 0 and g[75] == 191 and g[100] == 255 and g[119] == 255, f"linear 0..100: {g[[0, 75, 100, 119]]}")
    g = read_mask(s("g%d.pgm" % (len(cases) - 3)))
    check(g[75] == 255 * 8193 // 16383, f"linear 0..100 with one repetition at x = 75: {g[75]}")

    for bad in (["5", "8x8", "0,0", "4,4", "0", "0", "0", "2"], ["0", "8x8", "0,0", "4,4", "2", "0", "0", "2"],
                ["0", "8x8", "0,0", "4,4", "0", "0", "0", "1"], ["0", "0x8", "0,0", "4,4", "0", "0", "0", "2"]):
        res = ghcheck.run("effect-gradient", *bad, s("bad.pgm"))
        check(res.returncode == 2 and not os.path.exists(s("bad.pgm")),
              f"effect-gradient {' '.join(bad)}: exit {res.returncode}")


# --- the paint fill -----------------------------------------------------------

def colour_fill(under, mask, colour):
    """The effect image of the paint colour fill: per channel
    ((255 - m) * u + m * c) / 255, alpha 255."""
    c = np.array([(colour >> 16) & 255, (colour >> 8) & 255, colour & 255], np.int64)
    m = mask.astype(np.int64)[..., None]
    rgb = ((255 - m) * under[..., :3].astype(np.int64) + m * c) // 255
    return np.concatenate([rgb, np.full(under.shape[:2] + (1,), 255, np.int64)], axis=2)


def check_paint(s):
    rng = random.Random(23)
    w, h = 23, 17
    under = np.array([[[rng.randrange(256) for _ in range(4)] for _ in range(w)] for _ in range(h)], np.uint8)
    write_pam(s("in.pam"), under)
    colour = 0xFF3366C9
    masks = {
        "0, 128 and 255": np.array([[(0, 128, 255)[(x + 2 * y) % 3] for x in range(w)] for y in range(h)]),
        "a patch of 128": np.pad(np.full((5, 7), 128), ((6, h - 11), (3, w - 10))),
        "random": np.array([[rng.randrange(256) for _ in range(w)] for _ in range(h)]),
        "empty": np.zeros((h, w), np.int64),
    }
    for name, mask in masks.items():
        tag = name.replace(" ", "_").replace(",", "")
        write_pgm(s(f"m_{tag}.pgm"), mask)
        for obj in (False, True):
            extra = ["--object"] if obj else []
            what = f"{'object' if obj else 'background'}, selection {name}"
            out, kept = s(f"o_{tag}_{obj}.pam"), s(f"d_{tag}_{obj}.pam")
            if not (ghcheck.succeeded(ghcheck.run("effect-paint", s("in.pam"), s(f"m_{tag}.pgm"), hex(colour),
                                                  "keep", *extra, out))
                    and ghcheck.succeeded(ghcheck.run("effect-paint", s("in.pam"), s(f"m_{tag}.pgm"),
                                                      hex(colour), "discard", *extra, kept))):
                continue
            check(np.array_equal(read_pnm(kept), under), f"{what}: a discarded fill changed the pixels")
            # An object layer and an empty selection are painted whole, without mask.
            whole = obj or not mask.any()
            fill = colour_fill(under, np.full((h, w), 255) if whole else mask, colour)
            write_pam(s("fill.pam"), fill)
            args = ["mix", 0, 0, s("in.pam"), s("fill.pam")] + ([] if whole else [s(f"m_{tag}.pgm")]) + [s("want.pam")]
            if not ghcheck.succeeded(ghcheck.run(*args)):
                continue
            got, want = read_pnm(out), read_pnm(s("want.pam"))
            check(np.array_equal(got, want), f"{what}: {np.count_nonzero(got != want)} bytes differ from the "
                  "colour fill mixed through the selection")
    # A selection value of 128 counts twice: the fill mixes by it and the
    # mix again, so pure colour over black shows about a quarter.
    black = np.zeros((1, 1, 4), np.uint8)
    black[..., 3] = 255
    write_pam(s("black.pam"), black)
    write_pgm(s("m128.pgm"), np.full((1, 1), 128))
    if ghcheck.succeeded(ghcheck.run("effect-paint", s("black.pam"), s("m128.pgm"), "0xFFFFFFFF", "keep",
                                     s("q.pam"))):
        red = int(read_pnm(s("q.pam"))[0, 0, 0])
        check(abs(red - 64) <= 1, f"white through 128 twice over black: {red}, not about 64")
    res = ghcheck.run("effect-paint", s("in.pam"), s("m128.pgm"), hex(colour), "keep", s("bad.pam"))
    check(res.returncode == 1 and not os.path.exists(s("bad.pam")), "a mask of another size was not refused")


with ghcheck.scratch() as s:
    check_gradients(s)
    check_paint(s)
ghcheck.finish()
