#!/usr/bin/python3
"""Writes the seeds of fuzz_loader_qvi and fuzz_loader_psd. QVI files are laid
out here field by field (negative positions, a hidden layer, a name of 64
bytes, both magics); PSD files come from ImageMagick (layered, raw and RLE, RGB
and grey) and from this script (indexed and bitmap documents without layers).
Run: fuzz/make_qvi_psd_seeds.py fuzz/corpus"""
import os
import struct
import subprocess
import sys
import tempfile

IM = "/usr/bin/convert-im6.q16"


def pattern(n, seed):
    return bytes((seed + 37 * i) & 255 for i in range(n))


def qvi(magic, width, height, background, blocks, end=True):
    out = magic + struct.pack(">HHHHB", width, height, 72, 72, 24) + background
    for w, h, x, y, transparency, mix, hidden, name, pixels in blocks:
        out += struct.pack(">BHHhhBBB", 1, w, h, x, y, transparency, mix, hidden)
        out += name[:64].ljust(64, b"\0") + pixels
    return out + (b"\0" if end else b"")


def qvi_seeds():
    bg = pattern(6 * 4 * 4, 1)
    blocks = [
        (3, 2, -1, -2, 40, 3, 1, b"Schatten", pattern(24, 5)),
        (2, 3, 4, 2, 0, 1, 0, b"N" * 70, pattern(24, 9)),
        (2, 2, 1, 1, 50, 12, 0, b"", pattern(16, 13)),
    ]
    return {
        "layers.qvi": qvi(b"QVID", 6, 4, bg, blocks),
        "qvif-no-end.qvi": qvi(b"QVIF", 6, 4, bg, blocks[:1], end=False),
        "background-only.qvi": qvi(b"QVID", 6, 4, bg, []),
    }


def run(*command):
    return subprocess.run(command, check=True, capture_output=True).stdout


def psd(mode, width, height, channels, colour_data, merged, depth=8):
    head = b"8BPS" + struct.pack(">H6xHIIHH", 1, channels, height, width, depth, mode)
    return head + struct.pack(">I", len(colour_data)) + colour_data + struct.pack(">II", 0, 0) + merged


def psd_seeds():
    files = {}
    with tempfile.TemporaryDirectory() as tmp:
        bg = os.path.join(tmp, "bg.png")
        top = os.path.join(tmp, "top.png")
        run(IM, "-size", "8x6", "gradient:red-blue", "-depth", "8", bg)
        run(IM, "-size", "3x2", "xc:rgba(0,200,50,0.5)", "-depth", "8", top)
        layered = [IM, bg, "-label", "Unten", bg, "-label", "Oben", "(", top, "-repage", "+4+3", ")"]
        files["im-raw.psd"] = run(*layered, "-type", "TrueColorAlpha", "-compress", "None", "-depth", "8",
                                  "-endian", "MSB", "PSD:-")
        files["im-rle.psd"] = run(*layered, "-type", "TrueColorAlpha", "-compress", "RLE", "-depth", "8",
                                  "-endian", "MSB", "PSD:-")
        files["im-grey.psd"] = run(*layered, "-colorspace", "Gray", "-alpha", "off", "-compress", "RLE",
                                   "-depth", "8", "-endian", "MSB", "PSD:-")
    palette = bytes((i * 7) & 255 for i in range(768))
    files["indexed.psd"] = psd(2, 7, 5, 1, palette, b"\0\0" + pattern(35, 3))
    files["bitmap-rle.psd"] = psd(0, 11, 2, 1, b"", b"\0\x01\0\x03\0\x03\x01\xa0\x40\x01\xff\x00", depth=1)
    return files


def main():
    root = sys.argv[1]
    groups = {"loader_qvi": qvi_seeds(), "loader_psd": psd_seeds()}
    for folder, files in groups.items():
        os.makedirs(os.path.join(root, folder), exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(root, folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
