"""ghtool preview-box against a Python transcription of the preview box: the
zoom steps and labels, fitting, applying the zoom, panning, the view switch
and the layout of both views, and a numpy rendering of the views (checker,
alpha weight, identity display tables) of the source, of a comparison's after
picture and of `ghtool fx` mixed by `ghtool mix` through a mask (effect
mode); the status text, the provider calls at 1:16, coalescing and the
private events."""
import math
import subprocess
import time

import numpy as np

import ghcheck
from ghcheck import check, fail, read_pnm, write_pam, write_pgm

W, H = 600, 300          # the box: views of 280 x 250 in double view
SW, SH = 1000, 700
NO_DRAG = 0x7FFFFFFF


def trunc(v):
    return int(math.trunc(v))


class Model:
    """The box's arithmetic, written out from its description."""

    def __init__(self, sw, sh, w, h, single=False):
        self.sw, self.sh, self.W, self.H, self.single = sw, sh, w, h, single
        self.zoom = self.bar = 15
        self.ox = self.oy = 0
        self.cx = self.cy = 0.0
        self.last = None
        self.layout()

    @staticmethod
    def factor(z):
        return float(z - 14) if z >= 15 else 1.0 / (16 - z)

    @staticmethod
    def step(z):
        return (z - 14) * 65536 if z >= 15 else 65536 // (16 - z)

    @staticmethod
    def label(z):
        return f"{z - 14}:1" if z >= 15 else f"1:{16 - z}"

    def layout(self):
        self.v = (self.W - 40) if self.single else (self.W - 40) // 2
        self.h = self.H - 50

    def children(self):
        v, h = self.v, self.h
        if self.single:
            return {"AfterFrame": (3, 22, v + 5, h + 5), "AfterImage": (11, 24, v, h),
                    "ZoomBar": (v + 18, 24, 16, h), "ZoomInBtn": (v - 7, 0, 21, 21),
                    "ZoomOutBtn": (v + 14, 0, 21, 21), "SingleBtn": (9, h + 28, 21, 21),
                    "DoubleBtn": (30, h + 28, 21, 21), "ZoomLabel": (v + 12, h + 31), "StatusLabel": (60, h + 31)}
        return {"BeforeFrame": (3, 22, v + 5, h + 5), "BeforeImage": (5, 24, v, h),
                "AfterFrame": (v + 34, 22, v + 5, h + 5), "AfterImage": (v + 36, 24, v, h),
                "ZoomBar": (v + 12, 24, 16, h), "ZoomInBtn": (v + 1, 0, 21, 21), "ZoomOutBtn": (v + 22, 0, 21, 21),
                "SingleBtn": (9, h + 28, 21, 21), "DoubleBtn": (30, h + 28, 21, 21),
                "ZoomLabel": (v + 12, h + 31), "StatusLabel": (v + 37, h + 31)}

    def apply_zoom(self):
        self.zoom = self.bar
        f = self.factor(self.zoom)

        def place(centre, view, size):
            o = trunc((2 * centre / f - view) * 0.5)
            c = trunc(view - size / f)
            if o < 0:
                o = 0 if c < 0 else -trunc(c * 0.5)
            if o > -c:
                o = -c if c < 0 else -trunc(c * 0.5)
            return o
        self.ox = place(self.cx, self.v, self.sw)
        self.oy = place(self.cy, self.h, self.sh)

    def fit(self, rect):
        l, t, r, b = rect
        self.ox = self.oy = 0
        ew, eh = r - l + 1, b - t + 1
        self.cx, self.cy = float(l + ew // 2), float(t + eh // 2)
        self.layout()
        gw, gh = ew / self.v, eh / self.h
        g = gw if gw >= gh else gh
        z = min(trunc(g + 15), 30) if g > 1 else max(16 - trunc(1 / g), 0)
        self.zoom = self.bar = z
        self.apply_zoom()

    def zoom_in(self):
        if self.bar > 0:
            self.bar -= 1
            self.apply_zoom()

    def zoom_out(self):
        if self.bar < 30:
            self.bar += 1
            self.apply_zoom()

    def set_bar(self, z):
        self.bar = min(max(z, 0), 30)
        self.apply_zoom()

    def switch(self, single):
        if self.single == single:
            return
        self.single = single
        self.layout()
        self.bar = self.zoom
        self.apply_zoom()

    def move(self, x, y):
        if self.last is None:
            self.last = (x, y)
            return
        dx, dy = self.last[0] - x, self.last[1] - y
        f = self.factor(self.zoom)
        for axis, d, size, view in (("x", dx, self.sw, self.v), ("y", dy, self.sh, self.h)):
            o = self.ox if axis == "x" else self.oy
            mx = trunc((size - view * f) / f)
            n = o + d
            if n < 0:
                if o > 0:
                    o = 0
            elif n > mx:
                if o < mx:
                    o = mx
            else:
                o = n
                if axis == "x":
                    self.cx += d * f
                else:
                    self.cy += d * f
            if axis == "x":
                self.ox = o
            else:
                self.oy = o
        self.last = (x, y)

    def drag(self, a, b, n):
        self.move(*a)
        for k in range(1, n + 1):
            self.move(a[0] + trunc((b[0] - a[0]) * k / n), a[1] + trunc((b[1] - a[1]) * k / n))
        self.last = None

    def visible_rows(self):
        s = self.step(self.zoom)
        y0 = (self.oy * s) >> 16
        x0 = (self.ox * s) >> 16
        right = max((self.v * s) >> 16, (((self.v - 1) * s) >> 16) + 1) + x0
        rows = {((i * s) >> 16) + y0 for i in range(self.h)}
        if min(right, self.sw) <= max(x0, 0):
            return 0
        return sum(1 for y in rows if 0 <= y < self.sh)


def render(model, picture):
    """The view of an RGBA picture as the box draws it (identity tables)."""
    s = model.step(model.zoom)
    x0, y0 = (model.ox * s) >> 16, (model.oy * s) >> 16
    i = np.arange(model.h)[:, None]
    j = np.arange(model.v)[None, :]
    checker = np.where(((j >> 4) + (i >> 4)) % 2 == 1, 255, 204).astype(np.int64)
    y = ((i * s) >> 16) + y0
    x = x0 + ((j * s) >> 16)
    inside = (x >= 0) & (x < model.sw) & (y >= 0) & (y < model.sh)
    yc, xc = np.clip(y, 0, model.sh - 1), np.clip(x, 0, model.sw - 1)
    px = picture[yc, xc].astype(np.int64)
    w = px[..., 3] * 256 // 255
    out = np.empty((model.h, model.v, 3), np.int64)
    for c in range(3):
        out[..., c] = np.where(inside, checker + (((px[..., c] - checker) * w) >> 8), checker)
    return out.astype(np.uint8)


def parse(lines):
    box = next(line for line in lines if line.startswith("box "))
    state = {}
    for key in ("zoom", "bar", "passes", "rows", "single"):
        state[key] = int(box.split(f" {key}=")[1].split()[0])
    state["label"] = box.split(' label="')[1].split('"')[0]
    state["status"] = box.split(' status="')[1].split('"')[0]
    cx, cy = box.split(" centre=")[1].split()[0].split(",")
    state["centre"] = (float(cx), float(cy))
    state["offset"] = tuple(int(v) for v in box.split(" offset=")[1].split()[0].split(","))
    state["view"] = tuple(int(v) for v in box.split(" view=")[1].split()[0].split(","))
    state["drag"] = box.split(" drag=")[1].split()[0]
    state["children"] = {}
    for line in lines:
        if line.startswith("child "):
            _, name, bounds, vis = line.split()
            state["children"][name] = (tuple(int(v) for v in bounds.split(",")), vis == "visible=1")
    return state


def blocks(out):
    """The first block (before any step) and then one per step."""
    lines = out.splitlines()
    first = []
    for line in lines:
        if line.startswith("> "):
            break
        first.append(line)
    return [("", first)] + [(step, body) for step, body in ghcheck.step_blocks(out)]


def compare(model, state, tag):
    ok = check(state["zoom"] == model.zoom and state["bar"] == model.bar,
               f"{tag}: zoom {state['zoom']} bar {state['bar']}, want {model.zoom}")
    ok &= check(state["label"] == model.label(model.zoom), f"{tag}: label {state['label']}")
    ok &= check(state["offset"] == (model.ox, model.oy), f"{tag}: offset {state['offset']}, want {(model.ox, model.oy)}")
    ok &= check(state["centre"] == (model.cx, model.cy), f"{tag}: centre {state['centre']}, want {(model.cx, model.cy)}")
    ok &= check(state["view"] == (model.v, model.h), f"{tag}: view {state['view']}")
    ok &= check(state["single"] == int(model.single), f"{tag}: single {state['single']}")
    kids = state["children"]
    for name, want in model.children().items():
        got, visible = kids[name]
        ok &= check(visible and got[:len(want)] == want, f"{tag}: {name} at {got} visible={visible}, want {want}")
    for name in ("BeforeFrame", "BeforeImage", "BeforeLabel", "AfterLabel"):
        ok &= check(kids[name][1] == (not model.single), f"{tag}: {name} visible={kids[name][1]}")
    if not model.single:
        for name, centre in (("BeforeLabel", model.W // 4), ("AfterLabel", 3 * model.W // 4)):
            l, t, w, _ = kids[name][0]
            ok &= check(l == centre - w // 2 and t == 6, f"{tag}: {name} at {kids[name][0]}")
    return ok


def run_box(s, args, steps):
    result = ghcheck.run(*args, "; ".join(steps), text=True, timeout=240)
    if not ghcheck.succeeded(result):
        return None
    got = blocks(result.stdout)
    if not check(len(got) == len(steps) + 1, f"{args[:3]}: {len(got)} blocks for {len(steps)} steps"):
        return None
    return [parse(body) for _, body in got]


def check_geometry(s, src):
    # The three fits of a 1000 x 700 source into 280 x 250 views.
    for rect, zoom in (((0, 0, 1000, 700), 18), ((0, 0, 280, 250), 16), ((0, 0, 100, 80), 14)):
        states = run_box(s, ["preview-box", src, f"{W},{H}", "--after", src, "--rect", ",".join(map(str, rect))],
                         ["wait"])
        if not states:
            continue
        m = Model(SW, SH, W, H)
        m.fit(rect)
        check(m.zoom == zoom, f"transcription: fit {rect} gives {m.zoom}")
        compare(m, states[0], f"fit {rect}")
    first = run_box(s, ["preview-box", src, f"{W},{H}", "--after", src], ["wait"])
    m = Model(SW, SH, W, H)
    m.fit((0, 0, SW, SH))
    if first:
        check(first[0]["label"] == "4:1" and first[0]["centre"] == (500, 350) and first[0]["offset"] == (-15, -37),
              f"fit of the whole source: {first[0]}")

    # Zoom steps, bar events, view switches and drags, double and single.
    for single in (False, True):
        steps = ["zoom-in", "zoom-in", "zoom-out", "bar 30", "zoom-out", "bar 0", "zoom-in", "bar-end 7", "bar 17",
                 "single", "single", "bar 12", "drag after 100,100 40,60 4", "drag after 10,10 300,300 3",
                 "drag after 200,200 -3000,-3000 2", "double", "double", "drag before 50,60 90,20 5",
                 "bar 15", "drag after 20,20 200,150", "zoom-out", "drag after 100,100 -400,-300 3"]
        args = ["preview-box", src, f"{W},{H}", "--after", src] + (["--single"] if single else [])
        states = run_box(s, args, steps + ["wait"])
        if not states:
            continue
        m = Model(SW, SH, W, H, single)
        m.fit((0, 0, SW, SH))
        compare(m, states[0], f"single={single} start")
        for step, state in zip(steps, states[1:]):
            w = step.split()
            if w[0] == "zoom-in":
                m.zoom_in()
            elif w[0] == "zoom-out":
                m.zoom_out()
            elif w[0] == "bar":
                m.set_bar(int(w[1]))
            elif w[0] in ("single", "double"):
                m.switch(w[0] == "single")
            elif w[0] == "drag":
                a = tuple(map(int, w[2].split(",")))
                b = tuple(map(int, w[3].split(",")))
                m.drag(a, b, int(w[4]) if len(w) > 4 else 1)
            if not compare(m, state, f"single={single} after '{step}'"):
                break
            check(state["drag"] == "none", f"'{step}': drag {state['drag']} after the release")


def check_pixels(s, src, rgba):
    after = rgba.copy()
    after[..., :3] = 255 - after[..., :3]
    after[::3, ::5, 3] = 17
    write_pam(s("after.pam"), after)
    zooms = (0, 13, 15, 20)
    steps = []
    for z in zooms:
        steps += [f"bar {z}", "drag after 30,40 10,25 2", "wait", f"shot before {s(f'b{z}.ppm')}",
                  f"shot after {s(f'a{z}.ppm')}"]
    states = run_box(s, ["preview-box", src, f"{W},{H}", "--after", s("after.pam")], steps)
    if not states:
        return
    m = Model(SW, SH, W, H)
    m.fit((0, 0, SW, SH))
    for k, z in enumerate(zooms):
        m.set_bar(z)
        m.drag((30, 40), (10, 25), 2)
        compare(m, states[1 + 5 * k + 1], f"shots at zoom {z}")
        check(np.array_equal(read_pnm(s(f"b{z}.ppm")), render(m, rgba)), f"before view at zoom {z}")
        check(np.array_equal(read_pnm(s(f"a{z}.ppm")), render(m, after)), f"after view (comparison) at zoom {z}")

    # Effect mode: the blur through a mask, 30 % transparency, multiplication.
    mask = np.zeros((SH, SW), np.uint8)
    mask[100:600, 200:900] = 255
    mask[300:400, 300:800] = 90
    write_pgm(s("mask.pgm"), mask)
    if not (ghcheck.succeeded(ghcheck.run("fx", "33", src, s("fx.pam"), "Sigma=3", "--mask", s("mask.pgm")))
            and ghcheck.succeeded(ghcheck.run("mix", "3", "30", src, s("fx.pam"), s("mask.pgm"), s("mixed.pam")))):
        return
    mixed = read_pnm(s("mixed.pam"))
    steps = []
    for z in zooms:
        steps += [f"bar {z}", "drag after 30,40 10,25 2", "wait", f"shot after {s(f'e{z}.ppm')}"]
    states = run_box(s, ["preview-box", src, f"{W},{H}", "--effect", "33", "--param", "Sigma=3", "--mask",
                         s("mask.pgm"), "--transparency", "30", "--mix", "3"], steps)
    if not states:
        return
    check(states[0]["status"] == "Transp.: 30%, Multiplikation", f"status {states[0]['status']}")
    m = Model(SW, SH, W, H)
    m.fit((0, 0, SW, SH))
    for k, z in enumerate(zooms):
        m.set_bar(z)
        m.drag((30, 40), (10, 25), 2)
        compare(m, states[1 + 4 * k + 1], f"effect at zoom {z}")
        got = read_pnm(s(f"e{z}.ppm"))
        want = render(m, mixed)
        check(np.array_equal(got, want),
              f"after view (effect) at zoom {z}: {np.count_nonzero(np.any(got != want, axis=-1))} pixels differ")
        check(states[1 + 4 * k + 2]["rows"] == m.visible_rows(),
              f"zoom {z}: {states[1 + 4 * k + 2]['rows']} provider calls, want {m.visible_rows()} rows")

    # The padded transparency, a parameter change and the effect's new result.
    states = run_box(s, ["preview-box", src, f"{W},{H}", "--effect", "33", "--transparency", "5"],
                     ["bar 15", "param Sigma=6", "wait", f"shot after {s('p.ppm')}"])
    if states:
        check(states[0]["status"] == "Transp.:  5%, Normal", f"status {states[0]['status']}")
        if ghcheck.succeeded(ghcheck.run("fx", "33", src, s("fx6.pam"), "Sigma=6")) and \
                ghcheck.succeeded(ghcheck.run("mix", "0", "5", src, s("fx6.pam"), s("mixed6.pam"))):
            m = Model(SW, SH, W, H)
            m.fit((0, 0, SW, SH))
            m.set_bar(15)
            check(np.array_equal(read_pnm(s("p.ppm")), render(m, read_pnm(s("mixed6.pam")))),
                  "after view after param Sigma=6")


def check_threads(s, src):
    # A burst of 20 requests during a slow pass: at most two more passes.
    states = run_box(s, ["preview-box", src, f"{W},{H}", "--effect", "33", "--param", "Sigma=40"],
                     ["bar 15", "wait", "render", "hold 20", "burst 20", "wait"])
    if states:
        done = states[2]["passes"]
        check(0 < states[-1]["passes"] - done <= 2,
              f"burst: {states[-1]['passes'] - done} passes after the burst, want 1 or 2")
    # While a box is open no event of the fixed names exists.
    box = subprocess.Popen([ghcheck.GHTOOL, "preview-box", src, f"{W},{H}", "--after", src, "hold 3000"],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        line = box.stdout.readline()
        check(line.startswith("box "), f"preview-box started with {line!r}")
        for name in ("PreviewEvent", "ReadyEvent"):
            r = ghcheck.run_text("event-set", name)
            check(r.returncode == 1, f"event-set {name} with a box open: exit {r.returncode}")
    finally:
        box.communicate(timeout=60)
    check(box.returncode == 0, f"the held box ended with {box.returncode}")
    # Bad arguments.
    for args in (["preview-box", src], ["preview-box", src, "600x300", "--after", src, "wait"],
                 ["preview-box", src, "600,300", "wait"], ["preview-box", src, "600,300", "--after", src,
                                                            "--mix", "40", "wait"]):
        r = ghcheck.run(*args)
        check(r.returncode == 2, f"{' '.join(args[2:])}: exit {r.returncode}, want 2")


def main():
    with ghcheck.scratch() as s:
        rng = np.random.default_rng(117)
        rgba = rng.integers(0, 256, (SH, SW, 4), dtype=np.uint8)
        rgba[rng.random((SH, SW)) < 0.2, 3] = 0
        rgba[rng.random((SH, SW)) < 0.3, 3] = 255
        src = s("src.pam")
        write_pam(src, rgba)
        check_geometry(s, src)
        check_pixels(s, src, rgba)
        check_threads(s, src)
    ghcheck.finish()


if __name__ == "__main__":
    main()
