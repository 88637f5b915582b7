"""ghtool's fonts and text against python3-freetype and dpkg: text-render
equals, pixel for pixel and in its metrics, the size, metric and drawing
rules transcribed below over FreeType on the file font-resolve names (OS/2
and head read with struct); font-metrics agrees for heights -8..-72 and 8..72
in the three Liberation faces; font-list is exactly the families of the
admitted packages' files plus the aliases, sorted, and no system font
configuration changes it; every file font-resolve names belongs to one of
the three packages; draw-text writes its page and answers."""
import glob
import os
import struct
import subprocess

import freetype
import numpy as np

import ghcheck
from ghcheck import check, output, succeeded

PACKAGES = ["fonts-liberation2", "fonts-dejavu-core", "fonts-comic-neue"]
ALIASES = ["Arial", "MS Sans Serif", "Times New Roman", "Courier New", "Arial Black",
           "Tahoma", "Verdana", "Comic Sans MS"]
TEXT = "Glimmerhaus Äpfel ß"


# --- the rules, from the font file ------------------------------------------

def sfnt_tables(path):
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack_from(">H", data, 4)[0]
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack_from(">4sIII", data, 12 + 16 * i)
        tables[tag.decode("latin-1")] = data[offset:offset + length]
    return tables


def font_units(path):
    t = sfnt_tables(path)
    upem = struct.unpack_from(">H", t["head"], 18)[0]
    win_ascent, win_descent = struct.unpack_from(">HH", t["OS/2"], 74)
    return upem, win_ascent, win_descent


def round_half_up(n, d):
    return (2 * n + d) // (2 * d)


def metrics(path, height):
    upem, wa, wd = font_units(path)
    if height == 0:
        height = -11
    ppem = -height if height < 0 else round_half_up(height * upem, wa + wd)
    ascent = round_half_up(wa * ppem, upem)
    descent = round_half_up(wd * ppem, upem)
    return ppem, ascent, descent, ascent + descent - ppem


def reference_render(path, height, text):
    """The blue channel of text drawn black on white into a bitmap of its extent."""
    ppem, ascent, descent, leading = metrics(path, height)
    face = freetype.Face(path)
    face.set_pixel_sizes(ppem, ppem)
    glyphs, pen = [], 0
    for ch in text:
        face.load_char(ch, freetype.FT_LOAD_DEFAULT | freetype.FT_LOAD_TARGET_NORMAL)
        slot = face.glyph
        advance = (slot.advance.x + 32) >> 6
        slot.render(freetype.FT_RENDER_MODE_NORMAL)
        bm = slot.bitmap
        cover = np.array(bm.buffer, np.uint32).reshape(bm.rows, bm.pitch)[:, :bm.width] if bm.rows else None
        glyphs.append((pen + slot.bitmap_left, ascent - slot.bitmap_top, cover))
        pen += advance
    h = ascent + descent
    img = np.full((h, pen), 255, np.uint32)
    for x, y, cover in glyphs:
        if cover is None:
            continue
        for r in range(cover.shape[0]):
            if not 0 <= y + r < h:
                continue
            for c in range(cover.shape[1]):
                a = cover[r, c]
                if a and 0 <= x + c < pen:
                    d = img[y + r, x + c]
                    img[y + r, x + c] = (0 * a + d * (255 - a) + 127) // 255
    return img.astype(np.uint8), f"extent={pen},{h} ascent={ascent} descent={descent} leading={leading}"


def resolve(face, *flags):
    lines = output("font-resolve", face, *flags).splitlines()
    return lines[0], lines[1]


# --- checks -------------------------------------------------------------------

def check_renders(scratch):
    for face, height in [("Arial", -24), ("Times New Roman", 30), ("Courier New", -13)]:
        path, _ = resolve(face)
        out = scratch(f"render{height}.pgm")
        result = ghcheck.run("text-render", face, height, TEXT, out)
        if not succeeded(result):
            continue
        want_pixels, want_line = reference_render(path, height, TEXT)
        got_line = result.stdout.decode().strip()
        check(got_line == want_line, f"{face} {height}: printed {got_line!r}, rules give {want_line!r}")
        got = ghcheck.read_pnm(out)
        if check(got.shape == want_pixels.shape, f"{face} {height}: size {got.shape} != {want_pixels.shape}"):
            differ = int(np.count_nonzero(got != want_pixels))
            check(differ == 0, f"{face} {height}: {differ} pixels differ from the FreeType transcription")


def check_metrics():
    heights = list(range(-8, -73, -1)) + list(range(8, 73))
    for face in ["Arial", "Times New Roman", "Courier New"]:
        path, _ = resolve(face)
        got = output("font-metrics", face, *heights).splitlines()
        want = []
        for height in heights:
            ppem, ascent, descent, leading = metrics(path, height)
            want.append(f"height={height} ppem={ppem} ascent={ascent} descent={descent} leading={leading}")
        for g, w in zip(got, want):
            check(g == w, f"{face}: {g!r}, rules give {w!r}")
        check(len(got) == len(want), f"{face}: {len(got)} metric lines for {len(want)} heights")


def package_files():
    files = {}
    for package in PACKAGES:
        listing = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True, check=True).stdout
        for line in listing.splitlines():
            if line.lower().endswith((".ttf", ".otf")):
                files[line] = package
    return files


