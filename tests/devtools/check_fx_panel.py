"""ghtool fx-panel: the panels of the Gaussian blur (33), the selective blur
(14), the unsharp mask (12), brightness/contrast (6), the gamma (9), the
chromatic aberration (56), the twirl (26), the dent and bump (25) and the
barrel and pincushion (55) against a transcription of their tables
(classes, bounds, ranges, page sizes, ticks, tab orders, no selection range,
label texts, captions and client sizes; the starts as the effects' defaults
fill them); the handler pattern driven by the user's input (a bar move
stores, shows and refreshes once; typing moves the bar; "-" and the cleared
text change nothing; update, preset and reset refresh nothing); the clamp of
a Sigma beyond the bar; the linked gamma channels; the colour button (the
dialog's answer stored, the glyph's block in the shot, a cancel changing
nothing); no panel for an effect without one; the client shot."""
import numpy as np
import ghcheck
from ghcheck import check

# name: class, bounds, then the fields after enabled=1 (labels: auto-sized,
# their bounds' size left out).
PANELS = {
    33: ('TFxGaussBlurDlg caption="Gauß´scher Weichzeichner" client=210,53', [
        ("RadiusLabel", "TLabel", (16, 8), 'text="Radius"'),
        ("ValueBar", "TTrackBar", (0, 24, 161, 25), "pos=2 min=1 max=100 page=16 ticks=5 selrange=0 tab=1"),
        ("ValueEdit", "TIntEdit", (168, 24, 33, 21), 'text="2" min=1 max=100 tab=0'),
    ], ["param Sigma float 2"]),
    14: ('TFxGaussBlurSelDlg caption="Gauß´scher Weichzeichner (selektiv)" client=210,94', [
        ("Label1", "TLabel", (16, 4), 'text="Radius:"'),
        ("Label2", "TLabel", (16, 48), 'text="Grenzwert:"'),
        ("ValueBar", "TTrackBar", (4, 20, 165, 25), "pos=4 min=1 max=20 page=16 ticks=1 selrange=0 tab=0"),
        ("ThresBar", "TTrackBar", (4, 64, 165, 25), "pos=40 min=0 max=255 page=2 ticks=16 selrange=0 tab=2"),
        ("ValueEdit", "TIntEdit", (173, 20, 33, 21), 'text="4" min=1 max=20 tab=1'),
        ("ThresEdit", "TIntEdit", (173, 64, 33, 21), 'text="40" min=0 max=255 tab=3'),
    ], ["param Sigma float 4", "param Threshold int 40"]),
    12: ('TFxUnsharpMaskDlg caption="Unscharfmaske" client=208,83', [
        ("Label1", "TLabel", (12, 2), 'text="Radius:"'),
        ("Label2", "TLabel", (12, 40), 'text="Grenzwert:"'),
        ("ValueBar", "TTrackBar", (0, 16, 177, 25), "pos=2 min=1 max=30 page=16 ticks=2 selrange=0 tab=0"),
        ("ThresBar", "TTrackBar", (0, 56, 177, 25), "pos=0 min=0 max=255 page=2 ticks=16 selrange=0 tab=1"),
        ("ValueEdit", "TIntEdit", (176, 16, 29, 21), 'text="2" min=1 max=30 tab=2'),
        ("ThresEdit", "TIntEdit", (176, 56, 29, 21), 'text="0" min=0 max=255 tab=3'),
    ], ["param Sigma float 2", "param Threshold int 0"]),
    6: ('TFxBrightContrastDlg caption="Helligkeit/Kontrast" client=208,138', [
        ("Label1", "TLabel", (8, 6), 'text="Helligkeit:"'),
        ("Label2", "TLabel", (8, 50), 'text="Kontrast:"'),
        ("Label3", "TLabel", (8, 94), 'text="Gamma:"'),
        ("BrightBar", "TTrackBar", (0, 20, 169, 25), "pos=0 min=-255 max=255 page=16 ticks=32 selrange=0 tab=2"),
        ("ContrastBar", "TTrackBar", (0, 64, 169, 25), "pos=0 min=-128 max=127 page=16 ticks=16 selrange=0 tab=1"),
        ("GammaBar", "TTrackBar", (0, 108, 169, 25), "pos=100 min=25 max=250 page=16 ticks=10 selrange=0 tab=0"),
        ("BrightEdit", "TIntEdit", (164, 20, 33, 21), 'text="0" min=-255 max=255 tab=3'),
        ("ContrastEdit", "TIntEdit", (164, 64, 33, 21), 'text="0" min=-128 max=127 tab=4'),
        ("GammaEdit", "TFloatEdit", (164, 108, 33, 21), 'text="1,00" min=0.25 max=2.5 tab=5'),
    ], ["param Brightness int 0", "param Contrast int 0", "param Gamma float 1"]),
    56: ('TFxChromAbberDlg caption="Chromatische Aberration" client=208,60', [
        ("Label1", "TLabel", (8, 12), 'text="Wirkung:"'),
        ("ValBar", "TTrackBar", (0, 32, 208, 25), "pos=0 min=-100 max=100 page=2 ticks=16 selrange=0 tab=0"),
        ("ValEdit", "TIntEdit", (168, 8, 29, 21), 'text="0" min=-100 max=100 tab=1'),
    ], ["param Value int 0"]),
    26: ('TFxTwirlDlg caption="Wirbel" client=208,59', [
        ("Label1", "TLabel", (8, 6), 'text="Linksdrehend"'),
        ("Label2", "TLabel", (125, 6), 'text="Rechtsdrehend"'),
        ("FaktorBar", "TTrackBar", (0, 24, 208, 25), "pos=-20 min=-500 max=500 page=10 ticks=50 selrange=0 tab=0"),
    ], ["param Factor int -20"]),
    25: ('TFxDentBumpDlg caption="Delle/Beule" client=210,78', [
        ("Label1", "TLabel", (0, 6), 'text="Beule"'),
        ("Label2", "TLabel", (145, 6), 'text="Delle"'),
        ("FaktorBar", "TTrackBar", (0, 22, 169, 25), "pos=0 min=-100 max=100 page=10 ticks=10 selrange=0 tab=0"),
        ("HQBox", "TCheckBox", (8, 54, 150, 17), 'text="hohe Qualität" checked=1 tab=2'),
        ("FaktorEdit", "TIntEdit", (176, 24, 33, 21), 'text="0" min=-100 max=100 tab=1'),
    ], ["param Faktor int 0", "param HQ bool 1"]),
    9: ('TFxGammaDlg caption="Gamma Korrektur" client=208,167', [
        ("Label1", "TLabel", (12, 2), 'text="Rot:"'),
        ("Label2", "TLabel", (12, 50), 'text="Grün:"'),
        ("Label3", "TLabel", (12, 98), 'text="Blau:"'),
        ("RedBar", "TTrackBar", (0, 20, 169, 25), "pos=100 min=25 max=700 page=10 ticks=25 selrange=0 tab=3"),
        ("GreenBar", "TTrackBar", (0, 68, 169, 25), "pos=100 min=25 max=700 page=10 ticks=25 selrange=0 tab=0"),
        ("BlueBar", "TTrackBar", (0, 116, 169, 25), "pos=100 min=25 max=700 page=10 ticks=25 selrange=0 tab=1"),
        ("Channels", "TCheckBox", (8, 144, 185, 17), 'text="Kanäle verbinden" checked=1 tab=2'),
        ("RedEdit", "TFloatEdit", (168, 20, 33, 21), 'text="1,00" min=0.25 max=7 tab=4'),
        ("GreenEdit", "TFloatEdit", (168, 68, 33, 21), 'text="1,00" min=0.25 max=7 tab=5'),
        ("BlueEdit", "TFloatEdit", (168, 116, 33, 21), 'text="1,00" min=0.25 max=7 tab=6'),
    ], ["param Red float 1", "param Green float 1", "param Blue float 1", "param Bind bool 1"]),
    # The labels right-aligned at 60 and 92.
    55: ('TFxBarrelPinDlg caption="Tonnen-/Kissenentzerrung" client=208,102', [
        ("Label5", "TLabel", (17, 4, 43), 'text="Wirkung:"'),
        ("Label7", "TLabel", (32, 78, 60), 'text="Hintergrund:"'),
        ("HorzBar", "TTrackBar", (0, 20, 165, 25), "pos=0 min=-100 max=100 page=10 ticks=10 selrange=0 tab=0"),
        ("BorderBox", "TCheckBox", (8, 50, 185, 17), 'text="Ränder vermeiden" checked=0 tab=2'),
        ("HorzEdit", "TIntEdit", (168, 20, 33, 21), 'text="0" min=-100 max=100 tab=1'),
        ("BackButton", "TBitBtn", (100, 73, 29, 21), 'text="" tab=3'),
    ], ["param Value int 0", "param Color int 16777215", "param AvoidBorders bool 0"]),
}


