"""ghtool desk-demo on the headless desktop: two runs give the same shot byte
for byte; on a 320 x 240 screen without windows a 3 x 2 BMP wallpaper is
tiled, centred and stretched over the work area as a numpy transcription
places it; the bottom 30 rows are the task strip whatever the wallpaper;
a BMP whose pixels start further on reads the same; a file that is no BMP is
refused."""
import os
import struct

import numpy as np

import ghcheck
from ghcheck import check

STRIP = 30

# The wallpaper's pixels, top row first, as (r, g, b).
PICTURE = np.array([[[255, 0, 0], [0, 255, 0], [0, 0, 255]],
                    [[255, 255, 0], [0, 255, 255], [128, 64, 32]]], np.uint8)


def bmp_bytes(rgb, gap=0):
    """A bottom-up 24-bit BMP of an (h, w, 3) array; gap bytes between the
    header and the pixels (the file header's offset says where they start)."""
    h, w, _ = rgb.shape
    stride = (w * 3 + 3) // 4 * 4
    rows = b""
    for y in range(h - 1, -1, -1):
        row = rgb[y][:, ::-1].tobytes()  # B, G, R
        rows += row + b"\0" * (stride - len(row))
    offset = 14 + 40 + gap
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    head = b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset)
    return head + info + b"\xee" * gap + rows


def expected(style, background, width, height):
    work_h = height - STRIP
    out = np.empty((work_h, width, 3), np.uint8)
    out[:] = background
    ph, pw, _ = PICTURE.shape
    if style == "tile":
        for y in range(work_h):
            for x in range(width):
                out[y, x] = PICTURE[y % ph, x % pw]
    elif style == "center":
        x0, y0 = (width - pw) // 2, (work_h - ph) // 2
        out[y0:y0 + ph, x0:x0 + pw] = PICTURE
    else:
        # Nearest sample: column d takes source column ((2d + 1) * w) div (2 * W).
        cols = [(2 * d + 1) * pw // (2 * width) for d in range(width)]
        rows = [(2 * e + 1) * ph // (2 * work_h) for e in range(work_h)]
        out = PICTURE[np.ix_(rows, cols)]
    return out


def main():
    with ghcheck.scratch() as s:
        env = dict(os.environ, XDG_DATA_HOME=s("data"), GLIMMERHAUS_DISPLAY="")
        env.pop("GLIMMERHAUS_SCREEN", None)
        # Two runs of the full demo.
        for name in ("one.ppm", "two.ppm"):
            ghcheck.succeeded(ghcheck.run("desk-demo", "--shot", s(name), env=env))
        one, two = ghcheck.read_bytes(s("one.ppm")), ghcheck.read_bytes(s("two.ppm"))
        check(len(one) == 1280 * 1024 * 3 + len(b"P6\n1280 1024\n255\n"), "the shot has the default screen size")
        check(one == two, "two headless runs give the same shot byte for byte")

        small = dict(env, GLIMMERHAUS_SCREEN="320x240")
        r = ghcheck.run("desk-demo", "--empty", "--shot", s("plain.ppm"), env=small)
        ghcheck.succeeded(r)
        check(r.stdout.decode().splitlines() == ["ready"], f"desk-demo prints ready: {r.stdout!r}")
        plain = ghcheck.read_pnm(s("plain.ppm"))
        check(plain.shape == (240, 320, 3), f"GLIMMERHAUS_SCREEN sets the size: {plain.shape}")
        background = plain[0, 0]
        check((plain[:240 - STRIP] == background).all(), "an empty desktop is one colour above the strip")

        with open(s("wall.bmp"), "wb") as f:
            f.write(bmp_bytes(PICTURE))
        with open(s("gap.bmp"), "wb") as f:
            f.write(bmp_bytes(PICTURE, gap=10))
        for style in ("tile", "center", "stretch"):
            for bmp in ("wall.bmp", "gap.bmp"):
                shot = s(f"{style}-{bmp}.ppm")
                ghcheck.succeeded(ghcheck.run("desk-demo", "--empty", "--wallpaper", s(bmp), "--style", style,
                                              "--shot", shot, env=small))
                got = ghcheck.read_pnm(shot)
                want = expected(style, background, 320, 240)
                bad = np.argwhere((got[:240 - STRIP] != want).any(axis=2))
                check(len(bad) == 0, f"{style} {bmp}: {len(bad)} pixels differ, first at {bad[:1].tolist()}")
                check((got[240 - STRIP:] == plain[240 - STRIP:]).all(), f"{style} {bmp}: the bottom rows are the strip")
        strip = plain[240 - STRIP:]
        check(not (strip == background).all(axis=2).all(), "the strip is drawn, not the desktop colour")

        with open(s("bad.bmp"), "wb") as f:
            f.write(b"BM" + b"\0" * 60)
        r = ghcheck.run("desk-demo", "--empty", "--wallpaper", s("bad.bmp"), "--style", "tile", env=small)
        check(r.returncode == 1 and b"wallpaper" in r.stderr, f"a broken BMP is refused: {r.returncode} {r.stderr!r}")
    ghcheck.finish()


main()
