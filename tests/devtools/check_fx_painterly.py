"""ghtool charmap and fx over the painterly effect (47) against files and
rules written here in plain Python. Maps: bitmaps written with struct
(palette indices of 8-bit files with the grey and another palette, 1, 4,
16, 24 and 32 bits, RLE8 with a delta, RLE4, top-down rows) read as their
values, refused headers and absurd sizes giving empty maps (exit 1), bare
names found in the brush and paper folders, and the shipped maps read as
PIL reads them. Pixels: a missing brush leaves only the background and the
paper pass, equal byte for byte to a transcription; a flat brush (and a
ramp for the relief) strokes the grid as a transcription of the grid,
variation, spread and stamp rules does, in single precision where the
effect uses it, pixel for pixel, edge pixels of the rotated squares too.
Presets: numbers choose the files of a folder in case-blind order, short
files and other magics changing nothing, and the shipped presets read as
painterly-presets.txt lists them. The effect's row in the factory's list,
without a parameter table."""
import math
import os
import struct

import numpy as np

import ghcheck
from ghcheck import check, noise, read_pnm, run, scratch, succeeded, write_pam, write_pgm

HERE = os.path.dirname(os.path.abspath(__file__))
PRESETS_TXT = os.path.join(HERE, "..", "..", "resources", "fx", "painterly-presets.txt")
DATA = os.path.dirname(os.path.abspath(ghcheck.GHTOOL))
SEED = 587733363
f32 = np.float32

KEYS = ["UserDefined", "BrushDensity", "BgType", "BgColor", "BrushType", "BrushRelief", "BrushColor", "MinSize",
        "MaxSize", "SizeType", "SizeVar", "MinOrient", "MaxOrient", "OrientType", "OrientVar", "MinTransp",
        "MaxTransp", "TranspType", "TranspVar", "ColorHVar", "ColorSVar", "ColorBVar", "PlaceVert", "PlaceHorz",
        "PlaceType", "PaperRelief", "PaperThreshold"]
DEFAULTS = dict(zip(KEYS, [1, 33, 0, 0xFFFFFF, 0, 0, 0, 18, 24, 0, 0, 0, 120, 2, 20, 0, 0, 0, 0, 0, 0, 0, 80, 80,
                           0, 50, 0]))
POSITIONS = [0, 2, 1, 3, 4, 6, 5, 7, 8, 9, 11, 12, 10, 14, 13, 15, 16, 17, 19, 18, 20, 21, 22, 23, 25, 24]
rng = np.random.default_rng(47)


def clamp(v, lo, hi):
    return max(lo, min(hi, v))


def tdiv(a, b):
    q = abs(a) // abs(b)
    return -q if (a < 0) != (b < 0) else q


def u32(v):
    return v & 0xFFFFFFFF


# --- bitmaps ------------------------------------------------------------------

def bmp(width, height, bits, data, entries=None, identity=True, compression=0, header=40, planes=1):
    """A bitmap file: the file header, an information header of header bytes,
    a palette of entries grey (or reversed grey) colours and the data."""
    if entries is None:
        entries = 1 << bits if bits <= 8 else 0
    palette = b"".join(bytes([(i if identity else 255 - i) & 255] * 3 + [0]) for i in range(entries))
    info = struct.pack("<IiiHHIIiiII", header, width, height, planes, bits, compression, len(data), 2835, 2835, 0,
                       0).ljust(header, b"\0")
    offset = 14 + header + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + palette + data


