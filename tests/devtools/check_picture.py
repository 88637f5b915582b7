"""ghtool's layer and picture records against a struct reader written from
the record layouts (not from the code), ImageMagick's composite for the
flattened picture, and the exported layer and selection against their
sources; truncated and patched records must be refused or read as the
layouts say."""
import os
import struct

import numpy as np

import ghcheck
from ghcheck import check, fail, output


class Reader:
    def __init__(self, data, pos=0):
        self.data, self.pos = data, pos

    def take(self, n):
        if self.pos + n > len(self.data):
            raise ValueError(f"short record at {self.pos} (+{n})")
        part = self.data[self.pos:self.pos + n]
        self.pos += n
        return part

    def unpack(self, fmt):
        return struct.unpack(fmt, self.take(struct.calcsize(fmt)))

    def pixmap(self):
        w, h = self.unpack(">ii")
        fmt, length = self.unpack("<hi")
        return {"w": w, "h": h, "format": fmt, "bytes": self.take(length)}


def read_layer(r):
    layer = {}
    layer["owner"], n = r.unpack("<II")
    layer["name"] = r.take(n).decode()
    layer["visible"], = r.unpack("<B")
    layer["x"], layer["y"] = r.unpack("<ii")
    layer["mix"], layer["transparency"] = r.unpack("<Bi")
    d = r.unpack("<2d8d9d9dB")
    layer["size"], layer["corners"] = d[0:2], [d[2 + 2 * i:4 + 2 * i] for i in range(4)]
    layer["matrix"], layer["inverse"], layer["valid"] = d[10:19], d[19:28], d[28]
    layer["image"] = r.pixmap()
    layer["has_base"], = r.unpack("<B")
    layer["base"] = r.pixmap() if layer["has_base"] == 1 else None
    return layer


def read_picture(data):
    r = Reader(data)
    count, active, modified = r.unpack("<iiB")
    bounds = r.unpack(">4i")
    mask = r.pixmap()
    layers = []
    for _ in range(count):
        kind, = r.unpack("<B")
        layers.append((kind, read_layer(r)))
    check(r.pos == len(data), f"picture record: {len(data) - r.pos} bytes after the last layer")
    return {"count": count, "active": active, "modified": modified, "bounds": bounds, "mask": mask,
            "layers": layers}


def bgra(rgba):
    return rgba[..., [2, 1, 0, 3]].tobytes()


