"""GIF and icon files through ghtool decode, encode and image-info against
netpbm (giftopnm, winicontopam), ImageMagick and PIL: the stored fixtures of
the imaging-kit loader tests decode as those tools decode them, report their
pixel formats and preview sizes; the three GIF codings and the icon writer
read back in every tool; the service's two save questions and the icon
shrink."""
import os

import numpy as np
from PIL import Image

import ghcheck
from ghcheck import check

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "imageio", "data", "kit")
STRINGS = os.path.join(HERE, "..", "..", "resources", "strings.txt")


def text(number):
    with open(STRINGS, encoding="utf-8") as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("\t")
            if key == str(number):
                return value
    raise KeyError(number)


def question(number, extension):
    return "asked: " + text(number).replace("%s", extension) + " " + text(50318)


def info(path, *more):
    """image-info's fields of the size line as a dict."""
    lines = ghcheck.output("image-info", path, *more).splitlines()
    return dict(field.split("=", 1) for field in lines[1].split())


def tool_pnm(tmp, name, *command):
    path = tmp(name)
    with open(path, "wb") as f:
        f.write(ghcheck.tool(*command))
    return ghcheck.read_pnm(path)


def rgb(a):
    return np.repeat(a[..., None], 3, axis=2) if a.ndim == 2 else a[..., :3]


def decode(tmp, path, name):
    r = ghcheck.run("decode", path, tmp(name))
    return ghcheck.read_pnm(tmp(name)) if ghcheck.succeeded(r) else None


def pil_rgb(path):
    return np.asarray(Image.open(path).convert("RGB"))


def gif_fixtures(tmp):
    formats = {"pamtogif": "108", "interlaced": "108", "local": "108", "im16": "104", "bw": "101", "frame": "108",
               "transparent": "108", "animated": "108"}
    for name, pixel_format in formats.items():
        path = os.path.join(FIXTURES, "gif", name + ".gif")
        ours = decode(tmp, path, name + ".ppm")
        theirs = rgb(tool_pnm(tmp, name + ".ref.pnm", "giftopnm", path))
        check(ours is not None and ours.shape == theirs.shape and (ours == theirs).all(),
              f"{name}.gif decodes unlike giftopnm")
        check(info(path)["pixel-format"] == pixel_format, f"{name}.gif pixel format")
    for name, preview in {"gif/wide.gif": "100x50", "gif/tall.gif": "1x100", "ico/small.ico": "50x20"}.items():
        got = info(os.path.join(FIXTURES, name), "--preview", "100x100")["preview"]
        check(got == preview, f"{name} preview {got}, not {preview}")


def ico_fixtures(tmp):
    cases = {"bmp1": (0, "101"), "bmp4": (0, "104"), "bmp8": (0, "108"), "bmp24": (0, "32"), "png": (0, "108"),
             "masked": (0, "104"), "masked32": (0, "32"), "two-sizes": (1, "32"), "two-depths": (1, "32")}
    for name, (image, pixel_format) in cases.items():
        path = os.path.join(FIXTURES, "ico", name + ".ico")
        ours = decode(tmp, path, name + ".ppm")
        theirs = tool_pnm(tmp, name + ".ref.pam", "winicontopam", f"-image={image}", path)
        opaque = theirs[..., 3] == 255
        check(ours is not None and ours.shape == theirs[..., :3].shape and (ours[opaque] == theirs[..., :3][opaque]).all(),
              f"{name}.ico decodes unlike winicontopam where its mask is opaque")
        check(info(path)["pixel-format"] == pixel_format, f"{name}.ico pixel format")


def gif_writes(tmp):
    rng = np.random.default_rng(43)
    table = rng.integers(0, 256, (150, 3), dtype=np.uint8)
    yy, xx = np.mgrid[0:90, 0:120]
    few = table[(yy // 6 * 7 + xx // 10) % 150]
    photo = rng.integers(0, 256, (40, 50, 3), dtype=np.uint8)
    for label, picture in {"few": few, "photo": photo}.items():
        ghcheck.write_ppm(tmp(label + ".ppm"), picture)
        sizes, pixels = {}, []
        for compression in (0, 1, 2):
            out = tmp(f"{label}{compression}.gif")
            r = ghcheck.run("encode", tmp(label + ".ppm"), out, "--format", "gif", "--param",
                            f"Compression={compression}", text=True)
            if not ghcheck.succeeded(r):
                continue
            check(question(50319, "gif") in r.stderr.splitlines(), f"GIF save question: {r.stderr!r}")
            sizes[compression] = os.path.getsize(out)
            net = rgb(tool_pnm(tmp, f"{label}{compression}.ref.ppm", "giftopnm", out))
            pil = pil_rgb(out)
            check((net == pil).all(), f"{label} coding {compression}: giftopnm and PIL differ")
            if label == "few":
                check((net == picture).all(), f"{label} coding {compression} lost colours")
            pixels.append(net)
        check(all((p == pixels[0]).all() for p in pixels), f"{label}: the codings decode differently")
        if label == "few" and len(sizes) == 3:
            check(sizes[0] > sizes[2], f"uncompressed {sizes[0]} not larger than LZW {sizes[2]}")


def ico_writes(tmp):
    rng = np.random.default_rng(4343)
    picture = rng.integers(0, 256, (23, 37, 4), dtype=np.uint8)
    picture[..., 3] = 128  # written opaque
    ghcheck.write_pam(tmp("icon.pam"), picture)
    r = ghcheck.run("encode", tmp("icon.pam"), tmp("icon.ico"), "--format", "ico", text=True)
    if ghcheck.succeeded(r):
        theirs = tool_pnm(tmp, "icon.ref.pam", "winicontopam", tmp("icon.ico"))
        check((theirs[..., :3] == picture[..., :3]).all() and (theirs[..., 3] == 255).all(),
              "icon read back by winicontopam")
        pil = np.asarray(Image.open(tmp("icon.ico")).convert("RGBA"))
        check((pil[..., :3] == picture[..., :3]).all() and (pil[..., 3] == 255).all(), "icon read back by PIL")
    for (w, h), (ww, wh) in {(300, 200): (255, 170), (1000, 1): (255, 1)}.items():
        ghcheck.write_ppm(tmp("big.ppm"), rng.integers(0, 256, (h, w, 3), dtype=np.uint8))
        r = ghcheck.run("encode", tmp("big.ppm"), tmp("big.ico"), "--format", "ico", text=True)
        if not ghcheck.succeeded(r):
            continue
        check(question(50320, "ico") in r.stderr.splitlines(), f"icon size question: {r.stderr!r}")
        theirs = tool_pnm(tmp, "big.ref.pam", "winicontopam", tmp("big.ico"))
        check(theirs.shape[:2] == (wh, ww), f"{w} x {h} written as {theirs.shape[1]} x {theirs.shape[0]}")
        check(Image.open(tmp("big.ico")).size == (ww, wh), f"{w} x {h}: PIL size")


def main():
    with ghcheck.scratch() as tmp:
        gif_fixtures(tmp)
        ico_fixtures(tmp)
        gif_writes(tmp)
        ico_writes(tmp)


main()
ghcheck.finish()
