#!/usr/bin/python3
"""Draws the program's skins from the art files under resources/skins/art/:
gen_skins.py built-in OUTDIR [STAMP] | files PROGRAM_DIR [STAMP].

built-in writes the four skins the program carries as resources,
SKIN_<NAME>.xml and JPG_<NAME>.jpg, and the PNG bitmaps of their art files'
"bitmap" lines into OUTDIR (resources/resources.txt lists them); files
writes the other skins as <Name>.skin and <Name>.jpg into
PROGRAM_DIR/skins/gm/classic/.

An art file holds one statement a line ('#' starts a comment line):

    image FILE                     the name General:SkinImage gives
    int NAME VALUE                 an entry of IntValues
    metric PATH VALUE              a frame metric, PATH as "TitleBar:Caption.Show"
    snippet NAME WxH RECIPE        a single picture
    phases NAME WxH RECIPE         a button: normal, hot, pressed, disabled and
                                   down are all derived from the one recipe
    border NAME WxH RECIPE [| RECIPE]
                                   a frame piece, active and inactive; the
                                   inactive one is derived unless given
    bitmap NAME WxH RECIPE         a separate PNG (built-in skins only)

A recipe is steps joined by '+', drawn in order:

    fill C                         flat fill
    frame C [SIDES]                one-pixel frame, SIDES of "ltrb" (all by default)
    vramp C1 C2, hramp C1 C2       top-to-bottom or left-to-right ramp
    glyph G C                      G one of GLYPHS, centred
    icon NAME [PX] [C]             the icon NAME of the installed icon theme
                                   (ICON_THEME), "-" for the piece's line in
                                   resources/skins/icons.txt, rendered by
                                   rsvg-convert at PX pixels (by default the
                                   largest of the theme's sizes that leaves a
                                   2-pixel margin), centred and alpha-blended
                                   over the steps before; C recolours the
                                   theme's text ink
    text PX C WORDS                WORDS in Liberation Sans Bold of PX pixels,
                                   centred

C is a name of PALETTE or #RRGGBB. The disabled phase of a button is its
normal face in grey at half the contrast. Every piece is packed on an
8-pixel grid with an empty 8 x 8 block around it, so no JPEG block holds two
pieces; the image is written at quality 95 without chroma subsampling.
Output depends on the art files, the icon table and the installed theme
only, and a file is rewritten only when its bytes change."""
import io
import os
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape, quoteattr

from PIL import Image, ImageDraw, ImageFont

from genfiles import write_if_changed

HERE = os.path.dirname(os.path.abspath(__file__))
ART = os.path.join(os.path.dirname(HERE), "resources", "skins", "art")
ICON_TABLE = os.path.join(os.path.dirname(HERE), "resources", "skins", "icons.txt")

# The pictures on buttons: Debian's breeze-icon-theme, read where it is
# installed, so they follow the theme's upkeep; rsvg-convert (librsvg2-bin)
# renders them.
ICON_THEME = "/usr/share/icons/breeze"
RSVG = "rsvg-convert"

# The house palette.
PALETTE = {
    "ink": (30, 42, 58), "slate": (60, 78, 102), "steel": (106, 127, 156), "mist": (169, 184, 204),
    "frost": (214, 223, 234), "paper": (244, 247, 251), "white": (255, 255, 255),
    "accent": (47, 125, 209), "sky": (127, 178, 234), "warn": (232, 163, 23), "red": (200, 64, 58),
    "green": (62, 155, 79), "face": (198, 202, 219), "edge": (230, 233, 240),
}

GLYPHS = ("arrow-left", "arrow-right", "arrow-up", "arrow-down", "cross", "box", "double-box", "bar",
          "check", "plus", "minus", "dot")

# Built in: the art file's name, the resource suffix. The others: the art
# file's name is the skin file's name.
BUILT_IN = ("CONTROLS", "MAIN", "PICWIN", "TUTOR")
FILES = ("Icons", "MainTb", "MainTbButtons", "ToolParamsTb", "ToolsTb", "ToolsTbButtons", "Browser",
         "PromoDlgBackground", "PromoDlgIcons")