def main():
    rng = np.random.default_rng(21)
    with ghcheck.scratch() as scratch:
        def image(name, h, w, alpha=True):
            px = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
            if not alpha:
                px[..., 3] = 255
            ghcheck.write_pam(scratch(name), px)
            return px

        # --- the layer record of one object -----------------------------------
        obj = image("obj.pam", 3, 5)
        output("layer-record", scratch("obj.pam"), "-7,12", "Zweig", scratch("layer.rec"))
        with open(scratch("layer.rec"), "rb") as f:
            data = f.read()
        r = Reader(data)
        layer = read_layer(r)
        check(r.pos == len(data), "layer-record: bytes after the record")
        check(layer["owner"] == 0, f"layer-record: owner field {layer['owner']}")
        check(layer["name"] == "Zweig" and layer["visible"] == 1 and (layer["x"], layer["y"]) == (-7, 12),
              f"layer-record: {layer['name']} {layer['visible']} {layer['x']},{layer['y']}")
        check(layer["mix"] == 0 and layer["transparency"] == 0, "layer-record: mix or transparency not 0")
        check(layer["size"] == (5.0, 3.0) and layer["corners"] == [(-7, 12), (-2, 12), (-2, 15), (-7, 15)],
              f"layer-record: quad {layer['size']} {layer['corners']}")
        check(layer["matrix"] == (1, 0, -7, 0, 1, 12, 0, 0, 1) and layer["inverse"] == (1, 0, 7, 0, 1, -12, 0, 0, 1)
              and layer["valid"] == 1, f"layer-record: matrices {layer['matrix']} {layer['inverse']}")
        img = layer["image"]
        check((img["w"], img["h"], img["format"]) == (5, 3, 32) and img["bytes"] == bgra(obj),
              "layer-record: the image is not the object's B, G, R, A bytes")
        check(layer["has_base"] == 0, "layer-record: base flag not 0")

        # --- a picture record with every kind of layer setting ----------------
        bg = image("bg.ppm", 9, 12, alpha=False)
        ghcheck.write_ppm(scratch("bg.ppm"), bg)
        objs = [image(f"o{i}.pam", 3 + i, 4, alpha=i != 2) for i in range(4)]
        mask = np.zeros((9, 12), np.uint8)
        mask[2:5, 3:10] = 200
        mask[6, 1] = 9
        ghcheck.write_pgm(scratch("mask.pgm"), mask)
        corners = [2.5, 1, 8, 0, 9, 6.5, 1, 5]
        output("picture-from", scratch("bg.ppm"), scratch("o0.pam") + "@1,1", scratch("o1.pam") + "@5,2",
               scratch("o2.pam") + "@-2,6", scratch("o3.pam") + "@9,-1",
               "--name", "1", "Blatt", "--mix", "1", "3", "--transparency", "1", "40",
               "--deform", "2", ",".join(map(str, corners)), "--hidden", "4", "--selection", scratch("mask.pgm"),
               "--active", "3", scratch("pic.rec"))
        with open(scratch("pic.rec"), "rb") as f:
            rec = f.read()
        pic = read_picture(rec)
        check((pic["count"], pic["active"], pic["modified"]) == (5, 3, 1),
              f"picture-from: count, active, modified {pic['count']} {pic['active']} {pic['modified']}")
        check(pic["bounds"] == (1, 2, 10, 7), f"picture-from: selection bounds {pic['bounds']}")
        check(pic["mask"]["bytes"] == mask.tobytes(), "picture-from: selection bytes differ from the mask")
        kinds = [k for k, _ in pic["layers"]]
        check(kinds == [1] * 5, f"picture-from: type bytes {kinds}")
        layers = [l for _, l in pic["layers"]]
        check(layers[0]["name"] == "Hintergrund" and layers[0]["image"]["bytes"] == bgra(
            np.dstack([bg[..., :3], np.full((9, 12), 255, np.uint8)])), "picture-from: background")
        check(all(l["owner"] == 0 for l in layers), "picture-from: an owner field is not 0")
        one = layers[1]
        check((one["name"], one["mix"], one["transparency"]) == ("Blatt", 3, 40),
              f"picture-from: layer 1 {one['name']} {one['mix']} {one['transparency']}")
        check([l["name"] for l in layers[2:]] == ["Objekt 2", "Objekt 3", "Objekt 4"],
              f"picture-from: names {[l['name'] for l in layers]}")
        two = layers[2]
        quad = [(corners[2 * i], corners[2 * i + 1]) for i in range(4)]
        check(two["has_base"] == 1 and two["base"]["bytes"] == bgra(objs[1]) and two["corners"] == quad,
              f"picture-from: deformed layer base {two['has_base']} corners {two['corners']}")
        check((two["x"], two["y"], two["image"]["w"], two["image"]["h"]) == (1, 0, 8, 6),
              f"picture-from: deformed layer at {two['x']},{two['y']} {two['image']['w']}x{two['image']['h']}")
        want = ghcheck.homography((0, 0, 4, 4), quad)
        got = np.array(two["matrix"])
        check(np.max(np.abs(got - want)) < 1e-9, f"picture-from: deformed matrix {got.tolist()}")
        check([l["visible"] for l in layers] == [1, 1, 1, 1, 0], "picture-from: visible flags")

        # picture-info agrees with the reader.
        info = [line.split("\t") for line in output("picture-info", scratch("pic.rec")).splitlines()]
        check(info[0] == ["picture", "12", "9", "5", "3", "1", "1", "2", "10", "7"], f"picture-info: {info[0]}")
        for i, (line, l) in enumerate(zip(info[1:], layers)):
            want_line = [str(i), str(l["x"]), str(l["y"]), str(l["image"]["w"]), str(l["image"]["h"]),
                         str(l["visible"]), str(l["mix"]), str(l["transparency"]), str(l["has_base"])]
            numbers = [float(v) for v in line[9:17]]
            check(line[:9] == want_line and numbers == [v for c in l["corners"] for v in c]
                  and line[17] == l["name"], f"picture-info layer {i}: {line}")

        # Round trip, byte for byte; every truncation and patched headers.
        output("picture-roundtrip", scratch("pic.rec"), scratch("again.rec"))
        with open(scratch("again.rec"), "rb") as f:
            check(f.read() == rec, "picture-roundtrip: the record changed")

        def variant(name, data):
            with open(scratch(name), "wb") as f:
                f.write(data)
            return scratch(name)

        # Every cut in the header, then a spread over the rest (the unit tests
        # read every truncation in-process).
        lengths = sorted(set(range(48)) | set(range(48, len(rec), 23)) | {len(rec) - 1})
        cuts = [variant(f"cut{n}.rec", rec[:n]) for n in lengths]
        results = ghcheck.run_all([("picture-roundtrip", p, p + ".out") for p in cuts])
        accepted = [n for n, r in zip(lengths, results) if r.returncode != 1]
        check(not accepted, f"picture-roundtrip accepted the record cut to {accepted[:5]} bytes")
        check(not any(os.path.exists(p + ".out") for p in cuts), "a refused record left an output file")
        second = 9 + 16 + 14 + 12 * 9 + 1 + 8 + len("Hintergrund") + 1 + 8 + 1 + 4 + 225 + 14 + 12 * 9 * 4 + 1
        check(rec[second] == 1, f"the second layer's type byte is at {second}")
        bad = [variant("zero.rec", struct.pack("<i", 0) + rec[4:]),
               variant("type2.rec", rec[:second] + b"\x02" + rec[second + 1:])]
        for path, r in zip(bad, ghcheck.run_all([("picture-roundtrip", p, p + ".out") for p in bad])):
            check(r.returncode == 1, f"picture-roundtrip accepted {os.path.basename(path)}")
        for active in (99, -1):
            path = variant(f"active{active}.rec", rec[:4] + struct.pack("<i", active) + rec[8:])
            first = output("picture-info", path).splitlines()[0].split("\t")
            check(first[4] == "0", f"active index {active} reads back as {first[4]}")

        # Exports: a layer and the selection equal their sources.
        output("picture-export", scratch("pic.rec"), scratch("l3.pam"), "--layer", "3")
        check(np.array_equal(ghcheck.read_pnm(scratch("l3.pam")), objs[2]), "picture-export --layer 3")
        output("picture-export", scratch("pic.rec"), scratch("sel.pgm"), "--selection")
        check(np.array_equal(ghcheck.read_pnm(scratch("sel.pgm")), mask), "picture-export --selection")
        output("picture-export", scratch("pic.rec"), scratch("bg.out.ppm"))
        check(np.array_equal(ghcheck.read_pnm(scratch("bg.out.ppm")), bg[..., :3]), "picture-export background")

        # Flatten of opaque normal-mode objects is ImageMagick's composite; the
        # hidden one is dropped.
        big = image("big.ppm", 40, 60, alpha=False)
        ghcheck.write_ppm(scratch("big.ppm"), big)
        places = [(3, 4), (50, 30), (-5, 20)]
        for i in range(4):
            image(f"f{i}.pam", 12 + i, 15, alpha=False)
        args = [scratch("big.ppm")] + [scratch(f"f{i}.pam") + f"@{x},{y}" for i, (x, y) in enumerate(places)]
        args += [scratch("f3.pam") + "@20,10", "--hidden", "4", scratch("flat.rec")]
        output("picture-from", *args)
        output("picture-export", scratch("flat.rec"), scratch("flat.ppm"), "--flatten")
        im = [scratch("big.ppm")]
        for i, (x, y) in enumerate(places):
            im += [scratch(f"f{i}.pam"), "-geometry", f"{x:+d}{y:+d}", "-composite"]
        ghcheck.convert(*im, "-depth", "8", scratch("flat-im.ppm"))
        same = np.array_equal(ghcheck.read_pnm(scratch("flat.ppm")), ghcheck.im_pixels(scratch("flat-im.ppm"), "rgb"))
        check(same, "picture-export --flatten differs from ImageMagick's composite")

        refusals = [("picture-from", scratch("big.ppm"), "--hidden", "9", scratch("no.rec")),
                    ("picture-from", scratch("big.ppm"), scratch("f0.pam") + "@1", scratch("no.rec")),
                    ("picture-export", scratch("pic.rec"), scratch("no.pam"), "--layer", "5"),
                    ("layer-record", scratch("obj.pam"), "1;2", "x", scratch("no.rec"))]
        for args, r in zip(refusals, ghcheck.run_all(refusals)):
            check(r.returncode != 0, f"{args[0]} accepted {args[1:]}")
        check(not os.path.exists(scratch("no.rec")) and not os.path.exists(scratch("no.pam")),
              "a refused command wrote its output")


main()
ghcheck.finish()
