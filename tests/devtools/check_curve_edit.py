"""ghtool curve-edit against a transcription of the curve editor's mouse
rules: presses, drags and releases in the three modes (points, grabbed and
removed indices, last position, change count and cursor after every step),
the twenty-point limit, a point dragged past a neighbour and back, two
points swapping, drags past the control's edges and random drags; the table
against ghtool curve (linear whole, spline at the points) and, in the manual
mode, against the 16.16 line byte for byte; a shot's grey, curve vertices,
point squares and histogram bars."""
import random

from ghcheck import check, finish, read_pnm, run, scratch, step_blocks, succeeded

HIT = 8


def clamp(v):
    return min(max(v, 0), 255)


class Model:
    """The editor's mouse handling as written out for it, apart from the code."""

    def __init__(self, width, mode, points, table):
        self.s = width / 256
        self.mode = mode
        self.points = [list(p) for p in points]
        self.table = list(table)
        self.saved_first = 0
        if mode == 0:
            self.table[0] = self.saved_first
        self.grabbed = -1
        self.removed = -1
        self.last = (-1, -1)
        self.changes = 0
        self.cursor = "default"
        self.button = False

    def pos(self, X, Y):
        return int(X / self.s) - 1, 256 - int(Y / self.s)

    def hit(self, i, p):
        q = self.points[i]
        return abs(q[0] - p[0]) <= HIT and abs(q[1] - p[1]) <= HIT

    def find(self, p):
        pts = self.points
        if not pts:
            return -1
        if p[0] <= pts[0][0]:
            order = [0]
        elif p[0] >= pts[-1][0]:
            order = [len(pts) - 1]
        else:
            r = next(i for i in range(1, len(pts)) if pts[i][0] >= p[0])
            l = r - 1
            order = [r, l] if pts[r][0] - p[0] <= p[0] - pts[l][0] else [l, r]
        for i in order:
            if self.hit(i, p):
                return i
        return -1

    def set_cursor(self, X, Y):
        p = self.pos(X, Y)
        over = self.mode in (1, 2) and any(self.hit(i, p) for i in range(len(self.points)))
        self.cursor = "cross" if over else "default"

    def resolve(self, k):
        pts = self.points
        n = len(pts)
        if n == 2:
            if pts[0][0] == pts[1][0]:
                pts[k][0] -= 1
            if pts[1][0] < pts[0][0]:
                pts[0], pts[1] = pts[1], pts[0]
                self.grabbed = 1 - self.grabbed
            return
        if (k > 0 and pts[k - 1][0] >= pts[k][0]) or (k < n - 1 and pts[k][0] >= pts[k + 1][0]):
            del pts[k]
            self.grabbed = -1
            self.removed = k

    def down(self, X, Y):
        self.button = True
        self.removed = -1
        p = self.pos(X, Y)
        self.last = p
        if self.mode == 0:
            if 0 <= p[0] <= 255:
                self.table[p[0]] = clamp(p[1])
        else:
            self.grabbed = self.find(p)
            if self.grabbed < 0 and len(self.points) < 20:
                self.points.append(list(p))
                self.points.sort(key=lambda q: q[0])
                # The appended point itself, the last of its x after the sort.
                self.grabbed = max(i for i, q in enumerate(self.points) if q[0] <= p[0])
            if self.grabbed >= 0:
                self.points[self.grabbed] = [clamp(p[0]), clamp(p[1])]
                self.resolve(self.grabbed)
        self.set_cursor(X, Y)
        self.changes += 1

    def motion(self, X, Y):
        self.set_cursor(X, Y)
        if not self.button:
            return
        p = self.pos(X, Y)
        q, self.last = self.last, p
        if self.mode == 0:
            a, b = (q, p) if q[0] < p[0] else (p, q)
            slope = 0 if a[0] == b[0] else trunc_div((a[1] - b[1]) * 65536, b[0] - a[0])
            for i in range(a[0], b[0] + 1):
                if 0 <= i <= 255:
                    self.table[i] = clamp((((a[0] - i) * slope) >> 16) + a[1])
        else:
            p = [clamp(p[0]), clamp(p[1])]
            pts = self.points
            if self.grabbed >= 0:
                pts[self.grabbed] = p
                self.resolve(self.grabbed)
            elif self.removed >= 0:
                r, n = self.removed, len(pts)
                if ((r == 0 and p[0] < pts[0][0]) or (0 < r < n and pts[r - 1][0] < p[0] < pts[r][0])
                        or (r == n and p[0] > pts[n - 1][0])):
                    pts.insert(r, p)
                    self.grabbed = r
        self.changes += 1

    def up(self):
        self.button = False
        self.grabbed = -1

    def line(self):
        pts = ";".join(f"{x},{y}" for x, y in self.points)
        return (f"curve mode={self.mode} grabbed={self.grabbed} removed={self.removed} "
                f"last={self.last[0]},{self.last[1]} points={pts} changes={self.changes} cursor={self.cursor}")


def curve_table(mode, points):
    r = run("curve", mode, *[f"{x},{y}" for x, y in points], text=True)
    if not succeeded(r):
        return None
    return [int(v) for v in r.stdout.split()]


