"""ghtool views-demo: a 2000-item report list sorted descending by the number
in its captions gives the order Python's sort gives; the tree's first child
is filled once on expanding, the centres of its icon and label and a point
right of its label hit the icon, the label and the row's right part; two
shots are the same bytes; bad arguments are refused."""
import os
import re

import ghcheck
from ghcheck import check

n = 2000
r = ghcheck.run_text("views-demo", "--items", str(n), "--sort", "desc")
ghcheck.succeeded(r)
lines = r.stdout.splitlines()
check(lines.count("fill Bilder") == 1, "the first child is not filled exactly once")
m = re.search(r"icon=(-?\d+),(-?\d+),(-?\d+),(-?\d+) label=(-?\d+),(-?\d+),(-?\d+),(-?\d+)", r.stdout)
check(m is not None, "no rectangles printed")
il, it, ir, ib, ll, lt, lr, lb = map(int, m.groups())
check(ir - il == 16 and ib - it == 16 and ir == ll, "icon and label rectangles do not line up")
captions = [int(x[5:]) for x in lines if x.startswith("Bild ")]
check(captions == sorted(((7 * i) % n for i in range(n)), reverse=True), "the list is not sorted descending")

points = [((il + ir) // 2, (it + ib) // 2), ((ll + lr) // 2, (lt + lb) // 2), (lr + 10, (lt + lb) // 2)]
args = []
for x, y in points:
    args += ["--hit", f"{x},{y}"]
r = ghcheck.run_text("views-demo", "--items", "10", *args)
ghcheck.succeeded(r)
hits = [x.split()[2] for x in r.stdout.splitlines() if x.startswith("hit ")]
check(hits == ["htOnIcon", "htOnLabel", "htOnRight"], f"hit kinds {hits}")

with ghcheck.scratch() as tmp:
    shots = [os.path.join(tmp, f"v{i}.ppm") for i in (1, 2)]
    for s in shots:
        ghcheck.succeeded(ghcheck.run("views-demo", "--items", "50", "--shot", s, text=True, timeout=15))
    a, b = (open(s, "rb").read() for s in shots)
    check(a == b, "two shots differ")

for bad in (["--items", "0"], ["--sort", "up"], ["--hit", "3"], ["--frobnicate"]):
    r = ghcheck.run("views-demo", *bad, text=True, timeout=15)
    check(r.returncode != 0, f"{bad} accepted")
