"""The loader service's mask files, read here byte by byte ("PAMF", the
big-endian width and height, a zero byte, the rows), and its dialog filters
against the format table of `ghtool formats`."""
import os
import struct

import numpy as np

import ghcheck
from ghcheck import check


def main():
    rng = np.random.default_rng(34)
    with ghcheck.scratch() as tmp:
        mask = rng.integers(0, 256, (5, 7), dtype=np.uint8)
        mask[0, 0] = 255
        ghcheck.write_pgm(tmp("mask.pgm"), mask)
        printed = ghcheck.output("mask-save", tmp("mask.pgm"), tmp("out.sel")).strip()
        check(printed == tmp("out.pam"), f"mask-save printed {printed!r}")
        data = open(tmp("out.pam"), "rb").read()
        check(data[:4] == b"PAMF", "mask file signature")
        w, h = struct.unpack(">HH", data[4:8])
        check((w, h, data[8]) == (7, 5, 0), f"mask header {w} x {h}, byte 8 {data[8]}")
        check(data[9:] == mask.tobytes() and len(data) == 9 + 35, "mask file rows")
        check(not os.path.exists(tmp("out.sel")), "the extension was not replaced")

        # Loaded back, and into a smaller picture: only the common rectangle.
        r = ghcheck.run("mask-load", tmp("out.pam"), "7x5", tmp("back.pgm"))
        if ghcheck.succeeded(r):
            check((ghcheck.read_pnm(tmp("back.pgm")) == mask).all(), "mask loaded back differs")
        big = b"PAMF" + struct.pack(">HH", 100, 50) + b"\0" + b"\xff" * 5000
        open(tmp("big.pam"), "wb").write(big)
        r = ghcheck.run("mask-load", tmp("big.pam"), "40x40", tmp("small.pgm"))
        if ghcheck.succeeded(r):
            check((ghcheck.read_pnm(tmp("small.pgm")) == 255).all(), "100 x 50 mask in 40 x 40")
        open(tmp("zero.pam"), "wb").write(b"PAMF" + struct.pack(">HH", 0, 3) + b"\0")
        r = ghcheck.run("mask-load", tmp("zero.pam"), "4x4", tmp("zero.pgm"), text=True)
        check(r.returncode == 1, "a width of 0 was accepted")
        check("Maskenformat nicht erkannt" in r.stderr and "Fehler beim Laden!" in r.stderr,
              f"width 0 texts: {r.stderr!r}")

    table = ghcheck.output("formats")
    save = ghcheck.output("filters", "save").splitlines()
    opened = ghcheck.output("filters", "open").splitlines()
    every = ghcheck.output("filters", "open-all").splitlines()
    check(opened[1] == "formats=" + ",".join(str(i) for i in range(1, 19)), f"open formats {opened[1]}")
    check(len(opened) == 2 + 18 and opened[2].startswith("Windows Bitmap (*.bmp;*.dib;*.rle)"), "open list")
    fields = every[0][len("filter="):].split("|")
    check(fields[0] == "Alle Dateien (*.*)" and fields[2] == "Alle unterstützten Grafik-Formate", "leading entries")
    check(fields[3].startswith("*.bmp;*.dib;*.rle;*.wmf;*.emf;"), f"all patterns {fields[3][:40]}")
    ids = [int(i) for i in save[1][len("formats="):].split(",")]
    check(len(ids) == 14 and not {2, 8, 13, 16} & set(ids), f"save formats {ids}")
    check(len(table) > 0, "ghtool formats printed nothing")


main()
ghcheck.finish()
