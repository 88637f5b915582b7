"""ghtool's mix, mix-colors, mix-colors-alpha and fill against independent
references: ImageMagick's compose operators and pamarith on opaque pictures,
and a numpy transcription of the blend formulas (float32 where the HSV modes
use floats) for every code, transparency and mask."""
import os

import numpy as np

import ghcheck
from ghcheck import check, fail, write_pam, write_pgm, write_ppm

F = np.float32


def read_image(path):
    """RGBA of a PAM, or RGB of a PPM, as an int array (rows, columns, channels)."""
    return ghcheck.read_pnm(path).astype(np.int64)


# --- the transcription -------------------------------------------------------
# L and U are int arrays (..., 4) in R, G, B, A order.

def rgb_to_hsv(rgb):
    r, g, b = [rgb[..., i].astype(F) * (F(1) / F(255)) for i in range(3)]
    mx = np.maximum(np.maximum(r, g), b)
    mn = np.minimum(np.minimum(r, g), b)
    with np.errstate(divide="ignore", invalid="ignore"):
        s = np.where(mx != 0, (mx - mn) / mx, F(0)).astype(F)
        d = mx - mn
        h = np.where(r == mx, (g - b) * F(60) / d,
                     np.where(g == mx, (b - r) * F(60) / d + F(120), (r - g) * F(60) / d + F(240))).astype(F)
    h = np.where(s == 0, F(0), h).astype(F)
    h = np.where(h < 0, h + F(360), np.where(h > 360, h - F(360), h)).astype(F)
    return h, s, mx


def hsv_to_rgb(h, s, v):
    h = np.where(h == 360, F(0), h).astype(F)
    f6 = (h / F(60)).astype(F)
    i = np.trunc(f6).astype(np.int64)
    f = (f6 - i.astype(F)).astype(F)
    p = ((F(1) - s) * v).astype(F)
    q = ((F(1) - s * f) * v).astype(F)
    t = ((F(1) - s * (F(1) - f)) * v).astype(F)
    sectors = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)]
    out = []
    for c in range(3):
        x = np.select([i == k for k in range(6)], [sec[c] for sec in sectors], v)
        x = np.where(s == 0, v, x).astype(F)
        out.append(np.trunc(x * F(255)).astype(np.int64))
    return np.stack(out, axis=-1)


