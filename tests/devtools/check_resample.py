"""ghtool resample against independent resamplers: halving agrees with
`vips shrink` to within one level, nearest doubling equals ImageMagick's
`-sample 200%` exactly, and linear, cubic and non-integer area scaling agree
to within one level with the filters written out below in numpy."""
import os
import subprocess
import sys
import tempfile

import numpy as np

ghtool = sys.argv[1]
IM = "/usr/bin/convert-im6.q16"
VIPS = "/usr/bin/vips"
failures = []


def check(ok, message):
    if not ok:
        failures.append(message)


def im_rgba(path):
    """Pixels as ImageMagick reads them, h x w x 4."""
    w, h = (int(v) for v in subprocess.run([IM, path, "-format", "%w %h", "info:"], check=True,
                                              capture_output=True).stdout.split())
    out = subprocess.run([IM, path, "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout
    return np.frombuffer(out, np.uint8).reshape(h, w, 4)


def write_pam(path, rgba):
    h, w, _ = rgba.shape
    with open(path, "wb") as f:
        f.write(f"P7\nWIDTH {w}\nHEIGHT {h}\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n".encode())
        f.write(rgba.astype(np.uint8).tobytes())


def resample(src, size, mode, out):
    r = subprocess.run([ghtool, "resample", src, size, mode, out], capture_output=True)
    check(r.returncode == 0, f"resample {os.path.basename(src)} {size} {mode}: {r.stderr!r}")
    return r.returncode == 0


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


with tempfile.TemporaryDirectory() as tmp:
    def p(name):
        return os.path.join(tmp, name)

    # Photo-like pictures: a seeded plasma and ImageMagick's rose photograph.
    subprocess.run([IM, "-size", "256x192", "-seed", "7", "plasma:fractal", "-depth", "8", p("plasma.ppm")],
                   check=True)
    subprocess.run([IM, "rose:", "-depth", "8", p("rose.ppm")], check=True)
    rng = np.random.default_rng(11)
    rgba = rng.integers(0, 256, (23, 37, 4), dtype=np.uint8)
    rgba[5:12, 3:30] = (200, 10, 90, 128)
    write_pam(p("odd.pam"), rgba)

    for name in ("plasma.ppm", "rose.ppm"):
        src = im_rgba(p(name))
        h, w, _ = src.shape
        subprocess.run([VIPS, "shrink", p(name), p("vips.ppm"), "2", "2"], check=True)
        if resample(p(name), f"{w // 2}x{h // 2}", "area", p("half.pam")):
            ours = im_rgba(p("half.pam")).astype(int)
            theirs = im_rgba(p("vips.ppm")).astype(int)
            check(ours.shape == theirs.shape, f"{name} halved: {ours.shape} vs {theirs.shape}")
            if ours.shape == theirs.shape:
                d = np.abs(ours - theirs).max()
                check(d <= 1, f"{name} halved: {d} levels from vips shrink")

    for name in ("plasma.ppm", "rose.ppm", "odd.pam"):
        src = im_rgba(p(name))
        h, w, _ = src.shape
        subprocess.run([IM, p(name), "-sample", "200%", "-depth", "8", p("sample.pam")], check=True)
        if resample(p(name), f"{2 * w}x{2 * h}", "nearest", p("double.pam")):
            check(np.array_equal(im_rgba(p("double.pam")), im_rgba(p("sample.pam"))),
                  f"{name}: nearest 2x differs from -sample 200%")

    for name, size, mode in [("rose.ppm", "150x100", "linear"), ("rose.ppm", "151x97", "cubic"),
                             ("odd.pam", "80x50", "cubic"), ("odd.pam", "100x9", "linear"),
                             ("plasma.ppm", "100x77", "area"), ("odd.pam", "14x60", "cubic"),
                             ("rose.ppm", "70x46", "linear")]:
        src = im_rgba(p(name))
        w, h = (int(v) for v in size.split("x"))
        if resample(p(name), size, mode, p("out.pam")):
            ours = im_rgba(p("out.pam")).astype(int)
            want = reference(src, w, h, mode)
            d = np.abs(ours - want).max()
            check(d <= 1, f"{name} {size} {mode}: {d} levels from the reference")

    for args in [("rose.ppm", "140x92", "area"), ("rose.ppm", "10x0", "linear"), ("rose.ppm", "10x10", "box"),
                 ("missing.ppm", "10x10", "linear")]:
        r = subprocess.run([ghtool, "resample", p(args[0]), args[1], args[2], p("bad.pam")], capture_output=True)
        check(r.returncode != 0 and r.stderr and not os.path.exists(p("bad.pam")), f"resample {args} succeeded")

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
