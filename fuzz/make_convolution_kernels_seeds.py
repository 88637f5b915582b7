#!/usr/bin/python3
"""Seeds of fuzz_convolution_kernels: kernel files written with struct from
the record layout (name[256], 25 int32 weights, divisor, bias, reserved; 368
bytes, little-endian), among them a name without a zero and a short tail:
make_convolution_kernels_seeds.py CORPUS_DIR."""
import os
import struct
import sys


def record(name, weights, divisor, bias, reserved=0):
    return name.ljust(256, b"\0")[:256] + struct.pack("<25iiii", *weights, divisor, bias, reserved)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    identity = [0] * 12 + [1] + [0] * 12
    sharpen = [0] * 7 + [-1, 0, 0, 0, -1, 5, -1, 0, 0, 0, -1] + [0] * 7
    seeds = {
        "one": record(b"Identisch", identity, 1, 0),
        "three": record(b"A", identity, 1, 0) + record("Schärfen".encode(), sharpen, 1, 0) +
                 record(b"Gross", [2**31 - 1, -2**31] * 12 + [7], 0, -2**31, 0x1234),
        "no_zero": record(b"n" * 256, sharpen, 3, 4),
        "short_tail": record(b"voll", identity, 2, -1) + record(b"halb", sharpen, 1, 0)[:200],
        "after_zero": record(b"kurz\0und mehr", identity, 1, 0),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


main()
