"""The pictures a person sees at the first start: build/app/glimmerhaus started
headless as setup.sh starts it leaves a desktop image on which every tool
button of the tools bar and every button of the main window's bars shows
one of its skin faces pixel for pixel, each at a place of its own (the
tools in one column); and the normal faces of the tool buttons differ from
each other by more than a JPEG's error, so no two tools show the same
picture."""
import math
import os
import shutil
import subprocess

import numpy as np
from PIL import Image

import ghcheck
from ghcheck import check

PROGRAM = os.path.join(ghcheck.APP_FOLDER, "glimmerhaus")
TOOLS_SLOT, MAIN_SLOT = 11, 8
TOOL_BUTTONS = ["Mover", "Zoom", "SelRect", "SelLasso", "SelPaint", "MagicWand", "Crop", "Horizon", "Text", "RedEyes",
                "Smooth", "Sharpen", "Clone", "FloodFill", "Gradient", "Paint", "Pen", "Pipette"]
MAIN_BUTTONS = ["New", "Open", "FileBrowser", "Save", "Print", "Undo", "Redo", "PicBrowser", "LayerWin", "OneClick",
                "FxBrCtr", "FxGamma", "FxRGB", "AutoContrast", "AutoColor", "WhiteBalance", "Warp", "Viredev",
                "FxBrowser", "Zoom100", "ZoomFit"]
# Two faces this close show the same picture (over the same face, JPEG error
# keeps them above 30 dB; the tools' pictures stay below 20 dB).
MAX_LIKENESS_DB = 24.0


def phases(s, slot):
    """name to the list of its phase bitmaps (numpy RGB), cut from the skin."""
    out = s(f"export{slot}")
    exported = ghcheck.run_text("skin-export", slot, out)
    if not ghcheck.succeeded(exported):
        return {}
    desc, image = exported.stdout.split()
    pieces = s(f"pieces{slot}")
    if not ghcheck.succeeded(ghcheck.run_text("skin-pieces", os.path.join(out, desc), os.path.join(out, image),
                                              pieces)):
        return {}
    found = {}
    for f in sorted(os.listdir(pieces)):
        kind, _, rest = f[:-4].partition("-")
        if kind == "phases":
            name, _, index = rest.rpartition("-")
            found.setdefault(name, []).append((int(index), np.asarray(Image.open(os.path.join(pieces, f))
                                                                      .convert("RGB"))))
    return {name: [a for _, a in sorted(items)] for name, items in found.items()}


def places(screen, face):
    """Every (x, y) where the screen shows face exactly."""
    h, w = face.shape[:2]
    sh, sw = screen.shape[:2]
    hits = np.argwhere(np.all(screen[: sh - h + 1, : sw - w + 1] == face[0, 0], axis=2))
    return [(int(x), int(y)) for y, x in hits if np.array_equal(screen[y:y + h, x:x + w], face)]


def psnr(a, b):
    mse = float(np.mean((a.astype(np.int64) - b.astype(np.int64)) ** 2))
    return 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)


def main():
    with ghcheck.scratch() as s:
        folder = ghcheck.program_folder(s("program"))
        shutil.copy2(PROGRAM, os.path.join(folder, "glimmerhaus"))
        shot = s("first-start.png")
        env = dict(os.environ, GLIMMERHAUS_DISPLAY="headless", GLIMMERHAUS_SESSION=f"pictures{os.getpid()}",
                   GLIMMERHAUS_SHOT=shot, GLIMMERHAUS_QUIT_AFTER="0", TMPDIR=s(""))
        result = subprocess.run([os.path.join(folder, "glimmerhaus")], capture_output=True, text=True, env=env,
                                timeout=120)
        if not check(result.returncode == 0 and os.path.exists(shot),
                     f"the first start: exit {result.returncode}, {result.stderr.strip()!r}"):
            ghcheck.finish()
            return
        screen = np.asarray(Image.open(shot).convert("RGB"))
        tools, bars = phases(s, TOOLS_SLOT), phases(s, MAIN_SLOT)
        found = {}
        for skin, names in ((tools, TOOL_BUTTONS), (bars, MAIN_BUTTONS)):
            for name in names:
                if check(name in skin, f"no phases {name} in the skin"):
                    found[name] = sorted({p for face in skin[name] for p in places(screen, face)})
        # The tools stand in one column; the tool parameter bar shows the
        # current tool's face once more, outside it.
        xs = [x for name in TOOL_BUTTONS for x, _ in found.get(name, [])]
        column = max(set(xs), key=xs.count) if xs else None
        taken = {}
        for name in TOOL_BUTTONS + MAIN_BUTTONS:
            where = found.get(name, [])
            if name in TOOL_BUTTONS:
                where = [p for p in where if p[0] == column]
            if check(len(where) == 1, f"{name} shows its face at {where or 'no place'} on the first screen"):
                check(where[0] not in taken, f"{name} at {where[0]}, where {taken.get(where[0])} is")
                taken[where[0]] = name
        for i, a in enumerate(TOOL_BUTTONS):
            for b in TOOL_BUTTONS[i + 1:]:
                if a in tools and b in tools:
                    likeness = psnr(tools[a][0], tools[b][0])
                    check(likeness < MAX_LIKENESS_DB, f"the tools {a} and {b} look alike ({likeness:.1f} dB)")
    ghcheck.finish()


main()
