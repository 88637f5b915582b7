#!/usr/bin/python3
"""Writes the effects' data files into a program folder: gen_fx_data.py
PROGRAM_DIR [STAMP].

The files are made from readable tables under resources/fx/ and from
formulas, with struct and the files' own layouts, so the program reads files
it did not write itself. Paths are relative to the program folder ("fx/...",
"gradients/...") and use the folder names the program looks for.

Adding a file: write a function that returns its bytes (reading its table
from RESOURCES when it has one) and add a row (relative path, function) to
FILES. A file is rewritten only when its bytes change.
"""
import math
import os
import struct
import sys

from genfiles import write_if_changed

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(os.path.dirname(HERE), "resources", "fx")


def read_kernels(path):
    """The blocks of kernels.txt: (name, divisor, bias, 25 weights)."""
    kernels = []
    lines = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                lines.append(line)
    for i in range(0, len(lines), 6):
        head = [part.strip() for part in lines[i].split("|")]
        if len(head) != 3:
            raise ValueError(f"{path}: '{lines[i]}' is not NAME | DIVISOR | BIAS")
        weights = [int(v) for row in lines[i + 1:i + 6] for v in row.split()]
        if len(weights) != 25:
            raise ValueError(f"{path}: kernel '{head[0]}' has {len(weights)} weights, not 25")
        kernels.append((head[0], int(head[1]), int(head[2]), weights))
    return kernels


def filtermatrix():
    """fx/filtermatrix.dat: one 368-byte record a kernel (name[256] ended by
    a zero, 25 weights, divisor, bias, a reserved zero; int32 little-endian)."""
    data = b""
    for name, divisor, bias, weights in read_kernels(os.path.join(RESOURCES, "kernels.txt")):
        raw = name.encode("utf-8")
        if len(raw) > 255:
            raise ValueError(f"kernel name '{name}' is longer than 255 bytes")
        data += struct.pack("<256s25iiii", raw, *weights, divisor, bias, 0)
    return data


def percent(text, where):
    value = float(text)
    if not 0 <= value <= 100:
        raise ValueError(f"{where}: {text} is not a percentage")
    return int(value * 0xFFFF / 100 + 0.5)


def read_gradients(path):
    """The blocks of gradients.txt: (name, [(position, midpoint, colour
    0xTTBBGGRR)]) in file order, positions and midpoints in 0..0xFFFF."""
    gradients = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            where = f"{path}:{number}"
            if not line or line.startswith("#"):
                continue
            if line.startswith("="):
                name = line[1:].strip()
                if not name or len(name) > 63 or "/" in name or name in (".", "..") or not name.isascii():
                    raise ValueError(f"{where}: '{name}' cannot name a gradient file")
                if any(name == g[0] for g in gradients):
                    raise ValueError(f"{where}: gradient '{name}' twice")
                gradients.append((name, []))
                continue
            if not gradients:
                raise ValueError(f"{where}: a stop before the first '= NAME'")
            fields = line.split()
            if not 2 <= len(fields) <= 4 or len(fields[1]) != 6:
                raise ValueError(f"{where}: '{line}' is not POSITION RRGGBB [TRANSPARENCY [MIDPOINT]]")
            rgb = int(fields[1], 16)
            clear = int(fields[2]) if len(fields) > 2 else 0
            if not 0 <= clear <= 255:
                raise ValueError(f"{where}: transparency {clear} is not 0..255")
            mid = percent(fields[3], where) if len(fields) > 3 else 0x8000
            colour = clear << 24 | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16
            gradients[-1][1].append((percent(fields[0], where), mid, colour))
    for name, stops in gradients:
        if not stops:
            raise ValueError(f"{path}: gradient '{name}' has no stops")
    return gradients


def gradient_file(stops):
    """A .pgr file: "PGRD", the stop count, then per stop the position and
    midpoint (16 bits each), the colour 0xTTBBGGRR and a reserved 0."""
    data = b"PGRD" + struct.pack("<i", len(stops))
    for position, midpoint, colour in stops:
        data += struct.pack("<HHII", position, midpoint, colour, 0)
    return data


