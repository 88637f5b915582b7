"""ghtool brush-tip, brush-steps, brush-bounds, brush-preview, sample-scaled
and read-clamped against transcriptions worked out here: the tip's scaling
and flattening equal bit for bit on random tips, the soft edge and the
rotation within 1 on at most 1 % of the pixels with the same side; the
setters' listener calls; the dab placement of random segments in every
direction (also far down a picture); the segment bounds, the preview and
the two shared helpers."""
import math
import os
import random
import re

import numpy as np

import ghcheck
from ghcheck import check

RNG = random.Random(140)


# --- transcription of the tip rendering --------------------------------------------

def sample_scaled(x, y, scale, img, n):
    if scale == 1:
        return int(img[y, x])
    if scale > 1:
        sx, sy = x / scale, y / scale
        lim = lambda v: n - 1 if v >= n else v
        x0, y0, x1, y1 = lim(int(sx)), lim(int(sy)), lim(int(sx + 1)), lim(int(sy + 1))
        fx, fy = sx - int(sx), sy - int(sy)
        total = 0
        for (cx, cy, w) in ((x0, y0, (1 - fx) * (1 - fy)), (x1, y0, fx * (1 - fy)),
                            (x0, y1, (1 - fx) * fy), (x1, y1, fx * fy)):
            if cx >= 0 and cy >= 0:
                total += int(img[cy, cx]) * int(w * 256)
        return total // 256
    x0, y0 = int(x / scale + 0.5), int(y / scale + 0.5)
    x1, y1 = min(int((x + 1) / scale + 0.5), n), min(int((y + 1) / scale + 0.5), n)
    box = img[y0:y1, x0:x1].astype(np.int64)
    return int(box.sum()) // box.size


def scale_tip(tip, n, pressure):
    a = tip.shape[0]
    p = pressure * 255 // 100
    out = np.zeros((n, n), np.uint8)
    for i in range(n):
        for j in range(n):
            out[i, j] = sample_scaled(j, i, n / a, tip, a) * p // 255
    return out


def flatten_tip(mask, flat):
    n = mask.shape[0]
    h = int((100 - flat) * n * 0.01 + 0.5) or 1
    top = (n - h) // 2 if n - h >= 0 else -((h - n) // 2)
    step = n * 65536 // h
    out = np.zeros((n, n), np.uint8)
    src = np.vstack([mask.astype(np.int64), np.zeros((2 * n + 2, n), np.int64)])
    pos = 0
    for r in range(top, top + h):
        s0, s1 = pos >> 16, (pos + step) >> 16
        out[r] = src[s0:s1 + 1].sum(axis=0) // (s1 - s0 + 1)
        pos += step
    return out


def soften_tip(mask, soft):
    if soft == 0:
        return mask
    g = [math.exp(-((t * 6.6 / 1024 - 3.3) ** 2) / 2) * 0.15915494309189535 for t in range(1024)]
    for _ in range(2):
        n = mask.shape[0]
        q = soft * n // 200 + 1
        width = 2 * q + 1
        k = np.array([math.sqrt(g[int(i / width * 1024)]) for i in range(width)])
        norm = k.sum() ** 2
        w = np.where(mask > 0, mask.astype(np.float64) ** 0.25, 0.0)
        padded = np.zeros((n + 2 * q, n + 2 * q))
        padded[q:q + n, q:q + n] = w
        vert = sum(k[i] * padded[i:i + n, :] for i in range(width))
        v = sum(k[m] * vert[:, m:m + n] for m in range(width))
        f = (v / norm if norm > 0.001 else v * 0).astype(np.float32)
        f = f * f
        f = f * f
        mask = np.where(mask > 0, np.trunc(f).astype(np.int64), 0).astype(np.uint8)
    return mask


def bilinear(mask, x, y):
    n = mask.shape[0]
    if x < 0 or y < 0:
        return 0
    ix, iy = int(x), int(y)
    fx, fy = x - ix, y - iy
    P = lambda u, v: float(mask[v, u]) if 0 <= u < n and 0 <= v < n else 0.0
    return int(P(ix, iy) * (1 - fx) * (1 - fy) + P(ix + 1, iy) * fx * (1 - fy) + P(ix, iy + 1) * (1 - fx) * fy
               + P(ix + 1, iy + 1) * fx * fy + 0.5)


