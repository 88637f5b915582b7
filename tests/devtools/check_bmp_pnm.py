"""The BMP and portable anymap loaders through ghtool decode, encode and
image-info: files from ImageMagick and netpbm decode as those tools read
them; script-made BMP files (16 bits, 32 bits with alpha, top-down, RLE4 with
a delta) decode as the rules below compute; refused headers give their
codes; what we write reads back equal with bmptopnm and netpbm."""
import os
import struct
import subprocess

import numpy as np

import ghcheck
from ghcheck import check

COMPARE = "/usr/bin/compare-im6.q16"


def ae(a, b):
    """ImageMagick's count of differing pixels, as text."""
    r = subprocess.run([COMPARE, "-metric", "AE", str(a), str(b), "null:"], capture_output=True, text=True)
    return r.stderr.strip()


def info_result(path):
    out = ghcheck.run("image-info", path, text=True).stdout
    return out.split()[0] if out else ""


def bmp_file(width, height, bits, rows, palette=b"", compression=0, info_size=40):
    """A BMP of the given stored pixel data (rows already in file order and padded)."""
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, 0, 0, 0, 0, 0)
    info = struct.pack("<I", info_size) + info[4:]
    info = info[:info_size].ljust(info_size, b"\0")
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) + info + palette + rows


def decoded(tmp, name, *options, out="out.pam"):
    """The picture ghtool decodes from tmp(name), (h, w, 4); None after a failure."""
    path = tmp(out)
    if not ghcheck.succeeded(ghcheck.run("decode", tmp(name), path, *options)):
        return None
    return ghcheck.read_pnm(path)


def check_bmp_fixtures(tmp, rng):
    colours = rng.integers(0, 256, (16, 3), dtype=np.uint8)
    full = rng.integers(0, 256, (5, 7, 3), dtype=np.uint8)
    ghcheck.write_ppm(tmp("full.ppm"), full)
    ghcheck.write_ppm(tmp("pal.ppm"), colours[rng.integers(0, 16, (6, 9))])
    ghcheck.write_ppm(tmp("pal2.ppm"), colours[rng.integers(0, 2, (4, 35))])
    made = {
        "im24.bmp": [ghcheck.IM, tmp("full.ppm"), "BMP3:" + tmp("im24.bmp")],
        "im8.bmp": [ghcheck.IM, tmp("pal.ppm"), "-type", "Palette", "BMP3:" + tmp("im8.bmp")],
        "imrle8.bmp": [ghcheck.IM, tmp("pal.ppm"), "-type", "Palette", "-compress", "RLE", "BMP3:" + tmp("imrle8.bmp")],
        "bmp2.bmp": [ghcheck.IM, tmp("full.ppm"), "BMP2:" + tmp("bmp2.bmp")],
    }
    for name, command in made.items():
        ghcheck.tool(*command)
    for name, args in {"nb1.bmp": ("-bpp", "1", "pal2.ppm"), "nb4.bmp": ("-bpp", "4", "pal.ppm"),
                       "nb8.bmp": ("-bpp", "8", "pal.ppm"), "os2.bmp": ("-os2", "-bpp", "8", "pal.ppm")}.items():
        with open(tmp(name), "wb") as f:
            f.write(ghcheck.tool("ppmtobmp", *args[:-1], tmp(args[-1])))
        made[name] = None
    data = open(tmp("imrle8.bmp"), "rb").read()
    check(struct.unpack("<I", data[30:34])[0] == 1, "ImageMagick wrote no RLE8")
    check(struct.unpack("<I", open(tmp("os2.bmp"), "rb").read()[14:18])[0] == 12, "ppmtobmp -os2 header")
    for name in made:
        out = tmp(name + ".ppm")
        if ghcheck.succeeded(ghcheck.run("decode", tmp(name), out)):
            check(ae(tmp(name), out) == "0", f"{name}: {ae(tmp(name), out)} pixels differ from ImageMagick")


