"""ghtool session-controls over the concrete sessions against a transcription
of their rule tables and of the walk over the stack (each session alone over
the default session, and stacks of two and three), and ghtool session-run:
an effect kept through the selection while another layer is active and on a
whole object (numpy's inversion), discarded (the input record, no counter);
a crop kept and undone, a crop frame outside the background; the canvas page
kept (as ghtool canvas makes it, undone to the page's start record) and
discarded; the picture-size page (as ghtool scale cubic makes it)."""
import os

import numpy as np

import ghcheck
from ghcheck import check, read_pnm, same_picture, write_pam, write_pgm
from ghcheck import picture_export as export, read_bytes as read


def ids(*spans):
    out = set()
    for s in spans:
        lo, hi = s if isinstance(s, tuple) else (s, s)
        out.update(range(lo, hi + 1))
    return out


ALL = set(range(128))

# The default session, for a picture with a selection, an active object and
# three layers, or for no picture; no clipboard, nothing recorded.
NEEDS_PICTURE = ids((3, 4), (7, 8), (28, 33), (47, 48), 54, (61, 62), 64, (66, 73), 75, 86, 88, 93, (95, 105),
                    117, (119, 120), (49, 50), 65, 74, 87, (90, 92), 94, (76, 77), 79, (81, 85), 89, 78, 80)


def default_rules(picture):
    dis = (NEEDS_PICTURE if not picture else set()) | {63}
    hid = {36, 40} | ({37} if not picture else set())
    return dis, hid


TUTOR_DIS = ids((28, 31), 34, 37, 46, (50, 56), (64, 97), (104, 105), (107, 115), (117, 119), 121)
TUTOR_HID = ids(29, (34, 37))
EFFECT_DIS = ids((0, 4), (7, 9), (15, 22), 28, 30, 35, 38, (42, 56), (61, 85), 89, 97, (104, 106), 116, (119, 121))
OBJECT_DIS = ids((11, 14), (86, 88), (90, 94))
TOOL_KEEP = ids((32, 33), 57, (98, 103))

# name: (disables, enables, hides, shows)
RULES = {
    "fullscreen": (set(), set(), {39}, set()),
    "tutor-menu": (TUTOR_DIS, set(), TUTOR_HID, {40}),
    "tutor-page": (ids((0, 4), (7, 8), (42, 45), (47, 49), (61, 63), 106, 116, 120) | TUTOR_DIS, set(),
                   ids(33, 38, 41, 123) | TUTOR_HID, {40}),
    "effect-background": (EFFECT_DIS, set(), {41}, {36}),
    "effect-object": (EFFECT_DIS | OBJECT_DIS, set(), {41}, {36}),
    "paint": (ids(124, 125), set(), set(), set()),
    "tool": (ALL - TOOL_KEEP - {125}, set(), set(), set()),
    "crop": (ALL - TOOL_KEEP - {125}, set(), set(), set()),
    "text": (ALL - TOOL_KEEP, set(), set(), set()),
}


def expected(picture, stack):
    dis0, hid0 = default_rules(picture)
    rows = []
    for i in range(128):
        # The walk: a veto above the bottom wins, a force on counts otherwise.
        enabled, visible = i not in dis0, i not in hid0
        vetoed = hidden = False
        for name in stack:
            d, e, h, s = RULES[name]
            vetoed = vetoed or i in d
            hidden = hidden or i in h
            enabled = enabled or i in e
            visible = visible or i in s
        rows.append((i, int(enabled and not vetoed), int(visible and not hidden)))
    return rows


def controls(*args):
    out = ghcheck.output("session-controls", *args).strip().split("\n")
    return [tuple(int(v) for v in line.split()) for line in out]


W, H = 31, 23

