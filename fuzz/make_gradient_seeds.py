#!/usr/bin/python3
"""Seeds for fuzz_gradient_read written with Python's struct, apart from the
program's own writer: a two-stop ramp with a transparent end, and a file whose
count runs past its records (refused)."""
import struct
import sys
from pathlib import Path

out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent / "corpus" / "gradient_read")
out.mkdir(parents=True, exist_ok=True)


def pgr(count, stops):
    data = b"PGRD" + struct.pack("<i", count)
    for pos, mid, r, g, b, t, reserved in stops:
        data += struct.pack("<HHBBBBI", pos, mid, r, g, b, t, reserved)
    return data


(out / "py-ramp-transparent").write_bytes(pgr(2, [(0, 0x8000, 255, 128, 0, 0, 0), (0xFFFF, 0x8000, 0, 0, 255, 255, 0)]))
(out / "py-count-past-end").write_bytes(pgr(3, [(0, 0x8000, 1, 2, 3, 4, 5)]))
