"""ghtool's pixel-map record and netpbm/PAM files against independent readers:
the record parsed here with struct, the image files read and written by
ImageMagick, and the inverted line against the fixed-point walk written out
below from its description."""
import os
import struct

import numpy as np

import ghcheck
from ghcheck import check, succeeded


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def record_checks(tmp):
    sizes = [(3, 2, 0x80112233), (1, 1, 0xFFFFFFFF), (17, 5, 0x00A0B0C0), (0, 4, 0x12345678)]

    def record(case):
        """The record written, and read back unless it is empty."""
        i, (w, h, colour) = case
        written = ghcheck.run("pixmap-record", f"{w}x{h}", hex(colour), tmp(f"r{i}.bin"))
        return written, ghcheck.run("read-pixmap-record", tmp(f"r{i}.bin")) if w * h else None

    for i, ((w, h, colour), (r, back)) in enumerate(zip(sizes, ghcheck.parallel(record, enumerate(sizes)))):
        if not succeeded(r, f"pixmap-record {w}x{h}"):
            continue
        data = read(tmp(f"r{i}.bin"))
        width, height = struct.unpack(">ii", data[0:8])
        fmt, length = struct.unpack("<hi", data[8:14])
        check((width, height, fmt, length) == (w, h, 32, w * h * 4),
              f"{w}x{h}: header {(width, height, fmt, length)}")
        check(data[14:] == struct.pack("<I", colour) * (w * h), f"{w}x{h}: pixels are not B, G, R, A of {colour:#x}")
        if back is not None:
            check(back.returncode == 0 and back.stdout == f"{w}x{h} 32\n".encode(), f"read {w}x{h}: {back.stdout!r}")

    rec = tmp("r.bin")
    ghcheck.output("pixmap-record", "3x2", "0xFF000000", rec)
    good = read(rec)
    # Every truncation length is a unit test; here one inside each field.
    hostile = [("truncated to %d" % n, good[:n]) for n in (0, 3, 6, 9, 12, 14, 37)]
    hostile += [
        ("huge length", good[:10] + struct.pack("<i", 0x7FFFFFFF) + good[14:]),
        ("negative length", good[:10] + struct.pack("<i", -24) + good[14:]),
        ("negative width", struct.pack(">i", -3) + good[4:]),
        ("negative size", struct.pack(">ii", -3, -2) + good[8:]),
        ("length does not match the size", struct.pack(">ii", 2, 2) + good[8:]),
        ("8-bit format", good[:8] + struct.pack("<h", 208) + good[10:]),
        ("32-bit wrap", struct.pack(">ii", 16385, 65536) + struct.pack("<hi", 32, 262144) + bytes(262144)),
        ("zero size", struct.pack(">ii", 0, 0) + struct.pack("<hi", 32, 0)),
    ]
    for i, (name, data) in enumerate(hostile):
        write(tmp(f"hostile{i}.bin"), data)
    write(tmp("longer.bin"), good + b"trailing")
    *results, longer = ghcheck.run_all([("read-pixmap-record", tmp(f"hostile{i}.bin")) for i in range(len(hostile))]
                                       + [("read-pixmap-record", tmp("longer.bin"))])
    for (name, data), r in zip(hostile, results):
        check(r.returncode == 1 and r.stdout == b"", f"read-pixmap-record accepted a record with {name}: {r.stdout!r}")
    check(longer.returncode == 0, "a record inside a longer stream is refused")


