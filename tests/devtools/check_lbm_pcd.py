"""The IFF/LBM and Photo CD loaders through ghtool decode: netpbm's ILBM files
(raw and ByteRun1, 1 to 8 planes, 24 planes, a mask plane) decode as
ilbmtoppm reads them with the display mode ignored; a chunky "PBM " form made
here decodes as written and an ACBM form is refused; the three plain Photo CD
resolutions of an ImageMagick file decode as the colour conversion computed
here from the file's bytes, a portrait patch of the orientation byte turns
them, and the resolution dialog's cancel ends the load."""
import struct

import numpy as np

import ghcheck
from ghcheck import check


def decoded(tmp, name, *options):
    path = tmp(name + ".pam")
    if not ghcheck.succeeded(ghcheck.run("decode", tmp(name), path, *options)):
        return None
    return ghcheck.read_pnm(path)


def ppm_of(data):
    """A binary PPM given as bytes, (h, w, 3)."""
    tokens, pos = [], 2
    while len(tokens) < 3:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        tokens.append(int(data[start:pos]))
    w, h, _ = tokens
    return np.frombuffer(data[pos + 1:pos + 1 + w * h * 3], dtype=np.uint8).reshape(h, w, 3)


def check_netpbm_ilbm(tmp, rng):
    cases = {}
    for planes in (1, 4, 6, 8):
        colours = rng.integers(0, 256, (1 << planes, 3), dtype=np.uint8)
        picture = colours[rng.integers(0, 1 << planes, (7, 21))]
        ghcheck.write_ppm(tmp(f"p{planes}.ppm"), picture)
        cases[f"raw{planes}.lbm"] = ("-fixplanes", str(planes), "-nocompress", tmp(f"p{planes}.ppm"))
        cases[f"rle{planes}.lbm"] = ("-fixplanes", str(planes), tmp(f"p{planes}.ppm"))
    ghcheck.write_ppm(tmp("full.ppm"), rng.integers(0, 256, (5, 17, 3), dtype=np.uint8))
    cases["deep24.lbm"] = ("-24force", tmp("full.ppm"))
    cases["deep24raw.lbm"] = ("-24force", "-nocompress", tmp("full.ppm"))
    mask = rng.integers(0, 2, (7, 21)).astype(np.uint8)
    with open(tmp("mask.pbm"), "wb") as f:
        f.write(b"P4\n21 7\n" + np.packbits(mask, axis=1).tobytes())
    cases["mask.lbm"] = ("-fixplanes", "4", "-maskfile", tmp("mask.pbm"), "-mmethod", "maskplane",
                         tmp("p4.ppm"))
    for name, args in cases.items():
        with open(tmp(name), "wb") as f:
            f.write(ghcheck.tool("ppmtoilbm", *args))
        want = ppm_of(ghcheck.tool("ilbmtoppm", "-ignore", "CAMG", tmp(name)))
        got = decoded(tmp, name)
        if got is None:
            continue
        if check(got.shape[:2] == want.shape[:2], f"{name}: size {got.shape} against {want.shape}"):
            check(np.array_equal(got[..., :3], want), f"{name}: pixels differ from ilbmtoppm")
            check((got[..., 3] == 255).all(), f"{name}: not opaque")
    check(b"BODY" in open(tmp("rle4.lbm"), "rb").read() and
          open(tmp("rle4.lbm"), "rb").read()[8 + 4 + 8 + 10] == 1, "ppmtoilbm wrote no ByteRun1")


def iff(form_type, chunks):
    body = form_type
    for cid, data in chunks:
        body += cid + struct.pack(">I", len(data)) + data + (b"\0" if len(data) % 2 else b"")
    return b"FORM" + struct.pack(">I", len(body)) + body