def rotate_tip(mask, rotate):
    if rotate == 0:
        return mask
    n = mask.shape[0]
    t = rotate * 0.017453292519943295
    d = n - n // 2
    vals = [int(math.cos(-t) * s1 * d + math.sin(-t) * s2 * d) for s1 in (1, -1) for s2 in (1, -1)]
    m = max(vals) - min(vals) + 2
    img = np.zeros((m, m), np.uint8)
    c, s = math.cos(t), math.sin(t)
    for i in range(m):
        for j in range(m):
            x = c * (j - m / 2) - s * (i - m / 2) + n / 2
            y = s * (j - m / 2) + c * (i - m / 2) + n / 2
            img[i, j] = bilinear(mask, x, y)
    rows, cols = np.nonzero(img)
    if len(rows) == 0:
        return np.zeros((1, 1), np.uint8), img
    cl, cr, rt, rb = cols.min(), cols.max(), rows.min(), rows.max()
    w, hh = cr - cl, rb - rt
    if hh > w:
        cl -= (hh - w) // 2
        side = hh + 1
    else:
        rt -= (w - hh) // 2
        side = w + 1
    out = np.zeros((side, side), np.uint8)
    for i in range(side):
        for j in range(side):
            if 0 <= rt + i < m and 0 <= cl + j < m:
                out[i, j] = img[rt + i, cl + j]
    return out, img


def near(a, b):
    """Same side, each pixel within 1, at most 1 % of them off."""
    if a.shape != b.shape:
        return False
    diff = np.abs(a.astype(int) - b.astype(int))
    return diff.max() <= 1 and np.count_nonzero(diff) <= 0.01 * a.size


