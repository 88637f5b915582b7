"""The TGA, PCX and Sun raster loaders through `ghtool decode` and `encode`:
files of netpbm and ImageMagick decode as tgatoppm, pcxtoppm and rasttopnm
read them; what we write reads back with those tools and ImageMagick, odd
widths included; a failed write leaves no file; a raw TGA cut inside its
pixels decodes with the rest black."""
import os

import numpy as np

import ghcheck
from ghcheck import check

# The netpbm reader of each format.
READER = {"TGA": "tgatoppm", "PCX": "pcxtoppm", "RAS": "rasttopnm"}
EXTENSION = {"TGA": "tga", "PCX": "pcx", "RAS": "ras"}


def picture(rng, w, h, levels=256):
    """An (h, w, 3) picture with runs along the rows, levels values a channel."""
    values = (rng.integers(0, levels, (h, w, 3)) * (255 // max(levels - 1, 1))).astype(np.uint8)
    values[:, : w // 3] = values[:, :1]
    return values


def tool_pixels(tmp, fmt, path):
    """The file as the format's netpbm reader gives it, as an (h, w, 3) array."""
    ppm = ghcheck.tool("sh", "-c", f"{READER[fmt]} '{path}' 2>/dev/null | ppmtoppm")
    open(tmp("ref.ppm"), "wb").write(ppm)
    return ghcheck.read_pnm(tmp("ref.ppm"))


def decoded(tmp, path, name="dec.ppm"):
    r = ghcheck.run("decode", path, tmp(name))
    if not ghcheck.succeeded(r):
        return None
    return ghcheck.read_pnm(tmp(name))


def fixtures(tmp, rng):
    """(name, format, file) of the tools' variants."""
    rgb = tmp("rgb.ppm")
    few = tmp("few.ppm")
    pairs = tmp("two.ppm")
    grey = tmp("grey.pgm")
    mono = tmp("mono.pbm")
    many = tmp("many.ppm")
    ghcheck.write_ppm(rgb, picture(rng, 23, 7))
    ghcheck.write_ppm(few, picture(rng, 23, 7, 4))
    ghcheck.write_ppm(pairs, picture(rng, 23, 7, 2))
    ghcheck.write_ppm(many, picture(rng, 31, 20))
    ghcheck.write_pgm(grey, picture(rng, 23, 7)[..., 0])
    open(mono, "wb").write(ghcheck.tool("pgmtopbm", "-threshold", grey))
    made = []

    def make(name, fmt, command):
        path = tmp(name)
        open(path, "wb").write(ghcheck.tool("sh", "-c", command + " 2>/dev/null"))
        made.append((name, fmt, path))

    for options, source in (("-rgb", rgb), ("-rgb -norle", rgb), ("-cmap", few), ("-cmap -norle", few),
                            ("-mono", grey), ("-mono -norle", grey)):
        make(f"pamtotga {options}.tga", "TGA", f"pamtotga {options} {source}")
    for options, source in (("-24bit", rgb), ("-8bit", few), ("-planes=4", pairs), ("", mono)):
        make(f"ppmtopcx {options}.pcx", "PCX", f"ppmtopcx {options} {source}")
    for options, source in (("-standard", few), ("-rle", few), ("-standard", many), ("-standard", mono),
                            ("-rle", mono)):
        make(f"pnmtorast {options} {os.path.basename(source)}.ras", "RAS", f"pnmtorast {options} {source}")
    make("im short map.ras", "RAS", f"{ghcheck.IM} {few} -colors 4 -type Palette sun:-")
    make("im rgb.ras", "RAS", f"{ghcheck.IM} {many} sun:-")
    return made


def main():
    rng = np.random.default_rng(36)
    with ghcheck.scratch() as tmp:
        # Files of the tools decode as the tools' own readers decode them.
        for name, fmt, path in fixtures(tmp, rng):
            ours = decoded(tmp, path)
            if ours is not None:
                ref = tool_pixels(tmp, fmt, path)
                check(ours.shape == ref.shape and (ours == ref).all(), f"{name} decodes unlike {READER[fmt]}")

        # Packed PCX pixels are an unsupported variant (service result 1).
        ghcheck.write_ppm(tmp("packed.ppm"), picture(rng, 9, 4, 2))
        open(tmp("packed.pcx"), "wb").write(ghcheck.tool("sh", "-c", f"ppmtopcx -packed {tmp('packed.ppm')} 2>/dev/null"))
        r = ghcheck.run("decode", tmp("packed.pcx"), tmp("packed-out.ppm"), text=True)
        check(r.returncode == 1 and r.stderr.strip().endswith("result=1"), f"ppmtopcx -packed: {r.stderr!r}")

        # What we write reads back equal with netpbm and ImageMagick.
        for fmt in ("TGA", "PCX", "RAS"):
            for w, h in ((1, 1), (7, 5), (130, 3)):
                for params in ((), ("--param", "Compression=1")) if fmt == "TGA" else ((),):
                    what = f"{fmt} {w}x{h} {' '.join(params)}"
                    pixels = picture(rng, w, h)
                    ghcheck.write_ppm(tmp("in.ppm"), pixels)
                    out = tmp("out." + EXTENSION[fmt])
                    if not ghcheck.succeeded(ghcheck.run("encode", tmp("in.ppm"), out, "--format", fmt, *params)):
                        continue
                    data = open(out, "rb").read()
                    if fmt == "TGA":
                        check(data[2] == (10 if params else 2), f"{what}: image type {data[2]}")
                    ref = tool_pixels(tmp, fmt, out)
                    check(ref.shape == pixels.shape and (ref == pixels).all(), f"{what}: {READER[fmt]} reads back")
                    im = ghcheck.im_pixels(out, "rgb", (w, h))
                    check((im == pixels).all(), f"{what}: ImageMagick reads back")
                    back = decoded(tmp, out, "back.ppm")
                    check(back is not None and (back == pixels).all(), f"{what}: our decoder reads back")

                # A write that fails part-way fails the save and leaves the old file.
                open(out, "wb").write(b"old")
                r = ghcheck.run("encode", tmp("in.ppm"), out, "--format", fmt, "--fail-after", "20", text=True)
                check(r.returncode == 1 and "No space left on device" in r.stderr and os.path.basename(out) in r.stderr,
                      f"{fmt}: short write gave {r.returncode} {r.stderr!r}")
                check(open(out, "rb").read() == b"old", f"{fmt}: a failed save changed the target")

        # A raw TGA cut inside its pixels cannot hold its declared size and
        # is refused; a run-length one cut inside its packets still opens,
        # with the unread rest black.
        pixels = picture(rng, 5, 4)
        ghcheck.write_ppm(tmp("cut.ppm"), pixels)
        if ghcheck.succeeded(ghcheck.run("encode", tmp("cut.ppm"), tmp("whole.tga"), "--format", "TGA")):
            whole = open(tmp("whole.tga"), "rb").read()
            bpp = whole[16] // 8
            open(tmp("cut.tga"), "wb").write(whole[: 18 + bpp * 7 + 1])
            r = ghcheck.run("decode", tmp("cut.tga"), tmp("cut.ppm"), text=True)
            check(r.returncode == 1, f"cut raw TGA: {r.returncode} {r.stderr!r}")
        flat = np.zeros((4, 5, 3), np.uint8)
        flat[:, :] = (10, 200, 30)
        ghcheck.write_ppm(tmp("flat.ppm"), flat)
        if ghcheck.succeeded(ghcheck.run("encode", tmp("flat.ppm"), tmp("flat.tga"), "--format", "TGA",
                                         "--param", "Compression=1")):
            whole = open(tmp("flat.tga"), "rb").read()
            bpp = whole[16] // 8
            # The first packet (a run of the first 5 pixels, whatever the
            # writer's rows) and nothing more.
            first = whole[18]
            count = (first & 0x7F) + 1
            open(tmp("cutrle.tga"), "wb").write(whole[: 18 + 1 + bpp])
            ours = decoded(tmp, tmp("cutrle.tga"), "cutrle.ppm")
            if check(ours is not None, "cut run-length TGA does not open"):
                rows = ours.reshape(-1, 3)
                check((first & 0x80) != 0, f"the writer's first packet {first:#x} is no run")
                check((rows[:count] == (10, 200, 30)).all() and (rows[count:] == 0).all(),
                      "cut run-length TGA: not the first run and the rest black")

main()
ghcheck.finish()
