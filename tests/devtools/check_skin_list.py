"""ghtool skin-list and skin-export over the skins the build generates,
against a reading of the exported descriptors with xml.etree and of their
images with PIL and djpeg: all fourteen slots with the counts the
descriptors give, every checklist line present with its kind and size,
the pieces the program's windows ask for present with their kinds and
sized to fit where they are placed,
pieces on the 8-pixel grid with an empty block between them, JPEG quality 95
without chroma subsampling, the generator's output identical on every run
and equal to what the program carries; and a skin folder that lacks an
image or a SkinImage entry makes skin-list fail naming the file."""
import io
import os
import re
import shutil
import xml.etree.ElementTree as ET

from PIL import Image, JpegImagePlugin

import ghcheck

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GENERATOR = os.path.join(ROOT, "devtools", "gen_skins.py")
CHECKLIST = os.path.join(ROOT, "resources", "skins", "pieces.txt")
PROGRAM = os.path.dirname(os.path.abspath(ghcheck.GHTOOL))

# slot, member, kind, checklist skin (None: the alias)
SLOTS = [
    (0, "controlsSkin", "skin", "CONTROLS"), (1, "mainSkin", "formskin", "MAIN"),
    (2, "picWinSkin", "formskin", "PICWIN"), (3, "dialogSkin", None, "PICWIN"),
    (4, "iconsSkin", "skin", "Icons.skin"), (5, "tutorSkin", "skin", "TUTOR"),
    (6, "browserSkin", "skin", "Browser.skin"), (7, "mainTbSkin", "skin", "MainTb.skin"),
    (8, "mainTbButtonsSkin", "skin", "MainTbButtons.skin"), (9, "toolParamsTbSkin", "skin", "ToolParamsTb.skin"),
    (10, "toolsTbSkin", "skin", "ToolsTb.skin"), (11, "toolsTbButtonsSkin", "skin", "ToolsTbButtons.skin"),
    (12, "promoDlgBackgroundSkin", "skin", "PromoDlgBackground.skin"),
    (13, "promoDlgIconsSkin", "skin", "PromoDlgIcons.skin"),
]
# The pieces the windows ask for, held here apart from the checklist so a
# line that goes missing from both is still noticed: skin to kind to names.
TOOL_BUTTONS = ["Mover", "Zoom", "SelRect", "SelLasso", "SelPaint", "MagicWand", "Crop", "Horizon", "Text", "RedEyes",
                "Smooth", "Sharpen", "Clone", "FloodFill", "Gradient", "Paint", "Pen", "Pipette"]
MAIN_BUTTONS = ["New", "Open", "FileBrowser", "Save", "Print", "Undo", "Redo", "PicBrowser", "LayerWin", "OneClick",
                "FxBrCtr", "FxGamma", "FxRGB", "AutoContrast", "AutoColor", "WhiteBalance", "Warp", "Viredev",
                "FxBrowser", "Zoom100", "ZoomFit"]
BROWSER_BUTTONS = ["ParentFolder", "Update", "Search", "Open", "Print", "SlideShow", "Copy", "Move", "Delete", "Rename",
                   "View", "Sort", "Filter", "Preferences"]
