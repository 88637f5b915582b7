"""Every writer's round trip through ghtool encode and decode: a noise picture
of odd width and a smooth one, saved in each format that saves (with each
value of its compression or encoding parameter) and decoded again, give back
what the format keeps: BMP, PNG, TIFF, TGA, PPM, Sun raster, PCX and icon
every pixel; PGM the grey (r + g + b) / 3; GIF every pixel of a picture of
fewer than 256 colours and the mean colour of a larger one; JPEG and KVB
the pixels within their lossy tolerance. image-info reports the size and
one layer. The layered formats (QVI, PSD) keep an object added with
--object: image-info lists it at its place with its name cut to 64 (QVI) or
63 (PSD) bytes, decode --layer 1 gives its pixels with their alpha, the
background comes back opaque, and --flatten of an opaque object is the
background with the object pasted in."""
import numpy as np

import ghcheck
from ghcheck import check

# format, encode parameter sets, what it keeps
SINGLE = [
    ("bmp", [[], ["EncodeAlpha=1"]], "exact"),
    ("png", [[]], "exact"),
    ("tif", [[f"Compression={c}"] for c in range(4)], "exact"),
    ("tga", [["Compression=0"], ["Compression=1"]], "exact"),
    ("ppm", [["BinaryEncoding=1"], ["BinaryEncoding=0"]], "exact"),
    ("ras", [[]], "exact"),
    ("pcx", [[]], "exact"),
    ("ico", [[]], "exact"),
    ("pgm", [["BinaryEncoding=1"], ["BinaryEncoding=0"]], "grey"),
    ("gif", [[]], "quantised"),
    ("jpg", [[], ["Progressive=1"], ["Quality=95"]], "lossy"),
    ("kvb", [[]], "lossy"),
]
NAME_LIMIT = {"qvi": 64, "psd": 63}
# Largest mean absolute difference of a channel: JPEG and KVB on the smooth
# picture, GIF's mean colour on the picture of more than 256 colours.
LOSSY_MEAN = 3.0
QUANTISED_MEAN_COLOUR = 4.0


def info(path):
    """image-info's size and layers [(x, y, w, h, name)], or None."""
    r = ghcheck.run("image-info", path, text=True)
    if not ghcheck.succeeded(r):
        return None
    size, layers = None, []
    for line in r.stdout.splitlines():
        if line.startswith("size="):
            size = tuple(map(int, line.split()[0][5:].split("x")))
        elif line.startswith("layer "):
            head, name = line.split(" name=", 1)
            f = head.split()
            x, y = map(int, f[2].split(","))
            w, h = map(int, f[3].split("x"))
            layers.append((x, y, w, h, name))
    return size, layers


def decoded(tmp, path, out, *options):
    if not ghcheck.succeeded(ghcheck.run("decode", path, tmp(out), *options)):
        return None
    return ghcheck.read_pnm(tmp(out))