def trunc_div(a, b):
    return abs(a) // abs(b) * (1 if (a < 0) == (b < 0) else -1)


def scenario(name, steps, mode=1, points=None, size=(258, 258)):
    """Runs curve-edit with the steps and compares every step with the model."""
    args = ["curve-edit", "--size", f"{size[0]},{size[1]}", "--mode", mode]
    if points:
        args += ["--points", ";".join(f"{x},{y}" for x, y in points)]
    for s in steps:
        args += s.split()
    r = run(*args, text=True)
    if not succeeded(r, name):
        return
    start = points or [(0, 0), (255, 255)]
    initial = curve_table("linear" if mode == 0 else ("spline" if mode == 1 else "linear"), start)
    model = Model(size[0], mode, start, initial)
    blocks = step_blocks(r.stdout)
    if not check(len(blocks) == len(steps), f"{name}: {len(blocks)} step blocks for {len(steps)} steps"):
        return
    for (shown, lines), step in zip(blocks, steps):
        verb, *rest = step.split()
        if verb == "press":
            X, Y = map(int, rest[0].split(","))
            model.motion(X, Y)
            model.down(X, Y)
        elif verb == "move":
            X, Y = map(int, rest[0].split(","))
            model.motion(X, Y)
        elif verb == "release":
            model.up()
        elif verb == "mode":
            model.mode = int(rest[0])
            if model.mode == 0:
                model.table = [int(v) for v in lines[1].split()[1:]]
                model.table[0] = model.saved_first
        if not check(lines[0] == model.line(), f"{name}, {shown}: {lines[0]!r} != {model.line()!r}"):
            return
        table = [int(v) for v in lines[1].split()[1:]]
        if model.mode == 0:
            check(table == model.table, f"{name}, {shown}: manual table differs from the line transcription at "
                                        f"{[i for i in range(256) if table[i] != model.table[i]][:8]}")
        else:
            pts = model.points
            if model.mode == 2:
                expected = curve_table("linear", pts)
                check(table == expected, f"{name}, {shown}: linear table differs from ghtool curve linear")
            else:
                expected = curve_table("spline", pts)
                xs = [x for x, _ in pts if 0 <= x <= 255]
                check(all(table[x] == expected[x] for x in xs),
                      f"{name}, {shown}: spline table differs from ghtool curve spline at a point's x")


def drag(a, b, n=4):
    (x0, y0), (x1, y1) = a, b
    return [f"press {x0},{y0}"] + [f"move {x0 + (x1 - x0) * k // n},{y0 + (y1 - y0) * k // n}"
                                   for k in range(1, n + 1)] + ["release"]


def px(x, y, s=258 / 256):
    """The pixel of curve position (x, y) in a 258 editor."""
    return int((x + 1) * s) + 1, int((256 - y) * s) + 1


