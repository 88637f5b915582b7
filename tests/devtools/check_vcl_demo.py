"""ghtool vcl-demo: the key route of a built form (a control that takes the
arrows itself, a shortcut that swallows its character, typed letters), tab
order, a modal answer, the close query and caFree; a click on the windowless
control reaches it, and the shot shows it where it was placed."""
import os

import numpy as np

import ghcheck
from ghcheck import check


def lines(script, *extra):
    r = ghcheck.run_text("vcl-demo", "--script", script, *extra)
    ghcheck.succeeded(r)
    return r.stdout.splitlines()


def in_order(out, wanted):
    pos = -1
    for w in wanted:
        try:
            pos = out.index(w, pos + 1)
        except ValueError:
            return False
    return True


out = lines("tab; key Left; key ctrl+C; key A; modal; answer 6; close")
check(in_order(out, ["CN_KEYDOWN Left", "OnShortCut ctrl+C handled=1", "OnKeyPress 97 Pad", "ModalResult=6",
                     "OnCloseQuery", "OnClose caFree"]), f"done script: {out}")
check(not any(l.startswith("OnShortCut Left") for l in out), f"arrow reached OnShortCut: {out}")
check(not any(l.startswith("OnKeyPress 3 ") for l in out), f"ctrl+C typed a character: {out}")
check(in_order(out, ["OnEnter Field", "OnEnter Pad", "CN_KEYDOWN Left"]), f"tab order: {out}")

# Shift types the capital; tab twice comes back to the first control.
out = lines("key shift+B; tab; tab; key x")
check(in_order(out, ["OnKeyPress 66 Field", "OnEnter Pad", "OnEnter Field", "OnKeyPress 120 Field"]),
      f"shift and tab round: {out}")

with ghcheck.scratch() as tmp:
    shot = os.path.join(tmp, "demo.ppm")
    out = lines("click 170,60", "--shot", shot)
    check("OnClick Marker" in out, f"click on the graphic control: {out}")
    check(not any(l.startswith("OnClose") for l in out), f"closed without a close step: {out}")
    data = open(shot, "rb").read()
    header = data.split(b"\n", 3)
    w, h = map(int, header[1].split())
    img = np.frombuffer(header[3], dtype=np.uint8).reshape(h, w, 3)
    # The shot is the form's window, frame included.
    red = np.all(img == [255, 0, 0], axis=2)
    ys, xs = np.nonzero(red)
    check(len(xs) == 40 * 40, f"marker pixels: {len(xs)}")
    if len(xs):
        check(xs.max() - xs.min() == 39 and ys.max() - ys.min() == 39, "marker not 40 by 40")

check(ghcheck.run("vcl-demo", "--script", "key nosuchkey").returncode != 0, "unknown key accepted")
check(ghcheck.run("vcl-demo", "--script", "answer 3").returncode != 0, "answer without modal accepted")
check(ghcheck.run("vcl-demo", "--script", "close; tab").returncode != 0, "step after close accepted")
ghcheck.finish()
