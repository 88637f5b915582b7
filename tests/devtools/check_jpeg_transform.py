"""Lossless JPEG transforms, Exif block rewriting and JPEG previews through
ghtool jpeg-transform, recode and image-info --preview: every code on a
4:2:0 file of 1023 x 767 gives jpegtran's file (-trim -copy all), four
quarter turns give the first coefficients back, nothing is left beside the
file (and a taken '~' name is not overwritten), a failed transform keeps the
file; an Exif file's width, height and thumbnail follow the transform and
the recode, with no exiftool warning; previews come from the Exif thumbnail
or from djpeg's 1/8 fast decode, sampled in 16.16 steps."""
import os
import shutil
import subprocess

import numpy as np

import ghcheck
from ghcheck import check

COMPARE = "/usr/bin/compare-im6.q16"
IDENTIFY = "/usr/bin/identify-im6.q16"
EXIFTOOL = "/usr/bin/exiftool"

JPEGTRAN = {
    1: ["-flip", "horizontal"], 2: ["-flip", "vertical"], 3: ["-transpose"], 4: ["-transverse"],
    5: ["-rotate", "90"], 6: ["-rotate", "180"], 7: ["-rotate", "270"],
}
# Sizes of the 1023 x 767 file after each code: partial MCUs trimmed where
# the edge moves.
SIZES = {1: "1008x767", 2: "1023x752", 3: "767x1023", 4: "752x1008", 5: "752x1023", 6: "1008x752", 7: "767x1008"}


def ae(a, b):
    r = subprocess.run([COMPARE, "-metric", "AE", str(a), str(b), "null:"], capture_output=True, text=True)
    return r.stderr.strip()


def identify(path, fmt="%wx%h"):
    return ghcheck.tool(IDENTIFY, "-format", fmt, path).decode()


def read(path):
    with open(path, "rb") as f:
        return f.read()


def segments(path):
    """(marker, data) of every segment before the first scan."""
    data, at, out = read(path), 2, []
    while at + 4 <= len(data) and data[at] == 0xFF and data[at + 1] != 0xDA:
        n = data[at + 2] << 8 | data[at + 3]
        out.append((data[at + 1], data[at + 4: at + 2 + n]))
        at += 2 + n
    return out


def transform(path, code):
    return ghcheck.run("jpeg-transform", path, str(code))


def jpegtran(tmp, src, code, name):
    out = tmp(name)
    with open(out, "wb") as f:
        f.write(ghcheck.tool("jpegtran", *JPEGTRAN.get(code, []), "-trim", "-copy", "all", src))
    return out


def exif(path, *tags):
    r = subprocess.run([EXIFTOOL, "-s3", "-f", *["-" + t for t in tags], path], capture_output=True, text=True)
    return r.stdout.split("\n")[: len(tags)]


def warnings(path):
    r = subprocess.run([EXIFTOOL, "-validate", "-warning", "-a", "-s3", path], capture_output=True, text=True)
    return sorted(line for line in r.stdout.split("\n")[1:] if line)


def thumbnail(tmp, path, name):
    out = tmp(name)
    with open(out, "wb") as f:
        f.write(ghcheck.tool(EXIFTOOL, "-b", "-ThumbnailImage", path))
    return out


