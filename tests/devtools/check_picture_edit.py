"""ghtool picture-edit against ImageMagick and the landed single-map
commands: the turns and flips leave background, selection and objects as
convert's -rotate, -flop and -flip do, every object (a deformed one too) at
its turned or mirrored place with its quad's corners turned; a free rotation
turns background and selection as `ghtool rotate` does and keeps every
object's centre at its turned place; canvas and crop move objects by the anchor offset and the
clamped corner; a flood fill of the background equals `ghtool wand`'s region
in the paint colour (through a selection, `ghtool mix` of the colour fill);
copies and a red shadow land where the rules put them."""
import numpy as np

import ghcheck
from ghcheck import check, output, read_pnm, write_pam, write_pgm


def info(path):
    lines = output("picture-info", path).strip().split("\n")
    head = [int(v) for v in lines[0].split("\t")[1:]]
    layers = [[float(v) for v in line.split("\t")[1:-1]] for line in lines[1:]]
    return head, layers


def export(s, record, name, *option):
    out = s(name)
    ghcheck.tool(ghcheck.GHTOOL, "picture-export", record, out, *option)
    return read_pnm(out)


def im(s, src, name, *args):
    out = s(name)
    ghcheck.convert(src, *args, "-depth", "8", out)
    return read_pnm(out)


def check_turns(s):
    rng = np.random.default_rng(24)
    W, H = 31, 20
    bg = rng.integers(0, 256, (H, W, 4), np.uint8)
    bg[..., 3] = 255
    write_pam(s("bg.pam"), bg)
    sel = rng.integers(0, 256, (H, W), np.uint8)
    write_pgm(s("sel.pgm"), sel)
    objects = [((3, 4), (7, 5)), ((-2, 15), (9, 1)), ((30, 0), (1, 1)), ((10, 6), (6, 9))]
    args = []
    for i, ((x, y), (w, h)) in enumerate(objects):
        o = rng.integers(0, 256, (h, w, 4), np.uint8)
        write_pam(s(f"o{i}.pam"), o)
        args.append(f"{s(f'o{i}.pam')}@{x},{y}")
    ghcheck.tool(ghcheck.GHTOOL, "picture-from", s("bg.pam"), *args, "--selection", s("sel.pgm"), s("plain.rec"))
    # The last object deformed onto a quad of whole corners whose bounding
    # rectangle starts at the object's place: its image is the rendered quad.
    ghcheck.tool(ghcheck.GHTOOL, "picture-edit", s("plain.rec"), "deform", len(objects),
                 "10,6,17,8,15,15,11,13", 1, s("in.rec"))
    _, before = info(s("in.rec"))
    rects = [tuple(int(v) for v in layer[:4]) for layer in before[1:]]
    quads = [np.array(layer[8:16]).reshape(4, 2) for layer in before[1:]]
    for i in range(len(rects)):
        export(s, s("in.rec"), f"in_o{i}.pam", "--layer", str(i + 1))
    check(rects[-1] == (10, 6, 7, 9), f"the deformed object spans {rects[-1]}")
    edits = {
        "rotate-right": (["-rotate", "90"], lambda x, y, w, h: (H - (y + h), x, h, w), lambda x, y: (H - y, x)),
        "rotate-left": (["-rotate", "-90"], lambda x, y, w, h: (y, W - (x + w), h, w), lambda x, y: (y, W - x)),
        "rotate-180": (["-rotate", "180"], lambda x, y, w, h: (W - (x + w), H - (y + h), w, h),
                       lambda x, y: (W - x, H - y)),
        "flip-h": (["-flop"], lambda x, y, w, h: (W - (x + w), y, w, h), lambda x, y: (W - x, y)),
        "flip-v": (["-flip"], lambda x, y, w, h: (x, H - (y + h), w, h), lambda x, y: (x, H - y)),
    }
    def run_edit(edit):
        """The findings of one edit as (ok, message) pairs, in order; each
        edit writes its own files, so the edits run at once."""
        im_args, place, point = edits[edit]
        found = []
        rec = s(f"{edit}.rec")
        res = ghcheck.run("picture-edit", s("in.rec"), edit, rec)
        if res.returncode != 0:
            return [(False, f"picture-edit {edit}: exit {res.returncode}: {res.stderr.decode().strip()}")]
        found.append((np.array_equal(export(s, rec, f"{edit}_b.pam"), im(s, s("bg.pam"), f"{edit}_bi.pam", *im_args)),
                      f"{edit}: background differs from convert {' '.join(im_args)}"))
        found.append((np.array_equal(export(s, rec, f"{edit}_s.pgm", "--selection"),
                                     im(s, s("sel.pgm"), f"{edit}_si.pgm", *im_args)), f"{edit}: selection differs"))
        _, layers = info(rec)
        for i, rect in enumerate(rects):
            want = place(*rect)
            got = tuple(int(v) for v in layers[i + 1][:4])
            found.append((got == want, f"{edit}: object {i} at {got}, not {want}"))
            pix = export(s, rec, f"{edit}_o{i}.pam", "--layer", str(i + 1))
            ref = im(s, s(f"in_o{i}.pam"), f"{edit}_oi{i}.pam", *im_args)
            found.append((np.array_equal(pix, ref), f"{edit}: object {i}'s pixels differ"))
            corners = np.array(layers[i + 1][8:16]).reshape(4, 2)
            turned = np.array([point(x, y) for x, y in quads[i]])
            found.append((np.allclose(corners, turned, atol=1e-6),
                          f"{edit}: object {i}'s corners {corners.tolist()}, not {turned.tolist()}"))
        return found

    for found in ghcheck.parallel(run_edit, list(edits)):
        for ok, message in found:
            check(ok, message)


