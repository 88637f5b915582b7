"""ghtool lasso-run: a free lasso of three clicks selects the polygon of the
start, the clicks and the rubber band's end, as ghtool select-shape polygon
does; the close test at zoom 1, 2 and 0.5 closes for a click 11, 6 and 21
pixels left of the start and not as far right; Backspace after the first
click, a switch of kind and Escape discard; a kept magnetic lasso around a
disc selects it (intersection over union against numpy's disc at least
0.9); Enter during the first magnetic drag keeps an outline of one point."""
import numpy as np

import ghcheck
from ghcheck import check, read_pnm, write_pam

N = 80

with ghcheck.scratch() as s:
    yy, xx = np.mgrid[0:N, 0:N]
    disc = (xx - 40) ** 2 + (yy - 40) ** 2 <= 25 ** 2
    img = np.zeros((N, N, 4), np.uint8)
    img[..., 3] = 255
    img[disc, :3] = 255
    write_pam(s("disc.pam"), img)

    def lasso(zoom, kind, *events, out="out.pgm"):
        return ghcheck.output("lasso-run", s("disc.pam"), str(zoom), kind, *events, s(out)).strip()

    def click(x, y):
        return ["move", f"{x},{y}", "down", f"{x},{y}", "up", f"{x},{y}"]

    # A free lasso of three clicks and the rubber band's end.
    start, clicks, end = (10, 10), [(60, 12), (66, 60), (20, 70)], (8, 50)
    events = ["down", "10,10", "up", "10,10"]
    for x, y in clicks:
        events += click(x, y)
    events += ["move", f"{end[0]},{end[1]}", "double"]
    check(lasso(1, "free", *events, out="free.pgm") == "kept", "the free lasso is kept")
    points = ",".join(f"{x},{y}" for x, y in [start] + clicks + [end])
    ghcheck.output("select-shape", "polygon", points, f"{N}x{N}", "0", s("shape.pgm"))
    check(np.array_equal(read_pnm(s("free.pgm")), read_pnm(s("shape.pgm"))),
          "the free lasso selects select-shape's polygon")

    # The close test: n = int(10 / zoom + 1), the range half open.
    for zoom, n in ((1, 11), (2, 6), (0.5, 21)):
        for dx, want in ((-n, "kept"), (n, "open"), (-(n + 1), "open")):
            got = lasso(zoom, "free", "down", "40,40", "up", "40,40", "move", f"{40 + dx},40", "down",
                        f"{40 + dx},40")
            check(got == want, f"zoom {zoom}: a click {dx} pixels from the start gives {got}, not {want}")

    # The ways a lasso is discarded.
    cases = [
        ("backspace after the first click", ["down", "10,10", "up", "10,10", "key", "backspace"]),
        ("delete after the first click", ["down", "10,10", "up", "10,10", "key", "delete"]),
        ("a switch of kind", ["down", "10,10", "up", "10,10"] + click(60, 12) + ["magnetic", "1"]),
        ("escape", ["down", "10,10", "up", "10,10"] + click(60, 12) + ["key", "escape"]),
    ]
    for what, ev in cases:
        got = lasso(1, "free", *ev)
        check(got == "discarded", f"{what}: {got}")

    # A magnetic lasso around the disc, from clicks near its rim.
    events = ["down", "40,16", "up", "40,16"]
    for x, y in ((64, 40), (40, 64), (16, 40)):
        events += click(x, y)
    events += ["move", "23,23", "key", "enter"]
    check(lasso(1, "magnetic", *events, out="mag.pgm") == "kept", "the magnetic lasso is kept")
    sel = read_pnm(s("mag.pgm")) > 0
    iou = (sel & disc).sum() / (sel | disc).sum()
    check(iou >= 0.9, f"the magnetic lasso's selection against the disc: intersection over union {iou:.3f}")

    # Enter during the first magnetic drag: no seed yet, so nothing is traced;
    # the outline is the freehand drag there and back, and selects nothing
    # away from it.
    got = lasso(1, "magnetic", "down", "40,16", "drag", "50,20", "key", "enter", out="enter.pgm")
    mask = read_pnm(s("enter.pgm")) > 0
    away = np.ones((N, N), bool)
    away[14:23, 38:53] = False
    check(got == "kept" and not (mask & away).any(), f"enter before the first seed: {got}")

ghcheck.finish()