def blend(code, L, U, tie_upper):
    """The mixed R, G, B of each pixel pair."""
    l, u = L[..., :3], U[..., :3]
    if code == 1:
        return np.minimum(l + u, 255)
    if code == 2:
        return np.maximum(l - u, 0)
    if code == 3:
        return l * u // 255
    if code == 4:
        return np.where(u == 0, l, l // np.maximum(u, 1))
    if code == 5:
        return np.abs(l - u)
    if code in (6, 7):
        mu, ml = u.max(axis=-1), l.max(axis=-1)
        if code == 6:
            take = (mu >= ml) if tie_upper else (mu > ml)
        else:
            take = (mu <= ml) if tie_upper else (mu < ml)
        return np.where(take[..., None], u, l)
    if code in (8, 9, 10, 11):
        lh, ls, lv = rgb_to_hsv(l)
        uh, us, uv = rgb_to_hsv(u)
        return {8: lambda: hsv_to_rgb(uh, us, lv), 9: lambda: hsv_to_rgb(uh, ls, lv),
                10: lambda: hsv_to_rgb(lh, us, lv), 11: lambda: hsv_to_rgb(lh, ls, uv)}[code]()
    if code == 12:
        return 255 - u
    if code in (13, 14, 15):
        return {13: np.bitwise_and, 14: np.bitwise_or, 15: np.bitwise_xor}[code](l, u)
    if code in (16, 17, 18):
        out = l.copy()
        out[..., code - 16] = u[..., code - 16]
        return out
    return u.copy()  # 0, and every unknown code


def image_mix(code, t, L, U, mask):
    f = t * 256 // 100
    r = blend(code, L, U, tie_upper=False)
    alpha = U[..., 3].copy()
    if mask is not None:
        m = mask.astype(np.int64)
        k = ((255 - m) * 256) // 255
        r = r + (((L[..., :3] - r) * k[..., None]) >> 8)
        r = np.where((m == 0)[..., None], L[..., :3], r)
        alpha = np.where(m == 0, L[..., 3], alpha)
    res = np.concatenate([r, alpha[..., None]], axis=-1)
    weight_lower = f * np.arange(256)
    weight_mix = (256 - f) * np.arange(256)
    return (weight_mix[res] + weight_lower[L]) >> 8


def colour_mix(code, t, L, U, with_alpha):
    M = blend(code, L, U, tie_upper=True)
    a = U[..., 3]
    a2 = np.where(a >= 128, a + 1, a)
    f = t * 256 // 100
    H = 255 - (((255 - f) * a2) >> 8)
    out = (M * 256 + (L[..., :3] - M) * H[..., None]) >> 8
    if with_alpha:
        alpha = (65535 - (255 - L[..., 3]) * (255 - U[..., 3])) >> 8
    else:
        alpha = np.zeros_like(a)
    return np.concatenate([out, alpha[..., None]], axis=-1)


# --- fixtures ------------------------------------------------------------------

rng = np.random.default_rng(12)
H, W = 23, 37
base = rng.integers(0, 256, (H, W, 4))
upper = rng.integers(0, 256, (H, W, 4))
# Rows that hit the rules: ties of the largest channel, zero divisors, greys,
# pure and near-pure hues, full and empty alphas.
upper[0, :, :3] = base[0, :, [1, 2, 0]].T
upper[1, :, :3] = 0
base[2, :, :3] = base[2, :, :1]
upper[3, :, :3] = upper[3, :, :1]
base[4, :, :3] = rng.choice([0, 1, 254, 255], (W, 3))
upper[4, :, :3] = rng.choice([0, 1, 254, 255], (W, 3))
base[5, :, 3] = rng.choice([0, 255], W)
upper[5, :, 3] = rng.choice([0, 127, 128, 255], W)
mask = rng.integers(0, 256, (H, W))
mask[:, :3] = [0, 255, 128]

with ghcheck.scratch() as path:
    write_pam(path("base.pam"), base)
    write_pam(path("upper.pam"), upper)
    write_pgm(path("mask.pgm"), mask)

    # Every code, transparency and mask, in one batch with an output each.
    cases = []
    for code in [*range(19), 19, 200]:
        for t in (0, 37, 100):
            for masked in (False, True):
                cases.append(("mix", code, t, masked))
            for command, with_alpha in (("mix-colors", False), ("mix-colors-alpha", True)):
                cases.append((command, code, t, with_alpha))
    calls = []
    for i, (command, code, t, flag) in enumerate(cases):
        mask_arg = [path("mask.pgm")] if command == "mix" and flag else []
        calls.append([command, code, t, path("base.pam"), path("upper.pam"), *mask_arg, path(f"out{i}.pam")])
    for i, ((command, code, t, flag), r) in enumerate(zip(cases, ghcheck.run_all(calls))):
        if not ghcheck.succeeded(r):
            continue
        got = read_image(path(f"out{i}.pam"))
        if command == "mix":
            want = image_mix(code, t, base, upper, mask if flag else None)
            if not np.array_equal(got, want):
                y, x = np.argwhere((got != want).any(axis=-1))[0]
                fail(f"mix {code} {t} mask={flag}: {int((got != want).any(axis=-1).sum())} pixels differ, "
                     f"first at ({x}, {y}): L={base[y, x]} U={upper[y, x]} m={mask[y, x]} "
                     f"got {got[y, x]} want {want[y, x]}")
        else:
            want = colour_mix(code, t, base, upper, flag)
            if not np.array_equal(got, want):
                y, x = np.argwhere((got != want).any(axis=-1))[0]
                fail(f"{command} {code} {t}: first difference at ({x}, {y}): L={base[y, x]} "
                     f"U={upper[y, x]} got {got[y, x]} want {want[y, x]}")

    # Opaque pictures against ImageMagick (the first image is the one below)
    # and netpbm's pamarith.
    write_ppm(path("base.ppm"), base)
    write_ppm(path("upper.ppm"), upper)
    references = [(1, [ghcheck.IM, "-compose", "Plus"]), (2, [ghcheck.IM, "-compose", "MinusSrc"]),
                  (3, [ghcheck.IM, "-compose", "Multiply"]), (5, [ghcheck.IM, "-compose", "Difference"]),
                  (16, [ghcheck.IM, "-compose", "CopyRed"]), (17, [ghcheck.IM, "-compose", "CopyGreen"]),
                  (18, [ghcheck.IM, "-compose", "CopyBlue"]),
                  (13, ["pamarith", "-and"]), (14, ["pamarith", "-or"]), (15, ["pamarith", "-xor"])]

    def reference(case):
        """ghtool's mix and the reference tool's picture of the same code."""
        code, tool = case
        ref, out = path(f"ref{code}.ppm"), path(f"out{code}.ppm")
        if tool[0] == "pamarith":
            with open(ref, "wb") as f:
                f.write(ghcheck.tool(*tool, path("base.ppm"), path("upper.ppm")))
        else:
            ghcheck.tool(tool[0], path("base.ppm"), path("upper.ppm"), *tool[1:], "-composite", "-depth", "8", ref)
        return ghcheck.run("mix", code, 0, path("base.ppm"), path("upper.ppm"), out)

    for (code, tool), r in zip(references, ghcheck.parallel(reference, references)):
        if not ghcheck.succeeded(r):
            continue
        got, ref = read_image(path(f"out{code}.ppm")), read_image(path(f"ref{code}.ppm"))
        check(np.array_equal(got, ref), f"mix {code} differs from {' '.join(tool)} at {int((got != ref).any(axis=-1).sum())} pixels")
    # Opaque inputs: every output alpha is 255 (a PGM counts as opaque too).
    write_pgm(path("grey.pgm"), base[..., 0])
    ghcheck.output("mix", 3, 37, path("grey.pgm"), path("upper.ppm"), path("out.pam"))
    check((read_image(path("out.pam"))[..., 3] == 255).all(), "mix of PGM and PPM inputs is not opaque")

    # Fill: the packed colour goes in as it is (red stays red).
    fills = [("3x2", 0x80FF0000), ("1x5", 0x00123456), ("4x4", 0xFF0000FF)]
    calls = [("fill", size, f"0x{colour:08X}", path(f"fill-{size}.pam")) for size, colour in fills]
    calls.append(("fill", "4x3", "0xFF336699", path("fill.ppm")))
    results = ghcheck.run_all(calls)
    ghcheck.convert("-size", "4x3", "xc:#336699", "-depth", "8", path("ref.ppm"))
    for (size, colour), r in zip(fills, results):
        if not ghcheck.succeeded(r):
            continue
        got = read_image(path(f"fill-{size}.pam"))
        w, h = map(int, size.split("x"))
        want = np.broadcast_to([colour >> 16 & 255, colour >> 8 & 255, colour & 255, colour >> 24], (h, w, 4))
        check(np.array_equal(got, want), f"fill {size} 0x{colour:08X}: got {got[0, 0]}")
    check(ghcheck.succeeded(results[-1]) and np.array_equal(read_image(path("fill.ppm")), read_image(path("ref.ppm"))),
          "fill 4x3 0xFF336699 differs from ImageMagick's xc:#336699")

    # Refusals: a mask or an upper image of another size, a code that is not
    # a byte, a transparency above 100, a broken size.
    write_pgm(path("small.pgm"), mask[:3, :3])
    refusals = [["mix", 0, 0, path("base.pam"), path("upper.pam"), path("small.pgm")],
                ["mix", 0, 0, path("base.pam"), path("fill-4x4.pam")],
                ["mix", 256, 0, path("base.pam"), path("upper.pam")],
                ["mix-colors", 0, 101, path("base.pam"), path("upper.pam")],
                ["fill", "3x", "0xFF000000"]]
    results = ghcheck.run_all([[*args, path(f"x{i}.pam")] for i, args in enumerate(refusals)])
    for i, (args, r) in enumerate(zip(refusals, results)):
        if r.returncode == 0:
            fail(f"{' '.join(map(str, args[:3]))}...: accepted")
        elif os.path.exists(path(f"x{i}.pam")):
            fail(f"{' '.join(map(str, args[:3]))}...: refused but wrote its output")

ghcheck.finish()
