"""ghtool exif against exiftool: JPEG files tagged by exiftool (in Intel and in
Motorola order) and by PIL. The entries exiftool -v3 lists (directory, tag,
type, count and the stored bytes) are turned into the expected names and value
texts here, apart from the code; the thumbnail's offset and length must find
the bytes exiftool extracts; both byte orders must give the same lines."""
import re
import shutil
import struct

import ghcheck
from ghcheck import check

EXIFTOOL = "/usr/bin/exiftool"

# What exiftool writes into every tagged file, in the EXIF directories (not XMP).
TAGS = [
    "-EXIF:Make=Kamerawerk", "-EXIF:Model=Glimmer K5", "-EXIF:Software=ghtest 1.0",
    "-EXIF:DateTimeOriginal=2005:06:01 12:00:00", "-EXIF:ExposureTime=1/250", "-EXIF:FNumber=2.8",
    "-EXIF:ISO=200", "-EXIF:Flash#=15", "-EXIF:Orientation#=6", "-EXIF:FocalLength=58",
    "-EXIF:ExposureCompensation=-0.33", "-EXIF:ShutterSpeedValue=0.004", "-EXIF:LightSource#=12",
    "-EXIF:MeteringMode#=5", "-EXIF:WhiteBalance#=1", "-EXIF:SubjectDistanceRange#=1",
    "-EXIF:SubjectArea=10 20 30", "-EXIF:UserComment=hello there", "-EXIF:ExifImageWidth=64",
    "-EXIF:ExifImageHeight=48", "-EXIF:InteropIndex=R98", "-EXIF:SceneCaptureType#=3",
    "-EXIF:ExposureProgram#=2", "-EXIF:FocalLengthIn35mmFormat=87",
]

# The directories exiftool names, and the map their entries go to.
MAPS = {"IFD0": "main", "ExifIFD": "main", "InteropIFD": "main", "IFD1": "thumb"}
# Directory pointers and the GPS directory make no entry.
NO_ENTRY = {34665, 40965, 34853}

TYPES = {"int8u": ("B", 1), "string": ("s", 1), "int16u": ("H", 2), "int32u": ("I", 4),
         "rational64u": ("II", 8), "int8s": ("b", 1), "undef": ("s", 1), "int16s": ("h", 2),
         "int32s": ("i", 4), "rational64s": ("ii", 8)}

ORIENTATION = ["Top-Left", "Top-Right", "Bottom-Right", "Bottom-Left", "Left-Top", "Right-Top",
               "Right-Bottom", "Left-Bottom"]
ENUMS = {
    259: {1: "No Compression", 6: "JPEG compression", 7: "TIFF/JPEG compression"},
    274: dict(enumerate(ORIENTATION, 1)),
    296: {1: "No unit", 2: "Inches (in)", 3: "Centimeters (cm)"},
    531: {1: "Centered", 2: "Co-sited"},
    34850: {2: "Normal program"},
    37383: {5: "Pattern"},
    37384: {12: "Daylight fluorescent (D 5700 \u2013 7100K)"},
    37385: {15: "Flash fired, compulsory flash mode, return light detected"},
    40961: {1: "sRGB", 65535: "Uncalibrated"},
    41987: {0: "Auto white balance", 1: "Manual white balance"},
    41990: {3: "Night scene"},
    41996: {1: "Makro"},
}
NAMES = {
    259: "Compression", 271: "Make", 272: "Model", 274: "Orientation", 282: "XResolution",
    283: "YResolution", 296: "ResolutionUnit", 305: "Software/Firmware", 306: "Date/Time Taken",
    513: "JpegIFOffset", 514: "JpegIFByteCount", 531: "YCbCrPositioning", 33434: "ExposureTime",
    33437: "FNumber", 34850: "ExposureProgram", 34855: "ISOSpeedRatings", 36864: "ExifVersion",
    36867: "Date/Time Original", 36868: "Date/Time Digitized", 37121: "ComponentConfiguration",
    37377: "ShutterSpeedValue", 37380: "ExposureBiasValue", 37383: "MeteringMode",
    37384: "LightSource", 37385: "Flash", 37386: "FocalLength", 37396: "SubjectArea",
    37510: "UserComment", 40960: "FlashPixVersion", 40961: "ColorSpace", 40962: "ExifImageWidth",
    40963: "ExifImageHeight", 41987: "WhiteBalance", 41989: "FocalLengthIn35mmFilm",
    41990: "SceneCaptureType", 41996: "SubjectDistanceRange",
}


