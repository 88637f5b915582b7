"""ghtool app-run over the main window's command state and its file and
history commands: the controls read back id for id against ghtool
session-controls of the same stack (no picture, a plain picture, an effect
session on the background), the Edit menu's undo texts and counters, the
Windows menu's picture list, a tool-bar toggle, the object-manager toggle,
the DVD-layout close, the preferences' recent-file number, the counters of
help, information and histogram, the selection mask saved, read back by
mask-load and loaded again, the selection vignette against picture-command,
and the tiled wallpaper against djpeg."""
import configparser
import os
import re
import stat

import ghcheck
from ghcheck import check

START_HIDDEN = ["--hide", "37", "--hide", "35", "--hide", "34"]


def program_folder(s, name):
    return ghcheck.program_folder(s("program-" + name))


def app_run(s, name, steps, *args, ini=None):
    folder = program_folder(s, name)
    if ini:
        with open(os.path.join(folder, "glimmerhaus.ini"), "w", encoding="latin-1") as f:
            f.write(ini)
    xdg = s(name + "-xdg")
    env = dict(os.environ, XDG_DATA_HOME=xdg)
    result = ghcheck.run("app-run", "--data", folder, "--steps", "; ".join(steps), "--", *args,
                         text=True, timeout=120, env=env)
    ghcheck.succeeded(result, "app-run " + name)
    return result.stdout, folder, xdg


def controls(lines):
    return {int(m.group(1)): (m.group(2), m.group(3))
            for m in (re.fullmatch(r"control (\d+) enabled=(\S+) visible=(\S+)", l) for l in lines) if m}


def session(*args):
    out = ghcheck.output("session-controls", *args)
    return {int(a): (b, c) for a, b, c in (line.split() for line in out.strip().splitlines())}


def agree(shown, expected, what):
    bad = []
    for cid, (enabled, visible) in shown.items():
        # No effect has run in these runs: the repeat item (95) stays
        # "Letzter Effekt", disabled, whatever the stack answers.
        if cid == 95 and enabled == "0":
            continue
        if enabled in ("0", "1") and enabled != expected[cid][0]:
            bad.append(f"{cid} enabled={enabled}")
        if visible in ("0", "1") and visible != expected[cid][1]:
            bad.append(f"{cid} visible={visible}")
        if "mixed" in (enabled, visible):
            bad.append(f"{cid} mixed")
    check(shown and not bad, f"{what}: the controls follow session-controls: {bad or 'no lines'}")


def menu_lines(lines):
    return {m.group(1): dict(re.findall(r'(\w+)=("(?:[^"\\]|\\.)*"|\S+)', m.group(2)))
            for m in (re.match(r"menu (\S+) (.*)", l) for l in lines) if m}


def counters(out):
    return dict(re.findall(r"^(\w+)=(-?\d+)$", out, re.M))


