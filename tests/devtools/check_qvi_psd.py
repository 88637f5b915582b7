"""The layered formats through ghtool encode, decode and image-info: PSDs from
ImageMagick (raw, RLE, grey, named and offset layers, one record patched to
opacity 128, "mul " and hidden) read with the layers, boxes and names PIL
reports and the pixels that went in; script-made indexed and bitmap documents
read through their palette and as black and white; a version 2 header is
refused; PSDs we write show the same layers in PIL and a merged image equal
to the colour mix computed here; a QVI laid out here from the record table
reads back as written and our writer gives the same bytes."""
import struct

import numpy as np
from PIL import Image

import ghcheck
from ghcheck import check


def info(path):
    out = ghcheck.run("image-info", path, text=True).stdout.splitlines()
    result = int(out[0].split()[0].split("=")[1]) if out else -1
    layers = []
    for line in out:
        if line.startswith("layer "):
            head, name = line.split(" name=", 1)
            f = head.split()
            x, y = map(int, f[2].split(","))
            w, h = map(int, f[3].split("x"))
            fields = dict(v.split("=") for v in f[4:])
            layers.append(dict(x=x, y=y, w=w, h=h, name=name, visible=int(fields["visible"]),
                               transparency=int(fields["transparency"]), mix=int(fields["mix"])))
    return result, layers


def layer_pixels(tmp, path, n):
    out = tmp(f"layer{n}.pam")
    if not ghcheck.succeeded(ghcheck.run("decode", path, out, "--layer", n)):
        return None
    return ghcheck.read_pnm(out)


def pil_layers(path):
    with Image.open(path) as im:
        return [(name, bbox) for name, _mode, bbox, _tile in im.layers]


def check_boxes(path, layers):
    """Our objects (layers 1 ...) against PIL's records, bottom record as the background."""
    pil = pil_layers(path)
    check(len(pil) == len(layers), f"{path}: {len(layers)} layers, PIL {len(pil)}")
    for ours, (name, (x0, y0, x1, y1)) in zip(layers, pil):
        check((ours["x"], ours["y"], ours["w"], ours["h"]) == (x0, y0, x1 - x0, y1 - y0),
              f"{path}: box of {name}: ours {ours}, PIL {(x0, y0, x1, y1)}")
        check(ours["name"] == name, f"{path}: name {ours['name']!r}, PIL {name!r}")


def check_imagemagick(tmp, rng):
    bg = rng.integers(0, 256, (6, 8, 3), dtype=np.uint8)
    bottom = np.concatenate([rng.integers(0, 256, (6, 8, 3)), np.full((6, 8, 1), 255)], axis=2).astype(np.uint8)
    top = rng.integers(0, 256, (2, 3, 4), dtype=np.uint8)
    top[..., 3] = rng.integers(1, 256, (2, 3))
    ghcheck.write_ppm(tmp("bg.ppm"), bg)
    ghcheck.write_pam(tmp("bottom.pam"), bottom)
    ghcheck.write_pam(tmp("top.pam"), top)
    for name, options in (("raw", ["-compress", "None"]), ("rle", ["-compress", "RLE"]),
                          ("grey", ["-colorspace", "Gray", "-alpha", "off", "-compress", "RLE"])):
        path = tmp(name + ".psd")
        kind = [] if name == "grey" else ["-type", "TrueColorAlpha"]
        ghcheck.tool(ghcheck.IM, tmp("bg.ppm"), "-label", "Unten", tmp("bottom.pam"), "-label", "Oben",
                     "(", tmp("top.pam"), "-repage", "+4+3", ")", *kind, *options, "-depth", "8", "-endian", "MSB",
                     path)
        result, layers = info(path)
        if not check(result == 0 and len(layers) == 2, f"{name}: result {result}, layers {layers}"):
            continue
        check_boxes(path, layers)
        if name == "grey":
            wanted = [ghcheck.im_pixels(path + f"[{i}]", "rgba") for i in (1, 2)]
        else:
            wanted = [bottom, top]
        for i, want in enumerate(wanted):
            got = layer_pixels(tmp, path, i)
            if got is not None:
                check(got.shape == want.shape and (got == want).all(), f"{name}: layer {i} pixels")
        # The top record patched: opacity 128, "mul ", hidden.
        data = bytearray(open(path, "rb").read())
        keys = [i for i in range(len(data) - 8) if data[i:i + 8] == b"8BIMnorm"]
        if not check(len(keys) == 2, f"{name}: {len(keys)} blend keys"):
            continue
        k = keys[1]
        data[k + 4:k + 8] = b"mul "
        data[k + 8] = 128
        data[k + 10] |= 2
        open(tmp("patched.psd"), "wb").write(bytes(data))
        result, patched = info(tmp("patched.psd"))
        check(result == 0 and (patched[1]["transparency"], patched[1]["mix"], patched[1]["visible"]) == (50, 3, 0),
              f"{name}: patched layer {patched}")