def pixels(rng, h, w):
    y, x = np.mgrid[0:h, 0:w]
    a = np.stack([x * 7 // 5, y * 3, (x + y) // 4], -1) + rng.integers(0, 40, (h, w, 3))
    return (a % 256).astype(np.uint8)


def cjpeg(tmp, rgb, name, *options):
    ppm = tmp(name + ".ppm")
    ghcheck.write_ppm(ppm, rgb)
    out = tmp(name)
    with open(out, "wb") as f:
        f.write(ghcheck.tool("cjpeg", "-quality", "85", *options, ppm))
    return out


def check_codes(tmp, src):
    check(identify(src, "%[jpeg:sampling-factor]") == "2x2,1x1,1x1", "the source is not 4:2:0")

    def one(code):
        """The (ok, message) pairs of one code; run at once for all codes."""
        mine = tmp(f"t{code}.jpg")
        shutil.copy(src, mine)
        r = transform(mine, code)
        if r.returncode != 0:
            return [(False, f"jpeg-transform {code}: exit {r.returncode}")]
        theirs = jpegtran(tmp, src, code, f"r{code}.jpg")
        out = []
        if code in SIZES:
            out.append((identify(mine) == SIZES[code], f"code {code}: {identify(mine)}, not {SIZES[code]}"))
        out.append((read(mine) == read(theirs), f"code {code}: not jpegtran's bytes"))
        out.append((sum(m == 0xE0 for m, _ in segments(mine)) == 1, f"code {code}: not one JFIF header"))
        out.append((ae(mine, theirs) == "0", f"code {code}: decodes apart from jpegtran's"))
        return out

    for results in ghcheck.parallel(one, range(8)):
        for ok, message in results:
            check(ok, message)


def check_quarter_turns(tmp, rng):
    src = cjpeg(tmp, pixels(rng, 768, 1024), "q.jpg")
    turned = tmp("q4.jpg")
    shutil.copy(src, turned)
    for _ in range(4):
        ghcheck.succeeded(transform(turned, 5), "quarter turn")
    # The same coefficients and tables give the same bytes as a plain copy.
    check(read(turned) == read(jpegtran(tmp, src, 0, "q0.jpg")), "four quarter turns changed the coefficients")
    check(ae(turned, src) == "0", "four quarter turns decode apart")


def check_files(tmp, src):
    folder = tmp("files")
    os.mkdir(folder)
    path = os.path.join(folder, "p.jpg")
    shutil.copy(src, path)
    taken = os.path.join(folder, "p.jp~")
    with open(taken, "wb") as f:
        f.write(b"not mine")
    check(ghcheck.succeeded(transform(path, 6)), "transform beside a taken name")
    check(sorted(os.listdir(folder)) == sorted(["p.jp~", "p.jpg"]), f"left beside the file: {os.listdir(folder)}")
    check(read(taken) == b"not mine", "the taken '~' name was overwritten")
    check(identify(path) == SIZES[6], "the transform beside a taken name")
    os.remove(taken)
    tilde = os.path.join(folder, "q.jp~")
    shutil.copy(src, tilde)
    check(ghcheck.succeeded(transform(tilde, 1)), "a name ending in '~'")
    check(sorted(os.listdir(folder)) == ["p.jpg", "q.jp~"], f"left beside a '~' file: {os.listdir(folder)}")
    # Broken files: exit 1, the file as it was, nothing beside it.
    data = read(src)
    for name, broken in [("cut.jpg", data[:600]), ("junk.jpg", b"\xff\xd8\xff\xe0junk" * 9), ("empty.jpg", b"")]:
        p = os.path.join(folder, name)
        with open(p, "wb") as f:
            f.write(broken)
        r = transform(p, 5)
        check(r.returncode == 1, f"{name}: exit {r.returncode}")
        check(read(p) == broken, f"{name}: changed by a failed transform")
    check(sorted(os.listdir(folder)) == ["cut.jpg", "empty.jpg", "junk.jpg", "p.jpg", "q.jp~"],
          f"left after failures: {os.listdir(folder)}")
    check(transform(os.path.join(folder, "missing.jpg"), 1).returncode == 1, "a missing file")


def with_exif(tmp, src, thumb, name, w, h):
    out = tmp(name)
    shutil.copy(src, out)
    ghcheck.tool(EXIFTOOL, "-q", "-overwrite_original", "-ThumbnailImage<=" + thumb,
                 f"-ExifImageWidth={w}", f"-ExifImageHeight={h}", "-Make=Glimmer", out)
    return out


def check_exif_transforms(tmp, src, thumb):
    e = with_exif(tmp, src, thumb, "e.jpg", 1023, 767)
    before = warnings(e)

    def one(code):
        t = tmp(f"e{code}.jpg")
        shutil.copy(e, t)
        r = transform(t, code)
        if r.returncode != 0:
            return [(False, f"Exif file, code {code}: exit {r.returncode}")]
        out = [(warnings(t) == before, f"code {code}: exiftool warns {warnings(t)}")]
        w, h = identify(t).split("x")
        out.append((exif(t, "ExifImageWidth", "ExifImageHeight") == [w, h], f"code {code}: Exif size not {w}x{h}"))
        got = thumbnail(tmp, t, f"e{code}t.jpg")
        want = jpegtran(tmp, thumb, code, f"th{code}.jpg")
        out.append((identify(got) == identify(want), f"code {code}: thumbnail {identify(got)}, not {identify(want)}"))
        out.append((ae(got, want) == "0", f"code {code}: the thumbnail is not turned like the picture"))
        # jpegtran's markers in its order, the Exif block apart (its thumbnail
        # is turned here as well); one JFIF header, the source's.
        theirs = jpegtran(tmp, e, code, f"er{code}.jpg")
        out.append((ae(t, theirs) == "0", f"code {code}: decodes apart from jpegtran's"))
        a, b = segments(t), segments(theirs)
        out.append(([m for m, _ in a] == [m for m, _ in b], f"code {code}: markers {[m for m, _ in a]}"))
        out.append(([x for x in a if x[0] != 0xE1] == [x for x in b if x[0] != 0xE1], f"code {code}: other segments"))
        jfif = [m for m, d in a if m == 0xE0 and d[:5] == b"JFIF\0"]
        out.append((jfif == [0xE0], f"code {code}: not one JFIF header"))
        return out

    for results in ghcheck.parallel(one, (1, 2, 5, 6, 7)):
        for ok, message in results:
            check(ok, message)
    # Code 0 keeps the Exif block as it was.
    t = tmp("e0.jpg")
    shutil.copy(e, t)
    ghcheck.succeeded(transform(t, 0), "Exif file, code 0")
    check(read(thumbnail(tmp, t, "e0t.jpg")) == read(thumb), "code 0 changed the thumbnail")


def check_recode(tmp, src, thumb):
    e = with_exif(tmp, src, thumb, "rc-in.jpg", 1023, 767)
    out = tmp("rc.jpg")
    if not ghcheck.succeeded(ghcheck.run("recode", e, out), "recode"):
        return
    data = read(out)
    check(data[2:4] == b"\xff\xe1" and data[6:12] == b"Exif\0\0", "the recoded file's APP1 is not after SOI")
    check(b"JFIF\0" not in data[:64], "the recoded file has a JFIF header")
    check(warnings(out) == warnings(e), f"recode: exiftool warns {warnings(out)}")
    check(exif(out, "ExifImageWidth", "ExifImageHeight", "Make") == ["1023", "767", "Glimmer"], "recode: Exif tags")
    # 1023 / 767 is above 4/3: 160 wide, 767 * 160 / 1023 high.
    check(identify(thumbnail(tmp, out, "rct.jpg")) == "160x119", "recode: the new thumbnail's size")


def sample(a, pw, ph):
    oh, ow = a.shape[:2]
    sx = (np.arange(pw, dtype=np.uint64) * ((ow << 16) // pw)) >> 16
    sy = (np.arange(ph, dtype=np.uint64) * ((oh << 16) // ph)) >> 16
    return a[sy][:, sx]


def djpeg(tmp, path, *options):
    out = tmp("djpeg.ppm")
    with open(out, "wb") as f:
        f.write(ghcheck.tool("djpeg", "-pnm", "-dct", "fast", "-nosmooth", *options, path))
    return ghcheck.read_pnm(out)


def check_previews(tmp, rng, thumb):
    y, x = np.mgrid[0:3000, 0:4000].astype(np.uint16)
    big = cjpeg(tmp, np.stack([x // 16, y // 12, (x ^ y) >> 3], -1).astype(np.uint8), "big.jpg", "-quality", "50")
    ghcheck.tool(EXIFTOOL, "-q", "-overwrite_original", "-ThumbnailImage<=" + thumb, big)
    for box, size, want in [("100x100", "100x75", lambda: sample(djpeg(tmp, thumb), 100, 75)),
                            ("200x200", "200x150", lambda: sample(djpeg(tmp, big, "-scale", "1/8"), 200, 150))]:
        out = tmp("preview.ppm")
        r = ghcheck.run("image-info", big, "--preview", box, "--preview-out", out, text=True)
        if not ghcheck.succeeded(r, f"preview {box}"):
            continue
        check(f"preview={size}" in r.stdout, f"preview in {box}: {r.stdout.split(chr(10))[1]}")
        got = ghcheck.read_pnm(out)
        check(got.shape[:2] == (int(size.split("x")[1]), int(size.split("x")[0])), f"preview {box}: {got.shape}")
        check(np.array_equal(got[..., :3], want()), f"preview {box}: not the 16.16 samples of djpeg's decode")


with ghcheck.scratch() as tmp:
    rng = np.random.default_rng(38)
    src = cjpeg(tmp, pixels(rng, 767, 1023), "a.jpg")
    thumb = cjpeg(tmp, pixels(rng, 120, 160), "thumb.jpg", "-sample", "1x1")
    check_codes(tmp, src)
    check_quarter_turns(tmp, rng)
    check_files(tmp, src)
    check_exif_transforms(tmp, src, thumb)
    check_recode(tmp, src, thumb)
    check_previews(tmp, rng, thumb)
ghcheck.finish()
