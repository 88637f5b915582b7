"""ghtool picture-do: every command action it offers, executed, undone and
redone by the picture's history on a picture with a deformed object and a
selection: undo gives back the input record (the quarter and half turns the
same picture with corners within 1e-6), redo the done one, and the action
prints its German name. The done pictures are what ImageMagick, the
single-map commands or the picture's own flatten make (crop, flip, quarter
turn, the cut's black through the selection, all objects merged); the edge
cases hold (grow by 0 and 1, the cut of an active object, a refused empty
selection and disabled fill, the centred vignette's move, the shadow's
index); no temporary file is left behind."""
import os

import numpy as np

import ghcheck
from ghcheck import check, read_pnm, same_picture, write_pam, write_pgm
from ghcheck import picture_export as export, picture_info as info, read_bytes as read

W, H = 37, 23


with ghcheck.scratch() as s:
    tmp = s("tmp")
    os.mkdir(tmp)
    env = dict(os.environ, TMPDIR=tmp)
    rng = np.random.default_rng(28)
    bg = rng.integers(0, 256, (H, W, 4), np.uint8)
    bg[..., 3] = 255
    bg[14:22, 24:36, :3] = (40, 200, 90)
    write_pam(s("bg.pam"), bg)
    sel = np.zeros((H, W), np.uint8)
    sel[3:17, 4:28] = rng.integers(1, 256, (14, 24))
    write_pgm(s("sel.pgm"), sel)
    objects = [((3, 4), (9, 6)), ((20, 9), (8, 6)), ((26, 12), (7, 5))]
    layers = []
    for i, ((x, y), (w, h)) in enumerate(objects):
        o = rng.integers(0, 256, (h, w, 4), np.uint8)
        o[1:-1, 1:-1, 3] = 255
        write_pam(s(f"o{i}.pam"), o)
        layers.append(f"{s(f'o{i}.pam')}@{x},{y}")
    extra = rng.integers(0, 256, (4, 5, 4), np.uint8)
    write_pam(s("extra.pam"), extra)

    # One input record per active layer, object 2 deformed; the history
    # marks a picture modified, so each input is the undone record of a
    # first action (which gives back everything else).
    for active in range(4):
        plain = s(f"plain{active}.rec")
        ghcheck.tool(ghcheck.GHTOOL, "picture-from", s("bg.pam"), *layers, "--selection", s("sel.pgm"),
                     *(["--active", active] if active else []), plain)
        ghcheck.tool(ghcheck.GHTOOL, "picture-edit", plain, "deform", 2, "20,9,30,10,28,17,21,15", 1,
                     s(f"deformed{active}.rec"))
        ghcheck.tool(ghcheck.GHTOOL, "picture-do", s(f"deformed{active}.rec"), "ClearSelection", s("x_d.rec"),
                     s(f"in{active}.rec"), s("x_r.rec"), env=env)
    head, _ = info(s("in0.rec"), env)
    check(head[4] == 1, "the input record is not marked modified")
    # Without a selection, for the cut of the whole background.
    ghcheck.tool(ghcheck.GHTOOL, "picture-do", s("in0.rec"), "ClearSelection", s("innosel.rec"), s("x_u.rec"),
                 s("x_r.rec"), env=env)

    quad0 = "20,9,30,10,28,17,21,15"
    actions = [
        (["AllSelection"], "Alles auswählen"), (["ClearSelection"], "Auswahl entfernen"),
        (["InvertSelection"], "Auswahl umkehren"), (["VignetteSelection", 2], "Vignette um Maske"),
        (["GrowSelection", 1], "Auswahl vergrößern"), (["GrowSelection", 0], "Auswahl verkleinern"),
        (["GrowSelection", -2], "Auswahl verkleinern"), (["LoadSelection", "mask.pgm"], "Maske laden"),
        (["SelectionRectangle", 1, "10,4,16,9", 2], "Rechteckmaske"),
        (["SelectionEllipse", 2, "1,1,30,12", 1], "Runde Maske"),
        (["SelectionPolygon", 0, "2,2,20,3,10,18"], "Lassomaske"),
        (["SelectionFloodFill", 1, "30,18", "rgb", "50,50,50"], "Zauberstab"),
        (["ScalePicture", "50x30", 1], "Bild skalieren"), (["ResizePicture", "45x31", 4, "0xFF102030"], "Seitengröße"),
        (["CropPicture", "2,3,30,20"], "Bild beschneiden"), (["RotatePicture", 0, 1, 0.3], "Bild drehen"),
        (["RotatePicture", 1, 0, -0.14], "Bild drehen"), (["RotatePicture90", 0], "Bild drehen"),
        (["RotatePicture90", 1], "Bild drehen"), (["RotatePicture180"], "Bild drehen"),
        (["FlipPicture", 1], "Bild spiegeln"), (["FlipPicture", 0], "Bild spiegeln"),
        (["MergeAllLayers"], "Alle Objekte einbinden", 3), (["Cut"], "Ausschneiden", 2),
        (["Cut"], "Ausschneiden"), (["Cut"], "Ausschneiden", "nosel"),
        (["CreateObjectFromSelection", 1], "Objekt verschieben", 1),
        (["FloodFill", 1, 1, "3,2", "hsb", "30,50,50", 3, 20], "Füllwerkzeug"),
        (["MoveObject", 1, "3,4,12,4,12,10,3,10", "5,7,14,7,14,13,5,13"], "Objekt verschieben"),
        (["ObjectDeformation", 2, "Verzerren", quad0, "19,8,33,9,31,19,22,16"], "Verzerren"),
        (["ChangeLayerOrder", 1, 3], "Objektanordnung"), (["MergeLayer", 3, 0], "Objekt einbinden", 3),
        (["CreateObjectFromBackground"], "Objekt aus Bild"), (["CreateObjectFromObject", 2], "Objekt duplizieren", 2),
        (["SelectionFromLayer", 2], "Maske aus Objekt erzeugen"), (["VignetteObject", 1, 4], "Vignette um Objekt"),
        (["VignetteObjectCentered", 3, 10], "Vignette um Objekt"),
        (["AutoContrast", 0, f"0,0,{W},{H}"], "Auto-Belichtung"), (["AutoColor", 1, "0,0,9,6"], "Auto-Farbe"),
        (["ChangeLayerMixOp", 1, 0, 5], "Objektverknüpfungsmethode ändern"),
        (["ChangeLayerMixTransp", 3, 0, 40], "Objekttransparenz ändern"),
        (["AddLayer", f"{s('extra.pam')}@4,5", 2, 1], "Objekt einfügen", 1),
        (["AddShadow", 2, 3, 135, 30, "0x102030", 4], "Schatten unterlegen", 2),
        (["RemoveLayer", 2], "Objekt löschen", 2),
    ]
    turns = {"RotatePicture90", "RotatePicture180"}

    def run_action(item):
        n, (action, name, *variant) = item
        record = s(f"in{variant[0]}.rec" if variant else "in0.rec")
        tag = f"a{n}"
        done, undone, redone = s(f"{tag}_d.rec"), s(f"{tag}_u.rec"), s(f"{tag}_r.rec")
        res = ghcheck.run("picture-do", "--paint", "0xFF00FF00", record, *action, done, undone, redone, env=env)
        return action, name, res, done, undone, redone, tag, record

    done_of = {}
    for action, name, res, done, undone, redone, tag, record in ghcheck.parallel(run_action, enumerate(actions)):
        what = " ".join(map(str, action))
        if not ghcheck.succeeded(res, f"picture-do {what}"):
            continue
        printed = res.stdout.decode().strip()
        check(printed == name, f"{what}: named {printed!r}, not {name!r}")
        if action[0] in turns:
            check(same_picture(s, env, undone, record, tag + "u"), f"{what}: the undone picture differs")
            check(same_picture(s, env, redone, done, tag + "r"), f"{what}: the redone picture differs")
        else:
            check(read(undone) == read(record), f"{what}: undo does not give back the input record")
            check(read(redone) == read(done), f"{what}: redo differs from done")
        if what != "GrowSelection 0":
            check(read(done) != read(record), f"{what}: the action changed nothing")
        done_of[(what, record)] = done

    def done(what, variant=0):
        return done_of.get((what, s(f"in{variant}.rec")))

    def background(record, tag):
        return export(s, env, record, f"{tag}.pam")

    # The done backgrounds against ImageMagick and the single-map commands.
    def magick(*a):
        out = s(f"im{len(os.listdir(s.folder))}.pam")
        ghcheck.convert(s("bg.pam"), *a, out)
        return ghcheck.im_pixels(out)

    for what, want in (("CropPicture 2,3,30,20", lambda: magick("-crop", "28x17+2+3", "+repage")),
                       ("FlipPicture 1", lambda: magick("-flop")), ("FlipPicture 0", lambda: magick("-flip")),
                       ("RotatePicture90 0", lambda: magick("-rotate", "90")),
                       ("RotatePicture90 1", lambda: magick("-rotate", "-90"))):
        if done(what):
            check(np.array_equal(background(done(what), what.replace(" ", "_")), want()),
                  f"{what}: the background differs from ImageMagick")
    if done("RotatePicture90 0"):
        out = s("ref_cw.pam")
        ghcheck.tool(ghcheck.GHTOOL, "rotate-cw", s("bg.pam"), out)
        check(np.array_equal(background(done("RotatePicture90 0"), "cw"), read_pnm(out)),
              "the quarter turn differs from ghtool rotate-cw")

    # The cut of the background: black laid through the selection over its
    # bounds (the paint effect's image is the colour through the mask over
    # the picture, then mixed through the mask again); without a selection
    # the whole background black.
    if done("Cut"):
        m = sel.astype(np.int64)[..., None]
        black = np.concatenate([((255 - m) * bg[..., :3]) // 255, np.full((H, W, 1), 255)], axis=2)
        write_pam(s("black.pam"), black)
        ghcheck.tool(ghcheck.GHTOOL, "mix", 0, 0, s("bg.pam"), s("black.pam"), s("sel.pgm"), s("mixed.pam"))
        want = bg.copy()
        want[3:17, 4:28] = read_pnm(s("mixed.pam"))[3:17, 4:28]
        check(np.array_equal(background(done("Cut"), "cut"), want),
              "the cut differs from ghtool mix of black through the selection")
    if done("Cut", "nosel"):
        got = background(done("Cut", "nosel"), "cut_all")
        check(np.all(got[..., :3] == 0) and np.all(got[..., 3] == 255), "the cut without selection is not all black")
    # The cut of the active object removes it and leaves the background.
    if done("Cut", 2):
        head, lay = info(done("Cut", 2), env)
        check(head[2] == 3 and head[3] == 0, f"the cut of object 2 leaves {head[2]} layers, active {head[3]}")
        check(np.array_equal(background(done("Cut", 2), "cut_obj"), background(s("in2.rec"), "in2")),
              "the cut of an object changed the background")

    # All objects merged: the picture's own flatten.
    if done("MergeAllLayers", 3):
        head, _ = info(done("MergeAllLayers", 3), env)
        check(head[2] == 1, f"MergeAllLayers leaves {head[2]} layers")
        check(np.array_equal(background(done("MergeAllLayers", 3), "merged"),
                             export(s, env, s("in3.rec"), "flat.pam", "--flatten")),
              "MergeAllLayers differs from the picture's flatten")

    # The centred vignette moves object 3 by -7 and grows it by 7 a side.
    if done("VignetteObjectCentered 3 10"):
        _, before = info(s("in0.rec"), env)
        _, after = info(done("VignetteObjectCentered 3 10"), env)
        check(after[3][:4] == [before[3][0] - 7, before[3][1] - 7, before[3][2] + 14, before[3][3] + 14],
              f"the centred vignette placed object 3 at {after[3][:4]}")
    # The shadow goes in at its index, below the layer it shadows.
    if done("AddShadow 2 3 135 30 0x102030 4", 2):
        head, lay = info(done("AddShadow 2 3 135 30 0x102030 4", 2), env)
        _, before = info(s("in2.rec"), env)
        check(head[2] == 5 and head[3] == 2, f"the shadow left {head[2]} layers, active {head[3]}")
        check(lay[3][:4] == before[2][:4], "the shadowed object is not at index 3")
        check(np.array_equal(export(s, env, done("AddShadow 2 3 135 30 0x102030 4", 2), "sh3.pam", "--layer", 3),
                             export(s, env, s("in2.rec"), "sh2.pam", "--layer", 2)),
              "the shadowed object's pixels differ")

    # Refusals: exit 1, nothing written.
    refused = [(s("innosel.rec"), ["CreateObjectFromSelection", 0]),
               (s("in0.rec"), ["FloodFill", 0, 1, "3,2", "rgb", "40,40,40", 0, 0]),
               (s("in0.rec"), ["LoadSelection", "missing"])]
    for n, (record, action) in enumerate(refused):
        out = [s(f"refused{n}_{k}.rec") for k in "dur"]
        res = ghcheck.run("picture-do", record, *action, *out, env=env)
        what = " ".join(map(str, action))
        check(res.returncode == 1, f"{what}: exit {res.returncode}, not 1")
        check(not any(os.path.exists(o) for o in out), f"{what}: a record was written")
    res = ghcheck.run("picture-do", s("in0.rec"), "Warp", 1, *[s(f"u{k}.rec") for k in "dur"], env=env)
    check(res.returncode == 2, f"an action not offered exits {res.returncode}, not 2")

    left = []
    for root, _, files in os.walk(tmp):
        left += [f for f in files if f.lower().startswith("~glimmerhaus")]
    check(not left, f"temporary files left behind: {left}")
ghcheck.finish()
