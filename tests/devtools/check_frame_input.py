"""ghtool frame-panel --tool: the picture window's input as the recording tool
hears it, on a 400 x 300 picture zoomed to 2 and scrolled to (100, 60), every
picture point checked against trunc((scroll + window point) / zoom) worked
out here: the drag threshold, the double click, the other button during a
drag, the capture, the border scrolling, the spraying brush's repeat, the
space bar's hand, the wheel, the keypad signs, the context and zoom menus,
the rename and the drops."""
import math
import os

from PIL import Image

import ghcheck

ZOOM, SCROLL = 2.0, (100, 60)


def picture_point(p, zoom=ZOOM, scroll=SCROLL):
    return (math.trunc((scroll[0] + p[0]) / zoom), math.trunc((scroll[1] + p[1]) / zoom))


def xy(p):
    return f"{p[0]},{p[1]}"


def run(s, flags, steps, at="20,20"):
    base = f"add A {s('lay.rec')} {at}; bounds A 20,20,400,300; zoom A 2 fixed; scroll A {xy(SCROLL)}"
    result = ghcheck.run_text("frame-panel", "--tool", flags, f"{base}; {steps}")
    if not ghcheck.succeeded(result, f"frame-panel --tool {flags}"):
        return []
    return [line for line in result.stdout.splitlines() if not line.startswith("listener")]


def tool_lines(lines, call=None):
    return [line for line in lines if line.startswith("tool ") and (call is None or line.split()[1] == call)]


def states(lines):
    return [line for line in lines if line.startswith("frames=")]


def check_points(lines):
    """Every tool call with points carries the window point and its picture point."""
    for line in tool_lines(lines):
        words = line.split()
        if len(words) >= 4 and "," in words[2]:
            p = tuple(int(v) for v in words[2].split(","))
            ghcheck.check(words[3] == xy(picture_point(p)), f"picture point of {line}")


def check_threshold(s):
    lines = run(s, "threshold", "move A 100,100; down A 100,100; move A 103,100; move A 104,100; up A 104,100; "
                                "hold A 600; down A 100,100; move A 96,100; move A 95,100; up A 95,100")
    check_points(lines)
    moves = [line.split()[2] for line in tool_lines(lines, "mouseMove") if "shift=8" in line]
    ghcheck.check(moves == ["104,100", "95,100"], f"3 right and 4 left held, 4 right and 5 left passed: {moves}")


def check_clicks(s):
    lines = run(s, "none", "click A 50,50; click A 50,50; hold A 600; down A 60,60; move A 70,60; "
                           "down A 70,60 right; up A 70,60 right; up A 70,60")
    check_points(lines)
    calls = [line.split()[1] for line in tool_lines(lines) if line.split()[1] != "mouseEnter"]
    want = ["mouseDown", "mouseUp", "doubleClick", "mouseDown", "mouseMove", "mouseUp"]
    ghcheck.check(calls == want, f"the double click's release swallowed, the right press unheard: {calls}")


def check_capture(s):
    for flags, heard in (("capture", True), ("none", False)):
        lines = run(s, flags, "move A 100,100; down A 100,100; move A 500,100; up A 500,100")
        check_points(lines)
        outside = [line for line in tool_lines(lines, "mouseMove") if line.split()[2] == "500,100"]
        ghcheck.check(bool(outside) == heard, f"{flags}: the move outside the window heard={heard}: {lines}")


def scroll_of(line):
    return tuple(int(v) for v in line.split("scroll=")[1].split()[0].split(","))


def check_autoscroll(s):
    # The client is 377 pixels wide: 367 lies 10 inside the right border,
    # 348 29 inside, 200 in the middle.
    for x, step in ((367, 20), (348, 1), (200, 0)):
        lines = run(s, "autoscroll", f"move A 200,100; down A 200,100; print A; move A {x},100; hold A 300; "
                                     f"print A; up A {x},100")
        prints = [line for line in lines if line.startswith("frame A ")]
        if not ghcheck.check(len(prints) == 2, f"two prints: {lines}"):
            continue
        moved = scroll_of(prints[1])[0] - scroll_of(prints[0])[0]
        if step == 0:
            ghcheck.check(moved == 0, f"the middle does not scroll: {moved}")
        else:
            ghcheck.check(moved > 0 and moved % step == 0 and moved <= step * 7,
                          f"{400 - 33 - x + 10} inside scrolls by {step} a tick: {moved}")


def check_spray(s):
    for spray in (10, 0):
        lines = run(s, f"spray={spray}", "move A 100,100; down A 100,100; hold A 550; up A 100,100")
        check_points(lines)
        repeats = len([line for line in tool_lines(lines, "mouseMove") if "shift=8" in line])
        if spray:
            ghcheck.check(1 <= repeats <= 6, f"spray 10 repeated 1 to 6 times in 550 ms: {repeats}")
        else:
            ghcheck.check(repeats == 0, f"spray 0 never repeats: {repeats}")


