"""ghtool session-result: the whole-picture result of a session that changed
the canvas, removed an object and changed the selection gives back the
exact record of the session's start and redoes the end; the paint result
gives back the rectangle's pixels of the layer from its unaltered copy (the
layer's pixels at the start, cut here with numpy) and nothing else, and
redoes the end; no temporary file is left behind."""
import os

import numpy as np

import ghcheck
from ghcheck import check, read_pnm, write_pam, write_pgm

W, H = 31, 19


def read(path):
    with open(path, "rb") as f:
        return f.read()


with ghcheck.scratch() as s:
    tmp = s("tmp")
    os.mkdir(tmp)
    env = dict(os.environ, TMPDIR=tmp)
    rng = np.random.default_rng(154)
    bg = rng.integers(0, 256, (H, W, 4), np.uint8)
    bg[..., 3] = 255
    write_pam(s("bg.pam"), bg)
    sel = np.zeros((H, W), np.uint8)
    sel[2:12, 3:20] = 255
    write_pgm(s("sel.pgm"), sel)
    layers = []
    for i, ((x, y), (w, h)) in enumerate((((2, 3), (9, 7)), ((15, 6), (8, 6)))):
        o = rng.integers(0, 256, (h, w, 4), np.uint8)
        write_pam(s(f"o{i}.pam"), o)
        layers.append(f"{s(f'o{i}.pam')}@{x},{y}")
    ghcheck.tool(ghcheck.GHTOOL, "picture-from", s("bg.pam"), *layers, "--selection", s("sel.pgm"), s("plain.rec"))
    # The session's start, marked modified as the history leaves a picture.
    ghcheck.tool(ghcheck.GHTOOL, "picture-command", s("plain.rec"), "clearSelection", s("x_d.rec"),
                 s("before.rec"), s("x_r.rec"), env=env)

    def command(record, out, *args):
        ghcheck.tool(ghcheck.GHTOOL, "picture-command", record, *args, out, s("x_u.rec"), s("x_r.rec"), env=env)

    # A tutorial page's work: a bigger canvas, an object gone, a new selection.
    command(s("before.rec"), s("step1.rec"), "resizeCanvas", "40x25", 4, "0xFF203040")
    command(s("step1.rec"), s("step2.rec"), "removeLayerWithUndo", 1)
    command(s("step2.rec"), s("after.rec"), "selectEllipse", 0, "3,3,20,15", 0)
    out = [s(f"modal_{k}.rec") for k in "dur"]
    if ghcheck.succeeded(ghcheck.run("session-result", "modal", s("before.rec"), s("after.rec"), *out, env=env),
                         "session-result modal"):
        check(read(out[0]) == read(s("after.rec")), "the prepared result changed the picture")
        check(read(out[1]) == read(s("before.rec")), "undo does not give back the session's start record")
        check(read(out[2]) == read(s("after.rec")), "redo does not give back the session's end record")

    # A painting session on object 2 (index 2): its red and blue swapped by
    # the test warp; the result records the rectangle 17,7,22,11 only.
    command(s("before.rec"), s("painted.rec"), "warp", 2)
    rect = (17, 7, 22, 11)
    out = [s(f"paint_{k}.rec") for k in "dur"]

    def layer(record, index, name):
        path = s(name)
        ghcheck.tool(ghcheck.GHTOOL, "picture-export", record, path, "--layer", index, env=env)
        return read_pnm(path)

    def selection(record, name):
        path = s(name)
        ghcheck.tool(ghcheck.GHTOOL, "picture-export", record, path, "--selection", env=env)
        return read_pnm(path)

    if ghcheck.succeeded(ghcheck.run("session-result", "paint", s("before.rec"), s("painted.rec"), 2,
                                     ",".join(map(str, rect)), *out, env=env), "session-result paint"):
        check(read(out[0]) == read(s("painted.rec")), "the prepared paint result changed the picture")
        start, end = layer(s("before.rec"), 2, "start.pam"), layer(s("painted.rec"), 2, "end.pam")
        want = end.copy()
        x0, y0 = 15, 6
        want[rect[1] - y0:rect[3] - y0, rect[0] - x0:rect[2] - x0] = \
            start[rect[1] - y0:rect[3] - y0, rect[0] - x0:rect[2] - x0]
        check(not np.array_equal(start, end), "the painting changed nothing")
        check(np.array_equal(layer(out[1], 2, "undone.pam"), want),
              "undo does not give back exactly the rectangle from the unaltered copy")
        for i in (0, 1):
            check(np.array_equal(layer(out[1], i, f"undone{i}.pam"), layer(s("painted.rec"), i, f"end{i}.pam")),
                  f"undo changed layer {i}")
        check(np.array_equal(selection(out[1], "undone.pgm"), selection(s("painted.rec"), "end.pgm")),
              "undo changed the selection")
        check(read(out[2]) == read(s("painted.rec")), "redo does not give back the painted record")

    res = ghcheck.run("session-result", "paint", s("before.rec"), s("after.rec"), 1, "0,0,2,2",
                      *[s(f"bad_{k}.rec") for k in "dur"], env=env)
    check(res.returncode == 1, f"a layer of another size exits {res.returncode}, not 1")
    res = ghcheck.run("session-result", "effect", s("before.rec"), *[s(f"bad_{k}.rec") for k in "dur"], env=env)
    check(res.returncode == 2, f"an unknown kind exits {res.returncode}, not 2")

    left = []
    for root, _, files in os.walk(tmp):
        left += [f for f in files if f.lower().startswith("~glimmerhaus")]
    check(not left, f"temporary files left behind: {left}")
ghcheck.finish()
