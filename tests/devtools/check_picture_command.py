"""ghtool picture-command: each undoable command of the picture it offers,
called by its name on a picture with a deformed object and a selection,
then undone and redone: it prints the caption, undo gives back the input
record (the quarter and half turns the same picture with corners within
1e-6; a command whose undo puts a layer back starts from a picture whose
active layer it is), redo the done one. The edge cases: addLayer's clamp in
a 300 x 200 picture, changeLayerOrder one up on the topmost object or one
down on object 1 executing nothing, the turned object's corners turned here
about its rectangle's centre, growSelection 0's caption, the flood
fill's layer under the point; a refused addLayer exits 1 and writes
nothing; no temporary file is left behind."""
import os

import numpy as np

import ghcheck
from ghcheck import check, same_picture, write_pam, write_pgm
from ghcheck import picture_export as export, picture_info as info, read_bytes as read

W, H = 37, 23


with ghcheck.scratch() as s:
    tmp = s("tmp")
    os.mkdir(tmp)
    env = dict(os.environ, TMPDIR=tmp)
    rng = np.random.default_rng(29)
    bg = rng.integers(0, 256, (H, W, 4), np.uint8)
    bg[..., 3] = 255
    write_pam(s("bg.pam"), bg)
    sel = np.zeros((H, W), np.uint8)
    sel[3:17, 4:28] = rng.integers(1, 256, (14, 24))
    write_pgm(s("sel.pgm"), sel)
    objects = [((3, 4), (9, 6)), ((20, 9), (8, 6)), ((26, 12), (7, 5))]
    layers = []
    for i, ((x, y), (w, h)) in enumerate(objects):
        o = rng.integers(0, 256, (h, w, 4), np.uint8)
        o[..., 3] = 255
        write_pam(s(f"o{i}.pam"), o)
        layers.append(f"{s(f'o{i}.pam')}@{x},{y}")
    extra = rng.integers(0, 256, (4, 5, 4), np.uint8)
    write_pam(s("extra.pam"), extra)

    # One input record per active layer, object 2 deformed; the history
    # marks a picture modified, so each input is the undone record of a
    # first command.
    for active in range(4):
        plain = s(f"plain{active}.rec")
        ghcheck.tool(ghcheck.GHTOOL, "picture-from", s("bg.pam"), *layers, "--selection", s("sel.pgm"),
                     *(["--active", active] if active else []), plain)
        ghcheck.tool(ghcheck.GHTOOL, "picture-edit", plain, "deform", 2, "20,9,30,10,28,17,21,15", 1,
                     s(f"deformed{active}.rec"))
        ghcheck.tool(ghcheck.GHTOOL, "picture-command", s(f"deformed{active}.rec"), "clearSelection",
                     s("x_d.rec"), s(f"in{active}.rec"), s("x_r.rec"), env=env)

    # Without a selection, for the flood fill of the background.
    ghcheck.tool(ghcheck.GHTOOL, "picture-command", s("in0.rec"), "clearSelection", s("innosel.rec"),
                 s("x_u.rec"), s("x_r.rec"), env=env)

    quad = "20,9,30,10,28,17,21,15"
    commands = [
        (["addLayer", s("extra.pam"), 1, "35,-3", 2], "Objekt einfügen", 1),
        (["addShadow", 2, 3, 135, 30, "0x102030", 4], "Schatten unterlegen", 2),
        (["warp", 1], "Flüssige Farbe"), (["applyPlugin", 1, 1, "1,1,6,5"], "Invert (Plugin Filter)"),
        (["scaleWithUndo", "50x30", 1], "Bild skalieren"),
        (["resizeCanvas", "45x31", 4, "0xFF102030"], "Seitengröße"), (["crop", "2,3,30,20"], "Bild beschneiden"),
        (["rotate", 0, 1, 0.3], "Bild drehen"), (["rotate", 1, 0, -0.14], "Bild drehen"),
        (["rotateLeft"], "Bild drehen"), (["rotateRight"], "Bild drehen"), (["rotate180"], "Bild drehen"),
        (["flipHorizontally"], "Bild spiegeln"), (["flipVertically"], "Bild spiegeln"),
        (["autoContrast"], "Auto-Belichtung"), (["autoColor"], "Auto-Farbe", 1),
        (["selectAll"], "Alles auswählen"), (["clearSelection"], "Auswahl entfernen"),
        (["invertSelection"], "Auswahl umkehren"), (["vignetteSelection", 2], "Vignette um Maske"),
        (["growSelection", 1], "Auswahl vergrößern"), (["growSelection", 0], "Auswahl verkleinern"),
        (["growSelection", -2], "Auswahl verkleinern"), (["loadSelection", "mask.pgm"], "Maske laden"),
        (["selectRectangle", 1, "10,4,16,9", 2], "Rechteckmaske"),
        (["selectEllipse", 2, "1,1,30,12", 1], "Runde Maske"),
        (["selectByColor", 1, "30,18", "rgb", "50,50,50"], "Zauberstab"),
        (["selectionFromLayer", 2], "Maske aus Objekt erzeugen"),
        (["deformLayer", 2, "Verzerren", quad, "19,8,33,9,31,19,22,16"], "Verzerren"),
        (["rotateLayerLeft", 2], "90° links drehen"), (["rotateLayerRight", 2], "90° rechts drehen"),
        (["rotateLayer180", 2], "180° drehen"), (["flipLayerHorizontally", 2], "Objekt horizontal spiegeln"),
        (["flipLayerVertically", 2], "Objekt vertikal spiegeln"),
        (["createObjectFromSelection"], "Objekt verschieben", 1),
        (["createObjectFromBackground"], "Objekt aus Bild"), (["duplicateLayer", 2], "Objekt duplizieren", 2),
        (["moveLayer", 1, "10,10", "13,8"], "Objekt verschieben"),
        (["vignetteLayerCentered", 3, 10], "Vignette um Objekt"),
        (["setLayerMixOp", 1, 5], "Objektverknüpfungsmethode ändern"),
        (["setLayerTransparency", 3, 0, 40], "Objekttransparenz ändern"),
        (["removeLayerWithUndo", 2], "Objekt löschen", 2), (["cut"], "Ausschneiden", 2),
        (["cut"], "Ausschneiden"), (["changeLayerOrder", 1, 0], "Objektanordnung"),
        (["changeLayerOrder", 3, 1], "Objektanordnung"), (["changeLayerOrder", 2, 3], "Objektanordnung"),
        (["changeLayerOrder", 3, 2], "none"), (["changeLayerOrder", 1, 3], "none"),
        (["mergeLayer", 3], "Objekt einbinden", 3), (["mergeAllLayers"], "Alle Objekte einbinden", 3),
        (["floodFill", 1, "5,6", "hsb", "30,50,50", 3, 20], "Füllwerkzeug"),
        (["floodFill", 1, "35,1", "rgb", "0,0,0", 0, 0], "Füllwerkzeug", "nosel"),
    ]
    turns = {"rotateLeft", "rotateRight", "rotate180"}

    def run_command(item):
        n, (command, name, *variant) = item
        record = s(f"in{variant[0]}.rec" if variant else "in0.rec")
        tag = f"c{n}"
        done, undone, redone = s(f"{tag}_d.rec"), s(f"{tag}_u.rec"), s(f"{tag}_r.rec")
        res = ghcheck.run("picture-command", "--paint", "0xFF00FF00", record, *command, done, undone, redone,
                          env=env)
        return command, name, res, done, undone, redone, tag, record

    done_of = {}
    for command, name, res, done, undone, redone, tag, record in ghcheck.parallel(run_command,
                                                                                  enumerate(commands)):
        what = " ".join(map(str, command))
        if not ghcheck.succeeded(res, f"picture-command {what}"):
            continue
        printed = res.stdout.decode().strip()
        check(printed == name, f"{what}: captioned {printed!r}, not {name!r}")
        if name == "none":
            check(read(done) == read(record) and read(undone) == read(record) and read(redone) == read(record),
                  f"{what}: executed nothing but changed the picture")
            continue
        if command[0] in turns:
            check(same_picture(s, env, undone, record, tag + "u"), f"{what}: the undone picture differs")
            check(same_picture(s, env, redone, done, tag + "r"), f"{what}: the redone picture differs")
        else:
            check(read(undone) == read(record), f"{what}: undo does not give back the input record")
            check(read(redone) == read(done), f"{what}: redo differs from done")
        if what != "growSelection 0":
            check(read(done) != read(record), f"{what}: the command changed nothing")
        done_of[(what, record)] = done

    def done_in(what, variant=0):
        return done_of.get((what, s(f"in{variant}.rec")))

    # addLayer's own arguments: clamped into the picture at the list index,
    # active; the place given by the command, not the image.
    if done_in(f"addLayer {s('extra.pam')} 1 35,-3 2", 1):
        head, lay = info(done_in(f"addLayer {s('extra.pam')} 1 35,-3 2", 1), env)
        check(head[2] == 5 and head[3] == 2, f"addLayer left {head[2]} layers, active {head[3]}")
        check(lay[2][:4] == [32, 0, 5, 4], f"the clamped layer is at {lay[2][:4]}, not 32,0 5x4")

    # The turned object's quad turns about the centre of its rectangle, the
    # halves truncated, by -pi/2 or +pi/2 (clockwise on the screen).
    def corners(record, index):
        _, lay = info(record, env)
        return np.array(lay[index][8:16]).reshape(4, 2)

    for what, turn in (("rotateLayerLeft 2", -1), ("rotateLayerRight 2", 1)):
        if not done_in(what):
            continue
        _, lay = info(s("in0.rec"), env)
        x, y, w, h = lay[2][:4]
        c = np.array([x + int(w * 0.5), y + int(h * 0.5)], float)
        d = corners(s("in0.rec"), 2) - c
        want = c + np.stack([-turn * d[:, 1], turn * d[:, 0]], axis=1)
        after = corners(done_in(what), 2)
        check(np.allclose(after, want, atol=1e-9), f"{what}: corners {after.tolist()}, not {want.tolist()}")

    # moveLayer: the quad and the place moved by to - from.
    if done_in("moveLayer 1 10,10 13,8"):
        _, before = info(s("in0.rec"), env)
        _, after = info(done_in("moveLayer 1 10,10 13,8"), env)
        check(after[1][:2] == [before[1][0] + 3, before[1][1] - 2], f"the moved object is at {after[1][:2]}")
        check(np.allclose(np.array(after[1][8:16]) - np.array(before[1][8:16]), [3, -2] * 4, atol=1e-9),
              "the moved quad did not move by the difference")

    # The flood fill takes the layer under the point: object 1 at (3, 4)
    # for (5, 6), the background elsewhere, each filled at the point.
    for what, variant, layer, x, y in (("floodFill 1 5,6 hsb 30,50,50 3 20", 0, 1, 2, 2),
                                       ("floodFill 1 35,1 rgb 0,0,0 0 0", "nosel", 0, 35, 1)):
        done = done_in(what, variant)
        if not done:
            continue
        for i in range(4):
            a = export(s, env, s(f"in{variant}.rec"), f"ff_in{layer}_{i}.pam", "--layer", i)
            b = export(s, env, done, f"ff_{layer}_{i}.pam", "--layer", i)
            check(np.array_equal(a, b) == (i != layer), f"{what}: layer {i} changed: {not np.array_equal(a, b)}")
        if layer == 0:
            got = export(s, env, done, "ff_pt.pam", "--layer", 0)
            check(list(got[y, x]) == [0, 255, 0, 255], f"{what}: the point is {list(got[y, x])}, not green")

    # addLayer's clamp in a 300 x 200 picture: a 100 x 100 layer asked at
    # (-20, 30) goes to (0, 30), at (250, 150) to (200, 100); unclamped it
    # stays where asked.
    big = np.zeros((200, 300, 4), np.uint8)
    big[..., 3] = 255
    write_pam(s("big.pam"), big)
    square = rng.integers(0, 256, (100, 100, 4), np.uint8)
    write_pam(s("square.pam"), square)
    ghcheck.tool(ghcheck.GHTOOL, "picture-from", s("big.pam"), s("big.rec"))
    for asked, clamp, want in (("-20,30", 1, [0, 30]), ("250,150", 1, [200, 100]), ("250,150", 0, [250, 150])):
        out = [s(f"big_{asked}_{clamp}_{k}.rec") for k in "dur"]
        res = ghcheck.run("picture-command", s("big.rec"), "addLayer", s("square.pam"), clamp, asked, -1, *out,
                          env=env)
        if ghcheck.succeeded(res, f"addLayer at {asked}"):
            _, lay = info(out[0], env)
            check(lay[1][:4] == want + [100, 100], f"addLayer {asked} clamp {clamp}: at {lay[1][:2]}, not {want}")

    # Refusals: exit 1 (a refused add keeps its layer with the caller, which
    # the sanitizer build checks), nothing written; unknown names exit 2.
    refused = [(s("in0.rec"), ["addLayer", s("extra.pam"), 0, "1,1", 9]),
               (s("in0.rec"), ["floodFill", 0, "3,2", "rgb", "40,40,40", 0, 0]),
               (s("in0.rec"), ["loadSelection", "missing"]),
               (s("in0.rec"), ["rotateLayerLeft", 0])]
    for n, (record, command) in enumerate(refused):
        out = [s(f"refused{n}_{k}.rec") for k in "dur"]
        res = ghcheck.run("picture-command", record, *command, *out, env=env)
        what = " ".join(map(str, command))
        check(res.returncode == 1, f"{what}: exit {res.returncode}, not 1")
        check(not any(os.path.exists(o) for o in out), f"{what}: a record was written")
    for command in (["paintSelection", 0], ["rotate90"], ["growSelection", "x"]):
        res = ghcheck.run("picture-command", s("in0.rec"), *command, *[s(f"u{k}.rec") for k in "dur"], env=env)
        check(res.returncode == 2, f"{' '.join(map(str, command))}: exit {res.returncode}, not 2")

    left = []
    for root, _, files in os.walk(tmp):
        left += [f for f in files if f.lower().startswith("~glimmerhaus")]
    check(not left, f"temporary files left behind: {left}")
ghcheck.finish()