with ghcheck.scratch() as s:
    tmp = s("tmp")
    os.mkdir(tmp)
    env = dict(os.environ, TMPDIR=tmp)
    rng = np.random.default_rng(30)
    bg = rng.integers(0, 256, (H, W, 4), np.uint8)
    bg[..., 3] = 255
    write_pam(s("bg.pam"), bg)
    obj = rng.integers(0, 256, (6, 8, 4), np.uint8)
    obj[..., 3] = 255
    write_pam(s("obj.pam"), obj)
    sel = np.zeros((H, W), np.uint8)
    sel[4:15, 6:22] = 255
    write_pgm(s("sel.pgm"), sel)
    plain, rec = s("plain.rec"), s("in.rec")
    ghcheck.output("picture-from", s("bg.pam"), s("obj.pam") + "@3,4", s("obj.pam") + "@15,9", "--selection",
                   s("sel.pgm"), "--active", "2", plain)
    # A kept session marks the picture modified and its undo leaves the mark:
    # the input is marked already (the same selection set again).
    ghcheck.output("picture-do", plain, "SelectionRectangle", "0", "6,4,22,15", "0", rec, s("x_u.rec"),
                   s("x_r.rec"), env=env)

    # The rule tables and the walk.
    stacks = [[name] for name in RULES] + [
        ["effect-background", "paint"], ["tutor-menu", "effect-object"], ["tutor-menu", "tutor-page"],
        ["tutor-menu", "tutor-page", "text"], ["fullscreen", "tutor-menu", "crop"],
    ]
    for stack in stacks:
        for picture in (False, True):
            args = (["--picture", rec] if picture else []) + stack
            check(controls(*args) == expected(picture, stack), "session-controls " + " ".join(args))
    check(np.array_equal(export(s, env, rec, "in_s.pgm", "--selection"), sel), "the input's selection")

    # ghtool session-run: the three records and what it prints.
    def run(tag, *session):
        paths = [s(f"{tag}_{k}.rec") for k in ("done", "undone", "redone")]
        lines = ghcheck.output("session-run", rec, *session, *paths, env=env).strip().split("\n")
        left = [f for _, _, files in os.walk(tmp) for f in files]
        check(not left, f"{tag}: temporary files left behind: {left}")
        return lines, paths

    inv = lambda a: np.concatenate([255 - a[..., :3], a[..., 3:]], axis=2)

    # The background through the selection while object 2 is active.
    lines, (done, undone, redone) = run("fxbg", "effect", "0", "keep")
    check(lines == ["count FxApplied001", "Test(Effekt)"], f"effect on the background prints {lines}")
    want = np.where(sel[..., None] == 255, inv(bg), bg)
    check(np.array_equal(export(s, env, done, "fxbg.pam"), want), "effect on the background: the selected part")
    check(same_picture(s, env, undone, rec, "fxbg_u"), "effect on the background: undone to the input")
    check(read(redone) == read(done), "effect on the background: redone to the done record")

    lines, (done, undone, redone) = run("fxobj", "effect", "1", "keep")
    check(lines == ["count FxApplied001", "Test(Effekt)"], f"effect on an object prints {lines}")
    check(np.array_equal(export(s, env, done, "fxobj.pam", "--layer", "1"), inv(obj)), "effect on a whole object")
    check(np.array_equal(export(s, env, done, "fxobj2.pam", "--layer", "2"), obj), "the other object stays")
    check(same_picture(s, env, undone, rec, "fxobj_u"), "effect on an object: undone to the input")

    for index in ("0", "1"):
        lines, paths = run("fxno" + index, "effect", index, "discard")
        check(lines == ["none"], f"a discarded effect prints {lines}")
        check(all(read(p) == read(rec) for p in paths), f"a discarded effect on {index} leaves the input record")

    # Crops.
    lines, (done, undone, redone) = run("crop", "crop", "2,3,25,20", "keep")
    check(lines == ["Bild beschneiden"], f"a crop prints {lines}")
    check(np.array_equal(export(s, env, done, "crop.pam"), bg[3:20, 2:25]), "the kept crop")
    check(same_picture(s, env, undone, rec, "crop_u"), "the crop undone")
    check(read(redone) == read(done), "the crop redone")
    lines, (done, _, _) = run("cropout", "crop", "40,30,50,40", "keep")
    check(lines == ["none"] and read(done) == read(rec), f"a crop frame outside the background: {lines}")

    # The canvas-size page.
    lines, (done, undone, redone) = run("page19", "tutor-page", "19", "45x30", "6", "0xFF204060", "keep")
    check(lines == ["count Tutor019", "Seite 19 (Aufgaben-Assistent)"], f"page 19 prints {lines}")
    ghcheck.tool(ghcheck.GHTOOL, "canvas", s("bg.pam"), "45x30", "6", "0xFF204060", s("canvas.pam"))
    check(np.array_equal(export(s, env, done, "page19.pam"), read_pnm(s("canvas.pam"))),
          "page 19 kept: the canvas ghtool canvas makes")
    check(read(undone) == read(rec), "page 19 undone to the record of the page's start")
    check(read(redone) == read(done), "page 19 redone")
    lines, paths = run("page19no", "tutor-page", "19", "45x30", "6", "0xFF204060", "discard")
    check(lines == ["count Tutor019", "none"], f"page 19 discarded prints {lines}")
    check(all(read(p) == read(rec) for p in paths), "page 19 discarded: the input record")

    # The picture-size page.
    lines, (done, undone, _) = run("page18", "tutor-page", "18", "20x14", "keep")
    check(lines == ["count Tutor018", "Seite 18 (Aufgaben-Assistent)"], f"page 18 prints {lines}")
    ghcheck.tool(ghcheck.GHTOOL, "scale", s("bg.pam"), "20x14", s("scaled.pam"), "cubic")
    check(np.array_equal(export(s, env, done, "page18.pam"), read_pnm(s("scaled.pam"))),
          "page 18 kept: scaled as ghtool scale cubic")
    check(read(undone) == read(rec), "page 18 undone to the page's start")


ghcheck.finish()
