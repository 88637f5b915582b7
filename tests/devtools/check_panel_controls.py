"""ghtool panel-controls against transcriptions of the controls' rules: the
direction dial's angle for presses and drags (centre, axes, diagonals,
random points, far outside), the range bar's levels, grabs and markers for
presses and drags, its clamps and a bar too narrow to map levels; a solid
grey histogram (one level counted twenty million times) and an all-zero one
against numpy renderings inside the frame, at 258 and 400 pixels; the
gradient bar's interior against the ramp in both orientations; the callback
preview's picture and row calls after activate and resize."""
import math
import random

import numpy as np

from ghcheck import check, finish, read_pnm, run, scratch, step_blocks, succeeded


def clamp(v):
    return min(max(v, 0), 255)


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def fields(line):
    return dict(part.split("=", 1) for part in line.split()[2:])


def stepped(name, cls, steps, *options):
    """The control lines after each step, or None after a recorded failure."""
    args = ["panel-controls", cls, *options]
    for s in steps:
        args += s.split()
    r = run(*args, text=True)
    if not succeeded(r, name):
        return None
    blocks = step_blocks(r.stdout)
    if not check(len(blocks) == len(steps), f"{name}: {len(blocks)} blocks for {len(steps)} steps"):
        return None
    return [(shown, fields(lines[0])) for shown, lines in blocks]


class Pointer:
    """Which pointer events reach a control of w x h: moves without the
    button only over it, everything while a press holds the capture."""

    def __init__(self, w, h):
        self.w, self.h, self.down = w, h, False

    def over(self, x, y):
        return 0 <= x < self.w and 0 <= y < self.h


# --- the direction dial ------------------------------------------------------

def direction(x, y, w):
    c = w // 2
    dx, dy = x - c, y - c
    if dy == 0:
        return 27000 if dx < 0 else 9000
    if dx == 0:
        return 0 if dy < 0 else 18000
    a = math.atan(dy / dx)
    if dy < 0 and dx > 0:
        a += 2 * math.pi
    if dx < 0:
        a += math.pi
    return (int(a * 180 / math.pi * 100) + 9000) % 36000


def dial(name, steps, w=39):
    out = stepped(name, "TDirectionControl", steps, "--size", f"{w},{w}")
    if out is None:
        return
    d, changes, moves = 0, 0, 0
    p = Pointer(w, w)
    for (shown, got), step in zip(out, steps):
        verb, *rest = step.split()
        if verb in ("press", "move"):
            x, y = map(int, rest[0].split(","))
            if verb == "press" or not p.down:
                moves += p.over(x, y)  # the move there, no button
            if verb == "press" or p.down:
                d = direction(x, y, w)
                moves += 1
                changes += 1
            p.down = p.down or verb == "press"
        elif verb == "release":
            p.down = False
        elif verb == "set":
            d = int(math.fmod(int(rest[0].split("=")[1]), 36000))
        want = {"Direction": str(d), "changes": str(changes), "moves": str(moves)}
        got = {k: got[k] for k in want}
        if not check(got == want, f"dial {name}, {shown}: {got} != {want}"):
            return


# --- the range bar -------------------------------------------------------------

def bar_level(x, w):
    span = w - 11
    return 0 if span <= 0 else clamp(trunc_div((x - 5) * 255, span))


def marker_x(v, w):
    span = w - 11
    return 5 if span <= 0 else 5 + v * span // 255


def hilo(name, steps, w=197, h=11, options=()):
    out = stepped(name, "THiLoBar", steps, "--size", f"{w},{h}", *options)
    if out is None:
        return None
    low, high, grab, changes, moves = 0, 255, "none", 0, 0
    for o in options:
        if o.startswith("PositionLo="):
            low = clamp(int(o.split("=")[1]))
        elif o.startswith("PositionHi="):
            high = clamp(int(o.split("=")[1]))
    p = Pointer(w, h)
    for (shown, got), step in zip(out, steps):
        verb, *rest = step.split()
        if verb in ("press", "move"):
            x, y = map(int, rest[0].split(","))
            if verb == "press" or not p.down:
                moves += p.over(x, y)
            if verb == "press":
                v = bar_level(x, w)
                grab = "none"
                if abs(v - low) <= 5:
                    grab, low = "low", v
                elif abs(v - high) <= 5:
                    grab, high = "high", v
                changes += 1
                p.down = True
            elif p.down:
                moves += 1
                if grab != "none":
                    if grab == "low":
                        low = bar_level(x, w)
                    else:
                        high = bar_level(x, w)
                    changes += 1
        elif verb == "release":
            p.down = False
            grab = "none"
        elif verb == "set":
            key, value = rest[0].split("=")
            if key == "PositionLo":
                low = clamp(int(value))
            elif key == "PositionHi":
                high = clamp(int(value))
        want = {"PositionLo": str(low), "PositionHi": str(high), "grabbed": grab, "changes": str(changes),
                "moves": str(moves)}
        got = {k: got[k] for k in want}
        if not check(got == want, f"range bar {name}, {shown}: {got} != {want}"):
            return None
    return low, high


