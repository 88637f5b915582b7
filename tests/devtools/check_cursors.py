"""The shipped tool cursors: every cursor of the main window's table but the
text cursor loads through the cursor registry (the text cursor's code loads
nothing), and the art is drawn as the program shows it: 32 x 32, black
strokes fully ringed by white, nothing else opaque, the hot spot inside."""
import os
import subprocess

import numpy as np
from PIL import Image

import ghcheck

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GENERATOR = os.path.join(ROOT, "devtools", "gen_cursors.py")
ART = os.path.join(ROOT, "resources", "cursors", "cursors.txt")
RESOURCES = os.path.join(ROOT, "resources", "resources.txt")

# The main window's registrations: code 2 stays free, code 6 names a cursor
# the program does not carry.
TABLE = {1: "CUR_MAGNIFY", 3: "CUR_SKEWHORZ", 4: "CUR_SKEWVERT", 5: "CUR_COLORPICKER", 6: "CUR_TEXT",
         7: "CUR_GRADIENTFILL", 8: "CUR_CROP", 9: "CUR_FILL", 10: "CUR_HORIZON", 11: "CUR_WHITEBALANCE",
         12: "CUR_ROTATE_N", 13: "CUR_ROTATE_NE", 14: "CUR_ROTATE_E", 15: "CUR_ROTATE_SE", 16: "CUR_ROTATE_S",
         17: "CUR_ROTATE_SW", 18: "CUR_ROTATE_W", 19: "CUR_ROTATE_NW", 20: "CUR_ALTERNATE_CURSOR",
         21: "CUR_ALTERNATE_CURSOR_REFPOINT"}


def hot_spots(resources_txt):
    spots = {}
    with open(resources_txt) as f:
        for line in f:
            fields = line.split()
            if len(fields) == 5 and fields[1] == "CURSOR" and fields[2].startswith("@cursors/"):
                spots[fields[0]] = (int(fields[3]), int(fields[4]))
    return spots


def check_loading():
    args = []
    for code, name in TABLE.items():
        args += ["--register", f"{code}={name}"]
    result = ghcheck.run_text("gc-cursor", *range(1, 22), *args)
    if not ghcheck.succeeded(result):
        return
    lines = result.stdout.splitlines()
    ghcheck.check(lines[:20] == [f"register {code} 1" for code in TABLE], f"registrations: {lines[:20]}")
    want = [f"{code} {0 if code in (2, 6) else 1}" for code in range(1, 22)]
    ghcheck.check(lines[20:] == want, f"cursors shown: {lines[20:]}")


def check_art(folder):
    spots = hot_spots(RESOURCES)
    shipped = sorted(name for name in TABLE.values() if name != "CUR_TEXT")
    ghcheck.check(sorted(spots) == shipped, f"listed cursors: {sorted(spots)}")
    ghcheck.check(sorted(f[:-4] for f in os.listdir(folder) if f.endswith(".png") and f.startswith("CUR_"))
                  == shipped, f"drawn cursors: {sorted(os.listdir(folder))}")
    for name in shipped:
        path = os.path.join(folder, name + ".png")
        if not os.path.exists(path):
            continue
        image = Image.open(path)
        if not ghcheck.check(image.size == (32, 32) and image.mode == "RGBA", f"{name}: {image.size} {image.mode}"):
            continue
        px = np.asarray(image).astype(int)
        alpha = px[:, :, 3]
        black = (alpha == 255) & (px[:, :, :3].sum(axis=2) == 0)
        white = (alpha == 255) & (px[:, :, :3].sum(axis=2) == 765)
        ghcheck.check(np.all(black | white | (alpha == 0)), f"{name}: pixels other than black, white, clear")
        ghcheck.check(black.sum() > 20, f"{name}: {black.sum()} black pixels")
        padded = np.pad(black, 1)
        near_black = np.zeros_like(black)
        ring = np.ones_like(black)
        opaque = np.pad(alpha == 255, 1)
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                near_black |= padded[1 + dy:33 + dy, 1 + dx:33 + dx]
                ring &= opaque[1 + dy:33 + dy, 1 + dx:33 + dx] | ~black
        ghcheck.check(np.all(ring), f"{name}: a black pixel touches a clear one")
        ghcheck.check(np.all(near_black[white]), f"{name}: a white pixel away from the strokes")
        ghcheck.check(not black[0, :].any() and not black[-1, :].any() and not black[:, 0].any()
                      and not black[:, -1].any(), f"{name}: black on the picture's edge")
        hx, hy = spots.get(name, (-1, -1))
        ys, xs = np.nonzero(alpha)
        ghcheck.check(xs.min() <= hx <= xs.max() and ys.min() <= hy <= ys.max(),
                      f"{name}: hot spot {hx},{hy} outside the drawing")


def check_pictures(folder):
    """The object manager's eyes: 16 x 8, black strokes on opaque white, the
    open eye and the closed one different."""
    eyes = []
    for name in ("BMP_EYE_VISIBLE", "BMP_EYE_HIDDEN"):
        image = Image.open(os.path.join(folder, name + ".png"))
        if not ghcheck.check(image.size == (16, 8) and image.mode == "RGBA", f"{name}: {image.size} {image.mode}"):
            return
        px = np.asarray(image).astype(int)
        grey = px[:, :, :3].sum(axis=2)
        ghcheck.check(np.all(px[:, :, 3] == 255) and np.all((grey == 0) | (grey == 765)),
                      f"{name}: not black on opaque white")
        ghcheck.check(8 <= (grey == 0).sum() <= 80, f"{name}: {(grey == 0).sum()} black pixels")
        eyes.append(grey)
    ghcheck.check(not np.array_equal(eyes[0], eyes[1]), "the two eyes are the same picture")


def check_drift(folder):
    # A list whose hot spot differs from the art's stops the build.
    with open(RESOURCES) as f:
        text = f.read()
    changed = os.path.join(folder, "resources.txt")
    with open(changed, "w") as f:
        f.write(text.replace("CUR_CROP.png 8 8", "CUR_CROP.png 9 8"))
    result = subprocess.run(["/usr/bin/python3", GENERATOR, ART, os.path.join(folder, "drift"),
                             "--resources", changed], capture_output=True, text=True)
    ghcheck.check(result.returncode == 1 and "CUR_CROP" in result.stderr, f"drifted list: {result.stderr}")


def main():
    check_loading()
    with ghcheck.scratch() as folder:
        out = os.path.join(folder, "cursors")
        result = subprocess.run(["/usr/bin/python3", GENERATOR, ART, out, "--resources", RESOURCES],
                                capture_output=True, text=True)
        if ghcheck.check(result.returncode == 0, f"gen_cursors: {result.stderr}"):
            check_art(out)
            check_pictures(out)
        check_drift(folder)
    ghcheck.finish()


main()
