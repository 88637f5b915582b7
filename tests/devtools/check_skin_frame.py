"""ghtool skin-frame, skin-hit and skin-drive against transcriptions made
here: the frame of a dialog and of a resizable window, active and inactive,
painted from a skin whose every piece is cut from a random image, equals on
every frame pixel the painting order (title bar with its gradient rows, logo
and title buttons; the four edges as stripes of the pieces' first column or
row; the corners over them) over the pieces cropped from the djpeg decode of
that image, with alpha 0 at exactly the four corner pixels of the rounded
region; a maximized picture window has no frame and no region; the hit test
answers the zone table; mouse drags move and resize the window as the frame
rules say."""
import os

import numpy as np
from PIL import Image

import ghcheck

IMG_W, IMG_H = 160, 128
BL, BT, BR, BB = 3, 4, 5, 2
TITLE_H = 18
GAP, OFFSET_TOP, OFFSET_RIGHT = 3, 5, 4
LOGO_Y = 2

# name: (w, h, active position, inactive position)
BORDER = {
    "TopLeft": (6, 22, (0, 0), (0, 64)), "TopRight": (7, 23, (8, 0), (8, 64)),
    "BottomLeft": (5, 4, (16, 0), (16, 64)), "BottomRight": (5, 5, (24, 0), (24, 64)),
    "Left": (3, 1, (32, 0), (32, 64)), "Right": (5, 1, (40, 0), (40, 64)),
    "Top": (1, 4, (48, 0), (48, 64)), "Bottom": (1, 2, (56, 0), (56, 64)),
    "GradientTitleBar": (1, 18, (64, 0), (64, 64)), "Logo": (12, 10, (72, 0), (72, 64)),
}
# name: (w, h, normal position); the other phases sit beside it
BUTTONS = {"Close": (9, 8, (0, 40)), "Maximize": (9, 8, (48, 40)), "Restore": (9, 8, (96, 40)),
           "Minimize": (9, 8, (0, 100))}


def descriptor():
    border = "".join(f"<{n}>({w},{h}):({a[0]},{a[1]})({i[0]},{i[1]})</{n}>" for n, (w, h, a, i) in BORDER.items())
    buttons = "".join(
        f"<{n}>({w},{h}):" + "".join(f"({x + 10 * k},{y})" for k in range(5)) + f"</{n}>"
        for n, (w, h, (x, y)) in BUTTONS.items())
    return (f"<General><SkinImage>skin.jpg</SkinImage></General>\n"
            f"<ButtonPhases>{buttons}</ButtonPhases>\n<BorderPhases>{border}</BorderPhases>\n"
            f'<BorderSize Left="{BL}" Top="{BT}" Right="{BR}" Bottom="{BB}"/>\n'
            f'<TitleBar Height="{TITLE_H}" ButtonGap="{GAP}" ButtonOffsetTop="{OFFSET_TOP}" '
            f'ButtonOffsetRight="{OFFSET_RIGHT}"><Caption Show="FALSE"/><Logo OffsetY="{LOGO_Y}"/></TitleBar>\n')


def crop(ref, x, y, w, h):
    return ref[y:y + h, x:x + w].astype(int)


def paste(target, piece, x, y):
    """piece into target at (x, y), clipped to target."""
    th, tw = target.shape[:2]
    ph, pw = piece.shape[:2]
    x0, y0, x1, y1 = max(0, x), max(0, y), min(tw, x + pw), min(th, y + ph)
    if x1 > x0 and y1 > y0:
        target[y0:y1, x0:x1] = piece[y0 - y:y1 - y, x0 - x:x1 - x]


def fill(target, x0, y0, x1, y1, colour):
    th, tw = target.shape[:2]
    x0, y0, x1, y1 = max(0, x0), max(0, y0), min(tw, x1), min(th, y1)
    if x1 > x0 and y1 > y0:
        target[y0:y1, x0:x1] = colour


