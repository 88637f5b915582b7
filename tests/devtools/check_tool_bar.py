"""ghtool tool-bar against a transcription worked out here: the test panel's
layout at three bar widths (x from 52 in steps of width + 4, y centred, OK and
Cancel at the right end), the shared panel parts' states through presses,
choices and typed values (both tolerance sets kept apart), the bar's pixels
(background, the tool's icon from the exported skin, the divider), a crop
session ended by OK and by Cancel; and in the program, app-run's toolbar
topic after the zoom tool was chosen."""
import os
import re

import numpy as np

import ghcheck
from ghcheck import check

ITEM = re.compile(r"item (\d+) (\w+) x=(-?\d+) y=(-?\d+) w=(\d+) h=(\d+) visible=(\d) enabled=(\d) down=(\d)")
BUTTON = re.compile(r"(ok|cancel) x=(-?\d+) y=(-?\d+) visible=(\d) hint=\"(.*)\"")


def blocks(*args):
    return ghcheck.step_blocks(ghcheck.output("tool-bar", *args))


def items(lines):
    return [tuple(int(v) if v.isdigit() or v.startswith("-") else v for v in m.groups())
            for m in map(ITEM.match, lines) if m]


def buttons(lines):
    return {m.group(1): (int(m.group(2)), int(m.group(3)), int(m.group(4)), m.group(5))
            for m in map(BUTTON.match, lines) if m}


