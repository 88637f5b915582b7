"""ghtool skin-scroll against a transcription made here of the scroll bars'
arithmetic: which bars show (the horizontal bar's height bringing in the
vertical bar and back), the centring of a smaller content, each bar's
pieces with the 10-pixel thumb, and the arrow, page, thumb, scroll-to and
resize steps, with the frame and scroll-bar metrics read from the skin's
descriptor. The bars a picture window paints (end pieces, track stripes,
arrows, thumb with its gripper ends and centre, turned pieces for the
vertical bar, the resize gripper in the corner) equal on every pixel the
pieces cropped from the djpeg decode of the skin image. A content of 1 310 700 pixels in a window 2900 wide dragged to
the end reaches extent minus client width; windows smaller than their frame
and a bar with no room to drag its thumb run without a fault."""
import os
import xml.etree.ElementTree as ET

import numpy as np
from PIL import Image

import ghcheck

S, B, BH, E, G, C = 13, 13, 9, 2, 2, 6


def phases(name, w, h, x, y):
    return f"<{name}>({w},{h}):" + "".join(f"({x + (w + 1) * k},{y})" for k in range(5)) + f"</{name}>"


def descriptor():
    buttons = "".join([
        phases("Close", 9, 8, 0, 40), phases("Maximize", 9, 8, 50, 40), phases("ArrowLeft", B, BH, 0, 60),
        phases("ArrowRight", B, BH, 70, 60), phases("GripperGradient", 1, S, 0, 72),
        phases("GripperLeft", G, S, 20, 72), phases("GripperCenter", C, S, 40, 72),
        phases("GripperRight", G, S, 80, 72)])
    border = ("<TopLeft>(6,22):(0,0)(0,64)</TopLeft><TopRight>(7,23):(8,0)(8,64)</TopRight>"
              "<ResizeGripper>(13,13):(100,0)(120,0)</ResizeGripper>")
    snippets = ("<ScrollBarGradient>(140,0,141,13)</ScrollBarGradient>"
                "<ScrollBarLeft>(142,0,144,13)</ScrollBarLeft><ScrollBarRight>(145,0,147,13)</ScrollBarRight>")
    return (f"<General><SkinImage>skin.jpg</SkinImage></General><ButtonPhases>{buttons}</ButtonPhases>"
            f"<BorderPhases>{border}</BorderPhases><Snippets>{snippets}</Snippets>"
            '<BorderSize Left="3" Top="4" Right="5" Bottom="2"/><TitleBar Height="18"/>'
            f'<ScrollBar Size="{S}" ButtonWidth="{B}" ButtonHeight="{BH}" EndPartSize="{E}" '
            f'GripperEndSize="{G}"/>')


def metrics(text):
    root = ET.fromstring(f"<root>{text}</root>")
    border = root.find("BorderSize").attrib
    bar = root.find("ScrollBar").attrib
    centre = root.find("ButtonPhases/GripperCenter").text
    return {"bl": int(border["Left"]), "bt": int(border["Top"]), "br": int(border["Right"]),
            "bb": int(border["Bottom"]), "title": int(root.find("TitleBar").attrib["Height"]),
            "S": int(bar["Size"]), "B": int(bar["ButtonWidth"]), "BH": int(bar["ButtonHeight"]),
            "E": int(bar["EndPartSize"]), "G": int(bar["GripperEndSize"]),
            "c": int(centre.split(":")[0].strip("()").split(",")[0])}


