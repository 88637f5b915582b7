"""ghtool clip-copy, clip-paste, clip-layer-dib and clip-text against readings
of their own: the private layer block parsed with struct at its fixed offsets,
the mask's alpha product computed here, the bitmap read by ImageMagick, a
24-bit DIB written by ImageMagick pasted back, and hostile blocks and DIBs that
must be refused cleanly (exit 1, no sanitizer report)."""
import struct

import numpy as np

import ghcheck
from ghcheck import check, run_text

HEADER = 160


def parse_block(data):
    """The block's fields by offset, as a reader that knows only the layout."""
    w, h, transparency, mix = struct.unpack_from("<IIII", data, 0)
    name = data[16:80]
    flag, bw, bh, zero = struct.unpack_from("<IIII", data, 80)
    corners = struct.unpack_from("<8d", data, 96)
    pixels = np.frombuffer(data, np.uint8, w * h * 4, HEADER).reshape(h, w, 4)
    base = None
    if flag == 1:
        base = np.frombuffer(data, np.uint8, bw * bh * 4, HEADER + w * h * 4).reshape(bh, bw, 4)
    return dict(size=(w, h), transparency=transparency, mix=mix, name=name, flag=flag, base_size=(bw, bh),
                zero=zero, corners=corners, pixels=pixels, base=base, length=len(data))


def bgra(rgba):
    return rgba[..., [2, 1, 0, 3]]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def clean(result, tag):
    """No sanitizer or crash report on stderr."""
    return check("runtime error" not in result.stderr and "Sanitizer" not in result.stderr,
                 f"{tag}: a sanitizer report: {result.stderr.strip()[:300]}")


def bitmap_white(rgba):
    """What the bitmap should show: the colours, white where alpha is 0."""
    rgb = rgba[..., :3].copy()
    rgb[rgba[..., 3] == 0] = 255
    return rgb


