"""ghtool clip-dib: a BMP of 24 or 32 bits put on the clipboard as CF_BITMAP
comes back as CF_DIB, and one put as CF_DIB comes back as CF_BITMAP, equal
to the original for ImageMagick's compare (AE 0)."""
import random
import struct
import subprocess

import ghcheck
from ghcheck import check

COMPARE = "/usr/bin/compare-im6.q16"


def write_bmp(path, width, height, bits, seed):
    rng = random.Random(seed)
    bpp = bits // 8
    stride = (width * bpp + 3) // 4 * 4
    rows = bytearray()
    for _ in range(height):
        row = bytearray(rng.randrange(256) for _ in range(width * bpp))
        if bits == 32:
            row[3::4] = b"\xff" * width  # opaque, however a reader takes the fourth byte
        rows += row + bytes(stride - len(row))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", 14 + 40 + len(rows), 0, 0, 54) + header + rows)


with ghcheck.scratch() as s:
    for bits, (width, height) in ((24, (37, 23)), (32, (29, 17)), (24, (1, 1))):
        source = s(f"in{bits}_{width}.bmp")
        write_bmp(source, width, height, bits, bits * width)
        for mode in ("bitmap", "dib"):
            back = s(f"out{bits}_{width}_{mode}.bmp")
            if not ghcheck.succeeded(ghcheck.run("clip-dib", source, back, "--set", mode)):
                continue
            result = subprocess.run([COMPARE, "-metric", "AE", source, back, "null:"], capture_output=True, text=True)
            check(result.stderr.strip() == "0",
                  f"{bits} bits {width}x{height} set as {mode}: compare AE {result.stderr.strip()}")
    check(ghcheck.run("clip-dib", s("missing.bmp"), s("x.bmp")).returncode == 1, "a missing input fails")

ghcheck.finish()
