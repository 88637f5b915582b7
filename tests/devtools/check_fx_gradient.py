"""Gradient store against files written with Python's struct and a
transcription of the colour rules: the listing order (case-blind, stable),
broken files skipped, long names cut to 63, an empty folder giving "Default",
colorAt over out-of-order stops, negative positions and hi below lo, and the
preview of a transparent gradient equal to the checkerboard."""
import os
import struct

import ghcheck
from ghcheck import check, output, run, scratch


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

ghcheck.finish()
