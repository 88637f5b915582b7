"""ghtool fx-panel: the panels of the Gaussian blur (33), the selective blur
(14), the unsharp mask (12), brightness/contrast (6), the chromatic
aberration (56), the twirl (26) and the dent and bump (25) against a transcription of their tables
(classes, bounds, ranges, page sizes, ticks, tab orders, no selection range,
label texts, captions and client sizes; the starts as the effects' defaults
fill them); the handler pattern driven by the user's input (a bar move
stores, shows and refreshes once; typing moves the bar; "-" and the cleared
text change nothing; update, preset and reset refresh nothing); the clamp of
a Sigma beyond the bar; no panel for an effect without one; the client shot."""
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
        neutral = "neutral=1" if eid in (6, 56, 25) else "neutral=0"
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
