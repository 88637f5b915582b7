"""ghtool gc-render: a caption-face button with an empty caption, in states 0
to 3 and disabled, equals on every pixel the caption face composed here from
the pieces of a controls skin written by this check and cropped from djpeg's
decode of its image; a gradient track bar equals its gradient rows, the rail's
caps and stretched column and the thumb at the mapped x, all from this
check's own rail and thumb pictures; a plain one shows the white background."""
import subprocess

import numpy as np
from PIL import Image

import ghcheck
from ghcheck import check

PIECES = {  # name: (w, h, x, y) in the skin image
    "BtnTopLeft": (4, 4, 0, 0), "BtnTopRight": (4, 4, 8, 0), "BtnBottomLeft": (4, 4, 16, 0),
    "BtnBottomRight": (4, 4, 24, 0), "BtnGrdLeft": (4, 1, 0, 8), "BtnGrdRight": (4, 1, 8, 8),
    "BtnGrdTop": (1, 2, 16, 8), "BtnGrdBottom": (1, 2, 24, 8),
}

# (top, bottom) of the interior gradient by state; disabled first.
GRADIENTS = {
    "disabled": ((255, 255, 255), (255, 255, 255)),
    0: ((255, 255, 255), (198, 202, 219)),
    1: ((255, 255, 255), (218, 222, 239)),
    2: ((168, 172, 189), (245, 245, 245)),
    3: ((168, 172, 189), (245, 245, 245)),
}


def trunc_div(n, d):
    """C's integer division, truncating toward zero."""
    q = np.abs(n) // abs(d)
    return np.where((n < 0) != (d < 0), -q, q)


def caption_face(skin, w, h, top, bottom):
    out = np.zeros((h, w, 3), np.int64)

    def piece(name):
        pw, ph, x, y = PIECES[name]
        return skin[y:y + ph, x:x + pw].astype(np.int64)

    out[0:4, 0:4] = piece("BtnTopLeft")
    out[0:4, w - 4:w] = piece("BtnTopRight")
    out[h - 4:h, 0:4] = piece("BtnBottomLeft")
    out[h - 4:h, w - 4:w] = piece("BtnBottomRight")
    left, right, topstrip, bottomstrip = (piece(n) for n in ("BtnGrdLeft", "BtnGrdRight", "BtnGrdTop", "BtnGrdBottom"))
    for i in range(4):
        out[4:h - 4, i] = left[0, i]
        out[4:h - 4, w - 4 + i] = right[0, i]
    for j in range(2):
        out[j, 4:w - 4] = topstrip[j, 0]
        out[h - 2 + j, 4:w - 4] = bottomstrip[j, 0]
    # GColor::interpolate over [2, h - 2] in 16-bit channels; the fill takes
    # the high byte.
    a = np.array(top, np.int64) << 8
    b = np.array(bottom, np.int64) << 8
    for y in range(2, h - 2):
        c = (a + trunc_div((b - a) * (y - 2), h - 4)) & 0xFFFF
        out[y, 4:w - 4] = c >> 8
    return out


def png(path):
    return np.asarray(Image.open(path).convert("RGB"), np.int64)


