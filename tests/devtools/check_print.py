"""The printers through ghtool against poppler's readers and a numpy
transcription of the band printing:
- print-demo leaves exactly one PDF in the spool folder, one A4 page holding
  one 2480 x 3508 8-bit RGB image that pdfimages extracts equal to the page
  raster ghtool wrote;
- a 1000 x 64 picture printed into (100, 200, 599, 231) lands as the 2 x 2
  block means (HALFTONE) with every band boundary exact and the rest of the
  page white;
- a printer switched to fail StartDoc fails the command and leaves nothing;
- print-setup reports the default printer's DC, a second A5 printer chosen
  in the setup dialog, and PDERR_NODEFAULTPRN without printers;
- font-dialog gives the face, height and effects chosen by the script."""
import os
import subprocess

import numpy as np

import ghcheck
from ghcheck import check


def environment(s):
    env = dict(os.environ)
    env["XDG_DATA_HOME"] = s("data")
    env["GLIMMERHAUS_SPOOL_DIR"] = s("spool")
    return env


def write_printers(s, text):
    folder = os.path.join(s("data"), "glimmerhaus", "windows")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "printers.ini"), "w") as f:
        f.write(text)


def spooled(s):
    return sorted(os.listdir(s("spool"))) if os.path.isdir(s("spool")) else []


def check_demo(s, env):
    os.makedirs(s("out"), exist_ok=True)
    result = ghcheck.run("print-demo", s("out"), env=env, text=True, timeout=120)
    if not ghcheck.succeeded(result):
        return
    files = spooled(s)
    if not check(len(files) == 1 and files[0].endswith(".pdf"), f"print-demo left {files}"):
        return
    pdf = os.path.join(s("spool"), files[0])
    check(result.stdout.strip() == pdf, f"print-demo printed {result.stdout.strip()!r}, not {pdf!r}")
    info = ghcheck.tool("pdfinfo", pdf).decode()
    check("Pages:           1\n" in info, "pdfinfo: not one page")
    check("Page size:       595.28 x 841.89 pts (A4)" in info, f"pdfinfo: {info}")
    images = [line.split() for line in ghcheck.tool("pdfimages", "-list", pdf).decode().splitlines()[2:]]
    check(len(images) == 1 and images[0][3:8] == ["2480", "3508", "rgb", "3", "8"],
          f"pdfimages -list: {images}")
    ghcheck.tool("pdfimages", "-png", pdf, s("img"))
    extracted = ghcheck.im_pixels(s("img-000.png"), "rgb")
    page = ghcheck.read_pnm(s("out/page.ppm"))
    check(extracted.shape == page.shape and np.array_equal(extracted, page),
          "the PDF's image differs from the page raster")
    # The built-in page is not blank: the picture and the rectangles are on it.
    check(np.count_nonzero(page != 255) > 100000, "the built-in page is nearly white")


def check_bands(s, env):
    rng = np.random.default_rng(62)
    picture = rng.integers(0, 256, (64, 1000, 3), dtype=np.uint8)
    ghcheck.write_ppm(s("band.ppm"), picture)
    os.makedirs(s("bands"), exist_ok=True)
    result = ghcheck.run("print-demo", s("bands"), "--picture", s("band.ppm"), "--rect", "100,200,599,231",
                         env=env, timeout=120)
    if not ghcheck.succeeded(result):
        return
    page = ghcheck.read_pnm(s("bands/page.ppm")).astype(np.int64)
    p = picture.astype(np.int64)
    blocks = (p[0::2, 0::2] + p[0::2, 1::2] + p[1::2, 0::2] + p[1::2, 1::2] + 2) // 4
    area = page[200:232, 100:600]
    wrong = np.argwhere((area != blocks).any(axis=2))
    check(len(wrong) == 0, f"{len(wrong)} pixels differ from the block means, first at {wrong[:1].tolist()}")
    rest = page.copy()
    rest[200:232, 100:600] = 255
    check(np.all(rest == 255), "the page outside the picture is not white")


def check_fail_start_doc(s, env):
    write_printers(s, "[PDF-Drucker]\nFailStartDoc=1\n")
    os.makedirs(s("failed"), exist_ok=True)
    result = ghcheck.run("print-demo", s("failed"), env=env, text=True, timeout=120)
    check(result.returncode != 0 and "failed StartDoc" in result.stderr,
          f"print-demo with FailStartDoc: exit {result.returncode}, {result.stderr.strip()!r}")
    check(spooled(s) == [], f"FailStartDoc left {spooled(s)}")


def check_setup(s, env):
    out = ghcheck.output("print-setup", env=env)
    check("LOGPIXELSY=300 HORZRES=2480 VERTRES=3508" in out, f"print-setup: {out.strip()}")
    write_printers(s, "[PDF-Drucker]\nDefault=1\n[Klein]\nPaper=A5\n")
    out = ghcheck.output("print-setup", "--script", "printer Klein; ok", env=env)
    check(out.startswith("device=Klein ") and "HORZRES=1748 VERTRES=2480" in out and "paper=11" in out,
          f"print-setup choosing Klein: {out.strip()}")
    out = ghcheck.output("print-setup", "--script", "paper A5; cancel", env=env)
    check(out.strip() == "cancel", f"print-setup cancelled: {out.strip()}")
    write_printers(s, "; keine Drucker\n")
    result = ghcheck.run("print-setup", env=env, text=True, timeout=60)
    check(result.returncode != 0 and "PDERR_NODEFAULTPRN" in result.stderr,
          f"print-setup without printers: exit {result.returncode}, {result.stderr.strip()!r}")


def check_fonts(s, env):
    cases = [
        ("face Arial Black; size 12; underline; ok", [], "face=Arial Black height=-16 weight=400 italic=0 "
         "underline=1 color=000000"),
        ("bold; italic; color 0000FF; ok", ["--face", "Courier New", "--height", "-20"],
         "face=Courier New height=-20 weight=700 italic=1 underline=0 color=0000FF"),
        ("size 30; cancel", [], "cancel"),
    ]
    for script, extra, expected in cases:
        out = ghcheck.output("font-dialog", "--script", script, *extra, env=env).strip()
        check(out == expected, f"font-dialog {script!r}: {out!r}, not {expected!r}")


def main():
    with ghcheck.scratch() as s:
        env = environment(s)
        check_demo(s, env)
    with ghcheck.scratch() as s:
        check_bands(s, environment(s))
    with ghcheck.scratch() as s:
        check_fail_start_doc(s, environment(s))
    with ghcheck.scratch() as s:
        check_setup(s, environment(s))
    with ghcheck.scratch() as s:
        check_fonts(s, environment(s))
    ghcheck.finish()


main()
