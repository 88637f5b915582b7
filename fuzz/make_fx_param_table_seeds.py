#!/usr/bin/python3
"""Seeds of fuzz_fx_param_table: descriptor tables written with struct from
the byte layout (header-only, each record type, a mix, and a few broken
ones): make_fx_param_table_seeds.py CORPUS_DIR."""
import os
import struct
import sys


def name(text):
    return text.encode("utf-8")[:63].ljust(64, b"\0")


def integer(lo, hi, value, n):
    return struct.pack("<4i", 0, lo, hi, value) + name(n)


def boolean(value, n):
    return struct.pack("<2i", 1, value) + name(n)


def text(t, n):
    return struct.pack("<i", 2) + t.encode("utf-8")[:255].ljust(256, b"\0") + name(n)


def table(effect, records, version=1):
    body = b"".join(records)
    return struct.pack("<4i", 16 + len(body), version, effect, len(records)) + body


SEEDS = {
    "header_only": table(0, []),
    "integer": table(33, [integer(1, 250, 5, "Radius")]),
    "boolean": table(23, [boolean(1, "farbig")]),
    "text": table(35, [text("matrix", "Datei")]),
    "mixed": table(12, [integer(0, 500, 100, "Stärke"), integer(1, 100, 10, "Radius"),
                        boolean(0, "Helligkeit beibehalten"), text("", "")]),
    "batch_copy": table(0x32050009, [integer(0, 10, 5, "A")]),
    "version2": table(0, [], version=2),
    "truncated": table(6, [integer(-100, 100, 0, "Helligkeit")])[:-20],
}


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for seed, data in SEEDS.items():
        with open(os.path.join(folder, seed), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
