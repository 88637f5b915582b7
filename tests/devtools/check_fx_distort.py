"""ghtool fx over the radial and wave distortions (dent/bump, twirl, barrel
and pincushion, chromatic aberration, concentric and planar waves) against
double-precision transcriptions of their mappings and of the three sampling
rules (nearest, clamped bilinear, bilinear with a background), through a
rectangle and a mask into another target, with what each writes where the
mask is 0 and which effects write alpha. Python's integers do not overflow,
so the transcription truncates a far-off sample position as written; a
2 x 300 and a 2 x 10000 picture at barrel Value 100 sample at up to 10^10.
The picture is 45 x 27, odd both ways, so that Factor, HWL and VWL keep the
integer and float readings of their divisions equal. Parameters, neutral
tests, presets and the descriptor tables are read back as well."""
import math
import struct

import numpy as np

import ghcheck
from ghcheck import check, render_pixels as render, check_fx_tables, read_pnm, run, scratch, succeeded, write_pam, write_pgm

PI = math.pi
# The channels of a numpy pixel are red, green, blue, alpha.
R, G, B, A = 0, 1, 2, 3


# --- the sampling rules -------------------------------------------------------

def nearest(w, h, sx, sy):
    """Rule 1: (xi, yi) or None when outside."""
    xi, yi = int(sx), int(sy)
    return (xi, yi) if 0 <= xi < w and 0 <= yi < h else None


def clamped(src, sx, sy, x, y):
    """Rule 2: red, green, blue."""
    h, w = len(src), len(src[0])
    x0, y0 = int(sx), int(sy)
    x1, y1 = x0 + 1, y0 + 1
    fx, fy = sx - x0, sy - y0
    if fx < 0:
        fx += 1
    if fy < 0:
        fy += 1
    x0, x1 = [v if 0 <= v < w else x for v in (x0, x1)]
    y0, y1 = [v if 0 <= v < h else y for v in (y0, y1)]
    out = []
    for c in (R, G, B):
        top = src[y0][x0][c] + (src[y0][x1][c] - src[y0][x0][c]) * fx
        bottom = src[y1][x0][c] + (src[y1][x1][c] - src[y1][x0][c]) * fx
        out.append(int(top + (bottom - top) * fy))
    return out


def radial(x, y, cx, cy):
    r = math.sqrt((cx - x) ** 2 + (cy - y) ** 2)
    return (r, (x - cx) / r, (y - cy) / r) if r != 0 else (r, 1.0, 1.0)


# --- the effects: pixel(src, x, y, m, old) gives the new RGBA pixel -------------

def dent_bump(faktor=0, hq=True):
    def pixel(src, x, y, m, old):
        h, w = len(src), len(src[0])
        k = faktor * 0.00625 if faktor > 0 else faktor * 0.01
        cx, cy, rr = w * 0.5, h * 0.5, min(w, h) * 0.5
        if m == 0:
            return old
        r, ux, uy = radial(x, y, cx, cy)
        if k > 0:
            f = 0.0
            if r <= rr and rr > 0:
                e = r / rr
                f = math.cos(e * PI / 2) * k * e
            r2 = r * (1 + m * f / 255)
        else:
            e = r / rr
            if e <= 1:
                g = math.asin(e) * (180 / PI) / 90 * rr
                r2 = (m * (abs(k) * g + (1 - abs(k)) * r) + (255 - m) * r) / 255
            else:
                r2 = r
        sx, sy = cx + r2 * ux, cy + r2 * uy
        if hq:
            return clamped(src, sx, sy, x, y) + [old[A]]
        s = nearest(w, h, sx, sy)
        if r2 >= rr or s is None:
            return src[y][x][:3] + [m]
        return src[s[1]][s[0]]
    return pixel


def twirl(factor=-20):
    def pixel(src, x, y, m, old):
        h, w = len(src), len(src[0])
        k = -2500 / factor if factor != 0 else 100000
        cx, cy = w // 2, h // 2
        rm = min(cx, cy)
        keep = src[y][x][:3] + [old[A]]
        if m == 0:
            return keep
        r = math.sqrt((cx - x) ** 2 + (cy - y) ** 2)
        a = 10 * math.sqrt(r) / k
        if r <= rm and rm > 0:
            c = math.cos(r / rm * PI / 2)
            a = m * a * (c * c) / 255
        if x != cx:
            t = math.atan((cy - y) / (cx - x)) + a
            if x < cx:
                t += PI
        else:
            t = a + PI / 2 if y > cy else a - PI / 2
        sx, sy = int(cx + r * math.cos(t)), int(cy + r * math.sin(t))
        if r < rm and 0 <= sx < w and 0 <= sy < h:
            return src[sy][sx][:3] + [old[A]]
        return keep
    return pixel


