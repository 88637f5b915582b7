#!/usr/bin/python3
"""Writes the seed corpus of fuzz_exif into fuzz/corpus/exif/: small JPEG
files made by ImageMagick and tagged by exiftool (Intel and Motorola order,
with the Exif and interoperability directories and a thumbnail) and by PIL.
Run it from anywhere: python3 fuzz/make_exif_corpus.py"""
import os
import shutil
import subprocess
import tempfile

from PIL import Image, TiffImagePlugin

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "exif")
TAGS = ["-EXIF:Make=Kamerawerk", "-EXIF:Model=Glimmer K5", "-EXIF:DateTimeOriginal=2005:06:01 12:00:00",
        "-EXIF:ExposureTime=1/250", "-EXIF:FNumber=2.8", "-EXIF:ISO=200", "-EXIF:Flash#=15",
        "-EXIF:Orientation#=6", "-EXIF:FocalLength=58", "-EXIF:ExposureCompensation=-0.33",
        "-EXIF:LightSource#=12", "-EXIF:SubjectArea=10 20 30", "-EXIF:UserComment=hello",
        "-EXIF:ExifImageWidth=8", "-EXIF:ExifImageHeight=8", "-EXIF:InteropIndex=R98"]


def run(*command):
    subprocess.run(command, check=True, capture_output=True)


os.makedirs(OUT, exist_ok=True)
with tempfile.TemporaryDirectory() as tmp:
    base, thumb = os.path.join(tmp, "base.jpg"), os.path.join(tmp, "thumb.jpg")
    run("convert-im6.q16", "-size", "8x8", "gradient:red-blue", "-depth", "8", "-quality", "50", base)
    run("convert-im6.q16", "-size", "8x8", "xc:green", "-depth", "8", "-quality", "50", thumb)
    for order in ("II", "MM"):
        path = os.path.join(OUT, f"exiftool-{order.lower()}.jpg")
        shutil.copy(base, path)
        run("exiftool", "-q", "-overwrite_original", f"-ExifByteOrder={order}", *TAGS,
            f"-ThumbnailImage<={thumb}", path)
    with Image.open(base) as im:
        exif = Image.Exif()
        exif[271] = "PilCamera"
        exif[274] = 3
        exif[0x8769] = {33434: TiffImagePlugin.IFDRational(1, 320), 37385: 80}
        im.save(os.path.join(OUT, "pil.jpg"), exif=exif.tobytes())
