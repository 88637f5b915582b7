#!/usr/bin/python3
"""Seeds of fuzz_bevel_presets: bevel preset files written with struct from
the layout (BEV1, int32 count, 108-byte records of ten int32, name[64],
Edge, Userdefined and two zeros; little-endian), among them a count beyond
the file, a negative count, a name without a zero and a short tail:
make_bevel_presets_seeds.py CORPUS_DIR."""
import os
import struct
import sys


def record(name, values, edge=1, user=1):
    return struct.pack("<10i64sBBxx", *values, name[:64], edge, user)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    default = [0, 10, 75, 50, 100, 100, 0, 0, 0xFFFFFF, 0]
    odd = [35950, 63, 141, 151, 101, -10, 91, 255, -1, 9]
    seeds = {
        "one": b"BEV1" + struct.pack("<i", 1) + record(b"Standard", default, 1, 0),
        "three": b"BEV1" + struct.pack("<i", 3) + record(b"A", default) + record("Glätten".encode(), odd, 0, 1) +
                 record(b"C", [2**31 - 1, -2**31] * 5, 7, 200),
        "huge_count": b"BEV1" + struct.pack("<i", 10**9) + record(b"viel", default),
        "negative_count": b"BEV1" + struct.pack("<i", -3) + record(b"nichts", default),
        "no_zero": b"BEV1" + struct.pack("<i", 1) + record(b"n" * 64, odd),
        "short_tail": b"BEV1" + struct.pack("<i", 2) + record(b"voll", default) + record(b"halb", odd)[:70],
        "wrong_magic": b"BEV2" + struct.pack("<i", 1) + record(b"x", default),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


main()
