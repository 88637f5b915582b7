"""ghtool's pixel-map transforms against independent results: the quarter
turns, flips, crops, even canvas resizes and nearest doubling against
ImageMagick; odd canvas resizes, the free rotation (its bilinear step in
float32) and halving against the rules written out below in numpy."""
import math
import os

import numpy as np

import ghcheck
from ghcheck import check, write_pam


def read_pam(path):
    """RGBA of a PAM with 3 or 4 channels (3 counts as opaque)."""
    pix = ghcheck.read_pnm(path)
    if pix.shape[2] == 3:
        pix = np.concatenate([pix, np.full((*pix.shape[:2], 1), 255, np.uint8)], axis=2)
    return pix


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
def inner_half_size(W, H, angle, quarters=None):
    p, q, g = W / 2, H / 2, H / W
    r = (quarters % 2) * (math.pi / 2) if quarters is not None else math.fmod(angle, math.pi)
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


def rotate_rule(img, degrees, inner, fill):
    # At whole multiples of 90 degrees the turn is exact: cos and sin are 0
    # and +-1, not their rounded values.
    H, W, _ = img.shape
    angle = degrees * math.pi / 180
    quarters = int(degrees // 90) % 4 if degrees % 90 == 0 else None
    if quarters is None:
        c, s = math.cos(angle), math.sin(angle)
    else:
        c, s = (1, 0, -1, 0)[quarters], (0, 1, 0, -1)[quarters]
    turned = []
    for x, y in [(0, 0), (W, 0), (W, H), (0, H)]:
        dx, dy = x - W / 2, y - H / 2
        turned.append((c * dx - s * dy, s * dx + c * dy))
    if inner:
        hw, hh = inner_half_size(W, H, angle, quarters)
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
    soft = quarters % 2 == 1 if quarters is not None else math.fmod(angle, math.pi) != 0
    if soft:
        sy = np.where(sy < 1, sy - 2, np.where(sy > H - 2, sy + 1, sy))
        sx = np.where(sx < 1, sx - 2, np.where(sx > W - 2, sx + 1, sx))
    x0, y0 = np.trunc(sx).astype(np.int64), np.trunc(sy).astype(np.int64)
    x1, y1 = x0 + 1, y0 + 1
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


OURS = object()  # stands for the output file in a Case's arguments


class Case:
    """One ghtool call writing the file ours; the pixels it should give are
    either ImageMagick's (convert with im_ops of im_src, written to theirs)
    or want(), computed once the call has succeeded."""

    def __init__(self, label, args, ours, theirs, im_src=None, im_ops=(), want=None):
        self.label, self.args = label, [ours if a is OURS else str(a) for a in args]
        self.ours, self.theirs = ours, theirs
        self.im_src, self.im_ops, self.want = im_src, im_ops, want


def produce(case):
    result = ghcheck.run(*case.args)
    if case.im_src is not None:
        ghcheck.convert(case.im_src, *case.im_ops, "-depth", "8", case.theirs)
    return result


def main():
    rng = np.random.default_rng(13)
    with ghcheck.scratch() as path:
        cases = []

        def add(label, args, **reference):
            n = len(cases)
            cases.append(Case(label, args, path(f"ours{n}.pam"), path(f"theirs{n}.pam"), **reference))

        for w, h in [(37, 23), (1, 9), (64, 1), (130, 67)]:
            img = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
            src = path(f"in-{w}x{h}.pam")
            write_pam(src, img)
            for cmd, ops in [("rotate90", ["-rotate", "-90"]), ("rotate-cw", ["-rotate", "90"]),
                             ("flip-h", ["-flop"]), ("flip-v", ["-flip"])]:
                add(f"{cmd} {w}x{h}", [cmd, src, OURS], im_src=src, im_ops=ops)

        w, h = 37, 23
        img = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
        src = path("in-crop.pam")
        write_pam(src, img)
        for l, t, r, b in [(0, 0, 37, 23), (3, 4, 20, 9), (0, 22, 37, 23), (36, 0, 37, 23), (10, 5, 50, 40)]:
            add(f"crop {l},{t},{r},{b}", ["crop", src, f"{l},{t},{r},{b}", OURS],
                im_src=src, im_ops=["-crop", f"{r - l}x{b - t}+{l}+{t}", "+repage"])
        # Edges beyond the picture are clamped.
        add("crop -5,-3,12,7", ["crop", src, "-5,-3,12,7", OURS], want=lambda img=img: img[0:7, 0:12])

        colour, rgba = "0x80C04020", (0xC0, 0x40, 0x20, 0x80)
        for nw, nh in [(45, 31), (29, 15), (45, 15), (37, 23)]:
            for anchor in range(9):
                add(f"canvas {nw}x{nh} anchor {anchor}", ["canvas", src, f"{nw}x{nh}", anchor, colour, OURS],
                    im_src=src, im_ops=["-background", "#C0402080", "-compose", "Copy", "-gravity", GRAVITY[anchor],
                                        "-extent", f"{nw}x{nh}"])
        # Odd differences halve toward zero; anchors beyond 8 keep the top left.
        for nw, nh in [(40, 26), (34, 20), (38, 22), (36, 24)]:
            for anchor in [*range(9), 9, 200]:
                add(f"canvas {nw}x{nh} anchor {anchor}", ["canvas", src, f"{nw}x{nh}", anchor, colour, OURS],
                    want=lambda img=img, nw=nw, nh=nh, anchor=anchor: canvas_rule(img, nw, nh, anchor, rgba))

        black = (0, 0, 0, 255)
        for w, h in [(37, 23), (23, 37), (1, 1), (2, 5), (64, 48)]:
            img = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
            src = path(f"in-rotate-{w}x{h}.pam")
            write_pam(src, img)
            for degrees in [7, -7, 33.5, 45, 90, -90, 135, 180, 200, 270, -270, 359, 360, 0.01]:
                for crop in (0, 1):
                    add(f"rotate {w}x{h} by {degrees} crop {crop}", ["rotate", src, degrees, crop, OURS],
                        want=lambda img=img, degrees=degrees, crop=crop:
                        rotate_rule(img, degrees, crop == 1, black))
        add("rotate by 0", ["rotate", src, "0", "1", OURS], want=lambda img=img: img)

        # Rescaling: nearest doubling repeats pixels as ImageMagick's sample
        # does; halving averages 2 x 2 blocks, rounded half up.
        img = rng.integers(0, 256, (24, 38, 4), dtype=np.uint8)
        src = path("in-scale.pam")
        write_pam(src, img)
        add("scale nearest 200%", ["scale", src, "76x48", OURS, "nearest"], im_src=src, im_ops=["-sample", "200%"])
        add("scale to half", ["scale", src, "19x12", OURS],
            want=lambda img=img: np.floor(img.astype(np.float64).reshape(12, 2, 19, 2, 4).sum(axis=(1, 3)) / 4
                                          + 0.5).astype(np.uint8))

        for case, r in zip(cases, ghcheck.parallel(produce, cases)):
            if ghcheck.succeeded(r):
                same(case.label, read_pam(case.ours), read_pam(case.theirs) if case.im_src else case.want())

        # Refused arguments exit with 1 and write nothing.
        no = [path(f"no{i}.pam") for i in range(5)]
        refusals = [("crop", src, "5,5,2,9", no[0]), ("canvas", src, "3x", "4", "0xFF000000", no[1]),
                    ("rotate", src, "nan", "0", no[2]), ("rotate90", path("missing.pam"), no[3]),
                    ("scale", src, "4x4", no[4], "bicubic")]
        for i, (args, r) in enumerate(zip(refusals, ghcheck.run_all(refusals))):
            check(r.returncode == 1 and not os.path.exists(no[i]), f"{args[0]} accepted {args[1:]}")


main()
ghcheck.finish()
