"""ghtool fx over the rank filters (median, maximum, minimum, remove spots),
both noise suppressions and scatter, byte for byte through a rectangle and a
mask into another target: minimum and maximum against ImageMagick's
-statistic (its edge virtual pixels give the clipped window's extremes),
median and spot removal against numpy's lower median of the clipped window,
the noise suppressions and the scatter against transcriptions (the scatter's
noise source written out here in 32-bit arithmetic); the descriptor tables
read with struct."""
import struct

import numpy as np

import ghcheck
from ghcheck import check, check_fx_tables, convert, im_pixels, read_pnm, run, scratch, succeeded, write_pam, write_pgm, write_ppm

SEED = 587733363


def seeded_noise(rng_, pos, seed=SEED):
    return ghcheck.noise_array(rng_, pos, seed)


def frame(src, target, rect, mask, new):
    out = target.copy()
    l, t, r, b = rect
    sel = mask[t:b, l:r, None] != 0
    out[t:b, l:r, :3] = np.where(sel, new[t:b, l:r], src[t:b, l:r, :3])
    return out


def frame32(src, target, rect, mask, new):
    """The whole pixel, alpha included (scatter)."""
    out = target.copy()
    l, t, r, b = rect
    sel = mask[t:b, l:r, None] != 0
    out[t:b, l:r] = np.where(sel, new[t:b, l:r], src[t:b, l:r])
    return out


def lower_median(src, rx, ry):
    h, w = src.shape[:2]
    out = np.zeros((h, w, 3), np.uint8)
    for y in range(h):
        for x in range(w):
            win = src[max(y - ry, 0):min(y + ry, h - 1) + 1, max(x - rx, 0):min(x + rx, w - 1) + 1, :3]
            v = np.sort(win.reshape(-1, 3), axis=0)
            half = v.shape[0] // 2
            out[y, x] = v[half - 1] if half >= 1 else 0
    return out


def remove_spots(src, r, t):
    med = lower_median(src, r, r).astype(np.int32)
    s = src[..., :3].astype(np.int32)
    return np.where(np.abs(s - med) <= t, s, med).astype(np.uint8)


def neighbours(src, r):
    """(h, w, k, 3): the (2r + 1)^2 neighbours, rows outer, edges repeated."""
    h, w = src.shape[:2]
    ys, xs = np.arange(h), np.arange(w)
    parts = []
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            parts.append(src[np.clip(ys + dy, 0, h - 1)][:, np.clip(xs + dx, 0, w - 1), :3])
    return np.stack(parts, axis=2).astype(np.int32)


def noise_surp(src, strength):
    t = 101 - strength
    s6 = np.sort(neighbours(src, 1), axis=2)[:, :, 5]
    s = src[..., :3].astype(np.int32)
    d = (np.abs(s - s6) - t).max(axis=2)
    return np.where(d[..., None] > 0, s6, s).astype(np.uint8)


