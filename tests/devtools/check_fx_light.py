"""ghtool fx over the lighting and paper effects (emboss, bump map,
perspective, page curl) against double-precision transcriptions of their
formulas, on a 45 x 27 picture, through a rectangle and a mask into another
target. The bump map is held byte for byte; emboss on a flat picture is 8
levels darker and elsewhere within one level; perspective at depth 0 is the
identity and at 15 and 45 within two levels but for a few outline pixels;
the page curl leaves every pixel beyond its fold line and every alpha byte
as they were. Parameters, neutral tests, presets, the perspective's
descriptor table and the factory listing are read back as well."""
import math
import struct

import numpy as np

import ghcheck
from ghcheck import check, render_pixels as render, read_pnm, run, scratch, succeeded, write_pam, write_pgm

PI = math.pi
# The channels of a numpy pixel are red, green, blue, alpha.
R, G, B, A = 0, 1, 2, 3


def clamp(v, lo, hi):
    return max(lo, min(hi, v))


# --- the effects: pixel(src, x, y, m, old) gives the new RGBA pixel -------------

def emboss(direction=0, depth=75, env_light=50, smooth=100, glanz=100, inclination=0, metal=0, color=0xFFFFFF):
    depth, env_light = clamp(depth, 1, 100), clamp(env_light, 0, 100)
    smooth, glanz, inclination = clamp(smooth, 0, 100), clamp(glanz, 0, 300), clamp(inclination, 0, 90)
    cr, cg, cb = (color >> 16) & 255, (color >> 8) & 255, color & 255
    az = 360 - direction * 0.01
    dz = (141 - depth) * 0.0025
    env = 101 - env_light
    sw = smooth * 255 // 100
    gl = (glanz + 10) * 0.01
    met = metal * 0.0078125 + 1
    inc = inclination * 255 / 90
    lx = math.sin(az * PI / 180) * dz * (255 - inc)
    ly = math.cos(az * PI / 180) * dz * (255 - inc)
    quarter = float(np.float32(PI / 2))
    table = [int(255 * ((math.sin(i * PI / 255 * met - quarter) + 1) * 0.5) ** (1 / gl)) for i in range(256)]

    def height(src, x, y):
        h, w = len(src), len(src[0])

        def br(px, py):
            p = src[clamp(py, 0, h - 1)][clamp(px, 0, w - 1)]
            return max(p[R], p[G], p[B])
        total = sum(br(x + i, y + j) for i in (-1, 0, 1) for j in (-1, 0, 1))
        return (br(x, y) * (255 - sw) + (total // 25) * sw) // 255

    def pixel(src, x, y, m, old):
        p = src[y][x]
        if m == 0:
            return p[:3] + [old[A]]
        h0 = height(src, x, y)
        gx = (height(src, x + 1, y) - h0) / dz + lx
        gy = (height(src, x, y + 1) - h0) / dz + ly
        v = max(int(255 - math.sqrt(gx * gx + gy * gy) * 0.525 / dz), 0)
        e = 2 * (v * 255 // ((env + 50) * 255 // 100))
        if e > 255:
            e = table[min(e, 511) - 256] + 255
        s = e // 2 - 128
        return [clamp(c + s + p[ch] - 255, 0, 255) for c, ch in ((cr, R), (cg, G), (cb, B))] + [old[A]]
    return pixel


def bump_map(horz=50, vert=50, lw=90, lh=90, roughness=20, intensity=30, metallic=True, color=0xFFFFFF):
    horz, vert = clamp(horz, 0, 100), clamp(vert, 0, 100)
    lw, lh, roughness, intensity = (clamp(v, 1, 100) for v in (lw, lh, roughness, intensity))
    cr, cg, cb = (color >> 16) & 255, (color >> 8) & 255, color & 255
    sx, sy = (101 - lw) * 0.01, (101 - lh) * 0.01
    rough, fall = roughness * 0.05, intensity * 0.1

    def height(src, x, y):
        h, w = len(src), len(src[0])
        sums = [0, 0, 0]
        for px, py in ((x, y), (x, y - 1), (x, y + 1), (x - 1, y), (x + 1, y)):
            if 0 <= px < w and 0 <= py < h:
                for c in (R, G, B):
                    sums[c] += src[py][px][c]
        return max(s // 5 for s in sums)

    def edge(src, x, y):
        w = len(src[0])
        above = src[y - 1][x][:3] if y > 0 else [0, 0, 0]
        right = src[y][x + 1][:3] if x + 1 < w else [0, 0, 0]
        return max(max(a - b, 0) for a, b in zip(above, right)) + 255

    def pixel(src, x, y, m, old):
        h, w = len(src), len(src[0])
        lx, ly = horz * w // 100, vert * h // 100
        p = src[y][x]
        if m == 0:
            return p[:3] + [old[A]]
        h0 = height(src, x, y)
        dx = height(src, x - 1, y) - h0 if x >= 1 else 0
        dy = height(src, x, y - 1) - h0 if y >= 1 else 0
        a, b = int(dx * rough), int(dy * rough)
        u, v = int(a + (lx - x) * sx), int(b + (ly - y) * sy)
        c = max(int(255 - math.sqrt(u * u + v * v) * fall), 0)
        if metallic:
            d = min(c * edge(src, x, y) // 255, 255)
            return [d * cr // 255, d * cg // 255, d * cb // 255, old[A]]
        return [255 if p[ch] * c > 32640 else p[ch] * c // 128 for ch in (R, G, B)] + [old[A]]
    return pixel


def perspective(depth=15, to_front=True, color=0xFFFFFFFF):
    depth = clamp(depth, 0, 45)
    p = [(color >> 16) & 255, (color >> 8) & 255, color & 255, (color >> 24) & 255]

    def cross(a, b):
        return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])

    def pixel(src, x, y, m, old):
        h, w = len(src), len(src[0])
        if m == 0:
            return src[y][x]
        cx, cy = w * 0.5, h * 0.5
        k = depth / 45 * (-1 if to_front else 1)
        p1, u, v = (-cx, -cy, 1 + k), (w, 0, 0), (0, h, -k)
        ra, rb, rc = cross(p1, v), cross(u, p1), cross(v, u)
        xx, yy = x - cx, y - cy
        h1 = xx * ra[0] + yy * ra[1] + ra[2]
        h2 = xx * rb[0] + yy * rb[1] + rb[2]
        h3 = xx * rc[0] + yy * rc[1] + rc[2]
        s, t = (w * h1 / h3, h * h2 / h3) if h3 != 0 else (-1, -1)
        return ghcheck.background_sample(src, s, t, p, (R, G, B, A))
    return pixel


def flip_page(edge=0, width=100, height=100, bg=0xFFFFFF, paper=0x6C7C84, vertical=False):
    """The page curl on packed 0x00RRGGBB colours."""
    width, height, edge = clamp(width, 1, 100), clamp(height, 1, 100), clamp(edge, 0, 3)
    shade = []
    for i in range(256):
        t = i / 256
        s = math.sin(PI * t) * (math.sin(5 * PI * t) + 1)
        k = int(256 - 128 * s)
        shade.append(sum((((paper >> sh & 255) * k + (256 - k) * 255) >> 8 & 255) << sh for sh in (0, 8, 16)))

    def darken(c, n):
        q = int((n / 255) ** 2 * 255)
        return sum(max((c >> sh & 255) - q, 0) << sh for sh in (0, 8, 16))

    def blend(p1, p2, wt):
        t = int(wt * 256)
        return sum((((p1 >> sh & 255) * t + (p2 >> sh & 255) * (256 - t)) >> 8) << sh for sh in (0, 8, 16))

    def geometry(w, h):
        fa, fb = (h, w) if vertical else (w, h)
        cw = fa * 0.01 * (height if vertical else width)
        ch = fb * 0.01 * (width if vertical else height)
        x0 = fa - cw
        alpha = math.atan(ch / cw)
        k = math.tan((PI / 2 - alpha) * 0.5) * ch
        wr = (3 * PI / 2 - alpha) / (2 * PI)
        r = 1 / (1 / k + 2 * PI * wr / ch)
        cy = 2 * PI * r * wr
        cx = fa - r - x0
        d = math.sqrt(cy * cy + (cw - r) ** 2) or 1
        g = alpha - 2 * math.asin(r / d)
        return fa, fb, x0, ch / cw, math.tan(g), alpha, g, r, cx, cy, cx * cx + cy * cy

    def page(a, b, c, geo):
        _, _, x0, s1, s2, alpha, g, r, cx, cy, r2 = geo
        d = int(a - x0)
        if d < 0:
            return c
        f = int(d * s1)
        if b > f:
            return c
        gi = int(d * s2)
        if b < gi:
            res = bg
        else:
            l = 128 if d == 0 else clamp(int((math.atan(b / d) - g) * 255 / (alpha - g)), 0, 255)
            dist = math.sqrt((d - cx) ** 2 + (b - cy) ** 2)
            o, q = int(dist), int(r)
            shadow = darken(c, 255 - l)
            if o < q:
                res = shadow
            else:
                res = (bg if b < cy else shadow) if d * d + b * b > r2 else shade[l]
                if o == q:
                    res = blend(res, shadow, dist - o)
            if b == gi:
                res = blend(bg, res, d * s2 - gi)
        if b == f:
            res = blend(res, c, d * s1 - f)
        return res

    corner = 3 - edge if vertical and edge in (0, 3) else edge

    def pixel(src, x, y, m, old):
        h, w = len(src), len(src[0])
        p = src[y][x]
        if m == 0:
            return p[:3] + [old[A]]
        geo = geometry(w, h)
        fa, fb = geo[0], geo[1]
        u, v = (y, x) if vertical else (x, y)
        a = u if corner in (0, 1) else fa - u
        b = v if corner in (0, 2) else fb - v
        c = page(a, b, p[R] << 16 | p[G] << 8 | p[B], geo)
        return [c >> 16 & 255, c >> 8 & 255, c & 255, old[A]]
    return pixel


def main():
    rng = np.random.default_rng(80)
    w, h = 45, 27
    with scratch() as tmp:
        src, other, maskfile = tmp("in.pam"), tmp("t.pam"), tmp("m.pgm")
        a = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
        a[3:9, 5:20, :3] = [40, 200, 90]  # a flat patch with edges
        a[10:14, :, :3] = np.arange(w)[:, None] * 5  # a ramp
        a[16:25, 25:40, :3] = (np.arange(9)[:, None, None] * 20 + np.arange(15)[None, :, None] * 3)  # a slope
        t = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
        mask = np.array([[(0, 1, 127, 128, 255)[(x + 2 * y) % 5] for x in range(w)] for y in range(h)], np.uint8)
        mask[:, 12:30:7] = 0
        write_pam(src, a)
        write_pam(other, t)
        write_pgm(maskfile, mask)
        full = np.full((h, w), 255, np.uint8)
        rect = (3, 1, 41, 26)
        rect_arg = ",".join(map(str, rect))

        # (id, ghtool arguments, transcription, levels allowed, pixels allowed beyond them)
        cases = [
            (46, [], emboss(), 1, 0),
            (46, ["Direction=4500", "Depth=100", "EnvLight=100"], emboss(4500, 100, 100), 1, 0),
            (46, ["Direction=27050", "Smooth=0", "Glanz=0", "Metal=255"], emboss(27050, smooth=0, glanz=0, metal=255),
             1, 0),
            (46, ["Inclination=90", "Glanz=300", "Color=0x3080F0"], emboss(inclination=90, glanz=300, color=0x3080F0),
             1, 0),
            (46, ["Direction=9000", "Depth=1", "Smooth=37", "EnvLight=1", "Color=0"],
             emboss(9000, 1, 1, 37, color=0), 1, 0),
            (46, ["Depth=141", "EnvLight=151", "Glanz=-10", "Smooth=400", "Inclination=-5"],
             emboss(depth=100, env_light=100, glanz=0, smooth=100, inclination=0), 1, 0),
            # Powers of two: spreads (101 - 77) 0.01 = 0.24 are not, so the
            # spreads used here are 1 (LightWidth 1) and 0.25 (LightWidth 76).
            (44, [], bump_map(), 0, 0),
            (44, ["Metallic=0"], bump_map(metallic=False), 0, 0),
            (44, ["LightWidth=76", "LightHeight=1", "Roughness=40", "Intensity=5", "Color=0x4080C0"],
             bump_map(lw=76, lh=1, roughness=40, intensity=5, color=0x4080C0), 0, 0),
            (44, ["HorzPos=0", "VertPos=100", "LightWidth=76", "LightHeight=76", "Roughness=10", "Metallic=0"],
             bump_map(0, 100, 76, 76, 10, metallic=False), 0, 0),
            (44, ["HorzPos=100", "VertPos=0", "Intensity=100", "Roughness=100"],
             bump_map(100, 0, intensity=100, roughness=100), 0, 0),
            (44, ["HorzPos=900", "VertPos=-4", "LightWidth=0", "LightHeight=500", "Roughness=0", "Intensity=-3"],
             bump_map(100, 0, 1, 100, 1, 1), 0, 0),
            # Perspective: bilinear, two levels but for a few outline pixels.
            (50, ["Depth=0"], perspective(0), 0, 0),
            (50, ["Depth=0", "ToFront=0"], perspective(0, False), 0, 0),
            (50, [], perspective(15), 2, 3),
            (50, ["--preset", "0"], perspective(15, False), 2, 3),
            (50, ["Depth=45"], perspective(45), 2, 3),
            (50, ["Depth=45", "ToFront=0", "BackgroundColor=0x80336699"], perspective(45, False, 0x80336699), 2, 3),
            (50, ["Depth=90", "ToFront=0"], perspective(45, False), 2, 3),
            # Page curl: one level on the blended edges.
            (37, [], flip_page(), 1, 3),
            (37, ["--preset", "0"], flip_page(1, 79, 68, vertical=True), 1, 3),
            (37, ["Edge=2", "Width=60", "Height=35", "PaperColor=0x10E080", "BackgroundColor=0x202020"],
             flip_page(2, 60, 35, 0x202020, 0x10E080), 1, 3),
            (37, ["Edge=3", "Width=25", "Height=90", "Vertical=1"], flip_page(3, 25, 90, vertical=True), 1, 3),
            (37, ["Edge=0", "Width=70", "Height=70", "Vertical=1"], flip_page(0, 70, 70, vertical=True), 1, 3),
            (37, ["Edge=1", "Width=0", "Height=300"], flip_page(1, 1, 100), 1, 3),
        ]
        for fx_id, extra, pixel, levels, allowed in cases:
            for where in ("whole", "masked"):
                out = tmp(f"r{fx_id}{where}.pam")
                if where == "whole":
                    args = ("fx", fx_id, src, out, "--target", other, *extra)
                    want = render(pixel, a, t, (0, 0, w, h), full)
                else:
                    args = ("fx", fx_id, src, out, "--rect", rect_arg, "--mask", maskfile, "--target", other,
                            *extra)
                    want = render(pixel, a, t, rect, mask)
                label = f"{fx_id} {where} {' '.join(extra)}"
                if not succeeded(run(*args), label):
                    continue
                b = read_pnm(out).astype(np.int64)
                d = np.abs(b - want)
                bad = np.argwhere(d.max(axis=2) > levels)
                check(len(bad) <= allowed, f"effect {label}: {len(bad)} differ, first at {bad[:3].tolist()} "
                      f"got {[b[tuple(x)].tolist() for x in bad[:3]]} want {[want[tuple(x)].tolist() for x in bad[:3]]}")

        # Emboss on a flat picture at the defaults: 8 levels darker, alpha kept.
        flat = np.zeros((9, 11, 4), np.uint8)
        flat[...] = [120, 60, 200, 77]
        path, out = tmp("flat.pam"), tmp("flat-out.pam")
        write_pam(path, flat)
        if succeeded(run("fx", 46, path, out)):
            b = read_pnm(out).astype(np.int64)
            check(np.array_equal(b, np.broadcast_to([112, 52, 192, 77], b.shape)), "emboss flat: 8 darker")

        # The page curl leaves every pixel beyond its fold line and every
        # alpha byte as it was: with the whole corner turned (Width = Height
        # = 100, Edge 0) the fold is the diagonal y = x h / w.
        out = tmp("curl.pam")
        if succeeded(run("fx", 37, src, out)):
            b = read_pnm(out).astype(np.int64)
            below = np.array([[y > int(x * (h / w)) for x in range(w)] for y in range(h)])
            check(np.array_equal(b[below], a[below].astype(np.int64)), "page curl: the lower left half kept")
            check(np.array_equal(b[..., A], a[..., A].astype(np.int64)), "page curl: alpha kept")
            check(np.any(b[~below, :3] != a[~below, :3]), "page curl: the turned part changes")

        def params(fx_id, *args):
            r = run("fx-params", fx_id, *args, text=True)
            check(r.returncode == 0, f"fx-params {fx_id} {args}: exit {r.returncode} {r.stderr}")
            return r.stdout

        expected = {
            (46, "-1"): "neutral=0\nDirection int 0\nDepth int 75\nEnvLight int 50\nSmooth int 100\nGlanz int 100\n"
                        "Inclination int 0\nMetal int 0\nColor int 16777215\n",
            (44, "-1"): "neutral=0\nHorzPos int 50\nVertPos int 50\nLightWidth int 90\nLightHeight int 90\n"
                        "Roughness int 20\nIntensity int 30\nMetallic bool 1\nColor int 16777215\n",
            (50, "-1"): "neutral=0\nDepth int 15\nToFront bool 1\nBackgroundColor int -1\n",
            (37, "-1"): "neutral=0\nEdge int 0\nWidth int 100\nHeight int 100\nBackgroundColor int 16777215\n"
                        "PaperColor int 7109764\nVertical bool 0\n",
        }
        expected[(50, "0")] = "neutral=0\nDepth int 15\nToFront bool 0\nBackgroundColor int -1\n"
        expected[(37, "0")] = ("neutral=0\nEdge int 1\nWidth int 79\nHeight int 68\nBackgroundColor int 16777215\n"
                               "PaperColor int 7109764\nVertical bool 1\n")
        expected[(44, "0")] = expected[(44, "-1")]
        expected[(46, "0")] = expected[(46, "-1")]
        for (fx_id, preset), want in expected.items():
            got = params(fx_id, "--preset", preset)
            check(got == want, f"params {fx_id} preset {preset}: {got!r}")
        check(params(50, "Depth=0").startswith("neutral=1"), "perspective Depth 0 neutral")
        check("Width int 0" in params(37, "Width=0"), "page curl keeps the imported value")
        # Out-of-range values stay as imported; apply limits its own copy.
        check("Depth int 141" in params(46, "Depth=141"), "emboss keeps the imported value")
        # The perspective's table: one row, taken back as |value|, value >= 0
        # and opaque white.
        path = tmp("table50.bin")
        if succeeded(run("fx-table", 50, path)):
            data = bytearray(open(path, "rb").read())
            check(len(data) == 96 and struct.unpack_from("<4i", data) == (96, 1, 50, 1), f"table 50 {data[:16].hex()}")
            row = struct.unpack_from("<4i", data, 16) + (data[32:96].split(b"\0")[0].decode(),)
            check(row == (0, -45, 45, 15, "Neigung (°)"), f"table 50 row {row}")
            for value, want in ((-15, "Depth int 15\nToFront bool 0\n"), (45, "Depth int 45\nToFront bool 1\n"),
                                (0, "Depth int 0\nToFront bool 1\n")):
                struct.pack_into("<i", data, 16 + 12, value)
                edited = tmp("edited50.bin")
                open(edited, "wb").write(bytes(data))
                got = params(50, "--table", edited)
                check(got.endswith(want + "BackgroundColor int -1\n"), f"perspective table {value}: {got!r}")
        for fx_id in (37, 44, 46):
            r = run("fx-table", fx_id, tmp("none.bin"))
            check(r.returncode != 0, f"effect {fx_id} has no descriptor table")

        listing = run("fx-list", text=True)
        if succeeded(listing):
            rows = [tuple(line.split("\t")) for line in listing.stdout.splitlines()]
            mine = [(r[0], r[1], r[5]) for r in rows if r[0] in ("37", "44", "46", "50")]
            check(mine == [("37", "14000", "Seite umblättern"), ("44", "6000", "Bumpmap"), ("46", "6000", "Prägen"),
                           ("50", "10000", "Perspektive")], f"fx-list: {mine}")
    ghcheck.finish()


if __name__ == "__main__":
    main()
