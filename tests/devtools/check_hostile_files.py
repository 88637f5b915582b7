"""Tiny files that declare huge pictures, through `ghtool decode` under
/usr/bin/time: each is refused (or opened) quickly and in little memory, a
picture above the picture memory limit is refused with a message that says
so, and a failed save names the file and the system's reason."""
import os
import re
import struct
import subprocess

import ghcheck
from ghcheck import check

# Generous against a loaded machine and the sanitizer build; a Release run
# takes well under 0.3 s and 200 MB for each of these.
MAX_SECONDS = 3.0
MAX_PEAK_MB = 200


def ppm():
    data = b"P6\n16384 16384\n255\n"
    return data + bytes(37 - len(data))


def bmp_rle8():
    """4000 x 4000, 8 bits, run-length coded: a few runs and row ends, then
    the end of the picture; everything else stays as it was."""
    palette = bytes(range(256)) * 4
    size = 1716 - 54 - len(palette)
    body = (bytes([255, 7, 255, 9, 0, 0]) * size)[: size - 2] + bytes([0, 1])
    info = struct.pack("<IiiHHIIiiII", 40, 4000, 4000, 1, 8, 1, len(body), 0, 0, 256, 0)
    header = b"BM" + struct.pack("<IHHI", 14 + 40 + len(palette) + len(body), 0, 0, 14 + 40 + len(palette))
    return header + info + palette + body