def gradient_files():
    """One row (gradients/NAME.pgr, function) per gradient of gradients.txt."""
    rows = []
    for name, stops in read_gradients(os.path.join(RESOURCES, "gradients.txt")):
        rows.append((f"gradients/{name}.pgr", lambda stops=stops: gradient_file(stops)))
    return rows


def read_bevel_presets(path):
    """The lines of bevel-presets.txt: (name, ten integers, edge)."""
    presets = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = [part.strip() for part in line.split("|")]
            values = [int(v, 0) for v in parts[1].split()] if len(parts) == 3 else []
            if len(values) != 10 or parts[2] not in ("0", "1"):
                raise ValueError(f"{path}: '{line}' is not NAME | TEN INTEGERS | EDGE")
            presets.append((parts[0], values, int(parts[2])))
    return presets


def bevel1():
    """fx/bevel1.dat: the magic BEV1, the count, one 108-byte record a preset
    (ten int32, name[64] ended by a zero, Edge, Userdefined 0, two zeros)."""
    presets = read_bevel_presets(os.path.join(RESOURCES, "bevel-presets.txt"))
    data = b"BEV1" + struct.pack("<i", len(presets))
    for name, values, edge in presets:
        raw = name.encode("utf-8")
        if len(raw) > 63:
            raise ValueError(f"bevel preset name '{name}' is longer than 63 bytes")
        data += struct.pack("<10i64sBBxx", *values, raw, edge, 0)
    return data


PAINTERLY_KEYS = ["UserDefined", "BrushDensity", "BgType", "BgColor", "BrushType", "BrushRelief", "BrushColor",
                  "MinSize", "MaxSize", "SizeType", "SizeVar", "MinOrient", "MaxOrient", "OrientType", "OrientVar",
                  "MinTransp", "MaxTransp", "TranspType", "TranspVar", "ColorHVar", "ColorSVar", "ColorBVar",
                  "PlaceVert", "PlaceHorz", "PlaceType", "PaperRelief", "PaperThreshold"]
PAINTERLY_DEFAULTS = [1, 33, 0, 0xFFFFFF, 0, 0, 0, 18, 24, 0, 0, 0, 120, 2, 20, 0, 0, 0, 0, 0, 0, 0, 80, 80, 0,
                      50, 0]


def grey_bmp(width, height, value):
    """An 8-bit BMP with the identity grey palette; value(x, y) is the byte
    of column x, row y counted from the top (rows are stored bottom-up)."""
    row_bytes = (width + 3) // 4 * 4
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    rows = b""
    for y in range(height - 1, -1, -1):
        row = bytes(max(0, min(255, int(value(x, y)))) for x in range(width))
        rows += row + bytes(row_bytes - width)
    offset = 14 + 40 + len(palette)
    return (b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) +
            struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(rows), 2835, 2835, 256, 0) +
            palette + rows)


def hash01(x, y, seed):
    """A repeatable pseudo-random number in 0..1 for a lattice point."""
    h = (x * 374761393 + y * 668265263 + seed * 2246822519) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 0xFFFF


def brush_radius(x, y, size):
    c = (size - 1) / 2
    return math.hypot(x - c, y - c) / (size / 2)


def soft_round(x, y):
    r = brush_radius(x, y, 64)
    return 255 * max(0.0, 1 - r * r) ** 1.5


def hard_round(x, y):
    r = brush_radius(x, y, 64)
    return 255 * max(0.0, min(1.0, (0.92 - r) * 16))


