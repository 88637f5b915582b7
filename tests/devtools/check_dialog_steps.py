"""The scripted steps of the skinned dialogs and the progress window:
ghtool progress-dialog (its dump, the close commands refused, placed on its
owner or on the main window, the bar's filled run in a shot against
inner width x position / maximum), picture-merge --progress (caption,
maximum, positions, closing), dialog-run over the one-line edit dialog
(typed text read after OK, close, dump, an unknown step, a second opening),
and in the running program the picture window's rename command answered by
the same steps."""
import os
import re

import numpy as np

import ghcheck
from ghcheck import check


def lines_of(*args):
    result = ghcheck.run_text(*args)
    ghcheck.succeeded(result, " ".join(map(str, args[:2])))
    return result.stdout.splitlines()


def bounds(line, key="bounds"):
    m = re.search(key + r"=(-?\d+),(-?\d+),(-?\d+),(-?\d+)", line)
    return tuple(map(int, m.groups())) if m else None


def check_progress_dialog(s):
    out = lines_of("progress-dialog", "--max", 40, "--advance", 10, "--caption", "Drucken...", "--try-close")
    form = [l for l in out if l.startswith("form ")]
    check(form and 'caption="Drucken..."' in form[0] and "client=322,64 closebutton=0" in form[0]
          and 'font="MS Sans Serif"' in form[0], f"the progress window: {form}")
    bar = [l for l in out if l.startswith("control ProgressBar TProgressBar")]
    check(bar and "bounds=16,19,281,22" in bar[0] and "range=0,40 position=10" in bar[0], f"the bar: {bar}")
    check("sc_close visible=1" in out and "altf4 visible=1" in out and out[-1] == "deleted",
          f"the close commands are refused: {out[-3:]}")
    out = lines_of("progress-dialog")
    check(any("range=0,100 position=0" in l for l in out), f"the bar's range without --max: {out}")
    for owner in ("none", "form"):
        out = lines_of("progress-dialog", "--owner", owner)
        main = bounds(next(l for l in out if l.startswith("main=")), "main")
        held = next(l for l in out if l.startswith("owner="))
        centre_of = bounds(held, "owner") if owner == "form" else main
        dialog = bounds(next(l for l in out if l.startswith("form ")))
        cx, cy = centre_of[0] + centre_of[2] / 2, centre_of[1] + centre_of[3] / 2
        check(abs(dialog[0] + dialog[2] / 2 - cx) <= 1 and abs(dialog[1] + dialog[3] / 2 - cy) <= 1,
              f"centred on the {'owner' if owner == 'form' else 'main window'}: {dialog} in {centre_of}")
    # The bar's filled run in a shot: the dark pixels of the bar's middle row.
    for advance, maximum in ((10, 40), (20, 40), (40, 40)):
        shot = s(f"bar-{advance}.ppm")
        lines_of("progress-dialog", "--max", maximum, "--advance", advance, "--shot", shot)
        pixels = ghcheck.read_pnm(shot).astype(int)
        row = 19 + 11
        filled = int((pixels[row, 16:16 + 281].sum(axis=1) < 300).sum())
        inner = 281 - 2
        want = inner * advance / maximum
        check(abs(filled - want) <= 3, f"{advance}/{maximum}: filled {filled}, want {want:.1f}")


def check_merge_progress(s):
    def picture(name, w, h):
        path = s(name)
        ghcheck.write_ppm(path, np.full((h, w, 3), 90, np.uint8))
        return path
    two = [picture("a.ppm", 30, 20), picture("b.ppm", 30, 20)]
    out = lines_of("picture-merge", "--progress", *two, s("two.ppm"))
    positions = [int(l.split("=")[1]) for l in out if l.startswith("progress position=")]
    check(out[0] == 'progress show "Bilder zusammenfügen" max=20' and positions[-1] == 20 and positions[0] == 1
          and "progress closed" in out, f"two pictures, one step per row: {out[:3]} ... {positions}")
    four = [picture(f"w{i}.ppm", 300, 10) for i in range(4)]
    out = lines_of("picture-merge", "--progress", *four, s("four.ppm"))
    positions = [int(l.split("=")[1]) for l in out if l.startswith("progress position=")]
    check(out[0].endswith("max=40") and positions[-1] == 40 and "progress closed" in out,
          f"four pictures wider than 1000 pixels, four steps per row: {out[0]} {positions}")


def check_edit_dialog():
    out = lines_of("dialog-run", "TEditDlg", "--steps", "type Edit1 Hallo; press OK")
    check("result=1" in out and "read text=Hallo" in out, f"typed and OK: {out}")
    out = lines_of("dialog-run", "TEditDlg", "--set", "preset=alt", "--steps", "close")
    check("result=2" in out and not any(l.startswith("read ") for l in out), f"closed: {out}")
    out = lines_of("dialog-run", "TEditDlg", "--steps", "dump; bogus 1 2; close")
    blocks = dict((text, lines) for text, lines in ghcheck.step_blocks("\n".join(out)))
    dump = blocks.get("dump", [])
    want = {"Label1": "8,8,", "Edit1": "8,28,191,21", "OKBtn": "22,56,75,25", "CancelBtn": "117,56,73,25"}
    for name, at in want.items():
        line = [l for l in dump if l.startswith(f"control {name} ")]
        check(line and f"bounds={at}" in line[0], f"{name} at {at}: {line}")
    check(blocks.get("bogus 1 2") == ["step? bogus 1 2"] and "result=2" in out, f"an unknown step: {out}")
    out = lines_of("dialog-run", "TEditDlg", "--steps", "type Edit1 eins; press OK", "--steps", "press Abbrechen")
    check(out.count("result=1") == 1 and out.count("result=2") == 1 and "> open 2" in out, f"two openings: {out}")


def check_running_program(s):
    folder = ghcheck.program_folder(s("program"))
    picture = s("pic.ppm")
    ghcheck.write_ppm(picture, np.full((30, 40, 3), (200, 100, 50), np.uint8))
    env = dict(os.environ, XDG_DATA_HOME=s("xdg"))
    result = ghcheck.run("app-run", "--data", folder, "--steps",
                         "modal dump, type Edit1 Himmel, press OK; rename 0; modal dump, close; rename 0; "
                         "print layers", "--", picture, text=True, timeout=120, env=env)
    ghcheck.succeeded(result, "app-run rename")
    out = result.stdout.splitlines()
    forms = [l for l in out if l.startswith("form TEditDlg ")]
    check(len(forms) == 2 and all("client=205,85" in l for l in forms), f"the rename dialog dumped twice: {forms}")
    check(any(l.startswith("control Edit1 TEdit") and 'text="Hintergrund"' in l for l in out),
          f"the dialog shows the layer's name: {out}")
    check(any(l.endswith('"Himmel"') and l.startswith("layer 0") for l in out), f"renamed by OK only: {out[-4:]}")


def main():
    with ghcheck.scratch() as s:
        check_progress_dialog(s)
        check_merge_progress(s)
        check_edit_dialog()
        check_running_program(s)
    ghcheck.finish()


if __name__ == "__main__":
    main()
