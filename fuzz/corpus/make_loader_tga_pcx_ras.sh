#!/bin/sh
# Seeds of fuzz_loader_tga, fuzz_loader_pcx and fuzz_loader_ras: small
# pictures (8 x 6; 48 x 12 for the 24-bit Sun files) in every variant the
# loaders read, from netpbm and ImageMagick, and the TGA variants no tool
# writes (16 bits, top-down and right to left, a colour map with a first
# index, grey with alpha) made here. Run from this folder; writes
# loader_tga/, loader_pcx/ and loader_ras/.
set -eu
IM=/usr/bin/convert-im6.q16
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p loader_tga loader_pcx loader_ras
/usr/bin/python3 - "$tmp" <<'PY'
import sys
def ppm(path, w, h, f):
    open(path, "wb").write(b"P6\n%d %d\n255\n" % (w, h) + bytes(v for y in range(h) for x in range(w) for v in f(x, y)))
# 48 colours with runs along the rows; for the 24-bit Sun files black rows
# (runs) over 288 colours.
ppm(sys.argv[1] + "/rgb.ppm", 8, 6, lambda x, y: (x // 2 * 60, y * 40, (x // 2 * y * 9) & 255))
ppm(sys.argv[1] + "/noise.ppm", 48, 12, lambda x, y: (0, 0, 0) if y < 6 else (x * 5, y * 20, (x * 7 + y * 13) & 255))
PY
$IM "$tmp/rgb.ppm" -colors 12 "ppm:$tmp/few.ppm"
$IM "$tmp/rgb.ppm" -colors 4 "ppm:$tmp/four.ppm"
ppmtopgm "$tmp/rgb.ppm" > "$tmp/grey.pgm"
pgmtopbm -threshold "$tmp/grey.pgm" > "$tmp/mono.pbm"

pamtotga -rgb "$tmp/rgb.ppm" > loader_tga/rgb-rle.tga 2>/dev/null
pamtotga -rgb -norle "$tmp/rgb.ppm" > loader_tga/rgb-raw.tga 2>/dev/null
pamtotga -cmap "$tmp/few.ppm" > loader_tga/cmap-rle.tga 2>/dev/null
pamtotga -cmap -norle "$tmp/few.ppm" > loader_tga/cmap-raw.tga 2>/dev/null
pamtotga -mono "$tmp/grey.pgm" > loader_tga/mono-rle.tga 2>/dev/null
$IM "$tmp/rgb.ppm" -alpha set "tga:loader_tga/bgra-raw.tga"
/usr/bin/python3 - <<'PY'
import struct
def header(idlen, maptype, kind, first, length, bits, w, h, depth, desc):
    return struct.pack("<BBBHHBHHHHBB", idlen, maptype, kind, first, length, bits, 0, 0, w, h, depth, desc)
w, h = 8, 6
rgb555 = b"".join(struct.pack("<H", (x * 4 + y * 37) & 0x7FFF | (0x8000 if x & 1 else 0))
                  for y in range(h) for x in range(w))
open("loader_tga/rgb16-top-right.tga", "wb").write(header(0, 0, 2, 0, 0, 0, w, h, 16, 0x30) + rgb555)
cmap = bytes(range(30, 30 + 3 * 10))
idx = bytes((x + y) % 13 for y in range(h) for x in range(w))
open("loader_tga/cmap-first2.tga", "wb").write(header(4, 1, 1, 2, 10, 24, w, h, 8, 0x20) + b"seed" + cmap + idx)
grey = bytes(v for i in range(w * h) for v in (i * 5, 255 - i))
open("loader_tga/grey-alpha.tga", "wb").write(header(0, 0, 3, 0, 0, 0, w, h, 16, 0x28) + grey)
PY

ppmtopcx -24bit "$tmp/rgb.ppm" > loader_pcx/rgb24.pcx 2>/dev/null
ppmtopcx -8bit "$tmp/rgb.ppm" > loader_pcx/pal256.pcx 2>/dev/null
ppmtopcx -planes=4 "$tmp/few.ppm" > loader_pcx/planes4.pcx 2>/dev/null
ppmtopcx "$tmp/mono.pbm" > loader_pcx/mono.pcx 2>/dev/null
$IM "$tmp/rgb.ppm" "pcx:loader_pcx/im-rgb.pcx"

pnmtorast -standard "$tmp/rgb.ppm" > loader_ras/cmap-raw.ras 2>/dev/null
pnmtorast -rle "$tmp/rgb.ppm" > loader_ras/cmap-rle.ras 2>/dev/null
pnmtorast -standard "$tmp/noise.ppm" > loader_ras/rgb24-raw.ras 2>/dev/null
$IM "$tmp/noise.ppm" "sun:loader_ras/im-rgb24.ras"
pnmtorast "$tmp/mono.pbm" > loader_ras/mono-rle.ras 2>/dev/null
$IM "$tmp/four.ppm" -type Palette "sun:loader_ras/im-short-map.ras"
# No tool here writes 24-bit run-length data: the black rows of the noise
# picture as runs, the rest as single bytes (0x80 escaped).
/usr/bin/python3 - "$tmp/noise.ppm" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
w, h, rgb = 48, 12, data[-48 * 12 * 3:]
pixels = bytes(rgb[i + 2 - i % 3 * 2] for i in range(len(rgb)))  # blue first
out, i = bytearray(), 0
while i < len(pixels):
    n = 1
    while i + n < len(pixels) and pixels[i + n] == pixels[i] and n < 256:
        n += 1
    if n >= 3:
        out += bytes([0x80, n - 1, pixels[i]])
    elif pixels[i] == 0x80:
        out += b"\x80\x00" * n
    else:
        out += pixels[i:i + n]
    i += n
header = struct.pack(">8I", 0x59A66A95, w, h, 24, len(out), 2, 0, 0)
open("loader_ras/rgb24-rle.ras", "wb").write(header + out)
PY
