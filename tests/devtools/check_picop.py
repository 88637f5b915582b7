"""ghtool picop: every operation by the undo protocol over a picture with a
deformed object and a selection gives back the exact input record on undo
and the done record on redo (the quarter and half turns, whose quads keep a
rounding error: the same picture with corners within 1e-6); the backups
have their sizes (a 20 x 10 fill 800 bytes, an empty rectangle 0, an
add-mode rectangle its area grown by feather + 2 plus 16, a vignette its
size record and whole layer, a snapshot at least its layout); the done
pictures are what the single-map commands make (crop, flip, quarter turn,
a black fill, select all); no temporary file is left behind."""
import os

import numpy as np

import ghcheck
from ghcheck import check, read_pnm, same_picture, write_pam, write_pgm
from ghcheck import picture_export as export, picture_info as info

W, H = 37, 23


with ghcheck.scratch() as s:
    tmp = s("tmp")
    os.mkdir(tmp)
    env = dict(os.environ, TMPDIR=tmp)
    rng = np.random.default_rng(25)
    bg = rng.integers(0, 256, (H, W, 4), np.uint8)
    bg[..., 3] = 255
    bg[14:22, 24:36, :3] = (40, 200, 90)
    write_pam(s("bg.pam"), bg)
    sel = np.zeros((H, W), np.uint8)
    sel[3:17, 4:28] = rng.integers(1, 256, (14, 24))
    write_pgm(s("sel.pgm"), sel)
    objects = [((3, 4), (9, 6)), ((20, 9), (8, 6)), ((26, 12), (7, 5))]
    args = []
    for i, ((x, y), (w, h)) in enumerate(objects):
        o = rng.integers(0, 256, (h, w, 4), np.uint8)
        o[1:-1, 1:-1, 3] = 255
        if i == 2:
            o[..., :3] = rng.integers(60, 140, (h, w, 3))
        write_pam(s(f"o{i}.pam"), o)
        args.append(f"{s(f'o{i}.pam')}@{x},{y}")
    ghcheck.tool(ghcheck.GHTOOL, "picture-from", s("bg.pam"), *args, "--selection", s("sel.pgm"), s("plain.rec"))
    # Object 2 deformed onto a quad whose bounds start at its place.
    ghcheck.tool(ghcheck.GHTOOL, "picture-edit", s("plain.rec"), "deform", 2, "20,9,30,10,28,17,21,15", 1, s("in.rec"))
    # The same deformed with nearest-neighbour sampling, for the quick
    # deformation, whose undo renders that way too.
    ghcheck.tool(ghcheck.GHTOOL, "picture-edit", s("plain.rec"), "deform", 2, "20,9,30,10,28,17,21,15", 0,
                 s("in_quick.rec"))
    _, layers = info(s("in.rec"), env)
    deformed = tuple(int(v) for v in layers[2][:4])
    check(deformed == (20, 9, 10, 8), f"the deformed object spans {deformed}")

    snapshot = 8 + 16 + W * H + sum(8 + int(l[2] * l[3]) * 4 + 8 + 225 + 1 + (14 + 8 * 6 * 4 if l[7] else 0)
                                    for l in layers)
    ops = [
        (["scale", "50x30", 1], snapshot), (["resize", "45x31", 4, "0xFF102030"], snapshot),
        (["crop", "2,3,30,20"], snapshot), (["rotate", 17, 0], snapshot), (["rotate", -8, 1], snapshot),
        (["flood-fill", 0, "6,5", "rgb", "40,40,40", 0, 0, "0xFF00FF00"], snapshot),
        (["flood-fill", 1, "3,2", "hsb", "30,50,50", 3, 20, "0xFF0000FF"], snapshot),
        (["rotate90", 0], None), (["rotate90", 1], None), (["rotate180"], None), (["flip", 0], None),
        (["flip", 1], None), (["layer-order", 1, 3], None), (["move", 2, 1, "5,6"], None),
        (["move", 1, 0, "-3,2"], None), (["object-deformation", 2, 0, "20,9,33,9,31,19,22,16"], None),
        (["object-deformation", 2, 1, "19,8,30,10,28,17,21,15"], None, "in_quick.rec"),
        (["layer-deformation", 1, "3,4,13,4,12,11,3,10"], None), (["layer-mix", 1, 5], None),
        (["layer-transparency", 3, 40], None), (["vignette-object", 1, 4], 8 + 9 * 6 * 4),
        (["fill-layer", 0, "5,5,25,15", "0xFF000000"], 800), (["fill-layer", 0, "5,5,5,15", "0xFF000000"], 0),
        (["fill-layer", 3, "1,1,6,4", "0xFFFF00FF"], 5 * 3 * 4), (["auto-contrast", 0, f"0,0,{W},{H}"], W * H * 4),
        (["auto-color", 0, f"0,0,{W},{H}"], W * H * 4), (["merge-layer", 0, 3], 7 * 5 * 4),
        (["select-all"], 16 + W * H), (["select-clear"], 16 + W * H), (["select-invert"], 16 + W * H),
        (["select-vignette", 2], 16 + W * H), (["select-grow", 2], 16 + W * H), (["select-grow", -1], 16 + W * H),
        (["select-rect", 0, "2,2,9,8", 0], 16 + W * H), (["select-rect", 1, "10,4,16,9", 2], 16 + 14 * 13),
        (["select-ellipse", 2, "1,1,30,12", 1], 16 + 33 * 15), (["select-polygon", 1, "2,2,20,3,10,18"], 16 + W * H),
        (["select-wand", 1, "30,18", "rgb", "50,50,50"], 16 + W * H), (["select-from-layer", 2], 16 + W * H),
    ]
    turns = {"rotate90", "rotate180"}

    def run_op(item):
        n, (op, backup, *record) = item
        record = s(record[0] if record else "in.rec")
        tag = f"op{n}"
        done, undone, redone = s(f"{tag}_d.rec"), s(f"{tag}_u.rec"), s(f"{tag}_r.rec")
        res = ghcheck.run("picop", record, *op, done, undone, redone, env=env)
        return op, backup, res, done, undone, redone, tag, record

    found = ghcheck.parallel(run_op, list(enumerate(ops)))
    done_of = {}
    for op, backup, res, done, undone, redone, tag, record in found:
        name = " ".join(map(str, op))
        if not ghcheck.succeeded(res, f"picop {name}"):
            continue
        line = res.stdout.decode().strip()
        if backup is None:
            check(line == "calc-reverse", f"{name}: printed {line!r}, not calc-reverse")
        else:
            check(line == f"backup={backup}", f"{name}: printed {line!r}, not backup={backup}")
        if op[0] in turns:
            check(same_picture(s, env, undone, record, tag + "u"), f"{name}: the undone picture differs")
            check(same_picture(s, env, redone, done, tag + "r"), f"{name}: the redone picture differs")
        else:
            check(open(undone, "rb").read() == open(record, "rb").read(),
                  f"{name}: undo does not give back the input record")
            check(open(redone, "rb").read() == open(done, "rb").read(), f"{name}: redo differs from done")
        if op[0] not in ("fill-layer",) or op[2] != "5,5,5,15":
            check(open(done, "rb").read() != open(record, "rb").read(), f"{name}: the operation changed nothing")
        done_of[name] = done

    # The done pictures against the single-map commands.
    def background(record, tag):
        return export(s, env, record, f"{tag}.pam")

    def single(command, *a):
        out = s(f"ref_{command}.pam")
        ghcheck.tool(ghcheck.GHTOOL, command, s("bg.pam"), *a, out, env=env)
        return read_pnm(out)

    for name, command, a in (("crop 2,3,30,20", "crop", ["2,3,30,20"]), ("flip 1", "flip-h", []),
                             ("flip 0", "flip-v", []), ("rotate90 0", "rotate-cw", []), ("rotate90 1", "rotate90", [])):
        if name in done_of:
            check(np.array_equal(background(done_of[name], name.replace(" ", "_")), single(command, *a)),
                  f"{name}: the background differs from ghtool {command}")
    if "fill-layer 0 5,5,25,15 0xFF000000" in done_of:
        m = sel.astype(np.int64)[..., None]
        fill = np.concatenate([((255 - m) * bg[..., :3]) // 255, np.full((H, W, 1), 255)], axis=2)
        write_pam(s("black.pam"), fill)
        ghcheck.tool(ghcheck.GHTOOL, "mix", 0, 0, s("bg.pam"), s("black.pam"), s("sel.pgm"), s("mixed.pam"))
        want = bg.copy()
        want[5:15, 5:25] = read_pnm(s("mixed.pam"))[5:15, 5:25]
        check(np.array_equal(background(done_of["fill-layer 0 5,5,25,15 0xFF000000"], "black"), want),
              "the black fill differs from ghtool mix of the black fill through the selection")
    if "select-all" in done_of:
        ghcheck.tool(ghcheck.GHTOOL, "select-shape", "rect", f"0,0,{W},{H}", f"{W}x{H}", 0, s("all.pgm"))
        check(np.array_equal(export(s, env, done_of["select-all"], "all_d.pgm", "--selection"), read_pnm(s("all.pgm"))),
              "select-all differs from ghtool select-shape of the whole picture")

    left = []
    for root, _, files in os.walk(tmp):
        left += [f for f in files if f.lower().startswith("~glimmerhaus")]
    check(not left, f"temporary files left behind: {left}")
ghcheck.finish()
