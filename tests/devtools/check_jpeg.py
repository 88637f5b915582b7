"""The JPEG and KVB loaders through ghtool decode, encode and image-info:
files made by cjpeg (baseline, 4:2:0, progressive, greyscale, restart
markers, one cut off in its scan) decode as djpeg -pnm reads them; exiftool
sets a JFIF density in dots per centimetre; what we write has the quality,
sampling, JFIF density and scan type that identify and exiftool read, and
djpeg and ImageMagick decode it as we do; a KVB file is the JPEG our writer
makes at quality 95 scrambled by the position formula with a key of 28
printable characters, recovered here from the two files."""
import shutil
import subprocess

import numpy as np

import ghcheck
from ghcheck import check

COMPARE = "/usr/bin/compare-im6.q16"
IDENTIFY = "/usr/bin/identify-im6.q16"
EXIFTOOL = "/usr/bin/exiftool"


def ae(a, b):
    r = subprocess.run([COMPARE, "-metric", "AE", str(a), str(b), "null:"], capture_output=True, text=True)
    return r.stderr.strip()


def djpeg(path):
    """djpeg -pnm's samples as (h, w, 3); warnings (exit 2) are allowed."""
    r = subprocess.run(["djpeg", "-pnm", str(path)], capture_output=True)
    check(r.returncode in (0, 2), f"djpeg {path}: exit {r.returncode}")
    out = str(path) + ".djpeg.pnm"
    with open(out, "wb") as f:
        f.write(r.stdout)
    a = ghcheck.read_pnm(out)
    return np.repeat(a[..., None], 3, -1) if a.ndim == 2 else a


def decoded(tmp, path, name="out.ppm"):
    out = tmp(name)
    if not ghcheck.succeeded(ghcheck.run("decode", path, out)):
        return None
    return ghcheck.read_pnm(out)


def info(path, *options):
    r = ghcheck.run("image-info", path, *options, text=True)
    return r.stdout.split("\n")[0:2] if r.stdout else ["", ""]


def identify(path, fmt):
    return ghcheck.tool(IDENTIFY, "-format", fmt, path).decode()


def picture(rng, h=61, w=83):
    y, x = np.mgrid[0:h, 0:w]
    a = np.stack([x * 3, y * 4, (x ^ y) * 8], -1) + rng.integers(0, 24, (h, w, 3))
    return (a % 256).astype(np.uint8)


