"""ghtool resample against independent resamplers: halving agrees with
`vips shrink` to within one level, nearest doubling equals ImageMagick's
`-sample 200%` exactly, and linear, cubic and non-integer area scaling agree
to within one level with the filters written out below in numpy."""
import os

import numpy as np

import ghcheck
from ghcheck import check, im_pixels, succeeded

VIPS = "/usr/bin/vips"


# The filters of one axis as matrices (new x old), from their definitions:
# c = old / new; area boxes [x c, (x + 1) c); interpolation at x c with the
# neighbours clamped to the row (the second one after clamped to the pixel
# itself), Catmull-Rom for cubic.
def axis_matrix(old, new, mode):
    m = np.zeros((new, old))
    c = old / new
    if new == old:
        return np.eye(old)
    if new < old:
        for x in range(new):
            b0, b1 = x * c, (x + 1) * c
            for i in range(int(b0), min(old, int(np.ceil(b1)))):
                m[x, i] += max(0.0, min(i + 1, b1) - max(i, b0)) / c
        return m
    for x in range(new):
        pos = x * c
        e = int(np.floor(pos))
        t = pos - e

        def at(i):
            return min(max(i, 0), old - 1)

        if mode == "nearest":
            m[x, e] = 1
        elif mode == "linear":
            m[x, at(e)] += 1 - t
            m[x, at(e + 1)] += t
        else:
            t2, t3 = t * t, t * t * t
            m[x, at(e - 1)] += 0.5 * (-t3 + 2 * t2 - t)
            m[x, at(e)] += 0.5 * (3 * t3 - 5 * t2 + 2)
            m[x, at(e + 1)] += 0.5 * (-3 * t3 + 4 * t2 + t)
            m[x, e if e >= old - 2 else e + 2] += 0.5 * (t3 - t2)
    return m


def reference(src, w, h, mode):
    oh, ow, _ = src.shape
    a = np.einsum("yi,ixc->yxc", axis_matrix(oh, h, mode), src.astype(np.float64))
    a = np.einsum("xj,yjc->yxc", axis_matrix(ow, w, mode), a)
    return np.clip(np.floor(a + 0.5), 0, 255)


def resample(src, size, mode, out):
    return ghcheck.run("resample", src, size, mode, out)


def resampled(r):
    """Whether resample() succeeded; a failure names its input, size and mode."""
    _, _, src, size, mode, _ = r.args
    return succeeded(r, f"resample {os.path.basename(src)} {size} {mode}")


with ghcheck.scratch() as p:
    # Photo-like pictures: a seeded plasma and ImageMagick's rose photograph.
    ghcheck.convert("-size", "256x192", "-seed", "7", "plasma:fractal", "-depth", "8", p("plasma.ppm"))
    ghcheck.convert("rose:", "-depth", "8", p("rose.ppm"))
    rng = np.random.default_rng(11)
    rgba = rng.integers(0, 256, (23, 37, 4), dtype=np.uint8)
    rgba[5:12, 3:30] = (200, 10, 90, 128)
    ghcheck.write_pam(p("odd.pam"), rgba)
    pictures = dict(zip(("plasma.ppm", "rose.ppm", "odd.pam"),
                        ghcheck.parallel(lambda name: im_pixels(p(name)), ("plasma.ppm", "rose.ppm", "odd.pam"))))

    def halve(name):
        """Ours and vips shrink's halving, as ImageMagick reads them."""
        h, w, _ = pictures[name].shape
        ghcheck.tool(VIPS, "shrink", p(name), p(f"vips-{name}"), "2", "2")
        r = resample(p(name), f"{w // 2}x{h // 2}", "area", p(f"half-{name}.pam"))
        return r, im_pixels(p(f"half-{name}.pam")) if r.returncode == 0 else None, im_pixels(p(f"vips-{name}"))

    names = ("plasma.ppm", "rose.ppm")
    for name, (r, ours, theirs) in zip(names, ghcheck.parallel(halve, names)):
        if resampled(r):
            ours, theirs = ours.astype(int), theirs.astype(int)
            check(ours.shape == theirs.shape, f"{name} halved: {ours.shape} vs {theirs.shape}")
            if ours.shape == theirs.shape:
                d = np.abs(ours - theirs).max()
                check(d <= 1, f"{name} halved: {d} levels from vips shrink")

    def double(name):
        """Ours and ImageMagick's -sample 200%, as ImageMagick reads them."""
        h, w, _ = pictures[name].shape
        ghcheck.convert(p(name), "-sample", "200%", "-depth", "8", p(f"sample-{name}.pam"))
        r = resample(p(name), f"{2 * w}x{2 * h}", "nearest", p(f"double-{name}.pam"))
        return r, im_pixels(p(f"double-{name}.pam")) if r.returncode == 0 else None, im_pixels(p(f"sample-{name}.pam"))

    names = ("plasma.ppm", "rose.ppm", "odd.pam")
    for name, (r, ours, theirs) in zip(names, ghcheck.parallel(double, names)):
        if resampled(r):
            check(np.array_equal(ours, theirs), f"{name}: nearest 2x differs from -sample 200%")

    scalings = [("rose.ppm", "150x100", "linear"), ("rose.ppm", "151x97", "cubic"),
                ("odd.pam", "80x50", "cubic"), ("odd.pam", "100x9", "linear"),
                ("plasma.ppm", "100x77", "area"), ("odd.pam", "14x60", "cubic"),
                ("rose.ppm", "70x46", "linear")]

    def scale(case):
        i, (name, size, mode) = case
        r = resample(p(name), size, mode, p(f"out{i}.pam"))
        return r, im_pixels(p(f"out{i}.pam")) if r.returncode == 0 else None

    for (name, size, mode), (r, ours) in zip(scalings, ghcheck.parallel(scale, enumerate(scalings))):
        w, h = (int(v) for v in size.split("x"))
        if resampled(r):
            want = reference(pictures[name], w, h, mode)
            d = np.abs(ours.astype(int) - want).max()
            check(d <= 1, f"{name} {size} {mode}: {d} levels from the reference")

    bad = [("rose.ppm", "140x92", "area"), ("rose.ppm", "10x0", "linear"), ("rose.ppm", "10x10", "box"),
           ("missing.ppm", "10x10", "linear")]
    results = ghcheck.run_all([("resample", p(name), size, mode, p(f"bad{i}.pam")) for i, (name, size, mode) in enumerate(bad)])
    for i, (args, r) in enumerate(zip(bad, results)):
        check(r.returncode != 0 and r.stderr and not os.path.exists(p(f"bad{i}.pam")), f"resample {args} succeeded")

ghcheck.finish()
