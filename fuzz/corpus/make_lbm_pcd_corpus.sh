#!/bin/sh
# Seeds of fuzz_loader_lbm and fuzz_loader_pcd. LBM: netpbm's ILBM writer on
# a small picture, planar with and without ByteRun1, a mask plane, 24 planes,
# and a chunky "PBM " form made by hand. PCD: the head of an image pack (the
# mark at 2048, an orientation byte), which the target pads to the three
# plain packs. Run from this folder; writes loader_lbm/ and loader_pcd/.
set -eu
IM=/usr/bin/convert-im6.q16
mkdir -p loader_lbm loader_pcd
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
$IM -size 9x5 gradient:red-blue -strip -depth 8 "ppm:$tmp/in.ppm"
$IM -size 9x5 gradient:white-black -strip -threshold 50% "pbm:$tmp/mask.pbm"
ppmtoilbm -maxplanes 8 "$tmp/in.ppm" > loader_lbm/planes8_rle.lbm 2>/dev/null
ppmtoilbm -maxplanes 8 -nocompress "$tmp/in.ppm" > loader_lbm/planes8_raw.lbm 2>/dev/null
ppmtoilbm -24force "$tmp/in.ppm" > loader_lbm/planes24.lbm 2>/dev/null
ppmtoilbm -maxplanes 8 -maskfile "$tmp/mask.pbm" -mmethod maskplane "$tmp/in.ppm" > loader_lbm/mask.lbm 2>/dev/null
/usr/bin/python3 - <<'PY'
import struct
w, h = 5, 3
bmhd = struct.pack(">HHhhBBBBHBBhh", w, h, 0, 0, 8, 0, 1, 0, 0, 10, 11, w, h)
cmap = bytes(v for i in range(4) for v in (i * 60, 255 - i * 60, 128))
rows = b"".join(bytes([0x04]) + bytes((x + y) % 4 for x in range(w)) + bytes([0xFF, 0]) for y in range(h))
def chunk(cid, data):
    return cid + struct.pack(">I", len(data)) + data + (b"\0" if len(data) % 2 else b"")
body = b"PBM " + chunk(b"BMHD", bmhd) + chunk(b"CMAP", cmap) + chunk(b"BODY", rows)
open("loader_lbm/chunky.lbm", "wb").write(b"FORM" + struct.pack(">I", len(body)) + body + b"\x10\x10")
head = bytearray(2056)
head[0] = 1           # odd: padded to the plain packs by the target
head[72] = 3          # a quarter turn clockwise
head[2048:2055] = b"PCD_IPI"
open("loader_pcd/head.pcd", "wb").write(bytes(head))
PY
