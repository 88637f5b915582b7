#!/bin/sh
# Seeds of fuzz_loader_sniff: one small picture (8 x 6, a colour gradient)
# per format ImageMagick writes, so each loader's open sees a real header
# followed by pixel data. Run from this folder; writes loader_sniff/.
set -eu
IM=/usr/bin/convert-im6.q16
out=loader_sniff
mkdir -p "$out"
src="-size 8x6 gradient:red-blue -strip"
$IM $src -type TrueColor "bmp3:$out/rgb24.bmp"
$IM $src -colors 16 -type Palette "bmp3:$out/pal4.bmp"
$IM $src -alpha set -channel A -evaluate set 50% +channel "bmp:$out/argb32.bmp"
$IM $src -colors 8 "gif:$out/pal.gif"
$IM $src "ico:$out/icon.ico"
$IM $src -quality 80 "jpg:$out/baseline.jpg"
$IM $src -interlace Plane -quality 80 "jpg:$out/progressive.jpg"
$IM $src -define png:exclude-chunks=date,time "png:$out/rgb.png"
$IM $src -colors 4 -define png:exclude-chunks=date,time "png8:$out/pal.png"
$IM $src "pcx:$out/rgb.pcx"
$IM $src -colors 16 -type Palette "pcx:$out/pal.pcx"
$IM $src -compress none "ppm:$out/ascii.ppm"
$IM $src "ppm:$out/binary.ppm"
$IM $src -colorspace Gray "pgm:$out/binary.pgm"
$IM $src -monochrome "pbm:$out/binary.pbm"
$IM $src "psd:$out/rgb.psd"
$IM $src "sun:$out/rgb.ras"
$IM $src -compress RLE "tga:$out/rle.tga"
$IM $src "tga:$out/raw.tga"
$IM $src -compress none "tiff:$out/strips.tif"
$IM $src -compress lzw "tiff:$out/lzw.tif"
# IFF/LBM by netpbm: an 8-plane and a 24-bit ILBM.
ppmtoilbm -maxplanes 8 "$out/binary.ppm" > "$out/planes8.lbm" 2>/dev/null
ppmtoilbm -24force "$out/binary.ppm" > "$out/rgb24.lbm" 2>/dev/null