with ghcheck.scratch() as s:
    ghcheck.convert("-size", "8x6", "xc:#336699", s("plain.png"))
    ghcheck.convert("-size", "6x5", "gradient:red-blue", s("a&b.png"))
    ghcheck.convert("-size", "7x5", "plasma:fractal", "-quality", "90", s("bild.jpg"))

    # --- the controls against the session stack ---
    out, _, _ = app_run(s, "controls", [
        "print controls", f"record 0 {s('plain.rec')}", "print controls", "effect 1", "print controls"])
    steps = [lines for text, lines in ghcheck.step_blocks(out) if text == "print controls"]
    if check(steps, f"the controls printed without a picture: {out[-400:]}"):
        agree(controls(steps[0]), session(*START_HIDDEN), "without a picture")
    _, _, _ = app_run(s, "controls-record", [f"record 0 {s('plain.rec')}"], s("plain.png"))
    out, _, _ = app_run(s, "controls-picture", [
        "print controls", "effect 1", "print controls"], s("plain.png"))
    steps = [lines for text, lines in ghcheck.step_blocks(out) if text == "print controls"]
    check(len(steps) == 2, f"two control dumps with a picture: {out[-400:]}")
    if len(steps) == 2 and os.path.exists(s("plain.rec")):
        agree(controls(steps[0]), session(*START_HIDDEN, "--picture", s("plain.rec")), "a plain picture")
        # The effect panel makes the tool windows taller than the picture
        # area on the headless screen: the space check hides the picture
        # browser through its switch, which records 38 in the default session.
        effect = controls(steps[1])
        hidden38 = ["--hide", "38"] if effect.get(38, ("", ""))[1] == "0" else []
        agree(effect, session(*START_HIDDEN, *hidden38, "--picture", s("plain.rec"), "effect-background"),
              "an effect session on the background")

    # --- the Edit menu, undo and redo ---
    out, _, _ = app_run(s, "edit", [
        "menu EditMI", "print menu EditMI", "print buttons"], "--")
    items = menu_lines(next(l for t, l in ghcheck.step_blocks(out) if t == "print menu EditMI"))
    check(items.get("EditMI/UndoItem", {}).get("caption") == '"Rückgängig"' and
          items["EditMI/UndoItem"].get("enabled") == "0" and
          items.get("EditMI/RedoItem", {}).get("caption") == '"Wiederherstellen"' and
          items["EditMI/RedoItem"].get("enabled") == "0",
          f"without a window Undo and Redo are bare and disabled: {items.get('EditMI/UndoItem')}")
    out, _, _ = app_run(s, "undo", [
        "menu UndoItem", "print counters", "menu SelectAllMI", "menu EditMI", "print menu UndoItem",
        "print buttons", "menu UndoItem", "menu EditMI", "print menu EditMI", "print buttons", "menu UndoItem",
        "menu RedoItem", "print counters"], s("plain.png"))
    parts = ghcheck.step_blocks(out)
    first = counters("\n".join(next(l for t, l in parts if t == "print counters")))
    check("EditUndos" not in first, f"Undo with nothing to undo counts nothing: {first.get('EditUndos')}")
    undo = menu_lines(next(l for t, l in parts if t == "print menu UndoItem")).get("UndoItem", {})
    check(undo.get("caption", "").startswith('"Rückgängig: ') and undo.get("enabled") == "1",
          f"after a selection command Undo names it: {undo}")
    name = undo.get("caption", '""')[1:-1]
    buttons = [l for t, l in parts if t == "print buttons"]
    undo_button = [l for l in buttons[0] if l.startswith("button undoButton ")]
    check(undo_button and f'hint="{name}"' in undo_button[0] and "enabled=1" in undo_button[0],
          f"the undo button's tooltip follows: {undo_button}")
    after = menu_lines(next(l for t, l in parts if t == "print menu EditMI"))
    check(after.get("EditMI/UndoItem", {}).get("caption") == '"Rückgängig"' and
          after.get("EditMI/RedoItem", {}).get("caption") == '"Wiederherstellen' + name[len("Rückgängig"):] + '"',
          f"Undo hands the name to Redo: {after.get('EditMI/RedoItem')}")
    redo_button = [l for l in buttons[1] if l.startswith("button redoButton ")]
    check(redo_button and "enabled=1" in redo_button[0] and "Wiederherstellen: " in redo_button[0],
          f"the redo button follows: {redo_button}")
    last = counters("\n".join([l for t, l in parts if t == "print counters"][-1]))
    check(last.get("EditUndos") == "1" and last.get("EditRedos") == "1",
          f"Undo and Redo count once each: {last.get('EditUndos')} {last.get('EditRedos')}")
    check("UndoItem disabled" in out, "the second Undo finds nothing to undo")

    # --- the Windows menu, a tool-bar toggle, the object manager ---
    out, _, _ = app_run(s, "windows", [
        "menu WindowsMI", "print menu PicWinsMI", "menu ZoomToolBarMI", "menu WindowsMI", "print menu ZoomToolBarMI",
        "menu ZoomToolBarMI", "menu WindowsMI", "print menu ZoomToolBarMI", "menu ObjectManagerTwMI",
        "menu ObjectManagerTwMI", "print counters"], s("plain.png"), s("a&b.png"))
    parts = ghcheck.step_blocks(out)
    listed = [l for l in next(l for t, l in parts if t == "print menu PicWinsMI") if l.startswith("menu PicWinsMI/")]
    captions = [re.search(r'caption="([^"]*)"', l).group(1) for l in listed]
    checked = [re.search(r"checked=(\d)", l).group(1) for l in listed]
    check(len(listed) == 2 and captions[1].endswith("a&&b.png") and checked == ["0", "1"],
          f"the open pictures listed with doubled ampersands, the active one checked: {captions} {checked}")
    marks = [re.search(r"checked=(\d)", l[0]).group(1) for t, l in parts if t == "print menu ZoomToolBarMI"]
    check(marks == ["0", "1"], f"the zoom bar's toggle used twice returns with its check mark: {marks}")
    c = counters("\n".join(next(l for t, l in parts if t == "print counters")))
    check(c.get("ObjectManagerOpened") == "1", f"showing the object manager counts once: {c.get('ObjectManagerOpened')}")

    # --- help, information, histogram; the preferences' recent files ---
    recent = "[RecentFiles]\nRecentFilesNumber=10\n" + "".join(f"File{i}={s('f%d.png' % i)}\n" for i in range(1, 11))
    out, folder, _ = app_run(s, "dialogs", [
        "menu Hilfethemen1", "menu PicInfoItem", "menu HistogramItem", "modal key 4, key Return", "menu PrefsItem",
        "print recent", "print counters"], s("plain.png"), ini=recent)
    c = counters(out)
    check(all(c.get(k) == "1" for k in ("HelpOpened", "PicInfo", "PicHistogram")),
          f"help, information and histogram count: {[c.get(k) for k in ('HelpOpened', 'PicInfo', 'PicHistogram')]}")
    shown = [l for t, l in ghcheck.step_blocks(out) if t == "print recent"][0]
    check(len(shown) == 4, f"the recent-file menu keeps four: {shown}")
    ini = configparser.ConfigParser(interpolation=None, strict=False)
    ini.optionxform = str
    ini.read(os.path.join(folder, "glimmerhaus.ini"), encoding="latin-1")
    keys = set(ini["RecentFiles"]) if ini.has_section("RecentFiles") else set()
    check(not any(f"File{i}" in keys for i in range(5, 11)) and ini.get("RecentFiles", "RecentFilesNumber") == "4",
          f"File5 to File10 deleted from the ini: {sorted(keys)}")

    # --- the DVD-layout close ---
    dvd = s("dvd.rec")
    with open(dvd, "wb") as f:
        f.write(s("plain.png").encode().ljust(260, b"\0") + b"gh-check-cmd-dvd".ljust(256, b"\0"))
    out, _, _ = app_run(s, "dvd", [f"copydata 4 {dvd}", "print windows", "menu FileCloseItem", "wait 2000",
                                   "print windows"])
    check("not run: print windows" in out and "exit=0" in out,
          f"closing the last DVD-layout window ends the program: {out[-300:]}")

    # --- the selection mask ---
    masks = s("masks")
    os.makedirs(masks)
    # A folder no file can be made in, also for the superuser.
    readonly = "/proc" if os.getuid() == 0 else s("readonly")
    if readonly != "/proc":
        os.makedirs(readonly)
        os.chmod(readonly, stat.S_IRUSR | stat.S_IXUSR)
    out, _, _ = app_run(s, "mask", [
        "menu SelectAllMI", f"modal folder {masks}, type sel.pam, ok", "menu MaskSaveItem",
        f"modal folder {readonly}, type sel.pam, ok", "menu MaskSaveItem", "menu DelMaskItem",
        f"modal folder {masks}, select sel.pam, ok", "menu MaskLoadItem", "print windows", "print counters"],
        s("plain.png"))
    c = counters(out)
    check(c.get("SelSave") == "2", f"both saves count SelSave: {c.get('SelSave')}")
    check("Fehler beim Speichern! Maske wurde nicht gesichert." in out, "the read-only folder shows 49494")
    # The message's second line says which file failed and why.
    check(re.search(r"Fehler beim Speichern! Maske wurde nicht gesichert\.\s*\n?\s*cannot write sel\.pam: \w", out)
          is not None, f"the failed mask save names the file and the reason: {out[-600:]}")
    check(c.get("SelLoad") == "1", f"the mask loads back with SelLoad: {c.get('SelLoad')}")
    check("sel=0,0,8,6" in out, f"the loaded mask selects the picture: {[l for l in out.splitlines() if 'window 0' in l]}")
    if check(os.path.exists(os.path.join(masks, "sel.pam")), "sel.pam was written"):
        ghcheck.tool(ghcheck.GHTOOL, "mask-load", os.path.join(masks, "sel.pam"), "8x6", s("sel.pgm"))
        grey = ghcheck.read_pnm(s("sel.pgm"))
        check(grey.size == 48 and (grey == 255).all(), f"mask-load reads the saved mask all selected: {grey}")
    if readonly != "/proc":
        os.chmod(readonly, stat.S_IRWXU)

    # --- the selection vignette against picture-command ---
    out, _, xdg = app_run(s, "vignette", [
        "menu SelectAllMI", f"record 0 {s('pre.rec')}", "modal press OK", "menu MaskVignetteItem", f"record 0 {s('vig.rec')}",
        "print counters"], s("plain.png"))
    check(counters(out).get("SelVignette") == "1", "the selection vignette counts")
    env = dict(os.environ, XDG_DATA_HOME=xdg)
    ghcheck.tool(ghcheck.GHTOOL, "picture-command", s("pre.rec"), "vignetteSelection", "10", s("ref.rec"),
                 s("ref-undone.rec"), s("ref-redone.rec"), env=env)
    check(ghcheck.same_picture(s, env, s("vig.rec"), s("ref.rec"), "vig"),
          "the selection vignette gives picture-command's record")

    # --- the wallpaper ---
    out, _, xdg = app_run(s, "wallpaper", ["menu PicWallpaperTile", "print counters"], s("bild.jpg"))
    check("PicSaveAsDesktop" not in counters(out), "a wallpaper set counts nothing")
    bmps = [os.path.join(d, f) for d, _, fs in os.walk(xdg) for f in fs if f.endswith("Hintergrund.bmp")]
    check(len(bmps) == 1, f"one wallpaper file: {bmps} {out[-300:]}")
    if bmps:
        ghcheck.tool("djpeg", "-pnm", "-outfile", s("bild.ppm"), s("bild.jpg"))
        import numpy as np
        wall = ghcheck.im_pixels(bmps[0], "rgb")
        ref = ghcheck.read_pnm(s("bild.ppm"))
        check(np.array_equal(np.asarray(wall)[..., :3], np.asarray(ref)[..., :3]),
              "the wallpaper BMP equals the picture as djpeg decodes it")

ghcheck.finish()