def barrel(value=0, color=0xFFFFFF, avoid=False):
    def pixel(src, x, y, m, old):
        h, w = len(src), len(src[0])
        f = value / 750
        cx, cy = w * 0.5, h * 0.5
        if (avoid and f > 0) or (not avoid and f < 0):
            rr = math.sqrt(cx * cx + cy * cy)
        else:
            rr = min(w, h) * 0.5
        if rr == 0:
            rr = 1
        p = [(color >> 16) & 255, (color >> 8) & 255, color & 255, 255]
        if m == 0:
            return src[y][x]
        r, ux, uy = radial(x, y, cx, cy)
        rho = r / rr
        r2 = rr * rho * ((1 - f) + f * (rho * rho))
        return ghcheck.background_sample(src, cx + r2 * ux, cy + r2 * uy, p, (R, G, B, A))
    return pixel


def chrom_abber(value=0):
    def pixel(src, x, y, m, old):
        h, w = len(src), len(src[0])
        c = value * 0.0001
        scales = {R: 1, G: 1 - c, B: 1 - 2 * c} if c >= 0 else {R: 1 + 2 * c, G: 1 + c, B: 1}
        cx, cy, rr = w * 0.5, h * 0.5, min(w, h) * 0.5
        if m == 0:
            return src[y][x][:3] + [old[A]]
        r, ux, uy = radial(x, y, cx, cy)
        rho = r / rr
        out = []
        for ch in (R, G, B):
            d = rr * (scales[ch] * rho)
            out += ghcheck.background_sample(src, cx + d * ux, cy + d * uy, [255] * 4, (ch,))
        return out + [old[A]]
    return pixel


def concentric(wave=20, amplitude=10, hq=True):
    def pixel(src, x, y, m, old):
        h, w = len(src), len(src[0])
        ln, amp = wave * 0.25, amplitude
        cxi, cyi = w // 2, h // 2
        cx, cy = w * 0.5, h * 0.5
        if m == 0:
            return src[y][x]
        r, ux, uy = radial(x, y, cxi, cyi)
        r2 = r + m * (amp * math.sin(r / ln)) / 255
        sx, sy = cx + r2 * ux, cy + r2 * uy
        if hq:
            return clamped(src, sx, sy, x, y) + [old[A]]
        s = nearest(w, h, sx, sy)
        return src[s[1]][s[0]] if s else src[y][x]
    return pixel


def planar(hwl=30, vwl=30, ha=2, va=2, hoff=0, voff=0, border=0, hq=True):
    quarter = float(np.float32(PI / 2))
    check(quarter == 1.5707963705062866, "pi / 2 in single precision")

    def pixel(src, x, y, m, old):
        h, w = len(src), len(src[0])
        ax, ay = ha * 0.01 * w, va * 0.01 * h
        fx, fy = hwl * 90 / h, vwl * 90 / w
        px, py = hoff * 0.01 * 2 * PI, voff * 0.01 * 2 * PI
        if m == 0:
            return src[y][x]
        sx = x + math.sin(y * fx * PI / 180 + px) / quarter * ax * (m / 255)
        sy = y + math.sin(x * fy * PI / 180 + py) / quarter * ay * (m / 255)
        if hq:
            x0, y0 = int(sx), int(sy)
            wx, wy = sx - x0, sy - y0
            if wx < 0:
                wx += 1
            if wy < 0:
                wy += 1
            xs, ys = [x0, x0 + 1], [y0, y0 + 1]
            if border == 2:
                return clamped(src, sx, sy, x, y) + [old[A]]
            if border == 1:
                xs = [v % w for v in xs]  # Python's modulo is the wrap
                ys = [v % h for v in ys]

            def s(i, j, c):
                xi, yi = xs[i], ys[j]
                return src[yi][xi][c] if 0 <= xi < w and 0 <= yi < h else 0
            out = []
            for c in (R, G, B):
                top = s(0, 0, c) + (s(1, 0, c) - s(0, 0, c)) * wx
                bottom = s(0, 1, c) + (s(1, 1, c) - s(0, 1, c)) * wx
                out.append(int(top + (bottom - top) * wy))
            return out + [old[A]]
        xi, yi = int(sx), int(sy)
        if 0 <= xi < w and 0 <= yi < h:
            return src[yi][xi]
        if border == 0:
            return [0, 0, 0, 0]
        if border == 1:
            return src[yi % h][xi % w]
        return src[y][x]
    return pixel


