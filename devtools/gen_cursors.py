#!/usr/bin/python3
"""Draws the program's tool cursors from resources/cursors/cursors.txt:
gen_cursors.py CURSORS_TXT OUTDIR [STAMP] [--resources RESOURCES_TXT].

Every cursor is a 32 x 32 RGBA picture written as OUTDIR/<NAME>.png: its
strokes in black, ringed by a one-pixel white outline so that it reads on
dark and light pictures alike; everything else is fully transparent. A
picture (a small icon the program draws on white, such as the object
manager's eyes) is its strokes in black on opaque white, of its own size.
With --resources, each cursor must be listed there as NAME CURSOR
@cursors/NAME.png with the same hot spot, and each picture as NAME BITMAP
@cursors/NAME.png (and the list may name nothing of that folder that the art
does not draw), so that the two files cannot drift apart.

The art file holds one cursor after another ('#' starts a comment line):

    NAME HX HY                 a cursor and its hot spot
    NAME picture W H           a picture of W x H pixels
        turn DEG               later strokes turned clockwise by DEG degrees
                               about the picture's centre ((16, 16) for a
                               cursor)
        line X Y X Y ... [W]   a polyline, W pixels wide (1 by default)
        arrow X1 Y1 X2 Y2 [W]  a line with an arrowhead at X2 Y2
        circle CX CY R [W]     a ring
        disc CX CY R           a filled circle
        poly X Y X Y ...       a filled polygon
        arcarrow CX CY R A1 A2 [W]
                               an arc from angle A1 to A2 (degrees, clockwise
                               from three o'clock) with arrowheads at both ends

A stroke line is indented; an unindented line starts the next cursor. Output
depends on the art file only, and a file is rewritten only when its bytes
change."""
import io
import math
import os
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter

from genfiles import write_if_changed

SIZE = 32
HEAD = 5.0  # arrowhead length in pixels


class ArtError(Exception):
    pass


def numbers(where, fields, least, most=None):
    try:
        values = [float(f) for f in fields]
    except ValueError:
        raise ArtError(f"{where}: numbers expected") from None
    if len(values) < least or (most is not None and len(values) > most):
        raise ArtError(f"{where}: {least} to {most} numbers expected" if most else f"{where}: too few numbers")
    return values


def read_art(path):
    cursors = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            where = f"{path}:{number}"
            stripped = line.strip()
            if not stripped or stripped.startswith("#"):
                continue
            fields = stripped.split()
            if not line[0].isspace():
                if any(c["name"] == fields[0] for c in cursors):
                    raise ArtError(f"{where}: {fields[0]} drawn twice")
                if len(fields) == 4 and fields[1] == "picture":
                    w, h = (int(v) for v in numbers(where, fields[2:], 2, 2))
                    if not (1 <= w <= 256 and 1 <= h <= 256):
                        raise ArtError(f"{where}: a picture of 1 to 256 pixels a side expected")
                    cursors.append({"name": fields[0], "hot": None, "size": (w, h), "strokes": []})
                    continue
                if len(fields) != 3:
                    raise ArtError(f"{where}: NAME HX HY or NAME picture W H expected")
                hx, hy = (int(v) for v in numbers(where, fields[1:], 2, 2))
                if not (0 <= hx < SIZE and 0 <= hy < SIZE):
                    raise ArtError(f"{where}: the hot spot lies outside the picture")
                cursors.append({"name": fields[0], "hot": (hx, hy), "size": (SIZE, SIZE), "strokes": []})
                continue
            if not cursors:
                raise ArtError(f"{where}: a stroke before the first cursor")
            cursors[-1]["strokes"].append((where, fields[0], fields[1:]))
    return cursors


def turned_about(point, degrees, centre):
    a = math.radians(degrees)
    x, y = point[0] - centre[0], point[1] - centre[1]
    return (centre[0] + x * math.cos(a) - y * math.sin(a), centre[1] + x * math.sin(a) + y * math.cos(a))


def arrowhead(draw, tip, direction, width):
    """A filled triangle at tip pointing along direction (dx, dy)."""
    length = math.hypot(*direction)
    if length == 0:
        return
    ux, uy = direction[0] / length, direction[1] / length
    head = HEAD + width
    base = (tip[0] - ux * head, tip[1] - uy * head)
    half = head * 0.7
    draw.polygon([tip, (base[0] - uy * half, base[1] + ux * half), (base[0] + uy * half, base[1] - ux * half)],
                 fill=255)


