"""ghtool app-run: the main window's effect panel as a user meets it. An
effect item shows the panel with the effect's name, the blend box, the
transparency bar and the buttons laid out as the panel's rules give them; a
blend mode chosen in the open list and a transparency dragged by the mouse
are one undo step each, counted in the usage log, and undoing them moves the
controls back; a parameter change and Apply leave one undo step named after
the effect, the tool session ended, and the picture of ghtool fx mixed by
ghtool mix with that blend mode and transparency. The picture is a JPEG; the
screenshot after the parameter change shows the blurred picture in the view
and is left in the working folder as effect_panel.png. A second run drives
the blur's own panel inside: a slide of its bar gives ghtool fx's picture
0.6 s later, the quick preview disables the main window, its Cancel keeps
and its OK copies a parameter (the bar showing it), and Apply is one step. A
third run slides brightness/contrast's bar against ghtool fx 6, a fourth
types into the dent and bump's edit against ghtool fx 25, a fifth slides
one of the gamma's linked channels against ghtool fx 9 with all three
moved, and a sixth slides the barrel and pincushion's bar and picks its
background colour through the colour button against ghtool fx 55 (the
screenshot left as effect_panel_barrel.png)."""
import os

import numpy as np

import ghcheck
from ghcheck import check

GHTOOL = ghcheck.GHTOOL
BLUR = 33                 # the Gaussian blur, with its panel of one bar and edit
NAME = "Gauß´scher Weichzeichner"
MIX_MULTIPLY = 3          # the fourth entry of the blend box
TRANSPARENCY = 41         # a value the pointer reaches on the 81-pixel bar


def counters(lines):
    out = {}
    for line in lines:
        key, eq, value = line.partition("=")
        if eq and key.isidentifier() and value.lstrip("-").isdigit():
            out[key] = int(value)
    return out


def controls(lines):
    """name -> (bounds, fields) of the `ctl` lines of print fxpanel."""
    out = {}
    for line in lines:
        if line.startswith("ctl "):
            words = line.split(" ")
            fields = dict(w.split("=", 1) for w in words[4:] if "=" in w)
            out[words[1]] = (tuple(int(v) for v in words[3].split(",")), fields)
    return out


def expected_layout(width, panel_height, with_params):
    """The panel's controls as its layout rules place them: the blend box and
    the bar on top, the effect's panel below, then the paint button with the
    two small buttons, then Apply and Cancel, centred as a pair of 89-pixel
    buttons 5 apart."""
    x0 = (width - 89 - 5 - 89) // 2
    y = 21 + 10 + (panel_height + 5 if panel_height else 0)
    out = {"blendBox": (5, 5, 110, 21), "transparencyBar": (120, 5, width - 120 - 11, 20),
           "paintButton": (x0, y, 89, 25), "applyButton": (x0, y + 30, 89, 25),
           "cancelButton": (x0 + 94, y + 30, 89, 25)}
    if with_params:
        out["fastPreviewButton"] = (x0 + 94, y, 24, 24)
        out["resetButton"] = (x0 + 94 + 29, y, 24, 24)
    return out


