"""Writes the GIF and icon fixtures of the imaging-kit loader tests into the
folder given as the only argument, made by netpbm, ImageMagick and PIL (and,
for the two GIF features those do not write, by patching what PIL wrote):

  gif/pamtogif.gif        23 x 17, 200 colours, a table of 256 entries
  gif/interlaced.gif      the same, interlaced
  gif/local.gif           the same with a local colour table only
  gif/im16.gif            ImageMagick, 16 colours
  gif/bw.gif              two colours
  gif/frame.gif           a 23 x 17 frame at (5, 7) on a 40 x 30 screen
  gif/transparent.gif     index 3 marked transparent
  gif/animated.gif        two frames: the first is read
  gif/wide.gif            1000 x 500, gif/tall.gif 1 x 5000 (previews)
  ico/bmp8.ico            pamtowinicon, one 8-bit BMP entry
  ico/bmp1.ico, bmp4.ico  two and sixteen colours
  ico/bmp24.ico           330 colours, no alpha
  ico/png.ico             pamtowinicon, one PNG entry (16 bits a channel)
  ico/two-sizes.ico       PIL, 16 x 16 and 32 x 32 PNG entries
  ico/two-depths.ico      pamtowinicon, 16 x 16 in 4 bits, then in more
  ico/masked.ico          pamtowinicon, 4-bit BMP with a shaped AND mask
  ico/masked32.ico        pamtowinicon, 32-bit BMP with alpha and mask
  ico/small.ico           PIL, 50 x 20 (a preview that stays its size)
  ico/not-an-icon.png     a PNG file
The stored copies in data/kit/ are what this script writes; the seeds of
fuzz_loader_gif and fuzz_loader_ico are copies of them."""
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

IM = "/usr/bin/convert-im6.q16"
out = sys.argv[1]
gif = os.path.join(out, "gif")
ico = os.path.join(out, "ico")
os.makedirs(gif, exist_ok=True)
os.makedirs(ico, exist_ok=True)
work = tempfile.mkdtemp()  # the netpbm pictures the files are made from


def run(args, stdout=None):
    subprocess.run(args, check=True, stdout=stdout, stderr=subprocess.DEVNULL)


def tool_to(path, args):
    with open(path, "wb") as f:
        run(args, stdout=f)


def write_pam(path, rgba):
    h, w, depth = rgba.shape
    tupl = "RGB_ALPHA" if depth == 4 else "RGB"
    with open(path, "wb") as f:
        f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s\nENDHDR\n" % (w, h, depth, tupl.encode()))
        f.write(rgba.astype(np.uint8).tobytes())


def palette_picture(w, h, colours, seed):
    """w x h pixels drawn from `colours` distinct colours."""
    rng = np.random.default_rng(seed)
    table = rng.integers(0, 256, size=(colours, 3))
    table[:, 0] = np.arange(colours) * 255 // max(colours - 1, 1)  # distinct
    picks = (np.arange(w * h).reshape(h, w) * 7 + np.arange(h)[:, None]) % colours
    return table[picks].astype(np.uint8)


# ---- GIF ----
src = os.path.join(work, "pamtogif.ppm")
run([IM, "-size", "23x17", "gradient:red-blue", "-colors", "200", "-depth", "8", "ppm:" + src])
tool_to(os.path.join(gif, "pamtogif.gif"), ["pamtogif", src])
tool_to(os.path.join(gif, "interlaced.gif"), ["pamtogif", "-interlace", src])
run([IM, "-seed", "4", "-size", "21x13", "plasma:fractal", "-colors", "16", os.path.join(gif, "im16.gif")])
bw = os.path.join(work, "bw.ppm")
write_pam(bw.replace(".ppm", ".pam"), palette_picture(9, 5, 2, 1))
tool_to(bw, ["pamtopnm", bw.replace(".ppm", ".pam")])
tool_to(os.path.join(gif, "bw.gif"), ["pamtogif", bw])
run([IM, "-size", "1000x500", "gradient:yellow-navy", "+dither", "-colors", "6", os.path.join(gif, "wide.gif")])
run([IM, "-size", "1x5000", "gradient:white-black", "+dither", "-colors", "32", os.path.join(gif, "tall.gif")])