def hilo_markers(tmp, w, h, low, high, down):
    """The apexes and the filled low marker where the rule puts them."""
    shot = tmp(f"hilo-{w}-{low}-{high}-{down}.ppm")
    r = run("panel-controls", "THiLoBar", "--size", f"{w},{h}", "--set", f"PositionLo={low}", "--set",
            f"PositionHi={high}", "--set", f"Down={int(down)}", "shot", shot, text=True)
    if not succeeded(r):
        return
    img = read_pnm(shot).astype(int)
    lx, hx = marker_x(low, w), marker_x(high, w)
    apex, base = (h - 1, h - 10) if down else (h - 10, h - 1)
    middle = (h - 10 + h - 1) // 2
    bg = (215, 222, 238)
    black = (0, 0, 0)
    checks = [((lx, apex), black), ((hx, apex), black), ((lx - 5, base), black), ((hx + 5, base), black),
              ((lx, middle), black), ((hx, middle), bg), ((hx - 9, middle), bg)]
    for (x, y), colour in checks:
        check(tuple(img[y, x]) == colour, f"range bar {w} x {h} {low}/{high} down={down}: pixel {x},{y} is "
                                          f"{tuple(img[y, x])}, not {colour}")


# --- the histogram ---------------------------------------------------------------

def histogram_render(counts, w, h, solid_grey):
    """Inside the frame: solid grey bars (black) or every curve on the bottom
    line for all-zero counts (blue drawn last, the polyline's end left out)."""
    img = np.full((h, w, 3), 221, np.int64)
    a = max(max(t) for t in counts)
    for d in range(w - 2):
        index = clamp((d + 1) * 256 // (w - 2) - 1)
        grey = (counts[0][index] + counts[1][index] + counts[2][index]) // 3
        v = grey * (h - 2) // a if a else 0
        if solid_grey:
            img[max(h - v - 1, 0):h, d + 1] = 0
    if not solid_grey:
        img[h - 2, 1:w - 2] = (0, 0, 255)
    return img[1:h - 1, 1:w - 1]


def histograms(tmp):
    rng = np.random.default_rng(127)
    for w, h in ((258, 130), (400, 100)):
        counts = [[int(v) for v in rng.integers(0, 5_000_000, 256)] for _ in range(3)]
        # Twenty million of one colour: the count times the height leaves 32 bits.
        for k in range(3):
            counts[k][100] = 20_000_000
        counts[2][0] = 9_000_000  # the first column of a wide control shows level 0
        path = tmp(f"counts-{w}.txt")
        with open(path, "w") as f:
            f.write("\n".join(" ".join(map(str, t)) for t in counts) + "\n")
        shot = tmp(f"hist-{w}.ppm")
        r = run("panel-controls", "THistogram", "--size", f"{w},{h}", "--counts", path, "--set", "Red=0", "--set",
                "Green=0", "--set", "Blue=0", "--set", "SolidGray=1", "shot", shot, text=True)
        if succeeded(r):
            got = read_pnm(shot).astype(np.int64)[1:h - 1, 1:w - 1]
            want = histogram_render(counts, w, h, True)
            diff = np.argwhere((got != want).any(axis=2))
            check(len(diff) == 0, f"solid grey histogram {w} x {h}: {len(diff)} pixels differ, first "
                                  f"{diff[:3].tolist()}")
        zero = tmp("zero.txt")
        with open(zero, "w") as f:
            f.write("\n".join(" ".join(["0"] * 256) for _ in range(3)) + "\n")
        shot = tmp(f"zero-{w}.ppm")
        r = run("panel-controls", "THistogram", "--size", f"{w},{h}", "--counts", zero, "shot", shot, text=True)
        if succeeded(r):
            got = read_pnm(shot).astype(np.int64)[1:h - 1, 1:w - 1]
            want = histogram_render([[0] * 256] * 3, w, h, False)
            diff = np.argwhere((got != want).any(axis=2))
            check(len(diff) == 0, f"all-zero histogram {w} x {h}: {len(diff)} pixels differ, first "
                                  f"{diff[:3].tolist()}")


# --- the gradient bar --------------------------------------------------------------

def gradients(tmp):
    for length in (3, 100, 300):
        for vertical in (False, True):
            w, h = (18, length) if vertical else (length, 18)
            shot = tmp(f"grad-{length}-{vertical}.ppm")
            orientation = "gbVertical" if vertical else "gbHorizontal"
            r = run("panel-controls", "TGradientBar", "--size", f"{w},{h}", "--set", f"Orientation={orientation}",
                    "shot", shot, text=True)
            if not succeeded(r):
                continue
            img = read_pnm(shot).astype(np.int64)
            n = 2 if length < 4 else length - 2
            ramp = np.array([i * 255 // (n - 1) for i in range(n)])
            if vertical:
                ramp = 255 - ramp
            interior = length - 2
            want = ramp[:interior]
            got = img[1:length - 1, 1:w - 1] if vertical else img[1:h - 1, 1:length - 1].transpose(1, 0, 2)
            ok = (got == want[:, None, None]).all()
            check(ok, f"gradient bar {orientation} of {length}: the interior is not the ramp")


# --- the callback preview ----------------------------------------------------------

def pattern(w, h):
    y, x = np.mgrid[0:h, 0:w]
    return np.stack([(x + y) % 256, x % 256, y % 256], axis=2)


def previews(tmp):
    a, b = tmp("preview-a.ppm"), tmp("preview-b.ppm")
    steps = ["resize 90,40", "activate", f"shot {a}", "resize 300,260", f"shot {b}", "deactivate",
             "resize 120,70", "redraw"]
    out = stepped("callback preview", "TCallbackPreview", steps, "--size", "200,120")
    if out is None:
        return
    rows = [int(f["rows"]) for _, f in out]
    check(rows == [0, 40, 40, 300, 300, 300, 300, 560], f"callback preview: row calls {rows}")
    check(out[6][1]["bitmap"] == "300,260" and out[6][1]["active"] == "0",
          f"callback preview: a resize after deactivate changed the bitmap: {out[6][1]}")
    for path, (w, h) in ((a, (90, 40)), (b, (300, 260))):
        got = read_pnm(path).astype(np.int64)
        check(got.shape == (h, w, 3) and (got == pattern(w, h)).all(),
              f"callback preview {w} x {h}: the picture is not the callback's pattern")
    out = stepped("idle preview", "TCallbackPreview", ["resize 50,50"], "--size", "80,60")
    if out:
        check(out[0][1]["bitmap"] == "0,0" and out[0][1]["rows"] == "0",
              f"a preview never activated follows a resize: {out[0][1]}")


def main():
    rng = random.Random(127)
    c = 19
    points = [(c, c), (38, c), (c, 38), (0, c), (c, 0), (38, 0), (0, 0), (0, 38), (38, 38), (c + 1, c - 1),
              (c - 1, c + 1)] + [(rng.randrange(0, 39), rng.randrange(0, 39)) for _ in range(40)]
    dial("presses", [s for x, y in points for s in (f"press {x},{y}", "release")])
    drags = []
    for _ in range(10):
        drags.append(f"press {rng.randrange(0, 39)},{rng.randrange(0, 39)}")
        drags += [f"move {rng.randrange(-60, 100)},{rng.randrange(-60, 100)}" for _ in range(4)]
        drags += ["release", f"move {rng.randrange(-10, 50)},{rng.randrange(-10, 50)}"]
    dial("drags", drags)
    dial("large", [s for x, y in ((60, 0), (0, 60), (119, 119), (60, 60)) for s in (f"press {x},{y}", "release")],
         w=120)
    dial("set", ["set Direction=45000", "set Direction=-45000", "set Direction=35999", "set Direction=-36000"])

    presses = []
    for _ in range(60):
        x = rng.randrange(0, 197)
        presses.append(f"press {x},5")
        presses += [f"move {rng.randrange(-40, 240)},{rng.randrange(-20, 30)}" for _ in range(rng.randrange(0, 3))]
        presses.append("release")
    hilo("presses and drags", presses, options=("--set", "PositionLo=30", "--set", "PositionHi=220"))
    hilo("both in reach", ["press 10,5", "move 60,5", "release", "press 60,5", "move 5,5", "move 300,5",
                           "release"], options=("--set", "PositionLo=2", "--set", "PositionHi=4"))
    hilo("clamps", ["set PositionHi=300", "set PositionHi=-1", "set PositionLo=999", "set PositionLo=-7"])
    hilo("narrow", ["press 5,5", "move 9,5", "release", "press 10,5", "move -20,5", "release"], w=11,
         options=("--set", "PositionLo=100", "--set", "PositionHi=200"))
    with scratch() as tmp:
        for w, h, low, high, down in ((197, 11, 40, 200, False), (197, 14, 0, 255, True), (300, 11, 128, 250, False),
                                      (60, 16, 10, 240, True)):
            hilo_markers(tmp, w, h, low, high, down)
        histograms(tmp)
        gradients(tmp)
        previews(tmp)
    finish()


main()
