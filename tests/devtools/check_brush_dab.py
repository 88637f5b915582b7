"""ghtool brush-stroke against a transcription of the dab rules worked out
here, started from the images the stroke dumps before it: paint and erase
with and without paint colour, on the background with and without a
selection and on an object, smear, fade, pick-up and hold, scattered dots and
orbits, equal bit for bit with the printed state; linear and random colour
variation within 2 per channel and 0.002 in hue, saturation and brightness;
the selection modes on the background and on an object larger than the
picture; a record of 150 orbits painting as 100."""
import colorsys
import math
import re

import numpy as np

import ghcheck
from ghcheck import check

M = 2 ** 31 - 1
DEG = 0.017453292519943295
NOPOINT = None


class Random:
    """std::minstd_rand."""
    def __init__(self, seed):
        self.x = seed % M or 1

    def __call__(self):
        self.x = self.x * 48271 % M
        return self.x


def f32(v):
    return float(np.float32(v))


def hsv_of(rgb):
    r, g, b = (rgb >> 16 & 255) / 255, (rgb >> 8 & 255) / 255, (rgb & 255) / 255
    h, s, v = colorsys.rgb_to_hsv(r, g, b)
    return h * 360, s, v


class Brush:
    def __init__(self, p, mask, paint, seed):
        self.p, self.mask, self.n = p, mask.astype(np.int64), mask.shape[0]
        self.paint = paint
        self.rand = Random(seed)
        self.fade = 0xFF00
        self.colour = paint
        self.h, self.s, self.v = hsv_of(paint)
        self.rising = [False, False, False]
        num = p["orbitNum"]
        # A record's orbit count beyond the dialog's 100 counts as 100.
        num = min(num, 100)
        spread = 360 // num if num >= 1 else 0
        self.orbits = [[0, 0, False] for _ in range(101)]
        for i in range(num):
            self.orbits[i] = [i * spread, p["orbitRadius"] * 32, False]
        self.last = NOPOINT
        self.index = 0

    # --- the pieces ----------------------------------------------------------------
    def scatter(self, x, y):
        if self.p["dotRadius"] == 0:
            return x, y
        rho = self.rand() % (self.p["dotRadius"] + 1)
        a = (self.rand() % 360) * DEG
        return x + int(math.sin(a) * rho), y + int(math.cos(a) * rho)

    def next_orbit(self, x, y):
        p = self.p
        o = self.orbits[self.index]
        a = o[0] * DEG
        pos = (x + (int(math.sin(a) * o[1]) >> 5), y + (int(math.cos(a) * o[1]) >> 5))
        o[0] += p["orbitRotSpeed"]
        speed = p["orbitSpeedGrow"] if o[2] else -p["orbitSpeedGrow"]
        amp = p["orbitRadius"] * p["orbitGrowAm"] * 32 // 100 if p["orbitRadius"] and p["orbitGrowAm"] else 0
        new = o[1] + speed
        if speed > 0 and new > p["orbitRadius"] * 32:
            o[2] = False
        if speed <= 0 and new < p["orbitRadius"] * 32 - amp:
            o[2] = True
        o[1] = new
        self.index += 1
        return pos, self.index <= min(p["orbitNum"], 100) and p["orbitsActive"] != 0

    def positions(self, x, y):
        out = []
        if not (self.p["orbitsMiddle"] and self.p["orbitsActive"]):
            out.append((x, y))
        while True:
            pos, more = self.next_orbit(x, y)
            if not more:
                return out
            out.append(pos)

    def dab_colour(self):
        p = self.p
        if p["dotHueMax"] == 0 and p["dotSatMax"] == 0 and p["dotBrightMax"] == 0:
            return self.colour
        hb, sb, vb = hsv_of(self.paint)
        hr = p["dotHueMax"] * 360 / 255
        lim = [(max(hb - hr, 0), min(hb + hr, 360)),
               (max(sb - p["dotSatMax"] / 255, 0), min(sb + p["dotSatMax"] / 255, 1)),
               (max(vb - p["dotBrightMax"] / 255, 0), min(vb + p["dotBrightMax"] / 255, 1))]
        val = [self.h, self.s, self.v]
        if p["dotLinear"]:
            steps = [p["dotHue"] * 0.1, p["dotSat"] * 0.002, p["dotBright"] * 0.002]
            for c in range(3):
                if steps[c] == 0:
                    continue
                lo, hi = lim[c]
                if self.rising[c]:
                    val[c] += steps[c]
                    if val[c] > hi:
                        val[c], self.rising[c] = hi, False
                else:
                    val[c] -= steps[c]
                    if val[c] < lo:
                        val[c], self.rising[c] = lo, True
        else:
            for c, (rng, unit) in enumerate(((p["dotHueMax"], 360), (p["dotSatMax"], 1), (p["dotBrightMax"], 1))):
                k = self.rand() % (rng + 1)
                d = k * unit / 255 if k else 0
                lo, hi = lim[c]
                val[c] = min(val[c] + d, hi) if self.rand() % 2 else max(val[c] - d, lo)
        self.h, self.s, self.v = val
        r, g, b = colorsys.hsv_to_rgb((val[0] % 360) / 360, val[1], val[2])
        return int(f32(r) * 255) << 16 | int(f32(g) * 255) << 8 | int(f32(b) * 255)

    # --- the dabs ------------------------------------------------------------------
    def paint_dab(self, img, x, y, erase, colour):
        p, n, mask = self.p, self.n, self.mask
        pm, eff, una, sel = img["mask"], img.get("effect"), img.get("unaltered"), img.get("sel")
        H, W = pm.shape
        c = self.dab_colour()
        cbgr = [c >> 16 & 255, c >> 8 & 255, c & 255]  # red, green, blue as the PAM holds them
        s = p["smear"] * 255 // 100
        strength = (100 - p["smear"]) * 255 // 100
        if colour:
            if p["dotRadius"] > 0 or p["orbitsActive"]:
                strength = 255
            elif p["smear"] and self.last is not None:
                lx, ly = self.last
                cols = range(n) if x < lx else range(n - 1, -1, -1)
                rows = range(n) if y < ly else range(n - 1, -1, -1)
                for r in rows:
                    ty = y + r
                    if not 0 <= ty < H:
                        continue
                    for k in cols:
                        tx = x + k
                        if not 0 <= tx < W:
                            continue
                        sx, sy = min(max(lx + k, 0), W - 1), min(max(ly + r, 0), H - 1)
                        d = mask[r, k] * s // 255
                        if sel is not None:
                            d = d * int(sel[ty, tx]) // 255
                        for ch in range(3):
                            eff[ty, tx, ch] = (d * int(eff[sy, sx, ch]) + (255 - d) * int(eff[ty, tx, ch]) + 255) >> 8
        self.last = (x, y)
        self.index = 0
        sums = [0, 0, 0, 0]
        first = True
        f = self.fade >> 8
        pick = colour and not erase and p["change"] > 0
        for pos in self.positions(x, y):
            for _ in range(p["dots"]):
                qx, qy = self.scatter(*pos)
                for r in range(n):
                    ty = qy + r
                    if not 0 <= ty < H:
                        continue
                    for k in range(n):
                        tx = qx + k
                        if not 0 <= tx < W:
                            continue
                        t = int(mask[r, k])
                        w = (t * strength // 255) * f // 255
                        b = t * f // 255
                        if sel is not None:
                            w = w * int(sel[ty, tx]) // 255
                            b = b * int(sel[ty, tx]) // 255
                        v = int(pm[ty, tx])
                        v = max(0, v - b) if erase else min(255, v + b)
                        if colour:
                            for ch in range(3):
                                col = int(una[ty, tx, ch]) if erase else cbgr[ch]
                                old = int(eff[ty, tx, ch])
                                new = (w * col + (255 - w) * old + 255) >> 8
                                if w and new == old:
                                    new = old + 1 if col > old else old - 1 if col < old else old
                                eff[ty, tx, ch] = new
                            eff[ty, tx, 3] = min(255, int(eff[ty, tx, 3]) + b)
                            if pick and first:
                                sums[0] += w
                                for ch in range(3):
                                    sums[1 + ch] += w * int(eff[ty, tx, ch])
                        pm[ty, tx] = v
                first = False
        self.fade = self.fade - p["fader"] if self.fade >= 256 else 0
        if colour and not erase and p["change"] >= 1:
            out = 0
            for ch in range(3):
                cv = c >> (16 - 8 * ch) & 255
                base = self.paint >> (16 - 8 * ch) & 255
                a = sums[1 + ch] // sums[0] if sums[0] else cv
                m = min((cv * (100 - p["change"]) + p["change"] * a) // 100, 255)
                h = min((m * (100 - p["hold"]) + p["hold"] * base) // 100, 255)
                out |= h << (16 - 8 * ch)
            self.colour = out

    def selection_dab(self, img, x, y, subtract, layer_pos, layer_size):
        self.last = (x, y)
        self.index = 0
        sel = img["sel"]
        SH, SW = sel.shape
        W, H = layer_size
        n, mask = self.n, self.mask
        for pos in self.positions(x, y):
            for _ in range(self.p["dots"]):
                qx, qy = self.scatter(*pos)
                for r in range(n):
                    ty = qy + r
                    py = ty + layer_pos[1]
                    if not (0 <= ty < H and 0 <= py < SH):
                        continue
                    for k in range(n):
                        tx = qx + k
                        px = tx + layer_pos[0]
                        if not (0 <= tx < W and 0 <= px < SW):
                            continue
                        t = int(mask[r, k])
                        v = int(sel[py, px])
                        sel[py, px] = max(0, v - t) if subtract else min(255, v + t)

    def candidates(self, x0, y0, x1, y1):
        if (x0, y0) == (x1, y1):
            return [(x0, y0)]
        if x0 == x1:
            return [(x0, y) for y in range(y0, y1, 1 if y1 > y0 else -1)]
        dx, dy = x0 - x1, y0 - y1
        tq = lambda a, b: abs(a) // abs(b) * (1 if (a < 0) == (b < 0) else -1)
        out = []
        if abs(dy) < abs(dx):
            slope, yf, r = tq(dy * 65536, dx), y0 * 65536, 1 if x1 > x0 else -1
            for x in range(x0, x1, r):
                out.append((x, yf >> 16))
                yf += slope if r > 0 else -slope
        else:
            slope, xf, r = tq(dx * 65536, dy), x0 * 65536, 1 if y1 > y0 else -1
            for y in range(y0, y1, r):
                out.append((xf >> 16, y))
                xf += slope if r > 0 else -slope
        return out

    def draw_line(self, img, a, b, mode, colour, layer_pos, layer_size):
        d = max(self.p["step"], 1) * self.n // 100
        for x, y in self.candidates(*a, *b):
            if self.last is not None and (self.last[0] - x) ** 2 + (self.last[1] - y) ** 2 < d * d:
                continue
            if mode in ("paint", "erase"):
                self.paint_dab(img, x, y, mode == "erase", colour)
            else:
                self.selection_dab(img, x, y, mode == "selsub", layer_pos, layer_size)

    def state(self):
        last = "none" if self.last is None else "%d,%d" % self.last
        return last, self.fade, self.colour, (self.h, self.s, self.v)


FIELDS = ["maskSize", "pressure", "reserved2", "spray", "step", "soft", "flat", "rotate", "reserved8", "hold",
          "change", "userTemplate", "size", "dots", "reserved14", "dotRadius", "dotHue", "dotSat", "dotBright",
          "dotLinear", "reserved20", "fader", "smear", "dotHueMax", "dotSatMax", "dotBrightMax", "reserved26",
          "orbitsActive", "orbitNum", "orbitRadius", "orbitRotSpeed", "orbitsMiddle", "orbitSpeedGrow",
          "orbitGrowAm", "storedTipSize"]

STATE = re.compile(r"state last=(\S+) fade=(\d+) colour=([0-9A-F]{6}) hsv=(\S+),(\S+),(\S+)$")


def run_case(s, name, record, layer, fields, mode, points, effect=36, colour=0x2050E0, seed=7, exact=True,
             layer_pos=(0, 0)):
    p = {f: 0 for f in FIELDS}
    p.update(pressure=100, step=10, size=15, dots=1, orbitNum=1, storedTipSize=15, soft=50)
    p.update(fields)
    args = [f"{k}={v}" for k, v in fields.items()]
    prefix = s(name)
    result = ghcheck.run("brush-stroke", record, "--tip", s("tip.pgm"), "size=15", "soft=50", *args, "--mode", mode,
                         "--layer", layer, "--effect", effect, "--colour", hex(colour), "--seed", seed,
                         "--dump", prefix, *[f"{x},{y}" for x, y in points], text=True)
    if not ghcheck.succeeded(result, name):
        return None
    ghcheck.output("brush-tip", "--tip", s("tip.pgm"), "size=15", "soft=50", *args, s(name + ".tip.pgm"))
    mask = ghcheck.read_pnm(s(name + ".tip.pgm"))
    paint = mode in ("paint", "erase")
    img = {"sel": ghcheck.read_pnm(prefix + ".0.sel.pgm").astype(np.int64).copy()}
    if paint:
        img["mask"] = ghcheck.read_pnm(prefix + ".0.mask.pgm").astype(np.int64).copy()
        img["effect"] = ghcheck.read_pnm(prefix + ".0.effect.pam").astype(np.int64).copy()
        img["unaltered"] = ghcheck.read_pnm(prefix + ".0.unaltered.pam").astype(np.int64)
        size = img["mask"].shape[::-1]
        if layer != 0 or not img["sel"].any():
            del img["sel"]
    else:
        size = ghcheck.read_pnm(prefix + ".0.unaltered.pam").shape[1::-1]
    brush = Brush(p, mask, colour, seed)
    colour_flag = paint and effect == 36
    if not colour_flag:
        img.pop("effect", None)
    states = []
    for i in range(max(len(points) - 1, 1)):
        b = points[i + 1] if i + 1 < len(points) else points[i]
        brush.draw_line(img, points[i], b, mode, colour_flag, layer_pos, size)
        states.append(brush.state())
    got = [STATE.match(line) for line in result.stdout.splitlines()]
    ok = check(len(got) == len(states) and all(got), f"{name}: state lines {result.stdout}")
    tol = 0 if exact else 2
    if ok:
        for m, (last, fade, col, hsv) in zip(got, states):
            check(m.group(1) == last and int(m.group(2)) == fade, f"{name}: state {m.group(0)} against {last} {fade}")
            gc = int(m.group(3), 16)
            if exact:
                check(gc == col, f"{name}: colour {m.group(3)} against {col:06X}")
            else:
                check(all(abs((gc >> sh & 255) - (col >> sh & 255)) <= tol for sh in (0, 8, 16)),
                      f"{name}: colour {m.group(3)} against {col:06X}")
            check(all(abs(float(m.group(4 + i)) - hsv[i]) <= 0.002 for i in range(3)),
                  f"{name}: hsv {m.group(0)} against {hsv}")

    def same(file, want, what):
        have = ghcheck.read_pnm(file).astype(np.int64)
        diff = np.abs(have - want)
        check(diff.max() <= tol, f"{name}: {what} off by {diff.max()} at {np.argwhere(diff > tol)[:3].tolist()}")
    if paint:
        same(prefix + ".mask.pgm", img["mask"], "paint mask")
        if colour_flag:
            same(prefix + ".effect.pam", img["effect"], "effect image")
    else:
        same(prefix + ".sel.pgm", img["sel"], "selection")
    return result.stdout


with ghcheck.scratch() as s:
    rng = np.random.default_rng(141)
    yy, xx = np.mgrid[0:15, 0:15]
    ghcheck.write_pgm(s("tip.pgm"), np.clip(255 - np.hypot(xx - 7, yy - 7) * 30, 0, 255).astype(np.uint8))
    bg = rng.integers(0, 256, (50, 70, 3), dtype=np.uint8)
    ghcheck.write_ppm(s("bg.ppm"), bg)
    ghcheck.write_ppm(s("obj.ppm"), rng.integers(0, 256, (30, 40, 3), dtype=np.uint8))
    ghcheck.write_ppm(s("big.ppm"), rng.integers(0, 256, (80, 110, 3), dtype=np.uint8))
    sel = np.zeros((50, 70), np.uint8)
    sel[10:40, 5:50] = 200
    sel[20:30, 20:30] = 90
    ghcheck.write_pgm(s("sel.pgm"), sel)
    ghcheck.output("picture-from", s("bg.ppm"), s("obj.ppm") + "@12,8", s("plain.rec"))
    ghcheck.output("picture-from", s("bg.ppm"), s("obj.ppm") + "@12,8", "--selection", s("sel.pgm"), s("sel.rec"))
    ghcheck.output("picture-from", s("bg.ppm"), s("big.ppm") + "@-20,-10", "--selection", s("sel.pgm"), s("big.rec"))
    path = [(2, 3), (30, 20), (50, 5), (10, 40)]
    plain, selrec, big = s("plain.rec"), s("sel.rec"), s("big.rec")
    cases = [
        ("plain", plain, 0, {}, "paint", path, {}),
        ("plain-noeffect", plain, 0, {}, "paint", path, {"effect": 15}),
        ("erase", plain, 0, {"fader": 2}, "erase", path, {}),
        ("sel-background", selrec, 0, {"step": 25}, "paint", path, {}),
        ("sel-object", selrec, 1, {}, "paint", [(0, 0), (20, 25)], {}),
        ("smear-fade-pickup", plain, 0, {"smear": 60, "fader": 300, "change": 40, "hold": 30}, "paint", path, {}),
        ("smear-100", plain, 0, {"smear": 100}, "paint", path, {}),
        ("pickup-hold", selrec, 0, {"change": 70, "hold": 10, "step": 40}, "paint", path, {}),
        ("scatter", plain, 0, {"dots": 3, "dotRadius": 6, "change": 20}, "paint", path, {"seed": 12345}),
        ("orbits", plain, 0, {"orbitsActive": 1, "orbitNum": 4, "orbitRadius": 10, "orbitRotSpeed": 7,
                              "orbitSpeedGrow": 5, "orbitGrowAm": 30, "orbitsMiddle": 1, "step": 50}, "paint",
         path, {}),
        ("orbits-dots", plain, 0, {"orbitsActive": 1, "orbitNum": 3, "orbitRadius": 6, "orbitRotSpeed": 20,
                                   "dots": 2, "dotRadius": 2}, "paint", path[:2], {}),
        ("seladd", selrec, 0, {"dots": 2, "dotRadius": 3}, "seladd", path, {}),
        ("selsub", selrec, 0, {"orbitsActive": 1, "orbitNum": 2, "orbitRadius": 5}, "selsub", path, {}),
        ("seladd-big-object", big, 1, {}, "seladd", [(0, 0), (100, 70), (5, 60)], {"layer_pos": (-20, -10)}),
        ("linear-variation", plain, 0, {"dotLinear": 1, "dotHue": 40, "dotSat": 30, "dotBright": 20,
                                        "dotHueMax": 30, "dotSatMax": 60, "dotBrightMax": 50}, "paint", path,
         {"exact": False}),
        ("random-variation", plain, 0, {"dotHueMax": 40, "dotSatMax": 80, "dotBrightMax": 30, "change": 30}, "paint",
         path, {"exact": False, "seed": 99}),
    ]
    outputs = {}
    for name, record, layer, fields, mode, points, extra in cases:
        outputs[name] = run_case(s, name, record, layer, fields, mode, points, **extra)

    # A selection dab on an object larger than the picture changes the
    # selection only under it (the rest of the picture: as before).
    before = ghcheck.read_pnm(s("seladd-big-object.0.sel.pgm"))
    after = ghcheck.read_pnm(s("seladd-big-object.sel.pgm"))
    check(before.shape == (50, 70) and after.shape == (50, 70), "the selection keeps the picture's size")

    # 150 orbits paint as 100.
    many = {"orbitsActive": 1, "orbitRadius": 8, "orbitRotSpeed": 3, "step": 100}
    out150 = run_case(s, "orbits150", plain, 0, dict(many, orbitNum=150), "paint", [(10, 10), (30, 20)])
    ghcheck.output("brush-stroke", plain, "--tip", s("tip.pgm"), "size=15", "soft=50",
                   *[f"{k}={v}" for k, v in dict(many, orbitNum=100).items()], "--mode", "paint", "--colour",
                   hex(0x2050E0), "--seed", 7, "--dump", s("orbits100"), "10,10", "30,20")
    check(np.array_equal(ghcheck.read_pnm(s("orbits150.mask.pgm")), ghcheck.read_pnm(s("orbits100.mask.pgm"))),
          "150 orbits do not paint as 100")

    # Fader 100: dab 651 is the last that changes anything.
    ghcheck.write_pgm(s("three.pgm"), np.full((3, 3), 255, np.uint8))
    ghcheck.write_ppm(s("wide.ppm"), np.zeros((60, 200, 3), np.uint8))
    ghcheck.output("picture-from", s("wide.ppm"), s("wide.rec"))
    masks = {}
    for dabs in (650, 651, 652):
        # A snake of points 3 pixels apart (the spacing of step 100 at mask
        # 3): one dab a point on fresh pixels, the last point dabbed by a
        # segment of its own.
        pts = [(3 * (i % 66) if (i // 66) % 2 == 0 else 3 * (65 - i % 66), 3 * (i // 66)) for i in range(dabs)]
        ghcheck.output("brush-stroke", s("wide.rec"), "--tip", s("three.pgm"), "fader=100", "step=100", "soft=0",
                       "--mode", "paint", "--dump", s(f"fade{dabs}"), *[f"{x},{y}" for x, y in pts],
                       f"{pts[-1][0]},{pts[-1][1]}")
        masks[dabs] = ghcheck.read_pnm(s(f"fade{dabs}.mask.pgm"))
    check(not np.array_equal(masks[650], masks[651]), "fader 100: dab 651 changes nothing")
    check(np.array_equal(masks[651], masks[652]), "fader 100: dab 652 still paints")

ghcheck.finish()