def block(lines):
    """The panel line, the ctl lines by name, the params, neutral, refreshes."""
    out = {"panel": None, "ctl": {}, "order": [], "params": [], "neutral": None, "refreshes": None}
    for line in lines:
        if line.startswith("panel "):
            out["panel"] = line[6:]
        elif line.startswith("ctl "):
            name = line.split(" ")[1]
            out["ctl"][name] = line
            out["order"].append(name)
        elif line.startswith("param "):
            out["params"].append(line)
        elif line.startswith("neutral="):
            out["neutral"] = line
        elif line.startswith("refreshes="):
            out["refreshes"] = int(line.split("=")[1])
    return out


def field(line, key):
    for word in line.split(" "):
        if word.startswith(key + "="):
            return word[len(key) + 1:]
    return None


def run(*args):
    out = ghcheck.output("fx-panel", *[str(a) for a in args])
    lines = out.splitlines()
    first = []
    for line in lines:
        if line.startswith("> "):
            break
        first.append(line)
    return block(first), [(step, block(body)) for step, body in ghcheck.step_blocks(out)]


with ghcheck.scratch(prefix="gh-check-fx-panel-") as s:
    # --- the tables ---
    for eid, (head, rows, params) in PANELS.items():
        got, _ = run(eid)
        check(got["panel"] == head, f"{eid}: panel {got['panel']!r}, want {head!r}")
        check(got["order"] == [r[0] for r in rows], f"{eid}: controls {got['order']}")
        for name, cls, bounds, rest in rows:
            line = got["ctl"].get(name, "")
            words = line.split(" ")
            if len(words) < 4:
                check(False, f"{eid}: no line for {name}")
                continue
            check(words[2] == cls, f"{eid} {name}: class {words[2]}, want {cls}")
            place = tuple(int(v) for v in words[3].split(","))
            check(place[:len(bounds)] == bounds, f"{eid} {name}: bounds {place}, want {bounds}")
            tail = " ".join(words[4:])
            check(tail == "visible=1 enabled=1 " + rest, f"{eid} {name}: {tail!r}, want {rest!r}")
        check(got["params"] == params, f"{eid}: params {got['params']}")
        neutral = "neutral=1" if eid in (6, 56, 25, 9, 55) else "neutral=0"
        check(got["neutral"] == neutral and got["refreshes"] == 0, f"{eid}: {got['neutral']} {got['refreshes']}")

    # --- brightness/contrast: the filled panel leaves the preset's gamma ---
    got, steps = run(6, "--preset", "0", "--steps", "slide BrightBar 42 1; type GammaEdit 1,00")
    check(got["params"][2] == "param Gamma float 1.83000004" and field(got["ctl"]["GammaBar"], "pos") == "183",
          f"6 preset 0: {got['params']} {got['ctl'].get('GammaBar')}")
    by = dict(steps)
    b = by.get("slide BrightBar 42 1")
    if check(b is not None, "6: no block for the slide"):
        check(b["params"][0] == "param Brightness int 42" and field(b["ctl"]["BrightEdit"], "text") == '"42"'
              and b["refreshes"] == 1, f"6 slide: {b['params']} {b['ctl']['BrightEdit']} {b['refreshes']}")
    b = by.get("type GammaEdit 1,00")
    if check(b is not None, "6: no block for the gamma typing"):
        check(b["params"][2] == "param Gamma float 1.00010002" and field(b["ctl"]["GammaBar"], "pos") == "100"
              and b["neutral"] == "neutral=0", f"6 typed 1,00: {b['params']} {b['ctl']['GammaBar']} {b['neutral']}")

    # --- the gamma: linked channels move by the same delta, the edit clamps ---
    def gammas(b):
        return [p.split(" ")[3] for p in b["params"][:3]]

    _, steps = run(9, "--steps", "slide RedBar 150 1; type GreenEdit 5")
    by = dict(steps)
    b = by.get("slide RedBar 150 1")
    if check(b is not None, "9: no block for the slide"):
        check(gammas(b) == ["1.5", "1.5", "1.5"] and field(b["ctl"]["BlueBar"], "pos") == "150"
              and field(b["ctl"]["GreenEdit"], "text") == '"1,50"' and b["refreshes"] == 1,
              f"9 slide: {b['params']} {b['ctl']['BlueBar']} {b['refreshes']}")
    b = by.get("type GreenEdit 5")
    if check(b is not None, "9: no block for the typing"):
        check(gammas(b) == ["5", "5", "5"] and field(b["ctl"]["RedBar"], "pos") == "500"
              and field(b["ctl"]["BlueEdit"], "text") == '"5,00"', f"9 typed: {b['params']} {b['ctl']['RedBar']}")
    _, steps = run(9, "--param", "Red=6.8", "--steps", "slide GreenBar 150 1")
    b = dict(steps).get("slide GreenBar 150 1")
    if check(b is not None, "9: no block for the clamp"):
        check(gammas(b) == ["7", "1.5", "1.5"] and field(b["ctl"]["RedBar"], "pos") == "700"
              and field(b["ctl"]["RedEdit"], "text") == '"7,00"', f"9 clamp: {b['params']} {b['ctl']['RedBar']}")
    _, steps = run(9, "--steps", "check Channels 0; slide GreenBar 150 1")
    by = dict(steps)
    b = by.get("check Channels 0")
    if check(b is not None, "9: no block for the box"):
        check(b["params"][3] == "param Bind bool 0" and b["refreshes"] == 0, f"9 unlinked: {b['params']}")
    b = by.get("slide GreenBar 150 1")
    if check(b is not None, "9: no block for the unlinked slide"):
        check(gammas(b) == ["1", "1.5", "1"] and field(b["ctl"]["RedBar"], "pos") == "100",
              f"9 unlinked slide: {b['params']}")
    got, _ = run(9, "--preset", "0")
    check(gammas(got) == ["2.79999995"] * 3 and field(got["ctl"]["RedBar"], "pos") == "280",
          f"9 preset 0: {got['params']} {got['ctl'].get('RedBar')}")

    # --- the colour button: the answer stored and shown, a cancel changes nothing ---
    _, steps = run(55, "--steps", f"pick 3366CC; click BackButton; shot {s('c.ppm')}; pick cancel; click BackButton")
    blocks = [b for step, b in steps if step == "click BackButton"]
    if check(len(blocks) == 2, f"55: {len(blocks)} blocks for the clicks"):
        chosen, cancelled = blocks
        colour = int(chosen["params"][1].split(" ")[3])
        # The dialog's answer comes with alpha 255.
        check(colour & 0xFFFFFF == 0x3366CC and chosen["refreshes"] == 1,
              f"55 picked: {chosen['params']} refreshes={chosen['refreshes']}")
        check(cancelled["params"] == chosen["params"] and cancelled["refreshes"] == 1,
              f"55 cancelled: {cancelled['params']} refreshes={cancelled['refreshes']}")
    shot = ghcheck.read_pnm(s("c.ppm"))
    blue = (shot[:, :, :3] == (0x33, 0x66, 0xCC)).all(axis=-1)
    ys, xs = np.nonzero(blue)
    if check(len(ys) > 0, "55: no #3366CC in the shot"):
        box = (xs.min(), ys.min(), xs.max() + 1, ys.max() + 1)
        # The glyph's rectangle, one block inside the button at 100, 73, 29 x 21.
        check(box[2] - box[0] == 19 and box[3] - box[1] == 13 and blue.sum() == 19 * 13
              and 100 < box[0] and box[2] < 129 and 73 < box[1] and box[3] < 94, f"55: #3366CC at {box}, {blue.sum()} px")

    # --- the handler pattern on the blur's panel ---
    _, steps = run(33, "--steps", "slide ValueBar 7 1; type ValueEdit 12; type ValueEdit -; type ValueEdit ; "
                                  "update; preset 0; reset")
    by = dict(steps)
    slid = by.get("slide ValueBar 7 1")
    if check(slid is not None, "no block for the slide"):
        check(slid["params"] == ["param Sigma float 7"], f"slide: {slid['params']}")
        check(field(slid["ctl"]["ValueEdit"], "text") == '"7"', f"slide: {slid['ctl']['ValueEdit']}")
        check(slid["refreshes"] == 1, f"slide: refreshes={slid['refreshes']}")
    typed = by.get("type ValueEdit 12")
    if check(typed is not None, "no block for the typing"):
        check(field(typed["ctl"]["ValueBar"], "pos") == "12", f"typed: {typed['ctl']['ValueBar']}")
        check(typed["params"] == ["param Sigma float 12"], f"typed: {typed['params']}")
        typed_refreshes = typed["refreshes"]
        for step in ("type ValueEdit -", "type ValueEdit"):
            b = by.get(step)
            if check(b is not None, f"no block for {step!r}"):
                check(b["params"] == ["param Sigma float 12"], f"{step}: {b['params']}")
                check(field(b["ctl"]["ValueBar"], "pos") == "12", f"{step}: {b['ctl']['ValueBar']}")
                check(b["refreshes"] == typed_refreshes, f"{step}: refreshes {b['refreshes']}")
        for step in ("update", "preset 0", "reset"):
            b = by.get(step)
            if check(b is not None, f"no block for {step!r}"):
                check(b["refreshes"] == typed_refreshes, f"{step} refreshed: {b['refreshes']}")
        reset = by.get("reset")
        if reset:
            check(reset["params"] == ["param Sigma float 2"] and field(reset["ctl"]["ValueBar"], "pos") == "2",
                  f"reset: {reset['params']} {reset['ctl'].get('ValueBar')}")

    # --- the threshold pair of the selective blur ---
    _, steps = run(14, "--steps", "slide ThresBar 101 2; type ThresEdit 7")
    by = dict(steps)
    b = by.get("slide ThresBar 101 2")
    if check(b is not None, "14: no block for the slide"):
        check(b["params"] == ["param Sigma float 4", "param Threshold int 101"], f"14 slide: {b['params']}")
        check(field(b["ctl"]["ThresEdit"], "text") == '"101"', f"14 slide: {b['ctl']['ThresEdit']}")
    b = by.get("type ThresEdit 7")
    if check(b is not None, "14: no block for the typing"):
        check(field(b["ctl"]["ThresBar"], "pos") == "7" and b["params"][-1] == "param Threshold int 7",
              f"14 typed: {b['ctl']['ThresBar']} {b['params']}")

    # --- the clamp: shown at the bar's end, kept in the field ---
    got, _ = run(12, "--param", "Sigma=50")
    check(field(got["ctl"]["ValueBar"], "pos") == "30" and field(got["ctl"]["ValueEdit"], "text") == '"30"',
          f"12 Sigma=50: {got['ctl'].get('ValueBar')} {got['ctl'].get('ValueEdit')}")
    check(got["params"][0] == "param Sigma float 50", f"12 Sigma=50: {got['params']}")
    check(got["refreshes"] == 0, "12 Sigma=50 refreshed")

    # --- no panel ---
    result = ghcheck.run_text("fx-panel", "31")  # the negative: no parameters
    check(result.returncode == 1 and result.stdout.strip() == "panel none",
          f"an effect without panel: {result.returncode} {result.stdout!r}")

    # --- the shot: the client alone, the edit's white box where the table puts it ---
    ghcheck.output("fx-panel", "14", "--shot", s("p.ppm"))
    shot = ghcheck.read_pnm(s("p.ppm"))
    check(shot.shape[:2] == (94, 210), f"shot of {shot.shape}")
    if shot.shape[:2] == (94, 210):
        inner = shot[20 + 4:20 + 17, 173 + 12:173 + 30, :3]
        check((inner >= 250).all(axis=-1).mean() > 0.5, "the value edit is not where the table puts it")

ghcheck.finish()
