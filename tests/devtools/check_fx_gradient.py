"""Gradient store against files written with Python's struct and a
transcription of the colour rules: the listing order (case-blind, stable),
broken files skipped, long names cut to 63, an empty folder giving "Default",
colorAt over out-of-order stops, negative positions and hi below lo, and the
preview of a transparent gradient equal to the checkerboard; the shipped
gradients (at least 37) read back as struct reads their files; and the
gradient map (ghtool fx 40) against a numpy transcription in all six level
sources, either way round, through a rectangle and a mask, with a map
sampled from a gradient as the effects' gradient choice samples it."""
import os
import struct

import numpy as np

import ghcheck
from ghcheck import check, output, run, scratch, succeeded


def pgr(stops, count=None):
    data = b"PGRD" + struct.pack("<i", len(stops) if count is None else count)
    for pos, mid, colour, reserved in stops:
        data += struct.pack("<HHII", pos, mid, colour, reserved)
    return data


def stop_colour(stops, i, p):
    pos, mid, colour, _ = stops[i]
    if p <= pos or i + 1 >= len(stops):
        return colour
    tpos, _, tcolour, _ = stops[i + 1]
    e = 0x7FFF if tpos == pos else min((p - pos) * 0xFFFF // ((tpos - pos) & 0xFFFFFFFF), 0xFFFF)
    if e <= mid:
        w = 0 if mid == 0 else e * 0x8000 // mid
    else:
        w = 0x10000 if mid == 0xFFFF else (e - mid) * 0x8000 // (0xFFFF - mid) + 0x8000
    out = 0
    for shift in (0, 8, 16, 24):
        a, b = (colour >> shift) & 255, (tcolour >> shift) & 255
        out |= ((a * (0x10000 - w) + b * w) >> 16) << shift
    return out


def colour_at(stops, lo, hi, pos):
    if hi < lo:
        return 0
    if pos < lo or pos >= 1 << 31:
        pos = lo
    pos = min(pos, hi)
    p = (pos - lo) * 0xFFFF // (hi - lo + 1)
    seg = len(stops) - 1
    if p < stops[0][0]:
        seg = 0
    else:
        for i in range(len(stops) - 1):
            if stops[i][0] <= p < stops[i + 1][0]:
                seg = i
                break
    return stop_colour(stops, seg, p)


GRADIENTS = {
    "Sky": [(0, 0x8000, 0x00FF8040, 0), (0xFFFF, 0x8000, 0x00FFFFFF, 9)],
    "beta": [(0x9000, 0x2000, 0x000000FF, 0), (0x1000, 0x8000, 0x0000FF00, 0), (0xC000, 0xF000, 0x80FF0000, 0),
             (0xC000, 0x0000, 0x00123456, 0), (0xFFFF, 0xFFFF, 0xFF000000, 0)],
    "Alpha": [(0x2000, 0x4000, 0x000000FF, 0), (0xE000, 0x8000, 0x00FF0000, 0)],
    "x" * 70: [(0, 0x8000, 0x11223344, 0)],
    "Clear": [(0, 0x8000, 0xFF0000FF, 0), (0xFFFF, 0x8000, 0xFFFF0000, 0)],
}
BROKEN = {"zero": pgr([], 0), "negative": pgr([(0, 0, 0, 0)], -5), "past-end": pgr([(0, 0, 0, 0)], 2),
          "magic": b"PGRX" + pgr([(0, 0, 0, 0)])[4:], "tiny": b"PG"}

with scratch() as tmp:
    folder = tmp("gradients")
    os.mkdir(folder)
    for name, stops in {**GRADIENTS}.items():
        with open(os.path.join(folder, name + ".pgr"), "wb") as f:
            f.write(pgr(stops))
    for name, data in BROKEN.items():
        with open(os.path.join(folder, name + ".pgr"), "wb") as f:
            f.write(data)
    listing = [line.split("\t") for line in output("gradients", "--data", folder).splitlines()]
    names = sorted(GRADIENTS, key=lambda n: n.lower())
    expected = [[str(i), n[:63], str(len(GRADIENTS[n]))] for i, n in enumerate(names)]
    check(listing == expected, f"listing {listing} != {expected}")

    positions = [0, 1, 255, 0x1000, 0x7FFF, 0x8000, 0x9000, 0xBFFF, 0xC000, 0xC001, 0xFFFF, 0x10000,
                 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF]
    for index, name in enumerate(names):
        for lo, hi in ((0, 0xFFFF), (0, 255), (5, 5), (100, 50), (1000, 3000)):
            got = output("gradient-at", index, lo, hi, *positions, "--data", folder).split()
            want = [f"0x{colour_at(GRADIENTS[name], lo, hi, p):08X}" for p in positions]
            check(got == want, f"{name} over {lo}..{hi}: {got} != {want}")

    clear = names.index("Clear")
    preview = tmp("clear.ppm")
    output("gradient-draw", clear, "37x19", preview, "--data", folder)
    pixels = ghcheck.read_pnm(preview)
    h, w = 19, 37
    ok = True
    for y in range(h):
        for x in range(w):
            j = h - 1 - y
            k = 255 if ((x // 8) ^ (j // 8)) & 1 else 136
            ok = ok and list(pixels[y, x]) == [k, k, k]
    check(ok, "the preview of a fully transparent gradient is not the checkerboard")

    empty = tmp("empty")
    os.mkdir(empty)
    check(output("gradients", "--data", empty) == "0\tDefault\t2\n", "an empty folder lists only Default")
    check(run("gradient-at", 1, 0, 1, 0, "--data", empty).returncode != 0, "a missing index is refused")


def read_pgr(path):
    with open(path, "rb") as f:
        data = f.read()
    n = struct.unpack_from("<i", data, 4)[0]
    return [struct.unpack_from("<HHII", data, 8 + 12 * i) for i in range(n)]


def levels(rgb, mode):
    """The level of every pixel, the hue in single precision."""
    r, g, b = (rgb[..., k].astype(np.int32) for k in range(3))
    hi = np.maximum(np.maximum(r, g), b)
    lo = np.minimum(np.minimum(r, g), b)
    if mode == 0:
        return hi
    if mode == 1:
        f = np.float32
        d = (hi - lo).astype(f)
        dd = np.where(d == 0, f(1), d)
        h = np.where(r == hi, (g - b).astype(f) * f(60) / dd,
                     np.where(g == hi, (b - r).astype(f) * f(60) / dd + f(120),
                              (r - g).astype(f) * f(60) / dd + f(240))).astype(f)
        h = np.where(h < 0, h + f(360), h).astype(f)
        h = np.where(h >= 360, h - f(360), h).astype(f)
        return np.where(d == 0, 0, (h * f(255) / f(360)).astype(np.int32))
    if mode == 2:
        return np.where(hi == 0, 0, (hi - lo) * 255 // np.maximum(hi, 1))
    if mode in (3, 4, 5):
        return (r, g, b)[mode - 3]
    return np.zeros_like(r)


def gradient_map(src, target, rect, mask, table, mode, reverse):
    level = levels(src, mode)
    entry = table[255 - level] if reverse else table[level]
    new = np.stack([entry & 255, (entry >> 8) & 255, (entry >> 16) & 255], axis=2)
    out = target.copy()
    l, t, r, b = rect
    sel = mask[t:b, l:r, None] != 0
    out[t:b, l:r, :3] = np.where(sel, new[t:b, l:r], src[t:b, l:r, :3])
    return out


with scratch() as tmp:
    # The shipped gradients: at least 37, each as struct reads its file.
    shipped = os.path.join(os.path.dirname(ghcheck.GHTOOL), "gradients")
    listing = [line.split("\t") for line in output("gradients").splitlines()]
    check(len(listing) >= 37, f"{len(listing)} gradients shipped")
    samples = [i * 257 for i in range(0, 256, 15)] + [0xFFFF]
    results = ghcheck.run_all([("gradient-at", index, 0, 0xFFFF, *samples) for index, _, _ in listing], text=True)
    for (index, name, count), result in zip(listing, results):
        stops = read_pgr(os.path.join(shipped, name + ".pgr"))
        check(int(count) == len(stops), f"shipped {name}: {count} stops, the file {len(stops)}")
        want = [f"0x{colour_at(stops, 0, 0xFFFF, p):08X}" for p in samples]
        check(result.stdout.split() == want, f"shipped {name}: {result.stdout.split()} != {want}")

    # A map sampled from the out-of-order gradient at i * 257.
    folder = tmp("gradients")
    os.mkdir(folder)
    with open(os.path.join(folder, "beta.pgr"), "wb") as f:
        f.write(pgr(GRADIENTS["beta"]))
    sampled = [int(v, 16) for v in output("gradient-at", 0, 0, 0xFFFF, *[i * 257 for i in range(256)],
                                          "--data", folder).split()]
    table = np.array([colour_at(GRADIENTS["beta"], 0, 0xFFFF, i * 257) for i in range(256)], np.int64)
    check(sampled == list(table), "the 256 samples of a gradient differ from colorAt at i * 257")

    rng = np.random.default_rng(112)
    w, h = 61, 37
    src = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
    special = [(128, 128, 128), (0, 0, 0), (255, 255, 255), (255, 0, 0), (0, 255, 0), (0, 0, 255),
               (200, 100, 50), (255, 0, 1), (255, 0, 255), (1, 0, 0), (0, 1, 1), (254, 255, 0)]
    src[0, :len(special), :3] = special
    src[1, :, :3] = np.arange(w)[:, None] * 4  # greys
    src[2, :, 0], src[2, :, 1], src[2, :, 2] = 255, np.arange(w) * 4, 0  # red to yellow
    target = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
    mask = np.array([[(0, 1, 127, 255)[(x * 3 + y) % 4] for x in range(w)] for y in range(h)], np.uint8)
    mask[:3] = 255
    srcfile, targetfile, maskfile = tmp("in.pam"), tmp("t.pam"), tmp("m.pgm")
    ghcheck.write_pam(srcfile, src)
    ghcheck.write_pam(targetfile, target)
    ghcheck.write_pgm(maskfile, mask)
    rect = (0, 0, 58, 35)
    mapping = "Map=" + ",".join(str(v) for v in sampled)
    cases = [(mode, reverse) for mode in range(7) for reverse in (0, 1)]
    calls = [("fx", 40, srcfile, tmp(f"o{mode}{reverse}.pam"), "--target", targetfile, "--mask", maskfile,
              "--rect", ",".join(map(str, rect)), mapping, f"Mode={mode}", f"Reverse={reverse}")
             for mode, reverse in cases]
    for (mode, reverse), result in zip(cases, ghcheck.run_all(calls)):
        if not succeeded(result):
            continue
        got = ghcheck.read_pnm(tmp(f"o{mode}{reverse}.pam"))
        want = gradient_map(src, target, rect, mask, table, mode, reverse)
        differ = int(np.count_nonzero(np.any(got != want, axis=2)))
        check(differ == 0, f"gradient map mode {mode} reverse {reverse}: {differ} pixels differ")

    # The defaults: the grey of the brightest channel, preset 0 its negative.
    for preset in (-1, 0):
        out = tmp(f"d{preset}.pam")
        if succeeded(run("fx", 40, srcfile, out, "--preset", preset)):
            grey = np.arange(256, dtype=np.int64) * 65793
            want = gradient_map(src, src, (0, 0, w, h), np.full((h, w), 255, np.uint8), grey, 0, preset == 0)
            check(np.array_equal(ghcheck.read_pnm(out), want), f"gradient map defaults, preset {preset}")
    params = output("fx-params", 40, "--preset", 0).splitlines()
    check(params[0] == "neutral=0" and "Mode int 0" in params and "Reverse bool 1" in params and
          any(line.startswith("Map uint[] 0,65793,131586,") for line in params), f"fx-params 40: {params[:1]}")

ghcheck.finish()
