"""ghtool's deform-matrix and deform-render against numpy: the homography of
the image rectangle onto the quad solved as eight linear equations, and the
rendering transcribed from its definition (each destination pixel's picture
point through the inverse matrix with GMatrix3::map's arithmetic, nearest
with ties to even, bilinear per byte without premultiplying)."""
import os

import numpy as np

import ghcheck
from ghcheck import check, fail, output


def parse_matrix(text):
    lines = text.splitlines()
    fwd = np.array([float(v) for v in lines[0].split()[1:]]).reshape(3, 3)
    inv = np.array([float(v) for v in lines[1].split()[1:]]).reshape(3, 3)
    valid = lines[2] == "valid=1"
    bounds = [int(v) for v in lines[3].split()[1:]]
    check(lines[0].startswith("forward ") and lines[1].startswith("inverse ") and lines[3].startswith("bounds "),
          f"deform-matrix output: {text!r}")
    return fwd, inv, valid, bounds


def mapped(m, x, y):
    """GMatrix3::map over arrays, term for term: (a x + b y) + c, times 1 / w."""
    w = m[2, 0] * x + m[2, 1] * y + m[2, 2]
    f = np.where(w == 0.0, 1.0, 1.0 / np.where(w == 0.0, 1.0, w))
    return (m[0, 0] * x + m[0, 1] * y + m[0, 2]) * f, (m[1, 0] * x + m[1, 1] * y + m[1, 2]) * f


def render(src, inv, bounds, quality):
    """The destination of the bounding rectangle's size (each side at least 1)."""
    left, top, right, bottom = bounds
    w, h = max(right - left, 1), max(bottom - top, 1)
    sh, sw = src.shape[:2]
    y, x = np.mgrid[0:h, 0:w].astype(float)
    sx, sy = mapped(inv, x + left, y + top)
    if quality == "nearest":
        rx, ry = np.rint(sx), np.rint(sy)
        inside = (rx >= 0) & (rx < sw) & (ry >= 0) & (ry < sh)
        out = np.zeros((h, w, 4), np.uint8)
        out[inside] = src[ry[inside].astype(int), rx[inside].astype(int)]
        return out
    x0, y0 = np.floor(sx), np.floor(sy)
    fx, fy = (sx - x0)[..., None], (sy - y0)[..., None]

    def sample(dx, dy):
        xi, yi = x0 + dx, y0 + dy
        inside = (xi >= 0) & (xi < sw) & (yi >= 0) & (yi < sh)
        v = np.zeros((h, w, 4))
        v[inside] = src[yi[inside].astype(int), xi[inside].astype(int)]
        return v

    c00, c10, c01, c11 = sample(0, 0), sample(1, 0), sample(0, 1), sample(1, 1)
    v = (c00 + (c10 - c00) * fx) * (1 - fy) + fy * (c01 + fx * (c11 - c01))
    return np.trunc(v).astype(np.uint8)


def corners_arg(quad):
    return [f"{x!r},{y!r}" for x, y in quad]