class Entry:
    def __init__(self, directory, tag, size, fmt, count):
        self.directory, self.tag, self.size, self.fmt, self.count = directory, tag, size, fmt, count
        self.data = b""

    def values(self, order):
        code, size = TYPES[self.fmt]
        if code == "s":
            return self.data
        return struct.unpack(order + code * (len(self.data) // size), self.data)


def verbose(path):
    """The byte order, the stream position of the TIFF data and the EXIF
    entries of exiftool -v3, with the bytes of each value."""
    text = ghcheck.tool(EXIFTOOL, "-v3", path).decode("utf-8", "replace")
    order, tiff, entries, dirs, entry = None, None, [], [], None
    for line in text.splitlines():
        # The dump of the first APP1 segment starts at "Exif\0\0", in file positions.
        if tiff is None and (m := re.match(r"    ([0-9a-f]{4}): 45 78 69 66 00 00", line)):
            tiff = int(m.group(1), 16) + 6
        if m := re.match(r"\s+ExifByteOrder = (II|MM)", line):
            order = "<" if m.group(1) == "II" else ">"
        if m := re.match(r"\s*((?:\| )*)\+ \[(\w+) directory", line):
            depth = len(m.group(1)) // 2
            dirs[depth:] = [m.group(2)]
            entry = None
            continue
        if m := re.match(r"\s*((?:\| )*)\s*- Tag 0x([0-9a-f]{4}) \((\d+) bytes, (\w+)\[(\d+)\](?: read as [^)]*)?\)", line):
            depth = len(m.group(1)) // 2
            directory = dirs[depth - 1] if 0 < depth <= len(dirs) else None
            entry = None
            if directory in MAPS:
                entry = Entry(directory, int(m.group(2), 16), int(m.group(3)), m.group(4), int(m.group(5)))
                entries.append(entry)
            continue
        if entry is not None and (m := re.match(r"[\s|]+[0-9a-f]{4}: ((?:[0-9a-f]{2} )+)", line)):
            entry.data += bytes.fromhex(m.group(1))
        elif not re.match(r"[\s|]*$", line):
            entry = None
    return order, tiff, entries


def text_of(data, count):
    if count < 5:
        return "Unknown"
    return data[:-1].decode("latin-1") if data.index(0) == count - 1 else ""


def expected(entry, order):
    """(name, value text) of one entry, from its stored bytes."""
    t, v, n = entry.tag, entry.values(order), entry.count
    name = NAMES.get(t, f"Unknown Exif tag({t})")
    if entry.fmt == "string":
        return name, text_of(v, n)
    if t in ENUMS:
        return name, ENUMS[t].get(v[0], "Unknown" if t == 37385 else f"Unknown ({v[0]})")
    if t in (282, 283):
        return name, f"{v[0] / v[1]:.2f}"
    if t == 33434:
        return name, f"{v[0]}/{v[1]} s"
    if t == 33437:
        return name, f"{v[0] / v[1]:.3f}"
    if t in (37377, 37380):
        return name, f"{v[0] / v[1]:.2f}"
    if t == 37386:
        return name, f"{v[0] / v[1]:.3f} mm"
    if t == 34855:
        return name, "defined"
    if t == 36864:
        return name, v.decode("latin-1")
    if t == 37121:
        return name, "".join(["", "Y", "Cb", "Cr", "R", "G", "B"][b] for b in v if b < 7)
    if t == 37396:
        return name, "(circle) x:%d, y:%d, diameter:%d)" % v if n == 3 else None
    if t == 37510:
        return name, v[8:].split(b"\0")[0].decode("latin-1") if v.startswith(b"ASCII\0") else ""
    if t == 40960:
        return name, "Flashpix Format Version 1.0" if v == b"0100" else "Unknown"
    if t in (40962, 40963):
        return name, f"{v[0]} pixels"
    if t in (513, 41989):
        return name, str(v[0])
    if t == 514:
        return name, f"{v[0]} bytes"
    # Unknown tags: byte 0 of BYTE and UNDEFINED, the first SHORT or LONG.
    if t not in NAMES and entry.fmt in ("int8u", "undef", "int16u", "int32u"):
        return name, str(v[0])
    return name, None


def exif_lines(path):
    r = ghcheck.run("exif", path)
    if not ghcheck.succeeded(r):
        return []
    return [line.split("\t") for line in r.stdout.decode("utf-8").split("\n")[:-1]]


def check_file(path, what):
    """ghtool's lines for path against exiftool's entries; the byte order
    (as a struct prefix) and the lines."""
    (order, tiff, entries), lines, thumb = ghcheck.parallel(lambda f: f(), [
        lambda: verbose(path), lambda: exif_lines(path),
        lambda: ghcheck.tool(EXIFTOOL, "-b", "-ThumbnailImage", path)])
    got = {(m, int(tag)): (name, value) for m, tag, name, value in lines}
    check(len(got) == len(lines), f"{what}: a tag twice in one map")
    for m in ("main", "thumb"):
        tags = [int(tag) for mm, tag, _, _ in lines if mm == m]
        check(tags == sorted(tags), f"{what}: {m} entries not in tag order: {tags}")
    check([line[0] for line in lines] == sorted(line[0] for line in lines), f"{what}: main after thumb")

    want = {}
    for e in entries:
        key = (MAPS[e.directory], e.tag)
        if e.tag in NO_ENTRY or key in want:
            continue
        want[key] = expected(e, order)
    check(set(got) == set(want), f"{what}: tags {sorted(set(got) ^ set(want))} differ from exiftool's")
    for key, (name, value) in want.items():
        if key not in got:
            continue
        check(got[key][0] == name, f"{what}: {key} named {got[key][0]!r}, expected {name!r}")
        if value is not None:
            check(got[key][1] == value, f"{what}: {key} {name} shows {got[key][1]!r}, expected {value!r}")

    # The thumbnail: the offset plus the TIFF data's position, and the length,
    # find exactly the bytes exiftool extracts.
    if thumb:
        with open(path, "rb") as f:
            data = f.read()
        offset = int(got.get(("thumb", 513), ("", "-1"))[1])
        length = got.get(("thumb", 514), ("", ""))[1]
        check(length == f"{len(thumb)} bytes", f"{what}: thumbnail length {length!r}, exiftool {len(thumb)}")
        check(data[tiff + offset:tiff + offset + len(thumb)] == thumb, f"{what}: no thumbnail at {offset}")
    return order, lines


with ghcheck.scratch(prefix="gh-check-exif-") as tmp:
    ghcheck.convert("-size", "64x48", "gradient:red-blue", "-depth", "8", tmp("base.jpg"))
    ghcheck.convert("-size", "16x12", "xc:green", "-depth", "8", tmp("thumb.jpg"))

    def tag(order):
        path = tmp(f"tagged-{order}.jpg")
        shutil.copy(tmp("base.jpg"), path)
        ghcheck.tool(EXIFTOOL, "-q", "-overwrite_original", f"-ExifByteOrder={order}", *TAGS,
                     f"-ThumbnailImage<={tmp('thumb.jpg')}", path)
        return path

    results = {}
    for order, path in zip(("II", "MM"), ghcheck.parallel(tag, ("II", "MM"))):
        written, results[order] = check_file(path, f"exiftool {order}")
        check(written == ("<" if order == "II" else ">"), f"exiftool did not write {order}")

    lines = results["MM"]
    # What a camera file shows for the values written above.
    for line in (["main", "271", "Make", "Kamerawerk"], ["main", "33434", "ExposureTime", "1/250 s"],
                 ["main", "33437", "FNumber", "2.800"], ["main", "37386", "FocalLength", "58.000 mm"],
                 ["main", "274", "Orientation", "Right-Top"], ["main", "34855", "ISOSpeedRatings", "defined"],
                 ["main", "36867", "Date/Time Original", "2005:06:01 12:00:00"],
                 ["main", "37385", "Flash", "Flash fired, compulsory flash mode, return light detected"]):
        check(line in lines, f"no line {line}")
    # Except the thumbnail's own offset, the two orders store the same.
    strip = lambda ls: [l for l in ls if l[:2] != ["thumb", "513"]]
    check(strip(results["II"]) == strip(results["MM"]),
          f"Intel and Motorola order differ: {set(map(tuple, results['II'])) ^ set(map(tuple, results['MM']))}")

    # PIL as a second writer, with an Exif directory of its own.
    from PIL import Image, TiffImagePlugin
    with Image.open(tmp("base.jpg")) as im:
        exif = Image.Exif()
        exif[271] = "PilCamera"
        exif[272] = "PilModel 2"
        exif[274] = 3
        exif[0x8769] = {33434: TiffImagePlugin.IFDRational(1, 320), 37386: TiffImagePlugin.IFDRational(35, 1),
                        37385: 80}
        im.save(tmp("pil.jpg"), exif=exif.tobytes())
    lines = check_file(tmp("pil.jpg"), "PIL")[1]
    for line in (["main", "274", "Orientation", "Bottom-Right"], ["main", "33434", "ExposureTime", "1/320 s"],
                 ["main", "37385", "Flash", "Unknown"], ["main", "37386", "FocalLength", "35.000 mm"]):
        check(line in lines, f"PIL: no line {line}")

    # No Exif block: exit 1 with a reason.
    r = ghcheck.run("exif", tmp("base.jpg"))
    check(r.returncode == 1 and r.stderr.startswith(b"ghtool: "), f"exif without a block: {r.returncode} {r.stderr!r}")

ghcheck.finish()