def check_space(s):
    lines = run(s, "space", "move A 100,100; key A space; keyup A space; down A 100,100; key A space; "
                            "keyup A space; up A 100,100")
    overrides = [line.split("override=")[1].split()[0] for line in states(lines)][-7:]
    ghcheck.check(overrides == ["none", "2", "none", "none", "none", "none", "none"],
                  f"the hand while the space bar is down, not with the left button: {overrides}")


def check_wheel_and_keypad(s):
    lines = run(s, "none", "move A 120,90; wheel A 120,90 120; print A; wheel A 120,90 -120; print A; "
                           "key A num+; keyup A num+; move A 31,17; key A num-")
    prints = [line for line in lines if line.startswith("frame A ")]
    if ghcheck.check(len(prints) == 2, f"two prints: {lines}"):
        zooms = [float(line.split("zoom=")[1].split()[0]) for line in prints]
        ghcheck.check(abs(zooms[0] - 2.6) < 1e-9 and abs(zooms[1] - 2.0) < 1e-9, f"zoom by 1.3 and back: {zooms}")
        for line, zoom in zip(prints, zooms):
            ghcheck.check(picture_point((120, 90), zoom, scroll_of(line)) == picture_point((120, 90)),
                          f"the picture point under the pointer kept: {line}")
    status = [line[len("host status "):] for line in lines if line.startswith("host status ")]
    ghcheck.check(status == [xy(picture_point((120, 90))), xy(picture_point((31, 17)))],
                  f"the keypad signs show the picture point: {status}")


FIXED = ["Objekt aus Maske", "-", "Ausschneiden", "Kopieren", "Einfügen", "-", "Umbenennen", "Anordnen",
         "Löschen", "Einbinden", "Alle einbinden"]


def items(lines):
    return [line.split(" enabled=")[0][len("item "):] for line in lines if line.startswith("item ")]


def check_menus(s):
    # Window point (100, 80) is picture point (100, 70): in both objects.
    lines = run(s, "none", "context A 100,80; context A 100,80 Unten")
    shown = items(lines)
    want = ["Oben", "Unten", "Hintergrund", "-"] + FIXED
    ghcheck.check(shown == want + want, f"the layers under the point topmost first, then the fixed items: {shown}")
    ghcheck.check(states(lines)[-1].endswith("layer=1"), f"choosing Unten makes it active: {states(lines)[-1]}")
    # Unscrolled at zoom 0.5 the picture ends at window x 200.
    lines = run(s, "none", "zoom A 0.5 fixed; scroll A 0,0; context A 300,20")
    ghcheck.check(items(lines) == FIXED, f"outside the picture the fixed items only: {items(lines)}")
    lines = run(s, "none", "zoommenu A 10,10 Ganzes Bild; zoommenu A 10,10 Tatsächliche Pixel; "
                           "zoommenu A 10,10 Heranzoomen; zoommenu A 10,10 Herauszoomen")
    hosts = [line for line in lines if line.startswith("host ")]
    ghcheck.check(hosts == ["host ViewAllItemClick", "host Zoom100ButtonClick", "host ZoomInItemClick",
                            "host ZoomOutItemClick"], f"the zoom menu's handlers: {hosts}")
    lines = run(s, "none", "context A 100,80 Unten; rename A Himmel; rename A cancel")
    renamed = [line for line in lines if line.startswith("layer ")]
    ghcheck.check(renamed == ["layer 1 Himmel", "layer 1 Himmel"], f"renamed with OK only: {renamed}")
    dialogs = [line for line in lines if line.startswith("dialog ")]
    ghcheck.check(dialogs == ['dialog "Objekt umbenennen" label="Name:" text=Unten',
                              'dialog "Objekt umbenennen" label="Name:" text=Himmel'],
                  f"the skinned rename dialog shows its caption, label and the name: {dialogs}")


def check_drops(s):
    with open(s("block.bin"), "wb") as f:
        f.write(bytes(range(64)))
    lines = run(s, "none", f"drop A layer {s('block.bin')} 77,33; drop A dib {s('obj.ppm')} 10,10")
    drops = [line for line in lines if line.startswith("host dropLayerAt")]
    want = [f"host dropLayerAt A 1 64 {xy(picture_point((77, 33)))}",
            f"host dropLayerAt A -3 {os.path.getsize(s('obj.ppm'))} {xy(picture_point((10, 10)))}"]
    ghcheck.check(drops == want, f"the drops at the picture point with format and bytes: {drops}")


def main():
    with ghcheck.scratch() as s:
        image = Image.new("RGB", (400, 300))
        image.putdata([(x % 256, y % 256, 0) for y in range(300) for x in range(400)])
        image.save(s("pic.ppm"))
        Image.new("RGB", (100, 80), (200, 0, 0)).save(s("obj.ppm"))
        ghcheck.output("picture-from", s("pic.ppm"), f"{s('obj.ppm')}@50,30", f"{s('obj.ppm')}@90,60",
                       "--name", "1", "Unten", "--name", "2", "Oben", s("lay.rec"))
        check_threshold(s)
        check_clicks(s)
        check_capture(s)
        check_autoscroll(s)
        check_spray(s)
        check_space(s)
        check_wheel_and_keypad(s)
        check_menus(s)
        check_drops(s)
    ghcheck.finish()


main()