def expected_frame(ref, w, h, active, buttons):
    """The window as the frame painting leaves it; -1 where nothing paints."""
    v = 2 if active else 3
    piece = {n: crop(ref, *p[v], p[0], p[1]) for n, p in BORDER.items()}
    logo = crop(ref, *BORDER["Logo"][2], 12, 10)
    out = np.full((h, w, 3), -1, int)
    tlw, trw = BORDER["TopLeft"][0], BORDER["TopRight"][0]
    tw = max(0, w - tlw - trw)
    # Title bar: gradient rows, logo (always active) at x 0, the buttons.
    bar = np.full((TITLE_H, tw, 3), -1, int)
    g = piece["GradientTitleBar"]
    for r in range(g.shape[0]):
        fill(bar, 0, r, tw, r + 1, g[r, 0])
    paste(bar, logo, 0, LOGO_Y)
    tb = BUTTONS["Close"][0]
    step = tb + GAP
    x0 = w - OFFSET_RIGHT - step
    places = {"Close": x0, "Maximize": x0 - step, "Minimize": x0 - 2 * step}
    for name in buttons:
        bw, bh, (bx, by) = BUTTONS[name]
        paste(bar, crop(ref, bx, by, bw, bh), places[name] - tlw, OFFSET_TOP - BT)
    paste(out, bar, tlw, BT)
    # Edges as stripes, then the corners.
    for c in range(piece["Left"].shape[1]):
        fill(out, c, piece["TopLeft"].shape[0], c + 1, h - BB, piece["Left"][0, c])
    for r in range(piece["Top"].shape[0]):
        fill(out, BL, r, w - BR, r + 1, piece["Top"][r, 0])
    for c in range(piece["Right"].shape[1]):
        fill(out, w - BR + c, piece["TopRight"].shape[0], w - BR + c + 1, h - BB, piece["Right"][0, c])
    for r in range(piece["Bottom"].shape[0]):
        fill(out, BL, h - BB + r, w - BR, h - BB + r + 1, piece["Bottom"][r, 0])
    paste(out, piece["TopLeft"], 0, 0)
    paste(out, piece["TopRight"], w - trw, 0)
    paste(out, piece["BottomLeft"], 0, h - piece["BottomLeft"].shape[0])
    paste(out, piece["BottomRight"], w - piece["BottomRight"].shape[1], h - piece["BottomRight"].shape[0])
    return out


def check_frames(s, ref, skin):
    w, h = 150, 96
    insets = (BL, BT + TITLE_H, BR, BB)
    for cls, buttons in (("dialog", ["Close"]), ("resize", ["Close", "Maximize"])):
        for active in (True, False):
            name = f"{cls} {'active' if active else 'inactive'}"
            png = s(f"{cls}-{active}.png")
            args = ["skin-frame", cls, f"{w}x{h}", "--skin", skin, png] + ([] if active else ["--inactive"])
            out = ghcheck.output(*args)
            ghcheck.check(f"insets={','.join(map(str, insets))}" in out, f"{name}: {out.strip()}")
            got = np.asarray(Image.open(png).convert("RGBA")).astype(int)
            if not ghcheck.check(got.shape == (h, w, 4), f"{name}: shot {got.shape}"):
                continue
            want = expected_frame(ref, w, h, active, buttons)
            frame = np.ones((h, w), bool)
            frame[insets[1]:h - insets[3], insets[0]:w - insets[2]] = False
            frame &= got[..., 3] == 255
            painted = frame & (want[..., 0] >= 0)
            ghcheck.check(painted.sum() == frame.sum(), f"{name}: the transcription leaves frame pixels unpainted")
            bad = painted & np.any(got[..., :3] != want, axis=-1)
            ghcheck.check(not bad.any(), f"{name}: {bad.sum()} frame pixels differ, first at "
                          f"{np.argwhere(bad)[:3].tolist()}")
            outside = np.argwhere(got[..., 3] == 0).tolist()
            ghcheck.check(sorted(outside) == [[0, 0], [0, w - 1], [h - 1, 0], [h - 1, w - 1]],
                          f"{name}: pixels outside the region {outside[:8]}")
    # A maximized picture window: no frame, no region.
    out = ghcheck.output("skin-frame", "picframe", "120x80", "--maximize", "--skin", skin, s("pic.png"))
    ghcheck.check("insets=0,0,0,0" in out and "region=0" in out, f"maximized picture window: {out.strip()}")
    pic = np.asarray(Image.open(s("pic.png")).convert("RGBA"))
    ghcheck.check(pic.shape[:2] == (80, 120) and (pic[..., 3] == 255).all(), "maximized picture window: alpha")


