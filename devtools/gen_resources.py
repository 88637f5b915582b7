#!/usr/bin/python3
"""Compiles resources/resources.txt into the C++ table of the program's
resources: gen_resources.py RESOURCES_TXT OUTPUT_CPP [DEPFILE]
[--generated DIR].

Each line is NAME KIND FILE, a cursor adding its hot spot X Y; '#' starts a
comment line. FILE is relative to the list's folder, or with a leading '@'
to DIR, where the build writes the files it generates (the built-in skins). RCDATA entries keep the file's bytes; BITMAP, CURSOR and ICON
entries are PNG files (read with PIL) stored as packed 32-bit bottom-up DIBs:
a 40-byte little-endian BITMAPINFOHEADER, then the rows bottom first, each
pixel blue, green, red, alpha. The table registers itself for the program's
instance when the program starts."""
import os
import struct
import sys

KINDS = {"RCDATA": "RawData", "BITMAP": "Bitmap", "CURSOR": "Cursor", "ICON": "Icon"}


class ListError(Exception):
    pass


def read_list(path, generated):
    entries = []
    names = set()
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            fields = line.split()
            if not fields or fields[0].startswith("#"):
                continue
            where = f"{path}:{number}"
            if len(fields) < 3:
                raise ListError(f"{where}: NAME KIND FILE expected")
            name, kind, file = fields[:3]
            if kind not in KINDS:
                raise ListError(f"{where}: unknown kind {kind}")
            extra = fields[3:]
            hot = (0, 0)
            if kind == "CURSOR":
                if len(extra) != 2:
                    raise ListError(f"{where}: a cursor needs its hot spot X Y")
                hot = (int(extra[0]), int(extra[1]))
            elif extra:
                raise ListError(f"{where}: unexpected fields after the file")
            if name.upper() in names:
                raise ListError(f"{where}: {name} listed twice")
            names.add(name.upper())
            if file.startswith("@"):
                if generated is None:
                    raise ListError(f"{where}: {file} is generated, but no --generated folder was given")
                file = os.path.join(generated, file[1:])
            else:
                file = os.path.join(os.path.dirname(path), file)
            entries.append((name, kind, file, hot))
    return entries


def packed_dib(png_path):
    from PIL import Image
    with Image.open(png_path) as image:
        rgba = image.convert("RGBA")
        w, h = rgba.size
        pixels = rgba.tobytes()
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 32, 0, w * h * 4, 3780, 3780, 0, 0)
    rows = []
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            r, g, b, a = pixels[(y * w + x) * 4:(y * w + x) * 4 + 4]
            row += bytes((b, g, r, a))
        rows.append(bytes(row))
    return header + b"".join(rows)


def c_array(data):
    lines = []
    for i in range(0, len(data), 16):
        lines.append("    " + " ".join(f"0x{b:02X}," for b in data[i:i + 16]))
    return "\n".join(lines) if lines else "    0"


def main():
    args = sys.argv[1:]
    generated = None
    if "--generated" in args:
        at = args.index("--generated")
        if at + 1 >= len(args):
            args = []
        else:
            generated = args[at + 1]
            del args[at:at + 2]
    if len(args) not in (2, 3):
        print("usage: gen_resources.py RESOURCES_TXT OUTPUT_CPP [DEPFILE] [--generated DIR]", file=sys.stderr)
        return 2
    source, output = args[:2]
    depfile = args[2] if len(args) == 3 else None
    try:
        entries = read_list(source, generated)
        blobs = []
        for name, kind, path, hot in entries:
            if kind == "RCDATA":
                with open(path, "rb") as f:
                    blobs.append(f.read())
            else:
                blobs.append(packed_dib(path))
    except (OSError, ValueError, ListError) as e:
        print(f"gen_resources: {e}", file=sys.stderr)
        return 1
    parts = [
        "// Generated from resources/resources.txt by devtools/gen_resources.py. Do not edit.",
        '#include "PlatResource.h"',
        "",
        "namespace {",
        "",
    ]
    for i, data in enumerate(blobs):
        parts += [f"const uint8_t kData{i}[] = {{", c_array(data), "};", ""]
    parts.append("const plat::ResourceEntry kResources[] = {")
    for i, (name, kind, _, hot) in enumerate(entries):
        parts.append(f'    {{"{name}", plat::ResourceKind::{KINDS[kind]}, kData{i}, {len(blobs[i])}, {hot[0]}, {hot[1]}}},')
    if not entries:
        parts.append("    {\"\", plat::ResourceKind::RawData, nullptr, 0, 0, 0},")
    parts += [
        "};",
        "",
        "struct Registration {",
        "    Registration()",
        "    {",
        f"        plat::registerResources(plat::programInstance(), kResources, {len(entries)});",
        "    }",
        "};",
        "",
        "const Registration kRegistration;",
        "",
        "}  // namespace",
        "",
    ]
    tmp = output + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write("\n".join(parts))
    os.replace(tmp, output)
    if depfile:
        with open(depfile + ".tmp", "w") as f:
            deps = " ".join(p.replace(" ", "\\ ") for _, _, p, _ in entries)
            f.write(f"{output}: {deps}\n")
        os.replace(depfile + ".tmp", depfile)
    return 0


if __name__ == "__main__":
    sys.exit(main())
