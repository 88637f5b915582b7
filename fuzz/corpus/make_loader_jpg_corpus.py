#!/usr/bin/python3
"""Seeds of fuzz_loader_jpg: small JPEG files made by cjpeg and PIL (baseline,
4:2:0, progressive, greyscale, restart markers, CMYK, an Exif block, one cut
off in its scan), each once as a JPEG input (first byte 0) and once scrambled
into a KVB input (first byte 1). Run from this folder; writes loader_jpg/."""
import io
import os
import subprocess

import numpy as np
from PIL import Image

# The KVB key of imageio/GKVBStream.cpp.
KEY = b"Glimmerhaus-KVB-Schluessel-1"
OUT = "loader_jpg"


def scramble(data):
    out = bytearray(len(data))
    for p, x in enumerate(data):
        t = ((p * p) % 2**32) >> 8 & 0xFF
        out[p] = (~(x ^ KEY[p % len(KEY)]) ^ t) & 0xFF
    return bytes(out)


def picture(w, h):
    y, x = np.mgrid[0:h, 0:w]
    return np.stack([x * 255 // w, y * 255 // h, (x ^ y) * 16 % 256], -1).astype(np.uint8)


def ppm(w, h):
    return b"P6\n%d %d\n255\n" % (w, h) + picture(w, h).tobytes()


def cjpeg(options):
    return subprocess.run(["cjpeg", *options.split()], input=ppm(12, 9), capture_output=True, check=True).stdout


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {
        "baseline": cjpeg("-quality 75 -sample 1x1"),
        "sub420": cjpeg("-quality 60"),
        "progressive": cjpeg("-quality 70 -progressive"),
        "grey": cjpeg("-quality 70 -grayscale"),
        "restart": cjpeg("-quality 70 -restart 1"),
    }
    seeds["cut"] = seeds["baseline"][: len(seeds["baseline"]) * 3 // 4]
    a = np.zeros((7, 10, 4), np.uint8)
    a[..., 0] = 40
    a[..., 3] = np.arange(10) * 20
    buffer = io.BytesIO()
    Image.fromarray(a, "CMYK").save(buffer, "JPEG", quality=80)
    seeds["cmyk"] = buffer.getvalue()
    buffer = io.BytesIO()
    exif = Image.Exif()
    exif[0x010F] = "Kamera"
    Image.fromarray(picture(8, 8)).save(buffer, "JPEG", quality=80, exif=exif.tobytes())
    seeds["exif"] = buffer.getvalue()
    for name, data in sorted(seeds.items()):
        with open(os.path.join(OUT, name + ".jpg.seed"), "wb") as f:
            f.write(b"\0" + data)
        with open(os.path.join(OUT, name + ".kvb.seed"), "wb") as f:
            f.write(b"\1" + scramble(data))


if __name__ == "__main__":
    main()
