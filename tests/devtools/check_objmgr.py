"""ghtool objmgr: the object manager on pictures of 640 x 480, 1000 x 100 and
10 x 1000 with two objects each. The thumbnail boxes against the ratio rule
worked out here; in the shot every thumbnail against ghtool view-thumb of its
layer in its box, the frames (two red lines around the active layer's
thumbnail, black then white around the others) and the eyes against the
generated eye pictures; the long name's prefix and "..." against the width
left for it; the rows topmost first; then the clicks, the eye clicks with
the refusal of string 49748, the mix-operation list, the typed transparency,
the slider's drag and its one undo step, the right click's menu at the
pointer and the six controls' bounds after a resize, worked out here from
the form's size."""
import os
import re

import numpy as np
from PIL import Image

import ghcheck
from ghcheck import check, write_pam

EYES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(ghcheck.GHTOOL))), "libs", "ZCL", "generated",
                    "cursors")
LONG = "Ein Objekt mit einem viel zu langen Namen fuer die Zelle"


def box_of(w, h):
    """The thumbnail box: 32 wide from a ratio of 1.6, else 20 high."""
    if w * 5 >= h * 8:
        return 32, max(h * 32 // w, 1)
    return max(w * 20 // h, 1), 20


def make_picture(sc, w, h):
    rng = np.random.default_rng(w * 7 + h)
    bg = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
    bg[..., 3] = 255
    write_pam(sc(f"bg{w}.pam"), bg)
    o1 = np.zeros((max(h // 2, 1), max(w // 2, 1), 4), np.uint8)
    o1[..., 0], o1[..., 3] = 200, 255
    o1[: o1.shape[0] // 2, :, 3] = 0
    write_pam(sc(f"o1{w}.pam"), o1)
    o2 = rng.integers(0, 256, (max(h // 3, 1), max(w // 3, 1), 4), dtype=np.uint8)
    o2[..., 3] = 255
    write_pam(sc(f"o2{w}.pam"), o2)
    out = sc(f"p{w}x{h}.pic")
    ghcheck.output("picture-from", sc(f"bg{w}.pam"), f"{sc(f'o1{w}.pam')}@{w // 4},{h // 4}",
                   f"{sc(f'o2{w}.pam')}@{w // 2},{h // 2}", "--name", 1, LONG, "--name", 2, "Oben",
                   "--transparency", 1, 20, "--active", 1, out)
    return out


def parse(text):
    """The steps' blocks: {"step", "lines", "rows", "layers", ...} in order."""
    blocks = []
    for line in text.splitlines():
        if line.startswith("> "):
            blocks.append({"step": line[2:], "lines": [], "rows": [], "layers": {}, "bounds": {}, "counters": {}})
            continue
        b = blocks[-1]
        b["lines"].append(line)
        m = re.match(r'row (\d+) layer (\d+) eye=(\d) thumb=(-?\d+),(-?\d+),(\d+),(\d+) frame=(\w+) '
                     r'name="(.*)" avail=(-?\d+) width=(\d+)$', line)
        if m:
            g = m.groups()
            b["rows"].append({"row": int(g[0]), "layer": int(g[1]), "eye": int(g[2]),
                              "thumb": tuple(map(int, g[3:7])), "frame": g[7], "name": g[8],
                              "avail": int(g[9]), "width": int(g[10])})
        m = re.match(r"layer (\d+) visible=(\d) mixop=(\d+) transparency=(\d+)$", line)
        if m:
            b["layers"][int(m[1])] = (int(m[2]), int(m[3]), int(m[4]))
        m = re.match(r"active=(\d+) selected=(-?\d+)$", line)
        if m:
            b["active"], b["selected"] = int(m[1]), int(m[2])
        m = re.match(r"controls enabled=(\w+) mode=(-?\d+) trans=(\S*) slider=(\d+)$", line)
        if m:
            b["controls"] = (m[1], int(m[2]), m[3], int(m[4]))
        m = re.match(r"bounds (\w+) (-?\d+),(-?\d+),(\d+),(\d+)$", line)
        if m:
            b["bounds"][m[1]] = tuple(map(int, m.groups()[1:]))
        m = re.match(r"counter (\w+) (\d+)$", line)
        if m:
            b["counters"][m[1]] = int(m[2])
    return blocks


def eye_pictures():
    return [np.asarray(Image.open(os.path.join(EYES, f"BMP_EYE_{n}.png")).convert("RGB"))
            for n in ("VISIBLE", "HIDDEN")]


def check_shot(sc, tag, pic, block, shot, eyes):
    for r in block["rows"]:
        x, y, w, h = r["thumb"]
        thumb = shot[y:y + h, x:x + w]
        ref = sc(f"{tag}-ref{r['layer']}.ppm")
        ghcheck.output("view-thumb", pic, f"{w},{h}", ref, "--layer", r["layer"])
        # What view-thumb leaves unwritten (its marker) is the strip's white.
        want = ghcheck.read_pnm(ref).copy()
        want[np.all(want == (255, 0, 255), axis=2)] = (255, 255, 255)
        check(np.array_equal(thumb, want),
              f"{tag}: row {r['row']}: the thumbnail differs from view-thumb of layer {r['layer']}")
        red, black, white = (255, 0, 0), (0, 0, 0), (255, 255, 255)
        inner, outer = (red, red) if r["frame"] == "selected" else (black, white)
        for d, colour in ((1, inner), (2, outer)):
            l, t, rr, b = x - d, y - d, x + w - 1 + d, y + h - 1 + d
            edge = np.concatenate([shot[t, l:rr + 1], shot[b, l:rr + 1], shot[t:b + 1, l], shot[t:b + 1, rr]])
            check(np.all(edge == colour), f"{tag}: row {r['row']}: frame line {d} is not {colour}")
        # The eye sits at the cell's left (two pixels of form margin) and
        # 7 below the cell's top, which is 2 above the thumbnail's frame.
        ex = 2
        ey = y - (20 - h) // 2 - 2 + 7
        eye = eyes[r["eye"]]
        check(np.array_equal(shot[ey:ey + 8, ex:ex + 16], eye), f"{tag}: row {r['row']}: the eye differs")


def check_picture(sc, w, h, eyes, refusal):
    tag = f"{w}x{h}"
    pic = make_picture(sc, w, h)
    shot = sc(f"{tag}.ppm")
    result = ghcheck.run_text("objmgr", pic, "size 189,244", "--shot", shot)
    if not ghcheck.succeeded(result):
        return
    block = parse(result.stdout)[0]
    rows = block["rows"]
    bw, bh = box_of(w, h)
    check([r["layer"] for r in rows] == [2, 1, 0], f"{tag}: rows {rows}")
    check(all(r["thumb"][2:] == (bw, bh) for r in rows), f"{tag}: thumbnails {[r['thumb'] for r in rows]}")
    check([r["frame"] for r in rows] == ["plain", "selected", "plain"], f"{tag}: frames")
    check([r["eye"] for r in rows] == [0, 0, 0], f"{tag}: eyes")
    check(rows[0]["name"] == "Oben" and rows[2]["name"] == "Hintergrund", f"{tag}: names")
    long = rows[1]
    check(long["name"].endswith("...") and LONG.startswith(long["name"][:-3]) and long["name"] != LONG
          and long["width"] <= long["avail"], f"{tag}: the long name {long}")
    check_shot(sc, tag, pic, block, ghcheck.read_pnm(shot), eyes)
    return pic


def block_of(blocks, step):
    return next(b for b in blocks if b["step"] == step)


def check_interaction(sc, pic, refusal):
    steps = ["click 2 1", "click 1 1", "mode 3", "trans 40", "trans 20", "slide 20 70", "undo",
             "click 0 1 right", "click 1 0", "click 0 0", "click 0 0", "click 2 0",
             "size 250,300"]
    result = ghcheck.run_text("objmgr", pic, "; ".join(steps))
    if not ghcheck.succeeded(result):
        return
    blocks = parse(result.stdout)
    check([b["step"] for b in blocks] == steps, f"steps: {[b['step'] for b in blocks]}")
    b = block_of(blocks, "click 2 1")
    check(b["active"] == 0 and b["selected"] == 0 and b["controls"][0] == "0",
          f"the background row: {b.get('active')} {b.get('controls')}")
    b = block_of(blocks, "click 1 1")
    check(b["active"] == 1 and b["controls"][0] == "1" and b["controls"][2:] == ("20", 20),
          f"an object's row: {b.get('active')} {b.get('controls')}")
    b = block_of(blocks, "mode 3")
    check(b["layers"][1][1] == 3 and b["controls"][1] == 3 and b["counters"]["ObjPaintModeChanged"] == 1,
          f"Multiplikation: {b['layers'][1]} {b['counters']}")
    b = block_of(blocks, "trans 40")
    check(b["layers"][1][2] == 40 and b["controls"][2:] == ("40", 40)
          and b["counters"]["ObjPaintModeTranspChanged"] >= 1, f"typing 40: {b['layers'][1]} {b['controls']}")
    typed = b["counters"]["ObjPaintModeTranspChanged"]
    b = block_of(blocks, "slide 20 70")
    m = re.search(r"slide press=(\d+) end=(\d+)", "\n".join(b["lines"]))
    end = int(m[2]) if m else -1
    check(abs(end - 70) <= 2 and b["layers"][1][2] == end and b["controls"][3] == end,
          f"the slider's drag: {b['lines'][:1]} {b['layers'][1]}")
    check(b["counters"]["ObjPaintModeTranspChanged"] > typed, "the drag is not counted")
    b = block_of(blocks, "undo")
    check("undo=1" in b["lines"] and b["layers"][1][2] == 20 and b["controls"][2:] == ("20", 20),
          f"one undo after the drag: {b['layers'][1]} {b['controls']}")
    b = block_of(blocks, "click 0 1 right")
    pointer = [l.split()[1] for l in b["lines"] if l.startswith("pointer ")]
    menus = [l.split()[2] for l in b["lines"] if l.startswith("host contextMenu ")]
    check(len(pointer) == 1 and menus == pointer, f"the right click: {b['lines'][:2]}")
    # The active layer 1 hidden: the selection goes to the background first.
    b = block_of(blocks, "click 1 0")
    check("host setLayerVisible 1 0" in b["lines"] and b["active"] == 0 and b["layers"][1][0] == 0,
          f"hiding the active layer: {b['lines'][:3]} active {b.get('active')}")
    # Layer 2 is not current: hidden directly, then shown again.
    b = [x for x in blocks if x["step"] == "click 0 0"]
    check("host setLayerVisible 2 0" in b[0]["lines"] and b[0]["active"] == 0 and b[0]["layers"][2][0] == 0,
          f"hiding another layer: {b[0]['lines'][:3]}")
    check("host setLayerVisible 2 1" in b[1]["lines"], f"showing it again: {b[1]['lines'][:3]}")
    # Then the background (current, and layer 2 visible): the selection
    # moves to layer 2 and the background hides.
    b = block_of(blocks, "click 2 0")
    check("host setLayerVisible 0 0" in b["lines"] and b["active"] == 2, f"hiding the background: {b['lines'][:3]}")
    # Hiding layer 2 now, the only visible one, is refused with the message.
    result = ghcheck.run_text("objmgr", pic, "; ".join(steps[-5:-1] + ["click 0 0"]))
    if ghcheck.succeeded(result):
        last = parse(result.stdout)[-1]
        check(("box " + refusal) in last["lines"] and not any("setLayerVisible" in l for l in last["lines"])
              and last["layers"][2][0] == 1 and last["active"] == 2, f"the only visible layer: {last['lines'][:3]}")
    b = block_of(blocks, "size 250,300")
    W, H = 250, 300
    want = {"ObjectGrid": (2, 2, W - 4, H - 64), "Label1": (2, H - 53, W - 110, 13),
            "ModeBox": (W - 105, H - 55, 100, 21), "Label2": (2, H - 29, W - 110, 13),
            "TransEdit": (W - 105, H - 31, 29, 21), "TransSlider": (W - 71, H - 31, 65, 21)}
    check(b["bounds"] == want, f"bounds after the resize: {b['bounds']}")


def main():
    refusal = ghcheck.output("rstr", 49748).strip()
    eyes = eye_pictures()
    with ghcheck.scratch() as sc:
        pics = [check_picture(sc, w, h, eyes, refusal) for w, h in ((640, 480), (1000, 100), (10, 1000))]
        if pics[0]:
            check_interaction(sc, pics[0], refusal)
    ghcheck.finish()


main()