def main():
    rng = np.random.default_rng(79)
    w, h = 45, 27
    with scratch() as tmp:
        src, other, maskfile = tmp("in.pam"), tmp("t.pam"), tmp("m.pgm")
        a = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
        a[3:9, 5:20, :3] = [40, 200, 90]  # a flat patch with edges
        a[10:14, :, :3] = np.arange(w)[:, None] * 5  # a ramp
        t = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
        mask = np.array([[(0, 1, 127, 128, 255)[(x + 2 * y) % 5] for x in range(w)] for y in range(h)], np.uint8)
        mask[:, 12:30:7] = 0
        write_pam(src, a)
        write_pam(other, t)
        write_pgm(maskfile, mask)
        full = np.full((h, w), 255, np.uint8)
        rect = (3, 1, 41, 26)
        rect_arg = ",".join(map(str, rect))

        # (id, ghtool arguments, transcription, bilinear): a bilinear result
        # may differ by one level, a nearest one on a few pixels.
        cases = [
            (25, [], dent_bump(0), True),
            (25, ["Faktor=-60"], dent_bump(-60), True),
            (25, ["Faktor=80"], dent_bump(80), True),
            (25, ["--preset", "0"], dent_bump(-92), True),
            (25, ["Faktor=-60", "HQ=0"], dent_bump(-60, False), False),
            (25, ["Faktor=100", "HQ=0"], dent_bump(100, False), False),
            (25, ["Faktor=-400"], dent_bump(-100), True),
            (25, ["Faktor=900", "HQ=0"], dent_bump(100, False), False),
            (26, [], twirl(-20), False),
            (26, ["Factor=0"], twirl(0), False),
            (26, ["Factor=100"], twirl(100), False),
            (26, ["Factor=-500"], twirl(-500), False),
            (26, ["Factor=250"], twirl(250), False),
            (26, ["Factor=100000"], twirl(500), False),
            (55, [], barrel(0), True),
            (55, ["Value=100"], barrel(100), True),
            (55, ["Value=-100", "Color=0x123456"], barrel(-100, 0x123456), True),
            (55, ["Value=60", "AvoidBorders=1"], barrel(60, avoid=True), True),
            (55, ["Value=-75", "AvoidBorders=1", "Color=0xFF00FF80"], barrel(-75, 0x00FF80, True), True),
            (55, ["Value=-5000"], barrel(-100), True),
            (56, [], chrom_abber(0), True),
            (56, ["--preset", "0"], chrom_abber(-100), True),
            (56, ["Value=100"], chrom_abber(100), True),
            (56, ["Value=37"], chrom_abber(37), True),
            (56, ["Value=300"], chrom_abber(100), True),
            (27, [], concentric(20, 10), True),
            (27, ["HQ=0"], concentric(20, 10, False), False),
            (27, ["Wave=3", "Amplitude=100"], concentric(3, 100), True),
            (27, ["Wave=57", "Amplitude=1", "HQ=0"], concentric(57, 1, False), False),
            (27, ["Wave=0", "Amplitude=-3"], concentric(1, 0), True),
            (27, ["Wave=400", "Amplitude=500", "HQ=0"], concentric(100, 100, False), False),
            (28, [], planar(), True),
            (28, ["HQ=0"], planar(hq=False), False),
            (28, ["HA=0", "VA=0"], planar(ha=0, va=0), True),
            (28, ["HA=40", "VA=60", "HOffset=25", "VOffset=70"], planar(ha=40, va=60, hoff=25, voff=70), True),
            (28, ["HA=40", "VA=60", "HOffset=25", "HQ=0"], planar(ha=40, va=60, hoff=25, hq=False), False),
            (28, ["Border=1", "HA=50", "VA=80", "HWL=9"], planar(hwl=9, ha=50, va=80, border=1), True),
            (28, ["Border=1", "HA=50", "VA=80", "HQ=0"], planar(ha=50, va=80, border=1, hq=False), False),
            (28, ["Border=2", "HA=50", "VA=80", "VWL=90"], planar(vwl=90, ha=50, va=80, border=2), True),
            (28, ["Border=2", "HA=50", "VA=80", "HQ=0"], planar(ha=50, va=80, border=2, hq=False), False),
            (28, ["HWL=0", "HA=30", "HOffset=10", "VA=0"], planar(hwl=0, ha=30, hoff=10, va=0), True),
            (28, ["HWL=0", "HA=30", "HOffset=10", "VA=0", "HQ=0"],
             planar(hwl=0, ha=30, hoff=10, va=0, hq=False), False),
            (28, ["Border=7", "HA=100", "VA=100"], planar(ha=100, va=100, border=2), True),
            (28, ["HWL=300", "VWL=-3", "HA=900", "VA=-1", "HOffset=300", "VOffset=-9", "HQ=0"],
             planar(hwl=100, vwl=0, ha=100, va=0, hoff=100, voff=0, hq=False), False),
        ]
        for fx_id, extra, pixel, bilinear in cases:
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
                if bilinear:
                    bad = np.argwhere(d > 1)
                    limit = 0
                else:
                    bad = np.argwhere(d.any(axis=2))
                    limit = 4
                check(len(bad) <= limit, f"effect {label}: {len(bad)} differ, first at {bad[:3].tolist()} "
                      f"got {[b[tuple(x)].tolist() for x in bad[:3]]} want {[want[tuple(x)].tolist() for x in bad[:3]]}")

        # Long thin pictures at barrel Value 100: the reference radius is 1,
        # so away from the centre rows the samples lie far outside (about
        # 4.5 * 10^5 and 1.7 * 10^10 at the ends) and give the background.
        for tall in (300, 10000):
            thin = rng.integers(0, 256, (tall, 2, 4), dtype=np.uint8)
            path, out = tmp(f"thin{tall}.pam"), tmp(f"thin{tall}-out.pam")
            write_pam(path, thin)
            if not succeeded(run("fx", 55, path, out, "Value=100", "Color=0x336699")):
                continue
            b = read_pnm(out).astype(np.int64)
            want = render(barrel(100, 0x336699), thin, thin, (0, 0, 2, tall), np.full((tall, 2), 255, np.uint8))
            check(np.abs(b - want).max() <= 1, f"2 x {tall} barrel: differs from the transcription by "
                  f"{np.abs(b - want).max()}")
            # A sample stays inside while r' = r (1 - f + f r^2) < tall / 2,
            # that is for r below about (7.5 tall / 2)^(1/3).
            bg = np.all(b == [0x33, 0x66, 0x99, 255], axis=2)
            rows = np.argwhere(~bg.all(axis=1)).ravel()
            reach = int((7.5 * tall / 2) ** (1 / 3)) + 2
            check(rows.min() >= tall // 2 - reach and rows.max() <= tall // 2 + reach,
                  f"2 x {tall} barrel: rows {rows.min()}..{rows.max()} not the background")

        # Edge cases by hand on the 45 x 27 picture (centre (22, 13) in whole
        # pixels, (22.5, 13.5) exactly).
        def pixels(fx_id, *extra, rect=None):
            out = tmp("edge.pam")
            args = ["fx", fx_id, src, out, "--target", other, *extra]
            if rect:
                args += ["--rect", ",".join(map(str, rect))]
            return read_pnm(out).astype(np.int64) if succeeded(run(*args)) else None
        # Twirl: the centre column above the centre row samples at -pi / 2,
        # below it at +pi / 2; Factor -500 turns them visibly.
        b = pixels(26, "Factor=-500")
        if b is not None:
            want = render(twirl(-500), a, t, (0, 0, w, h), full)
            check(np.array_equal(b[:, 22], want[:, 22]), "twirl: the centre column")
            check(np.array_equal(b[13, 22], list(a[13, 22, :3]) + [t[13, 22, 3]]), "twirl: the centre pixel")
        # Concentric waves at the centre pixel with HQ on: sampled at
        # (22.5, 13.5), the mean of four neighbours; HQ off keeps it whole.
        b = pixels(27, rect=(22, 13, 23, 14))
        if b is not None:
            blk = a[13:15, 22:24, :3].astype(np.float64)
            top = blk[0, 0] + (blk[0, 1] - blk[0, 0]) * 0.5
            bottom = blk[1, 0] + (blk[1, 1] - blk[1, 0]) * 0.5
            check(np.array_equal(b[13, 22, :3], np.trunc(top + (bottom - top) * 0.5)), "concentric: centre shift")
            check(b[13, 22, 3] == t[13, 22, 3], "concentric HQ: alpha kept")
        b = pixels(27, "HQ=0", rect=(22, 13, 23, 14))
        if b is not None:
            check(np.array_equal(b[13, 22], a[13, 22]), "concentric HQ off: the centre pixel whole")
        # Planar waves, Border 0 and HQ off: a sample outside turns the pixel
        # transparent black.
        b = pixels(28, "HA=100", "VA=100", "HQ=0")
        if b is not None:
            check(np.any(np.all(b == 0, axis=2)), "planar Border 0: transparent black")

        tables = {
            25: (168, [(0, -100, 100, 0, "Delle/Beule"), (1, 1, "Hohe Qualität")]),
            26: (96, [(0, -500, 500, 0, "Drehen")]),
            55: (168, [(0, -100, 100, 0, "Wirkung"), (1, 0, "Keine Ränder")]),
            56: (96, [(0, -100, 100, 0, "Wirkung")]),
            27: (248, [(0, 1, 100, 20, "Wellenlänge"), (0, 1, 100, 10, "Amplitude"), (1, 1, "Hohe Qualität")]),
            28: (648, [(0, 0, 100, 30, "Horz. Wellenl."), (0, 0, 100, 2, "Horz. Ampl."), (0, 0, 100, 0, "Horz. Phase"),
                       (0, 0, 100, 30, "Vert. Wellenl."), (0, 0, 100, 2, "Vert. Ampl."), (0, 0, 100, 0, "Vert. Phase"),
                       (1, 1, "Hohe Qualität"), (0, 0, 2, 0, "Modus")]),
        }
        check_fx_tables(tmp, tables)

        def params(fx_id, *args):
            r = run("fx-params", fx_id, *args, text=True)
            check(r.returncode == 0, f"fx-params {fx_id} {args}: exit {r.returncode} {r.stderr}")
            return r.stdout

        expected = {
            (25, "-1"): "neutral=1\nFaktor int 0\nHQ bool 1\n",
            (25, "0"): "neutral=0\nFaktor int -92\nHQ bool 1\n",
            (26, "-1"): "neutral=0\nFactor int -20\n",
            (26, "0"): "neutral=0\nFactor int -20\n",
            (55, "-1"): "neutral=1\nValue int 0\nColor int 16777215\nAvoidBorders bool 0\n",
            (56, "-1"): "neutral=1\nValue int 0\n",
            (56, "0"): "neutral=0\nValue int -100\n",
            (27, "-1"): "neutral=0\nWave int 20\nAmplitude int 10\nHQ bool 1\n",
            (28, "-1"): "neutral=0\nHWL int 30\nVWL int 30\nHA int 2\nVA int 2\nHOffset int 0\nVOffset int 0\n"
                        "Border int 0\nHQ bool 1\n",
        }
        for (fx_id, preset), want in expected.items():
            got = params(fx_id, "--preset", preset)
            check(got == want, f"params {fx_id} preset {preset}: {got!r}")
        check(params(26, "Factor=0").startswith("neutral=1"), "twirl Factor 0 neutral")
        check(params(27, "Amplitude=1", "Wave=1").startswith("neutral=0"), "concentric never neutral")
        # Out-of-range values stay as imported; apply limits its own copy.
        check("Faktor int 900" in params(25, "Faktor=900"), "dent/bump keeps the imported value")
        # The barrel's table takes back Value and AvoidBorders and resets the colour.
        data = bytearray(open(tmp("table55.bin"), "rb").read())
        struct.pack_into("<i", data, 16 + 12, -40)
        struct.pack_into("<i", data, 16 + 80 + 4, 5)
        edited = tmp("edited55.bin")
        open(edited, "wb").write(bytes(data))
        got = params(55, "--table", edited)
        check(got == "neutral=0\nValue int -40\nColor int 16777215\nAvoidBorders bool 1\n", f"barrel table: {got!r}")
        data = bytearray(open(tmp("table28.bin"), "rb").read())
        for row, v in enumerate((11, 12, 13, 14, 15, 16)):
            struct.pack_into("<i", data, 16 + 80 * row + 12, v)
        struct.pack_into("<i", data, 16 + 480 + 4, 0)
        struct.pack_into("<i", data, 16 + 480 + 72 + 12, 1)
        edited = tmp("edited28.bin")
        open(edited, "wb").write(bytes(data))
        got = params(28, "--table", edited)
        check(got == "neutral=0\nHWL int 11\nVWL int 14\nHA int 12\nVA int 15\nHOffset int 13\nVOffset int 16\n"
                     "Border int 1\nHQ bool 0\n", f"planar table: {got!r}")

        listing = run("fx-list", text=True)
        if succeeded(listing):
            rows = [tuple(line.split("\t")) for line in listing.stdout.splitlines()]
            mine = [(r[0], r[1], r[2], r[5]) for r in rows if r[0] in ("25", "26", "27", "28", "55", "56")]
            check(mine == [("25", "10000", "16", "Delle/Beule"), ("26", "10000", "51", "Wirbel"),
                           ("27", "10000", "14", "Konzentrische Wellen"), ("28", "10000", "37", "Ebene Wellen"),
                           ("55", "10000", "3", "Tonnen-/Kissenentzerrung"),
                           ("56", "1000", "8", "Chromatische Aberration")], f"fx-list: {mine}")
    ghcheck.finish()


if __name__ == "__main__":
    main()
