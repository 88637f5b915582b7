"""ghtool's selection shapes against transcriptions written out below from
their descriptions: the polygon as a scan-line fill whose parity flag toggles
at every edge's column (edges left of the picture at column 0), which gives
half-open spans; the hard rectangle and ellipse pixel by pixel; the feathered
ones as the sum of Gaussian taps over a clamped shape function."""
import math
import os

import numpy as np

import ghcheck
from ghcheck import check


def tdiv(a, b):
    """Integer division truncated toward zero."""
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def polygon(points, w, h):
    pts = list(points) + [points[0]] if points else []
    out = np.zeros((h, w), np.uint8)
    if len(pts) < 2:
        return out
    edges = []
    for (x1, y1), (x2, y2) in zip(pts, pts[1:]):
        if y1 == y2:
            continue
        ymin, ymax, x0 = (y1, y2, x1) if y1 < y2 else (y2, y1, x2)
        edges.append([ymin, ymax, x0 * 65536, tdiv((x2 - x1) * 65536, y2 - y1)])
    if not edges:
        return out

    def bubble(a):
        for i in range(len(a)):
            for j in range(len(a) - 1 - i):
                if a[j][2] > a[j + 1][2]:
                    a[j], a[j + 1] = a[j + 1], a[j]

    y = min(min(e[0] for e in edges), h)
    active = [e[:] for e in edges if e[0] == y]
    bubble(active)
    while active and y < h:
        if y >= 0:
            cols = [max(e[2] >> 16, 0) for e in active]
            parity = False
            for x in range(w):
                parity ^= cols.count(x) % 2 == 1
                if parity:
                    out[y, x] = 255
        y += 1
        i = 0
        while i < len(active):
            if active[i][1] == y:
                active[i] = active[-1]
                active.pop()
            else:
                i += 1
        for e in active:
            e[2] += e[3]
        active += [e[:] for e in edges if e[0] == y]
        bubble(active)
    return out


def hard_rect(l, t, r, b, w, h):
    out = np.zeros((h, w), np.uint8)
    for i in range(b - t):
        for j in range(r - l):
            if 0 <= l + j < w and 0 <= t + i < h:
                out[t + i, l + j] = 255
    return out


def ellipse_test(l, t, r, b):
    a, bb = (r - l) / 2, (b - t) / 2
    ratio, limit = a / bb, a * a - 0.5

    def inside(x, y):
        dx = (x - l) - a + 0.5
        dy = ((y - t) - bb + 0.5) * ratio
        return dx * dx + dy * dy <= limit
    return inside


def hard_ellipse(l, t, r, b, w, h):
    l, r = min(l, r), max(l, r)
    t, b = min(t, b), max(t, b)
    out = np.zeros((h, w), np.uint8)
    if r == l or b == t:
        return out
    inside = ellipse_test(l, t, r, b)
    for i in range(b - t):
        for j in range(r - l):
            x, y = l + j, t + i
            if 0 <= x < w and 0 <= y < h and inside(x, y):
                out[y, x] = 255
    return out


def taps(radius):
    g = []
    for j in range(1024):
        x = j * 6.6 / 1024 - 3.3
        g.append(math.exp(-x * x / 2) * 0.15915494309189535)
    n = 2 * radius + 1
    tp = [g[int(i / n * 1024)] for i in range(n)]
    s = 0.0
    for v in tp:
        s += v
    return tp, s


def feathered(shape, l, t, r, b, radius, w, h):
    """shape(x, y) on clamped coordinates; the window is radius + 2 around the rectangle."""
    out = np.zeros((h, w), np.uint8)
    tp, s = taps(radius)
    s2 = s * s
    rows = range(max(t - radius - 2, 0), min(b + radius + 2, h - 1) + 1)
    cols = range(max(l - radius - 2, 0), min(r + radius + 2, w - 1) + 1)

    def clampx(x):
        return min(max(x, 0), w - 1)

    def clampy(y):
        return min(max(y, 0), h - 1)
    for y in rows:
        colsum = {}
        for k in range(cols.start - radius, cols.stop + radius):
            v = 0.0
            for i in range(2 * radius + 1):
                v += tp[i] * (255.0 if shape(clampx(k), clampy(y - radius + i)) else 0.0)
            colsum[k] = v
        for x in cols:
            hs = 0.0
            for k in range(x - radius, x + radius + 1):
                hs += colsum[k] * tp[k - x + radius]
            out[y, x] = min(int(hs / s2) if s2 > 0.001 else 0, 255)
    return out


def compare(name, got, want):
    if got is None:
        return
    diff = np.argwhere(got != want)
    check(diff.size == 0, f"{name}: {len(diff)} bytes differ, first at (x, y) = "
          f"{tuple(diff[0][::-1]) if diff.size else ''}: got {got[tuple(diff[0])] if diff.size else ''}, "
          f"want {want[tuple(diff[0])] if diff.size else ''}")


def pairs(coords):
    return list(zip(coords[0::2], coords[1::2]))