with ghcheck.scratch(prefix="gh-check-effect-panel-") as s:
    root = str(s)

    def fresh(name):
        folder = ghcheck.program_folder(os.path.join(root, name))
        env = dict(os.environ, TMPDIR=root, XDG_DATA_HOME=os.path.join(root, name + "-xdg"),
                   GLIMMERHAUS_SESSION="fxpanel%s%d" % (name, os.getpid()))
        return folder, env

    # A checkerboard of 4-pixel squares, so that the blur changes every edge.
    h, w = 48, 64
    y, x = np.mgrid[0:h, 0:w]
    board = (((x // 4) + (y // 4)) % 2).astype(np.uint8)
    rgb = np.stack([40 + board * 180, 200 - board * 150, 90 + board * 100], axis=-1).astype(np.uint8)
    ghcheck.write_ppm(s("in.ppm"), rgb)
    # A JPEG, as a user opens one; the references start from the pixels the
    # program decoded, recorded before the effect.
    picture = s("in.jpg")
    ghcheck.convert(s("in.ppm"), "-quality", "95", picture)

    folder, env = fresh("run")
    steps = [f"record 0 {s('opened.qvi')}", f"effect-item {BLUR}", "print fxpanel",
             "param Sigma=3", "wait 800", "print undo", f"shot {s('panel.ppm')}",
             f"fxpanel choose blendBox {MIX_MULTIPLY}", "print undo", "print counters", f"record 0 {s('mixed.qvi')}",
             f"fxpanel slide transparencyBar {TRANSPARENCY}", "print undo", "print counters", "print fxpanel",
             "key Ctrl+Z", "print fxpanel", "key Ctrl+Z", "print fxpanel", "key Ctrl+Y", "key Ctrl+Y",
             "print fxpanel",
             "fxpanel click applyButton", "print undo", "print session", "print fxpanel", f"record 0 {s('out.qvi')}"]
    out = ghcheck.output("app-run", "--data", folder, "--steps", "; ".join(steps), "--", picture, env=env)
    blocks = ghcheck.step_blocks(out)
    by_step = {}
    for step, lines in blocks:
        by_step.setdefault(step, []).append(lines)
    panels = by_step.get("print fxpanel", [])
    check(len(panels) == 6, f"print fxpanel ran {len(panels)} times: {out[-2000:]}")
    if len(panels) == 6:
        first = panels[0]
        head = first[0] if first else ""
        check(head.startswith(f'fxpanel enabled=1 text="{NAME}" size=212,149 pref=212,149 quick=0 main=1'),
              f"the panel after the effect item: {head!r}")
        got = controls(first)
        for name, bounds in expected_layout(212, 53, True).items():
            check(name in got and got[name][0] == bounds and got[name][1].get("visible") == "1",
                  f"{name}: {got.get(name)}, want {bounds} shown")
        check(got.get("blendBox", ((), {}))[1].get("index") == "0", "the blend box does not start at normal")
        check(got.get("transparencyBar", ((), {}))[1].get("pos") == "0", "the bar does not start at 0")

        mixed = controls(panels[1])
        check(mixed["blendBox"][1].get("index") == str(MIX_MULTIPLY), f"blend box: {mixed['blendBox']}")
        check(mixed["transparencyBar"][1].get("pos") == str(TRANSPARENCY), f"bar: {mixed['transparencyBar']}")
        # The first undo takes the transparency back, the second the blend mode.
        once = controls(panels[2])
        check(once["transparencyBar"][1].get("pos") == "0" and once["blendBox"][1].get("index") == str(MIX_MULTIPLY),
              f"after one undo: {once['transparencyBar']}, {once['blendBox']}")
        twice = controls(panels[3])
        check(twice["blendBox"][1].get("index") == "0", f"after two undos: {twice['blendBox']}")
        again = controls(panels[4])
        check(again["blendBox"][1].get("index") == str(MIX_MULTIPLY)
              and again["transparencyBar"][1].get("pos") == str(TRANSPARENCY),
              f"after two redos: {again['transparencyBar']}, {again['blendBox']}")
        closed = panels[5][0] if panels[5] else ""
        check(closed.startswith("fxpanel enabled=0"), f"the panel after Apply: {closed!r}")

    undos = by_step.get("print undo", [])
    check(len(undos) == 4, f"print undo ran {len(undos)} times")
    if len(undos) == 4:
        params = "undo Effektparameter ändern"
        check(undos[0] == [params], f"after the parameter and the timer: {undos[0]}")
        check(undos[1] == [params, "undo Effektverknüpfungsmethode ändern"], f"after the blend box: {undos[1]}")
        check(undos[2] == [params, "undo Effektverknüpfungsmethode ändern", "undo Effekttransparenz ändern"],
              f"after the bar: {undos[2]}")
        check(undos[3] == [f"undo {NAME}(Effekt)"], f"after Apply: {undos[3]}")
    counts = by_step.get("print counters", [])
    if check(len(counts) == 2, "print counters did not run twice"):
        first, second = counters(counts[0]), counters(counts[1])
        check(first.get("FxPaintModeChanged") == 1 and "FxPaintModeTranspChanged" not in first,
              f"counters after the blend box: {first}")
        check(second.get("FxPaintModeChanged") == 1 and second.get("FxPaintModeTranspChanged") == 1,
              f"counters after the bar: {second}")
    session = by_step.get("print session", [[]])[0]
    check(session[:1] == ["session 4"], f"the session after Apply: {session}")

    # The pictures the run recorded: the blur mixed onto the original by the
    # blend mode alone, then with the transparency too once applied.
    opened = ghcheck.picture_export(s, env, s("opened.qvi"), "opened.pam", "--layer", "0")
    base = s("opened.ppm")
    ghcheck.write_ppm(base, opened[..., :3])
    ghcheck.tool(GHTOOL, "fx", str(BLUR), base, s("blur.pam"), "Sigma=3")
    blurred = ghcheck.read_pnm(s("blur.pam"))
    ghcheck.write_ppm(s("blur.ppm"), blurred[..., :3])
    for record, transparency in [("mixed.qvi", 0), ("out.qvi", TRANSPARENCY)]:
        ghcheck.tool(GHTOOL, "mix", str(MIX_MULTIPLY), str(transparency), base, s("blur.ppm"), s("want.pam"))
        want = ghcheck.read_pnm(s("want.pam"))
        ours = ghcheck.picture_export(s, env, s(record), "ours.pam", "--layer", "0")
        diff = np.abs(ours[..., :3].astype(int) - want[..., :3].astype(int))
        check(diff.max() == 0, f"{record} differs from ghtool fx + mix {MIX_MULTIPLY} {transparency} by up to "
                               f"{diff.max()} at {np.argwhere(diff == diff.max())[:3].tolist()}")
        check(not np.array_equal(ours[..., :3], blurred[..., :3]), f"{record} is the blur unmixed")

    # The screenshot after the parameter change: the view shows the blurred
    # picture at 100 % (the only part of the screen with its colours), and
    # the panel's blend box, bar and buttons on the right. It stays in the
    # working folder as effect_panel.png, to be looked at.
    shot = ghcheck.read_pnm(s("panel.ppm"))[..., :3]
    found = False
    for top, left in zip(*np.nonzero((shot[:-h + 1, :-w + 1] == blurred[0, 0, :3]).all(axis=-1))):
        if np.array_equal(shot[top:top + h, left:left + w], blurred[..., :3]):
            found = True
            break
    check(found, "the screenshot does not show the blurred picture at 100 %")
    ghcheck.convert(s("panel.ppm"), os.path.abspath("effect_panel.png"))

    # --- the blur's own panel inside the effect panel, and the quick preview ---
    folder, env = fresh("own")
    steps = [f"record 0 {s('opened2.qvi')}", f"effect-item {BLUR}", "print fxpanel", "fxpanel slide ValueBar 6 1",
             "wait 600", f"record 0 {s('six.qvi')}", "print undo",
             "fxpanel click fastPreviewButton", "print fxpanel", "quick param Sigma=9", "quick cancel", "print fxpanel",
             "fxpanel click fastPreviewButton", "quick param Sigma=9", "quick ok", "print fxpanel",
             "fxpanel click applyButton", "print undo", f"record 0 {s('nine.qvi')}"]
    out = ghcheck.output("app-run", "--data", folder, "--steps", "; ".join(steps), "--", picture, env=env)
    by_step = {}
    for step, lines in ghcheck.step_blocks(out):
        by_step.setdefault(step, []).append(lines)
    panels = by_step.get("print fxpanel", [])
    if check(len(panels) == 4, f"print fxpanel ran {len(panels)} times in the second run"):
        first = panels[0]
        check(first[0].startswith(f'fxpanel enabled=1 text="{NAME}" size=212,149 pref=212,149 quick=0 main=1'),
              f"with the blur's panel: {first[0]!r}")
        check("panel TFxGaussBlurDlg 1,31,210,53" in first, f"the blur's panel: {[l for l in first if 'panel' in l]}")
        got = controls(first)
        for name, bounds in expected_layout(212, 53, True).items():
            check(name in got and got[name][0] == bounds and got[name][1].get("visible") == "1",
                  f"{name} with the blur's panel: {got.get(name)}, want {bounds} shown")
        check(got.get("ValueBar", ((), {}))[1].get("pos") == "2", f"ValueBar: {got.get('ValueBar')}")
        check(panels[1][0].endswith("quick=1 main=0"), f"with the quick preview open: {panels[1][0]!r}")
        check(panels[2][0].endswith("quick=0 main=1") and "param Sigma float 6" in panels[2],
              f"after quick cancel: {panels[2][0]!r} {[l for l in panels[2] if l.startswith('param')]}")
        check(panels[3][0].endswith("quick=0 main=1") and "param Sigma float 9" in panels[3],
              f"after quick ok: {panels[3][0]!r} {[l for l in panels[3] if l.startswith('param')]}")
        got = controls(panels[3])
        check(got.get("ValueBar", ((), {}))[1].get("pos") == "9", f"ValueBar after quick ok: {got.get('ValueBar')}")
    undos = by_step.get("print undo", [])
    if check(len(undos) == 2, f"print undo ran {len(undos)} times in the second run"):
        check(undos[0] == ["undo Effektparameter ändern"], f"after the slide: {undos[0]}")
        check(undos[1] == [f"undo {NAME}(Effekt)"], f"after Apply: {undos[1]}")
    opened = ghcheck.picture_export(s, env, s("opened2.qvi"), "opened2.pam", "--layer", "0")
    ghcheck.write_ppm(s("opened2.ppm"), opened[..., :3])
    for record, sigma in [("six.qvi", 6), ("nine.qvi", 9)]:
        ghcheck.tool(GHTOOL, "fx", str(BLUR), s("opened2.ppm"), s("want.pam"), f"Sigma={sigma}")
        want = ghcheck.read_pnm(s("want.pam"))
        ours = ghcheck.picture_export(s, env, s(record), "ours.pam", "--layer", "0")
        check(np.array_equal(ours[..., :3], want[..., :3]), f"{record} differs from ghtool fx {BLUR} Sigma={sigma}")

    # --- brightness/contrast's panel: a bar slid, the picture as ghtool fx gives it ---
    folder, env = fresh("tone")
    steps = [f"record 0 {s('opened3.qvi')}", "effect-item 6", "print fxpanel", "fxpanel slide BrightBar 42 1",
             "wait 600", f"record 0 {s('bright.qvi')}", "fxpanel click applyButton", "print undo"]
    out = ghcheck.output("app-run", "--data", folder, "--steps", "; ".join(steps), "--", picture, env=env)
    blocks = dict((step, lines) for step, lines in ghcheck.step_blocks(out))
    shown = blocks.get("print fxpanel", [])
    check(any(l.startswith("panel TFxBrightContrastDlg ") for l in shown), f"effect 6's panel: {shown[:2]}")
    undo = [l for l in blocks.get("print undo", []) if l.startswith("undo ")]
    check(undo == ["undo Helligkeit/Kontrast(Effekt)"], f"effect 6 applied: {undo}")
    opened = ghcheck.picture_export(s, env, s("opened3.qvi"), "opened3.pam", "--layer", "0")
    ghcheck.write_ppm(s("opened3.ppm"), opened[..., :3])
    ghcheck.tool(GHTOOL, "fx", "6", s("opened3.ppm"), s("want.pam"), "Brightness=42")
    want = ghcheck.read_pnm(s("want.pam"))
    ours = ghcheck.picture_export(s, env, s("bright.qvi"), "ours.pam", "--layer", "0")
    check(np.array_equal(ours[..., :3], want[..., :3]), "bright.qvi differs from ghtool fx 6 Brightness=42")

    # --- the dent and bump: a value typed into its edit ---
    folder, env = fresh("dent")
    steps = [f"record 0 {s('opened4.qvi')}", "effect-item 25", "print fxpanel", "fxpanel type FaktorEdit 60",
             "wait 600", f"record 0 {s('dent.qvi')}", "fxpanel click applyButton", "print undo"]
    out = ghcheck.output("app-run", "--data", folder, "--steps", "; ".join(steps), "--", picture, env=env)
    blocks = dict((step, lines) for step, lines in ghcheck.step_blocks(out))
    shown = blocks.get("print fxpanel", [])
    check(any(l.startswith("panel TFxDentBumpDlg ") for l in shown), f"effect 25's panel: {shown[:2]}")
    undo = [l for l in blocks.get("print undo", []) if l.startswith("undo ")]
    check(undo == ["undo Delle/Beule(Effekt)"], f"effect 25 applied: {undo}")
    opened = ghcheck.picture_export(s, env, s("opened4.qvi"), "opened4.pam", "--layer", "0")
    ghcheck.write_ppm(s("opened4.ppm"), opened[..., :3])
    ghcheck.tool(GHTOOL, "fx", "25", s("opened4.ppm"), s("want.pam"), "Faktor=60")
    want = ghcheck.read_pnm(s("want.pam"))
    ours = ghcheck.picture_export(s, env, s("dent.qvi"), "ours.pam", "--layer", "0")
    check(np.array_equal(ours[..., :3], want[..., :3]), "dent.qvi differs from ghtool fx 25 Faktor=60")

    # --- the gamma: one channel slid moves the linked others ---
    folder, env = fresh("gamma")
    steps = [f"record 0 {s('opened5.qvi')}", "effect-item 9", "print fxpanel", "fxpanel slide RedBar 150 1",
             "wait 600", f"record 0 {s('gamma.qvi')}", "fxpanel click applyButton", "print undo"]
    out = ghcheck.output("app-run", "--data", folder, "--steps", "; ".join(steps), "--", picture, env=env)
    blocks = dict((step, lines) for step, lines in ghcheck.step_blocks(out))
    shown = blocks.get("print fxpanel", [])
    check(any(l.startswith("panel TFxGammaDlg ") for l in shown), f"effect 9's panel: {shown[:2]}")
    undo = [l for l in blocks.get("print undo", []) if l.startswith("undo ")]
    check(undo == ["undo Gamma Korrektur(Effekt)"], f"effect 9 applied: {undo}")
    opened = ghcheck.picture_export(s, env, s("opened5.qvi"), "opened5.pam", "--layer", "0")
    ghcheck.write_ppm(s("opened5.ppm"), opened[..., :3])
    ghcheck.tool(GHTOOL, "fx", "9", s("opened5.ppm"), s("want.pam"), "Red=1.5", "Green=1.5", "Blue=1.5")
    want = ghcheck.read_pnm(s("want.pam"))
    ours = ghcheck.picture_export(s, env, s("gamma.qvi"), "ours.pam", "--layer", "0")
    check(np.array_equal(ours[..., :3], want[..., :3]), "gamma.qvi differs from ghtool fx 9 at 1.5 in all three")

    # --- the barrel and pincushion: its bar and its colour button ---
    folder, env = fresh("barrel")
    steps = [f"record 0 {s('opened6.qvi')}", "effect-item 55", "fxpanel slide HorzBar 40 1",
             "fxpanel pick 3366CC", "fxpanel click BackButton", "wait 600", "print fxpanel",
             f"shot {s('barrel.ppm')}", f"record 0 {s('barrel.qvi')}", "fxpanel click applyButton", "print undo"]
    out = ghcheck.output("app-run", "--data", folder, "--steps", "; ".join(steps), "--", picture, env=env)
    blocks = dict((step, lines) for step, lines in ghcheck.step_blocks(out))
    shown = blocks.get("print fxpanel", [])
    check(any(l.startswith("panel TFxBarrelPinDlg ") for l in shown), f"effect 55's panel: {shown[:2]}")
    check("param Value int 40" in shown and "param Color int -13408564" in shown,
          f"effect 55's parameters: {[l for l in shown if l.startswith('param')]}")
    undo = [l for l in blocks.get("print undo", []) if l.startswith("undo ")]
    check(undo == ["undo Tonnen-/Kissenentzerrung(Effekt)"], f"effect 55 applied: {undo}")
    opened = ghcheck.picture_export(s, env, s("opened6.qvi"), "opened6.pam", "--layer", "0")
    ghcheck.write_ppm(s("opened6.ppm"), opened[..., :3])
    ghcheck.tool(GHTOOL, "fx", "55", s("opened6.ppm"), s("want.pam"), "Value=40", f"Color={0x3366CC}")
    want = ghcheck.read_pnm(s("want.pam"))
    ours = ghcheck.picture_export(s, env, s("barrel.qvi"), "ours.pam", "--layer", "0")
    check(np.array_equal(ours[..., :3], want[..., :3]), "barrel.qvi differs from ghtool fx 55 Value=40")
    check(((want[..., :3] == (0x33, 0x66, 0xCC)).all(axis=-1)).any(), "ghtool fx 55 shows no background")
    shot = ghcheck.read_pnm(s("barrel.ppm"))
    check(((shot[..., :3] == (0x33, 0x66, 0xCC)).all(axis=-1)).sum() >= 19 * 13, "the colour button shows no #3366CC")
    ghcheck.convert(s("barrel.ppm"), os.path.abspath("effect_panel_barrel.png"))

ghcheck.finish()
