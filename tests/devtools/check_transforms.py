"""ghtool's pixel-map transforms against independent results: the quarter
turns, flips, crops, even canvas resizes and nearest doubling against
ImageMagick; odd canvas resizes, the free rotation (its bilinear step in
float32) and halving against the rules written out below in numpy."""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

ghtool = sys.argv[1]
IM = "/usr/bin/convert-im6.q16"
failures = []


def check(ok, message):
    if not ok:
        failures.append(message)


def run(*args):
    r = subprocess.run([ghtool, *args], capture_output=True)
    check(r.returncode == 0, f"ghtool {' '.join(args)}: {r.stderr.decode().strip()}")
    return r.returncode == 0


def write_pam(path, rgba):
    h, w, _ = rgba.shape
    head = f"P7\nWIDTH {w}\nHEIGHT {h}\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n".encode()
    with open(path, "wb") as f:
        f.write(head + rgba.astype(np.uint8).tobytes())


def read_pam(path):
    """RGBA of a PAM with 3 or 4 channels (3 counts as opaque)."""
    with open(path, "rb") as f:
        data = f.read()
    end = data.index(b"ENDHDR\n") + 7
    fields = dict(line.split(" ", 1) for line in data[:end].decode().splitlines()[1:-1] if " " in line)
    w, h, depth = int(fields["WIDTH"]), int(fields["HEIGHT"]), int(fields["DEPTH"])
    pix = np.frombuffer(data[end:end + w * h * depth], np.uint8).reshape(h, w, depth)
    if depth == 3:
        pix = np.concatenate([pix, np.full((h, w, 1), 255, np.uint8)], axis=2)
    return pix


def im(src, dst, *ops):
    subprocess.run([IM, src, *ops, "-depth", "8", dst], check=True, capture_output=True)


def same(name, ours, theirs):
    if ours.shape != theirs.shape:
        check(False, f"{name}: size {ours.shape[1]}x{ours.shape[0]}, expected {theirs.shape[1]}x{theirs.shape[0]}")
    else:
        bad = np.argwhere((ours != theirs).any(axis=2))
        check(len(bad) == 0, f"{name}: {len(bad)} pixels differ, first at (x, y) = {tuple(bad[0][::-1]) if len(bad) else ''}")


# Anchor a: column a / 3 (left, centre, right), row a % 3 (top, middle, bottom).
GRAVITY = ["NorthWest", "West", "SouthWest", "North", "Center", "South", "NorthEast", "East", "SouthEast"]


