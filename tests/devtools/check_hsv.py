"""ghtool hsv and rgb against Python's colorsys over a grid: the hue in
degrees is colorsys's hue times 360; values agree to 1e-5 (the hue compared
as a fraction of the circle), and so do the round trips."""
import colorsys
import itertools

import ghcheck
from ghcheck import fail

TOL = 1e-5


def run(command, triples):
    text = "".join(f"{a!r} {b!r} {c!r}\n" for a, b, c in triples)
    out = ghcheck.output(command, input=text.encode())
    return [tuple(float(v) for v in line.split()) for line in out.splitlines()]


def hue_close(a, b):
    d = abs(a - b) % 1.0
    return min(d, 1.0 - d) <= TOL


steps = [i / 16 for i in range(17)]
rgbs = list(itertools.product(steps, repeat=3))
hsvs = run("hsv", rgbs)
if len(hsvs) != len(rgbs):
    fail(f"hsv printed {len(hsvs)} lines for {len(rgbs)}")
for rgb, (h, s, v) in zip(rgbs, hsvs):
    wh, ws, wv = colorsys.rgb_to_hsv(*rgb)
    if not (0 <= h < 360 and hue_close(h / 360, wh) and abs(s - ws) <= TOL and abs(v - wv) <= TOL):
        fail(f"hsv {rgb}: got {(h, s, v)}, colorsys {(wh * 360, ws, wv)}")

# Round trip through our own output.
for rgb, back in zip(rgbs, run("rgb", hsvs)):
    if any(abs(x - y) > TOL for x, y in zip(rgb, back)):
        fail(f"round trip {rgb}: got {back}")

grid = [(h, s, v) for h in range(0, 361, 15) for s in (0, 0.125, 0.5, 0.875, 1) for v in (0, 0.25, 0.6, 1)]
for (h, s, v), got in zip(grid, run("rgb", grid)):
    want = colorsys.hsv_to_rgb(h / 360, s, v)
    if any(abs(x - y) > TOL for x, y in zip(got, want)):
        fail(f"rgb {(h, s, v)}: got {got}, colorsys {want}")

# A hue off the wheel counts as 0.
off = [(-30.0, 0.5, 1.0), (400.0, 0.5, 1.0), (float("nan"), 0.5, 1.0)]
for hsv, got in zip(off, run("rgb", off)):
    want = colorsys.hsv_to_rgb(0, hsv[1], hsv[2])
    if any(abs(x - y) > TOL for x, y in zip(got, want)):
        fail(f"rgb {hsv}: got {got}, want hue 0 {want}")

ghcheck.check(ghcheck.run("rgb", input=b"1 2\n").returncode != 0, "rgb accepted a line of two numbers")
ghcheck.finish()