# The 3-D colour mapping of bitmap loading replaces these greys.
MAPPED_GREYS = ((128, 128, 128), (192, 192, 192), (223, 223, 223))

# The text face: Debian's fonts-liberation2, or the older fonts-liberation.
TEXT_FONTS = ("/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
              "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf")


class ArtError(Exception):
    pass


class IconTheme:
    """The theme's fixed-size, one-scale folders (index.theme), and its icons
    rendered as RGBA images."""

    def __init__(self, root=ICON_THEME):
        self.root = root
        self.folders = None  # (size, context, folder)
        self.rendered = {}

    def _read_index(self, where):
        index = os.path.join(self.root, "index.theme")
        try:
            with open(index, encoding="utf-8") as f:
                text = f.read()
        except OSError:
            raise ArtError(f"{where}: no icon theme at {self.root} (Debian's breeze-icon-theme)")
        sections, current = {}, None
        for line in text.splitlines():
            line = line.strip()
            if line.startswith("[") and line.endswith("]"):
                current = sections.setdefault(line[1:-1], {})
            elif current is not None and "=" in line and not line.startswith("#"):
                key, _, value = line.partition("=")
                current[key.strip()] = value.strip()
        folders = []
        for folder in sections.get("Icon Theme", {}).get("Directories", "").split(","):
            entry = sections.get(folder.strip())
            if not entry or entry.get("Scale", "1") != "1" or not entry.get("Size", "").isdigit():
                continue
            folders.append((int(entry["Size"]), entry.get("Context", ""), folder.strip()))
        self.folders = folders

    def sizes(self, name, where):
        """size to the SVG file of NAME, actions first where two contexts
        hold one size."""
        if self.folders is None:
            self._read_index(where)
        found = {}
        for size, context, folder in sorted(self.folders, key=lambda f: (f[1] != "Actions", f[0], f[2])):
            path = os.path.join(self.root, folder, name + ".svg")
            if size not in found and os.path.isfile(path):
                found[size] = path
        return found

    def render(self, name, px, ink, where):
        """NAME at px x px, RGBA; ink recolours the theme's text colour."""
        key = (name, px, ink)
        if key in self.rendered:
            return self.rendered[key]
        sizes = self.sizes(name, where)
        if not sizes:
            raise ArtError(f"{where}: the icon theme {self.root} has no icon {name}")
        # The drawing made for the size, else the nearest larger, else the largest.
        larger = [s for s in sizes if s >= px]
        path = sizes[min(larger)] if larger else sizes[max(sizes)]
        command = [RSVG, "-w", str(px), "-h", str(px), "-f", "png"]
        with tempfile.TemporaryDirectory() as scratch:
            if ink is not None:
                css = os.path.join(scratch, "ink.css")
                with open(css, "w") as f:
                    f.write(".ColorScheme-Text { color: #%02x%02x%02x !important; }\n" % ink)
                command += ["-s", css]
            try:
                done = subprocess.run(command + [path], capture_output=True, check=False)
            except OSError as e:
                raise ArtError(f"{where}: cannot run {RSVG} (Debian's librsvg2-bin): {e}")
        if done.returncode != 0:
            raise ArtError(f"{where}: {RSVG} failed on {path}: {done.stderr.decode(errors='replace').strip()}")
        image = Image.open(io.BytesIO(done.stdout)).convert("RGBA")
        if image.size != (px, px):
            raise ArtError(f"{where}: {RSVG} drew {name} at {image.size[0]}x{image.size[1]}, not {px}x{px}")
        self.rendered[key] = image
        return image

    def default_size(self, name, w, h, where):
        """The largest of the theme's sizes of NAME that leaves 2 pixels on
        every side; the room itself when none does."""
        room = min(w, h) - 4
        if room < 1:
            raise ArtError(f"{where}: a {w}x{h} face has no room for an icon")
        sizes = self.sizes(name, where)
        if not sizes:
            raise ArtError(f"{where}: the icon theme {self.root} has no icon {name}")
        fitting = [s for s in sizes if s <= room]
        return max(fitting) if fitting else room