def check_built_in(s):
    """Without --skin the windows wear the built-in skins: the same shot as
    with the exported descriptor and image of slots 1 and 2 given as files."""
    for slot, cls in ((1, "main"), (2, "picframe")):
        folder = s(f"export-{slot}")
        os.mkdir(folder)
        names = ghcheck.output("skin-export", str(slot), folder).split()
        if not ghcheck.check(len(names) == 2, f"skin-export {slot}: {names}"):
            continue
        files = f"{os.path.join(folder, names[0])},{os.path.join(folder, names[1])}"
        shots = []
        for tag, extra in (("built-in", []), ("file", ["--skin", files])):
            png = s(f"{cls}-{tag}.png")
            out = ghcheck.output("skin-frame", cls, "240x160", *extra, png)
            shots.append((out, np.asarray(Image.open(png).convert("RGBA"))))
        ghcheck.check(shots[0][0] == shots[1][0], f"{cls}: built-in {shots[0][0]!r}, file {shots[1][0]!r}")
        ghcheck.check(shots[0][1].shape == (160, 240, 4) and np.array_equal(shots[0][1], shots[1][1]),
                      f"{cls}: the built-in skin's shot differs from the exported skin's")


HIT = {1: "HTTOPLEFT", 2: "HTLEFT", 3: "HTTOP", 4: "HTTOPRIGHT", 5: "HTRIGHT", 6: "HTBOTTOMRIGHT", 7: "HTBOTTOM",
       8: "HTBOTTOMLEFT", 9: "HTCLIENT", 18: "HTCAPTION", 19: "HTMENU"}


def zone_of(x, y, w, h, frameless=False, menu=0):
    """The zone table for a window without scroll bars."""
    bl, bt, br, bb = (0, 0, 0, 0) if frameless else (BL, BT, BR, BB)
    col = "L" if x < bl else "C" if x < w - br else "R"
    if not frameless and y < bt:
        row = "T"
    elif not frameless and y < bt + TITLE_H:
        row = "Ti"
    elif not frameless and menu and y < bt + TITLE_H + menu:
        row = "M"
    elif y < h - bb:
        row = "C"
    else:
        row = "B"
    table = {"L": {"T": 1, "Ti": 2, "M": 2, "C": 2, "B": 8},
             "C": {"T": 3, "Ti": 18, "M": 19, "C": 9, "B": 7},
             "R": {"T": 4, "Ti": 5, "M": 5, "C": 5, "B": 6}}
    return table[col][row]


