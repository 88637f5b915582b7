"""ghtool slideshow on an 800 x 600 headless screen: the pictures land where
the display setting puts them (shrunk, enlarged with the cap of 16,
centred) and every desktop shot equals a numpy transcription of the 4.12
tile sampling on black, over the task strip too; Page Up after the first of
five shows the fifth, Page Down the next one; a missing last file without
looping closes between one and two intervals after the file before it; one
file with looping comes again at every tick until Escape; Enter, space and
a click close, a letter does not; headers claiming 70000 x 70000 or
65536 x 65536 are skipped; the edit sidecar shows as sidecar-render gives
it, and only with --sidecar."""
import os
import re

import numpy as np

import ghcheck
from ghcheck import check

W, H = 800, 600
ENV = dict(os.environ, GLIMMERHAUS_SCREEN=f"{W}x{H}")
SHOW = re.compile(r"^show (\d+) (\S+) rect=(-?\d+),(-?\d+),(\d+),(\d+) ms=(\d+)$")
CLOSE = re.compile(r"^close ms=(\d+)$")


def placement(w, h, display):
    """The picture rectangle (left, top, width, height), as the window's
    rules put it, evaluated apart from the code."""
    w, h = max(w, 1), max(h, 1)
    rx, ry = W / w, H / h
    s = min(rx, ry)
    if (rx < 1 or ry < 1) and display & 1:
        sw, sh = int(w * s), int(h * s)
    elif rx > 1 and ry > 1 and display & 2:
        s = min(s, 16.0)
        sw, sh = int(w * s), int(h * s)
    else:
        sw, sh = w, h
    left, top = int((W - sw) / 2), int((H - sh) / 2)
    return left, top, max(sw, 1), max(sh, 1)