def blocks_end(data, i):
    """The offset after the sub-blocks starting at i."""
    while data[i]:
        i += data[i] + 1
    return i + 1


def first_descriptor(data):
    """The offset of the first image descriptor of a GIF."""
    i = 13
    if data[10] & 0x80:
        i += 3 << ((data[10] & 7) + 1)
    while data[i] == 0x21:
        i = blocks_end(data, i + 2)
    assert data[i] == 0x2C
    return i


# The global table of pamtogif.gif moved into the image descriptor.
data = bytearray(open(os.path.join(gif, "pamtogif.gif"), "rb").read())
table_bytes = 3 << ((data[10] & 7) + 1)
table = data[13:13 + table_bytes]
packed = data[10]
data[10] = packed & 0x70
del data[13:13 + table_bytes]
d = first_descriptor(data)
data[d + 9] = 0x80 | (packed & 7)
data[d + 10:d + 10] = table
open(os.path.join(gif, "local.gif"), "wb").write(bytes(data))

pic = Image.fromarray(palette_picture(23, 17, 40, 2)).quantize(64, dither=Image.Dither.NONE)
path = os.path.join(gif, "frame.gif")
pic.save(path)
data = bytearray(open(path, "rb").read())
data[6:10] = (40).to_bytes(2, "little") + (30).to_bytes(2, "little")
d = first_descriptor(data)
data[d + 1:d + 5] = (5).to_bytes(2, "little") + (7).to_bytes(2, "little")
open(path, "wb").write(bytes(data))

path = os.path.join(gif, "transparent.gif")
pic.save(path, transparency=3)

second = Image.fromarray(palette_picture(23, 17, 30, 15)).quantize(32, dither=Image.Dither.NONE)
pic.save(os.path.join(gif, "animated.gif"), save_all=True, append_images=[second], duration=100, loop=0)

# ---- ICO ----
def icon(name, rgb_or_rgba, extra=()):
    pam = os.path.join(work, name + ".pam")
    write_pam(pam, rgb_or_rgba)
    tool_to(os.path.join(ico, name + ".ico"), ["pamtowinicon", *extra, pam])


icon("bmp8", palette_picture(23, 17, 200, 3))
icon("bmp1", palette_picture(13, 9, 2, 4))
icon("bmp4", palette_picture(17, 11, 16, 5))
icon("bmp24", np.random.default_rng(12).integers(0, 256, size=(15, 22, 3)))
icon("png", palette_picture(23, 17, 200, 6), ["-pngthreshold", "1"])
yy, xx = np.mgrid[0:19, 0:21]
shape = ((xx - 10) ** 2 + (yy - 9) ** 2 < 64)[..., None]
icon("masked", np.concatenate([palette_picture(21, 19, 12, 7), np.where(shape, 255, 0)], axis=2))
rng = np.random.default_rng(8)
colours = rng.integers(0, 256, size=(19, 21, 3))
alpha = np.where(shape, 255, 0)
alpha[0, :] = 128
icon("masked32", np.concatenate([colours, alpha], axis=2))

# Two entries of one size: 16 colours (4 bits) first, then 330 colours.
pams = os.path.join(work, "two-depths.pam")
write_pam(pams, palette_picture(16, 16, 16, 13))
first = open(pams, "rb").read()
write_pam(pams, np.random.default_rng(14).integers(0, 256, size=(16, 16, 3)))
second = open(pams, "rb").read()
open(pams, "wb").write(first + second)
tool_to(os.path.join(ico, "two-depths.ico"), ["pamtowinicon", pams])

Image.fromarray(palette_picture(40, 40, 300, 9)).save(os.path.join(ico, "two-sizes.ico"), sizes=[(16, 16), (32, 32)])
Image.fromarray(palette_picture(50, 20, 100, 10)).save(os.path.join(ico, "small.ico"), sizes=[(50, 20)])
Image.fromarray(palette_picture(6, 4, 10, 11)).save(os.path.join(ico, "not-an-icon.png"))
for name in os.listdir(work):
    os.remove(os.path.join(work, name))
os.rmdir(work)