def psd(mode, width, height, channels, colour_data, merged, depth=8, version=1):
    head = b"8BPS" + struct.pack(">H6xHIIHH", version, channels, height, width, depth, mode)
    return head + struct.pack(">I", len(colour_data)) + colour_data + struct.pack(">II", 0, 0) + merged


def check_script_made(tmp, rng):
    palette = rng.integers(0, 256, (256, 3), dtype=np.uint8)
    index = rng.integers(0, 256, (5, 7), dtype=np.uint8)
    open(tmp("indexed.psd"), "wb").write(
        psd(2, 7, 5, 1, palette.T.tobytes(), b"\0\0" + index.tobytes()))
    got = layer_pixels(tmp, tmp("indexed.psd"), 0)
    if got is not None:
        check((got[..., :3] == palette[index]).all() and (got[..., 3] == 255).all(), "indexed merged image")
    bits = rng.integers(0, 2, (4, 11), dtype=np.uint8)
    packed = np.packbits(bits, axis=1)
    open(tmp("bitmap.psd"), "wb").write(psd(0, 11, 4, 1, b"", b"\0\0" + packed.tobytes(), depth=1))
    got = layer_pixels(tmp, tmp("bitmap.psd"), 0)
    if got is not None:
        want = np.where(bits[..., None] == 1, 0, 255).repeat(3, axis=2)
        check((got[..., :3] == want).all(), "bitmap merged image")
    open(tmp("v2.psd"), "wb").write(psd(3, 2, 2, 3, b"", b"\0\0" + bytes(12), version=2))
    check(info(tmp("v2.psd"))[0] == 15, "a version 2 header is not refused with 15")


def colour_mix(code, t, lower, upper):
    l = lower[..., :3].astype(np.int64)
    u = upper[..., :3].astype(np.int64)
    m = u if code == 0 else l * u // 255
    a = upper[..., 3].astype(np.int64)
    a2 = np.where(a >= 128, a + 1, a)
    f = t * 256 // 100
    h = 255 - (((255 - f) * a2) >> 8)
    return (m * 256 + (l - m) * h[..., None]) >> 8


def check_written(tmp, rng):
    canvas = rng.integers(0, 256, (6, 9, 3), dtype=np.uint8)
    ghcheck.write_ppm(tmp("canvas.ppm"), canvas)
    # PIL reads layer rectangles as unsigned: no negative positions here.
    objects = [(rng.integers(0, 256, (3, 4, 4), dtype=np.uint8), (1, 1)),
               (rng.integers(0, 256, (4, 3, 4), dtype=np.uint8), (7, 3))]
    for i, (pixels, _) in enumerate(objects):
        ghcheck.write_pam(tmp(f"o{i}.pam"), pixels)
    for compression in ("0", "1"):
        out = tmp(f"ours{compression}.psd")
        r = ghcheck.run("encode", tmp("canvas.ppm"), out, "--format", "psd", "--param", f"Compression={compression}",
                        "--object", f"{tmp('o0.pam')}@1,1", "--object", f"{tmp('o1.pam')}@7,3",
                        "--name", "1", "Links", "--mix", "1", "3", "--transparency", "1", "30",
                        "--name", "2", "Rechts", "--hidden", "2")
        if not ghcheck.succeeded(r):
            continue
        result, layers = info(out)
        check(result == 0 and [l["name"] for l in layers][1:] == ["Links", "Rechts"], f"read back {layers}")
        check((layers[1]["transparency"], layers[1]["mix"], layers[2]["visible"]) == (30, 3, 0), f"{layers}")
        with Image.open(out) as im:
            # PIL keeps the zero bytes that pad a name to the record's length.
            names = [(name.rstrip("\0"), bbox) for name, _m, bbox, _t in im.layers]
            check(names == [(layers[0]["name"], (0, 0, 9, 6)), ("Links", (1, 1, 5, 4)), ("Rechts", (7, 3, 10, 7))],
                  f"Compression={compression}: PIL layers {names}")
            merged = np.array(im.convert("RGB"))
        want = canvas.astype(np.int64)
        for (pixels, (x, y)), (code, t) in zip(objects, ((3, 30), (0, 0))):
            h, w = pixels.shape[:2]
            x0, y0, x1, y1 = max(x, 0), max(y, 0), min(x + w, 9), min(y + h, 6)
            want[y0:y1, x0:x1] = colour_mix(code, t, want[y0:y1, x0:x1], pixels[y0 - y:y1 - y, x0 - x:x1 - x])
        check((merged == want).all(), f"Compression={compression}: merged image differs from the colour mix")


