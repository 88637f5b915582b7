"""ghtool vcl-bitmap, vcl-strings and vcl-timer: ImageMagick's BMPs of every
bit depth through TBitmap to pf24bit and pf32bit compare equal; a row filled
through ScanLine[2] is the third from the top; a sorted TStringList orders and
drops lines as a Python transcription does; a TTimer ticks at its interval."""
import os
import random
import subprocess

import ghcheck
from ghcheck import check

COMPARE = "/usr/bin/compare-im6.q16"


def ae(a, b):
    r = subprocess.run([COMPARE, "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
    return r.stderr.strip()


with ghcheck.scratch() as tmp:
    src = os.path.join(tmp, "src.png")
    ghcheck.convert("rose:", "-depth", "8", src)
    # name: the ImageMagick options that make that BMP.
    inputs = {
        "1bit": ["-monochrome"],
        "4bit": ["-colors", "12", "-type", "Palette", "-compress", "None"],
        "12colours-rle8": ["-colors", "12", "-type", "Palette", "-compress", "RLE"],
        "8bit": ["-colors", "200", "-type", "Palette", "-compress", "None"],
        "8bit-rle": ["-colors", "200", "-type", "Palette"],
        "24bit": ["-type", "TrueColor"],
        "24bit-bmp3": ["-type", "TrueColor", "-define", "bmp:format=bmp3"],
        "32bit": ["-alpha", "on", "-type", "TrueColorAlpha"],
        "16bit": ["-define", "bmp:subtype=RGB565"],
    }
    ghcheck.parallel(lambda item: ghcheck.convert(src, *item[1], "-depth", "8", os.path.join(tmp, item[0] + ".bmp")),
                     inputs.items())
    calls, outs = [], []
    for name in inputs:
        for fmt in ("pf24bit", "pf32bit"):
            out = os.path.join(tmp, f"{name}-{fmt}.bmp")
            calls.append(("vcl-bitmap", os.path.join(tmp, name + ".bmp"), out, "--format", fmt))
            outs.append((name, fmt, out))
    for (name, fmt, out), r in zip(outs, ghcheck.run_all(calls)):
        if ghcheck.succeeded(r):
            got = ae(os.path.join(tmp, name + ".bmp"), out)
            check(got == "0", f"vcl-bitmap {name} to {fmt}: AE {got}")

    # ScanLine rows count from the top although they lie bottom-up in memory.
    for fmt in ("pf24bit", "pf32bit"):
        out = os.path.join(tmp, f"fill-{fmt}.bmp")
        r = ghcheck.run("vcl-bitmap", os.path.join(tmp, "24bit.bmp"), out, "--format", fmt,
                        "--scanline-fill", "2,FF8000")
        if ghcheck.succeeded(r):
            before = ghcheck.im_pixels(os.path.join(tmp, "24bit.bmp"), "rgb")
            after = ghcheck.im_pixels(out, "rgb")
            expected = before.copy()
            expected[2, :] = (0xFF, 0x80, 0x00)
            check((after == expected).all(), f"vcl-bitmap --scanline-fill 2 ({fmt}): not the third row from the top")
    for bad in (["--scanline-fill", "46,000000"], ["--scanline-fill", "x"], ["--format", "pf8bit"]):
        r = ghcheck.run("vcl-bitmap", os.path.join(tmp, "24bit.bmp"), os.path.join(tmp, "bad.bmp"), *bad)
        check(r.returncode != 0, f"vcl-bitmap {bad}: accepted")
    with open(os.path.join(tmp, "broken.bmp"), "wb") as f:
        f.write(open(os.path.join(tmp, "24bit.bmp"), "rb").read()[:500])
    r = ghcheck.run("vcl-bitmap", os.path.join(tmp, "broken.bmp"), os.path.join(tmp, "never.bmp"))
    check(r.returncode != 0 and not os.path.exists(os.path.join(tmp, "never.bmp")),
          "vcl-bitmap of a cut-off BMP: accepted or wrote a file")


# vcl-strings against a transcription: ASCII case-insensitive order, stable,
# and with dupIgnore the first of equal lines kept.
def key(line):
    return line.lower()  # bytes.lower() maps ASCII only


def transcribe(lines, sort, dup):
    if not sort:
        return lines
    if dup == "ignore":
        kept, seen = [], set()
        for line in lines:
            if key(line) not in seen:
                seen.add(key(line))
                kept.append(line)
        lines = kept
    return sorted(lines, key=key)


rng = random.Random(5)
alphabet = [b"a", b"A", b"b", b"B", b"_", b"z", b"Z", b"0", b" ", "ä".encode(), "Ä".encode(), b"~"]
lines = [b"".join(rng.choice(alphabet) for _ in range(rng.randint(0, 3))) for _ in range(400)]
data = b"\n".join(lines) + b"\n"
for args, sort, dup in [(["--sorted", "--dup", "ignore"], True, "ignore"),
                        (["--sorted", "--dup", "accept"], True, "accept"),
                        (["--sorted"], True, "ignore"), ([], False, None)]:
    r = ghcheck.run("vcl-strings", *args, input=data)
    if ghcheck.succeeded(r):
        expected = b"".join(line + b"\r\n" for line in transcribe(lines, sort, dup))
        check(r.stdout == expected, f"vcl-strings {args}: differs from the transcription")
check(ghcheck.run("vcl-strings", "--dup", "maybe").returncode != 0, "vcl-strings --dup maybe: accepted")

# vcl-timer: N ticks, the last no sooner than N intervals after the start.
out = ghcheck.output("vcl-timer", "50", "10").splitlines()
ticks = [int(line.split()[1]) for line in out[:-1] if line.startswith("tick ")]
if check(len(ticks) == 10 and out[-1].startswith("elapsed "), f"vcl-timer 50 10: output {out}"):
    elapsed = int(out[-1].split()[1])
    check(elapsed >= 450 and ticks == sorted(ticks) and ticks[0] >= 50,
          f"vcl-timer 50 10: ticks {ticks}, elapsed {elapsed}")
for bad in (["0", "3"], ["50"], ["50", "x"]):
    check(ghcheck.run("vcl-timer", *bad).returncode != 0, f"vcl-timer {bad}: accepted")
ghcheck.finish()
