"""ghtool's colour and geometry commands against Python: colorsys for HSB,
struct for the rectangle record, and a homography solved with numpy for the
rectangle-to-quadrilateral matrix."""
import colorsys
import itertools
import os
import struct

import numpy as np

import ghcheck
from ghcheck import check, fail, output

# HSB: channels hold v * 256, so the colour is (v / 256); ties go to red first
# in both. The unit tests run the full grid; here the command and its text.
colours = [*itertools.product([0, 255], repeat=3), (255, 0, 128), (1, 254, 128)]
for (r, g, b), text in zip(colours, ghcheck.parallel(lambda rgb: output("hsb", *rgb), colours)):
    got = [float(v) for v in text.split()]
    want = colorsys.rgb_to_hsv(r / 256, g / 256, b / 256)
    if len(got) != 3 or any(abs(x - y) > 1e-9 for x, y in zip(got, want)):
        fail(f"hsb {r} {g} {b}: got {got}, colorsys gives {want}")


with ghcheck.scratch() as scratch:
    rects = [(0, 0, 0, 0), (1, -2, 300, 70000), (-2147483648, 2147483647, 5, -1), (5, 5, 0, 0)]
    quads = [
        # rect (x, y, w, h), quad corners TL, TR, BR, BL
        ((0, 0, 100, 50), [(0, 0), (100, 0), (100, 50), (0, 50)]),
        ((10, 20, 100, 50), [(5, 5), (125, 15), (135, 85), (15, 75)]),   # parallelogram
        ((0, 0, 200, 100), [(20, 10), (180, 0), (210, 120), (-5, 90)]),  # projective
        ((-30, 40, 64, 48), [(-10.5, 3.25), (70, -8), (55.5, 60), (-2, 44)]),
        ((7, 3, 1, 1), [(0, 0), (3, 1), (4, 4), (1, 3)]),
    ]
    calls = [("rect-write", *rect, scratch(f"rect{i}.bin")) for i, rect in enumerate(rects)]
    for i, (rect, (tl, tr, br, bl)) in enumerate(quads):
        calls.append(("quad-matrix", *rect, *tl, *tr, *bl, *br, scratch(f"quad{i}.bin")))
    ghcheck.parallel(lambda args: output(*args), calls)
    written = [args[-1] for args in calls]

    for rect, path in zip(rects, written):
        with open(path, "rb") as f:
            got = f.read()
        if got != struct.pack(">4i", *rect):
            fail(f"rect-write {rect}: got {got.hex()}")

    for (rect, quad), path in zip(quads, written[len(rects):]):
        with open(path, "rb") as f:
            data = f.read()
        if len(data) != 72:
            fail(f"quad-matrix {rect}: {len(data)} bytes")
            continue
        got = np.array(struct.unpack("<9d", data))
        want = ghcheck.homography(rect, quad)
        if abs(got[8]) < 1e-12 or np.max(np.abs(got / got[8] - want)) > 1e-9 * max(1.0, np.max(np.abs(want))):
            fail(f"quad-matrix {rect} {quad}: got {got.tolist()}, want {want.tolist()}")
        x, y, w, h = rect
        M = got.reshape(3, 3)
        for (u, v), corner in zip([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], quad):
            p = M @ np.array([u, v, 1.0])
            if np.max(np.abs(p[:2] / p[2] - np.array(corner))) > 1e-9:
                fail(f"quad-matrix {rect}: ({u}, {v}) maps to {p[:2] / p[2]}, not {corner}")

    refused = ghcheck.run_all([("rect-write", "1", "2", "3", scratch("rect0.binx")), ("hsb", "256", "0", "0")])
    check(refused[0].returncode != 0, "rect-write with three numbers succeeded")
    check(refused[1].returncode != 0, "hsb 256 0 0 succeeded")
    left = sorted(os.listdir(scratch))
    check(left == sorted(os.path.basename(p) for p in written), f"left behind: {left}")

ghcheck.finish()
