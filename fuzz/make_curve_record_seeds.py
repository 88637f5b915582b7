#!/usr/bin/python3
"""Seeds of fuzz_curve_record: tone-curve "Data" blocks written with struct
from the record layout (256 table bytes, int32 count, int32 x and y a point;
four records, zero-padded to 1680 bytes), and a few broken ones:
make_curve_record_seeds.py CORPUS_DIR."""
import os
import struct
import sys


def record(points, table=None):
    table = bytes(range(256)) if table is None else table
    return table + struct.pack("<i", len(points)) + b"".join(struct.pack("<ii", x, y) for x, y in points)


def block(records):
    body = b"".join(records)
    return body + bytes(max(0, 1680 - len(body)))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    ident = [(0, 0), (255, 255)]
    twenty = [(i * 13, (i * 37) % 256) for i in range(20)]
    seeds = {
        "defaults": block([record(ident)] * 4),
        "white_point": block([record(ident), record([(0, 0), (200, 255), (255, 255)]),
                              record([(0, 0), (100, 255), (255, 255)]), record([(0, 0), (50, 255), (255, 255)])]),
        "twenty_points": block([record(twenty, bytes(255 - i for i in range(256)))] * 4),
        "zero_count": block([record(ident), struct.pack("<256Bi", *range(256), 0)]),
        "partial_point": record(ident) + bytes(256) + struct.pack("<i3i", 3, 0, 0, 100),
        "far_points": block([record([(-2**31, 2**31 - 1), (2**31 - 1, -2**31), (5, 300)])] * 4),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


main()
