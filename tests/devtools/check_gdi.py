"""The drawing layer through ghtool against independent readers and
transcriptions written out below from the rules:
- gdi-blit: BMP files that ImageMagick and netpbm write at 1, 4, 8, 16
  (RGB565), 24 and 32 bits, and their top-down copies, drawn 1:1 equal what
  ImageMagick reads from them; stretches and sub-rectangles equal numpy
  transcriptions of COLORONCOLOR and HALFTONE;
- gdi-region: masks of every region kind and combine mode equal a point test
  of each pixel's centre, with no PtInRegion mismatch;
- gdi-draw: right and bottom edges and end points left out, not-xor twice
  gives the white page back."""
import struct

import numpy as np

import ghcheck
from ghcheck import check

NETPBM = "/usr/bin"


def top_down_copy(data):
    """The BMP with its rows reversed and its height negated."""
    off = struct.unpack("<I", data[10:14])[0]
    w, h = struct.unpack("<ii", data[18:26])
    bpp = struct.unpack("<H", data[28:30])[0]
    stride = (w * bpp + 31) // 32 * 4
    rows = [data[off + i * stride:off + (i + 1) * stride] for i in range(h)]
    head = bytearray(data[:off])
    head[22:26] = struct.pack("<i", -h)
    return bytes(head) + b"".join(reversed(rows)) + data[off + h * stride:]


def bit_count(path):
    with open(path, "rb") as f:
        data = f.read(34)
    return struct.unpack("<H", data[28:30])[0], struct.unpack("<I", data[30:34])[0]


def make_sources(s):
    """(name, path, bits) of the BMP files to blit 1:1."""
    rng = np.random.default_rng(47)
    w, h = 37, 23  # odd sizes: every row needs padding
    base = s("base.ppm")
    ghcheck.write_ppm(base, rng.integers(0, 256, (h, w, 3)))
    rgba = rng.integers(0, 256, (h, w, 4))
    ghcheck.write_pam(s("base.pam"), rgba)
    made = []

    # ImageMagick picks the bit depth from the colour count.
    for n, bits in ((2, 1), (16, 4), (256, 8)):
        path = s(f"im{bits}.bmp")
        ghcheck.convert(base, "-colors", str(n), "-type", "palette", "-compress", "none", "bmp3:" + path)
        made.append((f"im{bits}.bmp", path))
    path = s("im16.bmp")
    ghcheck.convert(base, "-define", "bmp:subtype=RGB565", "bmp:" + path)
    made.append(("im16.bmp", path))
    path = s("im24.bmp")
    ghcheck.convert(base, "-compress", "none", "bmp3:" + path)
    made.append(("im24.bmp", path))
    path = s("im32.bmp")
    ghcheck.convert(s("base.pam"), "-compress", "none", "bmp:" + path)
    made.append(("im32.bmp", path))
    for colours, bits in ((2, 1), (16, 4), (256, 8), (None, 24)):
        quantised = s(f"q{bits}.ppm")
        if colours:
            with open(quantised, "wb") as f:
                f.write(ghcheck.tool(f"{NETPBM}/pnmquant", str(colours), base))
        else:
            quantised = base
        path = s(f"netpbm{bits}.bmp")
        with open(path, "wb") as f:
            f.write(ghcheck.tool(f"{NETPBM}/ppmtobmp", "-windows", "-bpp", str(bits), quantised))
        made.append((f"netpbm{bits}.bmp", path))
    out = []
    for name, path in made:
        with open(path, "rb") as f:
            data = f.read()
        down = path.replace(".bmp", "-down.bmp")
        with open(down, "wb") as f:
            f.write(top_down_copy(data))
        out.append((name, path))
        out.append((name.replace(".bmp", "-down.bmp"), down))
    return out