def noise_surp_sel(src, strength, hq):
    c = strength * 128 // 100
    nb = neighbours(src, 2 if hq else 1)
    s = src[..., :3].astype(np.int32)
    h, w = s.shape[:2]
    out = np.zeros((h, w, 3), np.uint8)
    for y in range(h):
        for x in range(w):
            for ch in range(3):
                vals = sorted(v for v in nb[y, x, :, ch] if -c <= s[y, x, ch] - v <= c)
                out[y, x, ch] = vals[(len(vals) + 1) // 2] if len(vals) > 1 else vals[0]
    return out


def scatter(src, sx, sy):
    h, w = src.shape[:2]
    out = np.zeros_like(src)
    for y in range(h):
        for x in range(w):
            p = np.array([(y * w + x) & 0xFFFFFFFF])
            dx = int(seeded_noise(2 * sx + 1, p)[0]) - sx
            dy = int(seeded_noise(2 * sy + 1, p)[0]) - sy

            def mirror(c, d, n):
                s = abs(c + d)
                if s >= n:
                    s = 2 * n - s - 1
                return c if s < 0 else s
            out[y, x] = src[mirror(y, dy, h), mirror(x, dx, w)]
    return out


def main():
    rng = np.random.default_rng(76)
    w, h = 37, 23
    with scratch() as tmp:
        src, other, maskfile, ppm = tmp("in.pam"), tmp("t.pam"), tmp("m.pgm"), tmp("in.ppm")
        a = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
        a[5:9, 5:9, :3] = 40  # a flat patch with specks
        a[6, 6, :3] = 255
        a[7, 7, :3] = [40, 44, 30]
        t = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
        mask = np.array([[(0, 1, 127, 128, 255)[(x + 2 * y) % 5] for x in range(w)] for y in range(h)], np.uint8)
        write_pam(src, a)
        write_pam(other, t)
        write_pgm(maskfile, mask)
        write_ppm(ppm, a)

        def im_stat(kind, rx, ry):
            out = tmp(f"im-{kind}-{rx}-{ry}.ppm")
            convert(ppm, "-statistic", kind, f"{2 * rx + 1}x{2 * ry + 1}", "-depth", "8", out)
            return im_pixels(out, "rgb", (w, h))

        listing = run("fx-list", text=True)
        if succeeded(listing):
            rows = [tuple(line.split("\t")) for line in listing.stdout.splitlines()]
            mine = [r[0] + " " + r[-1] for r in rows if r[0] in ("19", "20", "21", "22", "24", "53", "54")]
            check(mine == ["19 Median", "20 Maximum", "21 Minimum", "22 Flecken entfernen", "24 Zerstreuen",
                           "53 Rauschunterdrückung", "54 Rauschunterdrückung (selektiv)"], f"fx-list: {mine}")
        full = np.full((h, w), 255, np.uint8)
        rect = (3, 1, 34, 22)
        rect_arg = ",".join(map(str, rect))

        cases = [
            (19, [], lower_median(a, 2, 2)),
            (19, ["--preset", "0"], lower_median(a, 5, 5)),
            (19, ["RadiusX=0", "RadiusY=0"], np.zeros((h, w, 3), np.uint8)),
            (19, ["RadiusX=3", "RadiusY=0"], lower_median(a, 3, 0)),
            (19, ["RadiusX=63", "RadiusY=1"], lower_median(a, 63, 1)),
            (19, ["RadiusX=200", "RadiusY=-4"], lower_median(a, 63, 0)),
            (20, [], im_stat("Maximum", 2, 2)),
            (20, ["RadiusX=1", "RadiusY=3"], im_stat("Maximum", 1, 3)),
            (20, ["RadiusX=63", "RadiusY=2"], im_stat("Maximum", 63, 2)),
            (20, ["RadiusX=0", "RadiusY=0"], a[..., :3]),
            (21, [], im_stat("Minimum", 2, 2)),
            (21, ["RadiusX=4", "RadiusY=1"], im_stat("Minimum", 4, 1)),
            (21, ["RadiusX=63", "RadiusY=63"], im_stat("Minimum", 63, 63)),
            (21, ["RadiusX=99", "RadiusY=0"], im_stat("Minimum", 63, 0)),
            (22, [], remove_spots(a, 5, 10)),
            (22, ["Radius=1", "Threshold=0"], remove_spots(a, 1, 0)),
            (22, ["Radius=0", "Threshold=300"], remove_spots(a, 1, 255)),
            (22, ["Radius=2", "Threshold=-5"], remove_spots(a, 2, 0)),
            (53, [], noise_surp(a, 80)),
            (53, ["--preset", "0"], noise_surp(a, 100)),
            (53, ["Amount=1"], noise_surp(a, 1)),
            (53, ["Amount=40"], noise_surp(a, 40)),
            (54, [], noise_surp_sel(a, 60, False)),
            (54, ["--preset", "0"], noise_surp_sel(a, 88, True)),
            (54, ["Amount=1", "HQ=1"], noise_surp_sel(a, 1, True)),
            (54, ["Amount=100000"], noise_surp_sel(a, 100, False)),
        ]
        scatters = [
            ([], scatter(a, 5, 5)),
            (["--preset", "0"], scatter(a, 8, 8)),
            (["X=0", "Y=0"], a),
            (["X=30", "Y=0"], scatter(a, 30, 0)),
            (["X=0", "Y=100"], scatter(a, 0, 100)),
            (["X=5000", "Y=-3"], scatter(a, 100, 0)),
        ]
        outs = []
        for i, (fx_id, extra, new) in enumerate(cases + [(24, e, n) for e, n in scatters]):
            for where in ("whole", "masked"):
                out = tmp(f"c{i}{where}.pam")
                place = frame32 if fx_id == 24 else frame
                if where == "whole":
                    args = ("fx", fx_id, src, out, "--target", other, *extra)
                    want = place(a, t, (0, 0, w, h), full, new)
                else:
                    args = ("fx", fx_id, src, out, "--rect", rect_arg, "--mask", maskfile, "--target", other, *extra)
                    want = place(a, t, rect, mask, new)
                outs.append((args, out, want, f"{fx_id} {where} {' '.join(extra)}"))
        for args, out, want, label in outs:
            if not succeeded(run(*args), label):
                continue
            b = read_pnm(out)
            diff = np.argwhere(b != want)
            check(len(diff) == 0, f"effect {label}: {len(diff)} bytes differ, first at "
                  f"{diff[:3].tolist()} got {[b[tuple(d)] for d in diff[:3]]} want {[want[tuple(d)] for d in diff[:3]]}")

        # Worked values: the 12th of 25 in the middle, the 4th of 9 in a corner;
        # the speck at (6, 6) removed; equal offsets with equal scatters.
        v = np.sort(a[8:13, 8:13, 0].ravel())
        check(lower_median(a, 2, 2)[10, 10, 0] == v[11], "12th of 25")
        check(lower_median(a, 2, 2)[0, 0, 0] == np.sort(a[:3, :3, 0].ravel())[3], "4th of 9")
        check(noise_surp(a, 80)[6, 6].tolist() == [40, 40, 40], "speck removed")
        pos = np.arange(1000)
        check(np.array_equal(seeded_noise(11, pos), seeded_noise(11, pos)), "one position, one offset")

        tables = {
            19: (176, [(0, 0, 63, 2, "Horizontal"), (0, 0, 63, 2, "Vertikal")]),
            20: (176, [(0, 0, 63, 2, "Horizontal"), (0, 0, 63, 2, "Vertikal")]),
            21: (176, [(0, 0, 63, 2, "Horizontal"), (0, 0, 63, 2, "Vertikal")]),
            22: (176, [(0, 1, 63, 16, "Radius"), (0, 0, 255, 10, "Grenzwert")]),
            53: (96, [(0, 1, 100, 80, "Stärke")]),
            54: (168, [(0, 1, 100, 60, "Wirkung"), (1, 0, "Sehr stark")]),
            24: (176, [(0, 0, 100, 5, "Horizontal"), (0, 0, 100, 5, "Vertikal")]),
        }
        check_fx_tables(tmp, tables)

        def params(fx_id, *args):
            r = run("fx-params", fx_id, *args, text=True)
            check(r.returncode == 0, f"fx-params {fx_id} {args}: exit {r.returncode} {r.stderr}")
            return r.stdout

        expected = {
            (19, "-1"): "neutral=0\nRadiusX int 2\nRadiusY int 2\n",
            (19, "0"): "neutral=0\nRadiusX int 5\nRadiusY int 5\n",
            (20, "0"): "neutral=0\nRadiusX int 2\nRadiusY int 2\n",
            (22, "-1"): "neutral=0\nRadius int 5\nThreshold int 10\n",
            (22, "0"): "neutral=0\nRadius int 5\nThreshold int 10\n",
            (53, "0"): "neutral=0\nAmount int 100\n",
            (54, "-1"): "neutral=0\nAmount int 60\nHQ bool 0\n",
            (54, "0"): "neutral=0\nAmount int 88\nHQ bool 1\n",
            (24, "-1"): "neutral=0\nX int 5\nY int 5\n",
            (24, "0"): "neutral=0\nX int 8\nY int 8\n",
        }
        for (fx_id, preset), want in expected.items():
            got = params(fx_id, "--preset", preset)
            check(got == want, f"params {fx_id} preset {preset}: {got!r}")
        # The table's values taken back (remove spots' radius row carries 16).
        got = params(22, "--table", tmp("table22.bin"))
        check(got == "neutral=0\nRadius int 16\nThreshold int 10\n", f"remove spots table: {got!r}")

    ghcheck.finish()


main()