def draw_cursor(cursor):
    """The stroke mask (255 where black) of one cursor or picture."""
    mask = Image.new("L", cursor["size"], 0)
    draw = ImageDraw.Draw(mask)
    turn = 0.0
    centre = (cursor["size"][0] / 2, cursor["size"][1] / 2)

    def turned(point, degrees):
        return turned_about(point, degrees, centre)

    for where, kind, fields in cursor["strokes"]:
        if kind == "turn":
            turn = numbers(where, fields, 1, 1)[0]
        elif kind == "line":
            v = numbers(where, fields, 4)
            width = int(v.pop()) if len(v) % 2 else 1
            points = [turned((v[i], v[i + 1]), turn) for i in range(0, len(v), 2)]
            draw.line(points, fill=255, width=width, joint="curve")
        elif kind == "arrow":
            v = numbers(where, fields, 4, 5)
            width = int(v[4]) if len(v) == 5 else 1
            a, b = turned((v[0], v[1]), turn), turned((v[2], v[3]), turn)
            draw.line([a, b], fill=255, width=width)
            arrowhead(draw, b, (b[0] - a[0], b[1] - a[1]), width)
        elif kind in ("circle", "disc"):
            v = numbers(where, fields, 3, 4 if kind == "circle" else 3)
            c = turned((v[0], v[1]), turn)
            box = [c[0] - v[2], c[1] - v[2], c[0] + v[2], c[1] + v[2]]
            if kind == "disc":
                draw.ellipse(box, fill=255)
            else:
                draw.ellipse(box, outline=255, width=int(v[3]) if len(v) == 4 else 1)
        elif kind == "poly":
            v = numbers(where, fields, 6)
            if len(v) % 2:
                raise ArtError(f"{where}: pairs of coordinates expected")
            draw.polygon([turned((v[i], v[i + 1]), turn) for i in range(0, len(v), 2)], fill=255)
        elif kind == "arcarrow":
            v = numbers(where, fields, 5, 6)
            width = int(v[5]) if len(v) == 6 else 1
            cx, cy, r, a1, a2 = v[:5]
            steps = max(2, int(abs(a2 - a1) / 5))
            points = []
            for i in range(steps + 1):
                a = math.radians(a1 + (a2 - a1) * i / steps)
                points.append(turned((cx + r * math.cos(a), cy + r * math.sin(a)), turn))
            draw.line(points, fill=255, width=width, joint="curve")
            arrowhead(draw, points[-1], (points[-1][0] - points[-2][0], points[-1][1] - points[-2][1]), width)
            arrowhead(draw, points[0], (points[0][0] - points[1][0], points[0][1] - points[1][1]), width)
        else:
            raise ArtError(f"{where}: unknown stroke {kind}")
    return mask


def render(cursor):
    """The cursor as RGBA: black strokes, their white outline, the rest clear."""
    mask = draw_cursor(cursor)
    name = cursor["name"]
    if mask.getbbox() is None:
        raise ArtError(f"{name}: nothing drawn")
    if cursor["hot"] is None:
        image = Image.new("RGBA", cursor["size"], (255, 255, 255, 255))
        image.paste((0, 0, 0, 255), (0, 0), mask)
        return image
    # The outline needs a free pixel on every side of the strokes.
    left, top, right, bottom = mask.getbbox()
    if left < 1 or top < 1 or right > SIZE - 1 or bottom > SIZE - 1:
        raise ArtError(f"{name}: strokes reach the picture's edge, leaving no room for the outline")
    ring = ImageChops.subtract(mask.filter(ImageFilter.MaxFilter(3)), mask)
    image = Image.new("RGBA", (SIZE, SIZE), (0, 0, 0, 0))
    image.paste((255, 255, 255, 255), (0, 0), ring)
    image.paste((0, 0, 0, 255), (0, 0), mask)
    hx, hy = cursor["hot"]
    if not (left - 1 <= hx <= right and top - 1 <= hy <= bottom):
        raise ArtError(f"{name}: the hot spot {hx},{hy} lies outside the drawing")
    return image


def png_bytes(image):
    out = io.BytesIO()
    image.save(out, "PNG", optimize=True)
    return out.getvalue()


def check_list(cursors, resources_txt):
    """Every drawn cursor listed with its hot spot and every picture as a
    bitmap, no listed one missing."""
    listed = {}
    with open(resources_txt, encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if len(fields) == 5 and fields[1] == "CURSOR" and fields[2].startswith("@cursors/"):
                listed[fields[0]] = (fields[2], (int(fields[3]), int(fields[4])))
            elif len(fields) == 3 and fields[1] == "BITMAP" and fields[2].startswith("@cursors/"):
                listed[fields[0]] = (fields[2], None)
    for c in cursors:
        entry = listed.pop(c["name"], None)
        if entry is None:
            raise ArtError(f"{resources_txt}: {c['name']} is drawn but not listed")
        if entry != (f"@cursors/{c['name']}.png", c["hot"]):
            raise ArtError(f"{resources_txt}: {c['name']} is listed as {entry[0]} {entry[1]}, drawn as "
                           f"@cursors/{c['name']}.png {c['hot']}")
    if listed:
        raise ArtError(f"{resources_txt}: {', '.join(sorted(listed))} listed but not drawn")


def main(argv):
    args = argv[1:]
    resources = None
    if "--resources" in args:
        at = args.index("--resources")
        if at + 1 >= len(args):
            args = []
        else:
            resources = args[at + 1]
            del args[at:at + 2]
    if len(args) not in (2, 3):
        sys.stderr.write("usage: gen_cursors.py CURSORS_TXT OUTDIR [STAMP] [--resources RESOURCES_TXT]\n")
        return 2
    try:
        cursors = read_art(args[0])
        written = [(c["name"] + ".png", png_bytes(render(c))) for c in cursors]
        if resources:
            check_list(cursors, resources)
    except (OSError, ValueError, ArtError) as e:
        sys.stderr.write(f"gen_cursors: {e}\n")
        return 1
    for name, data in written:
        write_if_changed(os.path.join(args[1], name), data)
    if len(args) == 3:
        with open(args[2], "w") as f:
            f.write("\n".join(name for name, _ in written) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
