"""ghtool overlay-draw, overlay-steps and tool-util against transcriptions
worked out here: lines, rectangles, ellipses and polylines equal the
primitives drawn at the transcribed window rectangles, the clone cross and
the brush outline walk equal pixel for pixel, at several zooms, scroll
positions and blocks (also blocks the overlay only touches); drawing twice
restores the block; the bounds and what the steps invalidate follow the
update rules; and in the program, the paint tool's overlays and a missing
window."""
import math
import os
import random

import numpy as np

import ghcheck
from ghcheck import check

RNG = random.Random(143)


def base(block):
    l, t, w, h = block
    y, x = np.mgrid[t:t + h, l:l + w]
    out = np.zeros((h, w, 4), np.uint8)
    out[..., 0] = (5 * (x + y)) & 255
    out[..., 1] = (13 * y) & 255
    out[..., 2] = (7 * x) & 255
    out[..., 3] = 255
    return out


def win(p, z, s):
    return (math.trunc(p[0] * z - s[0]), math.trunc(p[1] * z - s[1]))


def margin(r, z, s):
    a, b = win((r[0], r[1]), z, s), win((r[2], r[3]), z, s)
    if a == b:
        return None
    return (a[0] - 1, a[1] - 1, b[0] + 2, b[1] + 2)


def meets(bounds, block):
    if bounds is None:
        return False
    l, t, w, h = block
    r = (bounds[0] - l, bounds[1] - t, bounds[2] - l, bounds[3] - t)
    ix = min(r[2], w) - max(r[0], 0)
    iy = min(r[3], h) - max(r[1], 0)
    return ix > 0 and iy > 0


def draw(s, z, sc, block, shapes, name):
    out = s(name + ".pam")
    text = ghcheck.output("overlay-draw", "--zoom", z, "--scroll", "%d,%d" % sc, "--block", "%d,%d,%d,%d" % block,
                          *shapes, out)
    return text.splitlines(), ghcheck.read_pnm(out)


def outline_walk(img, mask, z, pos, sc, block):
    t = mask.shape[0]
    c = win(pos, z, sc)
    cx, cy = c[0] - block[0], c[1] - block[1]
    step = math.floor(65536 / z)
    n = math.floor(t * z)
    h = math.floor((t & ~1) * z * 0.5)
    x0, y0 = cx - h, cy - h
    H, W = img.shape[:2]

    def st(r, c_):
        return 0 <= r < t and 0 <= c_ < t and mask[r, c_] != 0

    def inv(i, j):
        x, y = x0 + i, y0 + j
        if 0 <= x < W and 0 <= y < H:
            img[y, x] = 255 - img[y, x]
    for j in range(n):
        mj = (j * step) >> 16
        inside = False
        for i in range(n):
            mi = (i * step) >> 16
            if not inside:
                if st(mj, mi):
                    if i == 0 or not st(mj, (i * step - step) >> 16):
                        inv(i, j)
                    inside = True
            elif i == n - 1 or j == n - 1:
                inv(i, j)
                nx = ((i + 1) * step) >> 16
                if nx < t and not st(mj, nx):
                    inside = False
            else:
                mn = ((i + 1) * step) >> 16
                if mn >= t or not st(mj, mn):
                    if mn < t:
                        inside = False
                    inv(i, j)
                elif j == 0 or ((j + 1) * step) >> 16 >= t or not st((j * step - step) >> 16, mi) \
                        or not st((j * step + step) >> 16, mi):
                    inv(i, j)


