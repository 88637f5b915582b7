"""ghtool fx over threshold, posterize, add noise, deinterlace and mosaic
against numpy transcriptions, byte for byte through a rectangle and a mask
into another target (alpha never written): add noise with the seeded noise
source written out here in 32-bit arithmetic, "Color" on and off; the
descriptor tables read with struct, deinterlace's boolean records taken back
into 0 and 1."""
import struct

import numpy as np

import ghcheck
from ghcheck import check, check_fx_tables, read_pnm, run, scratch, succeeded, write_pam, write_pgm

SEED = 587733363


def seeded_noise(rng_, pos, seed=SEED):
    return ghcheck.noise_array(rng_, pos, seed)


def frame(src, target, rect, mask, new):
    """new: (h, w, 3) computed RGB for every pixel; the rectangle's selected
    pixels take it, unselected ones the source, the rest and alpha stay."""
    out = target.copy()
    l, t, r, b = rect
    sel = mask[t:b, l:r, None] != 0
    out[t:b, l:r, :3] = np.where(sel, new[t:b, l:r], src[t:b, l:r, :3])
    return out


def threshold(src, upper, lower, thr):
    avg = src[..., :3].astype(np.int32).sum(axis=2) // 3
    grey = np.where(avg < thr, lower & 255, upper & 255).astype(np.uint8)
    return np.repeat(grey[..., None], 3, axis=2)


def posterize_table(n):
    step = 255 // (n - 1)
    k = ((step + 255) * 65536) // 255
    v = (np.arange(256) * k) >> 16
    v = v - v % step
    return np.minimum(v, 255).astype(np.uint8)


def add_noise(src, amount, density, color):
    h, w = src.shape[:2]
    a = amount * 255 // 100
    pos = np.arange(h * w).reshape(h, w)
    noisy = seeded_noise(100, pos) % 100 < density
    s = src[..., :3].astype(np.int64)
    if color:
        v = seeded_noise(16777216, pos)
        n = np.stack([v % a, (v >> 8) % a, (v >> 16) % a], axis=2)  # r, g, b
    else:
        n = np.repeat(seeded_noise(a, pos)[..., None], 3, axis=2)
    d = np.maximum(s - (n >> 1), 0)
    return np.where(noisy[..., None], d, s).astype(np.uint8)


def deinterlace(src, odd, interp):
    h = src.shape[0]
    s = src[..., :3].astype(np.int32)
    out = s.copy()
    for y in range(h):
        if odd and y % 2 == 1:
            out[y] = (s[y - 1] + s[y + 1]) >> 1 if interp and y < h - 1 else s[y - 1]
        elif not odd and y % 2 == 0 and y < h - 1:
            out[y] = (s[y - 1] + s[y + 1]) >> 1 if interp and y > 0 else s[y + 1]
    return out.astype(np.uint8)


def mosaic(src, cx, cy):
    h, w = src.shape[:2]
    ys = np.arange(h) - np.arange(h) % cy
    xs = np.arange(w) - np.arange(w) % cx
    return src[ys][:, xs, :3]


