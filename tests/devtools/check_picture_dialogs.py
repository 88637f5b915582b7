"""ghtool dialog-run over the New picture dialog and the picture size
dialog, against the dialogs' rules worked out here (the size handlers
transcribed below), and in the running program File > New, Scale with its
undo, and a scale too large to make."""
import math
import os
import re

import numpy as np

import ghcheck
from ghcheck import check


def dialog_run(cls, *args):
    result = ghcheck.run_text("dialog-run", cls, *args)
    ghcheck.succeeded(result, f"dialog-run {cls}")
    return result.stdout.splitlines()


def reads(out):
    return dict(l[5:].split("=", 1) for l in out if l.startswith("read "))


def controls(out):
    found = {}
    for l in out:
        m = re.match(r'control (\S+) \S+ parent=(?:"[^"]*"|\S+) bounds=(\S+) .*? text="([^"]*)"', l)
        if m:
            found[m.group(1)] = (m.group(2), m.group(3))
    return found


def check_new_dialog(s):
    out = dialog_run("TNewDialog", "--steps", "dump; press OK")
    c = controls(out)
    check(c.get("WidthEdit") == ("104,52,47,23", "800") and c.get("HeightEdit") == ("104,80,47,23", "600")
          and c.get("ResXEdit") == ("36,20,47,23", "72") and c.get("ResYEdit") == ("36,52,47,23", "72")
          and c.get("StandardBox") == ("104,24,93,21", "800 x 600") and c.get("OKBtn") == ("46,256,73,25", "OK")
          and c.get("CancelBtn") == ("138,256,73,25", "Abbrechen") and c.get("GroupBox1") == ("4,4,245,149", "Bildgröße")
          and c.get("ResBox") == ("4,160,245,89", "Auflösung"), f"the first opening: {c}")
    check(any('caption="Neues Bild"' in l and "client=254,283" in l for l in out), "the form")
    check(reads(out).get("paperColor") == "FFFFFF", f"white: {reads(out)}")
    r = reads(dialog_run("TNewDialog", "--steps", "choose StandardBox 2; press OK"))
    check((r.get("width"), r.get("height")) == ("120", "100"), f"120 x 100: {r}")
    r = reads(dialog_run("TNewDialog", "--steps", "type WidthEdit 0; type HeightEdit 40000; type ResXEdit 20000; press OK"))
    check((r.get("width"), r.get("height"), r.get("resolutionX")) == ("1", "32000", "10000"), f"clamped: {r}")
    for end in ("press Abbrechen", "close"):
        out = dialog_run("TNewDialog", "--steps", "type WidthEdit 500; type HeightEdit 300; press OK",
                         "--steps", f"dump; type WidthEdit 9; {end}", "--steps", "dump; close")
        dumps = [controls(lines) for text, lines in ghcheck.step_blocks("\n".join(out)) if text == "dump"]
        check(len(dumps) == 2 and all(d.get("StandardBox", ("", ""))[1] == "800 x 600" and d.get("WidthEdit", ("", ""))[1] == "500"
                                      and d.get("HeightEdit", ("", ""))[1] == "300" for d in dumps),
              f"remembered after OK, kept after {end}: {dumps}")
    # Monitor gamma on: the chooser shows the corrected colour, OK returns the chosen one.
    steps = []
    for i in range(3):
        steps += ["--steps", f"shot PaperColor {s(f'chooser{i}.ppm')}; press OK"]
    out = dialog_run("TNewDialog", "--gamma", "2.2,2.2,2.2", "--set", "color=808080", "--steps", "gamma; close", *steps)
    table = [int(v) for v in next(l for l in out if l.startswith("gamma r=")).split("=")[1].split(",")]
    want = math.trunc(255 * (128 / 255) ** (1 / 2.2))
    check(table[128] == want, f"the red table at 128: {table[128]}, {want}")
    check(out.count("read paperColor=808080") == 3, f"three openings return 808080: {[l for l in out if 'paper' in l]}")
    for i in range(3):
        swatch = ghcheck.read_pnm(s(f"chooser{i}.ppm"))[4 + 7, 6 + 9]
        check(list(swatch) == [want] * 3, f"opening {i + 1} shows the corrected colour: {list(swatch)}")
    out = dialog_run("TNewDialog", "--gamma", "2.2,2.2,2.2", "--steps", f"shot PaperColor {s('white.ppm')}; press OK")
    check(reads(out).get("paperColor") == "FFFFFF" and list(ghcheck.read_pnm(s("white.ppm"))[11, 15]) == [255] * 3,
          "white stays white")