def canvas_rule(img, nw, nh, anchor, rgba):
    h, w, _ = img.shape
    out = np.empty((nh, nw, 4), np.uint8)
    out[:, :] = rgba
    if not 0 <= anchor <= 8:
        anchor = 0
    dw, dh = nw - w, nh - h
    half = lambda d: int(d / 2)  # toward zero
    ox = [0, half(dw), dw][anchor // 3]
    oy = [0, half(dh), dh][anchor % 3]
    for y in range(h):
        for x in range(w):
            if 0 <= x + ox < nw and 0 <= y + oy < nh:
                out[y + oy, x + ox] = img[y, x]
    return out


# The free rotation, from its description: the turned corners give the size
# and placement; each destination pixel maps back through the solve of
# c1 + a (c2 - c1) + b (c4 - c1); edges soften unless the turn is a multiple
# of half a turn; bilinear in float32 with the fill for missing samples.
def inner_half_size(W, H, angle):
    p, q, g = W / 2, H / 2, H / W
    r = math.fmod(angle, math.pi)
    if r < 0:
        r += math.pi
    if r >= math.pi:
        r -= math.pi
    quarter = r >= math.pi / 2
    if quarter:
        r -= math.pi / 2
        p, q = q, p
    if r == 0:
        if quarter:
            k = min(W / H, H / W)
            return W * k / 2, H * k / 2
        return p, q
    c, s = math.cos(r), math.sin(r)
    T = lambda x, y: (x * c + y * s, -x * s + y * c)

    def meet(a, b):
        # The line a-b crossed with y = g x (the line (0, 0)-(1, g)).
        d1 = (b[0] - a[0], b[1] - a[1])
        e = g * d1[0] - 1 * d1[1]
        if e == 0:
            return None
        t = (d1[0] * (a[1] - 0) + d1[1] * (0 - a[0])) / e
        return (0 + 1 * t, 0 + g * t)

    m = lambda v: (v[0], -v[1])
    one = meet(T(-p, q), T(p, q))
    two = meet(m(T(p, -q)), m(T(p, q)))
    if one is not None and (two is None or one[1] < two[1]):
        return one
    return two


def rotate_rule(img, angle, inner, fill):
    H, W, _ = img.shape
    c, s = math.cos(angle), math.sin(angle)
    turned = []
    for x, y in [(0, 0), (W, 0), (W, H), (0, H)]:
        dx, dy = x - W / 2, y - H / 2
        turned.append((c * dx - s * dy, s * dx + c * dy))
    if inner:
        hw, hh = inner_half_size(W, H, angle)
        nw, nh, shift = int(2 * hw), int(2 * hh), (hw, hh)
    else:
        xs, ys = [k[0] for k in turned], [k[1] for k in turned]
        nw = int(max(xs)) - int(min(xs))
        nh = int(max(ys)) - int(min(ys))
        shift = (-int(min(xs)), -int(min(ys)))
    nw, nh = max(nw, 1), max(nh, 1)
    c1, c2, c4 = [(k[0] + shift[0], k[1] + shift[1]) for k in (turned[0], turned[1], turned[3])]
    e1 = (c2[0] - c1[0], c2[1] - c1[1])
    e2 = (c4[0] - c1[0], c4[1] - c1[1])
    det = e1[0] * e2[1] - e1[1] * e2[0]
    ax, bx, ay, by, cx, cy = 0.0, 0.0, 0.0, 0.0, -1.0, -1.0
    if det != 0:
        ax, bx = W * e2[1] / det, -W * e2[0] / det
        cx = -(ax * c1[0] + bx * c1[1])
        ay, by = -H * e1[1] / det, H * e1[0] / det
        cy = -(ay * c1[0] + by * c1[1])
    X, Y = np.meshgrid(np.arange(nw, dtype=np.float64), np.arange(nh, dtype=np.float64))
    sx = ax * X + (bx * Y + cx)
    sy = ay * X + (by * Y + cy)
    soft = math.fmod(angle, math.pi) != 0
    if soft:
        sy = np.where(sy < 1, sy - 2, np.where(sy > H - 2, sy + 1, sy))
        sx = np.where(sx < 1, sx - 2, np.where(sx > W - 2, sx + 1, sx))
    x0, y0 = np.trunc(sx).astype(np.int64), np.trunc(sy).astype(np.int64)
    x1, y1 = np.trunc(sx + 1).astype(np.int64), np.trunc(sy + 1).astype(np.int64)
    if not soft:
        x1[x1 == W] = W - 1
        y1[y1 == H] = H - 1
    wx = np.where(sx >= 0, 1 - (sx - x0), x0 - sx).astype(np.float32)[..., None]
    wy = np.where(sy >= 0, 1 - (sy - y0), y0 - sy).astype(np.float32)[..., None]
    fill = np.array(fill, np.float32)

    def sample(px, py):
        ok = (px >= 0) & (px < W) & (py >= 0) & (py < H)
        v = img[np.clip(py, 0, H - 1), np.clip(px, 0, W - 1)].astype(np.float32)
        return np.where(ok[..., None], v, fill)

    tl, tr, bl, br = sample(x0, y0), sample(x1, y0), sample(x0, y1), sample(x1, y1)
    top = (tl - tr) * wx + tr
    bottom = (bl - br) * wx + br
    return np.trunc(bottom + (top - bottom) * wy).astype(np.uint8)


def main():
    rng = np.random.default_rng(13)
    with tempfile.TemporaryDirectory() as tmp:
        path = lambda name: os.path.join(tmp, name)
        ours, theirs = path("ours.pam"), path("theirs.pam")

        for w, h in [(37, 23), (1, 9), (64, 1), (130, 67)]:
            img = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
            write_pam(path("in.pam"), img)
            for cmd, ops in [("rotate90", ["-rotate", "-90"]), ("rotate-cw", ["-rotate", "90"]),
                             ("flip-h", ["-flop"]), ("flip-v", ["-flip"])]:
                if run(cmd, path("in.pam"), ours):
                    im(path("in.pam"), theirs, *ops)
                    same(f"{cmd} {w}x{h}", read_pam(ours), read_pam(theirs))

        w, h = 37, 23
        img = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
        write_pam(path("in.pam"), img)
        for l, t, r, b in [(0, 0, 37, 23), (3, 4, 20, 9), (0, 22, 37, 23), (36, 0, 37, 23), (10, 5, 50, 40)]:
            if run("crop", path("in.pam"), f"{l},{t},{r},{b}", ours):
                im(path("in.pam"), theirs, "-crop", f"{r - l}x{b - t}+{l}+{t}", "+repage")
                same(f"crop {l},{t},{r},{b}", read_pam(ours), read_pam(theirs))
        # Edges beyond the picture are clamped.
        if run("crop", path("in.pam"), "-5,-3,12,7", ours):
            same("crop -5,-3,12,7", read_pam(ours), img[0:7, 0:12])

        colour, rgba = "0x80C04020", (0xC0, 0x40, 0x20, 0x80)
        for nw, nh in [(45, 31), (29, 15), (45, 15), (37, 23)]:
            for anchor in range(9):
                if run("canvas", path("in.pam"), f"{nw}x{nh}", str(anchor), colour, ours):
                    im(path("in.pam"), theirs, "-background", "#C0402080", "-compose", "Copy", "-gravity", GRAVITY[anchor],
                       "-extent", f"{nw}x{nh}")
                    same(f"canvas {nw}x{nh} anchor {anchor}", read_pam(ours), read_pam(theirs))
        # Odd differences halve toward zero; anchors beyond 8 keep the top left.
        for nw, nh in [(40, 26), (34, 20), (38, 22), (36, 24)]:
            for anchor in [*range(9), 9, 200]:
                if run("canvas", path("in.pam"), f"{nw}x{nh}", str(anchor), colour, ours):
                    same(f"canvas {nw}x{nh} anchor {anchor}", read_pam(ours), canvas_rule(img, nw, nh, anchor, rgba))

        black = (0, 0, 0, 255)
        for w, h in [(37, 23), (23, 37), (1, 1), (2, 5), (64, 48)]:
            img = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
            write_pam(path("in.pam"), img)
            for degrees in [7, -7, 33.5, 45, 90, -90, 135, 180, 200, 270, 359, 0.01]:
                for crop in (0, 1):
                    if run("rotate", path("in.pam"), str(degrees), str(crop), ours):
                        same(f"rotate {w}x{h} by {degrees} crop {crop}", read_pam(ours),
                             rotate_rule(img, degrees * math.pi / 180, crop == 1, black))
        if run("rotate", path("in.pam"), "0", "1", ours):
            same("rotate by 0", read_pam(ours), img)

        # Rescaling: nearest doubling repeats pixels as ImageMagick's sample
        # does; halving averages 2 x 2 blocks, rounded half up.
        img = rng.integers(0, 256, (24, 38, 4), dtype=np.uint8)
        write_pam(path("in.pam"), img)
        if run("scale", path("in.pam"), "76x48", ours, "nearest"):
            im(path("in.pam"), theirs, "-sample", "200%")
            same("scale nearest 200%", read_pam(ours), read_pam(theirs))
        if run("scale", path("in.pam"), "19x12", ours):
            box = img.astype(np.float64).reshape(12, 2, 19, 2, 4).sum(axis=(1, 3)) / 4
            same("scale to half", read_pam(ours), np.floor(box + 0.5).astype(np.uint8))

        # Refused arguments exit with 1 and write nothing.
        for args in [("crop", path("in.pam"), "5,5,2,9", path("no.pam")),
                     ("canvas", path("in.pam"), "3x", "4", "0xFF000000", path("no.pam")),
                     ("rotate", path("in.pam"), "nan", "0", path("no.pam")),
                     ("rotate90", path("missing.pam"), path("no.pam")),
                     ("scale", path("in.pam"), "4x4", path("no.pam"), "bicubic")]:
            r = subprocess.run([ghtool, *args], capture_output=True)
            check(r.returncode == 1 and not os.path.exists(path("no.pam")), f"{args[0]} accepted {args[1:]}")

    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


sys.exit(main())