def main():
    rng = np.random.default_rng(74)
    w, h = 41, 27
    with scratch() as tmp:
        src, other, maskfile = tmp("in.pam"), tmp("t.pam"), tmp("m.pgm")
        a = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
        a[0, :, :3] = np.arange(w)[:, None] * 7 % 256
        a[1, :6, :3] = [[126, 126, 126], [127, 127, 127], [125, 126, 128], [187, 187, 187], [84, 85, 170],
                        [255, 0, 1]]
        a[2, :, :3] = np.arange(w)[:, None] * 3  # grey ramp
        t = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
        mask = np.array([[(0, 1, 127, 128, 255)[(x + 2 * y) % 5] for x in range(w)] for y in range(h)], np.uint8)
        write_pam(src, a)
        write_pam(other, t)
        write_pgm(maskfile, mask)
        listing = run("fx-list", text=True)
        if succeeded(listing):
            rows = [tuple(line.split("\t")) for line in listing.stdout.splitlines()]
            mine = [r for r in rows if r[0] in ("10", "11", "23", "30", "32")]
            check(mine == [("10", "1000", "49", "0", "1", "Grenzwert"), ("11", "1000", "38", "0", "1", "Poster"),
                           ("23", "7000", "1", "0", "1", "Rauschen hinzufügen"),
                           ("30", "11000", "15", "0", "1", "Deinterlace"), ("32", "9000", "36", "0", "1", "Mosaik")],
                  f"fx-list: {mine}")
        full = np.full((h, w), 255, np.uint8)
        rect = (3, 1, 38, 26)
        rect_arg = ",".join(map(str, rect))

        cases = [
            (10, [], threshold(a, 255, 0, 127)),
            (10, ["--preset", "0"], threshold(a, 0, 255, 187)),
            (10, ["Threshold=0", "Max=300", "Min=7"], threshold(a, 300, 7, 0)),
            (10, ["Threshold=256"], threshold(a, 255, 0, 256)),
            (11, [], posterize_table(3)[a[..., :3]]),
            (11, ["Levels=2"], posterize_table(2)[a[..., :3]]),
            (11, ["Levels=7"], posterize_table(7)[a[..., :3]]),
            (11, ["Levels=256"], a[..., :3]),
            (11, ["Levels=1"], posterize_table(2)[a[..., :3]]),
            (11, ["Levels=1000"], a[..., :3]),
            (23, [], add_noise(a, 50, 80, True)),
            (23, ["Color=0"], add_noise(a, 50, 80, False)),
            (23, ["--preset", "0"], add_noise(a, 40, 42, True)),
            (23, ["Amount=100", "Density=100", "Color=0"], add_noise(a, 100, 100, False)),
            (23, ["Amount=0"], add_noise(a, 1, 80, True)),
            (23, ["Amount=1", "Density=1"], add_noise(a, 1, 1, True)),
            (30, [], deinterlace(a, 0, 1)),
            (30, ["Interp=0"], deinterlace(a, 0, 0)),
            (30, ["Odd=1"], deinterlace(a, 1, 1)),
            (30, ["Odd=5", "Interp=2"], deinterlace(a, 1, 0)),
            (32, [], mosaic(a, 5, 5)),
            (32, ["--preset", "0"], mosaic(a, 10, 10)),
            (32, ["X=7", "Y=3"], mosaic(a, 7, 3)),
            (32, ["X=0", "Y=-4"], a[..., :3]),
            (32, ["X=500", "Y=1"], mosaic(a, 500, 1)),
        ]
        outs = []
        for i, (fx_id, extra, new) in enumerate(cases):
            for where in ("whole", "masked"):
                out = tmp(f"c{i}{where}.pam")
                if where == "whole":
                    args = ("fx", fx_id, src, out, "--target", other, *extra)
                    want = frame(a, t, (0, 0, w, h), full, new)
                else:
                    args = ("fx", fx_id, src, out, "--rect", rect_arg, "--mask", maskfile, "--target", other, *extra)
                    want = frame(a, t, rect, mask, new)
                outs.append((args, out, want, f"{fx_id} {where} {' '.join(extra)}"))
        for args, out, want, label in outs:
            if not succeeded(run(*args), label):
                continue
            b = read_pnm(out)
            diff = np.argwhere(b != want)
            check(len(diff) == 0, f"effect {label}: {len(diff)} bytes differ, first at "
                  f"{diff[:3].tolist()} got {[b[tuple(d)] for d in diff[:3]]} want {[want[tuple(d)] for d in diff[:3]]}")

        # Worked values of the posterize table and noise that never brightens.
        check(posterize_table(3)[[84, 85, 170, 255]].tolist() == [0, 127, 254, 255], "posterize 3 table")
        check(np.array_equal(posterize_table(256), np.arange(256)), "posterize 256 table")

        # The descriptor tables as listed, and their values taken back.
        tables = {
            10: (256, [(0, 0, 255, 255, "Maximum"), (0, 0, 255, 0, "Minimum"), (0, 0, 256, 127, "Grenzwert")]),
            11: (96, [(0, 2, 256, 3, "Levels")]),
            23: (248, [(0, 1, 100, 50, "Stärke"), (0, 1, 100, 80, "Dichte"), (1, 1, "farbiges Rauschen")]),
            30: (160, [(1, 0, "Ungerade Zeilen verdoppeln"), (1, 1, "lineare Interpolation")]),
            32: (176, [(0, 1, 200, 5, "Spaltenbreite"), (0, 1, 200, 5, "Zeilenhöhe")]),
        }
        check_fx_tables(tmp, tables)

        def edited(fx_id, changes):
            data = bytearray(open(tmp(f"table{fx_id}.bin"), "rb").read())
            for offset, value in changes:
                struct.pack_into("<i", data, offset, value)
            path = tmp(f"edited{fx_id}.bin")
            open(path, "wb").write(bytes(data))
            return path

        def params(fx_id, *args):
            r = run("fx-params", fx_id, *args, text=True)
            check(r.returncode == 0, f"fx-params {fx_id} {args}: exit {r.returncode} {r.stderr}")
            return r.stdout

        # Deinterlace's boolean records go into the Int keys as 0 or 1.
        got = params(30, "--table", edited(30, [(20, 7), (92, 0)]))
        check(got == "neutral=0\nOdd int 1\nInterp int 0\n", f"deinterlace table: {got!r}")
        got = params(30)
        check(got == "neutral=0\nOdd int 0\nInterp int 1\n", f"deinterlace defaults: {got!r}")
        got = params(10, "--table", edited(10, [(28, 9), (108, 3), (188, 200)]))
        check(got == "neutral=0\nMax int 9\nMin int 3\nThreshold int 200\n", f"threshold table: {got!r}")
        got = params(11, "--table", edited(11, [(28, 256)]))
        check(got == "neutral=1\nLevels int 256\n", f"posterize table: {got!r}")
        got = params(23, "--table", edited(23, [(28, 3), (108, 4), (180, 0)]))
        check(got == "neutral=0\nAmount int 3\nDensity int 4\nColor bool 0\n", f"add noise table: {got!r}")
        got = params(23, "--preset", "0")
        check(got == "neutral=0\nAmount int 40\nDensity int 42\nColor bool 1\n", f"add noise preset: {got!r}")
        got = params(32, "--table", edited(32, [(28, 1), (108, 1)]))
        check(got == "neutral=1\nX int 1\nY int 1\n", f"mosaic table: {got!r}")

    ghcheck.finish()


main()