with ghcheck.scratch() as s:
    # Tips of random sides and content, rendered step by step.
    cases = []
    for case in range(28):
        a = RNG.randint(1, 64)
        kind = case % 3
        if kind == 0:
            tip = np.array([[RNG.randint(0, 255) for _ in range(a)] for _ in range(a)], np.uint8)
        elif kind == 1:
            yy, xx = np.mgrid[0:a, 0:a]
            r = np.hypot(xx - (a - 1) / 2, yy - (a - 1) / 2)
            tip = np.clip(255 - r * 255 / max(a / 2, 1), 0, 255).astype(np.uint8)
        else:
            tip = np.full((a, a), 255, np.uint8)
        size = RNG.randint(1, 120)
        pressure = RNG.choice([1, 50, 100, RNG.randint(1, 100)])
        flat = RNG.choice([0, 99, 100, RNG.randint(0, 100)])
        soft = RNG.choice([0, 100, RNG.randint(0, 100)])
        rotate = RNG.choice([0, 90, 359, RNG.randint(0, 359)])
        path = s(f"tip{case}.pgm")
        ghcheck.write_pgm(path, tip)
        cases.append((case, tip, size, pressure, flat, soft, rotate, path))

    def brush_args(c):
        case, tip, size, pressure, flat, soft, rotate, path = c
        return ["--tip", path, f"size={size}", f"pressure={pressure}", f"flat={flat}", f"soft={soft}",
                f"rotate={rotate}"]

    calls = []
    for c in cases:
        for step in ("scale", "flatten", "soften", "rotate"):
            calls.append(["brush-tip", *brush_args(c), "--upto", step, s(f"out{c[0]}-{step}.pgm")])
    results = ghcheck.run_all(calls)
    for (c, result) in zip([c for c in cases for _ in range(4)], results):
        ghcheck.succeeded(result, "brush-tip")
    for c in cases:
        case, tip, size, pressure, flat, soft, rotate, path = c
        what = f"tip {tip.shape[0]} size {size} pressure {pressure} flat {flat} soft {soft} rotate {rotate}"
        scaled = scale_tip(tip, size, pressure)
        check(np.array_equal(ghcheck.read_pnm(s(f"out{case}-scale.pgm")), scaled), f"scale: {what}")
        flattened = flatten_tip(scaled, flat)
        check(np.array_equal(ghcheck.read_pnm(s(f"out{case}-flatten.pgm")), flattened), f"flatten: {what}")
        softened = soften_tip(flattened, soft)
        got = ghcheck.read_pnm(s(f"out{case}-soften.pgm"))
        check(near(got, softened), f"soften: {what}")
        check(not np.any(got[flattened == 0]), f"soften spreads coverage: {what}")
        rotated = rotate_tip(softened, rotate)
        rotated = rotated if isinstance(rotated, np.ndarray) else rotated[0]
        got = ghcheck.read_pnm(s(f"out{case}-rotate.pgm"))
        check(near(got, rotated), f"rotate: {what}: side {got.shape} against {rotated.shape}")

    # The edge cases of the Part: pressure 50, flat 0 and 99 on a full tip.
    full = s("full31.pgm")
    ghcheck.write_pgm(full, np.full((31, 31), 255, np.uint8))
    ghcheck.output("brush-tip", "--tip", full, "pressure=50", "--upto", "scale", s("p50.pgm"))
    check(np.all(ghcheck.read_pnm(s("p50.pgm")) == 127), "pressure 50 does not give 127")
    ghcheck.output("brush-tip", "--tip", full, "--upto", "flatten", s("f0.pgm"))
    f0 = ghcheck.read_pnm(s("f0.pgm"))
    check(np.all(f0[:30] == 255) and np.all(f0[30] == 127), "flat 0: not 255 with 127 in the last row")
    ghcheck.output("brush-tip", "--tip", full, "flat=99", "--upto", "flatten", s("f99.pgm"))
    f99 = ghcheck.read_pnm(s("f99.pgm"))
    check(np.all(f99[15] == 247) and np.count_nonzero(f99) == 31, "flat 99: not 247 in row 15 alone")
    ghcheck.write_pgm(s("empty.pgm"), np.zeros((8, 8), np.uint8))
    out = ghcheck.output("brush-tip", "--tip", s("empty.pgm"), "rotate=30", s("e.pgm"))
    check("maskSize=1 " in out, f"an empty tip rotated: {out.strip()}")
    # Sizes outside the size field's range render at 200 and 1.
    for size, side in ((5000, 200), (-3, 1)):
        out = ghcheck.output("brush-tip", "--tip", full, f"size={size}", s("big.pgm"))
        check(f"size={size} maskSize={side} " in out, f"size {size}: {out.strip()}")

    # The setters: the listener once per change, the shape fields rendering.
    out = ghcheck.output("brush-tip", "--tip", full, "--set", "size=40", "--set", "size=40", "--set", "spray=3",
                         "--set", "userTemplate=1", "--set", "rotate=45", "--name", "Neu.dat", s("set.pgm"))
    lines = out.splitlines()
    check(lines[0] == "set size=40 listener=1 maskSize=40", lines[0])
    check(lines[1] == "set size=40 listener=0 maskSize=40", lines[1])
    check(lines[2] == "set spray=3 listener=1 maskSize=40", lines[2])
    check(lines[3] == "set userTemplate=1 listener=0 maskSize=40", lines[3])
    side45 = rotate_tip(np.full((40, 40), 255, np.uint8), 45)[0].shape[0]
    check(lines[4] == f"set rotate=45 listener=1 maskSize={side45}", lines[4])
    check(lines[5] == f'name="Neu" size=40 maskSize={side45} storedTipSize=31', lines[5])

    # --- dab placement -------------------------------------------------------------

    def steps(points, step, mask):
        last = None
        out = []
        d = max(step, 1) * mask // 100

        def cand(x, y):
            nonlocal last
            if last is None or (last[0] - x) ** 2 + (last[1] - y) ** 2 >= d * d:
                out.append(f"dab {x},{y}")
                last = (x, y)
        for i in range(len(points) - 1):
            out.append(f"segment {i}")
            (x0, y0), (x1, y1) = points[i], points[i + 1]
            if (x0, y0) == (x1, y1):
                cand(x0, y0)
            elif x0 == x1:
                r = 1 if y1 > y0 else -1
                for y in range(y0, y1, r):
                    cand(x0, y)
            else:
                dx, dy = x0 - x1, y0 - y1
                tq = lambda a, b: abs(a) // abs(b) * (1 if (a < 0) == (b < 0) else -1)
                if abs(dy) < abs(dx):
                    slope, yf, r = tq(dy * 65536, dx), y0 * 65536, 1 if x1 > x0 else -1
                    for x in range(x0, x1, r):
                        cand(x, yf >> 16)
                        yf += slope if r > 0 else -slope
                else:
                    slope, xf, r = tq(dx * 65536, dy), x0 * 65536, 1 if y1 > y0 else -1
                    for y in range(y0, y1, r):
                        cand(xf >> 16, y)
                        xf += slope if r > 0 else -slope
        return out

    tip31 = s("tip31.pgm")
    ghcheck.write_pgm(tip31, np.full((31, 31), 200, np.uint8))
    tip5 = s("tip5.pgm")
    ghcheck.write_pgm(tip5, np.full((5, 5), 200, np.uint8))
    segments = [([(0, 0), (10, 0)], tip31, 10, 31), ([(0, 0), (6, 0)], tip5, 10, 5),
                ([(0, 0), (1, 0)], tip31, 10, 31), ([(7, 7), (7, 7)], tip31, 500, 31)]
    for _ in range(24):
        base = RNG.choice([0, 40000])
        pts = [(RNG.randint(-40, 100), base + RNG.randint(-40, 100)) for _ in range(RNG.randint(2, 5))]
        step = RNG.choice([1, 10, 25, 100, RNG.randint(1, 300)])
        segments.append((pts, RNG.choice([tip31, tip5]), step, None))
    for dx, dy in ((1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1)):
        for length in (13, 29):
            segments.append(([(20, 40000), (20 + dx * length + dy * 3, 40000 + dy * length - dx * 5)], tip5, 10, 5))
    for pts, tip, step, mask in segments:
        mask = 31 if tip == tip31 else 5
        got = ghcheck.output("brush-steps", "--tip", tip, f"step={step}", *[f"{x},{y}" for x, y in pts]).splitlines()
        want = steps(pts, step, mask)
        check(got == want, f"brush-steps {pts} step {step}: {got[:8]} against {want[:8]}")
    got = ghcheck.output("brush-steps", "--tip", tip31, "0,0", "10,0").split()
    check(got == ["segment", "0", "dab", "0,0", "dab", "3,0", "dab", "6,0", "dab", "9,0"], f"0 to 10: {got}")

    # --- bounds and preview --------------------------------------------------------
    tip20 = s("tip20.pgm")
    ghcheck.write_pgm(tip20, np.full((20, 20), 255, np.uint8))
    for args, p0, p1, margin in ((["dotRadius=5"], (100, 100), (100, 100), None),
                                 (["dotRadius=3", "orbitRadius=7"], (10, 50), (-30, 5), 4),
                                 (["size=33"], (0, 0), (70, -9), 0)):
        size = 33 if "size=33" in args else 20
        e = (3 + 7 + 1) if "orbitRadius=7" in args else (6 if "dotRadius=5" in args else 1)
        m = margin or 0
        a = (p0[0] - size // 2, p0[1] - size // 2)
        b = (p1[0] - size // 2, p1[1] - size // 2)
        want = (min(a[0], b[0]) - e - m, min(a[1], b[1]) - e - m, max(a[0], b[0]) + size + e + m,
                max(a[1], b[1]) + size + e + m)
        extra = ["--margin", margin] if margin is not None else []
        out = ghcheck.output("brush-bounds", "--tip", tip20, *args, f"{p0[0]},{p0[1]}", f"{p1[0]},{p1[1]}", *extra)
        check(out.strip() == "bounds=%d,%d,%d,%d" % want, f"bounds {args}: {out.strip()} against {want}")

    for size in (20, 64, 65, 130, 200):
        ghcheck.output("brush-tip", "--tip", tip31, f"size={size}", "soft=40", s("pm.pgm"))
        mask = ghcheck.read_pnm(s("pm.pgm"))
        n = mask.shape[0]
        out = ghcheck.output("brush-preview", "--tip", tip31, f"size={size}", "soft=40", s("pv.ppm"))
        k = (n - 1) // 64 + 1
        o = (k * 64 - n) // 2
        check(out.strip() == f"k={k}", f"preview of {n}: {out.strip()}")
        want = np.full((64, 64, 3), 255, np.uint8)
        for c in range(n):
            for r in range(n):
                want[(r + o) // k, (c + o) // k] = 255 - mask[r, c]
        got = ghcheck.read_pnm(s("pv.ppm"))
        red = (got[..., 0] > 150) & (got[..., 1] < 100) & (got[..., 2] < 100)
        text = np.zeros((64, 64), bool)
        text[40:64, 44:64] = True
        check(np.array_equal(got[~text], want[~text]), f"preview of {n} differs outside the text")
        if k > 1:
            check(np.count_nonzero(red & text) > 10 and not np.any(red & ~text), f"preview of {n}: no red xK")
        else:
            check(np.array_equal(got, want), f"preview of {n} differs")

    # --- the shared helpers ------------------------------------------------------
    img = np.array([[RNG.randint(0, 255) for _ in range(12)] for _ in range(12)], np.uint8)
    ghcheck.write_pgm(s("img.pgm"), img)
    for scale in (1, 2, 3.7, 0.5, 0.3):
        m = int(12 * scale) if scale < 1 else (12 if scale == 1 else 40)
        ghcheck.output("sample-scaled", s("img.pgm"), scale, m, s("ss.pgm"))
        want = np.array([[sample_scaled(x, y, scale, img, 12) for x in range(m)] for y in range(m)], np.uint8)
        check(np.array_equal(ghcheck.read_pnm(s("ss.pgm")), want), f"sample-scaled at {scale}")

    for text, lo, hi, fb, want in (("-", 1, 100, 7, 'value=1 text="1" modified=1'),
                                   ("250", 0, 200, 7, 'value=200 text="200" modified=1'),
                                   ("abc", 10, 20, 7, 'value=7 text="7" modified=1'),
                                   ("", -5, 5, 7, 'value=0 text="" modified=0'),
                                   ("-0", -5, 5, 7, 'value=0 text="-0" modified=0'),
                                   ("99999999999", 0, 200, 9, 'value=9 text="9" modified=1'),
                                   ("50", 0, 200, 9, 'value=50 text="50" modified=0')):
        out = ghcheck.output("read-clamped", text, lo, hi, fb).strip()
        check(out == want, f"read-clamped {text!r}: {out}")
    out = ghcheck.output("read-clamped", "50", 0, 200, 9, "--typed").strip()
    check(out == 'value=50 text="50" modified=1', f"typed 50: {out}")

    # --- the running program ---------------------------------------------------
    # The paint brush starts with a copy of template 0, rendered as brush-tip
    # renders the template.
    side = re.search(r"maskSize=(\d+)", ghcheck.output("brush-tip", "--template", 0, s("t0.pgm"))).group(1)
    folder = ghcheck.program_folder(s("program"))
    picture = s("pic.ppm")
    ghcheck.write_ppm(picture, np.full((60, 80, 3), 180, np.uint8))
    result = ghcheck.run("app-run", "--data", folder, "--steps", "button paintButton; print tool; print brush",
                         "--", picture, text=True, timeout=120, env=dict(os.environ, XDG_DATA_HOME=s("xdg")))
    if ghcheck.succeeded(result, "app-run"):
        check("tool current=11 down=paintButton" in result.stdout, f"paint tool: {result.stdout}")
        check(f"brush Standard 20 64 mask={side}\n" in result.stdout, f"print brush: {result.stdout}")

ghcheck.finish()
