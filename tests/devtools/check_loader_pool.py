"""ghtool formats, loader-for and image-info against the format table typed
out here on its own: the 18 rows, the extension cases, a claimed extension
that keeps its loader whatever the content (pictures made by ImageMagick),
an unrecognised file, and the stream answers 30 and 20."""
import ghcheck
from ghcheck import check

# id, tag, name, extensions, base, save, layers, alpha, decode?, options?, decode set, encode set
TABLE = [
    (1, "bmp", "Windows Bitmap", "bmp;dib;rle", "stream", 1, 0, 1, 1, 1, "DecodeAlpha=0", "EncodeAlpha=0"),
    (2, "wmf", "Windows Metafile", "wmf;emf", "kit3", 0, 0, 0, 0, 0, "-", "-"),
    (3, "ico", "Windows Icon", "ico", "kit2", 1, 0, 0, 0, 0, "-", "-"),
    (4, "gif", "CompuServe GIF", "gif", "kit1", 1, 0, 0, 0, 1, "-", "Compression=1"),
    (5, "jpg", "JPEG Image", "jpg;jpe;jpeg;jfif", "stream", 1, 0, 0, 0, 1, "-",
     "HoldExif=1 Progressive=0 Quality=75"),
    (6, "kvb", "Kavro Bitmap", "kvb", "stream", 1, 0, 0, 0, 0, "-", "HoldExif=1 Progressive=0 Quality=95"),
    (7, "qvi", "Kavro Glimmerhaus Image", "qvi", "stream", 1, 1, 1, 0, 0, "-", "-"),
    (8, "pcd", "Kodak Photo CD", "pcd", "file", 0, 0, 0, 1, 0, "LimitResolution=0 Resolution=3", "-"),
    (9, "pcx", "ZSoft Paintbrush", "pcx", "stream", 1, 0, 0, 0, 0, "-", "-"),
    (10, "png", "Portable Network Graphics", "png", "file", 1, 0, 0, 0, 0, "-", "-"),
    (11, "ppm", "Portable Pixmap", "ppm", "stream", 1, 0, 0, 0, 1, "-", "BinaryEncoding=1"),
    (12, "pgm", "Portable Greymap", "pgm", "stream", 1, 0, 0, 0, 1, "-", "BinaryEncoding=1"),
    (13, "pbm", "Portable Bitmap", "pbm", "stream", 0, 0, 0, 0, 1, "-", "-"),
    (14, "psd", "Adobe Photoshop", "psd", "stream", 1, 1, 1, 0, 1, "-", "Compression=0"),
    (15, "ras", "Sun Rasterfile", "ras;rast;sun", "stream", 1, 0, 0, 0, 0, "-", "-"),
    (16, "lbm", "Amiga Interchange Format", "lbm;iff", "stream", 0, 0, 0, 0, 0, "-", "-"),
    (17, "tga", "Truevision (Targa)", "tga", "stream", 1, 0, 0, 0, 1, "-", "Compression=0"),
    (18, "tif", "Tagged Image File Format", "tif;tiff", "file", 1, 0, 0, 0, 1, "-", "Compression=0"),
]


def expected_line(row):
    id_, tag, name, exts, base, save, layers, alpha, dec, opt, dset, eset = row
    flags = f"load=1 save={save} layers={layers} alpha={alpha} decode-params={dec} encode-params={opt}"
    return "\t".join([str(id_), tag, name, exts, base, flags, dset, eset])


lines = ghcheck.output("formats").splitlines()
check(len(lines) == 18, f"formats printed {len(lines)} lines, not 18")
for row, line in zip(TABLE, lines):
    check(line == expected_line(row), f"format {row[0]}: {line!r} != {expected_line(row)!r}")

LOADER_FOR = {
    "holiday.JPEG": "5", "holiday.jpeg.bak": "none", "a.rle": "1", "a.dib": "1", "a.sun": "15",
    "a.rast": "15", "a.iff": "16", "a.emf": "2", "a.wmf": "2", "a.Tiff": "18", "noextension": "none",
    "folder.png/noextension": "none", "a.xyz": "none",
}
for name, result in zip(LOADER_FOR, ghcheck.run_all([("loader-for", n) for n in LOADER_FOR], text=True)):
    if ghcheck.succeeded(result):
        check(result.stdout.strip() == LOADER_FOR[name],
              f"loader-for {name}: {result.stdout.strip()} != {LOADER_FOR[name]}")


def info(*args):
    result = ghcheck.run("image-info", *args, text=True)
    return result.returncode, result.stdout.strip()


with ghcheck.scratch() as tmp:
    # Real pictures of other formats under claimed extensions: the claimant
    # decides (a shell answers 5, "cannot open"; the BMP loader 13, "not this
    # format"), no other loader is asked.
    ghcheck.convert("-size", "3x2", "xc:red", "png:" + tmp("png-as.bmp"))
    ghcheck.convert("-size", "3x2", "xc:red", "bmp:" + tmp("bmp-as.png"))
    ghcheck.convert("-size", "3x2", "xc:red", "gif:" + tmp("gif-as.jpeg"))
    with open(tmp("noise"), "wb") as f:
        f.write(bytes(range(256)) * 4)
    cases = [
        ((tmp("png-as.bmp"),), 1, "result=13 format=1"),
        ((tmp("bmp-as.png"),), 1, "result=5 format=10"),
        ((tmp("gif-as.jpeg"),), 1, "result=5 format=5"),
        ((tmp("noise"),), 1, "result=30 format=0"),
        ((tmp("missing.xyz"),), 1, "result=1 format=0"),
        ((tmp("noise"), "--format", "png"), 1, "result=20 format=0"),
        ((tmp("noise"), "--format", "0"), 1, "result=30 format=0"),
        ((tmp("noise"), "--format", "19"), 1, "result=30 format=0"),
        ((tmp("noise"), "--format", "none"), 1, "result=30 format=0"),
        ((tmp("noise"), "--format", "bmp"), 1, "result=13 format=1"),
        ((tmp("noise"), "--format", "kvb", "--preview", "10x10"), 1, "result=5 format=6"),
        ((tmp("missing"), "--format", "bmp"), 1, "result=1 format=0"),
    ]
    for args, code, out in cases:
        got_code, got = info(*args)
        check((got_code, got) == (code, out), f"image-info {' '.join(args)}: {got_code} {got!r} != {code} {out!r}")
    bad = ghcheck.run("image-info", tmp("noise"), "--format", "xyz")
    check(bad.returncode == 1 and b"unknown format" in bad.stderr, "image-info --format xyz is not refused")

ghcheck.finish()
