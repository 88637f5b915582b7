"""The pictures on the skins' faces: no art file draws a button or picture face
with the old letter step "label"; every face that takes its icon from
resources/skins/icons.txt has a line there and every line serves a face;
every listed icon is an SVG of the installed icon theme; the faces that
ghtool skin-sheet shows match rsvg-convert's rendering of the same icon at
the same size, blended over the same face, within JPEG's error; disabled
faces show the icon grey at about half its contrast; and a listed icon the
theme lacks makes the generator fail naming the piece, writing nothing."""
import contextlib
import glob
import io
import math
import os
import subprocess
import sys

from PIL import Image

import ghcheck

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ART = os.path.join(ROOT, "resources", "skins", "art")
TABLE = os.path.join(ROOT, "resources", "skins", "icons.txt")
THEME = "/usr/share/icons/breeze"
sys.path.insert(0, os.path.join(ROOT, "devtools"))
import gen_skins  # noqa: E402  (the face drawing under the icons: fills, frames and ramps)

# slot of ghtool's skin list to the art file of its skin.
SLOTS = {0: "CONTROLS", 1: "MAIN", 2: "PICWIN", 4: "Icons", 5: "TUTOR", 6: "Browser", 8: "MainTbButtons",
         9: "ToolParamsTb", 11: "ToolsTbButtons", 13: "PromoDlgIcons"}
# JPEG at quality 95 without chroma subsampling keeps small faces well above this.
MIN_PSNR = 32.0


def art_faces():
    """(art file, kind, name, WxH, recipes) of every drawn piece."""
    faces = []
    for path in sorted(glob.glob(os.path.join(ART, "*.txt"))):
        for line in open(path, encoding="utf-8"):
            words = line.split(None, 3)
            if len(words) == 4 and words[0] in ("snippet", "phases", "border", "bitmap"):
                w, h = map(int, words[2].split("x"))
                faces.append((os.path.basename(path)[:-4], words[0], words[1], (w, h),
                              [r.strip() for r in words[3].split("|")]))
    return faces


def read_table():
    table = {}
    for line in open(TABLE, encoding="utf-8"):
        words = line.split()
        if words and not words[0].startswith("#"):
            ghcheck.check(len(words) == 2 and words[0] not in table, f"icons.txt: bad line {line.strip()!r}")
            table[words[0]] = words[-1]
    return table


def theme_files(icon):
    """nominal size to the icon's SVG, found by walking the theme's folders
    (one-scale folders only, the actions context first)."""
    found = {}
    for path in sorted(glob.glob(os.path.join(THEME, "*", "*", icon + ".svg")),
                       key=lambda p: (p.split(os.sep)[-3] != "actions", p)):
        size = path.split(os.sep)[-2]
        if size.isdigit() and int(size) not in found:
            found[int(size)] = path
    return found


def rsvg(path, px, ink, s):
    command = ["rsvg-convert", "-w", str(px), "-h", str(px)]
    if ink is not None:
        css = s("ink-%02x%02x%02x.css" % ink)
        with open(css, "w") as f:
            f.write(".ColorScheme-Text { color: #%02x%02x%02x !important; }\n" % ink)
        command += ["--stylesheet", css]
    done = subprocess.run(command + [path], capture_output=True, check=True)
    return Image.open(io.BytesIO(done.stdout)).convert("RGBA")