def family(path):
    return freetype.Face(path).family_name.decode()


def check_font_list(scratch):
    admitted = package_files()
    want = sorted(set(map(family, admitted)) | set(ALIASES))
    got = output("font-list").splitlines()
    check(got == sorted(got), "font-list is not sorted")
    check(got == want, f"font-list {got} != families of the packages and the aliases {want}")
    for name in ALIASES:
        check(name in got, f"font-list lacks {name}")
    own = set(map(family, admitted))
    strangers = set()
    for path in glob.glob("/usr/share/fonts/**/*.[ot]tf", recursive=True):
        if path not in admitted:
            try:
                strangers.add(family(path))
            except freetype.FT_Exception:
                pass
    for name in sorted(strangers - own):
        check(name not in got, f"font-list holds {name}, a family of a file outside the packages")

    # A system configuration that admits every installed font changes nothing.
    conf = scratch("fonts.conf")
    with open(conf, "w") as f:
        f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n'
                "<fontconfig><dir>/usr/share/fonts</dir><dir>/usr/local/share/fonts</dir></fontconfig>\n")
    env = dict(os.environ, FONTCONFIG_FILE=conf)
    check(output("font-list", env=env).splitlines() == got, "font-list follows FONTCONFIG_FILE")


def check_resolve():
    admitted = package_files()
    faces = ALIASES + ["Liberation Sans", "liberation serif", "DejaVu Sans", "DejaVu Serif",
                       "DejaVu Sans Mono", "Comic Neue", "No Such Face", ""]
    calls = [("font-resolve", face, *flags) for face in faces
             for flags in [(), ("--bold",), ("--italic",), ("--bold", "--italic")]]
    results = ghcheck.run_all(calls)
    paths = set()
    for call, result in zip(calls, results):
        if succeeded(result):
            path = result.stdout.decode().splitlines()[0]
            paths.add(path)
            check(path in admitted, f"{call[1:]} resolves to {path}, not a file of {', '.join(PACKAGES)}")
    owners = subprocess.run(["dpkg", "-S", *sorted(paths)], capture_output=True, text=True).stdout
    for line in owners.splitlines():
        package, path = line.split(": ", 1)
        check(package in PACKAGES, f"dpkg -S: {path} belongs to {package}")
    check(len(owners.splitlines()) == len(paths), "dpkg -S does not know every resolved file")

    expected = [
        (("Arial",), "LiberationSans-Regular.ttf", "none"),
        (("Arial", "--bold", "--italic"), "LiberationSans-BoldItalic.ttf", "none"),
        (("arial", "--bold"), "LiberationSans-Bold.ttf", "none"),
        (("Arial Black",), "LiberationSans-Bold.ttf", "none"),
        (("MS Sans Serif",), "LiberationSans-Regular.ttf", "none"),
        (("Times New Roman", "--italic"), "LiberationSerif-Italic.ttf", "none"),
        (("Courier New", "--bold"), "LiberationMono-Bold.ttf", "none"),
        (("COURIER NEW",), "LiberationMono-Regular.ttf", "none"),
        (("Tahoma",), "DejaVuSans.ttf", "none"),
        (("Verdana", "--bold"), "DejaVuSans-Bold.ttf", "none"),
        (("DejaVu Sans", "--italic"), "DejaVuSans.ttf", "italic"),
        (("DejaVu Serif", "--bold", "--italic"), "DejaVuSerif-Bold.ttf", "italic"),
        (("Comic Sans MS",), "ComicNeue-Regular.otf", "none"),
        (("No Such Face",), "LiberationSans-Regular.ttf", "none"),
    ]
    answers = {call[1:]: result for call, result in zip(calls, results)}
    for args, file, synthetic in expected:
        result = answers.get(args) or ghcheck.run("font-resolve", *args)
        if not succeeded(result):
            continue
        path, line = result.stdout.decode().splitlines()[:2]
        check(os.path.basename(path) == file, f"{args} resolves to {path}, not {file}")
        check(line.endswith(f"synthetic={synthetic}"), f"{args}: {line}, expected synthetic={synthetic}")


def check_draw_text(scratch):
    """draw-text is for people to look at: it writes the page and says what
    DrawText answered; here only that it does so, and that DT_CALCRECT keeps
    the wrapped lines inside the width."""
    out = scratch("draw.pgm")
    result = ghcheck.run("draw-text", "120,60", "center|wordbreak|endellipsis",
                         "Ein &langer Text, der umbricht", out)
    if succeeded(result):
        words = dict(w.split("=") for w in result.stdout.decode().split())
        left, top, right, bottom = map(int, words["calcrect"].split(","))
        check((left, top) == (0, 0) and 0 < right <= 120 and bottom == int(words["result"]) > 0,
              f"draw-text: {result.stdout.decode().strip()}")
        page = ghcheck.read_pnm(out)
        check(page.shape == (60, 120) and page.min() < 128, f"draw-text page {page.shape}")
    bad = ghcheck.run("draw-text", "120,60", "center|bogus", "x", out)
    check(bad.returncode != 0, "draw-text takes an unknown flag")


def main():
    with ghcheck.scratch() as scratch:
        check_renders(scratch)
        check_metrics()
        check_font_list(scratch)
        check_resolve()
        check_draw_text(scratch)
    ghcheck.finish()


main()
