#!/usr/bin/python3
"""Writes the packed-DIB seeds that come from an independent writer:
ImageMagick's BMP files of a 7 x 3 picture at 1, 4, 8, 16 (RGB565 bit
fields), 24 and 32 bits (a V5 header with masks), and a top-down copy of the
24-bit one, each with its 14-byte file header cut off (what the clipboard and
resources hold). The seed the code's own writer makes comes from
`ghtool fuzz-seeds`. Run: fuzz/make_packed_dib_seeds.py fuzz/corpus/packed_dib"""
import os
import struct
import subprocess
import sys
import tempfile

IM = "/usr/bin/convert-im6.q16"
W = 7  # more than 16 colours, so that the 8-bit file is 8-bit


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "in.ppm")
        pixels = bytes((x * 50 + y * 7) % 256 for y in range(3) for x in range(W) for _ in range(3))
        pixels = bytes(b ^ (i * 37 % 256) for i, b in enumerate(pixels))
        with open(src, "wb") as f:
            f.write(b"P6\n%d 3\n255\n" % W + pixels)
        made = {
            "im-1bit": ["-colors", "2", "-type", "palette", "-compress", "none", "bmp3:"],
            "im-4bit": ["-colors", "16", "-type", "palette", "-compress", "none", "bmp3:"],
            "im-8bit": ["-colors", "256", "-type", "palette", "-compress", "none", "bmp3:"],
            "im-rgb565": ["-define", "bmp:subtype=RGB565", "bmp:"],
            "im-24bit": ["-compress", "none", "bmp3:"],
            "im-32bit-v5": ["-alpha", "set", "-compress", "none", "bmp:"],
        }
        for name, options in made.items():
            path = os.path.join(tmp, name + ".bmp")
            subprocess.run([IM, src, *options[:-1], options[-1] + path], check=True)
            with open(path, "rb") as f:
                data = f.read()
            with open(os.path.join(out, name), "wb") as f:
                f.write(data[14:])
            if name == "im-24bit":
                off = struct.unpack("<I", data[10:14])[0]
                stride = (W * 24 + 31) // 32 * 4
                rows = [data[off + i * stride:off + (i + 1) * stride] for i in range(3)]
                head = bytearray(data[14:off])
                head[8:12] = struct.pack("<i", -3)
                with open(os.path.join(out, "im-24bit-top-down"), "wb") as f:
                    f.write(bytes(head) + b"".join(reversed(rows)))


if __name__ == "__main__":
    main()