REQUIRED = {
    "MainTbButtons.skin": {"phases": MAIN_BUTTONS},
    "ToolsTbButtons.skin": {"phases": TOOL_BUTTONS + [
        "Color", "SelEllipse", "SelMagnLasso", "WhiteBalance", "Zoom100", "WholePic", "BrushDlg",
        "ObjectScale", "ObjectRotate", "ObjectSkew", "ObjectDeformation", "ObjectPerspective", "ObjectRotate90Left",
        "ObjectRotate90Right", "ObjectRotate180", "ObjectMirrorHorz", "ObjectMirrorVert", "ObjectRotateLeft",
        "ObjectRotateRight", "KeepAspectRatio", "ObjectOrderOneUp", "ObjectOrderOneDown"]},
    "ToolParamsTb.skin": {"snippet": ["HorzDivider"],
                          "phases": ["Ok", "Cancel", "SelNew", "SelAdd", "SelSub", "Bold", "Italic", "Underline",
                                     "Strikeout", "TextAlignLeft", "TextAlignCenter", "TextAlignRight"]},
    "Icons.skin": {"snippet": ["Printer", "Tool", "Exit", "ArrowsRight", "Picture", "ArrowsUp", "TrashCan",
                               "PaintBrush"],
                   "phases": ["Foreground", "FastPreview", "ResetParams", "WhiteBalance", "SelRect", "SelEllipse",
                              "SelLasso", "SelMagnLasso"]},
    "Browser.skin": {"phases": BROWSER_BUTTONS},
    "TUTOR": {"phases": ["BrushButton1", "BrushButton2", "BrushButton3", "BrushButton4"]},
    "PromoDlgBackground.skin": {"snippet": ["Background"]},
    "PromoDlgIcons.skin": {"snippet": ["Service1Image", "Service2Image", "Service3Image"],
                           "phases": ["Service1", "Service2", "Service3", "Dulk", "Manual", "Close", "Check"]},
}
TOOLS_PANEL_WIDTH = 33  # the main window's west panel that holds the tools bar
BROWSER_BAR_HEIGHT = 33  # the image browser lays its tool bar out this high
PARAMS_BAR_HEIGHT = 33  # the tool parameter bar's preferred height
# Where the promotion panel places its children on the background.
PROMO_PLACES = {"Service1": (43, 170), "Service2": (43, 211), "Service3": (43, 252), "Dulk": (20, 398),
                "Manual": (556, 398), "Close": (924, 5), "Check": (723, 512)}
PROMO_PICTURE_AT = (626, 28)

SECTIONS = {"snippet": "Snippets", "phases": "ButtonPhases", "border": "BorderPhases", "int": "IntValues"}


def pieces_of(root):
    """kind to {name: [(x, y, w, h), ...]} (ints: {name: value}); a later
    entry of a name wins."""
    out = {kind: {} for kind in SECTIONS}
    for kind, tag in SECTIONS.items():
        section = root.find(tag)
        for e in (section if section is not None else []):
            text = (e.text or "").strip()
            if kind == "int":
                out[kind][e.tag] = int(text)
            elif kind == "snippet":
                l, t, r, b = map(int, re.fullmatch(r"\((\d+),(\d+),(\d+),(\d+)\)", text).groups())
                out[kind][e.tag] = [(l, t, r - l, b - t)]
            else:
                m = re.fullmatch(r"\((\d+),(\d+)\):((?:\(\d+,\d+\))+)", text)
                w, h = int(m.group(1)), int(m.group(2))
                at = [tuple(map(int, p)) for p in re.findall(r"\((\d+),(\d+)\)", m.group(3))]
                out[kind][e.tag] = [(x, y, w, h) for x, y in at]
    return out


def checklist():
    lines = []
    with open(CHECKLIST, encoding="utf-8") as f:
        for line in f:
            fields = line.split("#", 1)[0].split()
            if fields:
                lines.append((fields[0], fields[1], fields[2], fields[3] if len(fields) > 3 else None))
    return lines


def blocks(x, y, w, h):
    return x // 8, y // 8, (x + w + 7) // 8, (y + h + 7) // 8


def check_packing(name, pieces, size):
    rects = [r for kind in ("snippet", "phases", "border") for rs in pieces[kind].values() for r in rs]
    for x, y, w, h in rects:
        ghcheck.check(x % 8 == 0 and y % 8 == 0, f"{name}: piece at ({x},{y}) is off the 8-pixel grid")
        ghcheck.check(x + w <= size[0] and y + h <= size[1], f"{name}: piece ({x},{y},{w},{h}) outside the image")
    cells = [blocks(*r) for r in rects]
    for i in range(len(cells)):
        for j in range(i + 1, len(cells)):
            a, b = cells[i], cells[j]
            apart = a[2] < b[0] or b[2] < a[0] or a[3] < b[1] or b[3] < a[1]
            if not ghcheck.check(apart, f"{name}: pieces {rects[i]} and {rects[j]} have no empty block between"):
                return


