"""ghtool decode and encode over the loader service: a save that fails
part-way (--fail-after) or in a format that cannot save keeps the old file
byte for byte with nothing beside it; a layered picture saved in a
single-layer format asks first and writes nothing on No; what encode wrote
decodes back, flattened by the service on Yes."""
import os

import numpy as np

import ghcheck
from ghcheck import check


def question(text_id, extension):
    text = ghcheck.output("rstr", str(text_id)).rstrip("\n")
    if "%s" in text:
        text = text.replace("%s", extension)
    return f"asked: {text} {ghcheck.output('rstr', '50318').rstrip(chr(10))}"


def failed_with(result, code, what):
    err = result.stderr.decode(errors="replace")
    last = err.strip().splitlines()[-1] if err.strip() else ""
    check(result.returncode == 1 and last.endswith(f"result={code}"),
          f"{what}: exit {result.returncode}, last line {last!r}, wanted result={code}")
    return err


def main():
    rng = np.random.default_rng(34)
    with ghcheck.scratch() as tmp:
        background = rng.integers(0, 256, (5, 6, 3), dtype=np.uint8)
        star = rng.integers(0, 256, (2, 3, 3), dtype=np.uint8)
        ghcheck.write_ppm(tmp("in.ppm"), background)
        ghcheck.write_ppm(tmp("star.ppm"), star)
        inputs = sorted(os.listdir(tmp))

        # A layered picture in a single-layer format: asked, nothing written on No or Cancel.
        asked = question(49854, "bmp")
        for answer in ("no", "cancel"):
            r = ghcheck.run("encode", tmp("in.ppm"), tmp("lay.bmp"), "--format", "bmp",
                            "--object", tmp("star.ppm") + "@4,1", "--name", "1", "Stern", "--answer", answer)
            err = failed_with(r, 3, f"layered save answered {answer}")
            check(asked in err.splitlines(), f"question on {answer}: {err!r} lacks {asked!r}")
            check(sorted(os.listdir(tmp)) == inputs, f"answered {answer}, written: {sorted(os.listdir(tmp))}")
        # On Yes a flattened copy is written; the object is clipped at the right edge.
        r = ghcheck.run("encode", tmp("in.ppm"), tmp("lay.bmp"), "--format", "bmp",
                        "--object", tmp("star.ppm") + "@4,1")
        if ghcheck.succeeded(r):
            check(asked in r.stderr.decode().splitlines(), "no question on Yes")
            expected = background.copy()
            expected[1:3, 4:6] = star[:, :2]
            if ghcheck.succeeded(ghcheck.run("decode", tmp("lay.bmp"), tmp("lay.ppm"))):
                check((ghcheck.read_pnm(tmp("lay.ppm")) == expected).all(), "flattened picture differs")
            r = ghcheck.run("decode", tmp("lay.bmp"), tmp("x.ppm"), "--layer", "1")
            check(r.returncode == 1, "a single-layer file gave a layer 1")
        os.remove(tmp("lay.bmp"))
        for name in ("lay.ppm",):
            if os.path.exists(tmp(name)):
                os.remove(tmp(name))

        # The old file survives saves that fail part-way or cannot happen.
        old = b"old bytes of a picture"
        with open(tmp("alt.bmp"), "wb") as f:
            f.write(old)
        before = sorted(os.listdir(tmp))
        size = 54 + 5 * 20  # 6 pixels of 3 bytes padded to 20, five rows
        for budget in (0, 1, 53, 54, 100, size - 1):
            r = ghcheck.run("encode", tmp("in.ppm"), tmp("alt.bmp"), "--format", "bmp", "--fail-after", budget)
            failed_with(r, 2, f"save with {budget} bytes to write")
            check(open(tmp("alt.bmp"), "rb").read() == old, f"old file changed by a save failing after {budget}")
            check(sorted(os.listdir(tmp)) == before, f"left beside after {budget}: {sorted(os.listdir(tmp))}")
        for fmt in ("pbm", "pcd", "wmf", "99"):
            r = ghcheck.run("encode", tmp("in.ppm"), tmp("alt.bmp"), "--format", fmt)
            failed_with(r, 2, f"save as {fmt}")
            check(open(tmp("alt.bmp"), "rb").read() == old, f"old file changed by a save as {fmt}")
            check(sorted(os.listdir(tmp)) == before, f"left beside after {fmt}: {sorted(os.listdir(tmp))}")
        # Exactly enough bytes: the save goes through.
        r = ghcheck.run("encode", tmp("in.ppm"), tmp("alt.bmp"), "--format", "bmp", "--fail-after", size)
        if ghcheck.succeeded(r):
            check(os.path.getsize(tmp("alt.bmp")) == size, "saved file size")
            if ghcheck.succeeded(ghcheck.run("decode", tmp("alt.bmp"), tmp("alt.ppm"))):
                check((ghcheck.read_pnm(tmp("alt.ppm")) == background).all(), "BMP round trip differs")

        # Warn-only limit of PGM: asked, then saved.
        r = ghcheck.run("encode", tmp("in.ppm"), tmp("g.pgm"), "--format", "pgm")
        if ghcheck.succeeded(r):
            check(question(50317, "pgm") in r.stderr.decode().splitlines(), f"PGM question: {r.stderr!r}")
        r = ghcheck.run("encode", tmp("in.ppm"), tmp("g.pgm"), "--format", "pgm", "--answer", "no")
        failed_with(r, 3, "PGM answered No")

        # Parameters typed by the format's sets; unknown names and bad values are usage errors.
        calls = [
            ("encode", tmp("in.ppm"), tmp("p.ppm"), "--format", "ppm", "--param", "Binary=1"),
            ("encode", tmp("in.ppm"), tmp("p.ppm"), "--format", "ppm", "--param", "BinaryEncoding=yes"),
            ("decode", tmp("alt.bmp"), tmp("p.ppm"), "--param", "Quality=3"),
            ("decode", tmp("alt.bmp"), tmp("p.ppm"), "--layer", "0", "--flatten"),
        ]
        for call, r in zip(calls, ghcheck.run_all(calls)):
            check(r.returncode == 2, f"{call[0]} {call[-2:]}: exit {r.returncode}, wanted a usage error")
        r = ghcheck.run("decode", tmp("missing.bmp"), tmp("p.ppm"))
        failed_with(r, 2, "decode of a missing file")


main()
ghcheck.finish()
