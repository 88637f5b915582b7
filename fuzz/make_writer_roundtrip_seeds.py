#!/usr/bin/python3
"""Seeds for fuzz_writer_roundtrip: for every writer a few small pictures
(header bytes: writer, width - 1, height - 1, layers - 1, compression, name
length; then pixel bytes)."""
import os
import random
import sys

WRITERS = ["bmp", "png", "tif", "tga", "ppm", "ras", "pcx", "ico", "pgm", "qvi", "psd", "jpg", "kvb", "gif"]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "writer_roundtrip")
    os.makedirs(out, exist_ok=True)
    rng = random.Random(46)
    for index, name in enumerate(WRITERS):
        cases = [(0, 0, 0, 0, 0), (7, 4, 2, 1, 70), (31, 31, 1, 2, 5)]
        for n, (w, h, layers, comp, namelen) in enumerate(cases):
            header = bytes([index, w, h, layers, comp, namelen])
            if name in ("jpg", "kvb", "gif"):
                # Smooth pixels: lossy coders are held to a mean difference.
                pixels = bytes(v for y in range(h + 1) for x in range(w + 1)
                               for v in (x * 8 % 256, y * 8 % 256, 128, 255))
            else:
                pixels = bytes(rng.randrange(256) for _ in range(64))
            with open(os.path.join(out, "%s-%d" % (name, n)), "wb") as f:
                f.write(header + pixels)


main()