def check_hits(skin):
    w, h = 90, 60
    xs = sorted({0, 1, 2, 3, 4, 5, 20, w - 6, w - 5, w - 4, w - 1, w // 2})
    ys = sorted({0, 1, 3, 4, 5, 10, BT + TITLE_H - 1, BT + TITLE_H, 40, h - 3, h - 2, h - 1})
    probes = [f"{x},{y}" for y in ys for x in xs]
    for cls, resizable, menu in (("dialog", False, 0), ("resize", True, 0), ("main", True, 16)):
        lines = ghcheck.output("skin-hit", cls, f"{w}x{h}", "--skin", skin, *probes).splitlines()[1:]
        got = dict(line.split(" ", 1) for line in lines)
        for p in probes:
            x, y = map(int, p.split(","))
            z = zone_of(x, y, w, h, menu=menu)
            name = HIT[z] if resizable or not 1 <= z <= 8 else "HTBORDER"
            ghcheck.check(got.get(p) == f"zone={z} hit={name}", f"{cls} {p}: {got.get(p)} against zone={z} hit={name}")
    # Maximized and resizable: the sizing zones are recorded but answer HTBORDER.
    lines = ghcheck.output("skin-hit", "resize", f"{w}x{h}", "--maximize", "--skin", skin, "0,0", "1,40", "60,1",
                           "60,10", "60,50").splitlines()
    ghcheck.check(lines[1:] == ["0,0 zone=1 hit=HTBORDER", "1,40 zone=2 hit=HTBORDER", "60,1 zone=3 hit=HTBORDER",
                                "60,10 zone=18 hit=HTCAPTION", "60,50 zone=9 hit=HTCLIENT"],
                  f"maximized resizable window: {lines}")
    # A maximized picture window is frameless: client everywhere.
    lines = ghcheck.output("skin-hit", "picframe", f"{w}x{h}", "--maximize", "--skin", skin, "0,0", "2,10",
                           "89,59").splitlines()
    ghcheck.check(lines[1:] == ["0,0 zone=9 hit=HTCLIENT", "2,10 zone=9 hit=HTCLIENT", "89,59 zone=9 hit=HTCLIENT"],
                  f"maximized picture window: {lines}")


def drive(cls, bounds, steps, skin):
    lines = ghcheck.output("skin-drive", cls, bounds, steps, "--skin", skin).splitlines()
    wa = tuple(map(int, lines[0].split("=")[1].split(",")))
    return wa, [tuple(int(v) for v in line.split()[0][7:].split(",")) + (int(line.split("state=")[1]),)
                for line in lines[1:]]


def check_drives(skin):
    L, T, W, H = 300, 200, 200, 150
    bounds = f"{L},{T},{W},{H}"
    # Left edge dragged past the right edge: the width stops at 0 and so
    # does the left edge; back and forth follows the pointer.
    wa, got = drive("resize", bounds, f"press 1,75; move {L + 51},{T + 75}; move {L + 400},{T + 75}; "
                    f"move {L + 700},{T + 75}; move {L + 101},{T + 75}; release", skin)
    want = [(L, T, W, H, 0), (L + 50, T, W - 50, H, 0), (L + W, T, 0, H, 0), (L + W, T, 0, H, 0),
            (L + 100, T, W - 100, H, 0), (L + 100, T, W - 100, H, 0)]
    ghcheck.check(got == want, f"left-edge resize: {got} against {want}")
    # Bottom-right corner: the size follows by the pointer's way.
    _, got = drive("resize", bounds, f"press {W - 2},{H - 2}; move {L + W + 18},{T + H - 12}; release", skin)
    ghcheck.check(got[1][:4] == (L, T, W + 20, H - 10), f"corner resize: {got}")
    # Title drag moves by the pointer's way; a dialog's border resizes nothing.
    _, got = drive("dialog", bounds, f"press 50,10; move {L + 50 + 31},{T + 10 - 17}; move {L + 50 + 40},{T + 10};"
                   f" release; press 1,75; move {L + 300},{T + 75}; release", skin)
    ghcheck.check(got[1][:2] == (L + 31, T - 17) and got[2][:2] == (L + 40, T), f"title drag: {got}")
    ghcheck.check(got[5][:4] == (L + 40, T, W, H), f"dialog border drag: {got}")
    # The scroll form's title does not move it.
    _, got = drive("scroll", bounds, f"press 50,10; move {L + 150},{T + 60}; release", skin)
    ghcheck.check(all(g[:4] == (L, T, W, H) for g in got), f"scroll form title drag: {got}")
    # Maximize button, no move while maximized, restore button, caption
    # double clicks: the work area and back to the saved bounds.
    work = (wa[0], wa[1], wa[2] - wa[0], wa[3] - wa[1])
    step = BUTTONS["Close"][0] + GAP
    max_x = W - OFFSET_RIGHT - 2 * step + 2
    rest_x = work[2] - OFFSET_RIGHT - 2 * step + 2
    _, got = drive("resize", bounds, f"press {max_x},{OFFSET_TOP + 2}; release; press 50,10; move 400,300; "
                   f"release; press {rest_x},{OFFSET_TOP + 2}; release; dbl 50,10; dbl 50,10; state 1; state 0",
                   skin)
    want = [(L, T, W, H, 0), work + (1,), work + (1,), work + (1,), work + (1,), work + (1,), (L, T, W, H, 0),
            work + (1,), (L, T, W, H, 0), work + (1,), (L, T, W, H, 0)]
    ghcheck.check(got == want, f"maximize and restore: {got} against {want}")
    # A dialog's caption double click does not maximize.
    _, got = drive("dialog", bounds, "dbl 50,10", skin)
    ghcheck.check(got[0][:4] == (L, T, W, H), f"dialog double click: {got}")


def main():
    rnd = np.random.default_rng(6501)
    with ghcheck.scratch() as s:
        Image.fromarray(rnd.integers(0, 256, (IMG_H, IMG_W, 3), dtype=np.uint8)).save(
            s("skin.jpg"), quality=95, subsampling=0)
        with open(s("skin.skin"), "w") as f:
            f.write(descriptor())
        with open(s("reference.ppm"), "wb") as f:
            f.write(ghcheck.tool("djpeg", "-pnm", s("skin.jpg")))
        ref = ghcheck.read_pnm(s("reference.ppm"))
        skin = f"{s('skin.skin')},{s('skin.jpg')}"
        check_frames(s, ref, skin)
        check_hits(skin)
        check_drives(skin)
        check_built_in(s)
    ghcheck.finish()


main()
