"""ghtool curve and the tone-curve and levels effects against transcriptions
of their rules: linear curves and their smoothing byte for byte, spline
curves within one level, the tone curve with four records written by
struct (tables taken as stored, master after the channels) and levels
through a rectangle and a mask into another target, the narrow input range
with a small gamma, and a record with a zero count refused."""
import struct

import numpy as np

from ghcheck import check, finish, read_pnm, run, scratch, succeeded, write_pam, write_pgm


def level(v):
    """Truncation toward zero clamped to a level."""
    return 0 if v <= 0 else 255 if v >= 255 else int(v)


def linear(points):
    table = list(range(256))
    n = len(points)
    for i in range(n):
        (x1, y1), (x2, y2) = points[i], points[min(i + 1, n - 1)]
        if x1 == x2:
            continue
        step = (y2 - y1) / (x2 - x1)
        y = float(y1)
        x = x1
        while x <= x2:
            if 0 <= x < 256:
                table[x] = level(y + 0.5)
            y += step
            x += 1
    return ends(table, points)


def spline(points):
    table = list(range(256))
    n = len(points)
    for i in range(n):
        p0, p1 = points[max(i - 1, 0)], points[i]
        p2 = points[min(i + 1, n - 1)]
        p3 = points[i + 2] if i + 2 < n else p2
        t = 0.0
        for _ in range(1000):
            def at(k):
                return 0.5 * (2 * p1[k] + (p2[k] - p0[k]) * t + (2 * p0[k] - 5 * p1[k] + 4 * p2[k] - p3[k]) * t * t
                              + (3 * p1[k] - p0[k] - 3 * p2[k] + p3[k]) * t * t * t)
            table[level(at(0) + 0.5)] = level(at(1) + 0.5)
            t += 0.001
    return ends(table, points)


def ends(table, points):
    (fx, fy), (lx, ly) = points[0], points[-1]
    for i in range(256):
        if i < fx:
            table[i] = min(max(fy, 0), 255)
    for i in range(256):
        if i > lx:
            table[i] = min(max(ly, 0), 255)
    return table


def smooth(table):
    return [table[i] if i in (0, 255) else sum(table[min(max(k, 0), 255)] for k in range(i - 2, i + 3)) // 5
            for i in range(256)]


def levels_table(in_low, in_high, out_low, out_high, gamma):
    ld = np.longdouble
    in_low, out_low = min(max(in_low, 0), 254), min(max(out_low, 0), 254)
    in_high, out_high = min(max(in_high, 1), 255), min(max(out_high, 1), 255)
    if in_low >= in_high:
        in_low = in_high - 1
    if out_low >= out_high:
        out_low = out_high - 1
    s = ld(255) / ld(in_high - in_low)
    e = ld(1) / ld(gamma)
    out = []
    for i in range(256):
        t = ld(i - in_low) * s
        if t >= 0:
            u = np.trunc(ld(255) * np.power(t / ld(255), e))
        else:
            u = -np.trunc(ld(255) * np.power(-t / ld(255), e))
        w = ld(out_high - out_low) * u / ld(255) + ld(out_low)
        out.append(int(min(max(w, ld(0)), ld(255))))
    return np.array(out, np.uint8)


def curve_tool(mode, points, smoothed=False):
    args = ["curve", mode, *[f"{x},{y}" for x, y in points]] + (["--smooth"] if smoothed else [])
    r = run(*args, text=True)
    if not succeeded(r):
        return None
    return [int(v) for v in r.stdout.split()]


def record(table, points):
    return bytes(table) + struct.pack("<i", len(points)) + b"".join(struct.pack("<ii", x, y) for x, y in points)


def expected_map(src, target, rect, mask, r, g, b, m):
    out = target.copy()
    left, top, right, bottom = rect
    s = src[top:bottom, left:right, :3]
    new = np.stack([m[r[s[..., 0]]], m[g[s[..., 1]]], m[b[s[..., 2]]]], axis=-1)
    out[top:bottom, left:right, :3] = np.where(mask[top:bottom, left:right, None] != 0, new, s)
    return out