def check_one_to_one(s):
    sources = make_sources(s)
    expected_bits = {"im1": 1, "im4": 4, "im8": 8, "im16": 16, "im24": 24, "im32": 32,
                     "netpbm1": 1, "netpbm4": 4, "netpbm8": 8, "netpbm24": 24}
    for name, path in sources:
        key = name.split(".")[0].replace("-down", "")
        bits, compression = bit_count(path)
        check(bits == expected_bits[key] and compression in (0, 3),
              f"{name}: the writer made {bits} bits, compression {compression}")
    results = ghcheck.run_all([("gdi-blit", path, path + ".ppm") for _, path in sources])
    for (name, path), result in zip(sources, results):
        if not ghcheck.succeeded(result):
            continue
        ours = ghcheck.read_pnm(path + ".ppm")
        theirs = ghcheck.im_pixels(path, "rgb")
        ae = int(np.any(ours != theirs, axis=2).sum())
        check(ae == 0, f"gdi-blit {name} 1:1: {ae} pixels differ from ImageMagick's reading")


def coloroncolor(src, dw, dh):
    h, w = src.shape[:2]
    cols = [((2 * d + 1) * w) // (2 * dw) for d in range(dw)]
    rows = [((2 * e + 1) * h) // (2 * dh) for e in range(dh)]
    return src[np.ix_(rows, cols)]


def overlap_weights(D, w):
    """W[d, i]: the overlap of [d*w, (d+1)*w) and [i*D, (i+1)*D)."""
    W = np.zeros((D, w), dtype=object)
    for d in range(D):
        for i in range(w):
            lo, hi = max(d * w, i * D), min((d + 1) * w, (i + 1) * D)
            W[d, i] = max(hi - lo, 0)
    return W


def halftone(src, dw, dh):
    h, w = src.shape[:2]
    wx, wy = overlap_weights(dw, w), overlap_weights(dh, h)
    out = np.zeros((dh, dw, src.shape[2]), np.uint8)
    total = w * h
    for c in range(src.shape[2]):
        channel = src[..., c].astype(object)
        sums = wy.dot(channel).dot(wx.T)
        out[..., c] = np.array((sums + total // 2) // total, dtype=np.int64).astype(np.uint8)
    return out


def check_stretches(s):
    rng = np.random.default_rng(1047)
    W, H = 31, 19
    ghcheck.write_ppm(s("st.ppm"), rng.integers(0, 256, (H, W, 3)))
    bmp = s("st.bmp")  # bottom-up, as BMP files are
    ghcheck.convert(s("st.ppm"), "-compress", "none", "bmp3:" + bmp)
    upright = ghcheck.im_pixels(bmp, "rgb")
    cases = []
    for mode in ("coloroncolor", "halftone"):
        for sx, sy, sw, sh in ((0, 0, W, H), (5, 3, 17, 11)):
            for dw, dh in ((sw * 3, sh * 3), (sw * 5 // 3, sh * 7 // 5), (sw // 3, sh // 3),
                           (max(sw // 5, 1), max(sh // 7, 1)), (sw * 2 + 1, sh // 2)):
                cases.append((mode, (sx, sy, sw, sh), (dw, dh)))
    calls = []
    for i, (mode, src, dst) in enumerate(cases):
        calls.append(("gdi-blit", bmp, s(f"st{i}.ppm"), "--src", ",".join(map(str, src)),
                      "--dst", ",".join(map(str, dst)), "--mode", mode))
    for i, ((mode, (sx, sy, sw, sh), (dw, dh)), result) in enumerate(zip(cases, ghcheck.run_all(calls))):
        if not ghcheck.succeeded(result):
            continue
        # The source rectangle's y counts from the bottom row of the file.
        area = upright[H - sy - sh:H - sy, sx:sx + sw]
        want = coloroncolor(area, dw, dh) if mode == "coloroncolor" else halftone(area, dw, dh)
        ours = ghcheck.read_pnm(s(f"st{i}.ppm"))
        ae = int(np.any(ours != want, axis=2).sum())
        check(ae == 0, f"gdi-blit {mode} src {sx},{sy},{sw},{sh} dst {dw},{dh}: {ae} pixels differ")


# --- regions: a point test of every pixel centre, in exact integers ----------

def ellipse_mask(l, t, r, b, w, h):
    l, r = sorted((l, r))
    t, b = sorted((t, b))
    ys, xs = np.mgrid[0:h, 0:w].astype(object)
    A, B = r - l, b - t
    if A <= 0 or B <= 0:
        return np.zeros((h, w), bool)
    X = 2 * xs + 1 - (l + r)
    Y = 2 * ys + 1 - (t + b)
    inside = (X * X * B * B + Y * Y * A * A) <= A * A * B * B
    box = (xs >= l) & (xs < r) & (ys >= t) & (ys < b)
    return np.array(inside & box, dtype=bool)


def rect_mask(l, t, r, b, w, h):
    l, r = sorted((l, r))
    t, b = sorted((t, b))
    ys, xs = np.mgrid[0:h, 0:w]
    return (xs >= l) & (xs < r) & (ys >= t) & (ys < b)


def round_mask(l, t, r, b, cw, ch, w, h):
    l, r = sorted((l, r))
    t, b = sorted((t, b))
    right, bottom = r - 1, b - 1
    out = rect_mask(l, t, right, bottom, w, h)
    cw = min(abs(cw), max(right - l, 0))
    ch = min(abs(ch), max(bottom - t, 0))
    qx, qy = cw // 2, ch // 2
    if qx == 0 or qy == 0:
        return out
    for ex, sx in ((l, l), (right - cw, right - qx)):
        for ey, sy in ((t, t), (bottom - ch, bottom - qy)):
            square = rect_mask(sx, sy, sx + qx, sy + qy, w, h)
            out &= ~(square & ~ellipse_mask(ex, ey, ex + cw, ey + ch, w, h))
    return out


def poly_mask(points, w, h):
    """Even-odd rule at pixel centres: a crossing of the row's centre line
    counts for pixel x when it lies left of the centre x + 1/2."""
    out = np.zeros((h, w), bool)
    n = len(points)
    from fractions import Fraction
    for y in range(h):
        yc = Fraction(2 * y + 1, 2)
        crossings = []
        for i in range(n):
            (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
            if y0 == y1 or not (min(y0, y1) <= y < max(y0, y1)):
                continue
            crossings.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
        for x in range(w):
            centre = Fraction(2 * x + 1, 2)
            out[y, x] = sum(1 for c in crossings if c < centre) % 2 == 1
    return out


def shape_mask(shape, w, h):
    kind, values = shape.split(":")
    if kind == "poly":
        return poly_mask([tuple(map(int, p.split(","))) for p in values.split(";")], w, h)
    v = list(map(int, values.split(",")))
    return {"rect": lambda: rect_mask(*v, w, h), "ellipse": lambda: ellipse_mask(*v, w, h),
            "round": lambda: round_mask(*v, w, h)}[kind]()


def check_regions(s):
    w, h = 48, 40
    shapes = [
        "rect:3,4,30,25", "rect:40,30,10,12", "ellipse:2,3,41,30", "ellipse:10,10,17,13",
        "ellipse:-5,-7,20,18", "ellipse:5,5,6,30", "round:0,0,33,21,5,5", "round:4,6,45,38,17,9",
        "round:1,1,12,40,30,30", "poly:5,5;40,8;20,35", "poly:2,2;45,2;2,37;45,37",
        "poly:24,1;30,38;3,12;45,12;18,38", "poly:-3,10;20,-4;51,22;20,47",
    ]
    cases = [[shape] for shape in shapes]
    # Every combine mode on pairs of different kinds.
    pairs = [("ellipse:2,3,41,30", "rect:10,8,47,20"), ("round:4,6,45,38,17,9", "poly:5,5;40,8;20,35"),
             ("poly:24,1;30,38;3,12;45,12;18,38", "ellipse:10,10,38,39")]
    for a, b in pairs:
        for op in ("and", "or", "xor", "diff"):
            cases.append([a, op, b])
    cases.append(["rect:0,0,48,40", "diff", "ellipse:4,4,44,36", "or", "poly:24,1;30,38;3,12;45,12;18,38",
                  "xor", "round:0,0,25,21,7,5"])
    calls = [("gdi-region", f"{w},{h}", s(f"rg{i}.pgm"), *case) for i, case in enumerate(cases)]
    for i, (case, result) in enumerate(zip(cases, ghcheck.run_all(calls))):
        label = "gdi-region " + " ".join(case)
        if not ghcheck.succeeded(result):
            continue
        check(result.stdout.decode().strip() == "ptinregion-mismatches=0",
              f"{label}: {result.stdout.decode().strip()}")
        want = shape_mask(case[0], w, h)
        for op, shape in zip(case[1::2], case[2::2]):
            other = shape_mask(shape, w, h)
            want = {"and": want & other, "or": want | other, "xor": want ^ other, "diff": want & ~other}[op]
        ours = ghcheck.pil_grey(s(f"rg{i}.pgm"))
        ae = int(((ours == 255) != want).sum())
        check(ae == 0, f"{label}: {ae} pixels differ from the point test")
    # The window shape: the w x h window with one pixel cut at each corner.
    result = ghcheck.run("gdi-region", "30,20", s("win.pgm"), "round:0,0,31,21,5,5")
    if ghcheck.succeeded(result):
        mask = ghcheck.pil_grey(s("win.pgm")) == 255
        want = np.ones((20, 30), bool)
        for y, x in ((0, 0), (0, 29), (19, 0), (19, 29)):
            want[y, x] = False
        check(np.array_equal(mask, want), "round:0,0,31,21,5,5 is not the 30 x 20 window less its corners")


def check_drawing(s):
    white = np.full((12, 16, 3), 255, np.uint8)
    calls = {
        "fill": ("gdi-draw", "16,12", s("d-fill.ppm"), "fill:2,3,9,8,FF0000"),
        "line": ("gdi-draw", "16,12", s("d-line.ppm"), "line:1,1,10,1,0000FF", "line:3,2,3,9,00FF00",
                 "line:5,5,12,10,000000"),
        "notxor": ("gdi-draw", "16,12", s("d-nx.ppm"), "fill:0,0,16,6,3070B0", "notxor",
                   "rect:1,1,14,10,000000", "line:0,4,15,4,654321", "rect:1,1,14,10,000000",
                   "line:0,4,15,4,654321", "dot", "rect:2,2,13,9,B0B0B0", "line:0,5,15,5,123456",
                   "rect:2,2,13,9,B0B0B0", "line:0,5,15,5,123456",
                   "copy", "fill:0,0,16,6,FFFFFF"),
        "rect": ("gdi-draw", "16,12", s("d-rect.ppm"), "rect:2,2,9,7,000000"),
    }
    results = dict(zip(calls, ghcheck.run_all(calls.values())))
    if ghcheck.succeeded(results["fill"]):
        img = ghcheck.read_pnm(s("d-fill.ppm"))
        want = white.copy()
        want[3:8, 2:9] = (255, 0, 0)
        check(np.array_equal(img, want), "fill:2,3,9,8 is not [2, 9) x [3, 8)")
    if ghcheck.succeeded(results["line"]):
        img = ghcheck.read_pnm(s("d-line.ppm"))
        check(np.array_equal(img[1, 1:10], np.tile([0, 0, 255], (9, 1))) and
              np.array_equal(img[1, 10], [255, 255, 255]), "the horizontal line is not 1..9 without its end")
        check(np.array_equal(img[2:9, 3], np.tile([0, 255, 0], (7, 1))) and
              np.array_equal(img[9, 3], [255, 255, 255]), "the vertical line is not 2..8 without its end")
        check(np.array_equal(img[5, 5], [0, 0, 0]) and np.array_equal(img[10, 12], [255, 255, 255]),
              "the slanted line lost its start or drew its end")
    if ghcheck.succeeded(results["notxor"]):
        img = ghcheck.read_pnm(s("d-nx.ppm"))
        check(np.array_equal(img, white), "not-xor shapes drawn twice did not give the white page back")
    if ghcheck.succeeded(results["rect"]):
        img = ghcheck.read_pnm(s("d-rect.ppm"))
        want = white.copy()
        want[2:7, 2:9] = 0
        want[3:6, 3:8] = 255
        check(np.array_equal(img, want), "rect:2,2,9,7 is not the outline of [2, 9) x [2, 7)")


with ghcheck.scratch() as s:
    check_one_to_one(s)
    check_stretches(s)
    check_regions(s)
    check_drawing(s)
ghcheck.finish()
