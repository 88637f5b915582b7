"""ghtool gc-toolbar: the preferred size and the children's places follow the
bar's formulas in both orientations, and the shot of the bar equals on every
pixel the painting composed here (gradient at every column or row, end caps,
dividers, the no-divider bit honoured only horizontally) from the pieces of
a skin written by this check and cropped from djpeg's decode of its image.
A skin without the dividers counts them as 0 x 0 and draws none."""
import subprocess

import numpy as np
from PIL import Image

import ghcheck
from ghcheck import check

PIECES = {  # name: (w, h, x, y) in the skin image
    "LeftEnd": (5, 30, 0, 0), "RightEnd": (3, 30, 8, 0), "HorzGradient": (2, 30, 14, 0),
    "HorzDivider": (2, 30, 20, 0),
    "TopEnd": (26, 4, 24, 0), "BottomEnd": (26, 6, 24, 8), "VertGradient": (26, 3, 24, 16),
    "VertDivider": (26, 2, 24, 22),
}
INTS = {"Height": 30, "Width": 26, "ButtonOffsetX": 3}
SIDES = ("north", "south", "center", "west", "east")


def trunc_div(n, d):
    q = abs(n) // abs(d)
    return -q if (n < 0) != (d < 0) else q


def write_skin(path, image, names):
    with open(path, "w") as f:
        f.write(f"<General><SkinImage>{image}</SkinImage></General><IntValues>")
        for name, v in INTS.items():
            f.write(f"<{name}>{v}</{name}>")
        f.write("</IntValues><Snippets>")
        for name in names:
            pw, ph, x, y = PIECES[name]
            f.write(f"<{name}>({x},{y},{x + pw},{y + ph})</{name}>")
        f.write("</Snippets>")


def expected(skin, names, children, vertical):
    """The preferred size, the children's places and the bar's pixels."""
    def size(name):
        return PIECES[name][:2] if name in names else (0, 0)

    def piece(name):
        pw, ph, x, y = PIECES[name]
        return skin[y:y + ph, x:x + pw].astype(np.int64)

    n = len(children)
    places = []
    if not vertical:
        w = size("LeftEnd")[0] + size("RightEnd")[0] + 2 + sum(c[0] for c in children) + 2
        if n:
            w += (n - 1) * size("HorzDivider")[0]
        h = INTS["Height"]
        x = size("LeftEnd")[0] + 2
        for cw, ch, _ in children:
            places.append((x, trunc_div(INTS["Height"] - ch, 2), cw, ch))
            x += cw + size("HorzDivider")[0]
    else:
        w = INTS["Width"]
        h = size("TopEnd")[1] + size("BottomEnd")[1] + 4 + sum(c[1] for c in children)
        if n:
            h += (n - 1) * size("VertDivider")[1]
        y = size("TopEnd")[1] + 2
        for cw, ch, _ in children:
            places.append((INTS["ButtonOffsetX"], y, cw, ch))
            y += ch + size("VertDivider")[1]

    out = np.full((h, w, 3), 255, np.int64)

    def draw(name, x, y):
        if name not in names:
            return
        p = piece(name)
        ph, pw = p.shape[:2]
        x0, y0, x1, y1 = max(x, 0), max(y, 0), min(x + pw, w), min(y + ph, h)
        if x0 < x1 and y0 < y1:
            out[y0:y1, x0:x1] = p[y0 - y:y1 - y, x0 - x:x1 - x]

    if not vertical:
        for i in range(w):
            draw("HorzGradient", i, 0)
        draw("LeftEnd", 0, 0)
        for (cx, _, _, _), (_, _, nodiv) in list(zip(places, children))[1:]:
            if not nodiv:
                draw("HorzDivider", cx - size("HorzDivider")[0], 0)
        draw("RightEnd", w - size("RightEnd")[0], 0)
    else:
        for i in range(h):
            draw("VertGradient", 0, i)
        draw("TopEnd", 0, 0)
        for (_, cy, _, _) in places[1:]:
            draw("VertDivider", 0, cy - size("VertDivider")[1])
        draw("BottomEnd", 0, h - size("BottomEnd")[1])
    return (w, h), places, out


def png(path):
    return np.asarray(Image.open(path).convert("RGB"), np.int64)


CASES = [
    [],
    [(24, 24, False)] * 3,
    [(24, 24, False), (40, 20, True), (17, 31, False), (9, 5, True)],
]

with ghcheck.scratch() as tmp:
    rng = np.random.default_rng(68)
    art = rng.integers(0, 256, (32, 56, 3), dtype=np.uint8)
    image = tmp("tb.jpg")
    Image.fromarray(art).save(image, quality=90)
    decoded = subprocess.run(["djpeg", "-pnm", image], capture_output=True, check=True).stdout
    with open(tmp("tb.ppm"), "wb") as f:
        f.write(decoded)
    skin = ghcheck.read_pnm(tmp("tb.ppm"))
    full = list(PIECES)
    partial = [n for n in full if not n.endswith("Divider")]
    write_skin(tmp("full.skin"), "tb.jpg", full)
    write_skin(tmp("partial.skin"), "tb.jpg", partial)

    for skin_name, names in (("full", full), ("partial", partial)):
        for side in SIDES:
            vertical = side in ("west", "east")
            for k, children in enumerate(CASES):
                tag = f"{skin_name} {side} case {k}"
                out = tmp(f"{skin_name}-{side}-{k}.png")
                args = [f"{w}x{h}" + (",nodiv" if nd else "") for w, h, nd in children]
                r = ghcheck.run("gc-toolbar", "--skin", f"{tmp(skin_name + '.skin')},{image}", "--dock", side,
                                "--shot", out, *args, text=True)
                if not ghcheck.succeeded(r, tag):
                    continue
                (w, h), places, want = expected(skin, names, children, vertical)
                lines = r.stdout.split("\n")
                check(lines[0] == f"pref {w} {h}", f"{tag}: {lines[0]!r}, pref {w} {h} wanted")
                got_places = [tuple(map(int, line.split()[2:])) for line in lines[1:] if line.startswith("child")]
                check(got_places == places, f"{tag}: children at {got_places}, {places} wanted")
                got = png(out)
                bad = np.argwhere(np.any(got != want, axis=2)) if got.shape == want.shape else [[-1, -1]]
                check(len(bad) == 0, f"{tag}: {len(bad)} pixels differ, first at {list(bad[:1])}")

    # The edge cases spelt out: no children is both caps and 4 pixels wide;
    # three 24-pixel buttons with a 2-pixel divider add 72 + 4.
    r = ghcheck.run("gc-toolbar", "--skin", f"{tmp('full.skin')},{image}", "--dock", "north", text=True)
    if ghcheck.succeeded(r):
        check(r.stdout.split("\n")[0] == f"pref {5 + 3 + 4} 30", f"empty bar: {r.stdout!r}")
    r = ghcheck.run("gc-toolbar", "--skin", f"{tmp('full.skin')},{image}", "--dock", "east", "10x10", "12x7",
                    text=True)
    if ghcheck.succeeded(r):
        check("child 0 3 6 10 10" in r.stdout and "child 1 3 18 12 7" in r.stdout,
              f"east-docked bar does not stack at ButtonOffsetX: {r.stdout!r}")
    r = ghcheck.run("gc-toolbar", "--dock", "north", "10x10")
    check(r.returncode != 0, "gc-toolbar without --skin succeeded")

ghcheck.finish()
