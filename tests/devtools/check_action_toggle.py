"""ghtool action-toggle: picture operations in one compound action toggled
again and again. A computed reverse runs without a file; backup operations
alternate the exact done and input records with one file per backup
operation; compounds roll back (a later refusal takes the earlier
operations back, an undo failing at the first operation redoes the others,
one failing at the last touches nothing); a backup write or restore failing
after 0, 7, 60, 5000 or 40000 bytes leaves the record, the state and the
file count of the toggle before, and the next toggle still works; the
deformation-base wrapper bakes a deformed object's base and quad and gives
them back on undo; no temporary file is left behind."""
import os

import numpy as np

import ghcheck
from ghcheck import check, write_pam, write_pgm

W, H = 120, 90


def data(path):
    with open(path, "rb") as f:
        return f.read()


def lines_of(res):
    return [line for line in res.stdout.decode().strip().split("\n") if line.startswith("toggle ")]


def info(path, env):
    lines = ghcheck.output("picture-info", path, env=env).strip().split("\n")
    return [[float(v) for v in line.split("\t")[1:-1]] for line in lines[1:]]


with ghcheck.scratch() as s:
    tmp = s("tmp")
    os.mkdir(tmp)
    env = dict(os.environ, TMPDIR=tmp)
    rng = np.random.default_rng(26)
    bg = rng.integers(0, 256, (H, W, 4), np.uint8)
    bg[..., 3] = 255
    write_pam(s("bg.pam"), bg)
    sel = np.zeros((H, W), np.uint8)
    sel[10:60, 8:90] = rng.integers(1, 256, (50, 82))
    write_pgm(s("sel.pgm"), sel)
    args = []
    for i, ((x, y), (w, h)) in enumerate([((5, 6), (20, 14)), ((60, 30), (18, 12))]):
        o = rng.integers(0, 256, (h, w, 4), np.uint8)
        o[..., 3] = 255
        write_pam(s(f"o{i}.pam"), o)
        args.append(f"{s(f'o{i}.pam')}@{x},{y}")
    ghcheck.tool(ghcheck.GHTOOL, "picture-from", s("bg.pam"), *args, "--selection", s("sel.pgm"), s("plain.rec"))
    ghcheck.tool(ghcheck.GHTOOL, "picture-edit", s("plain.rec"), "deform", 2, "60,30,80,32,77,43,62,41", 1,
                 s("in.rec"))
    source = data(s("in.rec"))

    fill = ["fill-layer", 1, "2,2,12,9", "0xFFFF0000"]
    crop = ["crop", "3,2,110,85"]
    rect = ["select-rect", 0, "4,4,40,30", 0]
    three = fill + ["+"] + rect + ["+"] + crop

    def toggle(tag, times, ops, *options):
        res = ghcheck.run("action-toggle", *options, s("in.rec"), times, s(tag), *ops, env=env)
        ghcheck.succeeded(res, f"action-toggle {tag}")
        return lines_of(res), [data(s(f"{tag}.{k}")) for k in range(1, times + 1)], res

    # A computed reverse: do, undo, do without a file.
    got, records, _ = toggle("calc", 3, ["move", 1, 0, "9,9"])
    check(got == [f"toggle {k} ok state={k % 2} files=0" for k in (1, 2, 3)], f"calc-reverse: {got}")
    check(records[1] == source and records[0] == records[2] != source, "calc-reverse: the records do not alternate")

    # Backup operations toggled five times, one file each.
    for tag, ops, files in [("fill", fill, 1), ("crop", crop, 1), ("rect", rect, 1), ("three", three, 3)]:
        got, records, _ = toggle(tag, 5, ops)
        check(got == [f"toggle {k} ok state={k % 2} files={files}" for k in range(1, 6)], f"{tag}: {got}")
        check(records[0] != source and all(r == (records[0] if k % 2 == 0 else source)
                                           for k, r in enumerate(records)), f"{tag}: the records do not alternate")

    # Roll-back of a compound.
    got, records, _ = toggle("later_refusal", 1, fill + ["+", "refuse"])
    check(got == ["toggle 1 failed state=0 files=1"] and records[0] == source, f"a later refusal: {got}")
    got, records, _ = toggle("undo_first", 2, ["refuse-undo", "+"] + fill)
    check(got == ["toggle 1 ok state=1 files=1", "toggle 2 failed state=1 files=1"] and records[1] == records[0] !=
          source, f"an undo failing at sub-action 0: {got}")
    got, records, _ = toggle("undo_last", 2, fill + ["+", "refuse-undo"])
    check(got == ["toggle 1 ok state=1 files=1", "toggle 2 failed state=1 files=1"] and records[1] == records[0],
          f"an undo failing at the last sub-action: {got}")

    # Failing writes and restores at toggles 2 and 3, then the toggles after;
    # the first and the last operation back up more than 40000 bytes, so the
    # first stream an undo or a redo writes or reads is a large one.
    big = ["fill-layer", 0, f"0,0,{W},{H}", "0xFFFF0000", "+"] + rect + ["+"] + crop
    _, clean, _ = toggle("clean", 4, big)
    for kind in ("write", "restore"):
        for at in (2, 3):
            for n in (0, 7, 60, 5000, 40000):
                tag = f"fail_{kind}_{at}_{n}"
                got, records, _ = toggle(tag, 5, big, f"--fail-{kind}", f"{at}:{n}")
                before = source if at == 3 else records[0]
                want = [f"toggle {k} ok state={k % 2} files=3" for k in range(1, at)]
                want.append(f"toggle {at} failed state={(at - 1) % 2} files=3")
                want += [f"toggle {k} ok state={(k - 1) % 2} files=3" for k in range(at + 1, 6)]
                check(got == want, f"{tag}: {got}")
                check(records[at - 1] == before, f"{tag}: the failed toggle changed the picture")
                check(records[at] == (clean[0] if at == 3 else source), f"{tag}: the next toggle is wrong")

    # The deformation-base wrapper: fill the deformed object.
    got, records, res = toggle("wrap", 3, ["fill-layer", 2, "0,0,6,6", "0xFF00FF00"], "--wrap-bases")
    check(got == [f"toggle {k} ok state={k % 2} files=2" for k in (1, 2, 3)], f"wrap: {got}")
    consoles = [line for line in res.stdout.decode().split("\n") if line.startswith("console ")]
    check(len(consoles) == 3 and all(c.startswith("console (") for c in consoles), f"wrap console: {consoles}")
    check(records[1] == source and records[2] == records[0] != source, "wrap: the records do not alternate")
    layers = info(s("wrap.1"), env)
    x, y, w, h = layers[2][:4]
    quad = layers[2][8:16]
    check(layers[2][7] == 0, "wrap: the deformed object kept its base")
    check(np.allclose(quad, [x, y, x + w, y, x + w, y + h, x, y + h]), f"wrap: the quad {quad} is not the rectangle")
    check(info(s("in.rec"), env)[2][7] == 1, "the input object has no base")

    left = []
    for root, _, files in os.walk(tmp):
        left += [f for f in files if f.lower().startswith("~glimmerhaus")]
    check(not left, f"temporary files left behind: {left}")
ghcheck.finish()
