"""ghtool quantize: the result never has more colours than asked; a picture
that already has few enough comes back unchanged; one colour is the mean
colour (to within the two truncations of the leaf averages); and the error
stays in the range of ImageMagick's own reduction without dithering."""
import os
import subprocess
import sys
import tempfile

import numpy as np

ghtool = sys.argv[1]
IM = "/usr/bin/convert-im6.q16"
failures = []


def check(ok, message):
    if not ok:
        failures.append(message)


def rgb_of(path):
    w, h = (int(v) for v in subprocess.run([IM, path, "-format", "%w %h", "info:"], check=True,
                                              capture_output=True).stdout.split())
    out = subprocess.run([IM, path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    return np.frombuffer(out, np.uint8).reshape(h, w, 3).astype(int)


def colours(a):
    return len(np.unique(a.reshape(-1, 3), axis=0))


def write_ppm(path, rgb):
    h, w, _ = rgb.shape
    with open(path, "wb") as f:
        f.write(f"P6\n{w} {h}\n255\n".encode() + rgb.astype(np.uint8).tobytes())


with tempfile.TemporaryDirectory() as tmp:
    def p(name):
        return os.path.join(tmp, name)

    subprocess.run([IM, "-size", "200x150", "-seed", "3", "plasma:fractal", "-depth", "8", p("photo.ppm")],
                   check=True)
    src = rgb_of(p("photo.ppm"))
    for n in (256, 100, 64, 16, 15, 5, 2, 1):
        r = subprocess.run([ghtool, "quantize", p("photo.ppm"), str(n), p("q.ppm")], capture_output=True)
        check(r.returncode == 0, f"quantize {n}: {r.stderr!r}")
        if r.returncode:
            continue
        got = rgb_of(p("q.ppm"))
        reported = int(r.stdout)
        check(colours(got) <= reported <= n, f"quantize {n}: {colours(got)} colours, palette of {reported}")
        subprocess.run([IM, p("photo.ppm"), "+dither", "-colors", str(n), "-depth", "8", p("im.ppm")], check=True)
        ours, theirs = np.abs(got - src).mean(), np.abs(rgb_of(p("im.ppm")) - src).mean()
        check(ours <= 2 * theirs + 1, f"quantize {n}: mean error {ours:.2f}, ImageMagick {theirs:.2f}")
        if n == 1:
            mean = src.reshape(-1, 3).mean(axis=0)
            check(np.all(np.abs(got[0, 0] - mean) <= 2), f"one colour {got[0, 0]} is not the mean {mean}")

    # 200 distinct colours fit a palette of 256 exactly.
    rng = np.random.default_rng(5)
    table = rng.integers(0, 256, (200, 3))
    few = table[rng.integers(0, 200, (40, 60))]
    few[0, :] = table[np.arange(60) % 200]
    few[1, :] = table[60 + np.arange(60)]
    few[2, :] = table[120 + np.arange(60)]
    few[3, :20] = table[180:]
    write_ppm(p("few.ppm"), few)
    r = subprocess.run([ghtool, "quantize", p("few.ppm"), "256", p("q.ppm")], capture_output=True)
    check(r.returncode == 0 and int(r.stdout) == 200, f"200 colours: {r.stdout!r} {r.stderr!r}")
    check(r.returncode == 0 and np.array_equal(rgb_of(p("q.ppm")), few), "200 colours did not come back unchanged")

    for args in [("photo.ppm", "0"), ("photo.ppm", "x"), ("missing.ppm", "16")]:
        r = subprocess.run([ghtool, "quantize", p(args[0]), args[1], p("bad.ppm")], capture_output=True)
        check(r.returncode != 0 and not os.path.exists(p("bad.ppm")), f"quantize {args} succeeded")

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