def check_free_rotation(s):
    """The background and the selection as `ghtool rotate` turns the maps;
    every object's centre (its quad's middle, and its alpha-weighted middle)
    within 1.5 pixels of its old centre turned clockwise about the picture's
    centre onto the centre of the new size, with and without crop."""
    rng = np.random.default_rng(2410)
    W, H = 200, 100
    bg = rng.integers(0, 256, (H, W, 4), np.uint8)
    bg[..., 3] = 255
    write_pam(s("fr.pam"), bg)
    sel = rng.integers(0, 256, (H, W), np.uint8)
    write_pgm(s("frs.pgm"), sel)
    objects = [((20, 10), (30, 20)), ((150, 60), (21, 23)), ((-5, 40), (17, 7)), ((99, 49), (1, 1))]
    args = []
    for i, ((x, y), (w, h)) in enumerate(objects):
        o = np.full((h, w, 4), 255, np.uint8)
        write_pam(s(f"fro{i}.pam"), o)
        args.append(f"{s(f'fro{i}.pam')}@{x},{y}")
    ghcheck.tool(ghcheck.GHTOOL, "picture-from", s("fr.pam"), *args, "--selection", s("frs.pgm"), s("fr.rec"))

    def run_turn(case):
        degrees, crop = case
        found = []
        name = f"fr_{degrees}_{crop}"
        rec = s(f"{name}.rec")
        res = ghcheck.run("picture-edit", s("fr.rec"), "rotate", degrees, crop, rec)
        if res.returncode != 0:
            return [(False, f"picture-edit rotate {degrees} {crop}: exit {res.returncode}")]
        ghcheck.tool(ghcheck.GHTOOL, "rotate", s("fr.pam"), degrees, crop, s(f"{name}_bm.pam"))
        ghcheck.tool(ghcheck.GHTOOL, "rotate", s("frs.pgm"), degrees, crop, s(f"{name}_sm.pam"))
        found.append((np.array_equal(export(s, rec, f"{name}_b.pam"), read_pnm(s(f"{name}_bm.pam"))),
                      f"rotate {degrees} {crop}: background differs from ghtool rotate"))
        found.append((np.array_equal(export(s, rec, f"{name}_s.pgm", "--selection"),
                                     read_pnm(s(f"{name}_sm.pam"))[..., 0]),
                      f"rotate {degrees} {crop}: selection differs from ghtool rotate"))
        head, layers = info(rec)
        nw, nh = head[0], head[1]
        a = np.radians(degrees)
        for i, ((x, y), (w, h)) in enumerate(objects):
            ox, oy = x + w / 2 - W / 2, y + h / 2 - H / 2
            want = (nw / 2 + np.cos(a) * ox - np.sin(a) * oy, nh / 2 + np.sin(a) * ox + np.cos(a) * oy)
            quad = np.array(layers[i + 1][8:16]).reshape(4, 2).mean(axis=0)
            found.append((abs(quad[0] - want[0]) <= 1.5 and abs(quad[1] - want[1]) <= 1.5,
                          f"rotate {degrees} {crop}: object {i}'s quad centre {quad}, not {want}"))
            # The rendered pixels too, where the bilinear quad leaves any
            # (a 1-pixel object may fade out entirely).
            alpha = export(s, rec, f"{name}_o{i}.pam", "--layer", str(i + 1))[..., 3].astype(float)
            if alpha.sum() > 0:
                ys, xs = np.mgrid[0:alpha.shape[0], 0:alpha.shape[1]]
                got = (layers[i + 1][0] + (alpha * (xs + 0.5)).sum() / alpha.sum(),
                       layers[i + 1][1] + (alpha * (ys + 0.5)).sum() / alpha.sum())
                found.append((abs(got[0] - want[0]) <= 1.5 and abs(got[1] - want[1]) <= 1.5,
                              f"rotate {degrees} {crop}: object {i}'s centre {got}, not {want}"))
        return found

    for found in ghcheck.parallel(run_turn, [(10, 0), (10, 1), (-35, 0), (-35, 1), (100, 1), (7.5, 0)]):
        for ok, message in found:
            check(ok, message)


