"""ghtool frame-panel --detail against an independent transcription of the
frame panel's arrangements (cascade, the matrix tiling and both strips for 1
to 12 windows in four panel sizes), of the picture window's zoom (size from
the picture and the non-client parts, cut at the panel, the scroll position
from the centre then clamped or centring a smaller content, the zoom clamp,
listeners also for an unchanged zoom, the caption), of its client pixels
against view-frame of the same picture, and of the area a fill redraws and of the outline moving only in the active window.
Windows are sized within 128 x 128 and the screen, which the check fixes
smaller than some of its panels."""
import math
import os

import numpy as np

import ghcheck

MIN_SIZE = 128
# The screen of every run: narrower than the 1000-pixel panel and lower than
# the 700-pixel one, so that the arrangements meet the largest size too.
SCREEN = (900, 650)
os.environ["GLIMMERHAUS_SCREEN"] = f"{SCREEN[0]}x{SCREEN[1]}"


def detail(steps, size=None):
    args = ["frame-panel", "--detail"] + (["--size", f"{size[0]},{size[1]}"] if size else []) + [steps]
    result = ghcheck.run_text(*args)
    if not ghcheck.succeeded(result):
        return None
    return result.stdout.splitlines()


def parse_frames(lines):
    """The frame lines after the last step, by name."""
    last = max(i for i, line in enumerate(lines) if line.startswith("> "))
    frames = {}
    for line in lines[last:]:
        if not line.startswith("frame "):
            continue
        head, caption = line.split(' caption="', 1)
        words = head.split()
        f = {"caption": caption[:-1]}
        for w in words[2:]:
            key, value = w.split("=")
            f[key] = value if key == "zoom" else tuple(int(v) for v in value.split(","))
        frames[words[1]] = f
    return frames


def cascade(n, w, h):
    d = 20 * (min(n, 10) - 1)
    out, e = [], 0
    for _ in range(n):
        out.append((e, e, w - d, h - d))
        e += 20
        if e > d:
            e = 0
    return out