def qvi(magic, width, height, background, blocks):
    out = magic + struct.pack(">HHHHB", width, height, 72, 72, 24) + background.tobytes()
    for pixels, x, y, transparency, mix, hidden, name in blocks:
        h, w = pixels.shape[:2]
        out += struct.pack(">BHHhhBBB", 1, w, h, x, y, transparency, mix, hidden)
        out += name[:64].ljust(64, b"\0") + pixels.tobytes()
    return out + b"\0"


def check_qvi(tmp, rng):
    background = rng.integers(0, 256, (5, 6, 4), dtype=np.uint8)
    name = bytes(range(65, 65 + 26)) * 3
    blocks = [(rng.integers(0, 256, (2, 3, 4), dtype=np.uint8), -4, -1, 40, 3, 1, b"Versteckt"),
              (rng.integers(0, 256, (3, 2, 4), dtype=np.uint8), 3, 2, 0, 5, 0, name[:70])]
    open(tmp("script.qvi"), "wb").write(qvi(b"QVIF", 6, 5, background, blocks))
    result, layers = info(tmp("script.qvi"))
    want = [dict(x=0, y=0, w=6, h=5, name="", visible=0, transparency=0, mix=0),
            dict(x=-4, y=-1, w=3, h=2, name="Versteckt", visible=0, transparency=40, mix=3),
            dict(x=3, y=2, w=2, h=3, name=name[:64].decode(), visible=1, transparency=0, mix=5)]
    check(result == 0 and layers == want, f"script QVI read as {layers}")
    opaque = background.copy()
    opaque[..., 3] = 255
    # As BGRA in the file; decode gives RGBA.
    for i, pixels in enumerate([opaque] + [b[0] for b in blocks]):
        got = layer_pixels(tmp, tmp("script.qvi"), i)
        if got is not None:
            check((got == pixels[..., [2, 1, 0, 3]]).all(), f"QVI layer {i} pixels")
    # Our writer on the same picture: the script's bytes with "QVID" and an opaque background.
    ghcheck.write_pam(tmp("bg.pam"), opaque[..., [2, 1, 0, 3]])
    for i, b in enumerate(blocks):
        ghcheck.write_pam(tmp(f"q{i}.pam"), b[0][..., [2, 1, 0, 3]])
    r = ghcheck.run("encode", tmp("bg.pam"), tmp("ours.qvi"), "--format", "qvi", "--resolution", "72,72",
                    "--object", f"{tmp('q0.pam')}@-4,-1", "--object", f"{tmp('q1.pam')}@3,2",
                    "--name", "1", "Versteckt", "--hidden", "1", "--transparency", "1", "40", "--mix", "1", "3",
                    "--name", "2", name[:70].decode(), "--mix", "2", "5")
    if ghcheck.succeeded(r):
        check(open(tmp("ours.qvi"), "rb").read() == qvi(b"QVID", 6, 5, opaque, blocks), "our QVI bytes differ")
        check(info(tmp("ours.qvi")) == (0, want), "our QVI reads back otherwise")


def main():
    rng = np.random.default_rng(40)
    with ghcheck.scratch() as tmp:
        check_imagemagick(tmp, rng)
        check_script_made(tmp, rng)
        check_written(tmp, rng)
        check_qvi(tmp, rng)


main()
ghcheck.finish()