def file_checks(tmp, rng):
    w, h = 7, 5
    rgb = rng.integers(0, 256, (h, w, 3), dtype=np.uint8)
    grey = rng.integers(0, 256, (h, w), dtype=np.uint8)
    rgba = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
    opaque = np.concatenate([rgb, np.full((h, w, 1), 255, np.uint8)], axis=2)
    grey4 = np.stack([grey, grey, grey, np.full((h, w), 255, np.uint8)], axis=2)
    inputs = [
        ("comments.ppm", b"P6\n# made by hand\n%d # width\n%d\n255\n" % (w, h) + rgb.tobytes(), opaque),
        ("tight.pgm", b"P5 %d %d 255\n" % (w, h) + grey.tobytes(), grey4),
        ("alpha.pam", b"P7\n# hand\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (w, h)
         + rgba.tobytes(), rgba),
        ("notype.pam", b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 3\nMAXVAL 255\nENDHDR\n" % (w, h) + rgb.tobytes(), opaque),
    ]
    for name, data, _ in inputs:
        write(tmp("in-" + name), data)
    # The same pixels written by ImageMagick.
    raw = tmp("src.rgba")
    write(raw, rgba.tobytes())
    for ext in ("pam", "ppm"):
        ghcheck.convert("-size", f"{w}x{h}", "-depth", "8", "rgba:" + raw, tmp("in-im." + ext))
        inputs.append(("im." + ext, None, rgba if ext == "pam" else
                       np.concatenate([rgba[:, :, :3], np.full((h, w, 1), 255, np.uint8)], axis=2)))
    cases = [(name, want, out_ext) for name, _, want in inputs for out_ext in ("pam", "ppm")]

    def invert_nothing(case):
        """ghtool's copy of the input and, if it succeeded, ImageMagick's reading of it."""
        i, (name, _, out_ext) = case
        out = tmp(f"out{i}.{out_ext}")
        r = ghcheck.run("invert-line", "0,0,0,0", tmp("in-" + name), out)
        if r.returncode:
            return r, None
        pixels = ghcheck.im_pixels(out, "rgba", (w, h))
        os.remove(out)
        return r, pixels

    for (name, want, out_ext), (r, got) in zip(cases, ghcheck.parallel(invert_nothing, enumerate(cases))):
        if not succeeded(r, name):
            continue
        expect = want.copy()
        if out_ext == "ppm":
            expect[:, :, 3] = 255
        check(np.array_equal(got, expect), f"{name} -> out.{out_ext}: ImageMagick reads other pixels")

    bad = [
        ("16-bit", b"P6\n1 1\n65535\n" + bytes(6)),
        ("short samples", b"P6\n2 2\n255\n" + bytes(11)),
        ("zero width", b"P5\n0 2\n255\n"),
        ("no space after maxval", b"P5\n1 1\n255"),
        ("ascii", b"P3\n1 1\n255\n0 0 0\n"),
        ("no ENDHDR", b"P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\n" + bytes(4)),
        ("depth and type disagree", b"P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" + bytes(4)),
        ("huge", b"P6\n99999999 99999999\n255\n" + bytes(16)),
        ("number overflow", b"P6\n1" + b"9" * 40 + b" 1\n255\n"),
        ("empty", b""),
    ]
    for i, (name, data) in enumerate(bad):
        write(tmp(f"bad{i}.ppm"), data)
    results = ghcheck.run_all([("invert-line", "0,0,1,1", tmp(f"bad{i}.ppm"), tmp(f"never{i}.pam")) for i in range(len(bad))])
    for i, ((name, data), r) in enumerate(zip(bad, results)):
        check(r.returncode == 1 and not os.path.exists(tmp(f"never{i}.pam")) and r.stderr.startswith(b"ghtool: "),
              f"bad input '{name}' was not refused cleanly: {r.returncode} {r.stderr!r}")


def line_pixels(x1, y1, x2, y2, w, h):
    """The inverted pixels of a line: along the longer axis from the first end
    up to, not including, the second; the other coordinate in 16.16 fixed
    point from the pixel centre, moving toward the second end."""
    if (x1 < 0 and x2 < 0) or (y1 < 0 and y2 < 0) or (x1 >= w and x2 >= w) or (y1 >= h and y2 >= h):
        return set()
    dx, dy = x2 - x1, y2 - y1
    steep = abs(dx) < abs(dy)
    a0, a1, b0, db = (y1, y2, x1, dx) if steep else (x1, x2, y1, dy)
    n = abs(a1 - a0)
    slope = int(db * 65536 / n) if n else 0  # truncates toward zero
    pixels = set()
    for k in range(n):
        a = a0 + (k if a1 > a0 else -k)
        b = (b0 * 65536 + 32768 + k * slope) >> 16
        x, y = (b, a) if steep else (a, b)
        if 0 <= x < w and 0 <= y < h:
            pixels ^= {(x, y)}
    return pixels


def line_checks(tmp, rng):
    w, h = 23, 17
    img = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
    src = tmp("line-in.pam")
    ghcheck.write_pam(src, img)
    lines = [(0, 0, 4, 1), (4, 1, 0, 0), (22, 16, 0, 0), (3, 15, 9, -4), (-30, 5, 40, 9), (5, 5, 5, 5),
             (-5, -5, 30, 30), (10, -3, 10, 30), (0, 16, 22, 0), (-1, -1, -10, 5)]
    lines += [tuple(int(v) for v in rng.integers(-10, 35, 4)) for _ in range(8)]

    def invert(case):
        """ghtool's inverted line and, if it succeeded, ImageMagick's reading of it."""
        i, line = case
        out = tmp(f"line-out{i}.pam")
        r = ghcheck.run("invert-line", ",".join(map(str, line)), src, out)
        return r, None if r.returncode else ghcheck.im_pixels(out, "rgba", (w, h))

    for line, (r, got) in zip(lines, ghcheck.parallel(invert, enumerate(lines))):
        if not succeeded(r, f"invert-line {line}"):
            continue
        want = img.copy()
        for x, y in line_pixels(*line, w, h):
            want[y, x] = 255 - want[y, x]
        check(np.array_equal(got, want), f"invert-line {line}: other pixels than the fixed-point walk")


with ghcheck.scratch() as tmp:
    rng = np.random.default_rng(10)
    record_checks(tmp)
    file_checks(tmp, rng)
    line_checks(tmp, rng)
    leftovers = [n for n in os.listdir(tmp) if ".tmp" in n]
    check(not leftovers, f"temporary files left behind: {leftovers}")
ghcheck.finish()