def expected_face(recipe, size, table, name, s):
    """The face as the recipe says: the steps before the icon by the
    generator's plain drawing, the icon by rsvg-convert and PIL's blending.
    None when the recipe has no icon step or draws after it."""
    steps = [s.split() for s in recipe.split("+")]
    at = [i for i, s in enumerate(steps) if s[0] == "icon"]
    if len(at) != 1 or at[0] != len(steps) - 1:
        return None
    args = steps[at[0]][1:]
    icon = table.get(name) if args[0] == "-" else args[0]
    rest = args[1:]
    px = int(rest.pop(0)) if rest and rest[0].isdigit() else None
    ink = gen_skins.colour(rest[0], name) if rest else None
    files = theme_files(icon)
    if not ghcheck.check(files, f"{name}: no {icon}.svg under {THEME}"):
        return None
    if px is None:
        room = min(size) - 4
        px = max([s for s in files if s <= room], default=room)
    source = files[min([s for s in files if s >= px], default=max(files))]
    base = gen_skins.draw("+".join(" ".join(s) for s in steps[:at[0]]), size[0], size[1], name).convert("RGBA")
    base.alpha_composite(rsvg(source, px, ink, s), ((size[0] - px) // 2, (size[1] - px) // 2))
    return base.convert("RGB")


def psnr(a, b):
    pa, pb = list(a.getdata()), list(b.getdata())
    se = sum((x - y) ** 2 for p, q in zip(pa, pb) for x, y in zip(p, q))
    mse = se / (3 * len(pa))
    return 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)


def contrast(image):
    grey = list(image.convert("L").getdata())
    return max(grey) - min(grey)


def check_art_and_table(faces, table):
    used = set()
    for art, kind, name, _, recipes in faces:
        for recipe in recipes:
            steps = [s.split() for s in recipe.split("+")]
            ghcheck.check(all(s[0] != "label" for s in steps), f"{art}: {kind} {name} still draws letters: {recipe}")
            for s in steps:
                if s[0] == "icon" and s[1] == "-":
                    used.add(name)
                    ghcheck.check(name in table, f"{art}: {name} takes its icon from icons.txt, which lacks it")
    ghcheck.check(set(table) <= used, f"icons.txt lines no face uses: {sorted(set(table) - used)}")
    for name, icon in sorted(table.items()):
        ghcheck.check(theme_files(icon), f"icons.txt: {name}'s icon {icon} is not in {THEME}")
    # The faces that once carried two letters now carry pictures: the tool
    # and bar buttons all take theirs from the table.
    for art in ("MainTbButtons", "ToolsTbButtons", "Browser", "ToolParamsTb"):
        for a, kind, name, _, recipes in faces:
            if a == art and kind == "phases" and name not in ("Color", "Ok", "Cancel", "SelNew", "SelAdd", "SelSub",
                                                               "ObjectRotateLeft", "ObjectRotateRight"):
                ghcheck.check(name in used, f"{art}: {name} shows no icon")


def check_sheets(s, faces, table):
    for slot, art in sorted(SLOTS.items()):
        path = s(f"sheet{slot}.png")
        result = ghcheck.run_text("skin-sheet", slot, path)
        if not ghcheck.succeeded(result):
            continue
        sheet = Image.open(path).convert("RGB")
        placed = {}
        for line in result.stdout.splitlines():
            words = line.split()
            if words[0] != "int":
                placed[(words[0], words[1])] = [tuple(map(int, w.split(","))) for w in words[3:-1]]
        for a, kind, name, size, recipes in faces:
            if a != art or kind == "bitmap":
                continue
            want = expected_face(recipes[0], size, table, name, s)
            if want is None:
                continue
            at = placed.get((kind, name))
            if not ghcheck.check(at, f"slot {slot}: the sheet shows no {kind} {name}"):
                continue
            x, y = at[0]
            got = sheet.crop((x, y, x + size[0], y + size[1]))
            value = psnr(got, want)
            ghcheck.check(value >= MIN_PSNR, f"slot {slot}: {name} is {value:.1f} dB from rsvg-convert's icon")
            if kind == "phases" and len(at) == 5:
                dx, dy = at[3]
                disabled = sheet.crop((dx, dy, dx + size[0], dy + size[1]))
                ratio = contrast(disabled) / max(1, contrast(want.convert("L")))
                ghcheck.check(0.4 <= ratio <= 0.6, f"slot {slot}: disabled {name} keeps {ratio:.2f} of the contrast")
                ghcheck.check(all(abs(r - g) <= 6 and abs(g - b) <= 6 for r, g, b in disabled.getdata()),
                              f"slot {slot}: disabled {name} is not grey")


def check_missing_icon(s):
    """A table line naming an icon the theme lacks: the generator fails and
    names the piece, and writes no skin."""
    table = s("icons.txt")
    with open(TABLE, encoding="utf-8") as f, open(table, "w", encoding="utf-8") as out:
        for line in f:
            out.write("MagicWand no-such-icon-anywhere\n" if line.split()[:1] == ["MagicWand"] else line)
    folder = s("out")
    saved, gen_skins.ICON_TABLE = gen_skins.ICON_TABLE, table
    err = io.StringIO()
    try:
        with contextlib.redirect_stderr(err):
            code = gen_skins.main(["gen_skins.py", "files", folder])
    finally:
        gen_skins.ICON_TABLE = saved
    ghcheck.check(code == 1 and "MagicWand" in err.getvalue() and "no-such-icon-anywhere" in err.getvalue(),
                  f"a missing icon: exit {code}, {err.getvalue().strip()!r}")
    ghcheck.check(not os.path.exists(folder), "a failed run wrote skins")
    # A face that asks the table for a piece it lacks fails the same way.
    try:
        gen_skins.draw("fill white + icon -", 24, 24, "Test.txt:1", "NoSuchPiece", {})
        ghcheck.fail("a face without a table line was drawn")
    except gen_skins.ArtError as e:
        ghcheck.check("NoSuchPiece" in str(e), f"no table line: {e}")


def main():
    faces = art_faces()
    table = read_table()
    check_art_and_table(faces, table)
    with ghcheck.scratch() as s:
        check_missing_icon(s)
        check_sheets(s, faces, table)
    ghcheck.finish()


main()
