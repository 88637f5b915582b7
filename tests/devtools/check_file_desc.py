"""ghtool file-desc: the image browser's list entries with TZ fixed. Size
texts by file size, date texts against Python's strftime of the modification
time, media texts and depths of JPEG and BMP files against their makers,
the description of a descript.ion line, the information text with the EXIF
lines that exiftool wrote, the thumbnail against image-info's preview, its
drawing, the sort order against a transcription of the rules, a path that
does not exist and the editor entry."""
import os
import re
import struct
import time

import ghcheck
from ghcheck import check

EXIFTOOL = "/usr/bin/exiftool"
os.environ["TZ"] = "Asia/Tokyo"
time.tzset()


def entries(out):
    found = {}
    for m in re.finditer(r'^entry (\S+) (.*)$', out, re.M):
        fields = dict(re.findall(r'(\w+)=("(?:[^"\\]|\\.)*"|\S+)', m.group(2)))
        found[m.group(1)] = {k: v.strip('"') for k, v in fields.items()}
    infos = re.findall(r'^infotext "(.*)"$', out, re.M)
    return found, infos


def bmp(path, bits):
    colours = 1 << bits
    stride = ((8 * bits + 31) // 32) * 4
    palette = b"".join(bytes([i * 255 // (colours - 1)] * 3 + [0]) for i in range(colours))
    body = bytes(stride * 4)
    offset = 14 + 40 + len(palette)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset) +
                struct.pack("<IiiHHIIiiII", 40, 8, 4, 1, bits, 0, len(body), 2835, 2835, colours, 0) + palette + body)


def main():
    with ghcheck.scratch() as tmp:
        sizes = [0, 1, 1023, 1024, 2047, 2048]
        for n in sizes:
            open(tmp(f"f{n}.bin"), "wb").write(b"x" * n)
        os.mkdir(tmp("sub"))
        ghcheck.convert("-size", "64x48", "plasma:fractal", "-seed", "2", "-density", "300", "-units",
                        "PixelsPerInch", tmp("a.jpg"))
        ghcheck.tool(EXIFTOOL, "-q", "-overwrite_original", "-Make=Kameramacher", "-Model=Modell 7",
                     "-Artist=", "-ExifIFD:Flash#=0", tmp("a.jpg"))
        for bits in (1, 4, 8):
            bmp(tmp(f"d{bits}.bmp"), bits)
        with open(tmp("descript.ion"), "w") as f:
            f.write("a.jpg Ein Bild vom Meer\n")
        names = [f"f{n}.bin" for n in sizes] + ["sub", "a.jpg", "d1.bmp", "d4.bmp", "d8.bmp", "missing.png"]
        out = ghcheck.output("file-desc", *[tmp(n) for n in names], "--descript")
        found, _ = entries(out)
        for n, text in zip(sizes, ["0 KB", "1 KB", "1 KB", "1 KB", "1 KB", "2 KB"]):
            e = found.get(f"f{n}.bin", {})
            check(e.get("size") == text, f"{n} bytes: {e.get('size')}")
            want = time.strftime("%d.%m.%Y %H:%M", time.localtime(os.path.getmtime(tmp(f"f{n}.bin"))))
            check(e.get("date") == want, f"{n} bytes: date {e.get('date')} against {want}")
        check(found.get("sub", {}).get("size") == "" and found["sub"].get("folder") == "1", f"folder: {found.get('sub')}")
        a = found.get("a.jpg", {})
        check(a.get("media") == "64x48x16M JPEG Image" and a.get("jpeg") == "1", f"JPEG media: {a}")
        check(a.get("descr") == "Ein Bild vom Meer", f"description: {a.get('descr')}")
        for bits, depth in ((1, "2"), (4, "16"), (8, "256")):
            media = found.get(f"d{bits}.bmp", {}).get("media", "")
            check(media.startswith(f"8x4x{depth} "), f"{bits}-bit BMP: {media}")
        gone = found.get("missing.png", {})
        check(gone.get("date") == "" and gone.get("size") == "" and gone.get("info") == "0", f"missing: {gone}")

        # The information text, with the EXIF lines after the thumbnail.
        out = ghcheck.output("file-desc", tmp("a.jpg"), "--descript", "--thumb", "80,60", tmp("t.ppm"),
                             "--draw", "0,0,200,150", "--media", tmp("d.ppm"))
        _, infos = entries(out)
        lines = infos[0].split("\\n") if infos else []
        check(lines[:5] == ["a.jpg", f"{os.path.getsize(tmp('a.jpg')) >> 10} KB", "64x48x16M JPEG Image",
                            "300.00; 300.00 dpi", "Ein Bild vom Meer"] and lines[5:6] == [""],
              f"information text: {lines}")
        exif = ghcheck.output("exif", tmp("a.jpg"))
        check(lines[6:] == ["Make: Kameramacher", "Model: Modell 7", "Flash: Flash did not fire"],
              f"EXIF lines: {lines[6:]} of {exif!r}")
        check(not any(l.startswith("Artist") for l in lines), f"an empty Artist shows: {lines}")
        m = re.search(r"thumb=(\d) preview=(\d+),(\d+)", out)
        check(m is not None and m.group(1) == "1", f"thumbnail: {out[:200]}")
        ghcheck.output("image-info", tmp("a.jpg"), "--preview", "80x60", "--preview-out", tmp("p.ppm"))
        thumb = ghcheck.read_pnm(tmp("t.ppm"))
        preview = ghcheck.read_pnm(tmp("p.ppm"))
        ph, pw = preview.shape[:2]
        check(thumb.shape[:2] == (60, 80) and (thumb[:ph, :pw] == preview).all(),
              f"the section holds image-info's preview: {thumb.shape} {preview.shape}")
        # Centred 12 pixels lower for the caption, framed one pixel outside.
        drawn = ghcheck.read_pnm(tmp("d.ppm"))
        x, y = (200 - pw) // 2, 12 + (150 - 12 - ph) // 2
        check((drawn[y:y + ph, x:x + pw] == preview).all(), "the preview is drawn centred below the caption")
        check((drawn[y - 1, x - 1:x + pw + 1] == 0).all() and (drawn[y - 1:y + ph, x - 1] == 0).all(),
              "black top and left frame lines")
        check((drawn[y + ph, x - 1:x + pw] == 255).all() and (drawn[y:y + ph + 1, x + pw] == 255).all(),
              "white bottom and right frame lines")

        # The sort order: "..", a folder and three files.
        open(tmp("b.txt"), "wb").write(b"y" * 5000)
        os.utime(tmp("b.txt"), (1000000, 1000000))
        order = [tmp("sub"), tmp("sub"), tmp("a.jpg"), tmp("b.txt"), tmp("f1.bin")]
        rows = [("..", True, 0, os.path.getmtime(tmp("sub")), ""), ("sub", True, 0, os.path.getmtime(tmp("sub")), ""),
                ("a.jpg", False, os.path.getsize(tmp("a.jpg")), os.path.getmtime(tmp("a.jpg")), "ein bild vom meer"),
                ("b.txt", False, 5000, 1000000, ""), ("f1.bin", False, 1, os.path.getmtime(tmp("f1.bin")), "")]

        def expected(i, j, key, reverse):
            a, b = rows[i], rows[j]
            if a[0] == "..":
                return -1
            if a[1] != b[1]:
                r = -1 if a[1] else 1
            else:
                va, vb = {1: (a[0].lower(), b[0].lower()), 2: (a[2], b[2]), 4: (a[3], b[3]),
                          6: (0, 0), 10: (a[4], b[4])}[key]
                if key == 6 and a[0] == "a.jpg":
                    va = 64
                if key == 6 and b[0] == "a.jpg":
                    vb = 64
                r = 1 if va < vb else -1 if va > vb else 0
            return -r if reverse else r

        for key in (1, 2, 4, 6, 10):
            for reverse in (False, True):
                args = ["file-desc", *order, "--name", "0", "..", "--descript", "--compare", str(key)]
                out = ghcheck.output(*(args + (["--reverse"] if reverse else [])))
                got = {(int(i), int(j)): int(r) for i, j, r in re.findall(r"^compare (\d+) (\d+) (-?\d+)$", out, re.M)}
                bad = [(i, j, r, expected(i, j, key, reverse)) for (i, j), r in got.items()
                       if r != expected(i, j, key, reverse)]
                check(len(got) == 20 and not bad, f"key {key} reverse {reverse}: {bad}")

        # Counts beyond 32 bits: a sparse file of 3 TiB where the file system allows one.
        with open(tmp("sparse.bin"), "wb") as f:
            try:
                f.truncate(3 << 40)
                sparse = True
            except OSError:
                sparse = False
        if sparse:
            found, _ = entries(ghcheck.output("file-desc", tmp("sparse.bin")))
            check(found.get("sparse.bin", {}).get("size") == "3221225472 KB", f"3 TiB: {found.get('sparse.bin')}")

        out = ghcheck.output("file-desc", "--editor", tmp("a.jpg"))
        _, infos = entries(out)
        check(infos and infos[-1].startswith("a.jpg\\n [ Geöffnet ]"), f"editor entry: {infos}")


main()
ghcheck.finish()
