"""4Base and 16Base through ghtool decode: files made by pcd_gen (known Base
planes, Huffman tables and residual rows) decode equal to its transcription
of the upsampling, the residuals and the integer colour formula, 4Base in all
four orientations; damaged files (overlapping codes, a bad plane, a row
number past the level, a missing sync) and ImageMagick's padded three-level
file fail cleanly at level 4."""
import numpy as np

import ghcheck
import pcd_gen
from ghcheck import check


def decode(tmp, name, level):
    r = ghcheck.run("decode", tmp(name), tmp(name + ".ppm"), "--param", f"Resolution={level}", text=True)
    return r, (ghcheck.read_pnm(tmp(name + ".ppm")) if r.returncode == 0 else None)


def check_levels(tmp, rng):
    data, expected = pcd_gen.make(rng, rotation=0, level5=True)
    open(tmp("l5.pcd"), "wb").write(data)
    for level in (4, 5):
        r, got = decode(tmp, "l5.pcd", level)
        if ghcheck.succeeded(r) and check(got.shape == expected[level].shape, f"level {level}: {got.shape}"):
            diff = int((got != expected[level]).any(axis=-1).sum())
            check(diff == 0, f"level {level}: {diff} pixels differ from the transcription")
    # 4Base in every orientation of the stored picture.
    for rotation in (1, 2, 3):
        turned = bytearray(data)
        turned[72] = (turned[72] & ~3) | rotation
        open(tmp(f"r{rotation}.pcd"), "wb").write(bytes(turned))
        r, got = decode(tmp, f"r{rotation}.pcd", 4)
        want = pcd_gen.turned(expected[4], rotation)
        if ghcheck.succeeded(r) and check(got.shape == want.shape, f"rotation {rotation}: {got.shape}"):
            check(np.array_equal(got, want), f"rotation {rotation}: pixels differ")
    return data


def fails(tmp, name, data, what):
    open(tmp(name), "wb").write(bytes(data))
    r, _ = decode(tmp, name, 4)
    check(r.returncode == 1 and "result=" in r.stderr, f"{what}: exit {r.returncode} {r.stderr.strip()}")


def check_damage(tmp, rng):
    data, _ = pcd_gen.make(rng, level5=False)
    table = pcd_gen.LEVEL4_TABLE
    t4 = (table + len(pcd_gen.table_bytes(pcd_gen.TABLE_Y)) + 2047) // 1024 * 1024
    overlap = bytearray(data)
    overlap[table + 1 + 4 * 1 + 1] = 0x00  # the second code starts where the first lies
    fails(tmp, "overlap.pcd", overlap, "overlapping codes")
    long_code = bytearray(data)
    long_code[table + 1] = 16  # a length of 17
    fails(tmp, "long.pcd", long_code, "a code length of 17")
    first_header = t4 + 3
    bad_plane = bytearray(data)
    bad_plane[first_header] = (bad_plane[first_header] & 0x3F) | 0x40
    fails(tmp, "plane.pcd", bad_plane, "plane 1")
    past = bytearray(data)
    header = 1030 << 1
    past[first_header:first_header + 2] = bytes([header >> 8, header & 0xFF])
    fails(tmp, "past.pcd", past, "row 1030 of 4Base")
    fails(tmp, "nosync.pcd", data[:t4 + 20000] + bytes(12000), "no sync within reach")
    fails(tmp, "cut.pcd", data[:t4 + 5000], "data ending before the last row")
    # ImageMagick's three-level file is padded beyond 786432 bytes, so it
    # reaches level 4, whose data it does not hold.
    ghcheck.write_ppm(tmp("photo.ppm"), rng.integers(0, 256, (512, 768, 3), dtype=np.uint8))
    ghcheck.tool(ghcheck.IM, tmp("photo.ppm"), tmp("im.pcd"))
    im = open(tmp("im.pcd"), "rb").read()
    check(len(im) > 786432, f"ImageMagick's file has {len(im)} bytes")
    fails(tmp, "im4.pcd", im, "ImageMagick's file at level 4")


def main():
    rng = np.random.default_rng(42)
    with ghcheck.scratch() as tmp:
        check_levels(tmp, rng)
        check_damage(tmp, rng)
    ghcheck.finish()


main()