def check_kept(what, keeps, picture, back, many_colours):
    if back is None:
        return
    if back.shape != picture.shape:
        check(False, f"{what}: decoded {back.shape}, saved {picture.shape}")
        return
    ours = back.astype(int)
    wanted = picture.astype(int)
    if keeps == "grey":
        wanted = np.repeat(wanted.sum(axis=2, keepdims=True) // 3, 3, axis=2)
    if keeps in ("exact", "grey") or (keeps == "quantised" and not many_colours):
        differ = int((ours != wanted).any(axis=2).sum())
        check(differ == 0, f"{what}: {differ} pixels differ")
    elif keeps == "quantised":
        shift = np.abs(ours.mean(axis=(0, 1)) - wanted.mean(axis=(0, 1))).max()
        check(shift <= QUANTISED_MEAN_COLOUR, f"{what}: the mean colour moved by {shift:.2f}")
    elif many_colours:  # lossy: held to the tolerance on the smooth picture only
        mean = np.abs(ours - wanted).mean()
        check(mean <= LOSSY_MEAN, f"{what}: mean difference {mean:.2f} above {LOSSY_MEAN}")


def check_single(tmp, pictures):
    for fmt, param_sets, keeps in SINGLE:
        for params in param_sets:
            for name, picture in pictures.items():
                what = f"{fmt} {' '.join(params) or 'defaults'} {name}"
                path = tmp(f"saved-{name}.{fmt}")
                options = [a for p in params for a in ("--param", p)]
                if not ghcheck.succeeded(ghcheck.run("encode", tmp(f"{name}.ppm"), path, "--format", fmt,
                                                     *options), f"encode {what}"):
                    continue
                got = info(path)
                if got:
                    h, w = picture.shape[:2]
                    check(got[0] == (w, h) and len(got[1]) == 1,
                          f"{what}: image-info size {got[0]} with {len(got[1])} layers")
                check_kept(what, keeps, picture, decoded(tmp, path, f"back-{name}.{fmt}.ppm"),
                           name == "smooth")


def check_layered(tmp, rng):
    background = rng.integers(0, 256, (7, 13, 3), dtype=np.uint8)
    star = rng.integers(0, 256, (2, 3, 4), dtype=np.uint8)
    star[..., 3] = rng.integers(1, 256, (2, 3))
    opaque = star.copy()
    opaque[..., 3] = 255
    ghcheck.write_ppm(tmp("bg.ppm"), background)
    ghcheck.write_pam(tmp("star.pam"), star)
    ghcheck.write_pam(tmp("opaque.pam"), opaque)
    long_name = "Ebene " + "x" * 70
    for fmt, limit in NAME_LIMIT.items():
        for params in ([], ["Compression=1"]) if fmt == "psd" else ([],):
            what = f"{fmt} {' '.join(params) or 'defaults'}"
            options = [a for p in params for a in ("--param", p)]
            path = tmp(f"layered.{fmt}")
            if not ghcheck.succeeded(ghcheck.run("encode", tmp("bg.ppm"), path, "--format", fmt, *options,
                                                 "--object", tmp("star.pam") + "@4,1", "--name", "1", long_name),
                                     f"encode {what}"):
                continue
            got = info(path)
            if got:
                layers = got[1]
                check(len(layers) == 2 and layers[0][:4] == (0, 0, 13, 7)
                      and layers[1] == (4, 1, 3, 2, long_name[:limit]),
                      f"{what}: image-info layers {layers}")
            back = decoded(tmp, path, f"{fmt}-0.pam", "--layer", "0")
            if back is not None:
                check(back.shape == (7, 13, 4) and (back[..., :3] == background).all() and (back[..., 3] == 255).all(),
                      f"{what}: the background differs or is not opaque")
            back = decoded(tmp, path, f"{fmt}-1.pam", "--layer", "1")
            if back is not None:
                check(back.shape == star.shape and (back == star).all(), f"{what}: the object's pixels differ")

            # An opaque object flattens to the background with the object pasted in.
            if ghcheck.succeeded(ghcheck.run("encode", tmp("bg.ppm"), path, "--format", fmt, *options,
                                             "--object", tmp("opaque.pam") + "@4,1"), f"encode {what} opaque"):
                expected = background.copy()
                expected[1:3, 4:7] = opaque[..., :3]
                flat = decoded(tmp, path, f"{fmt}-flat.ppm", "--flatten")
                if flat is not None:
                    check(flat.shape == expected.shape and (flat == expected).all(),
                          f"{what}: the flattened picture differs")


def main():
    rng = np.random.default_rng(46)
    yy, xx = np.mgrid[0:24, 0:32]
    pictures = {
        "noise": rng.integers(0, 256, (7, 13, 3), dtype=np.uint8),
        "smooth": np.stack([xx * 8, yy * 10, (xx + yy) * 4], axis=2).astype(np.uint8),
    }
    with ghcheck.scratch() as tmp:
        for name, picture in pictures.items():
            ghcheck.write_ppm(tmp(f"{name}.ppm"), picture)
        check_single(tmp, pictures)
        check_layered(tmp, rng)
    ghcheck.finish()


main()
