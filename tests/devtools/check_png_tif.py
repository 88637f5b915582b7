"""The PNG and TIFF loaders through ghtool decode, encode and image-info: the
loader tests' fixtures decode as PIL and ImageMagick read them; what we write
passes pngcheck and tiffinfo, copies with tiffcp and reads back equal with PIL
and ImageMagick; a save that fails part-way keeps the old file; a tiled TIFF
has no preview."""
import os
import subprocess

import numpy as np
from PIL import Image

import ghcheck
from ghcheck import check

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "imageio", "data", "pngtif")
COMPARE = "/usr/bin/compare-im6.q16"


def fixture(name):
    return os.path.join(FIXTURES, name)


def ae(a, b):
    """ImageMagick's count of differing pixels (8-bit), as text."""
    r = subprocess.run([COMPARE, "-metric", "AE", "-depth", "8", str(a), str(b), "null:"],
                       capture_output=True, text=True)
    return r.stderr.strip()


def pil_rgb(path):
    return np.asarray(Image.open(path).convert("RGB"))


def decoded(tmp, path, name):
    out = tmp(name)
    if not ghcheck.succeeded(ghcheck.run("decode", path, out)):
        return None
    return ghcheck.read_pnm(out)


def check_decoding(tmp):
    # PIL reads 8-bit and fewer bits as we do (alpha and tRNS dropped here, as
    # the loader drops them); ImageMagick reads the 8-bit TIFF layouts.
    for name in ["plain.png", "interlaced.png", "rgba.png", "pal-trns.png", "grey1.png", "grey2.png",
                 "grey4.png", "grey-alpha.png"]:
        got = decoded(tmp, fixture(name), name + ".ppm")
        if got is not None:
            check(np.array_equal(got, pil_rgb(fixture(name))), f"{name}: ghtool decode differs from PIL")
    for name in ["plain.tif", "grey.tif", "lzw.tif", "deflate.tif", "packbits.tif", "tiled.tif",
                 "separate.tif", "res-cm.tif"]:
        out = tmp(name + ".ppm")
        if ghcheck.succeeded(ghcheck.run("decode", fixture(name), out)):
            check(ae(fixture(name), out) == "0", f"{name}: {ae(fixture(name), out)} pixels differ from ImageMagick")
            check(np.array_equal(ghcheck.read_pnm(out), pil_rgb(fixture(name))), f"{name}: differs from PIL")


def info(path, *options):
    return ghcheck.run("image-info", path, *options, text=True).stdout


def check_info():
    check(info(fixture("rgb16.png")).startswith("result=0 format=10\nsize=37x23 pixel-format=48 bpp=48 "
                                               "resolution=72,72"), "rgb16.png: image-info")
    check("resolution=300,300 preview=10x6" in info(fixture("res-cm.tif"), "--preview", "10x10"),
          "res-cm.tif: 118.11 per centimetre is not 300 dpi, or the preview is not 10x6")
    check(info(fixture("tiled.tif"), "--preview", "10x10").startswith("result=15 format=18"),
          "tiled.tif: a preview is not refused with 15")
    check(info(fixture("tiled.tif")).startswith("result=0 format=18"), "tiled.tif does not open without a preview")


def check_encoding(tmp, rng):
    picture = rng.integers(0, 256, (29, 41, 3), dtype=np.uint8)
    ghcheck.write_ppm(tmp("src.ppm"), picture)
    # PNG: 8-bit RGB with pHYs from the resolution.
    for resolution, ppm in [("72,72", "2834x2834"), ("300,150", "11811x5905")]:
        out = tmp("out.png")
        if not ghcheck.succeeded(ghcheck.run("encode", tmp("src.ppm"), out, "--format", "png",
                                             "--resolution", resolution)):
            continue
        check_png = subprocess.run(["pngcheck", "-v", out], capture_output=True, text=True)
        check(check_png.returncode == 0 and "41 x 29 image, 24-bit RGB, non-interlaced" in check_png.stdout
              and f"{ppm} pixels/meter" in check_png.stdout, f"pngcheck -v of our PNG:\n{check_png.stdout}")
        check(np.array_equal(pil_rgb(out), picture), "our PNG reads back different in PIL")
        check(ae(tmp("src.ppm"), out) == "0", "our PNG reads back different in ImageMagick")
    # TIFF: each compression, as tiffinfo names it; tiffcp copies the file.
    schemes = {"0": "None", "1": "PackBits", "2": "LZW", "3": "Deflate"}
    for value, scheme in schemes.items():
        out = tmp(f"out{value}.tif")
        if not ghcheck.succeeded(ghcheck.run("encode", tmp("src.ppm"), out, "--format", "tif",
                                             "--param", f"Compression={value}")):
            continue
        text = subprocess.run(["tiffinfo", out], capture_output=True, text=True).stdout
        check(f"Compression Scheme: {scheme}" in text, f"Compression={value}: tiffinfo says\n{text}")
        check(("Predictor: horizontal differencing" in text) == (value in ("2", "3")),
              f"Compression={value}: predictor in\n{text}")
        check("Resolution: 72, 72 pixels/inch" in text, f"Compression={value}: resolution in\n{text}")
        copied = subprocess.run(["tiffcp", out, tmp("copy.tif")], capture_output=True)
        check(copied.returncode == 0, f"tiffcp cannot copy our TIFF (Compression={value})")
        check(np.array_equal(pil_rgb(out), picture), f"our TIFF (Compression={value}) reads back different in PIL")
        check(ae(tmp("src.ppm"), out) == "0", f"our TIFF (Compression={value}) differs in ImageMagick")


def check_failed_saves(tmp, rng):
    # Noise, so that even the compressed file is larger than every budget.
    big = rng.integers(0, 256, (200, 300, 3), dtype=np.uint8)
    ghcheck.write_ppm(tmp("big.ppm"), big)
    os.mkdir(tmp("target"))
    for fmt in ["png", "tif"]:
        target = os.path.join(tmp("target"), "old." + fmt)
        with open(target, "wb") as f:
            f.write(b"old bytes")
        for budget in [0, 50, 20000]:
            r = ghcheck.run("encode", tmp("big.ppm"), target, "--format", fmt, "--fail-after", budget, text=True)
            check(r.returncode == 1, f"{fmt} with --fail-after {budget}: exit {r.returncode}")
            check(open(target, "rb").read() == b"old bytes", f"{fmt} with --fail-after {budget}: old file changed")
            check(os.listdir(tmp("target")) == ["old." + fmt], f"{fmt}: left {os.listdir(tmp('target'))}")
        os.remove(target)


with ghcheck.scratch() as tmp:
    rng = np.random.default_rng(39)
    check_decoding(tmp)
    check_info()
    check_encoding(tmp, rng)
    check_failed_saves(tmp, rng)

ghcheck.finish()
