#!/bin/sh
# The PNG and TIFF fixtures of the loader tests (and the seeds of their fuzz
# targets): a 37 x 23 picture whose pixels all differ, written by netpbm,
# ImageMagick, libtiff's tools and a small Python writer of 16-bit PNGs.
# Run from this folder; rewrites the fixtures here and the fuzz seeds.
set -eu
IM=/usr/bin/convert-im6.q16
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

/usr/bin/python3 - "$tmp" <<'PY'
import struct, sys, zlib
out = sys.argv[1]
w, h = 37, 23
rgb = [[((x * 19 + y * 7) % 256, (x * 5 + y * 29 + 40) % 256, (x * 23 + y * 11 + 90) % 256)
        for x in range(w)] for y in range(h)]
with open(out + "/src.ppm", "wb") as f:
    f.write(b"P6 %d %d 255\n" % (w, h) + bytes(c for row in rgb for p in row for c in p))
with open(out + "/src.pgm", "wb") as f:
    f.write(b"P5 %d %d 255\n" % (w, h) + bytes((p[0] + 2 * p[1] + p[2]) // 4 for row in rgb for p in row))

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

# 16-bit RGB, every sample's low byte different from its high byte, with
# pHYs 2835 pixels per metre.
raw = b"".join(b"\0" + b"".join(struct.pack(">HHH", *(c * 257 ^ 0x5A for c in p)) for p in row)
               for row in rgb)
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 16, 2, 0, 0, 0))
       + chunk(b"pHYs", struct.pack(">IIB", 2835, 2835, 1)) + chunk(b"IDAT", zlib.compress(raw))
       + chunk(b"IEND", b""))
open("rgb16.png", "wb").write(png)
# 16-bit grey with alpha, no pHYs.
raw = b"".join(b"\0" + b"".join(struct.pack(">HH", ((p[0] + 2 * p[1] + p[2]) // 4) * 257 ^ 0x3C, 65535 - p[2] * 200)
                                 for p in row) for row in rgb)
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 16, 4, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
open("grey-alpha16.png", "wb").write(png)
PY

src=$tmp/src.ppm
grey=$tmp/src.pgm
# PNG
pnmtopng -force "$src" > plain.png
pnmtopng -force -interlace "$src" > interlaced.png
$IM "$src" "$grey" -alpha off -compose CopyOpacity -composite PNG32:rgba.png
first=$($IM "$src" -colors 16 -format '%[pixel:p{0,0}]' info:)
$IM "$src" -colors 16 -transparent "$first" PNG8:pal-trns.png
pamdepth 1 "$grey" | pnmtopng > grey1.png
pamdepth 3 "$grey" | pnmtopng > grey2.png
pamdepth 15 "$grey" | pnmtopng > grey4.png
pnmtopng -force -alpha="$grey" "$grey" > grey-alpha.png
# TIFF
pnmtotiff -truecolor "$src" > plain.tif
pnmtotiff "$grey" > grey.tif
tiffcp -c lzw:2 plain.tif lzw.tif
tiffcp -c zip:2 plain.tif deflate.tif
tiffcp -c packbits plain.tif packbits.tif
tiffcp -c jpeg plain.tif jpeg.tif
tiffcp -t -w 16 -l 16 plain.tif tiled.tif
tiffcp -p separate plain.tif separate.tif
$IM "$src" -depth 16 -compress none rgb16.tif
$IM "$src" -colorspace CMYK -compress none cmyk.tif
pnmtotiff -truecolor -xresolution 118.11 -yresolution 118.11 -resolutionunit centimeter "$src" > res-cm.tif
pnmtotiff -truecolor -xresolution 299.9 -yresolution 299.9 -resolutionunit inch "$src" > res-inch.tif
cp res-inch.tif res-nounit.tif
tiffset -u 296 res-nounit.tif
# The seeds of the fuzz targets.
corpus=../../../../fuzz/corpus
mkdir -p "$corpus/loader_png" "$corpus/loader_tif"
cp ./*.png "$corpus/loader_png/"
cp ./*.tif "$corpus/loader_tif/"
