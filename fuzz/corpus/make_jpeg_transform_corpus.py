#!/usr/bin/python3
"""Seeds of fuzz_jpeg_transform: small cjpeg files (4:2:0 of odd sizes,
1 x 1 sampling, greyscale, progressive, restart markers) with every transform
code, and the Exif blocks of a file that exiftool gave a thumbnail, with
codes 0, 1 and 5. Run from this folder; writes jpeg_transform/."""
import os
import subprocess
import tempfile

import numpy as np

OUT = "jpeg_transform"


def ppm(path, w, h, grey=False):
    y, x = np.mgrid[0:h, 0:w]
    a = np.stack([x * 255 // w, y * 255 // h, (x ^ y) * 16 % 256], -1).astype(np.uint8)
    with open(path, "wb") as f:
        if grey:
            f.write(b"P5 %d %d 255\n" % (w, h) + a[..., 0].tobytes())
        else:
            f.write(b"P6 %d %d 255\n" % (w, h) + a.tobytes())


def cjpeg(src, *options):
    return subprocess.run(["cjpeg", "-quality", "60", *options, src], check=True, capture_output=True).stdout


def exif_block(jpeg):
    """The APP1 Exif segment with its length field, as ExifTags keeps it."""
    at = jpeg.find(b"\xff\xe1")
    n = jpeg[at + 2] << 8 | jpeg[at + 3]
    return jpeg[at + 2: at + 2 + n]


def main():
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        c = os.path.join(tmp, "c.ppm")
        g = os.path.join(tmp, "g.pgm")
        t = os.path.join(tmp, "t.ppm")
        ppm(c, 37, 21)
        ppm(g, 19, 26, grey=True)
        ppm(t, 24, 16)
        files = {
            "420": cjpeg(c),
            "444": cjpeg(c, "-sample", "1x1"),
            "grey": cjpeg(g),
            "progressive": cjpeg(c, "-progressive"),
            "restart": cjpeg(c, "-restart", "1"),
        }
        for name, data in files.items():
            for code in range(8):
                if name == "420" or code in (1, 5, 6):
                    with open(os.path.join(OUT, f"{name}-{code}"), "wb") as f:
                        f.write(bytes([code]) + data)
        thumb = os.path.join(tmp, "thumb.jpg")
        with open(thumb, "wb") as f:
            f.write(cjpeg(t))
        host = os.path.join(tmp, "host.jpg")
        with open(host, "wb") as f:
            f.write(files["420"])
        subprocess.run(["exiftool", "-q", "-overwrite_original", "-ThumbnailImage<=" + thumb,
                        "-ExifImageWidth=37", "-ExifImageHeight=21", "-Make=Seed", host], check=True)
        with open(host, "rb") as f:
            block = exif_block(f.read())
        for code in (0, 1, 5):
            with open(os.path.join(OUT, f"exif-{code}"), "wb") as f:
                f.write(bytes([0x80 | code]) + block)


main()