def check_windows(exported):
    """The required pieces are there with their kinds, and they fit the bars
    and panels that place them."""
    for skin, kinds in REQUIRED.items():
        pieces = exported.get(skin)
        if not ghcheck.check(pieces is not None, f"{skin} was not exported"):
            continue
        for kind, names in kinds.items():
            for name in names:
                ghcheck.check(name in pieces[kind], f"{skin}: no {kind} {name}")
    if not all(s in exported for s in ("ToolsTb.skin", "ToolsTbButtons.skin", "MainTb.skin", "MainTbButtons.skin",
                                       "Browser.skin", "ToolParamsTb.skin", "PromoDlgBackground.skin",
                                       "PromoDlgIcons.skin", "Icons.skin")):
        return

    def size(skin, kind, name):
        entry = exported[skin][kind].get(name)
        return entry[0][2:] if entry else (0, 0)

    tools = exported["ToolsTb.skin"]["int"]
    ghcheck.check(tools.get("Width") == TOOLS_PANEL_WIDTH, f"the tools bar is {tools.get('Width')} wide")
    offset = tools.get("ButtonOffsetX", 0)
    for name in TOOL_BUTTONS + ["Color"]:
        w, _ = size("ToolsTbButtons.skin", "phases", name)
        ghcheck.check(0 < w and offset + w <= TOOLS_PANEL_WIDTH,
                      f"tool button {name}, {w} wide at {offset}, does not fit the {TOOLS_PANEL_WIDTH}-pixel panel")
    # The selection button's other faces replace the tool button's.
    for name in ("SelRect", "SelEllipse", "SelLasso", "SelMagnLasso"):
        ghcheck.check(size("Icons.skin", "phases", name) == size("ToolsTbButtons.skin", "phases", "SelRect"),
                      f"Icons.skin {name} is not the size of the tool buttons")
    # The colour chooser paints its swatch into rows 4 to 18, columns 6 to 24.
    w, h = size("ToolsTbButtons.skin", "phases", "Color")
    ghcheck.check(w >= 25 and h >= 19, f"Color is {w}x{h}, too small for the swatch")
    bar = exported["MainTb.skin"]["int"].get("Height", 0)
    for name in MAIN_BUTTONS:
        _, h = size("MainTbButtons.skin", "phases", name)
        ghcheck.check(0 < h <= bar, f"main-bar button {name} is {h} high in a bar of {bar}")
    for name in BROWSER_BUTTONS:
        _, h = size("Browser.skin", "phases", name)
        ghcheck.check(0 < h <= min(bar, BROWSER_BAR_HEIGHT), f"browser button {name} is {h} high")
    params = exported["ToolParamsTb.skin"]
    ghcheck.check(size("ToolParamsTb.skin", "snippet", "HorzDivider")[1] == PARAMS_BAR_HEIGHT,
                  "the parameter bar's divider is not as high as the bar")
    for skin, kind, names in (("ToolParamsTb.skin", "phases", list(params["phases"])),
                              ("ToolsTbButtons.skin", "phases", list(exported["ToolsTbButtons.skin"]["phases"]))):
        for name in names:
            _, h = size(skin, kind, name)
            ghcheck.check(h <= PARAMS_BAR_HEIGHT, f"{skin} {name} is {h} high, more than the parameter bar")
    bw, bh = size("PromoDlgBackground.skin", "snippet", "Background")
    for name, (x, y) in PROMO_PLACES.items():
        w, h = size("PromoDlgIcons.skin", "phases", name)
        ghcheck.check(0 < w and x + w <= bw and y + h <= bh, f"promotion {name} at {x},{y} ({w}x{h}) leaves the background")
    for name in ("Service1", "Service2", "Service3"):
        w, h = size("PromoDlgIcons.skin", "snippet", name + "Image")
        ghcheck.check(0 < w and PROMO_PICTURE_AT[0] + w <= bw and PROMO_PICTURE_AT[1] + h <= bh,
                      f"promotion picture of {name} ({w}x{h}) leaves the background")
    _, h = size("PromoDlgIcons.skin", "phases", "Service1")
    ghcheck.check(h <= PROMO_PLACES["Service2"][1] - PROMO_PLACES["Service1"][1],
                  "the service buttons overlap")