class SizeModel:
    """The size dialog's handlers, as the rules say."""

    def __init__(self, w, h):
        self.ow, self.oh, self.nw, self.nh = float(w), float(h), float(w), float(h)
        self.ratio = True
        self.px, self.py = str(int(w)), str(int(h))
        self.zx = self.zy = "100"

    @staticmethod
    def read(text, fallback):
        if text in ("", "-", "-0"):
            v = 0
        elif re.fullmatch(r"-?\d+", text):
            v = int(text)
        else:
            v = fallback
        return min(max(v, 1), 32000)

    def type(self, field, text):
        typed = ""
        for ch in text:
            typed += ch
            typed = self.key(field, typed)

    def key(self, field, text):
        if field == "PixelX":
            v = self.read(text, math.trunc(self.nw))
            self.nw = float(v)
            self.px = str(v)
            self.zx = str(math.trunc(math.trunc(self.nw * 100) / self.ow))
            if self.ratio:
                self.follow_width()
            return self.px
        if field == "PixelY":
            v = self.read(text, math.trunc(self.nh))
            self.nh = float(v)
            self.py = str(v)
            self.zy = str(math.trunc(self.nh * 100 / self.oh))
            if self.ratio:
                self.follow_height()
            return self.py
        if field == "ProzX":
            v = self.read(text, math.trunc(self.nw * 100 / self.ow))
            self.zx = str(v)
            self.nw = float(np.float32(max(1.0, float(np.float32(v * self.ow * 0.01)))))
            self.px = str(math.trunc(self.nw))
            if self.ratio:
                self.follow_width()
            return self.zx
        v = self.read(text, math.trunc(self.nh * 100 / self.oh))
        self.zy = str(v)
        self.nh = float(np.float32(max(1.0, float(np.float32(v * self.oh * 0.01)))))
        self.py = str(math.trunc(self.nh))
        if self.ratio:
            self.follow_height()
        return self.zy

    def follow_width(self):
        self.nh = float(math.trunc(self.nw / (self.ow / self.oh) + 0.5))
        self.py, self.zy = str(int(self.nh)), self.zx

    def follow_height(self):
        self.nw = float(math.trunc(self.nh / (self.oh / self.ow) + 0.5))
        self.px, self.zx = str(int(self.nw)), self.zy


def check_size_dialog():
    out = dialog_run("TSizeDialog", "--set", "size=1000,750", "--set", "res=100,100", "--steps", "dump; close")
    c = controls(out)
    check([c.get(n, ("", ""))[1] for n in ("PixelX", "PixelY", "ProzX", "ProzY", "DpiXEdit", "DpiYEdit")]
          == ["1000", "750", "100", "100", "100", "100"], f"1000 x 750 at 100 dpi: {c}")
    check(c.get("OKBtn") == ("53,288,65,25", "OK") and c.get("CancelBtn") == ("149,288,65,25", "Abbrechen")
          and any('caption="Skalieren"' in l and "client=261,317" in l for l in out), f"the form: {c}")
    cases = [
        (1000, 750, [("PixelX", "500")]), (1000, 750, [("PixelX", "333")]), (333, 250, [("ProzX", "50")]),
        (50, 40, [("ProzX", "1")]), (1000, 750, [("PixelX", "0")]), (1000, 750, [("PixelX", "40000")]),
        (10, 10, [("ProzY", "40000")]), (1000, 750, [("PixelX", "12x")]), (1000, 750, [("PixelY", "600")]),
        (1000, 750, ["unratio", ("ProzX", "50"), ("ProzY", "20")]),
    ]
    for w, h, entries in cases:
        model = SizeModel(w, h)
        steps = []
        for e in entries:
            if e == "unratio":
                model.ratio = False
                steps.append("check RatioBox 0")
            else:
                model.type(*e)
                steps.append(f"type {e[0]} {e[1]}")
        out = dialog_run("TSizeDialog", "--set", f"size={w},{h}", "--steps", "; ".join(steps + ["dump", "press OK"]))
        c, r = controls(out), reads(out)
        got = [c.get(n, ("", ""))[1] for n in ("PixelX", "PixelY", "ProzX", "ProzY")]
        check(got == [model.px, model.py, model.zx, model.zy], f"{w}x{h} {entries}: {got}, model {model.__dict__}")
        check((r.get("newWidth"), r.get("newHeight")) == (str(math.trunc(model.nw)), str(math.trunc(model.nh))),
              f"{w}x{h} {entries}: read {r}")
    r = reads(dialog_run("TSizeDialog", "--steps", "type DpiXEdit 5; press OK"))
    check(r.get("resolutionX") == "5", f"5 dpi: {r}")
    out = dialog_run("TSizeDialog", "--steps", "check RatioBox 0; choose InterpolationGroup 2; press Abbrechen",
                     "--steps", "dump; press OK")
    check(any(l.startswith("control RatioBox ") and "checked=1" in l for l in out) and "read interpolation=1" in out,
          f"Cancel keeps the switch and interpolation: {out[-6:]}")


