#!/usr/bin/python3
"""Seeds of fuzz_char_map: small bitmaps written with struct from the BMP
layout (file header, 40-byte information header, palette, rows padded to
four bytes, bottom row first): 1, 4, 8, 16, 24 and 32 bits, RLE8 with a
delta and an absolute run, RLE4, a top-down file, a file that ends early
and a 108-byte header: make_char_map_seeds.py CORPUS_DIR."""
import os
import struct
import sys


def bmp(width, height, bits, data, compression=0, header=40, entries=None):
    if entries is None:
        entries = 1 << bits if bits <= 8 else 0
    palette = b"".join(bytes((i, i, i, 0)) for i in range(entries))
    info = struct.pack("<IiiHHIIiiII", header, width, height, 1, bits, compression, len(data), 0, 0, 0,
                       0).ljust(header, b"\0")
    offset = 14 + header + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + palette + data


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    seeds = {
        "grey8": bmp(3, 2, 8, bytes([1, 2, 3, 0, 4, 5, 6, 0])),
        "mono1": bmp(10, 2, 1, bytes([0xA5, 0xC0, 0, 0, 0xFF, 0xFF, 0, 0])),
        "nibbles4": bmp(3, 2, 4, bytes([0x1F, 0x70, 0, 0, 0xAB, 0xC0, 0, 0])),
        "rgb16": bmp(2, 1, 16, bytes([0xFF, 0x7F, 0x1F, 0x00])),
        "rgb24": bmp(1, 2, 24, bytes([10, 20, 30, 0, 255, 255, 254, 0])),
        "rgba32": bmp(2, 1, 32, bytes([10, 20, 30, 99, 1, 2, 3, 4])),
        "rle8": bmp(6, 3, 8, bytes([3, 7, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 1, 2, 9, 0, 1]), compression=1),
        "rle4": bmp(5, 1, 4, bytes([3, 0x12, 0, 3, 0xAB, 0xC0, 0, 0, 0, 1]), compression=2),
        "top_down": bmp(3, -2, 8, bytes([1, 2, 3, 0, 4, 5, 6, 0])),
        "short": bmp(4, 4, 8, bytes([9, 8, 7, 6, 5])),
        "header108": bmp(3, 2, 8, bytes([1, 2, 3, 0, 4, 5, 6, 0]), header=108),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


main()
