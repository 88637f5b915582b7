"""ghtool vignette-dialog over the vignette dialog's layout and the value it
gives back (kept to the maximum, also a maximum lowered below the value set
before), and ghtool app-run over the program's selection vignette and grow
commands showing it: the vignette after OK adds one undoable step and counts,
the grow dialog takes up to 99 pixels, Abbrechen changes nothing, and the
dialog's controls lie inside its window."""
import re

import ghcheck
from ghcheck import check


def dialog(*args):
    return ghcheck.output("vignette-dialog", *args)


def controls(out):
    return {m[0]: m for m in re.findall(r'^control (\S+) (\S+) parent=(\S+) bounds=(\S+) .*? text="([^"]*)"', out,
                                        re.M)}


def result(out):
    m = re.search(r"^result=(\d+)$", out, re.M)
    v = re.search(r"^read value=(-?\d+)$", out, re.M)
    return (int(m[1]) if m else None, int(v[1]) if v else None)


def counters(out):
    return dict(re.findall(r"^(\w+)=(-?\d+)$", out, re.M))


with ghcheck.scratch() as s:
    # --- the layout ---
    out = dialog("--steps", "press OK")
    form = re.search(r'^form TVignetteDialog caption="([^"]*)" .* client=(\d+),(\d+) ', out, re.M)
    check(form and form[1] == "Vignette" and (form[2], form[3]) == ("166", "112"), f"the dialog's frame: {out}")
    c = controls(out)
    want = {"GroupBox": ("TGroupBox", "4,0,157,73", None), "Label2": ("TLabel", "48,28", "Pixel"),
            "ValueEdit": ("GcNumEdit", "80,24,35,23", "0"), "OkButton": ("GcButton", "7,80,73,25", "OK"),
            "CancelButton": ("GcButton", "87,80,73,25", "Abbrechen")}
    for name, (kind, bounds, text) in want.items():
        got = c.get(name)
        check(got and got[1] == kind and got[3].startswith(bounds) and (text is None or got[4] == text),
              f"{name}: {got}")
    check(c["Label2"][2] == "GroupBox" and c["ValueEdit"][2] == "GroupBox", "the label and edit in the group box")
    check("range=0,63" in out, "the edit takes 0..63")

    # --- the value given back ---
    cases = [
        (["--value", "10"], "value 200, press OK", (1, 63)),
        (["--value", "10", "--max", "99"], "value 200, press OK", (1, 99)),
        (["--value", "50", "--max", "20"], "press OK", (1, 20)),
        (["--value", "-5"], "press OK", (1, 0)),
        (["--value", "10"], "value 17, press OK", (1, 17)),
        (["--value", "10"], "press Abbrechen", (2, 10)),
    ]
    for args, steps, want in cases:
        out = dialog(*args, "--steps", steps)
        check(result(out) == want, f"{args} {steps}: {result(out)} not {want}")
    out = dialog("--group", "Weiche Kante", "--caption", "Maske", "--steps", "press OK")
    check('caption="Maske"' in out and controls(out)["GroupBox"][4] == "Weiche Kante", "the caller's texts")

    # --- in the program ---
    ghcheck.convert("-size", "40x30", "gradient:red-blue", s("a.png"))
    folder = ghcheck.program_folder(s("program"))

    def app_run(name, steps):
        result = ghcheck.run("app-run", "--data", folder, "--steps", "; ".join(steps), "--", s("a.png"), text=True,
                             timeout=200, env=dict(__import__("os").environ, XDG_DATA_HOME=s(name + "-xdg")))
        ghcheck.succeeded(result, "app-run " + name)
        return result.stdout

    out = app_run("vignette", ["audit on", "menu SelectAllMI", "print undo", f"modal value 25, shot {s('vig.ppm')}, press OK",
                               "menu MaskVignetteItem", "print undo", "print counters"])
    check(re.search(r'^modal: TVignetteDialog "Vignette"', out, re.M), f"the vignette shows its dialog: {out}")
    blocks = [lines for text, lines in ghcheck.step_blocks(out) if text == "print undo"]
    check(len(blocks) == 2 and len(blocks[1]) == len(blocks[0]) + 1, f"one undoable step more: {blocks}")
    check(counters(out).get("SelVignette") == "1", "the vignette counts")
    audits = re.findall(r'^audit TVignetteDialog "[^"]*": (.*)$', out, re.M)
    check(audits and all(a == "ok" for a in audits), f"the dialog's controls inside its window: {audits}")

    out = app_run("grow", ["menu SelectAllMI", "modal value 150, press OK", "menu MaskMaxItem", "print counters"])
    check(re.search(r'^modal: TVignetteDialog "Maske"', out, re.M), f"the grow command shows Maske: {out}")
    check(counters(out).get("SelGrow") == "1", "the grow counts")

    out = app_run("cancel", ["menu SelectAllMI", "print undo", "modal press Abbrechen", "menu MaskVignetteItem",
                             "modal press Abbrechen", "menu MaskMaxItem", "print undo", "print counters"])
    blocks = [lines for text, lines in ghcheck.step_blocks(out) if text == "print undo"]
    check(len(blocks) == 2 and blocks[0] == blocks[1], f"Abbrechen adds no step: {blocks}")
    check("SelVignette" not in counters(out) and "SelGrow" not in counters(out), "Abbrechen counts nothing")
