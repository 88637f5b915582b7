"""ghtool's mix, mix-colors, mix-colors-alpha and fill against independent
references: ImageMagick's compose operators and pamarith on opaque pictures,
and a numpy transcription of the blend formulas (float32 where the HSV modes
use floats) for every code, transparency and mask."""
import os
import subprocess
import sys
import tempfile

import numpy as np

ghtool = sys.argv[1]
failures = 0
F = np.float32


def report(message):
    global failures
    print(message)
    failures += 1


def run(*args):
    subprocess.run([ghtool, *map(str, args)], check=True, capture_output=True)


def write_pam(path, rgba):
    h, w, _ = rgba.shape
    header = f"P7\nWIDTH {w}\nHEIGHT {h}\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
    with open(path, "wb") as f:
        f.write(header.encode() + rgba.astype(np.uint8).tobytes())


def write_netpbm(path, magic, pixels):
    h, w = pixels.shape[:2]
    with open(path, "wb") as f:
        f.write(f"{magic}\n{w} {h}\n255\n".encode() + pixels.astype(np.uint8).tobytes())


def read_image(path):
    """RGBA of a PAM, or RGB of a PPM, as an int array (rows, columns, channels)."""
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"P7"):
        end = data.index(b"ENDHDR\n") + 7
        fields = dict(line.split(None, 1) for line in data[:end].decode().splitlines()[1:-1])
        w, h, d = int(fields["WIDTH"]), int(fields["HEIGHT"]), int(fields["DEPTH"])
        return np.frombuffer(data[end:end + w * h * d], np.uint8).reshape(h, w, d).astype(np.int64)
    tokens, pos = [], 2
    while len(tokens) < 3:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        tokens.append(int(data[start:pos]))
    w, h, _ = tokens
    pos += 1
    return np.frombuffer(data[pos:pos + w * h * 3], np.uint8).reshape(h, w, 3).astype(np.int64)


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

with tempfile.TemporaryDirectory() as scratch:
    def path(name):
        return os.path.join(scratch, name)

    write_pam(path("base.pam"), base)
    write_pam(path("upper.pam"), upper)
    write_netpbm(path("mask.pgm"), "P5", mask)

    for code in [*range(19), 19, 200]:
        for t in (0, 37, 100):
            for masked in (False, True):
                args = ["mix", code, t, path("base.pam"), path("upper.pam")]
                if masked:
                    args.append(path("mask.pgm"))
                run(*args, path("out.pam"))
                got = read_image(path("out.pam"))
                want = image_mix(code, t, base, upper, mask if masked else None)
                if not np.array_equal(got, want):
                    y, x = np.argwhere((got != want).any(axis=-1))[0]
                    report(f"mix {code} {t} mask={masked}: {int((got != want).any(axis=-1).sum())} pixels differ, "
                           f"first at ({x}, {y}): L={base[y, x]} U={upper[y, x]} m={mask[y, x]} "
                           f"got {got[y, x]} want {want[y, x]}")
            for command, with_alpha in (("mix-colors", False), ("mix-colors-alpha", True)):
                run(command, code, t, path("base.pam"), path("upper.pam"), path("out.pam"))
                got = read_image(path("out.pam"))
                want = colour_mix(code, t, base, upper, with_alpha)
                if not np.array_equal(got, want):
                    y, x = np.argwhere((got != want).any(axis=-1))[0]
                    report(f"{command} {code} {t}: first difference at ({x}, {y}): L={base[y, x]} "
                           f"U={upper[y, x]} got {got[y, x]} want {want[y, x]}")

    # Opaque pictures against ImageMagick (the first image is the one below)
    # and netpbm's pamarith.
    write_netpbm(path("base.ppm"), "P6", base[..., :3])
    write_netpbm(path("upper.ppm"), "P6", upper[..., :3])
    references = [(1, ["convert-im6.q16", "-compose", "Plus"]), (2, ["convert-im6.q16", "-compose", "MinusSrc"]),
                  (3, ["convert-im6.q16", "-compose", "Multiply"]), (5, ["convert-im6.q16", "-compose", "Difference"]),
                  (16, ["convert-im6.q16", "-compose", "CopyRed"]), (17, ["convert-im6.q16", "-compose", "CopyGreen"]),
                  (18, ["convert-im6.q16", "-compose", "CopyBlue"]),
                  (13, ["pamarith", "-and"]), (14, ["pamarith", "-or"]), (15, ["pamarith", "-xor"])]
    for code, tool in references:
        if tool[0] == "pamarith":
            with open(path("ref.ppm"), "wb") as out:
                subprocess.run([*tool, path("base.ppm"), path("upper.ppm")], check=True, stdout=out)
        else:
            subprocess.run([tool[0], path("base.ppm"), path("upper.ppm"), *tool[1:], "-composite", "-depth", "8",
                            path("ref.ppm")], check=True)
        run("mix", code, 0, path("base.ppm"), path("upper.ppm"), path("out.ppm"))
        got, ref = read_image(path("out.ppm")), read_image(path("ref.ppm"))
        if not np.array_equal(got, ref):
            report(f"mix {code} differs from {' '.join(tool)} at {int((got != ref).any(axis=-1).sum())} pixels")
    # Opaque inputs: every output alpha is 255 (a PGM counts as opaque too).
    write_netpbm(path("grey.pgm"), "P5", base[..., 0])
    run("mix", 3, 37, path("grey.pgm"), path("upper.ppm"), path("out.pam"))
    if not (read_image(path("out.pam"))[..., 3] == 255).all():
        report("mix of PGM and PPM inputs is not opaque")

    # Fill: the packed colour goes in as it is (red stays red).
    for size, colour in [("3x2", 0x80FF0000), ("1x5", 0x00123456), ("4x4", 0xFF0000FF)]:
        run("fill", size, f"0x{colour:08X}", path("fill.pam"))
        got = read_image(path("fill.pam"))
        w, h = map(int, size.split("x"))
        want = np.broadcast_to([colour >> 16 & 255, colour >> 8 & 255, colour & 255, colour >> 24], (h, w, 4))
        if not np.array_equal(got, want):
            report(f"fill {size} 0x{colour:08X}: got {got[0, 0]}")
    run("fill", "4x3", "0xFF336699", path("fill.ppm"))
    subprocess.run(["convert-im6.q16", "-size", "4x3", "xc:#336699", "-depth", "8", path("ref.ppm")], check=True)
    if not np.array_equal(read_image(path("fill.ppm")), read_image(path("ref.ppm"))):
        report("fill 4x3 0xFF336699 differs from ImageMagick's xc:#336699")

    # Refusals: a mask or an upper image of another size, a code that is not
    # a byte, a transparency above 100, a broken size.
    write_netpbm(path("small.pgm"), "P5", mask[:3, :3])
    for args in (["mix", 0, 0, path("base.pam"), path("upper.pam"), path("small.pgm"), path("x.pam")],
                 ["mix", 0, 0, path("base.pam"), path("fill.pam"), path("x.pam")],
                 ["mix", 256, 0, path("base.pam"), path("upper.pam"), path("x.pam")],
                 ["mix-colors", 0, 101, path("base.pam"), path("upper.pam"), path("x.pam")],
                 ["fill", "3x", "0xFF000000", path("x.pam")]):
        if subprocess.run([ghtool, *map(str, args)], capture_output=True).returncode == 0:
            report(f"{' '.join(map(str, args[:3]))}...: accepted")
        elif os.path.exists(path("x.pam")):
            report(f"{' '.join(map(str, args[:3]))}...: refused but wrote its output")

sys.exit(1 if failures else 0)
