#!/usr/bin/python3
"""Writes the seeds of fuzz_loader_bmp and fuzz_loader_pnm: small pictures
(8 x 6) from ImageMagick and netpbm in every variant the loaders read, and
BMP files made here for what those tools do not write (16 bits 5-5-5,
32 bits with alpha, top-down rows, RLE4 with a delta, an OS/2 header). The
anymap seeds start with the byte that picks the loader (0 PBM, 1 PGM, 2 PPM).
Run: fuzz/make_bmp_pnm_seeds.py fuzz/corpus"""
import os
import struct
import subprocess
import sys
import tempfile

IM = "/usr/bin/convert-im6.q16"
SRC = ["-size", "8x6", "gradient:red-blue", "-strip"]


def run(*command, **options):
    return subprocess.run(command, check=True, capture_output=True, **options).stdout


def bmp(width, height, bits, rows, palette=b"", compression=0, info_size=40):
    info = struct.pack("<IiiHHIIiiII", info_size, width, height, 1, bits, compression, 0, 2835, 2835, 0, 0)
    if info_size == 12:
        info = struct.pack("<IhhHH", 12, width, height, 1, bits)
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) + info + palette + rows


def main():
    root = sys.argv[1]
    bmps = os.path.join(root, "loader_bmp")
    pnms = os.path.join(root, "loader_pnm")
    os.makedirs(bmps, exist_ok=True)
    os.makedirs(pnms, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, "src.ppm")
        run(IM, *SRC, "-depth", "8", ppm)
        pal = os.path.join(tmp, "pal.ppm")
        run(IM, *SRC, "-colors", "12", "-depth", "8", pal)
        two = os.path.join(tmp, "two.ppm")
        run(IM, *SRC, "-monochrome", "-depth", "8", two)
        files = {
            "im-24.bmp": run(IM, ppm, "BMP3:-"),
            "im-pal8.bmp": run(IM, pal, "-type", "Palette", "BMP3:-"),
            "im-rle8.bmp": run(IM, pal, "-type", "Palette", "-compress", "RLE", "BMP3:-"),
            "im-bmp2.bmp": run(IM, ppm, "BMP2:-"),
            "nb-1.bmp": run("ppmtobmp", "-bpp", "1", two),
            "nb-4.bmp": run("ppmtobmp", "-bpp", "4", pal),
            "nb-os2-8.bmp": run("ppmtobmp", "-os2", "-bpp", "8", pal),
        }
        palette16 = bytes(v for i in range(16) for v in (i * 16, 255 - i * 16, i * 5, 0))
        files["rle4-delta.bmp"] = bmp(8, 6, 4, bytes([5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 2, 1, 2,
                                                      3, 0x66, 0, 0, 8, 0x77, 0, 0, 0, 1]),
                                      palette16, compression=2)
        files["b16.bmp"] = bmp(8, 6, 16, bytes(range(96)) * 2)
        files["b32-alpha.bmp"] = bmp(8, 6, 32, bytes((i * 7) & 255 for i in range(192)))
        files["top-down.bmp"] = bmp(8, -6, 24, bytes((i * 3) & 255 for i in range(144)))
        files["os2-24.bmp"] = bmp(8, 6, 24, bytes((i * 5) & 255 for i in range(144)), info_size=12)
        for name, data in files.items():
            with open(os.path.join(bmps, name), "wb") as f:
                f.write(data)

        grey = run("ppmtopgm", ppm)
        bits = run("pgmtopbm", "-threshold", input=grey)
        anymaps = {
            "raw.pbm": (0, bits),
            "plain.pbm": (0, run("pnmtoplainpnm", input=bits)),
            "raw.pgm": (1, grey),
            "plain.pgm": (1, b"P2\n# a comment\n8 6\n255\n" + run("pnmtoplainpnm", input=grey).split(b"\n", 3)[3]),
            "raw.ppm": (2, run("pamtopnm", ppm)),
            "plain.ppm": (2, run("pnmtoplainpnm", ppm)),
        }
        for name, (selector, data) in anymaps.items():
            with open(os.path.join(pnms, name), "wb") as f:
                f.write(bytes([selector]) + data)


main()