def packed_rows(values, bits, top_down=False):
    """values (top row first; the bytes of a pixel side by side for 24 and 32
    bits) packed bits a pixel, rows padded to 4 bytes and stored bottom row
    first unless top_down."""
    h, w = values.shape[:2]
    w = w // (bits // 8) if bits in (24, 32) else w
    stride = ((bits * w - 1) // 32) * 4 + 4
    rows = []
    for y in range(h):
        if bits >= 16:
            row = values[y].astype("<u2").tobytes() if bits == 16 else values[y].astype(np.uint8).tobytes()
        else:
            acc, n, row = 0, 0, b""
            for v in values[y]:
                acc = acc << bits | int(v)
                n += bits
                if n == 8:
                    row += bytes([acc])
                    acc, n = 0, 0
            if n:
                row += bytes([acc << (8 - n)])
        rows.append(row.ljust(stride, b"\0"))
    return b"".join(rows if top_down else rows[::-1])


def map_cases():
    """(name, file bytes, expected values top row first, or None when refused)."""
    cases = []
    grey = rng.integers(0, 256, (3, 5))
    cases.append(("8-bit grey palette", bmp(5, 3, 8, packed_rows(grey, 8)), grey))
    cases.append(("8-bit other palette", bmp(5, 3, 8, packed_rows(grey, 8), identity=False), grey))
    cases.append(("8-bit top-down", bmp(5, -3, 8, packed_rows(grey, 8, True)), grey))
    ones = rng.integers(0, 2, (4, 13))
    cases.append(("1-bit", bmp(13, 4, 1, packed_rows(ones, 1)), ones))
    nibbles = rng.integers(0, 16, (3, 7))
    cases.append(("4-bit", bmp(7, 3, 4, packed_rows(nibbles, 4)), nibbles))
    words = rng.integers(0, 65536, (2, 3))
    c555 = ((words >> 10 & 31) * 8 + (words >> 5 & 31) * 8 + (words & 31) * 8) // 3
    cases.append(("16-bit 5-5-5", bmp(3, 2, 16, packed_rows(words, 16)), c555))
    rgb = rng.integers(0, 256, (3, 5, 3))
    cases.append(("24-bit", bmp(5, 3, 24, packed_rows(rgb.reshape(3, 15), 24)), rgb.sum(axis=2) // 3))
    rgba = rng.integers(0, 256, (2, 3, 4))
    cases.append(("32-bit", bmp(3, 2, 32, packed_rows(rgba.reshape(2, 12), 32)), rgba[..., :3].sum(axis=2) // 3))
    # RLE8, 6 x 4: bottom row a run and an absolute run, then a delta of
    # (3, 2) up two rows, a run of two and the end of the picture.
    rle8 = bytes([2, 9, 0, 4, 1, 2, 3, 4, 0, 0, 0, 2, 3, 2, 2, 77, 0, 1])
    want = np.zeros((4, 6), int)
    want[3, :6] = [9, 9, 1, 2, 3, 4]
    want[0, 3:5] = 77
    cases.append(("RLE8 with a delta", bmp(6, 4, 8, rle8, compression=1), want))
    rle4 = bytes([5, 0x3C, 0, 3, 0x12, 0x30, 0, 1])
    cases.append(("RLE4", bmp(8, 1, 4, rle4, compression=2), np.array([[3, 12, 3, 12, 3, 1, 2, 3]])))
    cases.append(("RLE top-down", bmp(6, -4, 8, rle8, compression=1), None))
    cases.append(("header of 108 bytes", bmp(5, 3, 8, packed_rows(grey, 8), header=108), None))
    cases.append(("header of 124 bytes", bmp(5, 3, 8, packed_rows(grey, 8), header=124), None))
    cases.append(("width 0", bmp(0, 3, 8, packed_rows(grey, 8)), None))
    cases.append(("negative width", bmp(-5, 3, 8, packed_rows(grey, 8)), None))
    cases.append(("two planes", bmp(5, 3, 8, packed_rows(grey, 8), planes=2), None))
    cases.append(("2^30 x 2^30", bmp(1 << 30, 1 << 30, 8, b"\0" * 64), None))
    cases.append(("2^31 - 1 x -2^31", bmp(2**31 - 1, -2**31, 24, b"\0" * 64), None))
    cases.append(("a palette of 300", bmp(5, 3, 8, packed_rows(grey, 8), entries=300), None))
    return cases


def check_maps(s):
    cases = map_cases()
    for i, (_, data, _) in enumerate(cases):
        with open(s(f"m{i}.bmp"), "wb") as f:
            f.write(data)
    results = ghcheck.run_all([("charmap", s(f"m{i}.bmp"), 0, s(f"m{i}.pgm"), "--data", s) for i in range(len(cases))])
    for i, ((what, _, want), result) in enumerate(zip(cases, results)):
        if want is None:
            check(result.returncode == 1, f"{what}: exit {result.returncode}, not 1 for an empty map")
        elif succeeded(result, what):
            got = read_pnm(s(f"m{i}.pgm"))
            check(np.array_equal(got, want), f"{what}: {got.tolist()} instead of {np.asarray(want).tolist()}")

    # Bare names below the effect folder's brush and paper folders.
    os.makedirs(s("fx/art_brushes"))
    os.makedirs(s("fx/art_paper"))
    grey = rng.integers(0, 256, (2, 3))
    with open(s("fx/art_brushes/b.bmp"), "wb") as f:
        f.write(bmp(3, 2, 8, packed_rows(grey, 8)))
    with open(s("fx/art_paper/p.bmp"), "wb") as f:
        f.write(bmp(3, 2, 8, packed_rows(255 - grey, 8)))
    for name, kind, want in [("b.bmp", 0, grey), ("p.bmp", 1, 255 - grey), ("p.bmp", 0, None), ("b.bmp", 1, None),
                             (s("fx/art_paper/p.bmp"), 0, 255 - grey), ("b.bmp", 2, None)]:
        result = run("charmap", name, kind, s("named.pgm"), "--data", s)
        if want is None:
            check(result.returncode == 1, f"charmap {name} {kind}: exit {result.returncode}")
        elif succeeded(result):
            check(np.array_equal(read_pnm(s("named.pgm")), want), f"charmap {name} {kind}")

    # The shipped maps, as PIL reads them: palette indices of a grey ramp.
    from PIL import Image
    for kind, folder in ((0, "art_brushes"), (1, "art_paper")):
        names = sorted(os.listdir(os.path.join(DATA, "fx", folder)))
        check({"t_brush2.bmp", "canvas.bmp"} & set(names), f"shipped {folder}: {names}")
        for name in names:
            image = Image.open(os.path.join(DATA, "fx", folder, name))
            check(image.mode in ("L", "P"), f"{name}: mode {image.mode}")
            if succeeded(run("charmap", name, kind, s("shipped.pgm"))):
                check(np.array_equal(read_pnm(s("shipped.pgm")), np.array(image)), f"shipped {name}")


# --- the effect -----------------------------------------------------------------

def source_value(kind, x, y, W, H, m):
    x, y = clamp(x, 0, W - 1), clamp(y, 0, H - 1)
    cx, cy = W // 2, H // 2
    if kind == 0:
        v = noise(SEED, 256, u32(x * y))
    elif kind == 1:
        v = max(m)
    elif kind == 4:
        v = y * 255 // H
    elif kind == 5:
        v = x * 255 // W
    elif kind == 6:
        dmax = math.sqrt(cx * cx + cy * cy)
        v = 0 if dmax == 0 else int(255 * math.sqrt((cx - x) ** 2 + (cy - y) ** 2) / dmax)
    elif kind == 7:
        v = int((math.atan2(cy - y, cx - x) + math.pi) * 255 / (2 * math.pi))
    elif kind in (8, 9, 10):
        v = m[kind - 8]
    elif kind == 11:
        v = sum(m) // 3
    elif kind in (2, 3):
        raise ValueError("hue and saturation sources are checked by the unit tests")
    else:
        v = 0
    return v & 255


def vary(v, r, position):
    if r == 0:
        return v
    return clamp(v + noise(SEED, r, u32(position)) - (r * 256 // 100) // 2, 0, 255)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def brush_value(brush, pu, pv, pw):
    """(value, inside) of the brush at the running values."""
    if pw == 0:
        return 0, False
    bh, bw = brush.shape
    bx = f32(bw) * pu / pw
    by = f32(bh) * pv / pw
    if not (bx > -1 and bx < bw and by > -1 and by < bh):
        return 0, False
    return int(brush[int(by), int(bx)]), True


def stamp(out, brush, box, relief, size, angle, t, x, y, c):
    if brush.size == 0 or size == 0:
        return
    minX, minY, maxX, maxY = box
    phi = angle * math.pi / 180
    e = size * 0.5
    pts = []
    for px, py in ((-e, -e), (e, -e), (e, e), (-e, e)):
        r = math.sqrt(px * px + py * py)
        th = math.atan2(py, px)
        pts.append((r * math.cos(th - phi) + e, r * math.sin(th - phi) + e))
    ox, oy = int(min(p[0] for p in pts)), int(min(p[1] for p in pts))
    pts = [(p[0] - ox, p[1] - oy) for p in pts]
    S = max(int(max(p[0] for p in pts)) + 1, int(max(p[1] for p in pts)) + 1)
    half = S // 2
    if x + half < minX or x - half > maxX or y + half < minY or y - half > maxY:
        return
    x0, y0 = x - half, y - half
    A = (pts[0][0], pts[0][1], 1.0)
    B = (pts[1][0] - pts[0][0], pts[1][1] - pts[0][1], 0.0)
    D = (pts[3][0] - pts[0][0], pts[3][1] - pts[0][1], 0.0)
    U, V, T = [tuple(f32(v) for v in w) for w in (cross(A, D), cross(B, A), cross(D, B))]
    o = 255 - t
    div = 0 if relief == 0 else 4 - relief
    for j in range(S):
        yy = y0 + j
        if yy < minY or yy > maxY:
            continue
        pu, pv, pw = f32(j) * U[1] + U[2], f32(j) * V[1] + V[2], f32(j) * T[1] + T[2]
        qu, qv, qw = (f32(j + 1) * U[1] + U[0]) + U[2], (f32(j + 1) * V[1] + V[0]) + V[2], \
            (f32(j + 1) * T[1] + T[0]) + T[2]
        for i in range(S):
            xx = x0 + i
            pu, pv, pw = pu + U[0], pv + V[0], pw + T[0]
            qu, qv, qw = qu + U[0], qv + V[0], qw + T[0]
            if xx < minX or xx > maxX:
                continue
            b1, _ = brush_value(brush, pu, pv, pw)
            d = out[yy][xx]
            w = b1 * o // 255
            if div == 0:
                for k in range(3):
                    d[k] = ((255 - w) * d[k] + c[k] * w) // 255
                continue
            b2, inside = brush_value(brush, qu, qv, qw)
            g = tdiv(b1 - b2, div) if inside else b1 // div
            for k in range(3):
                d[k] = (clamp(c[k] - g, 0, 255) * w + (255 - w) * d[k]) // 255


def painterly(src, target, rect, mask, brush, paper, **params):
    """The effect on BGRA arrays; brush and paper 2-D arrays (size 0 for an
    empty map)."""
    p = dict(DEFAULTS, **params)
    lim = {"BrushDensity": (1, 40), "MinSize": (1, 100), "MaxSize": (1, 100), "SizeVar": (0, 98),
           "OrientVar": (0, 100), "TranspVar": (0, 100), "MinTransp": (0, 100), "MaxTransp": (0, 100),
           "ColorHVar": (0, 255), "ColorSVar": (0, 255), "ColorBVar": (0, 255), "PlaceVert": (0, 100),
           "PlaceHorz": (0, 100), "BrushRelief": (0, 3), "PaperRelief": (0, 255)}
    for key, (lo, hi) in lim.items():
        p[key] = clamp(p[key], lo, hi)
    assert p["ColorHVar"] == p["ColorSVar"] == p["ColorBVar"] == 0, "colour spreads are checked by the unit tests"
    H, W = src.shape[:2]
    s = src.astype(int).tolist()
    out = target.astype(int).tolist()
    left, top = clamp(rect[0], 0, W - 1), clamp(rect[1], 0, H - 1)
    right, bottom = clamp(rect[2], 0, W - 1), clamp(rect[3], 0, H - 1)
    bg = p["BgColor"]
    paper_colour = [bg & 255, bg >> 8 & 255, bg >> 16 & 255]
    minX, maxX, minY, maxY = right, left, bottom, top
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if (mask is not None and mask[y, x] == 0) or p["BgType"] not in (0, 1):
                continue
            out[y][x][:3] = paper_colour if p["BgType"] == 0 else s[y][x][:3]
            minX, maxX, minY, maxY = min(minX, x), max(maxX, x), min(minY, y), max(maxY, y)
    # An empty brush stamps nothing: its strokes leave no trace.
    if minX <= maxX and brush.size:
        a = 43 - p["BrushDensity"]
        C, R = W // a + 1, H // a + 1
        m = int(math.sqrt(2) * max(p["MinSize"], p["MaxSize"]) + 1) // a
        gx0, gx1 = clamp(minX // a - m - 1, 0, C - 1), clamp(maxX // a + m + 1, 0, C - 1)
        gy0, gy1 = clamp(minY // a - m - 1, 0, R - 1), clamp(maxY // a + m + 1, 0, R - 1)
        for gy in range(gy0, gy1 + 1):
            for gx in range(gx0, gx1 + 1):
                x, y = clamp(gx * a + a // 2, 0, W - 1), clamp(gy * a + a // 2, 0, H - 1)
                mc = [sum(s[clamp(y + dy, 0, H - 1)][clamp(x + dx, 0, W - 1)][k] for dy in (-1, 0, 1)
                          for dx in (-1, 0, 1)) // 9 for k in range(3)]
                off = tdiv((source_value(p["PlaceType"], x, y, W, H, mc) - 128) * (a // 2), 128)
                if p["PlaceHorz"]:
                    x += tdiv(off * p["PlaceHorz"], 100)
                if p["PlaceVert"]:
                    y += tdiv(off * p["PlaceVert"], 100)
                vs, vo, vt = (source_value(p[k], x, y, W, H, mc) for k in ("SizeType", "OrientType", "TranspType"))
                k = sum(mc)
                s1 = vary(vs, p["SizeVar"], (k + x + y * W) * 28475)
                s2 = vary(vo, p["OrientVar"], (k + x * W + y) * 1897)
                s3 = vary(vt, p["TranspVar"], (k + x * W - 2 * y) * 35322)
                size = tdiv((p["MaxSize"] - p["MinSize"]) * s1, 255) + p["MinSize"]
                angle = tdiv((s2 * 359 // 255) * (p["MaxOrient"] - p["MinOrient"]), 359) + p["MinOrient"]
                A, B = p["MinTransp"] * 255 // 100, p["MaxTransp"] * 255 // 100
                t = A + tdiv((B - A) * s3, 255)
                c = mc if p["BrushType"] != 1 else [p["BrushColor"] & 255, p["BrushColor"] >> 8 & 255,
                                                     p["BrushColor"] >> 16 & 255]
                stamp(out, brush, (minX, minY, maxX, maxY), p["BrushRelief"], size, angle, t, x, y, c)
    press = paper.size and (p["PaperRelief"] or p["PaperThreshold"])
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            g = 255 if mask is None else int(mask[y, x])
            d = out[y][x][:3]
            if press:
                pv = int(paper[y % paper.shape[0], x % paper.shape[1]])
                if pv >= p["PaperThreshold"]:
                    d = [clamp(v + tdiv((pv - 128) * p["PaperRelief"], 255), 0, 255) for v in d]
                else:
                    d = paper_colour
            out[y][x][:3] = [(d[k] * g + (255 - g) * s[y][x][k]) // 255 for k in range(3)]
    return np.array(out, np.uint8)


def bgra(rgba):
    return rgba[..., [2, 1, 0, 3]]


def check_pixels(s):
    H, W = 41, 53
    src = rng.integers(0, 256, (H, W, 4)).astype(np.uint8)
    src[10:30, 5:25, :3] = [30, 140, 220]  # a flat patch: equal means, equal strokes
    target = rng.integers(0, 256, (H, W, 4)).astype(np.uint8)
    mask = rng.choice(np.array([0, 0, 1, 127, 200, 255], np.uint8), (H, W))
    write_pam(s("src.pam"), src)
    write_pam(s("target.pam"), target)
    write_pgm(s("mask.pgm"), mask)
    os.makedirs(s("fx/art_brushes"), exist_ok=True)
    os.makedirs(s("fx/art_paper"), exist_ok=True)
    paper = rng.integers(0, 256, (5, 7))
    paper[0, :3] = 0
    flat = np.full((16, 16), 255)
    ramp = np.array([[(x * 16 + y * 3) % 256 for x in range(16)] for y in range(12)])
    for folder, name, values in (("art_paper", "p.bmp", paper), ("art_brushes", "flat.bmp", flat),
                                 ("art_brushes", "ramp.bmp", ramp)):
        with open(s(f"fx/{folder}/{name}"), "wb") as f:
            f.write(bmp(values.shape[1], values.shape[0], 8, packed_rows(values, 8)))
    empty = np.zeros((0, 0), int)
    whole = (0, 0, W, H)
    # (what, rect, masked, brush, brush map, paper, paper map, params, edge pixels allowed)
    missing = [
        ("paper colour and relief", whole, False, {}, {"BgColor": 0x3366CC, "PaperRelief": 90}),
        ("picture background, threshold", (5, 4, 20, 60), True, {}, {"BgType": 1, "PaperRelief": 255,
                                                                      "PaperThreshold": 100}),
        ("no background at the corner", (30, 20, 80, 80), True, {}, {"BgType": 2, "PaperRelief": 40}),
        ("threshold 1 with relief 0", whole, True, {}, {"PaperRelief": 0, "PaperThreshold": 1, "BgType": 1}),
        ("relief limited to 255", (3, 3, 9, 9), False, {}, {"PaperRelief": 100000}),
        ("relief limited to 0", whole, True, {}, {"PaperRelief": -5, "BgColor": 0x010203}),
    ]
    strokes = [
        ("size by brightness, angle by chance, transparency by column", whole, False, "flat.bmp",
         {"MinSize": 6, "MaxSize": 14, "SizeType": 1, "SizeVar": 20, "MaxOrient": 300, "OrientType": 0,
          "OrientVar": 30, "MinTransp": 10, "MaxTransp": 60, "TranspType": 5, "TranspVar": 15, "PlaceType": 6,
          "PlaceVert": 50, "PaperRelief": 0}),
        ("brush colour, row, radial and grey sources, masked", (4, 3, 50, 37), True, "flat.bmp",
         {"BrushDensity": 38, "BrushType": 1, "BrushColor": 0x204060, "MinSize": 4, "MaxSize": 9,
          "SizeType": 4, "OrientType": 7, "MinOrient": 10, "MaxOrient": 80, "TranspType": 11, "MaxTransp": 90,
          "PlaceType": 0, "PaperRelief": 70}),
        ("density 40, channel sources", whole, False, "flat.bmp",
         {"BrushDensity": 40, "MinSize": 2, "MaxSize": 5, "SizeType": 8, "OrientType": 9, "TranspType": 10,
          "MaxTransp": 40, "SizeVar": 98}),
        ("density 1, large strokes", whole, False, "flat.bmp",
         {"BrushDensity": 1, "MinSize": 30, "MaxSize": 60, "SizeType": 5, "OrientType": 6, "OrientVar": 100}),
        ("relief 1 with a ramp", whole, False, "ramp.bmp",
         {"BrushRelief": 1, "MinSize": 8, "MaxSize": 12, "OrientType": 0, "OrientVar": 40, "PaperRelief": 0}),
        ("relief 3 with a ramp, masked", (0, 0, 40, 30), True, "ramp.bmp",
         {"BrushRelief": 3, "MinSize": 8, "MaxSize": 16, "MinOrient": 30, "MaxOrient": 30, "OrientType": 1,
          "OrientVar": 0, "SizeType": 7}),
    ]
    cases = [(w, r, m, "missing.bmp", empty, b) for w, r, m, _, b in missing]
    cases += [(w, r, m, name, flat if name == "flat.bmp" else ramp, b) for w, r, m, name, b in strokes]
    calls = []
    for i, (what, rect, masked, name, _, params) in enumerate(cases):
        call = ["fx", 47, s("src.pam"), s(f"out{i}.pam"), "--rect", ",".join(map(str, rect)), "--target",
                s("target.pam"), "--data", s, f"Brush={name}", "Paper=p.bmp"]
        call += ["--mask", s("mask.pgm")] if masked else []
        calls.append(call + [f"{k}={v}" for k, v in params.items()])
    results = ghcheck.run_all(calls)
    for i, ((what, rect, masked, name, brush, params), result) in enumerate(zip(cases, results)):
        if not succeeded(result, what):
            continue
        got = bgra(read_pnm(s(f"out{i}.pam")))
        want = painterly(bgra(src), bgra(target), rect, mask if masked else None, brush, paper, **params)
        differ = np.argwhere((got != want).any(axis=2))
        # The transcription keeps the effect's single-precision steps, so
        # even the edge pixels of the rotated squares agree.
        check(len(differ) == 0 and np.array_equal(got[..., 3], bgra(target)[..., 3]),
              f"{what}: {len(differ)} pixels differ, first at {differ[:5].tolist()}")
        if name != "missing.bmp":
            check(not np.array_equal(want, painterly(bgra(src), bgra(target), rect, mask if masked else None,
                                                      empty, paper, **params)),
                  f"{what}: the transcription draws no stroke")


# --- presets --------------------------------------------------------------------

def preset_file(brush, paper, values):
    return b"VLVO" + struct.pack("<260s260s27i", brush, paper, *values)


def case_blind(name):
    return (name.translate(str.maketrans("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz")),
            name.encode())


def fx_params(*args):
    """The exported parameters of fx-params 47 ARGS: {key: int or str}."""
    values = {}
    for line in ghcheck.output("fx-params", 47, *args).splitlines()[1:]:
        key, kind, value = (line.split(" ", 2) + [""])[:3]
        values[key] = value if kind == "string" else int(value)
    return values


def check_presets(s):
    os.makedirs(s("fx/art_presets/Ordner"))
    names = ["Zeta", "alpha", "Beta", "gamma", "Delta", "epsilon", "Kappa", "lambda", "My", "ny", "Omikron", "pi",
             "Rho", "sigma", "Tau", "ypsilon", "Phi", "chi", "Psi", "omega", "A1", "b2", "C3", "d4", "E5", "f6",
             "kurz", "Magie"]
    files = {}
    for i, name in enumerate(names):
        values = [DEFAULTS[k] + 1000 * (i + 1) + j for j, k in enumerate(KEYS)]
        data = preset_file(f"brush{i}.bmp".encode(), b"p" * 260, values)
        if name == "kurz":
            data = data[:631]
        elif name == "Magie":
            data = b"VLVX" + data[4:]
        files[name] = data
        with open(s(f"fx/art_presets/{name}"), "wb") as f:
            f.write(data)
    with open(s("fx/art_presets/.versteckt"), "wb") as f:
        f.write(preset_file(b"x", b"y", [7] * 27))
    order = sorted(names, key=case_blind)
    defaults = fx_params("--data", s)
    check(defaults["Brush"] == "t_brush2.bmp" and defaults["Paper"] == "canvas.bmp" and
          all(defaults[k] == v for k, v in DEFAULTS.items()), f"defaults {defaults}")
    outputs = ghcheck.parallel(lambda n: fx_params("--preset", n, "--data", s), range(-1, 27))
    for n, got in zip(range(-1, 27), outputs):
        want = dict(defaults)
        if 0 <= n <= 25 and POSITIONS[n] < len(order):
            name = order[POSITIONS[n]]
            data = files[name]
            if len(data) == 632 and data.startswith(b"VLVO"):
                want["Brush"] = data[4:264].split(b"\0")[0].decode()
                want["Paper"] = "p" * 259  # a field without a zero
                want.update(zip(KEYS, struct.unpack_from("<27i", data, 524)))
        check(got == want, f"preset {n}: {got} instead of {want}")

    # The shipped presets: painterly-presets.txt in case-blind order.
    shipped = []
    with open(PRESETS_TXT, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                name, brush, paper, pairs = [part.strip() for part in line.split("|")]
                values = dict(DEFAULTS, Brush=brush, Paper=paper)
                values.update((k, int(v, 0)) for k, v in (pair.split("=") for pair in pairs.split()))
                shipped.append((name, values))
    check(len(shipped) >= 26, f"{len(shipped)} shipped presets")
    shipped.sort(key=lambda entry: case_blind(entry[0]))
    check(sorted(os.listdir(os.path.join(DATA, "fx", "art_presets")), key=case_blind) == [n for n, _ in shipped],
          "the shipped presets folder holds the listed presets")
    outputs = ghcheck.parallel(lambda n: fx_params("--preset", n), range(26))
    for n, got in zip(range(26), outputs):
        name, want = shipped[POSITIONS[n]]
        check(got == want, f"shipped preset {n} ({name}): {got} instead of {want}")
    for brush in {v["Brush"] for _, v in shipped} | {"t_brush2.bmp"}:
        check(succeeded(run("charmap", brush, 0, s("b.pgm"))), f"shipped brush {brush}")
    for paper in {v["Paper"] for _, v in shipped} | {"canvas.bmp"}:
        check(succeeded(run("charmap", paper, 1, s("p.pgm"))), f"shipped paper {paper}")


listing = run("fx-list", text=True)
if succeeded(listing):
    rows = [line.split("\t") for line in listing.stdout.splitlines()]
    check([r for r in rows if r[0] == "47"] == [["47", "2000", "2", "0", "1", "Gemälde"]], "fx-list row of 47")
check(run("fx-table", 47, "unused.bin").returncode == 1, "the painterly effect has no parameter table")
with scratch() as tmp:
    check_maps(tmp)
with scratch() as tmp:
    check_pixels(tmp)
with scratch() as tmp:
    check_presets(tmp)
ghcheck.finish()
