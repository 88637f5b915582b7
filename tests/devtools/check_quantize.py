"""ghtool quantize: the result never has more colours than asked; a picture
that already has few enough comes back unchanged; one colour is the mean
colour (to within the two truncations of the leaf averages); and the error
stays in the range of ImageMagick's own reduction without dithering."""
import os

import numpy as np

import ghcheck
from ghcheck import check, succeeded


def rgb_of(path):
    return ghcheck.im_pixels(path, "rgb").astype(int)


def colours(a):
    return len(np.unique(a.reshape(-1, 3), axis=0))


with ghcheck.scratch() as p:
    ghcheck.convert("-size", "200x150", "-seed", "3", "plasma:fractal", "-depth", "8", p("photo.ppm"))
    src = rgb_of(p("photo.ppm"))
    counts = (256, 100, 64, 16, 15, 5, 2, 1)

    def quantize(n):
        """Ours, read back if it succeeded, and ImageMagick's reduction without dithering."""
        r = ghcheck.run("quantize", p("photo.ppm"), n, p(f"q{n}.ppm"))
        ghcheck.convert(p("photo.ppm"), "+dither", "-colors", n, "-depth", "8", p(f"im{n}.ppm"))
        return r, None if r.returncode else rgb_of(p(f"q{n}.ppm")), rgb_of(p(f"im{n}.ppm"))

    for n, (r, got, theirs) in zip(counts, ghcheck.parallel(quantize, counts)):
        if not succeeded(r, f"quantize {n}"):
            continue
        reported = int(r.stdout)
        check(colours(got) <= reported <= n, f"quantize {n}: {colours(got)} colours, palette of {reported}")
        ours, theirs = np.abs(got - src).mean(), np.abs(theirs - src).mean()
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
    ghcheck.write_ppm(p("few.ppm"), few)
    bad = [("photo.ppm", "0"), ("photo.ppm", "x"), ("missing.ppm", "16")]
    r, *results = ghcheck.run_all([("quantize", p("few.ppm"), "256", p("q.ppm"))]
                                  + [("quantize", p(name), n, p(f"bad{i}.ppm")) for i, (name, n) in enumerate(bad)])
    check(r.returncode == 0 and int(r.stdout) == 200, f"200 colours: {r.stdout!r} {r.stderr!r}")
    check(r.returncode == 0 and np.array_equal(rgb_of(p("q.ppm")), few), "200 colours did not come back unchanged")

    for i, (args, r) in enumerate(zip(bad, results)):
        check(r.returncode != 0 and not os.path.exists(p(f"bad{i}.ppm")), f"quantize {args} succeeded")

ghcheck.finish()