# --- the layout ---------------------------------------------------------------
for width in (300, 800, 1280):
    out = blocks("--width", width, "tool test; print")
    lines = out[1][1]
    check(lines[0] == 'bar tool=11 name="Paint"', f"{width}: {lines[0]}")
    got = items(lines)
    check(len(got) == 15, f"{width}: {len(got)} items")
    x = 52
    for i, cls, ix, iy, w, h, visible, enabled, _ in got:
        check((ix, iy) == (x, (33 - h) // 2) and visible == 1 and enabled == 1, f"{width} item {i} {cls}")
        x += w + 4
    kinds = [g[1] for g in got]
    check(kinds == ["GcButton"] * 3 + ["GcImage", "GcComboBox", "GcNumEdit", "GcImage", "GcLabel", "GcComboBox"] +
          ["GcLabel", "GcNumEdit"] * 3, f"kinds {kinds}")
    check([g[4:6] for g in got if g[1] != "GcLabel"][3:6] == [(2, 33), (110, 21), (37, 23)], "sizes")
    b = buttons(lines)
    check(b.get("ok", (0,))[:3] == (width - 24 - 24 - 10, 4, 0), f"{width} ok {b.get('ok')}")
    check(b.get("cancel", (0,))[:3] == (width - 24 - 24 - 10 + 24 + 5, 4, 0), f"{width} cancel {b.get('cancel')}")

# --- the panel parts' states ---------------------------------------------------
HSB, RGB = '"Farbton|Sättigung|Helligkeit"', '"Rot|Grün|Blau"'
script = [("state", "selop=0 mix=0 transparency=100 tolerance=0,33,33,33,1 labels=" + HSB)]
model = {"selop": 0, "mix": 0, "tr": 100, "hsb": [33, 33, 33], "rgb": [10, 10, 10], "mode": 1}


def shown():
    return model["hsb"] if model["mode"] else model["rgb"]


def state():
    t = ",".join(map(str, shown()))
    return (f"selop={model['selop']} mix={model['mix']} transparency={model['tr']} "
            f"tolerance=0,{t},{model['mode']} labels={HSB if model['mode'] else RGB}")


for step in ["press 2", "choose 4 17", "edit 5 140", "choose 8 0", "edit 10 50", "edit 12 -4", "choose 8 1",
             "edit 14 7", "press 0", "choose 8 0", "choose 8 1", "edit 5 25", "press 1", "choose 8 0"]:
    verb, *a = step.split()
    a = list(map(int, a))
    if verb == "press":
        model["selop"] = a[0]
    elif verb == "choose" and a[0] == 4:
        model["mix"] = a[1]
    elif verb == "choose":
        model["mode"] = a[1]
    elif verb == "edit" and a[0] == 5:
        model["tr"] = max(0, min(100, a[1]))
    else:
        shown()[(a[0] - 10) // 2] = max(0, min(100, a[1]))
    script.append((step, None))
    script.append(("state", state()))
out = blocks("tool test; " + "; ".join(s for s, _ in script))
for (step, want), (text, lines) in zip(script, out[1:]):
    check(text == step, f"step {text} != {step}")
    if want is not None:
        check(lines == [want], f"after {step}: {lines} != {want}")

# --- the bar's pixels ---------------------------------------------------------
with ghcheck.scratch("gh-toolbar-") as s:
    ghcheck.output("skin-export", 11, s("buttons"))
    ghcheck.output("skin-export", 9, s("bar"))
    from PIL import Image
    sheet = np.asarray(Image.open(s("buttons/ToolsTbButtons.jpg")).convert("RGB")).astype(int)
    barsheet = np.asarray(Image.open(s("bar/ToolParamsTb.jpg")).convert("RGB")).astype(int)
    skin = open(s("buttons/ToolsTbButtons.skin"), encoding="utf-8", errors="replace").read()
    divider = barsheet[0:33, 0:2]
    for tool, name in ((3, "Zoom"), (11, "Paint"), (2, None)):
        ghcheck.output("tool-bar", "--width", 300, f"tool {tool}; shot {s('bar.ppm')}")
        got = ghcheck.read_pnm(s("bar.ppm")).astype(int)[..., :3]
        want = np.zeros((33, 300, 3), int)
        want[...] = (230, 233, 240)
        iw = 0
        if name:
            m = re.search(rf"<{name}>\((\d+),(\d+)\):\((\d+),(\d+)\)", skin)
            w, h, sx, sy = map(int, m.groups())
            y0 = (33 - h) // 2
            want[y0:y0 + h, 1:1 + w] = sheet[sy:sy + h, sx:sx + w]
            iw = w
        want[0:33, iw + 3:iw + 5] = divider
        diff = np.abs(got - want).max()
        check(got.shape == want.shape and diff == 0, f"shot of tool {tool}: differs by {diff}")

# --- OK and Cancel ------------------------------------------------------------
steps = blocks("tool 8; crop-session 10,20,110,70; print; picture; ok; print; picture; crop-session 0,0,50,50; "
               "cancel; picture; okcancel a b; hideok; print")
shown_ok = buttons(steps[2][1])
check(shown_ok.get("ok", ())[2:] == (1, "Freistellungsvorgang bestätigen") and
      shown_ok.get("cancel", ())[2:] == (1, "Freistellungsvorgang abbrechen"), f"crop shows {shown_ok}")
check(steps[3][1] == ["picture 200x150 session=11 undo=0"], f"before ok {steps[3][1]}")
check(buttons(steps[5][1]).get("ok", ())[2] == 0, "ok hides")
check(steps[6][1] == ["picture 100x50 session=4 undo=1"], f"after ok {steps[6][1]}")
check(steps[9][1] == ["picture 100x50 session=4 undo=1"], f"after cancel {steps[9][1]}")
check(buttons(steps[12][1]).get("ok", ())[2] == 0, "hideok")

# --- the program --------------------------------------------------------------
with ghcheck.scratch("gh-toolbar-app-") as s:
    folder = ghcheck.program_folder(s("program"))
    picture = s("pic.ppm")
    ghcheck.write_ppm(picture, np.full((60, 80, 3), 120, np.uint8))
    result = ghcheck.run("app-run", "--data", folder, "--steps", "button zoomButton; print toolbar", "--", picture,
                         text=True, timeout=120, env=dict(os.environ, XDG_DATA_HOME=s("xdg")))
    if ghcheck.succeeded(result, "app-run"):
        lines = dict(ghcheck.step_blocks(result.stdout)).get("print toolbar", [])
        check(lines[:1] == ['bar tool=3 name="Zoom"'], f"toolbar: {lines}")
        b = buttons(lines)
        check(b.get("ok", (0, 0, 1))[2] == 0 and b.get("cancel", (0, 0, 1))[2] == 0, f"no OK and Cancel: {lines}")

ghcheck.finish()