def main():
    rng = np.random.default_rng(20)
    matrix_cases = [
        ("rectangle onto its own corners", 49, 30, [(0, 0), (49, 0), (49, 30), (0, 30)], True),
        ("perspective", 200, 150, [(10, 5), (200, -20), (230, 160), (-5, 140)], True),
        ("parallelogram", 64, 48, [(3.5, 2), (70.5, 12), (60.5, 60), (-6.5, 50)], True),
        ("mirrored", 40, 30, [(40, 0), (0, 0), (0, 30), (40, 30)], True),
        ("bow tie", 40, 30, [(0, 0), (40, 30), (40, 0), (0, 30)], False),
        ("zero-length edge", 40, 30, [(0, 0), (40, 0), (40, 0), (0, 30)], False),
    ]
    texts = ghcheck.parallel(
        lambda c: output("deform-matrix", *corners_arg(c[3]), f"{c[1]}x{c[2]}"), matrix_cases)
    for (what, w, h, quad, valid), text in zip(matrix_cases, texts):
        fwd, inv, got_valid, bounds = parse_matrix(text)
        check(got_valid == valid, f"deform-matrix {what}: valid={got_valid}")
        if not valid:
            # The matrices stay those of setRect (0, 0, W, H): the identity.
            check(np.array_equal(fwd, np.eye(3)) and np.array_equal(inv, np.eye(3)),
                  f"deform-matrix {what}: matrices not kept: {fwd.tolist()} {inv.tolist()}")
            continue
        want = ghcheck.homography((0, 0, w, h), quad).reshape(3, 3)
        if np.max(np.abs(fwd / fwd[2, 2] - want)) > 1e-9 * max(1.0, np.max(np.abs(want))):
            fail(f"deform-matrix {what}: forward {fwd.tolist()}, numpy {want.tolist()}")
        for (u, v), corner in zip([(0, 0), (w, 0), (w, h), (0, h)], quad):
            p = fwd @ np.array([u, v, 1.0])
            if np.max(np.abs(p[:2] / p[2] - np.array(corner))) > 1e-9:
                fail(f"deform-matrix {what}: ({u}, {v}) maps to {p[:2] / p[2]}, not {corner}")
        if np.max(np.abs(inv @ fwd - np.eye(3))) > 1e-9:
            fail(f"deform-matrix {what}: inverse times forward is {(inv @ fwd).tolist()}")
        xs, ys = [c[0] for c in quad], [c[1] for c in quad]
        check(bounds == [int(min(xs)), int(min(ys)), int(max(xs)), int(max(ys))],
              f"deform-matrix {what}: bounds {bounds}")
        if what.startswith("rectangle"):
            check(np.array_equal(fwd, np.eye(3)), f"deform-matrix {what}: forward {fwd.tolist()} is no identity")

    render_cases = [
        ("own corners", (30, 49), [(0, 0), (49, 0), (49, 30), (0, 30)]),
        ("twice enlarged", (9, 13), [(0, 0), (26, 0), (26, 18), (0, 18)]),
        ("perspective", (30, 40), [(3, 2), (50, -4), (57.25, 41), (-6, 33.5)]),
        ("turned and mirrored", (20, 24), [(30, 2), (4, 10), (12, 40), (38, 31)]),
        ("invalid", (10, 10), [(0, 0), (10, 10), (10, 0), (0, 10)]),
    ]
    with ghcheck.scratch() as scratch:
        calls, sources = [], []
        for i, (what, shape, quad) in enumerate(render_cases):
            src = rng.integers(0, 256, (*shape, 4), dtype=np.uint8)
            src[..., 3] = np.where(rng.random(shape) < 0.8, 255, src[..., 3])
            path = scratch(f"src{i}.pam")
            ghcheck.write_pam(path, src)
            sources.append(src)
            calls.append(("deform-matrix", *corners_arg(quad), f"{shape[1]}x{shape[0]}"))
            for quality in ("nearest", "bilinear"):
                calls.append(("deform-render", path, *corners_arg(quad), quality, scratch(f"out{i}{quality}.pam")))
        results = ghcheck.run_all(calls, text=True)
        for i, (what, shape, quad) in enumerate(render_cases):
            mat, near, bil = results[3 * i:3 * i + 3]
            if not all(ghcheck.succeeded(r) for r in (mat, near, bil)):
                continue
            _, inv, valid, bounds = parse_matrix(mat.stdout)
            src = sources[i]
            for quality in ("nearest", "bilinear"):
                got = ghcheck.read_pnm(scratch(f"out{i}{quality}.pam"))
                want = render(src, inv, bounds, quality) if valid else np.zeros_like(got)
                if got.shape != want.shape:
                    fail(f"deform-render {what} {quality}: shape {got.shape}, want {want.shape}")
                    continue
                diff = np.abs(got.astype(int) - want.astype(int)).max()
                limit = 0 if quality == "nearest" or not valid else 1
                check(diff <= limit, f"deform-render {what} {quality}: off by up to {diff}")
                if what == "own corners":
                    check(np.array_equal(got, src), f"deform-render {what} {quality}: not the source")

        refusals = [("deform-render", scratch("src0.pam"), "0,0", "1,0", "1,1", "0,1", "cubic", scratch("no.pam")),
                    ("deform-matrix", "0,0", "1,0", "1,1", "0", "4x4")]
        for args, r in zip(refusals, ghcheck.run_all(refusals)):
            check(r.returncode != 0, f"{args[0]} accepted {args[1:]}")
        check(not os.path.exists(scratch("no.pam")), "a refused deform-render wrote its output")


main()
ghcheck.finish()
