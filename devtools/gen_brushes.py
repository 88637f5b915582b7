#!/usr/bin/python3
"""Writes the brush library into a program folder: gen_brushes.py
PROGRAM_DIR [STAMP].

The templates come from resources/brushes/brushes.txt; their stored tips are
drawn from the formulas in TIPS. The file is "Brushes/brshs.dat": per
template 64 bytes of name (zero-ended, zero-padded), the 140-byte parameter
record (35 int32 little-endian) and side × side tip bytes (0 no coverage, 255
full). Written with struct, so the program reads a file it did not write
itself; rewritten only when its bytes change, and the same on every run
(integer formulas and a fixed pseudo-random sequence).
"""
import math
import os
import struct
import sys

from genfiles import write_if_changed

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(os.path.dirname(HERE), "resources", "brushes", "brushes.txt")

FIELDS = [
    "maskSize", "pressure", "reserved2", "spray", "step", "soft", "flat", "rotate", "reserved8",
    "hold", "change", "userTemplate", "size", "dots", "reserved14", "dotRadius", "dotHue", "dotSat",
    "dotBright", "dotLinear", "reserved20", "fader", "smear", "dotHueMax", "dotSatMax",
    "dotBrightMax", "reserved26", "orbitsActive", "orbitNum", "orbitRadius", "orbitRotSpeed",
    "orbitsMiddle", "orbitSpeedGrow", "orbitGrowAm", "storedTipSize",
]
DEFAULTS = {"pressure": 100, "step": 10, "dots": 1, "orbitNum": 1}
MIN_TEMPLATES = 24


def clamp(v):
    return 0 if v < 0 else 255 if v > 255 else int(v)


def distance(side, x, y):
    """Distance of the pixel centre from the tip's centre, in pixels, and the
    tip's radius."""
    c = (side - 1) / 2
    return math.hypot(x - c, y - c), side / 2


def hard(side, x, y):
    # One pixel of edge smoothing.
    d, r = distance(side, x, y)
    return clamp(round((r - d) * 255))


def soft(side, x, y):
    d, r = distance(side, x, y)
    if d >= r:
        return 0
    t = 1 - d / r
    return clamp(round(255 * t * t * (3 - 2 * t)))


def square(side, x, y):
    return 255


def flat(side, x, y):
    # An ellipse a third as high as wide.
    c = (side - 1) / 2
    r = side / 2
    e = math.hypot((x - c) / r, (y - c) / (r / 3))
    return clamp(round((1 - e) * (r / 3) * 255))


def ring(side, x, y):
    d, r = distance(side, x, y)
    return clamp(round((min(r - d, d - r * 0.6)) * 255))


def flower(side, x, y):
    c = (side - 1) / 2
    d = math.hypot(x - c, y - c)
    reach = side / 2 * (0.55 + 0.45 * math.cos(5 * math.atan2(y - c, x - c)))
    return clamp(round((reach - d) * 255))


def lcg(seed):
    """A fixed pseudo-random byte sequence (the classic 32-bit LCG)."""
    state = seed
    while True:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        yield (state >> 16) & 0xFF


def spray_tip(side):
    # Scattered single dots inside the circle.
    noise = lcg(side)
    return bytes(255 if hard(side, x, y) == 255 and next(noise) < 40 else 0
                 for y in range(side) for x in range(side))


def chalk_tip(side):
    # A hard disc with grain.
    noise = lcg(side * 7 + 1)
    return bytes(hard(side, x, y) * (96 + next(noise) * 159 // 255) // 255
                 for y in range(side) for x in range(side))


def pixel_tip(formula):
    return lambda side: bytes(formula(side, x, y) for y in range(side) for x in range(side))


TIPS = {
    "hard": pixel_tip(hard),
    "soft": pixel_tip(soft),
    "square": pixel_tip(square),
    "flat": pixel_tip(flat),
    "ring": pixel_tip(ring),
    "flower": pixel_tip(flower),
    "spray": spray_tip,
    "chalk": chalk_tip,
}


def read_table(path):
    """(name, tip, side, {field: value}) per template line, in file order."""
    templates = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            where = f"{path}:{number}"
            if not line or line.startswith("#"):
                continue
            parts = [p.strip() for p in line.split("|")]
            if len(parts) != 4:
                raise ValueError(f"{where}: not NAME | TIP | SIDE | FIELD=VALUE ...")
            name, tip, side, rest = parts
            raw = name.encode("utf-8")
            if not raw or len(raw) > 63 or "." in name or not name.isascii():
                raise ValueError(f"{where}: '{name}' cannot name a brush (1 to 63 ASCII characters, no dot)")
            if any(name == t[0] for t in templates):
                raise ValueError(f"{where}: brush '{name}' twice")
            if tip not in TIPS:
                raise ValueError(f"{where}: no tip formula '{tip}'")
            side = int(side)
            if not 16 <= side <= 64:
                raise ValueError(f"{where}: tip side {side} is not 16 to 64")
            values = dict(DEFAULTS)
            for item in rest.split():
                key, _, value = item.partition("=")
                if key not in FIELDS or key in ("maskSize", "storedTipSize"):
                    raise ValueError(f"{where}: '{key}' is no field to set")
                values[key] = int(value)
            if not 1 <= values.get("size", 0) <= 200:
                raise ValueError(f"{where}: size must be 1 to 200")
            values["maskSize"] = values["size"]
            values["storedTipSize"] = side
            templates.append((name, tip, side, values))
    if len(templates) < MIN_TEMPLATES:
        raise ValueError(f"{path}: {len(templates)} templates, the program needs {MIN_TEMPLATES}")
    return templates


def library():
    data = b""
    for name, tip, side, values in read_table(TABLE):
        data += struct.pack("<64s35i", name.encode("utf-8"), *(values.get(f, 0) for f in FIELDS))
        data += TIPS[tip](side)
    return data


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write("usage: gen_brushes.py PROGRAM_DIR [STAMP]\n")
        return 2
    write_if_changed(os.path.join(argv[1], "Brushes", "brshs.dat"), library())
    if len(argv) == 3:
        with open(argv[2], "w") as f:
            f.write("Brushes/brshs.dat\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
