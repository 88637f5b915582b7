"""ghtool session-controls against a transcription of the default session's
tables and the walk over the stack: no picture, the start-up visibility, a
plain picture, a selection with an active layer among three and a pastable
clipboard, both layout kinds, recorded visibility, full screen on top."""
import numpy as np

import ghcheck
from ghcheck import check, write_pam, write_pgm


def ids(*spans):
    out = set()
    for s in spans:
        lo, hi = s if isinstance(s, tuple) else (s, s)
        out.update(range(lo, hi + 1))
    return out


NEEDS_PICTURE = ids((3, 4), (7, 8), (28, 33), (47, 48), 54, (61, 62), 64, (66, 73), 75, 86, 88, 93,
                    (95, 105), 117, (119, 120))
LAYOUT = ids(49, 50)
SELECTION = ids(65, 74, 87, (90, 92), 94)
ACTIVE = ids((76, 77), 79, (81, 85), 89)


def expected(pic, clipboard, states, fullscreen):
    """pic: None or (kind, has_selection, has_active, layers)."""
    rows = []
    for i in range(128):
        if i in NEEDS_PICTURE:
            dis = pic is None
        elif i in LAYOUT:
            dis = pic is None or pic[0] in (1, 2)
        elif i == 63:
            dis = not clipboard
        elif i in SELECTION:
            dis = pic is None or not pic[1]
        elif i in ACTIVE:
            dis = pic is None or not pic[2]
        elif i == 78:
            dis = pic is None or not pic[2] or pic[3] < 3
        elif i == 80:
            dis = pic is None or pic[3] < 2
        else:
            dis = False
        if i in states:
            hid = not states[i]
        else:
            hid = i in (36, 40) or (i == 37 and pic is None)
        enabled = not dis
        visible = not hid
        if fullscreen and i == 39:
            visible = False
        rows.append((i, int(enabled), int(visible)))
    return rows


def actual(*args):
    out = ghcheck.output("session-controls", *args).strip().split("\n")
    return [tuple(int(v) for v in line.split()) for line in out]


with ghcheck.scratch() as s:
    rng = np.random.default_rng(27)
    write_pam(s("bg.pam"), rng.integers(0, 256, (6, 8, 4), np.uint8))
    write_pam(s("obj.pam"), np.full((2, 2, 4), 255, np.uint8))
    mask = np.zeros((6, 8), np.uint8)
    mask[1:3, 2:5] = 255
    write_pgm(s("mask.pgm"), mask)
    plain, rich = s("plain.rec"), s("rich.rec")
    ghcheck.output("picture-from", s("bg.pam"), plain)
    ghcheck.output("picture-from", s("bg.pam"), s("obj.pam") + "@1,1", s("obj.pam") + "@3,2",
                   "--selection", s("mask.pgm"), "--active", "2", rich)
    startup = ["--hide", "37", "--hide", "35", "--hide", "34"]
    cases = [
        ([], (None, False, {}, False)),
        (startup, (None, False, {37: False, 35: False, 34: False}, False)),
        (["--picture", plain], ((0, False, False, 1), False, {}, False)),
        (["--picture", rich, "--clipboard"], ((0, True, True, 3), True, {}, False)),
        (["--picture", plain, "--kind", "1"], ((1, False, False, 1), False, {}, False)),
        (["--picture", plain, "--kind", "2"], ((2, False, False, 1), False, {}, False)),
        (["--picture", plain, "--hide", "41", "--show", "36", "--show", "41"],
         ((0, False, False, 1), False, {41: True, 36: True}, False)),
        (startup + ["--picture", rich, "fullscreen"], ((0, True, True, 3), False,
                                                      {37: False, 35: False, 34: False}, True)),
    ]
    for args, (pic, clip, states, fs) in cases:
        check(actual(*args) == expected(pic, clip, states, fs), "session-controls " + " ".join(args))

ghcheck.finish()