def check_cjpeg_files(tmp):
    variants = {
        "baseline": ["-quality", "90", "-sample", "1x1"],
        "sub420": ["-quality", "80"],
        "progressive": ["-quality", "85", "-progressive"],
        "grey": ["-quality", "70", "-grayscale"],
        "restart": ["-quality", "75", "-restart", "1"],
    }
    for name, options in variants.items():
        path = tmp(name + ".jpg")
        ghcheck.tool("cjpeg", *options, "-outfile", path, tmp("in.ppm"))
        got = decoded(tmp, path, name + ".ppm")
        if got is not None:
            check(np.array_equal(got, djpeg(path)), f"{name}: differs from djpeg -pnm")
    # Cut halfway into the last scan: read as far as it goes, as djpeg does.
    data = open(tmp("progressive.jpg"), "rb").read()
    for name, source in (("cut.jpg", open(tmp("baseline.jpg"), "rb").read()), ("cutp.jpg", data)):
        scan = source.rfind(b"\xff\xda")
        open(tmp(name), "wb").write(source[:scan + (len(source) - scan) // 2])
        got = decoded(tmp, tmp(name), name + ".ppm")
        if got is not None:
            check(np.array_equal(got, djpeg(tmp(name))), f"{name}: differs from djpeg -pnm")
    check(ae(tmp("baseline.jpg"), tmp("baseline.ppm")) == "0", "baseline: differs from ImageMagick")
    head, _ = info(tmp("grey.jpg"))
    check(head == "result=0 format=5", f"grey image-info: {head}")
    check(" pixel-format=208 bpp=8 " in info(tmp("grey.jpg"))[1], "grey: pixel format")
    check(" pixel-format=24 bpp=24 " in info(tmp("baseline.jpg"))[1], "colour: pixel format")


def check_density(tmp):
    shutil.copy(tmp("baseline.jpg"), tmp("cm.jpg"))
    ghcheck.tool(EXIFTOOL, "-q", "-overwrite_original", "-JFIF:ResolutionUnit=cm", "-JFIF:XResolution=28",
                 "-JFIF:YResolution=28", tmp("cm.jpg"))
    line = info(tmp("cm.jpg"))[1]
    check(" resolution=71,71 " in line, f"28 dots per centimetre: {line}")
    ghcheck.tool(EXIFTOOL, "-q", "-overwrite_original", "-JFIF:ResolutionUnit=none", tmp("cm.jpg"))
    line = info(tmp("cm.jpg"))[1]
    check(" resolution=0,0 " in line, f"density unit 0: {line}")


def check_writer(tmp):
    out = tmp("written.jpg")
    if not ghcheck.succeeded(ghcheck.run("encode", tmp("in.ppm"), out, "--format", "jpg", "--resolution", "72,72")):
        return
    check(identify(out, "%Q %[jpeg:sampling-factor] %[interlace]") == "75 1x1,1x1,1x1 None",
          f"written: {identify(out, '%Q %[jpeg:sampling-factor] %[interlace]')}")
    jfif = ghcheck.tool(EXIFTOOL, "-s3", "-JFIF:ResolutionUnit", "-JFIF:XResolution", "-JFIF:YResolution", out)
    check(jfif.decode().split() == ["inches", "72", "72"], f"JFIF density: {jfif.decode().split()}")
    got = decoded(tmp, out, "written.ppm")
    if got is not None:
        check(np.array_equal(got, djpeg(out)), "written: djpeg reads it otherwise")
        check(ae(out, tmp("written.ppm")) == "0", "written: ImageMagick reads it otherwise")
    prog = tmp("prog.jpg")
    if ghcheck.succeeded(ghcheck.run("encode", tmp("in.ppm"), prog, "--format", "jpg", "--param", "Progressive=1",
                                     "--param", "Quality=60")):
        check(identify(prog, "%Q %[jpeg:sampling-factor] %[interlace]") == "60 1x1,1x1,1x1 JPEG",
              f"progressive: {identify(prog, '%Q %[jpeg:sampling-factor] %[interlace]')}")
        got = decoded(tmp, prog, "prog.ppm")
        if got is not None:
            check(np.array_equal(got, djpeg(prog)), "progressive: djpeg reads it otherwise")


def check_kvb(tmp):
    kvb, jpg = tmp("a.kvb"), tmp("q95.jpg")
    if not (ghcheck.succeeded(ghcheck.run("encode", tmp("in.ppm"), kvb, "--format", "kvb"))
            and ghcheck.succeeded(ghcheck.run("encode", tmp("in.ppm"), jpg, "--format", "jpg",
                                              "--param", "Quality=95"))):
        return
    s, x = open(kvb, "rb").read(), open(jpg, "rb").read()
    if not check(len(s) == len(x), f"KVB {len(s)} bytes, its JPEG {len(x)}"):
        return
    p = np.arange(len(s), dtype=np.uint64)
    t = ((p * p) % (1 << 32)) >> 8 & 0xFF
    k = (~(np.frombuffer(s, np.uint8).astype(np.uint64) ^ t) ^ np.frombuffer(x, np.uint8)) & 0xFF
    key = k[:28]
    check(np.array_equal(k, key[p % 28]), "the KVB file is not its JPEG under a key of 28")
    check(all(32 <= c < 127 for c in key), f"key not printable: {bytes(key.astype(np.uint8))!r}")
    check(identify(jpg, "%Q") == "95", "the KVB's JPEG quality")
    a, b = decoded(tmp, kvb, "kvb.ppm"), decoded(tmp, jpg, "q95.ppm")
    if a is not None and b is not None:
        check(np.array_equal(a, b), "KVB and its JPEG decode apart")
    check(info(kvb)[0] == "result=0 format=6", f"KVB by its name: {info(kvb)[0]}")
    check(info(kvb, "--format", "jpg")[0] == "result=11 format=5", f"KVB as JPEG: {info(kvb, '--format', 'jpg')[0]}")
    check(info(jpg, "--format", "kvb")[0] == "result=11 format=6", f"JPEG as KVB: {info(jpg, '--format', 'kvb')[0]}")


with ghcheck.scratch() as tmp:
    rng = np.random.default_rng(37)
    ghcheck.write_ppm(tmp("in.ppm"), picture(rng))
    check_cjpeg_files(tmp)
    check_density(tmp)
    check_writer(tmp)
    check_kvb(tmp)
ghcheck.finish()