with ghcheck.scratch() as s:
    rng = np.random.default_rng(85)
    background = rng.integers(0, 256, (9, 12, 4), dtype=np.uint8)
    background[0, :3, 3] = 0
    obj = rng.integers(0, 256, (4, 5, 4), dtype=np.uint8)
    obj[0, 0, 3] = 0
    obj[3, 4, 3] = 0
    ghcheck.write_pam(s("bg.pam"), background)
    ghcheck.write_pam(s("obj.pam"), obj)

    # An object of transparency 40 and mix operation 3.
    ghcheck.output("picture-from", s("bg.pam"), s("obj.pam") + "@3,2", "--transparency", 1, 40, "--mix", 1, 3,
                   "--name", 1, "Mein Objekt", "--active", 1, s("obj.rec"))
    out = ghcheck.output("clip-copy", s("obj.rec"), s("obj.blk"), "--bitmap", s("obj.bmp")).split()
    check(out == ["copy=1"], f"copying an object: {out}")
    b = parse_block(read(s("obj.blk")))
    check(b["size"] == (5, 4) and b["length"] == HEADER + 5 * 4 * 4, f"object block size {b['size']} {b['length']}")
    check(b["transparency"] == 40 and b["mix"] == 3, f"object block transparency {b['transparency']} mix {b['mix']}")
    check(b["name"][:12] == b"Mein Objekt\0", f"object block name {b['name'][:12]!r}")
    check(b["flag"] == 0 and b["zero"] == 0, f"object block flag {b['flag']}, offset 92 {b['zero']}")
    check(np.array_equal(b["pixels"], bgra(obj)), "object block pixels differ from the object's image")
    shown = ghcheck.im_pixels(s("obj.bmp"), "rgb")
    check(np.array_equal(shown, bitmap_white(obj)), "the object's bitmap is not its colours with white where alpha is 0")

    # A long name is cut at 64 bytes without a terminator.
    ghcheck.output("picture-from", s("bg.pam"), s("obj.pam") + "@0,0", "--name", 1, "N" * 70, "--active", 1,
                   s("long.rec"))
    ghcheck.output("clip-copy", s("long.rec"), s("long.blk"))
    check(parse_block(read(s("long.blk")))["name"] == b"N" * 64, "a 70-byte name is not cut to 64 bytes")

    # Pasted: transparency and mix kept, at (0, 0), with the default name.
    result = run_text("clip-paste", s("obj.rec"), "--block", s("obj.blk"), s("pasted.rec"))
    lines = result.stdout.strip().split("\n")
    check(result.returncode == 0 and lines == ["size=5x4 empty=0", "layer 5 4 0 0 40 3 deformed=0 Objekt 1"],
          f"pasting the object block: {result.returncode} {lines} {result.stderr.strip()}")
    head, layers = ghcheck.picture_info(s("pasted.rec"), None)
    check(head[2] == 3 and layers[2][:8] == [0, 0, 5, 4, 1, 3, 40, 0], f"the pasted layer in the record: {layers[-1]}")
    pasted = ghcheck.picture_export(s, None, s("pasted.rec"), "pasted.pam", "--layer", "2")
    check(np.array_equal(pasted, obj), "the pasted layer's pixels differ from the copied object's")

    # The background with an elliptical selection: the ellipse's bounding
    # rectangle, alpha the product of the shifted pixel and the mask byte.
    ghcheck.output("select-shape", "ellipse", "1,2,11,8", "12x9", "0", s("ellipse.pgm"))
    mask = ghcheck.read_pnm(s("ellipse.pgm"))
    ghcheck.output("picture-from", s("bg.pam"), "--selection", s("ellipse.pgm"), s("ellipse.rec"))
    out = ghcheck.output("clip-copy", s("ellipse.rec"), s("ellipse.blk"), "--bitmap", s("ellipse.bmp")).split()
    check(out == ["copy=1"], f"copying the background with a selection: {out}")
    rows, cols = np.nonzero(mask)
    top, bottom, left, right = rows.min(), rows.max() + 1, cols.min(), cols.max() + 1
    b = parse_block(read(s("ellipse.blk")))
    check(b["size"] == (right - left, bottom - top), f"ellipse block size {b['size']}, bounds {left, top, right, bottom}")
    if b["size"] == (right - left, bottom - top):
        want = bgra(background)[top:bottom, left:right].copy()
        for y in range(bottom - top):
            for x in range(right - left):
                p = int.from_bytes(bytes(want[y, x]), "little")
                m = int(mask[top + y, left + x])
                want[y, x, 3] = (((p >> 8) * m) & 0xFFFFFFFF) >> 24
        check(np.array_equal(b["pixels"], want), "the ellipse block's pixels are not the colours with alpha (P>>8)*M>>24")
        check((b["pixels"][..., 3][mask[top:bottom, left:right] == 0] == 0).all(),
              "pixels outside the ellipse keep alpha")
    shown = ghcheck.im_pixels(s("ellipse.bmp"), "rgb")
    check(np.array_equal(shown, bitmap_white(background)), "the bitmap of the selected background is not all of it")

    # A deformed object: the base image and the corners relative to the layer.
    corners = [4.5, 3, 11, 2.25, 10, 8, 3, 7]
    ghcheck.output("picture-from", s("bg.pam"), s("obj.pam") + "@3,2", "--deform", 1,
                   ",".join(map(str, corners)), "--active", 1, s("deformed.rec"))
    _, layers = ghcheck.picture_info(s("deformed.rec"), None)
    x0, y0, lw, lh = layers[1][:4]
    out = ghcheck.output("clip-copy", s("deformed.rec"), s("deformed.blk")).split()
    check(out == ["copy=1"], f"copying a deformed object: {out}")
    b = parse_block(read(s("deformed.blk")))
    relative = [c - (x0 if i % 2 == 0 else y0) for i, c in enumerate(corners)]
    check(b["flag"] == 1 and b["base_size"] == (5, 4), f"deformed block flag {b['flag']} base {b['base_size']}")
    check(b["size"] == (lw, lh), f"deformed block size {b['size']}, layer {lw}x{lh}")
    check(np.allclose(b["corners"], relative, atol=1e-9), f"deformed block corners {b['corners']}, want {relative}")
    check(b["base"] is not None and np.array_equal(b["base"], bgra(obj)), "the deformed block's base is not the object")
    result = run_text("clip-paste", s("deformed.rec"), "--block", s("deformed.blk"), s("deformed-pasted.rec"))
    check(result.returncode == 0 and result.stdout.split("\n")[1].startswith(f"layer {int(lw)} {int(lh)} 0 0 0 0 deformed=1"),
          f"pasting the deformed block: {result.stdout.strip()} {result.stderr.strip()}")
    _, layers = ghcheck.picture_info(s("deformed-pasted.rec"), None)
    check(np.allclose(layers[-1][8:16], relative, atol=1e-9), f"the pasted layer's corners {layers[-1][8:16]}")
    # Copied again, the pasted layer gives the same base and corners.
    ghcheck.output("clip-copy", s("deformed-pasted.rec"), s("again.blk"))
    again = parse_block(read(s("again.blk")))
    check(again["base"] is not None and np.array_equal(again["base"], b["base"]) and
          np.allclose(again["corners"], b["corners"]) and np.array_equal(again["pixels"], b["pixels"]),
          "the pasted deformed layer did not come back with its base, corners and pixels")

    # The drag-and-drop DIB: a top-down 32-bit header and the layer's bytes.
    ghcheck.output("clip-layer-dib", s("obj.rec"), s("obj.dib"))
    dib = read(s("obj.dib"))
    header = struct.unpack_from("<IiiHHIIiiII", dib, 0)
    check(header == (40, 5, -4, 1, 32, 0, 0, 0, 0, 0, 0) and len(dib) == 40 + 80, f"layer DIB header {header}")
    check(dib[40:] == bgra(obj).tobytes(), "the layer DIB's pixels are not the object's bytes")

    # A 24-bit DIB made by ImageMagick pastes as its pixels, opaque; the BMP
    # file as a bitmap too.
    rgb = rng.integers(0, 256, (6, 7, 3), dtype=np.uint8)
    ghcheck.write_ppm(s("im.ppm"), rgb)
    ghcheck.convert(s("im.ppm"), "-type", "TrueColor", "BMP3:" + s("im.bmp"))
    im_file = read(s("im.bmp"))
    check(struct.unpack_from("<H", im_file, 28)[0] == 24, "ImageMagick did not write 24 bits")
    with open(s("im.dib"), "wb") as f:
        f.write(im_file[14:])
    for option, path in (("--dib", s("im.dib")), ("--bitmap", s("im.bmp"))):
        result = run_text("clip-paste", s("obj.rec"), option, path, s("im.rec"))
        check(result.returncode == 0 and
              result.stdout.strip().split("\n") == ["size=7x6 empty=0", "layer 7 6 0 0 0 0 deformed=0 Objekt 1"],
              f"pasting the ImageMagick picture {option}: {result.stdout.strip()} {result.stderr.strip()}")
        layer = ghcheck.picture_export(s, None, s("im.rec"), "im.pam", "--layer", "2")
        check(np.array_equal(layer[..., :3], rgb) and (layer[..., 3] == 255).all(),
              f"the pasted ImageMagick picture ({option}) is not its pixels with alpha 255")

    # Hostile blocks and DIBs: refused with exit 1, size 0 x 0, no report.
    good = read(s("obj.blk"))
    deformed = read(s("deformed.blk"))

    def patched(data, offset, fmt, *values):
        data = bytearray(data)
        struct.pack_into(fmt, data, offset, *values)
        return bytes(data)

    hostile_blocks = {
        "empty": b"",
        "159 bytes": good[:159],
        "width 0": patched(good, 0, "<I", 0),
        "height 0": patched(good, 4, "<I", 0),
        "negative width": patched(good, 0, "<I", 0x80000000),
        "size past the cap": patched(good, 0, "<II", 0x10000, 0x10001),
        "pixels wrapping 32 bits": patched(good, 0, "<II", 0x40000001, 4),
        "one pixel byte short": good[:-1],
        "header claims more rows": patched(good, 4, "<I", 5),
        "flag with base width 0": patched(deformed, 84, "<I", 0),
        "flag with base height 0": patched(deformed, 88, "<I", 0),
        "base one byte short": deformed[:-1],
        "base past the cap": patched(deformed, 84, "<II", 0x20000, 0x20000),
        "flag on a plain block": patched(good, 80, "<III", 1, 2, 2),
    }
    solid = bytes(np.full((3, 4, 3), 200, np.uint8).tobytes())

    def dib(width=4, height=3, bits=24, compression=0, colours=0, header=40, planes=1, table=None, masks=b""):
        stride = (width * bits + 31) // 32 * 4
        entries = table if table is not None else ((colours or (1 << bits)) if bits <= 8 else colours)
        rows = bytes((i * 7) & 0xFF for i in range(stride * abs(height)))
        head = struct.pack("<IiiHHIIiiII", header, width, height, planes, bits, compression, 0, 0, 0, colours, 0)
        return head + bytes(max(header - 40, 0)) + masks + bytes(4 * entries) + rows

    sound_dib = dib()
    hostile_dibs = {
        "39 bytes": sound_dib[:39],
        "header size 39": patched(sound_dib, 0, "<I", 39),
        "header size past the block": patched(sound_dib, 0, "<I", len(sound_dib) + 1),
        "width 0": patched(sound_dib, 4, "<i", 0),
        "negative width": patched(sound_dib, 4, "<i", -4),
        "height 0": patched(sound_dib, 8, "<i", 0),
        "height -2^31": patched(sound_dib, 8, "<i", -2 ** 31),
        "two planes": patched(sound_dib, 12, "<H", 2),
        "bit count 3": patched(sound_dib, 14, "<H", 3),
        "bit count 64": patched(sound_dib, 14, "<H", 64),
        "RLE8": dib(bits=8, compression=1),
        "RLE4": dib(bits=4, compression=2),
        "bit fields at 24 bits": patched(sound_dib, 16, "<I", 3),
        "JPEG compression": patched(sound_dib, 16, "<I", 4),
        "257 colours": dib(bits=24, colours=257, table=257),
        "colour count 2^32-1": dib(bits=8, colours=0xFFFFFFFF, table=256),
        "one row byte short": sound_dib[:-1],
        "colour table cut": dib(bits=8)[:40 + 100],
        "masks cut": dib(bits=16, compression=3, masks=struct.pack("<III", 0xF800, 0x7E0, 0x1F))[:46],
        "rows past the cap": patched(sound_dib, 4, "<ii", 0x20000, 0x20000),
        "huge rows": patched(sound_dib, 4, "<ii", 0x7FFFFFFF, 0x7FFFFFFF),
    }
    cases = [("block", name, data, "--block") for name, data in hostile_blocks.items()]
    cases += [("dib", name, data, "--dib") for name, data in hostile_dibs.items()]
    for i, (_, _, data, _) in enumerate(cases):
        with open(s(f"hostile-{i}"), "wb") as f:
            f.write(data)
    results = ghcheck.run_all(
        [("clip-paste", s("obj.rec"), option, s(f"hostile-{i}"), s(f"never-{i}.rec"))
         for i, (_, _, _, option) in enumerate(cases)], text=True, timeout=60)
    for (kind, name, data, _), result in zip(cases, results):
        tag = f"hostile {kind} '{name}'"
        check(result.returncode == 1 and result.stdout.strip().split("\n") == ["size=0x0 empty=1", "layer none"],
              f"{tag}: exit {result.returncode}, {result.stdout.strip()!r}")
        clean(result, tag)

    # A cut while another program holds the clipboard still cuts (undoably)
    # and answers that the copy failed; without it both succeed.
    for held, want in ((True, ["copy=0", "cut=1"]), (False, ["copy=1", "cut=1"])):
        options = ["--held"] if held else []
        out = ghcheck.output("clip-copy", s("obj.rec"), s("cut.blk"), "--cut", s("cut.rec"), *options).split()
        check(out == want, f"cut {'while held' if held else 'free'}: {out}")
        head, _ = ghcheck.picture_info(s("cut.rec"), None)
        check(head[2] == 1, f"the cut picture still has {head[2]} layers")
        check(len(read(s("cut.blk"))) == (0 if held else HEADER + 80), "the block after the cut")
    out = ghcheck.output("clip-copy", s("obj.rec"), s("held.blk"), "--held").split()
    check(out == ["copy=0"] and read(s("held.blk")) == b"", f"copying while held: {out}")

    text = "Grüße, 42 % \"zitiert\""
    check(ghcheck.output("clip-text", text) == text + "\n", "clip-text does not give the text back")

ghcheck.finish()