def generate(folder):
    for mode, out in (("built-in", "b"), ("files", "p")):
        ghcheck.tool("/usr/bin/python3", GENERATOR, mode, os.path.join(folder, out))
    found = {}
    for base, _, files in os.walk(folder):
        for f in files:
            path = os.path.join(base, f)
            found[os.path.relpath(path, folder)] = ghcheck.read_bytes(path)
    return found


def main():
    with ghcheck.scratch() as s:
        # The generator: the same bytes on every run.
        first, second = generate(s("gen1")), generate(s("gen2"))
        ghcheck.check(first == second, "two runs of the generator differ")
        greys = {(128, 128, 128), (192, 192, 192), (223, 223, 223)}
        for name, size in (("RAIL", (14, 5)), ("THUMB", (13, 14)), ("THUMB_GRAD", (13, 14))):
            data = first.get(os.path.join("b", f"BMP_TRACKBAR_{name}.png"))
            if ghcheck.check(data is not None, f"no bitmap BMP_TRACKBAR_{name}"):
                image = Image.open(io.BytesIO(data)).convert("RGB")
                ghcheck.check(image.size == size, f"BMP_TRACKBAR_{name}: {image.size}, not {size}")
                ghcheck.check(not greys & set(image.getdata()), f"BMP_TRACKBAR_{name} uses a mapped grey")

        listing = ghcheck.run_text("skin-list")
        if not ghcheck.succeeded(listing):
            ghcheck.finish()
        lines = listing.stdout.splitlines()
        ghcheck.check(len(lines) == len(SLOTS), f"skin-list printed {len(lines)} lines")
        wanted = checklist()
        present = set()
        descriptors = {}
        quality95 = Image.new("RGB", (8, 8))
        buffer = io.BytesIO()
        quality95.save(buffer, "JPEG", quality=95, subsampling=0)
        tables95 = Image.open(io.BytesIO(buffer.getvalue())).quantization
        for (slot, member, kind, skin), line in zip(SLOTS, lines):
            out = s(f"export{slot}")
            exported = ghcheck.run_text("skin-export", slot, out)
            if not ghcheck.succeeded(exported):
                continue
            desc_name, image_name = exported.stdout.split()
            if skin.endswith(".skin"):
                ghcheck.check((desc_name, image_name[-4:]) == (skin, ".jpg"), f"slot {slot}: {exported.stdout!r}")
                generated = os.path.join("p", "skins", "gm", "classic")
            else:
                ghcheck.check((desc_name, image_name) == (f"SKIN_{skin}.xml", f"JPG_{skin}.jpg"),
                              f"slot {slot}: {exported.stdout!r}")
                generated = "b"
            desc_bytes = ghcheck.read_bytes(os.path.join(out, desc_name))
            image_bytes = ghcheck.read_bytes(os.path.join(out, image_name))
            ghcheck.check(first.get(os.path.join(generated, desc_name)) == desc_bytes and
                          first.get(os.path.join(generated, image_name)) == image_bytes,
                          f"slot {slot}: the exported bytes are not the generator's")
            root = ET.fromstring(b"<root>" + desc_bytes + b"</root>")
            if skin.endswith(".skin"):
                ghcheck.check(root.findtext("General/SkinImage") == image_name, f"{desc_name}: SkinImage")
            pieces = pieces_of(root)
            descriptors[skin] = pieces
            if kind is None:
                ghcheck.check(line == f"{slot} {member} alias=2", f"slot {slot}: {line!r}")
            else:
                want = (f"{slot} {member} {kind} snippets={len(pieces['snippet'])} phases={len(pieces['phases'])} "
                        f"borders={len(pieces['border'])} ints={len(pieces['int'])}")
                ghcheck.check(line == want, f"slot {slot}: {line!r}, not {want!r}")
            image = Image.open(io.BytesIO(image_bytes))
            ghcheck.check(image.format == "JPEG" and JpegImagePlugin.get_sampling(image) == 0 and
                          image.quantization == tables95, f"{image_name}: not quality 95 without subsampling")
            with open(os.path.join(out, "decoded.ppm"), "wb") as f:
                f.write(ghcheck.tool("djpeg", "-pnm", os.path.join(out, image_name)))
            decoded = ghcheck.read_pnm(os.path.join(out, "decoded.ppm"))
            check_packing(image_name, pieces, (decoded.shape[1], decoded.shape[0]))
            for skin_name, kind_name, name, size in wanted:
                if skin_name != skin:
                    continue
                entry = pieces[kind_name].get(name)
                if not ghcheck.check(entry is not None, f"{desc_name}: no {kind_name} {name}"):
                    continue
                present.add((skin_name, kind_name, name))
                if kind_name in ("phases", "border"):
                    ghcheck.check(len(entry) == (5 if kind_name == "phases" else 2),
                                  f"{desc_name}: {name} has {len(entry)} positions")
                if size and kind_name != "int":
                    w, h = size.split("x")
                    got = entry[0][2:]
                    ghcheck.check(w in ("*", str(got[0])) and h in ("*", str(got[1])),
                                  f"{desc_name}: {name} is {got[0]}x{got[1]}, not {size}")
        ghcheck.check(len(present) == len(set(w[:3] for w in wanted)), "checklist lines of no slot")
        check_windows(descriptors)

        # Broken skin folders: skin-list fails with the file's name.
        def broken(what, change, named):
            folder = s(what)
            shutil.copytree(os.path.join(PROGRAM, "skins"), os.path.join(folder, "skins"))
            classic = os.path.join(folder, "skins", "gm", "classic")
            change(classic)
            result = ghcheck.run_text("skin-list", "--program-folder", folder)
            ghcheck.check(result.returncode == 1 and result.stdout == "",
                          f"{what}: exit {result.returncode}, output {result.stdout!r}")
            last = result.stderr.strip().splitlines()[-1] if result.stderr.strip() else ""
            ghcheck.check(os.path.join(classic, named) in last, f"{what}: {last!r} does not name {named}")

        broken("no-image", lambda c: os.remove(os.path.join(c, "ToolsTb.jpg")), "ToolsTb.jpg")

        def drop_skin_image(c):
            path = os.path.join(c, "Browser.skin")
            with open(path) as f:
                text = f.read()
            with open(path, "w") as f:
                f.write(re.sub(r"<SkinImage>.*?</SkinImage>", "", text))
        broken("no-skin-image-entry", drop_skin_image, "Browser.skin")
        broken("no-skin-file", lambda c: os.remove(os.path.join(c, "Icons.skin")), "Icons.skin")
        for bad in (["--program-folder"], ["--folder", "x"]):
            ghcheck.check(ghcheck.run_text("skin-list", *bad).returncode == 2, f"skin-list {bad} was taken")
        for bad in (["14", s("x")], ["-1", s("x")], ["two", s("x")], ["1"]):
            ghcheck.check(ghcheck.run_text("skin-export", *bad).returncode == 2, f"skin-export {bad} was taken")
    ghcheck.finish()


main()