def bristle(x, y):
    """Streaks along the rows: one bristle every few rows, each with its own
    strength, fading towards the brush's ends and rim."""
    r = brush_radius(x, y, 64)
    strength = 0.45 + 0.55 * hash01(0, y // 3, 7)
    ends = max(0.0, 1 - abs(x - 31.5) / 32) ** 0.5
    return 255 * strength * ends * max(0.0, min(1.0, (1 - r) * 3))


def t_brush2(x, y):
    """The default brush: a soft disc crossed by bristle streaks."""
    return 0.6 * soft_round(x, y) + 0.4 * bristle(x, y)


def canvas(x, y):
    """A plain weave: threads every four pixels both ways, over and under."""
    over = ((x // 4) + (y // 4)) % 2
    thread = math.sin(math.pi * ((y if over else x) % 4 + 0.5) / 4)
    return 96 + 70 * thread + 12 * hash01(x, y, 3)


def value_noise(x, y, cell, seed):
    gx, gy = x // cell, y // cell
    fx, fy = (x % cell) / cell, (y % cell) / cell
    a, b = hash01(gx, gy, seed), hash01(gx + 1, gy, seed)
    c, d = hash01(gx, gy + 1, seed), hash01(gx + 1, gy + 1, seed)
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy


def grain(x, y):
    return 40 + 150 * value_noise(x, y, 4, 11) + 60 * hash01(x, y, 12)


def laid(x, y):
    """Laid paper: close horizontal lines and wide vertical chain lines."""
    return 128 + 60 * math.cos(2 * math.pi * y / 5) - 50 * (x % 32 < 2) + 10 * hash01(x, y, 5)


PAINTERLY_BRUSHES = [("t_brush2.bmp", t_brush2), ("soft_round.bmp", soft_round), ("hard_round.bmp", hard_round),
                     ("bristle.bmp", bristle)]
PAINTERLY_PAPERS = [("canvas.bmp", canvas), ("grain.bmp", grain), ("laid.bmp", laid)]


def read_painterly_presets(path):
    """The lines of painterly-presets.txt: (name, brush, paper, 27 integers)."""
    presets = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            where = f"{path}:{number}"
            parts = [part.strip() for part in line.split("|")]
            if len(parts) != 4:
                raise ValueError(f"{where}: '{line}' is not NAME | BRUSH | PAPER | KEY=VALUE ...")
            name, brush, paper, pairs = parts
            if not name or name.startswith(".") or "/" in name or any(name.lower() == p[0].lower()
                                                                      for p in presets):
                raise ValueError(f"{where}: '{name}' cannot name a preset file")
            for picture in (brush, paper):
                if not picture or len(picture.encode("utf-8")) > 259:
                    raise ValueError(f"{where}: '{picture}' cannot be stored in a preset")
            values = list(PAINTERLY_DEFAULTS)
            for pair in pairs.split():
                key, _, text = pair.partition("=")
                if key not in PAINTERLY_KEYS:
                    raise ValueError(f"{where}: '{key}' is no painterly parameter")
                values[PAINTERLY_KEYS.index(key)] = int(text, 0)
            presets.append((name, brush, paper, values))
    return presets


def painterly_preset(brush, paper, values):
    """A preset file: "VLVO", the brush and paper names in 260 bytes each
    (ended by a zero), the 27 integers; 632 bytes, little-endian."""
    return b"VLVO" + struct.pack("<260s260s27i", brush.encode("utf-8"), paper.encode("utf-8"), *values)


def painterly_files():
    rows = [(f"fx/art_brushes/{name}", lambda f=f: grey_bmp(64, 64, f)) for name, f in PAINTERLY_BRUSHES]
    rows += [(f"fx/art_paper/{name}", lambda f=f: grey_bmp(128, 128, f)) for name, f in PAINTERLY_PAPERS]
    for name, brush, paper, values in read_painterly_presets(os.path.join(RESOURCES, "painterly-presets.txt")):
        rows.append((f"fx/art_presets/{name}", lambda b=brush, p=paper, v=values: painterly_preset(b, p, v)))
    return rows


# (path below the program folder, function giving the file's bytes)
FILES = [
    ("fx/bevel1.dat", bevel1),
    ("fx/filtermatrix.dat", filtermatrix),
] + gradient_files() + painterly_files()


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write("usage: gen_fx_data.py PROGRAM_DIR [STAMP]\n")
        return 2
    root = argv[1]
    os.makedirs(os.path.join(root, "fx"), exist_ok=True)
    for relative, make in FILES:
        write_if_changed(os.path.join(root, *relative.split("/")), make())
    if len(argv) == 3:
        with open(argv[2], "w") as f:
            f.write("\n".join(relative for relative, _ in FILES) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