def main():
    rng = np.random.default_rng(15)
    polygons = [
        ("triangle", [0, 0, 10, 0, 0, 10], 16, 12),
        ("star", [20, 1, 26, 38, 2, 14, 38, 14, 14, 38], 40, 40),
        ("left-out", [-7, 3, 12, 1, 15, 20, -20, 18], 24, 24),
        ("all-sides-out", [-30, -9, 50, 5, 10, 60, -12, 30], 32, 28),
        ("far-above", [3, -5000, 30, 10, 1, 20], 32, 24),
        ("below", [2, 30, 10, 40, 0, 35], 16, 16),
        ("one-point", [4, 4], 8, 8),
        ("flat", [1, 3, 7, 3, 4, 3], 8, 8),
        ("wide", [0, 0, 39999, 1, 39000, 5, 20, 7], 40000, 8),
        ("lasso", [int(v) for v in np.column_stack([
            40 + 35 * np.cos(np.linspace(0, 2 * np.pi, 300, endpoint=False)) + rng.integers(-6, 7, 300),
            30 + 25 * np.sin(np.linspace(0, 2 * np.pi, 300, endpoint=False)) + rng.integers(-6, 7, 300)]).ravel()],
         80, 60),
        ("random", [int(v) for v in rng.integers(-5, 45, 40)], 40, 40),
    ]
    # (name, kind, coords, w, h, feather, the transcription's plane)
    cases = [("polygon " + name, "polygon", coords, w, h, 0, lambda c=coords, w=w, h=h: polygon(pairs(c), w, h))
             for name, coords, w, h in polygons]
    for name, (l, t, r, b), w, h in [("inside", (2, 2, 5, 4), 8, 6), ("clipped", (-3, 4, 30, 9), 20, 12),
                                     ("reversed", (6, 6, 2, 2), 8, 8)]:
        cases.append(("rect " + name, "rect", [l, t, r, b], w, h, 0,
                      lambda l=l, t=t, r=r, b=b, w=w, h=h: hard_rect(l, t, r, b, w, h)))
    for name, (l, t, r, b), w, h in [("disc", (0, 0, 10, 10), 12, 12), ("wide", (3, 2, 40, 15), 44, 20),
                                     ("clipped", (-8, -3, 17, 19), 14, 14), ("reversed", (20, 11, 1, 0), 24, 14),
                                     ("odd", (1, 1, 8, 6), 10, 8)]:
        cases.append(("ellipse " + name, "ellipse", [l, t, r, b], w, h, 0,
                      lambda l=l, t=t, r=r, b=b, w=w, h=h: hard_ellipse(l, t, r, b, w, h)))
    for name, (l, t, r, b), radius, w, h in [("middle", (10, 8, 22, 18), 3, 34, 28),
                                             ("edge", (-4, 2, 9, 30), 2, 20, 24),
                                             ("thin", (5, 6, 6, 7), 4, 16, 14)]:
        cases.append(("feathered rect " + name, "rect", [l, t, r, b], w, h, radius,
                      lambda l=l, t=t, r=r, b=b, radius=radius, w=w, h=h:
                      feathered(lambda x, y: l <= x <= r and t <= y <= b, l, t, r, b, radius, w, h)))
    for name, (l, t, r, b), radius, w, h in [("middle", (6, 5, 26, 19), 3, 34, 26),
                                             ("edge", (-5, -2, 12, 15), 2, 18, 16)]:
        cases.append(("feathered ellipse " + name, "ellipse", [l, t, r, b], w, h, radius,
                      lambda l=l, t=t, r=r, b=b, radius=radius, w=w, h=h:
                      feathered(ellipse_test(l, t, r, b), l, t, r, b, radius, w, h)))
    bad = (["square", "1,1,2,2", "4x4", "0"], ["rect", "1,1,2", "4x4", "0"],
           ["polygon", "1,1,2", "4x4", "0"], ["rect", "1,1,2,2", "4by4", "0"],
           ["rect", "1,1,2,2", "4x4", "-1"], ["polygon", "1,1,2,2,3,1", "4x4", "2"])

    with ghcheck.scratch() as tmp:
        calls = [("select-shape", kind, ",".join(map(str, coords)), f"{w}x{h}", feather, tmp(f"out{i}.pgm"))
                 for i, (_, kind, coords, w, h, feather, _) in enumerate(cases)]
        calls += [("select-shape", *args, tmp(f"bad{i}.pgm")) for i, args in enumerate(bad)]
        results = ghcheck.run_all(calls)
        for i, ((name, kind, coords, w, h, feather, want), r) in enumerate(zip(cases, results)):
            if not ghcheck.succeeded(r, f"{kind} {coords}: ghtool"):
                continue
            got = ghcheck.pil_grey(tmp(f"out{i}.pgm"))
            os.remove(tmp(f"out{i}.pgm"))
            compare(name, got, want())
        for args, r in zip(bad, results[len(cases):]):
            check(r.returncode != 0 and r.stderr, f"select-shape {args} did not fail")


main()
ghcheck.finish()