def check_script_made(tmp):
    # 16 bits, 5-5-5, each channel shifted left by 3 (ImageMagick scales to 255 instead).
    values = np.array([[0x7FFF, 0x001F, 0x03E0], [0x7C00, 0x1234, 0x0000]], dtype=np.uint16)
    rows = b"".join(row.astype("<u2").tobytes() + b"\0\0" for row in values[::-1])
    open(tmp("b16.bmp"), "wb").write(bmp_file(3, 2, 16, rows))
    expected = np.stack([(values >> 10 & 31) << 3, (values >> 5 & 31) << 3, (values & 31) << 3,
                         np.full(values.shape, 255)], axis=-1).astype(np.uint8)
    got = decoded(tmp, "b16.bmp")
    if got is not None:
        check((got == expected).all(), "16-bit 5-5-5 pixels")

    # 32 bits with alpha: opaque unless DecodeAlpha.
    bgra = np.array([[[10, 20, 30, 40], [50, 60, 70, 0]], [[1, 2, 3, 255], [4, 5, 6, 128]]], dtype=np.uint8)
    open(tmp("b32.bmp"), "wb").write(bmp_file(2, 2, 32, bgra[::-1].tobytes()))
    rgba = bgra[..., [2, 1, 0, 3]]
    opaque = rgba.copy()
    opaque[..., 3] = 255
    for options, want in (((), opaque), (("--param", "DecodeAlpha=1"), rgba), (("--param", "DecodeAlpha=0"), opaque)):
        got = decoded(tmp, "b32.bmp", *options)
        if got is not None:
            check((got == want).all(), f"32-bit pixels with {options}")

    # A top-down file: negative height, first stored row on top.
    bgr = np.arange(2 * 3 * 3, dtype=np.uint8).reshape(2, 3, 3) * 7
    rows = b"".join(row.tobytes() + b"\0\0\0" for row in bgr)
    open(tmp("top.bmp"), "wb").write(bmp_file(3, -2, 24, rows))
    got = decoded(tmp, "top.bmp")
    if got is not None:
        check((got[..., :3] == bgr[..., ::-1]).all(), "top-down rows")

    # RLE4 with a delta, decoded here by the rules of the run-length scheme:
    # runs cycle the two nibbles, absolute runs are padded to 16 bits, a delta
    # moves the position right and down, rows it skips and pixels no code
    # reaches stay opaque black, 0 1 ends the picture.
    palette = bytes(v for i in range(16) for v in (i * 16, 255 - i * 16, i * 5, 0))
    codes = bytes([4, 0x12, 0, 0,            # row 0: 1 2 1 2
                   0, 3, 0x34, 0x50, 0, 2, 2, 2,   # row 1: 3 4 5, delta 2 right, 2 down
                   3, 0x66, 0, 0,            # row 3 from column 5: 6 6 6 (the last one cut)
                   0, 1])
    open(tmp("rle4.bmp"), "wb").write(bmp_file(7, 5, 4, codes, palette, compression=2))
    width, height = 7, 5
    index = np.full((height, width), -1)
    x = y = 0
    i = 0
    while i < len(codes):
        count, value = codes[i], codes[i + 1]
        i += 2
        if count:
            for k in range(count):
                if x < width and y < height:
                    index[y, x] = value >> 4 if k % 2 == 0 else value & 15
                x += 1
        elif value == 0:
            x, y = 0, y + 1
        elif value == 1:
            break
        elif value == 2:
            x, y = x + codes[i], y + codes[i + 1]
            i += 2
        else:
            nbytes = (value + 1) // 2
            for k in range(value):
                nib = codes[i + k // 2]
                if x < width and y < height:
                    index[y, x] = nib >> 4 if k % 2 == 0 else nib & 15
                x += 1
            i += nbytes + (nbytes & 1)
    table = np.frombuffer(palette, np.uint8).reshape(16, 4)[:, [2, 1, 0]]
    expected = np.zeros((height, width, 4), np.uint8)
    expected[..., 3] = 255
    expected[index >= 0, :3] = table[index[index >= 0]]
    got = decoded(tmp, "rle4.bmp")
    if got is not None:
        check((got == expected[::-1]).all(), "RLE4 with a delta")

    # Header variants that are refused: a V5 header (ImageMagick's default) and a size of 2.
    ghcheck.tool(ghcheck.IM, tmp("full.ppm"), "-type", "TrueColor", tmp("v5.bmp"))
    check(struct.unpack("<I", open(tmp("v5.bmp"), "rb").read()[14:18])[0] == 124, "ImageMagick wrote no V5 header")
    check(info_result(tmp("v5.bmp")) == "result=15", f"V5 header: {info_result(tmp('v5.bmp'))}")
    r = ghcheck.run("decode", tmp("v5.bmp"), tmp("v5.ppm"))
    check(r.returncode == 1 and r.stderr.decode().strip().endswith("result=1"), "V5 decode is no unsupported variant")
    data = bytearray(open(tmp("im24.bmp"), "rb").read())
    data[14:18] = struct.pack("<I", 2)
    open(tmp("size2.bmp"), "wb").write(data)
    check(info_result(tmp("size2.bmp")) == "result=10", f"header size 2: {info_result(tmp('size2.bmp'))}")


def add_comments(data):
    """A netpbm file with a comment after the magic number and one after the width."""
    lines = data.split(b"\n", 1)
    head, rest = lines[0], lines[1]
    first, second = rest.split(b" ", 1)
    return head + b"\n# made by netpbm\n" + first + b"\n# the height\n" + b" " + second


def check_anymaps(tmp, rng):
    rgb = rng.integers(0, 256, (4, 11, 3), dtype=np.uint8)
    ghcheck.write_ppm(tmp("src.ppm"), rgb)
    open(tmp("src.pgm"), "wb").write(ghcheck.tool("ppmtopgm", tmp("src.ppm")))
    open(tmp("src.pbm"), "wb").write(ghcheck.tool("pgmtopbm", "-threshold", tmp("src.pgm")))
    for kind in ("ppm", "pgm", "pbm"):
        raw = open(tmp(f"src.{kind}"), "rb").read()
        plain = ghcheck.tool("pnmtoplainpnm", tmp(f"src.{kind}"))
        open(tmp(f"raw.{kind}"), "wb").write(add_comments(raw))
        open(tmp(f"plain.{kind}"), "wb").write(add_comments(plain))
        for variant in ("raw", "plain"):
            name = tmp(f"{variant}.{kind}")
            # netpbm's own reading, as raw PPM or PGM (PBM as grey 0 and 255).
            if kind == "pbm":
                ref = ghcheck.tool("pamdepth", "255", input=ghcheck.tool("pbmtopgm", "1", "1", name))
            else:
                ref = ghcheck.tool("pamtopnm", name)
            open(tmp("ref.pnm"), "wb").write(ref)
            want = ghcheck.read_pnm(tmp("ref.pnm"))
            if want.ndim == 2:
                want = np.repeat(want[..., None], 3, axis=2)
            got = decoded(tmp, os.path.basename(name), out="got.ppm")
            if got is not None:
                check(got.shape == want.shape and (got == want).all(), f"{variant} {kind} differs from netpbm")
    open(tmp("deep.ppm"), "wb").write(ghcheck.tool("pamdepth", "65535", tmp("src.ppm")))
    check(info_result(tmp("deep.ppm")) == "result=10", f"maximum 65535: {info_result(tmp('deep.ppm'))}")


def check_writers(tmp, rng):
    rgba = rng.integers(0, 256, (5, 7, 4), dtype=np.uint8)
    ghcheck.write_pam(tmp("a.pam"), rgba)
    rgb = rgba[..., :3]
    for options, bits in (((), 24), (("--param", "EncodeAlpha=1"), 32)):
        if not ghcheck.succeeded(ghcheck.run("encode", tmp("a.pam"), tmp("w.bmp"), "--format", "bmp", *options)):
            continue
        data = open(tmp("w.bmp"), "rb").read()
        check(struct.unpack("<H", data[28:30])[0] == bits, f"written bit count with {options}")
        check(data[38:46] == bytes(8), "written resolution is not 0")
        if bits == 24:
            open(tmp("w.ppm"), "wb").write(ghcheck.tool("bmptopnm", tmp("w.bmp")))
            check((ghcheck.read_pnm(tmp("w.ppm")) == rgb).all(), "bmptopnm reads other pixels")
        else:
            stored = np.frombuffer(data[54:], np.uint8).reshape(5, 7, 4)[::-1]
            check((stored[..., [2, 1, 0, 3]] == rgba).all(), "32-bit rows with alpha")
            got = decoded(tmp, "w.bmp", "--param", "DecodeAlpha=1")
            if got is not None:
                check((got == rgba).all(), "32-bit file read back with its alpha")

    grey = (rgb.astype(int).sum(axis=2) // 3).astype(np.uint8)
    for fmt, binary, kind, want in (("pgm", "0", "PGM plain", grey), ("pgm", "1", "PGM raw", grey),
                                    ("ppm", "0", "PPM plain", rgb), ("ppm", "1", "PPM raw", rgb)):
        out = tmp(f"w{binary}.{fmt}")
        r = ghcheck.run("encode", tmp("a.pam"), out, "--format", fmt, "--param", f"BinaryEncoding={binary}")
        if not ghcheck.succeeded(r):
            continue
        described = ghcheck.tool("pamfile", out).decode()
        check(kind in described, f"pamfile says {described.strip()!r}, wanted {kind}")
        open(tmp("n.pnm"), "wb").write(ghcheck.tool("pamtopnm", out))
        check((ghcheck.read_pnm(tmp("n.pnm")) == want).all(), f"netpbm reads other pixels from {kind}")
        got = decoded(tmp, os.path.basename(out), out="back.ppm")
        if got is not None:
            back = want if want.ndim == 3 else np.repeat(want[..., None], 3, axis=2)
            check((got == back).all(), f"{kind} read back differs")
    r = ghcheck.run("encode", tmp("a.pam"), tmp("w.pbm"), "--format", "pbm")
    check(r.returncode == 1 and not os.path.exists(tmp("w.pbm")), "a PBM was saved")


def main():
    rng = np.random.default_rng(35)
    with ghcheck.scratch() as tmp:
        check_bmp_fixtures(tmp, rng)
        check_script_made(tmp)
        check_anymaps(tmp, rng)
        check_writers(tmp, rng)


main()
ghcheck.finish()
