#!/usr/bin/python3
"""Seeds of fuzz_velvano_presets: painterly preset files written with struct
from the layout ("VLVO", brush and paper names in 260 bytes each, 27
signed 32-bit integers, little-endian, 632 bytes): the defaults, extreme
values with names without a zero, a short file, a long one and another
magic: make_velvano_presets_seeds.py CORPUS_DIR."""
import os
import struct
import sys


def preset(brush, paper, values, magic=b"VLVO"):
    return magic + struct.pack("<260s260s27i", brush, paper, *values)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    defaults = [1, 33, 0, 0xFFFFFF, 0, 0, 0, 18, 24, 0, 0, 0, 120, 2, 20, 0, 0, 0, 0, 0, 0, 0, 80, 80, 0, 50, 0]
    extreme = [2**31 - 1, -2**31, 43, -1, 7, 9, 0x7FFFFFFF, 10**6, -5, 12, 500, -360, 10**9, -1, 1000, 1000, -100,
               99, -3, 100000, -1, 300, 1000, -50, 13, 100000, -7]
    seeds = {
        "defaults": preset(b"t_brush2.bmp", b"canvas.bmp", defaults),
        "extreme": preset(b"b" * 260, b"/abs/path/paper.bmp", extreme),
        "short": preset(b"t_brush2.bmp", b"canvas.bmp", defaults)[:631],
        "long": preset(b"x.bmp", b"p" * 260, extreme) + b"tail",
        "magic": preset(b"t_brush2.bmp", b"canvas.bmp", defaults, b"VLVX"),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


main()