THEME = IconTheme()


def read_icon_table(path=None):
    """piece name to icon name, from lines "PIECE ICON" ('#' starts a
    comment line)."""
    path = path or ICON_TABLE
    table = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if len(words) != 2:
                raise ArtError(f"{path}:{number}: a line is a piece name and an icon name")
            if words[0] in table:
                raise ArtError(f"{path}:{number}: {words[0]} listed twice")
            table[words[0]] = words[1]
    return table


def icon_step(image, args, piece, table, theme, where):
    """The step "icon NAME [PX] [C]" over image."""
    w, h = image.size
    name, rest = args[0], args[1:]
    if name == "-":
        if piece not in table:
            raise ArtError(f"{where}: {piece} has no line in {ICON_TABLE}")
        name = table[piece]
    px = ink = None
    if rest and rest[0].isdigit():
        px = int(rest.pop(0))
        if not 1 <= px <= min(w, h):
            raise ArtError(f"{where}: an icon of {px} pixels does not fit {w}x{h}")
    if rest:
        ink = colour(rest.pop(0), where)
    if rest:
        raise ArtError(f"{where}: cannot read the icon step's '{' '.join(rest)}'")
    where = f"{where}: {piece}"
    if px is None:
        px = theme.default_size(name, w, h, where)
    picture = theme.render(name, px, ink, where)
    base = image.convert("RGBA")
    base.alpha_composite(picture, ((w - px) // 2, (h - px) // 2))
    image.paste(base.convert("RGB"))


def text(pen, words, c, px, w, h, where):
    for path in TEXT_FONTS:
        if os.path.exists(path):
            font = ImageFont.truetype(path, px)
            break
    else:
        raise ArtError(f"{where}: no Liberation Sans Bold in {', '.join(TEXT_FONTS)}")
    left, top, right, bottom = pen.textbbox((0, 0), words, font=font)
    pen.text(((w - (right - left)) // 2 - left, (h - (bottom - top)) // 2 - top), words, font=font, fill=c)


def colour(text, where):
    if text in PALETTE:
        return PALETTE[text]
    if len(text) == 7 and text[0] == "#":
        try:
            return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))
        except ValueError:
            pass
    raise ArtError(f"{where}: unknown colour {text}")


def ramp(c1, c2, i, n):
    if n <= 1:
        return c1
    return tuple((a * (n - 1 - i) + b * i + (n - 1) // 2) // (n - 1) for a, b in zip(c1, c2))


def glyph(draw, name, c, w, h):
    s = max(3, min(w, h) // 2 | 1)  # an odd size, so a glyph has a centre pixel
    x0, y0 = (w - s) // 2, (h - s) // 2
    x1, y1 = x0 + s - 1, y0 + s - 1
    cx, cy = x0 + s // 2, y0 + s // 2
    half = s // 2
    a = (half + 1) // 2  # an arrow is half as deep as it is wide
    if name == "arrow-left":
        draw.polygon([(cx - a, cy), (cx + a, cy - half), (cx + a, cy + half)], fill=c)
    elif name == "arrow-right":
        draw.polygon([(cx + a, cy), (cx - a, cy - half), (cx - a, cy + half)], fill=c)
    elif name == "arrow-up":
        draw.polygon([(cx, cy - a), (cx - half, cy + a), (cx + half, cy + a)], fill=c)
    elif name == "arrow-down":
        draw.polygon([(cx, cy + a), (cx - half, cy - a), (cx + half, cy - a)], fill=c)
    elif name == "cross":
        draw.line([(x0, y0), (x1, y1)], fill=c)
        draw.line([(x0, y1), (x1, y0)], fill=c)
    elif name == "box":
        draw.rectangle([x0, y0, x1, y1], outline=c)
        draw.line([(x0, y0 + 1), (x1, y0 + 1)], fill=c)
    elif name == "double-box":
        d = max(1, s // 4)
        draw.rectangle([x0 + d, y0, x1, y1 - d], outline=c)
        draw.rectangle([x0, y0 + d, x1 - d, y1], fill=PALETTE["paper"], outline=c)
    elif name == "bar":
        draw.rectangle([x0, y1 - 1, x1, y1], fill=c)
    elif name == "check":
        draw.line([(x0, cy), (cx - 1, y1 - 1), (x1, y0 + 1)], fill=c)
    elif name == "plus":
        draw.line([(x0, cy), (x1, cy)], fill=c)
        draw.line([(cx, y0), (cx, y1)], fill=c)
    elif name == "minus":
        draw.line([(x0, cy), (x1, cy)], fill=c)
    elif name == "dot":
        r = max(1, s // 3)
        draw.rectangle([cx - r + 1, cy - r + 1, cx + r - 1, cy + r - 1], fill=c)


def draw(recipe, w, h, where, piece=None, table=None, theme=THEME):
    image = Image.new("RGB", (w, h), PALETTE["white"])
    pen = ImageDraw.Draw(image)
    for step in recipe.split("+"):
        words = step.split()
        if not words:
            raise ArtError(f"{where}: empty step")
        op, args = words[0], words[1:]
        if op == "fill" and len(args) == 1:
            pen.rectangle([0, 0, w - 1, h - 1], fill=colour(args[0], where))
        elif op == "frame" and len(args) in (1, 2):
            c = colour(args[0], where)
            sides = args[1] if len(args) == 2 else "ltrb"
            if set(sides) - set("ltrb"):
                raise ArtError(f"{where}: frame sides {sides}")
            for side, line in (("l", [(0, 0), (0, h - 1)]), ("t", [(0, 0), (w - 1, 0)]),
                               ("r", [(w - 1, 0), (w - 1, h - 1)]), ("b", [(0, h - 1), (w - 1, h - 1)])):
                if side in sides:
                    pen.line(line, fill=c)
        elif op in ("vramp", "hramp") and len(args) == 2:
            c1, c2 = colour(args[0], where), colour(args[1], where)
            n = h if op == "vramp" else w
            for i in range(n):
                box = [0, i, w - 1, i] if op == "vramp" else [i, 0, i, h - 1]
                pen.rectangle(box, fill=ramp(c1, c2, i, n))
        elif op == "glyph" and len(args) == 2 and args[0] in GLYPHS:
            glyph(pen, args[0], colour(args[1], where), w, h)
        elif op == "icon" and 1 <= len(args) <= 3:
            icon_step(image, args, piece, table if table is not None else {}, theme, where)
        elif op == "text" and len(args) >= 3 and args[0].isdigit() and 4 <= int(args[0]) <= 400:
            text(pen, " ".join(args[2:]), colour(args[1], where), int(args[0]), w, h, where)
        else:
            raise ArtError(f"{where}: cannot read the step '{step.strip()}'")
    return image


def phases_of(normal):
    """normal, hot (lighter), pressed (darker, one pixel in), disabled (grey),
    down (darker with an inner frame)."""
    w, h = normal.size
    hot = normal.point(lambda c: c + (255 - c) * 3 // 10)
    pressed = normal.point(lambda c: c * 4 // 5)
    if w >= 3 and h >= 3:
        pressed.paste(pressed.crop((0, 0, w - 1, h - 1)), (1, 1))
    grey = normal.convert("L").point(lambda v: 128 + v // 2)
    disabled = Image.merge("RGB", (grey, grey, grey))
    down = normal.point(lambda c: c * 9 // 10)
    if w >= 4 and h >= 4:
        ImageDraw.Draw(down).rectangle([1, 1, w - 2, h - 2], outline=PALETTE["slate"])
    return [normal, hot, pressed, disabled, down]


def inactive_of(active):
    grey = active.convert("L")
    out = Image.merge("RGB", tuple(Image.blend(band, grey, 0.5) for band in active.split()))
    return out.point(lambda c: c + (255 - c) // 3)


def size_of(text, where):
    try:
        w, h = (int(v) for v in text.split("x"))
    except ValueError:
        raise ArtError(f"{where}: size {text} is not WxH")
    if not (1 <= w <= 1024 and 1 <= h <= 1024):
        raise ArtError(f"{where}: size {text} out of range")
    return w, h


def read_art(path, table=None, theme=THEME):
    if table is None:
        table = read_icon_table()
    skin = {"image": None, "ints": [], "metrics": [], "pieces": [], "bitmaps": []}
    names = set()
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            where = f"{path}:{number}"
            words = line.split(None, 3)
            if not words or words[0].startswith("#"):
                continue
            kind = words[0]
            if kind == "image" and len(words) == 2:
                skin["image"] = words[1]
            elif kind == "int" and len(words) == 3:
                skin["ints"].append((words[1], int(words[2])))
            elif kind == "metric" and len(words) >= 3:
                path_text, value = words[1], line.split(None, 2)[2].strip()
                if path_text.count(".") != 1:
                    raise ArtError(f"{where}: metric path {path_text} needs one '.'")
                skin["metrics"].append((path_text, value))
            elif kind in ("snippet", "phases", "border", "bitmap") and len(words) == 4:
                name = words[1]
                if (kind, name) in names:
                    raise ArtError(f"{where}: {kind} {name} given twice")
                names.add((kind, name))
                w, h = size_of(words[2], where)
                recipes = [r.strip() for r in words[3].split("|")]
                if len(recipes) > (2 if kind == "border" else 1):
                    raise ArtError(f"{where}: too many recipes")
                images = [draw(r, w, h, where, name, table, theme) for r in recipes]
                if kind == "phases":
                    images = phases_of(images[0])
                elif kind == "border" and len(images) == 1:
                    images.append(inactive_of(images[0]))
                if kind == "bitmap":
                    skin["bitmaps"].append((name, images[0]))
                else:
                    skin["pieces"].append((kind, name, images))
            else:
                raise ArtError(f"{where}: cannot read '{line.strip()}'")
    if not skin["image"]:
        raise ArtError(f"{path}: no image line")
    return skin


def block(v):
    return (v + 7) // 8 * 8


def pack(images):
    """Places every image on the 8-pixel grid, rows of cells of whole 8 x 8
    blocks with one empty block between cells; the positions and the sheet.
    The widest row is 256 pixels unless a piece is wider."""
    order = sorted(range(len(images)), key=lambda i: (-block(images[i].size[1]), -block(images[i].size[0]), i))
    limit = max([256] + [block(im.size[0]) for im in images])
    at = [None] * len(images)
    x = y = row = 0
    for i in order:
        cw, ch = block(images[i].size[0]), block(images[i].size[1])
        if x and x + cw > limit:
            x, y, row = 0, y + row + 8, 0
        at[i] = (x, y)
        x += cw + 8
        row = max(row, ch)
    width = max([8] + [at[i][0] + block(images[i].size[0]) for i in range(len(images))])
    height = max(8, y + row)
    sheet = Image.new("RGB", (width, height), PALETTE["white"])
    for i, im in enumerate(images):
        # The rest of a piece's blocks repeats its last column and row, so
        # the JPEG coding of those blocks stays smooth up to the piece's edge.
        w, h = im.size
        cell = Image.new("RGB", (block(w), block(h)))
        cell.paste(im, (0, 0))
        if block(w) > w:
            cell.paste(im.crop((w - 1, 0, w, h)).resize((block(w) - w, h)), (w, 0))
        if block(h) > h:
            cell.paste(cell.crop((0, h - 1, block(w), h)).resize((block(w), block(h) - h)), (0, h))
        sheet.paste(cell, at[i])
    return at, sheet


def jpeg_bytes(image):
    out = io.BytesIO()
    image.save(out, "JPEG", quality=95, subsampling=0, optimize=False, progressive=False)
    return out.getvalue()


def png_bytes(image):
    out = io.BytesIO()
    image.save(out, "PNG", optimize=False)
    return out.getvalue()


def metrics_xml(metrics):
    """Nested elements for the metric paths, in the order they first appear."""
    root = {"children": {}, "attrs": []}
    for path, value in metrics:
        elements, attr = path.split(".")
        node = root
        for name in elements.split(":"):
            node = node["children"].setdefault(name, {"children": {}, "attrs": []})
        node["attrs"].append((attr, value))

    def write(name, node, indent):
        attrs = "".join(f" {a}={quoteattr(v)}" for a, v in node["attrs"])
        if not node["children"]:
            return [f"{indent}<{name}{attrs}/>"]
        lines = [f"{indent}<{name}{attrs}>"]
        for child, sub in node["children"].items():
            lines += write(child, sub, indent + "\t")
        return lines + [f"{indent}</{name}>"]

    lines = []
    for name, node in root["children"].items():
        lines += write(name, node, "")
    return lines


def descriptor(skin, positions):
    lines = ["<General>", f"\t<SkinImage>{escape(skin['image'])}</SkinImage>", "</General>"]
    if skin["ints"]:
        lines += ["<IntValues>"] + [f"\t<{n}>{v}</{n}>" for n, v in skin["ints"]] + ["</IntValues>"]
    sections = {"snippet": [], "phases": [], "border": []}
    for kind, name, images in skin["pieces"]:
        w, h = images[0].size
        at = positions[(kind, name)]
        if kind == "snippet":
            x, y = at[0]
            text = f"({x},{y},{x + w},{y + h})"
        else:
            text = f"({w},{h}):" + "".join(f"({x},{y})" for x, y in at)
        sections[kind].append(f"\t<{name}>{text}</{name}>")
    for kind, tag in (("snippet", "Snippets"), ("phases", "ButtonPhases"), ("border", "BorderPhases")):
        if sections[kind]:
            lines += [f"<{tag}>"] + sections[kind] + [f"</{tag}>"]
    lines += metrics_xml(skin["metrics"])
    return ("\n".join(lines) + "\n").encode("utf-8")


def render(skin):
    """The descriptor and the JPEG of a skin."""
    images, owners = [], []
    for kind, name, pieces in skin["pieces"]:
        for im in pieces:
            images.append(im)
            owners.append((kind, name))
    at, sheet = pack(images)
    positions = {}
    for owner, xy in zip(owners, at):
        positions.setdefault(owner, []).append(xy)
    return descriptor(skin, positions), jpeg_bytes(sheet)


def check_bitmap(name, image):
    colours = {c for _, c in image.getcolors(image.size[0] * image.size[1])}
    for grey in MAPPED_GREYS:
        if grey in colours:
            raise ArtError(f"bitmap {name} uses the grey {grey}, which bitmap loading replaces")


def main(argv):
    if len(argv) not in (3, 4) or argv[1] not in ("built-in", "files"):
        sys.stderr.write("usage: gen_skins.py built-in OUTDIR [STAMP] | files PROGRAM_DIR [STAMP]\n")
        return 2
    mode, root = argv[1], argv[2]
    written = []
    try:
        if mode == "built-in":
            for name in BUILT_IN:
                skin = read_art(os.path.join(ART, name + ".txt"))
                xml, jpg = render(skin)
                written += [(f"SKIN_{name}.xml", xml), (f"JPG_{name}.jpg", jpg)]
                for bitmap, image in skin["bitmaps"]:
                    check_bitmap(bitmap, image)
                    written.append((bitmap + ".png", png_bytes(image)))
        else:
            for name in FILES:
                skin = read_art(os.path.join(ART, name + ".txt"))
                if skin["bitmaps"]:
                    raise ArtError(f"{name}.txt: bitmaps belong to the built-in skins")
                xml, jpg = render(skin)
                folder = "skins/gm/classic/"
                written += [(folder + name + ".skin", xml), (folder + skin["image"], jpg)]
    except (OSError, ValueError, ArtError) as e:
        sys.stderr.write(f"gen_skins: {e}\n")
        return 1
    for relative, data in written:
        write_if_changed(os.path.join(root, *relative.split("/")), data)
    if len(argv) == 4:
        with open(argv[3], "w") as f:
            f.write("\n".join(relative for relative, _ in written) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