def jpeg(tmp, progressive):
    """A small JPEG whose frame header is made to say 16384 x 16384."""
    name = tmp("small-progressive.jpg" if progressive else "small.jpg")
    ghcheck.convert("-size", "160x160", "plasma:fractal", "-seed", "3", "-quality", "60",
                    *(["-interlace", "JPEG"] if progressive else []), name)
    data = bytearray(open(name, "rb").read())
    at = 2
    while at + 4 < len(data):
        marker, length = data[at + 1], struct.unpack(">H", data[at + 2:at + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            data[at + 5:at + 9] = struct.pack(">HH", 16384, 16384)
            break
        at += 2 + length
    return bytes(data[:961])


def lbm():
    """An ILBM of 24 planes, 16000 x 16000, packed, with a 3992-byte file."""
    bmhd = struct.pack(">HHhhBBBBHBBhh", 16000, 16000, 0, 0, 24, 0, 1, 0, 0, 1, 1, 16000, 16000)
    body = bytes([0x81, 0x55]) * ((3992 - 12 - 8 - len(bmhd) - 8) // 2)
    chunks = b"BMHD" + struct.pack(">I", len(bmhd)) + bmhd + b"BODY" + struct.pack(">I", len(body)) + body
    return b"FORM" + struct.pack(">I", 4 + len(chunks)) + b"ILBM" + chunks


def pcx(height, bytes_per_line):
    header = bytearray(128)
    header[0:4] = bytes([10, 5, 1, 8])
    header[4:12] = struct.pack("<HHHH", 0, 0, 7, height - 1)
    header[65] = 1
    header[66:68] = struct.pack("<H", bytes_per_line)
    return bytes(header) + bytes([0xFF, 0xFF])


def psd(compression):
    """RGB, 1 x 2^28, no layers, and the first byte of the merged image."""
    header = b"8BPS" + struct.pack(">H6xHIIHH", 1, 3, 1 << 28, 1, 8, 3)
    return header + struct.pack(">III", 0, 0, 0) + struct.pack(">H", compression) + b"\x00"


def timed_decode(tmp, path, *extra):
    """(exit status, stderr, seconds, peak MB) of one decode."""
    r = subprocess.run(["/usr/bin/time", "-v", ghcheck.GHTOOL, "decode", path, tmp("out.ppm"), *extra],
                       capture_output=True, text=True)
    seconds = peak = None
    m = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (?:(\d+):)?(\d+):([\d.]+)", r.stderr)
    if m:
        seconds = int(m.group(1) or 0) * 3600 + int(m.group(2)) * 60 + float(m.group(3))
    m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", r.stderr)
    if m:
        peak = int(m.group(1)) / 1024
    return r.returncode, r.stderr, seconds, peak


def main():
    with ghcheck.scratch() as tmp:
        files = {
            "ppm-16384.ppm": ppm(),
            "rle8-4000.bmp": bmp_rle8(),
            "planes24.lbm": lbm(),
            "window-8x16384.pcx": pcx(16384, 65535),
            "window-8x65536.pcx": pcx(65536, 65535),
            "window-8x65536-even.pcx": pcx(65536, 8),
            "psd-raw-1x2^28.psd": psd(0),
            "psd-packbits-1x2^28.psd": psd(1),
        }
        check(len(files["ppm-16384.ppm"]) == 37 and len(files["rle8-4000.bmp"]) == 1716 and
              len(files["planes24.lbm"]) == 3992 and len(files["window-8x16384.pcx"]) == 130 and
              len(files["psd-raw-1x2^28.psd"]) == 41,
              "the fixtures are not of their sizes")
        for name, data in files.items():
            path = tmp(name)
            open(path, "wb").write(data)
            code, err, seconds, peak = timed_decode(tmp, path)
            print(f"{name}: exit {code}, {seconds} s, {peak} MB")
            if not check(seconds is not None and peak is not None, f"{name}: no measurement in {err!r}"):
                continue
            check(seconds < MAX_SECONDS, f"{name}: {seconds} s")
            check(peak < MAX_PEAK_MB, f"{name}: {peak} MB peak")
            # The few bytes that stand for pixels cannot fill these sizes.
            if not name.endswith(".bmp"):
                check(code == 1, f"{name}: opened ({code})")

        # One memory limit for every decode: a 2000 x 2000 picture needs
        # 16 MB of pixels, refused below that with the reason, opened above.
        ghcheck.convert("-size", "2000x2000", "gradient:red-blue", tmp("big.png"))
        code, err, _, _ = timed_decode(tmp, tmp("big.png"), "--memory-limit", "8")
        check(code == 1 and "picture memory limit of 8 MiB" in err and "needs 16 MiB" in err,
              f"limit 8 MiB: {code} {err!r}")
        code, err, _, _ = timed_decode(tmp, tmp("big.png"), "--memory-limit", "64")
        check(code == 0, f"limit 64 MiB: {code} {err!r}")
        # A JPEG cut short still opens as what it holds, so a 961-byte one
        # declaring 16384 x 16384 takes a 1 GiB picture: only the limit
        # bounds it. Below the picture's size it is refused at once, also
        # the progressive one whose coefficients alone would take 1.5 GB.
        for progressive in (False, True):
            name = tmp(f"cut-{progressive}.jpg")
            data = jpeg(tmp, progressive)
            open(name, "wb").write(data)
            check(len(data) == 961, f"the JPEG fixture has {len(data)} bytes")
            code, err, seconds, peak = timed_decode(tmp, name, "--memory-limit", "100")
            print(f"{os.path.basename(name)} within 100 MiB: exit {code}, {seconds} s, {peak} MB")
            check(code == 1 and "picture memory limit of 100 MiB" in err, f"{name}: {code} {err!r}")
            check(peak is not None and peak < MAX_PEAK_MB and seconds < MAX_SECONDS, f"{name}: {seconds} s {peak} MB")

        # A save the file system refuses names the file and says why.
        ghcheck.convert("-size", "4x4", "xc:red", "-depth", "8", tmp("small.ppm"))
        os.mkdir(tmp("folder.png"))
        r = ghcheck.run("encode", tmp("small.ppm"), tmp("folder.png"), "--format", "PNG", text=True)
        check(r.returncode == 1 and "cannot write folder.png: Is a directory" in r.stderr,
              f"saving over a folder: {r.returncode} {r.stderr!r}")
        r = ghcheck.run("encode", tmp("small.ppm"), tmp("missing/x.bmp"), "--format", "BMP", text=True)
        check(r.returncode == 1 and "cannot write x.bmp: No such file or directory" in r.stderr,
              f"saving into a missing folder: {r.returncode} {r.stderr!r}")


main()
ghcheck.finish()