def grid(n, w, h, c, r):
    cw, ch = w // c, h // r
    return [(cw * (k % c), ch * (k // c), cw, ch) for k in range(n)]


def tile(n, w, h):
    cand = None
    for r in range(n, 0, -1):
        c = -(-n // r)
        if (w * r) / (h * c) >= 1.0:
            cand = (c, r)
        else:
            if cand is None:
                cand = (c, r)
            break
    return grid(n, w, h, *cand)


def clamp_size(b):
    return (b[0], b[1], min(SCREEN[0], max(MIN_SIZE, b[2])), min(SCREEN[1], max(MIN_SIZE, b[3])))


def check_arrangements(s):
    ghcheck.write_ppm(s("p.ppm"), np.full((40, 60, 3), 90))
    arrangements = [("cascade", cascade), ("tile", tile), ("tile-h", lambda n, w, h: grid(n, w, h, n, 1)),
                    ("tile-v", lambda n, w, h: grid(n, w, h, 1, n))]
    cases = [(size, n, step, want) for size in [(800, 600), (1000, 600), (400, 700), (300, 500)]
             for n in range(1, 13) for step, want in arrangements]

    def call(case):
        size, n, step, _ = case
        adds = "; ".join(f"add W{k} {s('p.ppm')}" for k in range(n))
        return detail(f"{adds}; {step}", size)

    for (size, n, step, want), lines in zip(cases, ghcheck.parallel(call, cases)):
        if lines is None:
            continue
        frames = parse_frames(lines)
        expect = [clamp_size(b) for b in want(n, *size)]
        got = [frames[f"W{k}"]["bounds"] for k in range(n)]
        ghcheck.check(got == expect, f"{step} of {n} in {size}: {got} != {expect}")


def check_size_range(s):
    p = s("p.ppm")
    asked = [(50, 50), (1200, 900), (SCREEN[0], 20), (127, SCREEN[1] + 1), (300, 200)]
    steps = f"add A {p}; " + "; ".join(f"bounds A 5,7,{w},{h}" for w, h in asked)
    lines = detail(steps, (1300, 1000))
    if lines is None:
        return
    at = [i for i, line in enumerate(lines) if line.startswith("> bounds")] + [len(lines)]
    for (w, h), start, end in zip(asked, at, at[1:]):
        got = parse_frames(lines[start:end])["A"]["bounds"]
        ghcheck.check(got == clamp_size((5, 7, w, h)), f"a window asked for {w} x {h} is {got}")


def scroll_clamp(pos, content, client):
    if content <= client:
        return -((client - content) // 2)
    return max(0, min(pos, content - client))


def check_zoom(s):
    pw, ph = 220, 150
    y, x = np.mgrid[0:ph, 0:pw]
    ghcheck.write_ppm(s("z.ppm"), np.stack([x % 256, y % 256, (3 * x + 5 * y) % 256], -1))
    cases = [(2.0, False), (25.0, True), (0.05, False), (1.0, True), (1.0, True), (3.3, False), (0.5, True)]
    steps = [f"add A {s('z.ppm')} 100,50"]
    steps += [f"zoom A {z}" + ("" if resize else " fixed") for z, resize in cases]
    lines = detail("; ".join(steps))
    if lines is None:
        return
    blocks, cur = [], None
    for line in lines:
        if line.startswith("> "):
            cur = []
            blocks.append(cur)
        cur.append(line)
    prev = parse_frames(blocks[0])["A"]
    panel = (800, 600)
    for (z, resize), block in zip(cases, blocks[1:]):
        ghcheck.check(block.count("listener A") == 1, f"zoom {z}: one listener call: {block}")
        f = parse_frames(block)["A"]
        zz = min(max(z, 0.1), 20.0)
        ncw, nch = f["nc"]
        left, top, w, h = prev["bounds"]
        if resize:
            w = math.trunc(pw * zz + ncw)
            h = math.trunc(ph * zz + nch)
            w = panel[0] - left if left + w > panel[0] else w
            h = panel[1] - top if top + h > panel[1] else h
            w, h = max(MIN_SIZE, w), max(MIN_SIZE, h)
        content = (math.trunc(pw * zz), math.trunc(ph * zz))
        cx, cy = prev["centre"]
        hw, hh = (w - ncw) // 2 if w >= ncw else -((ncw - w) // 2), (h - nch) // 2
        client = f["client"]
        sx = scroll_clamp(math.trunc((cx - hw / zz) * zz), content[0], client[0])
        sy = scroll_clamp(math.trunc((cy - hh / zz) * zz), content[1], client[1])
        want = {"bounds": (left, top, w, h), "content": content, "scroll": (sx, sy), "centre": (cx, cy)}
        got = {k: f[k] for k in want}
        ghcheck.check(got == want and float(f["zoom"]) == zz, f"zoom {z} resize={resize}: {got} zoom={f['zoom']} "
                      f"!= {want} zoom={zz}")
        pct = zz * 100
        text = (f"{math.trunc(pct):4d}%" if zz == math.floor(zz) else f"{pct:.2f}%" if zz < 1 else
                f"{pct:.1f}%" if zz < 10 else f"{math.trunc(pct)}%")
        ghcheck.check(f["caption"] == f"A, [{pw}x{ph}] {text}", f"caption at {z}: {f['caption']}")
        prev = f


def check_shots(s):
    pw, ph = 300, 200
    y, x = np.mgrid[0:ph, 0:pw]
    ghcheck.write_ppm(s("q.ppm"), np.stack([x % 256, y % 256, (7 * x + 3 * y) % 256], -1))
    for zoom, scroll, bounds in [(2.0, (30, 17), (0, 0, 200, 140)), (1.0, (0, 0), (0, 0, 400, 300)),
                                 (0.5, (0, 0), (10, 10, 250, 180)), (3.0, (101, 77), (5, 5, 180, 160))]:
        steps = (f"add A {s('q.ppm')}; bounds A {','.join(map(str, bounds))}; zoom A {zoom} fixed; "
                 f"scroll A {scroll[0]},{scroll[1]}; shot A {s('a.ppm')}")
        lines = detail(steps)
        if lines is None:
            return
        f = parse_frames(lines)["A"]
        cw, ch = f["client"]
        sx, sy = f["scroll"]
        result = ghcheck.run("view-frame", s("q.ppm"), f"{cw},{ch}", s("v.ppm"), "--zoom", f["zoom"],
                             "--scroll", f"{sx},{sy}")
        if not ghcheck.succeeded(result, "view-frame"):
            return
        same = np.array_equal(ghcheck.read_pnm(s("a.ppm")), ghcheck.read_pnm(s("v.ppm")))
        ghcheck.check(same, f"the window's pixels at zoom {zoom} scroll {scroll} equal view-frame's")

    # A fill redraws exactly the widened view rectangle of the filled area.
    base = f"add A {s('q.ppm')}; bounds A 0,0,260,200; zoom A 2 fixed; scroll A 40,30; shot A {s('b.ppm')}"
    lines = detail(base + f"; fill A 50,40,61,47 FF0000; shot A {s('c.ppm')}")
    if lines is None:
        return
    f = parse_frames(lines)["A"]
    sx, sy = f["scroll"]
    before, after = ghcheck.read_pnm(s("b.ppm")), ghcheck.read_pnm(s("c.ppm"))
    changed = np.argwhere(np.any(before != after, axis=-1))
    left, top = 50 * 2 - sx, 40 * 2 - sy
    right, bottom = 61 * 2 - sx, 47 * 2 - sy
    ghcheck.check(len(changed) > 0 and changed[:, 1].min() >= left - 1 and changed[:, 1].max() < right + 2 and
                  changed[:, 0].min() >= top - 1 and changed[:, 0].max() < bottom + 2,
                  f"the fill changes only its widened rectangle {left - 1},{top - 1},{right + 2},{bottom + 2}")
    ghcheck.check(np.all(after[top:bottom, left:right] == [255, 0, 0]), "the filled area shows the colour")


def check_activation(s):
    p = s("p.ppm")
    # B closes while second in the activation order and not active: A stays.
    lines = detail(f"add A {p}; add B {p}; activate A; close B; zoom A 2")
    if lines is not None:
        at = lines.index("> close B")
        block = lines[at:lines.index("> zoom A 2")]
        ghcheck.check("host canClose B" in block and not any("activated" in line for line in block) and
                      "panel count=1 active=A maximized=0" in block, f"the non-active close: {block}")
        ghcheck.check(parse_frames(lines)["A"]["zoom"] == "2", "later steps work on the active window")
    lines = detail(f"add A {p}; add B {p}; maximize A; panel 600,400; restore B", (800, 600))
    if lines is not None:
        at = lines.index("> restore B")
        maxed = parse_frames(lines[:at])
        ghcheck.check(all(f["bounds"][2:] == (600, 400) and f["state"] == (1,) for f in maxed.values()),
                      f"maximised windows follow the panel: {maxed}")
        ghcheck.check("host childMaximized 0" in lines[at:] and
                      all(f["state"] == (0,) for f in parse_frames(lines).values()), "restoring one restores all")


def check_outline(s):
    pw, ph = 220, 150
    y, x = np.mgrid[0:ph, 0:pw]
    ghcheck.write_ppm(s("o.ppm"), np.stack([x % 256, y % 256, (3 * x + 5 * y) % 256], -1))
    mask = np.zeros((ph, pw), np.uint8)
    mask[30:80, 40:120] = 255
    ghcheck.write_pgm(s("m.pgm"), mask)
    o = s("o.ppm")
    # Both windows at zoom 1 without scrolling: client and picture agree.
    steps = (f"add A {o}; add B {o} 300,0; select A {s('m.pgm')}; select B {s('m.pgm')}; activate A; pump 50; "
             f"shot A {s('a1.ppm')}; shot B {s('b1.ppm')}; pump 800; shot A {s('a2.ppm')}; shot B {s('b2.ppm')}")
    lines = detail(steps)
    if lines is None:
        return
    frames = parse_frames(lines)
    ghcheck.check(frames["A"]["scroll"] == (0, 0) and frames["B"]["scroll"] == (0, 0), f"unscrolled: {frames}")
    a1, a2 = ghcheck.read_pnm(s("a1.ppm")), ghcheck.read_pnm(s("a2.ppm"))
    moved = np.argwhere(np.any(a1 != a2, axis=-1))
    ghcheck.check(len(moved) > 0, "the active window's outline moves")
    if len(moved):
        ghcheck.check(moved[:, 0].min() >= 29 and moved[:, 0].max() < 82 and moved[:, 1].min() >= 39 and
                      moved[:, 1].max() < 122, f"the outline stays in the widened selection bounds: {moved.min(0)} "
                      f"{moved.max(0)}")
    ghcheck.check(np.array_equal(ghcheck.read_pnm(s("b1.ppm")), ghcheck.read_pnm(s("b2.ppm"))),
                  "the inactive window's outline stays")


def main():
    with ghcheck.scratch() as s:
        check_arrangements(s)
        check_size_range(s)
        check_activation(s)
        check_zoom(s)
        check_shots(s)
        check_outline(s)
    ghcheck.finish()


main()