def shot_checks(tmp):
    W = H = 258
    s = W / 256
    counts = [[0] * 256 for _ in range(3)]
    counts[1][0] = 3000  # sets the maximum in the first column only
    for i in range(128, 256):
        counts[0][i] = 2 * (i - 128)
        counts[1][i] = 300 + i
        counts[2][i] = 100
    hist = tmp("counts.txt")
    with open(hist, "w") as f:
        f.write("\n".join(" ".join(map(str, row)) for row in counts) + "\n")
    shot = tmp("edit.ppm")
    r = run("curve-edit", "--points", "0,0;96,64;160,190;255,255", "--histogram", hist,
            "press", "98,192", "shot", shot, text=True)
    if not succeeded(r, "curve-edit shot"):
        return
    lines = step_blocks(r.stdout)[-1][1]
    state = lines[0]
    table = [int(v) for v in lines[1].split()[1:]]
    check("grabbed=1" in state, f"shot: the press grabs point 1: {state}")
    points = [tuple(map(int, p.split(","))) for p in state.split("points=")[1].split()[0].split(";")]
    img = read_pnm(shot).astype(int)
    check(img.shape == (H, W, 3), f"shot: size {img.shape}")
    grey = (img == 221).all(axis=2)
    check(grey.mean() > 0.7, f"shot: only {grey.mean():.2f} of the editor is grey 221")
    squares = []
    for x, y in points:
        squares.append((int(x * s - 1), int((253 - y) * s + 1)))
    def in_square(cx, cy):
        return any(l <= cx < l + 4 and t <= cy < t + 4 for l, t in squares)
    bad = []
    for i in range(1, 255):
        cx, cy = int((i + 1) * s), int((256 - table[i]) * s)
        if 1 <= cx < W - 1 and 1 <= cy < H - 1 and not in_square(cx, cy):
            if tuple(img[cy, cx]) != (0, 0, 0):
                bad.append((i, cx, cy, tuple(img[cy, cx])))
    check(not bad, f"shot: curve vertices not black: {bad[:5]}")
    for k, (l, t) in enumerate(squares):
        if not (0 <= l and l + 4 <= W and 0 <= t and t + 4 <= H):
            continue
        outline = [img[t + dy, l + dx] for dy in range(4) for dx in range(4) if dx in (0, 3) or dy in (0, 3)]
        check(all(tuple(c) == (0, 0, 0) for c in outline), f"shot: square {k} at {l},{t} not outlined black")
        inner = [tuple(img[t + dy, l + dx]) for dy in (1, 2) for dx in (1, 2)]
        if k == 1:
            check(all(c == (255, 0, 0) for c in inner), f"shot: the grabbed square is not filled red: {inner}")
        else:
            check(all(c != (255, 0, 0) for c in inner), f"shot: square {k} is filled: {inner}")
    # The master bars: red + green + blue against their largest sum.
    sums = [counts[0][i] + counts[1][i] + counts[2][i] for i in range(256)]
    m = max(sums)
    grid = {((W - 2) // 4) * i for i in (1, 2, 3)}
    bad = []
    for c in range(150, W - 3):
        if c in grid:
            continue
        index = min(max(c * 256 // (W - 2) - 1, 0), 255)
        h = sums[index] * (H - 2) // m
        for y in range(H - h - 1, H - 1):
            if y in grid:
                continue
            if tuple(img[y, c]) != (110, 110, 110):
                bad.append((c, y, tuple(img[y, c])))
        above = H - h - 2
        if above not in grid and tuple(img[above, c]) != (221, 221, 221):
            bad.append(("above", c, above, tuple(img[above, c])))
    check(not bad, f"shot: master bars differ: {bad[:5]}")
    # A wide editor paints its first column from index 0, not from before the table.
    wide = tmp("wide.ppm")
    r = run("curve-edit", "--size", "400,400", "--histogram", hist, "shot", wide, text=True)
    if succeeded(r, "curve-edit 400 x 400"):
        img = read_pnm(wide).astype(int)
        check(tuple(img[398, 1]) == (110, 110, 110), f"400 wide: column 1 has no bar of level 0: {img[398, 1]}")


def main():
    twenty = [(i * 13, (i * 37) % 256) for i in range(19)] + [(255, 255)]
    scenario("press away adds and grabs", drag((130, 60), (160, 30)) + drag((60, 200), (70, 190)))
    scenario("twenty points add none", ["press 8,240", "release", "press 40,100", "move 60,90", "release"],
             points=twenty)
    scenario("middle past right neighbour and back",
             drag((130, 128), (300, 100), 6)[:-1] + ["move 200,100", "move 130,150", "release"],
             points=[(0, 0), (128, 128), (255, 255)])
    scenario("middle removed on release",
             drag((130, 128), (250, 100), 3) + ["press 60,60", "release"],
             points=[(0, 0), (128, 128), (180, 200), (255, 255)])
    scenario("removed first point comes back left",
             drag((42, 218), (120, 200), 3)[:-1] + ["move 20,230", "move 10,240", "release"],
             points=[(40, 40), (100, 100), (200, 200)])
    for mode in (1, 2):
        scenario(f"two points swap, mode {mode}", drag((52, 206), (230, 30), 5) + drag((230, 30), (10, 250), 5),
                 mode=mode, points=[(50, 50), (200, 200)])
        scenario(f"two points meet, mode {mode}", drag((2, 256), (-40, 300), 3) + drag((257, 1), (-30, -30), 4),
                 mode=mode)
        scenario(f"past the edges, mode {mode}",
                 drag((130, 128), (-50, -60), 3) + drag((130, 128), (400, 500), 3) + drag((5, 250), (300, 10), 3),
                 mode=mode, points=[(0, 0), (128, 128), (255, 255)])
    scenario("manual strokes", drag((20, 200), (200, 40), 6) + drag((240, 20), (60, 220), 3) +
             drag((100, 100), (100, 30), 2), mode=0)
    scenario("manual past the edges", drag((10, 10), (-100, 400), 3) + drag((250, 200), (500, -200), 3) +
             ["press 128,128", "move 128,-30000", "move 30000,128", "release"], mode=0)
    scenario("mode 1 to 0 and back",
             drag((130, 128), (160, 60), 2) + ["mode 0"] + drag((30, 30), (90, 40), 2) + ["mode 2"] +
             drag((160, 60), (170, 120), 2), mode=1, points=[(30, 200), (128, 128), (255, 255)])
    scenario("a small editor", drag((90, 88), (40, 20), 3) + drag((2, 176), (150, 100), 3), size=(177, 177))
    scenario("a large editor", drag((200, 200), (300, 120), 3) + drag((396, 4), (100, 300), 3), mode=2,
             size=(400, 400))
    rng = random.Random(126)
    for mode in (0, 1, 2):
        steps = []
        for _ in range(12):
            steps.append(f"press {rng.randrange(0, 258)},{rng.randrange(0, 258)}")
            for _ in range(rng.randrange(1, 5)):
                steps.append(f"move {rng.randrange(-40, 300)},{rng.randrange(-40, 300)}")
            steps.append("release")
        scenario(f"random, mode {mode}", steps, mode=mode)
    with scratch() as tmp:
        shot_checks(tmp)
    finish()


main()
