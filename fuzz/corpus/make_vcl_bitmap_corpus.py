#!/usr/bin/python3
"""Seeds of fuzz_vcl_bitmap: small BMPs of every depth ImageMagick writes
(RLE8 among them, V5 headers with bit fields), a 40-byte-header 24-bit one
written top-down, and hand-made RLE4 and RLE8 files with runs, literal runs
and deltas. Run from this folder; writes vcl_bitmap/."""
import os
import struct
import subprocess

IM = "/usr/bin/convert-im6.q16"
os.makedirs("vcl_bitmap", exist_ok=True)
variants = {
    "im-1bit.bmp": ["-monochrome"],
    "im-4bit.bmp": ["-colors", "12", "-type", "Palette", "-compress", "None"],
    "im-8bit.bmp": ["-colors", "40", "-type", "Palette", "-compress", "None"],
    "im-rle8.bmp": ["-colors", "40", "-type", "Palette"],
    "im-565.bmp": ["-define", "bmp:subtype=RGB565"],
    "im-24bit.bmp": ["-type", "TrueColor"],
    "im-32bit-alpha.bmp": ["-alpha", "on", "-channel", "A", "-fx", "i/w", "-type", "TrueColorAlpha"],
}
for name, options in variants.items():
    subprocess.run([IM, "rose:", "-resize", "9x7!", *options, "-depth", "8", os.path.join("vcl_bitmap", name)],
                   check=True)


def bmp(bits, compression, width, height, colours, pixels):
    off = 14 + 40 + 4 * colours
    header = b"BM" + struct.pack("<IHHI", off + len(pixels), 0, 0, off)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(pixels), 0, 0, colours, 0)
    table = b"".join(struct.pack("<BBBB", i * 16, 255 - i * 16, i * 8, 0) for i in range(colours))
    return header + info + table + pixels


open("vcl_bitmap/rle4-delta.bmp", "wb").write(
    bmp(4, 2, 7, 4, 16, bytes([3, 0x12, 0, 5, 0x34, 0x56, 0x70, 0, 0, 0, 0, 2, 2, 1, 4, 0xAB, 0, 0, 0, 1])))
open("vcl_bitmap/rle8-delta.bmp", "wb").write(
    bmp(8, 1, 6, 3, 16, bytes([2, 7, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 1, 2, 9, 0, 1])))
rows = b"".join(bytes([(x * 30 + y * 70) % 256 for x in range(15)]) + b"\0" for y in range(3))
open("vcl_bitmap/top-down-24bit.bmp", "wb").write(bmp(24, 0, 5, -3, 0, rows))