with ghcheck.scratch() as tmp:
    rng = np.random.default_rng(67)
    art = rng.integers(0, 256, (16, 32, 3), dtype=np.uint8)
    image = tmp("controls.jpg")
    Image.fromarray(art).save(image, quality=90)
    desc = tmp("controls.skin")
    with open(desc, "w") as f:
        f.write("<General><SkinImage>controls.jpg</SkinImage></General><ButtonPhases>")
        for name, (pw, ph, x, y) in PIECES.items():
            f.write(f"<{name}>({pw},{ph}):" + f"({x},{y})" * 5 + f"</{name}>")
        f.write("</ButtonPhases>")
    decoded = subprocess.run(["djpeg", "-pnm", image], capture_output=True, check=True).stdout
    with open(tmp("controls.ppm"), "wb") as f:
        f.write(decoded)
    skin = ghcheck.read_pnm(tmp("controls.ppm"))

    for w, h in ((40, 20), (9, 9), (120, 31)):
        for state in ("disabled", 0, 1, 2, 3):
            out = tmp(f"b-{w}-{state}.png")
            extra = ["--disabled", "--state", "2"] if state == "disabled" else ["--state", state]
            r = ghcheck.run("gc-render", "button", f"{w}x{h}", "--controls-skin", f"{desc},{image}", *extra, out)
            if not ghcheck.succeeded(r):
                continue
            got = png(out)
            want = caption_face(skin, w, h, *GRADIENTS[state])
            bad = np.argwhere(np.any(got != want, axis=2))
            check(got.shape == want.shape and len(bad) == 0,
                  f"button {w}x{h} state {state}: {len(bad)} pixels differ, first at {bad[:1].tolist()}")

    # A missing corner piece: nothing at all is drawn (the window's white
    # erase shows through).
    with open(tmp("partial.skin"), "w") as f:
        f.write("<General><SkinImage>controls.jpg</SkinImage></General><ButtonPhases>")
        for name, (pw, ph, x, y) in PIECES.items():
            if name != "BtnBottomRight":
                f.write(f"<{name}>({pw},{ph}):" + f"({x},{y})" * 5 + f"</{name}>")
        f.write("</ButtonPhases>")
    out = tmp("partial.png")
    if ghcheck.succeeded(ghcheck.run("gc-render", "button", "40x20", "--controls-skin",
                                     f"{tmp('partial.skin')},{image}", out)):
        got = png(out)
        check(not np.any(np.all(got[0:4, 0:4] == skin[0:4, 0:4].astype(np.int64), axis=2)),
              "a caption face without all four corners drew its top-left corner")

    # The track bar from the check's own rail (14 x 5) and thumb (13 x 14).
    rail = rng.integers(0, 256, (5, 14, 3), dtype=np.uint8)
    thumb = rng.integers(0, 256, (14, 13, 3), dtype=np.uint8)
    Image.fromarray(rail).save(tmp("rail.png"))
    Image.fromarray(thumb).save(tmp("thumb.png"))
    for w, h, lo, hi, pos, gradient in ((121, 18, 0, 255, 128, True), (60, 18, 0, 100, 100, True),
                                         (14, 20, 0, 10, 3, True), (80, 18, -50, 50, -20, False)):
        out = tmp(f"t-{w}.png")
        r = ghcheck.run("gc-render", "trackbar", f"{w}x{h}", "--range", f"{lo},{hi}", "--pos", pos,
                        *(["--gradient"] if gradient else []), "--rail", tmp("rail.png"),
                        "--thumb", tmp("thumb.png"), out, text=True)
        if not ghcheck.succeeded(r):
            continue
        want = np.zeros((h, w, 3), np.int64)
        for i in range(h):
            if gradient:
                want[i] = [254 + int(trunc_div(i * (end - 254), h - 1)) for end in (219, 222, 229)]
            else:
                want[i] = 255
        want[7:12, 0:7] = rail[:, 0:7]
        x = 7
        while x < w - 7:
            want[7:12, x] = rail[:, 6]
            x += 1
        want[7:12, x:x + 7] = rail[:, 7:14][:, :max(0, min(7, w - x))]
        tx = (pos - lo) * (w - 13) // (hi - lo)
        want[2:16, tx:tx + 13] = thumb[:min(14, h - 2)]
        check(r.stdout.strip() == f"thumb={tx}", f"track bar {w}: {r.stdout.strip()}, thumb={tx} wanted")
        got = png(out)
        bad = np.argwhere(np.any(got != want, axis=2))
        check(len(bad) == 0, f"track bar {w}x{h}: {len(bad)} pixels differ, first at {bad[:1].tolist()}")

ghcheck.finish()