def expected_screen(rgb, rect):
    """Black screen with the picture sampled at the centre of each shown
    pixel: source column ((X - left) * sx + sx / 2) >> 12, sx in 4.12."""
    h, w = rgb.shape[:2]
    left, top, sw, sh = rect
    sx = int(4096 / (sw / w))
    sy = int(4096 / (sh / h))
    out = np.zeros((H, W, 3), np.uint8)
    xs = np.arange(max(left, 0), min(left + sw, W))
    ys = np.arange(max(top, 0), min(top + sh, H))
    cols = ((xs - left) * sx + sx // 2) >> 12
    rows = ((ys - top) * sy + sy // 2) >> 12
    okc, okr = cols < w, rows < h
    block = np.zeros((len(ys), len(xs), 3), np.uint8)
    block[np.ix_(okr, okc)] = rgb[np.ix_(rows[okr], cols[okc])]
    out[np.ix_(ys, xs)] = block
    return out


def parse(result):
    shows, closes = [], []
    for line in result.stdout.splitlines():
        m = SHOW.match(line)
        if m:
            shows.append((int(m[1]), m[2], tuple(int(v) for v in m.groups()[2:6]), int(m[7])))
        m = CLOSE.match(line)
        if m:
            closes.append(int(m[1]))
    return shows, closes


def main():
    rng = np.random.default_rng(101)
    with ghcheck.scratch() as tmp:
        def picture(name, w, h):
            rgb = rng.integers(0, 256, (h, w, 3), dtype=np.uint8)
            ghcheck.write_ppm(tmp(name), rgb)
            return rgb

        pics = {"big.ppm": picture("big.ppm", 2000, 1500), "small.ppm": picture("small.ppm", 320, 240),
                "wide.ppm": picture("wide.ppm", 50, 25), "square.ppm": picture("square.ppm", 25, 25)}
        five = [f"f{i}.ppm" for i in range(5)]
        for i, name in enumerate(five):
            picture(name, 10 + i, 8)
        p1 = rng.integers(0, 256, (30, 40, 3), dtype=np.uint8)
        p1[:, :20] = (200, 30, 30)
        ghcheck.write_ppm(tmp("p1.ppm"), p1)
        with open(tmp("p1.jpx"), "w") as f:
            f.write("[ColorPalette]\nbUseColorPalette=1\nColorPalette=BlackWhite\n")
        for name, size in (("hostile1.ppm", b"70000 70000"), ("hostile2.ppm", b"65536 65536")):
            with open(tmp(name), "wb") as f:
                f.write(b"P6\n" + size + b"\n255\n" + bytes(3000))

        t = tmp
        runs = {
            "d1": [t("big.ppm"), t("small.ppm"), "--interval", 700, "--shots", t("d1")],
            "d3": [t("wide.ppm"), t("square.ppm"), "--display", 3, "--interval", 700, "--shots", t("d3")],
            "prior": [*map(t, five), "--interval", 20000, "--keys", "prior@400; escape@1200"],
            "next": [*map(t, five), "--interval", 20000, "--keys", "next@400; escape@1200"],
            "missing": [t("f0.ppm"), t("f1.ppm"), t("gone.ppm"), "--interval", 1500],
            "loop": [t("f0.ppm"), "--loop", "--interval", 300, "--keys", "escape@2000"],
            "return": [t("f0.ppm"), "--interval", 20000, "--keys", "a@300; return@800"],
            "space": [t("f0.ppm"), "--interval", 20000, "--keys", "x@300; space@800"],
            "click": [t("f0.ppm"), "--interval", 20000, "--keys", "q@300", "--click", 800],
            "hostile": [t("hostile1.ppm"), t("hostile2.ppm"), t("f2.ppm"), "--interval", 20000,
                        "--keys", "escape@600"],
            "plain": [t("p1.ppm"), "--interval", 20000, "--keys", "escape@600", "--shots", t("plain")],
            "sidecar": [t("p1.ppm"), "--sidecar", "--interval", 20000, "--keys", "escape@600",
                        "--shots", t("sidecar")],
        }
        names = list(runs)
        results = dict(zip(names, ghcheck.parallel(
            lambda n: ghcheck.run(*["slideshow", *runs[n]], text=True, timeout=120, env=ENV), names)))
        parsed = {}
        for n in names:
            if ghcheck.succeeded(results[n], f"slideshow ({n})"):
                parsed[n] = parse(results[n])
        ok = lambda n: n in parsed

        # Where the pictures land, and the shots against the transcription.
        for run, display, files in (("d1", 1, ["big.ppm", "small.ppm"]), ("d3", 3, ["wide.ppm", "square.ppm"])):
            if not ok(run):
                continue
            shows, _ = parsed[run]
            check([s[0] for s in shows] == [0, 1], f"{run}: shows {shows}")
            for k, (index, _, rect, _) in enumerate(shows[:2], start=1):
                rgb = pics[files[index]]
                want = placement(rgb.shape[1], rgb.shape[0], display)
                check(rect == want, f"{run}: {files[index]} at {rect}, expected {want}")
                shot = ghcheck.read_pnm(tmp(f"{run}-{k}.ppm"))
                diff = int(np.count_nonzero(np.any(shot != expected_screen(rgb, want), axis=2)))
                check(diff == 0, f"{run}: shot {k} differs from the transcription in {diff} pixels")
        fixed = {"d1": [(0, 0, 800, 600), (240, 180, 320, 240)], "d3": [(0, 100, 800, 400), (200, 100, 400, 400)]}
        for run, rects in fixed.items():
            if ok(run):
                check([s[2] for s in parsed[run][0]] == rects, f"{run}: rectangles {parsed[run][0]}")

        if ok("prior"):
            check([s[0] for s in parsed["prior"][0]] == [0, 4], f"Page Up: shows {parsed['prior'][0]}")
        if ok("next"):
            check([s[0] for s in parsed["next"][0]] == [0, 1], f"Page Down: shows {parsed['next'][0]}")

        if ok("missing"):
            shows, closes = parsed["missing"]
            if check([s[0] for s in shows] == [0, 1] and len(closes) == 1, f"missing: {shows} {closes}"):
                gap = closes[0] - shows[1][3]
                check(1400 <= gap < 3000, f"missing last file: closed {gap} ms after the file before it")

        if ok("loop"):
            shows, closes = parsed["loop"]
            check(len(shows) >= 3 and all(s[0] == 0 for s in shows), f"loop: shows {shows}")
            check(len(closes) == 1 and closes[0] >= 2000, f"loop: closes {closes}")

        for run in ("return", "space", "click"):
            if ok(run):
                shows, closes = parsed[run]
                check(len(shows) == 1 and len(closes) == 1 and closes[0] >= 800,
                      f"{run}: the letter closed it or the close did not come: {shows} {closes}")

        if ok("hostile"):
            shows, closes = parsed["hostile"]
            check([s[0] for s in shows] == [2] and len(closes) == 1, f"hostile headers: {shows} {closes}")

        # The sidecar: the picture as sidecar-render gives it, only with --sidecar.
        if ok("plain") and ok("sidecar"):
            ghcheck.succeeded(ghcheck.run("sidecar-render", tmp("p1.ppm"), tmp("p1-render.ppm")))
            rendered = ghcheck.read_pnm(tmp("p1-render.ppm"))
            for run, rgb in (("plain", p1), ("sidecar", rendered)):
                shows = parsed[run][0]
                want = placement(rgb.shape[1], rgb.shape[0], 1)
                check(len(shows) == 1 and shows[0][2] == want, f"{run}: {shows}")
                shot = ghcheck.read_pnm(tmp(f"{run}-1.ppm"))
                diff = int(np.count_nonzero(np.any(shot != expected_screen(rgb, want), axis=2)))
                check(diff == 0, f"{run}: shot differs from the expected one in {diff} pixels")
            check(not np.array_equal(rendered, p1), "the sidecar changed nothing")
    ghcheck.finish()


main()