with ghcheck.scratch() as s:
    yy, xx = np.mgrid[0:9, 0:9]
    ring = np.where((np.hypot(xx - 4, yy - 4) <= 4.2) & (np.hypot(xx - 4, yy - 4) >= 1.5), 255, 0).astype(np.uint8)
    ghcheck.write_pgm(s("ring.pgm"), ring)
    ghcheck.write_pgm(s("full.pgm"), np.full((5, 5), 255, np.uint8))
    # The rendered masks the outline walks over.
    masks = {}
    for tip, size in (("ring.pgm", 9), ("ring.pgm", 14), ("full.pgm", 1), ("full.pgm", 6)):
        ghcheck.output("brush-tip", "--tip", s(tip), f"size={size}", s(f"m-{tip}-{size}.pgm"))
        masks[(tip, size)] = ghcheck.read_pnm(s(f"m-{tip}-{size}.pgm"))

    n = 0
    for z in (0.25, 1, 1.5, 4, 13):
        for sc in ((0, 0), (37, 19)):
            for _ in range(4):
                n += 1
                a = (RNG.randint(-5, 60), RNG.randint(-5, 50))
                b = (RNG.randint(-5, 60), RNG.randint(-5, 50))
                ca, cb = win(a, z, sc), win(b, z, sc)
                # A block around the shapes, or one that only touches them.
                bl = (min(ca[0], cb[0]) - RNG.randint(-10, 10), min(ca[1], cb[1]) - RNG.randint(-10, 10),
                      RNG.randint(10, 120), RNG.randint(10, 120))
                pts = [(RNG.randint(0, 50), RNG.randint(0, 40)) for _ in range(RNG.randint(1, 4))]
                ptext = ";".join("%d,%d" % p for p in pts)
                for kind in ("line", "rect", "ellipse", "polygon"):
                    if kind == "polygon":
                        shape = ["polygon", ptext]
                        bounds = margin((min(p[0] for p in pts), min(p[1] for p in pts), max(p[0] for p in pts),
                                         max(p[1] for p in pts)), z, sc)
                        prims = []
                        for p, q in zip(pts, pts[1:]):
                            wp, wq = win(p, z, sc), win(q, z, sc)
                            prims += ["primitive", "line", "%d,%d,%d,%d" % (wp[0] - bl[0], wp[1] - bl[1],
                                                                            wq[0] - bl[0], wq[1] - bl[1])]
                    else:
                        shape = [kind, "%d,%d" % a, "%d,%d" % b]
                        if kind == "line":
                            r = (min(a[0], b[0]), min(a[1], b[1]), max(a[0], b[0]), max(a[1], b[1]))
                            bounds = margin(r, z, sc)
                            prim = (ca[0] - bl[0], ca[1] - bl[1], cb[0] - bl[0], cb[1] - bl[1])
                            prims = ["primitive", "line", "%d,%d,%d,%d" % prim]
                        else:
                            r = (a[0], a[1], b[0], b[1])
                            if kind == "ellipse":
                                r = (2 * a[0] - b[0], 2 * a[1] - b[1], b[0], b[1])
                            norm = (min(r[0], r[2]), min(r[1], r[3]), max(r[0], r[2]), max(r[1], r[3]))
                            bounds = margin(norm, z, sc)
                            m = margin(r, z, sc)
                            prims = []
                            if m:
                                prims = ["primitive", "rect" if kind == "rect" else "ellipse",
                                         "%d,%d,%d,%d" % (m[0] - bl[0], m[1] - bl[1], m[2] - bl[0], m[3] - bl[1])]
                    lines, got = draw(s, z, sc, bl, shape, f"o{n}{kind}")
                    want_bounds = "empty" if bounds is None else "%d,%d,%d,%d" % bounds
                    drawn = meets(bounds, bl)
                    check(lines == [f"bounds={want_bounds} drawn={int(drawn)}"],
                          f"{kind} {shape} z {z} s {sc}: {lines} against {want_bounds} {int(drawn)}")
                    _, ref = draw(s, z, sc, bl, prims if drawn and prims else [], f"r{n}{kind}")
                    if kind == "polygon" and len(pts) == 1:
                        ref = base(bl)
                    check(np.array_equal(got, ref), f"{kind} {shape} z {z} s {sc} block {bl} differs")
                    _, twice = draw(s, z, sc, bl, shape + shape, f"t{n}{kind}")
                    check(np.array_equal(twice, base(bl)), f"{kind} drawn twice does not restore")
            # The clone cross and the outline at a real position.
            pos = (RNG.uniform(5, 40), RNG.uniform(5, 40))
            c = win(pos, z, sc)
            bl = (c[0] - RNG.randint(0, 30), c[1] - RNG.randint(0, 30), 60, 50)
            lines, got = draw(s, z, sc, bl, ["clone", "%.6f,%.6f" % pos], f"c{n}")
            want = base(bl)
            box = (c[0] - 10 - bl[0], c[1] - 10 - bl[1])
            for i in range(19):
                for (x, y) in ((box[0] + i, box[1] + 9), (box[0] + 9, box[1] + i)):
                    if 0 <= x < 60 and 0 <= y < 50:
                        want[y, x] = 255 - want[y, x]
            check(np.array_equal(got, want), f"clone at {pos} z {z} s {sc}")
            for (tip, size), mask in masks.items():
                lines, got = draw(s, z, sc, bl, ["outline", "%.6f,%.6f" % pos, s(tip), size], f"b{n}")
                t = mask.shape[0]
                side = math.ceil(z * (3 if t == 1 else t + 1))
                bounds = (c[0] - side // 2, c[1] - side // 2, c[0] - side // 2 + side, c[1] - side // 2 + side)
                check(lines[0].startswith("bounds=%d,%d,%d,%d " % bounds), f"outline bounds {lines} {bounds}")
                want = base(bl)
                if meets(bounds, bl):
                    outline_walk(want, mask, z, pos, sc, bl)
                check(np.array_equal(got, want), f"outline {tip} {size} at {pos} z {z} s {sc}")

    # overlay-steps: what setVisible, update and the setters invalidate.
    out = ghcheck.output("overlay-steps", "--zoom", 1, "--scroll", "0,0", "--client", "200,100", "new rect",
                         "rect 10,10 20,20", "rect 10,10 20,20", "visible 0", "update 1", "rect 190,90 230,95",
                         "new line", "line 3,3 3,3", "new polygon", "last 4,4", "add 8,9", "truncate 1", "clear")
    got = [lines[-1] if lines else "" for _, lines in ghcheck.step_blocks(out)]
    want = ["visible=0 bounds=empty last=empty invalid=none",
            "visible=1 bounds=9,9,22,22 last=9,9,22,22 invalid=9,9,22,22",
            "visible=1 bounds=9,9,22,22 last=9,9,22,22 invalid=none",
            "visible=0 bounds=9,9,22,22 last=9,9,22,22 invalid=9,9,22,22",
            "visible=1 bounds=9,9,22,22 last=9,9,22,22 invalid=9,9,22,22",
            "visible=1 bounds=189,89,232,97 last=189,89,232,97 invalid=9,9,200,97",
            "visible=0 bounds=empty last=empty invalid=none",
            "visible=1 bounds=empty last=empty invalid=none",
            "visible=0 bounds=empty last=empty invalid=none",
            "visible=1 bounds=empty last=empty invalid=none first=4,4 lastpoint=4,4 count=1",
            "visible=1 bounds=3,3,10,11 last=3,3,10,11 invalid=3,3,10,11 first=4,4 lastpoint=8,9 count=2",
            "visible=1 bounds=empty last=empty invalid=3,3,10,11 first=4,4 lastpoint=4,4 count=1",
            "visible=1 bounds=empty last=empty invalid=none first=0,0 lastpoint=0,0 count=0"]
    check(got == want, "overlay-steps:\n" + "\n".join(f"{g}\n  want {w}" for g, w in zip(got, want) if g != w))
    out = ghcheck.output("overlay-steps", "--zoom", 2, "--scroll", "0,0", "--client", "200,100", "--no-window",
                         "new rect", "rect 10,10 20,20", "visible 0", "update 0")
    check(all(line.endswith("invalid=none") for _, lines in ghcheck.step_blocks(out) for line in lines),
          f"--no-window invalidates: {out}")

    # tool-util.
    check(ghcheck.output("tool-util", "position", "12,-3").strip() == '"  (12,-3)"', "position text")
    for w, want in (("3,3", "1,1"), ("2,2", "0,0"), ("-9,-9", "0,0"), ("43,3", "9,1")):
        out = ghcheck.output("tool-util", "snap", 4, "0,0", w, "10,10").strip()
        check(out == f"snapped={want}", f"snap {w}: {out}")

    # The program: the paint tool's overlays, a window that is not there.
    folder = ghcheck.program_folder(s("program"))
    picture = s("pic.ppm")
    ghcheck.write_ppm(picture, np.full((60, 80, 3), 120, np.uint8))
    result = ghcheck.run("app-run", "--data", folder, "--steps",
                         "button paintButton; print tool; print overlays; mouse 5 move 1,1; print frame 0", "--",
                         picture, text=True, timeout=120, env=dict(os.environ, XDG_DATA_HOME=s("xdg")))
    if ghcheck.succeeded(result, "app-run"):
        blocks = dict((text, lines) for text, lines in ghcheck.step_blocks(result.stdout))
        check(blocks.get("print tool") == ["tool current=11 down=paintButton"], f"tool: {blocks.get('print tool')}")
        over = blocks.get("print overlays", [])
        check(len(over) == 2 and over[0].startswith("overlay tool BrushOutlineOvOb ") and
              over[1].startswith("overlay tool LineOvOb "), f"overlays: {over}")
        check(blocks.get("mouse 5 move 1,1") == ["mouse: no window 5"], f"mouse 5: {blocks.get('mouse 5 move 1,1')}")
        check(any(l.startswith("frame 0 zoom=1 scroll=") for l in blocks.get("print frame 0", [])), "frame 0")

ghcheck.finish()