def check_canvas_crop(s):
    ghcheck.tool(ghcheck.GHTOOL, "fill", "100x100", "0xFF808080", s("g.pam"))
    ghcheck.tool(ghcheck.GHTOOL, "fill", "10x10", "0xFFFF0000", s("r.pam"))
    ghcheck.tool(ghcheck.GHTOOL, "picture-from", s("g.pam"), f"{s('r.pam')}@20,30", s("c.rec"))
    for anchor, moved in ((4, (50, 25)), (8, (101, 51)), (9, (0, 0))):
        rec = s(f"c{anchor}.rec")
        if ghcheck.succeeded(ghcheck.run("picture-edit", s("c.rec"), "canvas", "201x151", anchor, "0xFF000000", rec)):
            head, layers = info(rec)
            check(head[:2] == [201, 151] and layers[1][:2] == [20 + moved[0], 30 + moved[1]],
                  f"canvas anchor {anchor}: {head[:2]}, object at {layers[1][:2]}")
    for rect, size, at in (("5,8,60,70", [55, 62], [15, 22]), ("-10,-10,110,110", [100, 100], [20, 30]),
                           ("-5,10,50,200", [50, 90], [20, 20])):
        rec = s("crop.rec")
        if ghcheck.succeeded(ghcheck.run("picture-edit", s("c.rec"), "crop", rect, rec)):
            head, layers = info(rec)
            check(head[:2] == size and layers[1][:2] == at, f"crop {rect}: {head[:2]}, object at {layers[1][:2]}")


def check_fill_copy_shadow(s):
    rng = np.random.default_rng(7)
    bg = np.zeros((16, 24, 4), np.uint8)
    bg[..., 3] = 255
    bg[:, :12, 0] = 200
    bg[5:9, 3:7, 1] = rng.integers(0, 3, (4, 4))
    write_pam(s("f.pam"), bg)
    ghcheck.tool(ghcheck.GHTOOL, "picture-from", s("f.pam"), s("f.rec"))
    colour = "0xFF2040C0"
    if ghcheck.succeeded(ghcheck.run("picture-edit", s("f.rec"), "flood-fill", 0, "1,1", "rgb", "1,1,1", 0, 0, colour,
                                     s("ff.rec"))):
        ghcheck.tool(ghcheck.GHTOOL, "wand", s("f.pam"), "1,1", "rgb", "1,1,1", s("w.pgm"))
        region = read_pnm(s("w.pgm"))
        want = bg.copy()
        want[region > 0] = (0x20, 0x40, 0xC0, 255)
        check(np.array_equal(export(s, s("ff.rec"), "ff.pam"), want), "flood fill differs from the wand's region")
        head, _ = info(s("ff.rec"))
        check(head[5:9] == [0, 0, 0, 0], f"flood fill left a selection {head[5:9]}")
    # Through a selection that holds the seed: the colour fill mixed by it.
    sel = rng.integers(0, 256, (16, 24), np.uint8)
    sel[1, 1] = 200
    write_pgm(s("fs.pgm"), sel)
    ghcheck.tool(ghcheck.GHTOOL, "picture-from", s("f.pam"), "--selection", s("fs.pgm"), s("fs.rec"))
    if ghcheck.succeeded(ghcheck.run("picture-edit", s("fs.rec"), "flood-fill", 0, "1,1", "rgb", "0,0,0", 0, 0, colour,
                                     s("fsd.rec"))):
        m = sel.astype(np.int64)[..., None]
        c = np.array([0x20, 0x40, 0xC0])
        fill = np.concatenate([((255 - m) * bg[..., :3] + m * c) // 255, np.full((16, 24, 1), 255)], axis=2)
        write_pam(s("fill.pam"), fill)
        ghcheck.tool(ghcheck.GHTOOL, "mix", 0, 0, s("f.pam"), s("fill.pam"), s("fs.pgm"), s("mixed.pam"))
        check(np.array_equal(export(s, s("fsd.rec"), "fsd.pam"), read_pnm(s("mixed.pam"))),
              "flood fill through the selection differs from the mixed colour fill")
    # Copies 10 pixels towards the centre; a red shadow by distance and angle.
    ghcheck.tool(ghcheck.GHTOOL, "fill", "6x4", "0x80FFFFFF", s("w.pam"))
    ghcheck.tool(ghcheck.GHTOOL, "picture-from", s("f.pam"), f"{s('w.pam')}@15,2", s("o.rec"))
    if ghcheck.succeeded(ghcheck.run("picture-edit", s("o.rec"), "copy-layer", 1, s("cl.rec"))):
        _, layers = info(s("cl.rec"))
        check(layers[2][:2] == [5, 12], f"copy-layer put the copy at {layers[2][:2]}")
    for angle, at in ((45, [22, -5]), (90, [25, 2])):
        rec = s("sh.rec")
        if ghcheck.succeeded(ghcheck.run("picture-edit", s("o.rec"), "shadow", 1, 10, angle, 0, "0xFF0000", 0, rec)):
            _, layers = info(rec)
            check(layers[2][:2] == at, f"shadow at {angle} degrees at {layers[2][:2]}, not {at}")
            px = export(s, rec, "sh.pam", "--layer", "2")
            check((px[..., :3] == (255, 0, 0)).all() and (px[..., 3] == 0x80).all(), "the shadow is not red")


with ghcheck.scratch() as s:
    check_turns(s)
    check_free_rotation(s)
    check_canvas_crop(s)
    check_fill_copy_shadow(s)
ghcheck.finish()