def tdiv(a, b):
    """Integer division truncated toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


class Bar:
    def __init__(self, horizontal, allowed, extent):
        self.horizontal, self.allowed, self.extent = horizontal, allowed, extent
        self.shown, self.pos, self.lay = False, 0, None


class Window:
    """The resizable window (border and title bar, no menu bar) as the
    scroll-bar rules leave it."""

    def __init__(self, m, w, h, allow, ext, wanted):
        self.m, self.w, self.h = m, w, h
        self.hb = Bar(True, "h" in allow, ext[0])
        self.vb = Bar(False, "v" in allow, ext[1])
        self.layout(wanted[0], wanted[1])

    def layout(self, px, py):
        m, hb, vb = self.m, self.hb, self.vb
        fw = m["bl"] + m["br"]
        fh = m["bt"] + m["bb"] + m["title"]
        hb.shown = hb.allowed and hb.extent > 0 and self.w - fw < hb.extent
        vb.shown = vb.allowed and vb.extent > 0 and self.h - fh < vb.extent
        if hb.shown and vb.allowed and vb.extent > 0 and self.h - fh - m["S"] < vb.extent:
            vb.shown = True
        if vb.shown and hb.allowed and hb.extent > 0 and self.w - fw - m["S"] < hb.extent:
            hb.shown = True
        fw += m["S"] if vb.shown else 0
        fh += m["S"] if hb.shown else 0
        for bar, free, want in ((hb, self.w - fw, px), (vb, self.h - fh, py)):
            bar.pos = tdiv(bar.extent - free, 2) if bar.extent < free else max(0, min(want, bar.extent - free))
        self.insets = (m["bl"], m["bt"] + m["title"], m["br"] + (m["S"] if vb.shown else 0),
                       m["bb"] + (m["S"] if hb.shown else 0))
        for bar in (hb, vb):
            if bar.shown:
                self.bar_layout(bar)

    def bar_layout(self, bar):
        m, (il, it, ir, ib) = self.m, self.insets
        if bar.horizontal:
            rect = (il, self.h - ib, self.w - ir, self.h - ib + m["S"])
            first, last = rect[0], rect[2]
        else:
            rect = (self.w - ir, it, self.w - ir + m["S"], self.h - ib)
            first, last = rect[1], rect[3]
        length = last - first
        track = length - 4 - 2 * m["E"] - 2 * m["B"]
        thumb = tdiv(length * track, bar.extent)
        enl = 0
        if thumb < 10:
            enl, thumb = 10 - thumb, 10
            track -= enl
        track_start = first + m["E"] + 1 + m["B"] + 1
        thumb_pos = tdiv(bar.pos * track, bar.extent) + track_start
        track_end = last - m["E"] - 1 - m["B"] - 1
        grip1 = thumb_pos + m["G"]
        bar.lay = {"rect": rect, "thumbPos": thumb_pos, "thumbLength": thumb, "enl": enl,
                   "trackStart": track_start, "trackEnd": track_end, "arrow1": first + m["E"] + 1,
                   "arrow2": track_end + 1, "thumbEnd": thumb_pos + thumb, "start": first,
                   "endPart1End": first + m["E"], "endPart2Start": track_end + 1 + m["B"] + 1,
                   "end": track_end + 1 + m["B"] + 1 + m["E"], "grip1End": grip1,
                   "centerStart": grip1 + tdiv(thumb - 2 * m["G"] - m["c"], 2),
                   "grip2Start": thumb_pos + thumb - m["G"]}

    def client(self):
        il, it, ir, ib = self.insets
        return self.w - il - ir, self.h - it - ib

    def scroll_by(self, dx, dy):
        cw, ch = self.client()
        for bar, client, d in ((self.hb, cw, dx), (self.vb, ch, dy)):
            if client <= bar.extent:
                old = bar.pos
                bar.pos = max(0, min(old + d, bar.extent - client))
                if bar.pos != old and bar.allowed and bar.shown:
                    self.bar_layout(bar)

    def step(self, text):
        verb, *rest = text.split(" ")
        if verb == "arrow":
            d = rest[0]
            bar = self.hb if d in ("left", "right") else self.vb
            amount = max(1, bar.extent * 16 // 1000) * (-1 if d in ("left", "up") else 1)
            self.scroll_by(amount if bar.horizontal else 0, 0 if bar.horizontal else amount)
        elif verb == "page":
            d = rest[0]
            cw, ch = self.client()
            sign = -1 if d in ("left", "up") else 1
            self.scroll_by(sign * cw if d in ("left", "right") else 0, sign * ch if d in ("up", "down") else 0)
        elif verb == "thumb":
            bar = self.hb if rest[0] == "h" else self.vb
            lay = bar.lay
            pos = max(lay["trackStart"], min(int(rest[1]), lay["trackEnd"] - lay["thumbLength"]))
            run = lay["trackEnd"] - lay["trackStart"] - lay["enl"]
            if run > 0:
                wanted = bar.extent * (pos - lay["trackStart"]) // run
                d = wanted - bar.pos
                self.scroll_by(d if bar.horizontal else 0, 0 if bar.horizontal else d)
        elif verb == "scrollto":
            x, y = map(int, rest[0].split(","))
            self.scroll_by(x - self.hb.pos, y - self.vb.pos)
        elif verb == "size":
            self.w, self.h = map(int, rest[0].split(","))
            self.layout(self.hb.pos, self.vb.pos)

    def lines(self):
        out = ["insets=" + ",".join(map(str, self.insets))]
        for bar in (self.hb, self.vb):
            line = f"{'h' if bar.horizontal else 'v'} shown={int(bar.shown)} pos={bar.pos}"
            if bar.shown:
                lay = bar.lay
                line += (f" rect={','.join(map(str, lay['rect']))} thumb={lay['thumbPos']},{lay['thumbLength']}"
                         f" enl={lay['enl']} track={lay['trackStart']},{lay['trackEnd']}"
                         f" arrows={lay['arrow1']},{lay['arrow2']}")
            out.append(line)
        return out


def expected(m, w, h, ext, allow="hv", wanted=(0, 0), steps=()):
    win = Window(m, w, h, allow, ext, wanted)
    out = win.lines()
    for s in steps:
        win.step(s)
        out += win.lines()
    return out


# The normal pictures' places in the skin image (see descriptor()).
PIECES = {"ArrowLeft": (0, 60, B, BH), "ArrowRight": (70, 60, B, BH), "GripperGradient": (0, 72, 1, S),
          "GripperLeft": (20, 72, G, S), "GripperCenter": (40, 72, C, S), "GripperRight": (80, 72, G, S),
          "ScrollBarGradient": (140, 0, 1, S), "ScrollBarLeft": (142, 0, 2, S), "ScrollBarRight": (145, 0, 2, S),
          "ResizeGripper": (100, 0, 13, 13)}


def paste(target, piece, x, y):
    """piece into target at (x, y), clipped to target."""
    th, tw = target.shape[:2]
    ph, pw = piece.shape[:2]
    x0, y0, x1, y1 = max(0, x), max(0, y), min(tw, x + pw), min(th, y + ph)
    if x1 > x0 and y1 > y0:
        target[y0:y1, x0:x1] = piece[y0 - y:y1 - y, x0 - x:x1 - x]


def expected_bars(ref, win):
    """The window's pixels the two bars and the size box paint; -1 elsewhere.
    Each bar is painted into its own rectangle; the vertical bar takes the
    pieces turned clockwise."""
    out = np.full((win.h, win.w, 3), -1, int)
    for bar in (win.hb, win.vb):
        if not bar.shown:
            continue
        lay, h = bar.lay, bar.horizontal
        left, top, right, bottom = lay["rect"]
        canvas = np.full((bottom - top, right - left, 3), -1, int)
        origin = left if h else top

        def piece(name):
            x, y, w, hh = PIECES[name]
            p = ref[y:y + hh, x:x + w].astype(int)
            return p if h else np.rot90(p, k=-1)

        def at(name, a, across=0):
            paste(canvas, piece(name), a - origin if h else across, across if h else a - origin)

        def stripes(name, a0, a1):
            p = piece(name)
            a0, a1 = max(0, a0 - origin), a1 - origin
            for i in range(p.shape[0] if h else p.shape[1]):
                if h and i < canvas.shape[0]:
                    canvas[i, a0:max(a0, a1)] = p[i, 0]
                elif not h and i < canvas.shape[1]:
                    canvas[a0:max(a0, a1), i] = p[0, i]

        at("ScrollBarLeft", lay["start"])
        stripes("ScrollBarGradient", lay["endPart1End"], lay["endPart2Start"])
        at("ScrollBarRight", lay["endPart2Start"])
        at("ArrowLeft", lay["arrow1"], (S - BH) // 2)
        at("ArrowRight", lay["arrow2"], (S - BH) // 2)
        at("GripperLeft", lay["thumbPos"])
        stripes("GripperGradient", lay["grip1End"], lay["grip2Start"])
        if C < lay["grip2Start"] - lay["grip1End"]:
            at("GripperCenter", lay["centerStart"])
        at("GripperRight", lay["grip2Start"])
        out[top:bottom, left:right] = canvas
    if win.hb.shown and win.vb.shown:
        x, y, w, hh = PIECES["ResizeGripper"]
        paste(out, ref[y:y + hh, x:x + w].astype(int), win.hb.lay["end"], win.vb.lay["end"])
    return out


def check_drawing(s, ref, m, skin):
    for w, h, ext in ((220, 160, (600, 400)), (160, 120, (100000, 500))):
        png = s(f"bars-{w}.png")
        ghcheck.output("skin-frame", "picframe", f"{w}x{h}", "--skin", skin, "--scroll", f"{ext[0]},{ext[1]}", png)
        got = np.asarray(Image.open(png).convert("RGB")).astype(int)
        win = Window(m, w, h, "hv", ext, (0, 0))
        want = expected_bars(ref, win)
        painted = want[..., 0] >= 0
        ghcheck.check(painted.sum() > 0, f"{w}x{h}: nothing to compare")
        bad = painted & np.any(got != want, axis=-1)
        ghcheck.check(not bad.any(), f"bars of {w}x{h}: {bad.sum()} pixels differ, first at "
                      f"{np.argwhere(bad)[:4].tolist()}")


def main():
    rnd = np.random.default_rng(6602)
    with ghcheck.scratch() as s:
        Image.fromarray(rnd.integers(0, 256, (128, 160, 3), dtype=np.uint8)).save(s("skin.jpg"), quality=95,
                                                                                             subsampling=0)
        text = descriptor()
        with open(s("skin.skin"), "w") as f:
            f.write(text)
        m = metrics(text)
        skin = f"{s('skin.skin')},{s('skin.jpg')}"
        with open(s("reference.ppm"), "wb") as f:
            f.write(ghcheck.tool("djpeg", "-pnm", s("skin.jpg")))
        check_drawing(s, ghcheck.read_pnm(s("reference.ppm")), m, skin)
        fw, fh = m["bl"] + m["br"], m["bt"] + m["bb"] + m["title"]
        W, H = 200, 150
        cw, ch = W - fw, H - fh
        all_steps = ["arrow right", "arrow right", "arrow down", "page right", "page down", "arrow left",
                     "page left", "thumb h 60", "thumb v 70", "thumb h 10000", "arrow right", "page up",
                     "scrollto 37,-20", "scrollto 100000,5", "size 260,190", "size 120,90", "arrow up"]
        cases = [
            # name, size, content, allow, wanted, steps
            ("smaller: centred, nothing scrolls", (W, H), (cw - 100, ch - 51), "hv", (30, 30),
             ["scrollto 10,10", "size 220,160"]),
            ("equal: no bars, position 0", (W, H), (cw, ch), "hv", (30, 30), ["scrollto 5,5"]),
            ("larger: both bars", (W, H), (500, 300), "hv", (40, 1000), all_steps),
            ("the horizontal bar brings in the vertical one", (W, H), (cw + 50, ch - 5), "hv", (0, 0),
             ["arrow down", "page down", "size 200,170"]),
            ("the vertical bar brings in the horizontal one", (W, H), (cw - 5, ch + 50), "hv", (0, 0),
             ["arrow right", "size 215,150"]),
            ("a bar only where allowed", (W, H), (500, 300), "v", (50, 50), ["scrollto 30,30", "arrow down"]),
            # 60 * 16 / 1000 is 0: the arrows still step one pixel.
            ("a short content steps one pixel", (60, H), (60, 40), "h", (0, 0), ["arrow right"] * 3 + ["arrow left"]),
            ("arrows never pass the end", (W, H), (cw + 3, 10), "h", (0, 0), ["arrow right"] * 4),
            ("a long content gives the 10-pixel thumb", (W, H), (200000, 50), "h", (0, 0),
             ["thumb h 1000", "arrow left", "thumb h 0"]),
        ]
        for name, (w, h), ext, allow, wanted, steps in cases:
            args = ["skin-scroll", f"{w},{h}", f"{ext[0]},{ext[1]}", "--pos", f"{wanted[0]},{wanted[1]}",
                    "--allow", allow, "--skin", skin]
            if steps:
                args += ["--do", ";".join(steps)]
            got = ghcheck.output(*args).splitlines()
            want = expected(m, w, h, ext, allow, wanted, steps)
            for i, (g, x) in enumerate(zip(got, want)):
                ghcheck.check(g == x, f"{name}: line {i}: {g} against {x}")
            ghcheck.check(len(got) == len(want), f"{name}: {len(got)} lines against {len(want)}")

        # A picture 65535 wide at zoom 20 in a window 2900 wide: dragged to
        # the end it shows the last client width of the content.
        env = dict(os.environ, GLIMMERHAUS_SCREEN="3000x1000")
        extent = 1310700
        got = ghcheck.output("skin-scroll", "2900,400", f"{extent},100", "--allow", "h", "--skin", skin,
                             "--do", "thumb h 2900", env=env).splitlines()
        want = expected(m, 2900, 400, (extent, 100), "h", (0, 0), ["thumb h 2900"])
        ghcheck.check(got == want, f"2900 wide: {got} against {want}")
        ghcheck.check(f"h shown=1 pos={extent - (2900 - fw)} " in got[-2] + " ", f"2900 wide: {got[-2]}")

        # Windows smaller than their frame and a bar whose track is shorter
        # than its thumb: nothing faults, the transcription still holds.
        small = [((0, 0), ["size 3,3", "size 10,30"]), ((5, 40), ["size 47,60"]),
                 ((47, 120), ["thumb h 30", "thumb h 0", "size 20,20"])]
        for (w, h), steps in small:
            r = ghcheck.run_text("skin-scroll", f"{w},{h}", "1000,1000", "--allow", "h", "--skin", skin,
                                 "--do", ";".join(steps))
            if ghcheck.succeeded(r, f"{w}x{h} window"):
                want = expected(m, w, h, (1000, 1000), "h", (0, 0), steps)
                ghcheck.check(r.stdout.splitlines() == want, f"{w}x{h}: {r.stdout.splitlines()} against {want}")
        # Negative free space over an empty content shows no bar.
        for ext in ((0, 0), (1, 1)):
            r = ghcheck.run_text("skin-scroll", "2,2", f"{ext[0]},{ext[1]}", "--skin", skin, "--do", "size 0,0")
            if ghcheck.succeeded(r, f"a 2 x 2 window over {ext}"):
                want = expected(m, 2, 2, ext, "hv", (0, 0), ["size 0,0"])
                ghcheck.check(r.stdout.splitlines() == want, f"2x2 over {ext}: {r.stdout.splitlines()} against {want}")
    ghcheck.finish()


main()