def check_chunky_and_acbm(tmp, rng):
    w, h = 7, 4
    cmap = rng.integers(0, 256, (8, 3), dtype=np.uint8)
    index = rng.integers(0, 8, (h, w), dtype=np.uint8)
    rows = b"".join(bytes(row) + b"\x99" for row in index)  # rows padded to 8 bytes
    bmhd = struct.pack(">HHhhBBBBHBBhh", w, h, 0, 0, 8, 0, 0, 0, 0, 1, 1, w, h)
    open(tmp("chunky.lbm"), "wb").write(iff(b"PBM ", [(b"BMHD", bmhd), (b"CMAP", cmap.tobytes()), (b"BODY", rows)]))
    got = decoded(tmp, "chunky.lbm")
    if got is not None:
        check(np.array_equal(got[..., :3], cmap[index]), "chunky PBM form: pixels differ from what was written")
    open(tmp("acbm.lbm"), "wb").write(iff(b"ACBM", [(b"BMHD", bmhd)]))
    r = ghcheck.run("decode", tmp("acbm.lbm"), tmp("acbm.pam"), text=True)
    check(r.returncode == 1 and r.stderr.strip().endswith("result=1"),
          f"ACBM form: exit {r.returncode}, {r.stderr.strip()} (an unsupported variant)")


PACKS = [(0x2000, 192, 128), (0xB800, 384, 256), (0x30000, 768, 512)]


def ycc_pack(data, level):
    """The pack of level 1..3 converted as the loader does, stored orientation."""
    offset, w, h = PACKS[level - 1]
    groups = np.frombuffer(data[offset:offset + w * h * 3 // 2], dtype=np.uint8).reshape(h // 2, 3, w)
    luma = groups[:, :2, :].reshape(h, w).astype(np.float64)
    c1 = np.repeat(np.repeat(groups[:, 2, :w // 2], 2, axis=0), 2, axis=1).astype(np.float64) - 156
    c2 = np.repeat(np.repeat(groups[:, 2, w // 2:], 2, axis=0), 2, axis=1).astype(np.float64) - 137
    y = 1.407488 * luma
    out = np.stack([y + 1.3230336 * c2, y - 0.3954176 * c1 - 0.67392 * c2, y + 2.0360448 * c1], axis=-1)
    return np.clip(np.trunc(out + 0.5), 0, 255).astype(np.uint8)


def check_photo_cd(tmp, rng):
    ghcheck.write_ppm(tmp("photo.ppm"), rng.integers(0, 256, (512, 768, 3), dtype=np.uint8))
    ghcheck.tool(ghcheck.IM, tmp("photo.ppm"), tmp("t.pcd"))
    data = open(tmp("t.pcd"), "rb").read()
    check(data[2048:2055] == b"PCD_IPI", "ImageMagick wrote no image pack")
    for level in (1, 2, 3):
        got = decoded(tmp, "t.pcd", "--param", f"Resolution={level}")
        want = ycc_pack(data, level)
        if got is not None and check(got.shape[:2] == want.shape[:2], f"level {level}: size {got.shape}"):
            check(np.array_equal(got[..., :3], want), f"level {level}: pixels differ from the conversion")
    # Byte 72 = 3: a quarter turn clockwise, the layer 512 x 768.
    portrait = bytearray(data)
    portrait[72] = (portrait[72] & ~3) | 3
    open(tmp("portrait.pcd"), "wb").write(bytes(portrait))
    got = decoded(tmp, "portrait.pcd", "--param", "Resolution=3")
    if got is not None and check(got.shape[:2] == (768, 512), f"portrait: size {got.shape}"):
        check(np.array_equal(got[..., :3], np.rot90(ycc_pack(data, 3), -1)), "portrait: not turned clockwise")
    r = ghcheck.run("decode", tmp("t.pcd"), tmp("cancel.pam"), "--answer", "cancel", text=True)
    check(r.returncode == 1 and r.stderr.strip().endswith("result=3") and "TLoaderPCDDecOptsDlg" in r.stderr,
          f"cancelled dialog: exit {r.returncode}, {r.stderr.strip()}")
    r = ghcheck.run("decode", tmp("t.pcd"), tmp("l4.pam"), "--param", "Resolution=4", text=True)
    check(r.returncode == 1, "4Base is not read yet")


def main():
    rng = np.random.default_rng(41)
    with ghcheck.scratch() as tmp:
        check_netpbm_ilbm(tmp, rng)
        check_chunky_and_acbm(tmp, rng)
        check_photo_cd(tmp, rng)
    ghcheck.finish()


main()