def check_running_program(s):
    folder = ghcheck.program_folder(s("program"))
    picture = s("big.ppm")
    ghcheck.write_ppm(picture, np.full((750, 1000, 3), (10, 200, 30), np.uint8))
    env = dict(os.environ, XDG_DATA_HOME=s("xdg"))
    steps = ["modal type WidthEdit 500, type HeightEdit 300, press OK", "menu FileNewItem", "print windows",
             f"record 1 {s('new.rec')}", "activate 0", f"record 0 {s('before.rec')}",
             "modal type PixelX 500, press OK", "menu PicResizeItem", "print windows", "print counters",
             "menu UndoItem", f"record 0 {s('undo.rec')}", "print windows",
             "modal type ProzX 32000, press OK", "menu PicResizeItem", "print windows", "print counters"]
    result = ghcheck.run("app-run", "--data", folder, "--steps", "; ".join(steps), "--", picture,
                         text=True, timeout=120, env=env)
    ghcheck.succeeded(result, "app-run new and scale")
    blocks = ghcheck.step_blocks(result.stdout)
    wins = [lines for text, lines in blocks if text == "print windows"]
    counters = [lines for text, lines in blocks if text == "print counters"]
    check(len(wins) == 4 and any('size=500x300' in l and 'file="Unbenannt1"' in l for l in wins[0]),
          f"File > New made Unbenannt1 of 500 x 300: {wins[:1]}")
    pixels = ghcheck.picture_export(s, env, s("new.rec"), "new.ppm")
    check(pixels.shape[:2] == (300, 500) and (pixels[..., :3] == 255).all(), f"white paper: {pixels.shape}")
    check(any(l.startswith("window 0 ") and "size=500x375" in l for l in wins[1]), f"scaled to 500 x 375: {wins[1:2]}")
    check(len(counters) == 2 and "PicScale=1" in counters[0], f"PicScale counted: {counters[:1]}")
    check((ghcheck.picture_export(s, env, s("undo.rec"), "undo.ppm")
           == ghcheck.picture_export(s, env, s("before.rec"), "before.ppm")).all()
          and any(l.startswith("window 0 ") and "size=1000x750" in l for l in wins[2]),
          f"Undo gives the original back, pixel for pixel: {wins[2:3]}")
    check(re.search(r"^modal: \S+ \"Für die gewünschte Operation steht zu wenig Hauptspeicher zur Verfügung!\"",
                    result.stdout, re.M), "a scale too large says so")
    check(len(wins) == 4 and any(l.startswith("window 0 ") and "size=1000x750" in l and "dpi=72,72" in l for l in wins[3]),
          f"and leaves the picture: {wins[3:]}")
    check(len(counters) == 2 and "PicScale=1" in counters[1], f"not counted: {counters[1:]}")


def main():
    with ghcheck.scratch() as s:
        check_new_dialog(s)
        check_size_dialog()
        check_running_program(s)
    ghcheck.finish()


if __name__ == "__main__":
    main()