def main():
    rng = np.random.default_rng(75)
    curves = [
        [(0, 0), (255, 255)],
        [(0, 0), (128, 255), (255, 255)],
        [(10, 40), (20, 60), (200, 10)],
        [(0, 255), (60, 30), (61, 200), (180, 90), (255, 0)],
        [(30, -40), (100, 300), (240, 128)],       # levels outside the table are clamped
        [(200, 50), (40, 220), (120, 120)],        # not sorted: taken in the order given
        [(5, 5)],
        [(0, 0), (300, 255)],                      # a segment that leaves the table
    ]
    for _ in range(6):
        xs = sorted(rng.choice(256, size=int(rng.integers(2, 21)), replace=False).tolist())
        curves.append([(x, int(rng.integers(0, 256))) for x in xs])
    for points in curves:
        want = linear(points)
        got = curve_tool("linear", points)
        check(got == want, f"linear {points}: {got} != {want}")
        got = curve_tool("linear", points, True)
        check(got == smooth(want), f"linear smoothed {points}")
        want = spline(points)
        got = curve_tool("spline", points)
        if got is not None:
            worst = max(abs(a - b) for a, b in zip(got, want))
            check(len(got) == 256 and worst <= 1, f"spline {points}: off by {worst}")
            sample = [0, 17, 64, 128, 200, 255]
            check(all(abs(got[i] - want[i]) <= 1 for i in sample), f"spline {points} at {sample}")
    for bad in (["curve", "cubic", "0,0"], ["curve", "linear", "0,0,0"], ["curve", "linear"]):
        r = run(*bad)
        check(r.returncode != 0, f"{bad}: exit {r.returncode}")

    w, h = 41, 23
    rect = (3, 2, 37, 20)
    rect_arg = ",".join(map(str, rect))
    with scratch() as tmp:
        src, other, maskfile = tmp("in.pam"), tmp("t.pam"), tmp("m.pgm")
        a = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
        a[0, :, :3] = np.arange(w)[:, None] * 6 % 256
        t = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
        mask = np.array([[(0, 1, 127, 128, 255)[(x + 2 * y) % 5] for x in range(w)] for y in range(h)], np.uint8)
        write_pam(src, a)
        write_pam(other, t)
        write_pgm(maskfile, mask)

        # Tone curve: four records by struct, the tables taken as stored.
        tables = [rng.integers(0, 256, 256, dtype=np.uint8) for _ in range(4)]  # master, red, green, blue
        pts = [[(0, 0), (255, 255)], [(0, 9), (77, 100), (255, 200)], [(0, 0)], [(3, 4), (5, 6), (7, 8), (9, 10)]]
        data = b"".join(record(tb.tolist(), p) for tb, p in zip(tables, pts))
        data += bytes(1680 - len(data))
        with open(tmp("data.bin"), "wb") as f:
            f.write(data)
        out = tmp("tone.pam")
        if succeeded(run("fx", 39, src, out, "--rect", rect_arg, "--mask", maskfile, "--target", other,
                         f"Data=@{tmp('data.bin')}")):
            want = expected_map(a, t, rect, mask, tables[1], tables[2], tables[3], tables[0])
            got = read_pnm(out)
            diff = np.argwhere(got != want)
            check(len(diff) == 0, f"tone curve: {len(diff)} bytes differ, first at {diff[:3].tolist()}")

        # A record with a zero count (the green one) is refused: the curves
        # stay as constructed, the identity.
        green_count = 2 * (256 + 4) + 8 * (len(pts[0]) + len(pts[1])) + 256
        refused = bytearray(data)
        refused[green_count:green_count + 4] = struct.pack("<i", 0)
        with open(tmp("refused.bin"), "wb") as f:
            f.write(refused)
        p = run("fx-params", 39, f"Data=@{tmp('refused.bin')}", text=True)
        if succeeded(p):
            lines = p.stdout.splitlines()
            check(lines[0] == "neutral=1", f"refused record taken: {lines[0]}")
            default = run("fx-params", 39, text=True).stdout
            check(p.stdout == default, "refused record changed the parameters")
        out = tmp("refused.pam")
        if succeeded(run("fx", 39, src, out, f"Data=@{tmp('refused.bin')}")):
            check(np.array_equal(read_pnm(out)[..., :3], a[..., :3]), "refused record changed pixels")

        # Levels: random ranges and gammas per channel (red, green, blue, master).
        settings = [
            ([0, 0, 0, 0], [255, 255, 255, 255], [0, 0, 0, 0], [255, 255, 255, 255], [1.0, 1.0, 1.0, 1.0]),
            ([50, 10, 200, 5], [200, 240, 100, 250], [0, 30, 0, 10], [255, 220, 150, 245], [1.0, 0.4, 2.5, 1.3]),
            ([0, 100, 3, 0], [1, 101, 250, 255], [0, 0, 250, 0], [255, 255, 20, 255], [0.1, 0.2, 10.0, 0.7]),
        ]
        for _ in range(4):
            settings.append((rng.integers(-10, 266, 4).tolist(), rng.integers(-10, 266, 4).tolist(),
                             rng.integers(-10, 266, 4).tolist(), rng.integers(-10, 266, 4).tolist(),
                             np.round(rng.uniform(0.1, 10, 4), 3).tolist()))
        for n, (il, ih, ol, oh, g) in enumerate(settings):
            out = tmp(f"lev{n}.pam")
            keys = [f"InLow={','.join(map(str, il))}", f"InHigh={','.join(map(str, ih))}",
                    f"OutLow={','.join(map(str, ol))}", f"OutHigh={','.join(map(str, oh))}",
                    f"Gamma={','.join(map(repr, g))}"]
            if not succeeded(run("fx", 42, src, out, "--rect", rect_arg, "--mask", maskfile, "--target", other, *keys)):
                continue
            tb = [levels_table(il[k], ih[k], ol[k], oh[k], g[k]) for k in range(4)]
            want = expected_map(a, t, rect, mask, tb[0], tb[1], tb[2], tb[3])
            got = read_pnm(out)
            diff = np.argwhere(got != want)
            check(len(diff) == 0, f"levels {n}: {len(diff)} bytes differ, first at {diff[:3].tolist()}")

        # The narrow range 100..101 with gamma 0.2: every level above it is 255.
        narrow = levels_table(100, 101, 0, 255, 0.2)
        check(narrow[101:].tolist() == [255] * 155 and narrow[:100].tolist() == [0] * 100, "narrow range table")
        ramp = np.zeros((1, 256, 4), np.uint8)
        ramp[0, :, 0] = np.arange(256)
        write_pam(tmp("ramp.pam"), ramp)
        out = tmp("narrow.pam")
        if succeeded(run("fx", 42, tmp("ramp.pam"), out, "InLow=100,0,0,0", "InHigh=101,255,255,255",
                         "Gamma=0.2,1,1,1")):
            red = read_pnm(out)[0, :, 0]
            check(red[101:].tolist() == [255] * 155 and red[:100].tolist() == [0] * 100,
                  f"narrow range: {red.tolist()}")
    finish()


main()
