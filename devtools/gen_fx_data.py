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
import os
import struct
import sys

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


# (path below the program folder, function giving the file's bytes)
FILES = [
    ("fx/bevel1.dat", bevel1),
    ("fx/filtermatrix.dat", filtermatrix),
] + gradient_files()


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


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
