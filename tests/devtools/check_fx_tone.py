"""ghtool fx over the tone and colour effects against independent numpy
transcriptions of their rules: brightness/contrast, gamma, RGB shifts,
colour balance and colorize byte for byte, the HSB adjustment against a
float32 transcription of its colour-model steps within one level; all through
a rectangle and a mask into another target (alpha never written). Also the
descriptor tables read with struct, an edited table giving the pixels of the
equivalent parameters, and the gamma import limits."""
import struct

import numpy as np

import ghcheck
from ghcheck import check, read_pnm, run, scratch, succeeded, write_pam, write_pgm

F = np.float32


def ramp(table, first, last, frm, to):
    if first == last:
        return
    step = int(((to - frm + 1) * 65536) / (last - first))  # truncation toward zero
    acc = frm * 65536
    for k in range(first, last + 1):
        table[k] = acc >> 16
        acc += step


def gamma_table(g):
    base = (np.arange(256, dtype=F) * F(1 / 255)).astype(np.float64)
    with np.errstate(all="ignore"):
        e = np.power(base, 1.0 / np.float64(F(g))) * 255
    e = np.nan_to_num(e, nan=0.0, posinf=255.0)
    return np.clip(np.trunc(e), 0, 255).astype(np.int64)


def level_table(c, b):
    c = max(-128, min(128, c))
    b = max(-255, min(255, b))
    t = [0] * 256
    if c < 0:
        ramp(t, 0, 255, -c, c + 256)
    else:
        c = min(c, 127)
        for k in range(c):
            t[k] = 0
        ramp(t, c, 255 - c, 0, 255)
        for k in range(256 - c, 256):
            t[k] = 255
    return np.clip(np.array(t) + b, 0, 255)


def tables_bright_contrast(p):
    lut = gamma_table(p.get("Gamma", 1.0))[level_table(p.get("Contrast", 0), p.get("Brightness", 0))]
    return lut, lut, lut


def tables_gamma(p):
    return tuple(gamma_table(max(0.25, p.get(k, 1.0))) for k in ("Red", "Green", "Blue"))


def tables_rgb(p):
    i = np.arange(256)
    return tuple(np.clip(i + max(-255, min(255, p.get(k, 0))), 0, 255) for k in ("Red", "Green", "Blue"))


def balance_tables(p):
    i = np.arange(256)
    w = (np.clip(255 - 2 * i, 0, 255), 255 - np.abs(255 - 2 * i), np.clip(2 * i - 255, 0, 255))
    out = []
    for ch in ("Red", "Green", "Blue"):
        a = [max(-100, min(100, p.get(r + ch, 0))) for r in ("Low", "Med", "High")]
        s = a[0] * w[0] + a[1] * w[1] + a[2] * w[2]
        out.append(np.clip(i + np.trunc(s / 255).astype(np.int64), 0, 255))
    return tuple(out)


def rgb_to_hsv(r, g, b):
    """Per pixel in float32 (scalars)."""
    mx, mn = max(r, g, b), min(r, g, b)
    v = mx
    s = F((mx - mn) / mx) if mx != 0 else F(0)
    if s == 0:
        return F(0), s, v
    d = F(mx - mn)
    if r == mx:
        h = F(F(g - b) * F(60) / d)
    elif g == mx:
        h = F(F(F(b - r) * F(60) / d) + F(120))
    else:
        h = F(F(F(r - g) * F(60) / d) + F(240))
    if h < 0:
        h = F(h + F(360))
    elif h > 360:
        h = F(h - F(360))
    return h, s, v


def hsv_to_rgb(h, s, v):
    if s == 0:
        return v, v, v
    if not (0 <= h < 360):
        h = F(0)
    f6 = F(0) if h == 0 else F(h / F(60))
    i = int(f6)
    f = F(f6 - F(i))
    p, q, t = F((F(1) - s) * v), F((F(1) - F(s * f)) * v), F((F(1) - F(s * F(F(1) - f))) * v)
    return [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][min(i, 5)]


def change(x, amount):
    if amount < 0:
        return F(F(F(F(100) + F(amount)) * x) * F(0.01))
    return F(F(F(F(1) - x) * F(amount)) * F(0.01) + x)


def to_byte(c):
    return int(F(F(c * F(255)) + F(0.5)))


def hsb_pixel(rgb, p):
    H, S, V = max(0, min(360, p.get("Hue", 0))), max(-100, min(100, p.get("Saturation", 0))), \
        max(-100, min(100, p.get("Brightness", 0)))
    x, y, z = (F(int(rgb[2]) * F(1 / 255)), F(int(rgb[1]) * F(1 / 255)), F(int(rgb[0]) * F(1 / 255)))
    h, s, v = rgb_to_hsv(x, y, z)
    h = F(h + F(H))
    if h >= 360:
        h = F(h - F(360))
    x, y, z = hsv_to_rgb(h, change(s, S), change(v, V))
    return to_byte(z), to_byte(y), to_byte(x)


def keep_lum_pixel(rgb, new):
    src = [F(int(rgb[k]) * F(1 / 255)) for k in (2, 1, 0)]
    dst = [F(int(new[k]) * F(1 / 255)) for k in (2, 1, 0)]
    _, _, v = rgb_to_hsv(*src)
    h, s, _ = rgb_to_hsv(*dst)
    x, y, z = hsv_to_rgb(h, s, v)
    return to_byte(z), to_byte(y), to_byte(x)


def colorize_new(s, p):
    c = p.get("Color", 0x80503C)
    chans = ((c >> 16) & 255, (c >> 8) & 255, c & 255)
    i = np.arange(256)
    tint = [np.where(i < 128, (ch * i) >> 7, np.trunc((ch * (255 - i) + (i * 255 - 32640)) / 127).astype(np.int64))
            for ch in chans]
    m = s[..., :3].max(axis=-1)
    return np.stack([tint[0][m], tint[1][m], tint[2][m]], axis=-1)


def computed(fx_id, s, p):
    """The new (r, g, b) of every pixel of s, as int arrays."""
    if fx_id in (6, 7, 9, 41):
        r, g, b = {6: tables_bright_contrast, 7: tables_rgb, 9: tables_gamma, 41: balance_tables}[fx_id](p)
        new = np.stack([r[s[..., 0]], g[s[..., 1]], b[s[..., 2]]], axis=-1)
        if fx_id == 41 and p.get("KeepLum"):
            new = np.array([[keep_lum_pixel(s[y, x], new[y, x]) for x in range(s.shape[1])]
                            for y in range(s.shape[0])])
        return new
    if fx_id == 51:
        return colorize_new(s, p)
    return np.array([[hsb_pixel(s[y, x], p) for x in range(s.shape[1])] for y in range(s.shape[0])])


def expected(fx_id, src, target, rect, mask, p):
    out = target.copy()
    l, t, r, b = rect
    s = src[t:b, l:r].astype(np.int64)
    new = computed(fx_id, s, p)
    sel = mask[t:b, l:r, None] != 0
    out[t:b, l:r, :3] = np.where(sel, new, s[..., :3]).astype(np.uint8)
    return out


CASES = [
    (6, {}), (6, {"Brightness": 7, "Contrast": 12, "Gamma": 1.83}), (6, {"Contrast": 127}),
    (6, {"Contrast": -128, "Brightness": 40}), (6, {"Contrast": -1, "Gamma": 0.6}), (6, {"Brightness": 255}),
    (6, {"Brightness": -255}), (6, {"Contrast": 64, "Gamma": 1.0001}),
    (6, {"Contrast": 2000000000, "Brightness": -2147483648, "Gamma": -1.0}), (6, {"Gamma": 0.0}),
    (9, {"Red": 2.8, "Green": 0.25, "Blue": 7.0}), (9, {"Red": 0.1, "Green": 1.3, "Blue": 1.0}),
    (7, {"Red": 77, "Green": 10, "Blue": -148}), (7, {"Red": 255, "Green": -255}),
    (7, {"Red": 2147483647, "Blue": -2147483648}),
    (41, {"MedRed": 100}), (41, {"LowBlue": 100, "HighRed": -100, "MedGreen": -37}),
    (41, {"LowRed": 33, "MedBlue": -70, "HighGreen": 55, "KeepLum": True}), (41, {"LowGreen": 100000}),
    (41, {"MedRed": 100, "KeepLum": True}),
    (51, {}), (51, {"Color": 0x12F0A0}), (51, {"Color": -1}),
    (8, {"Hue": 107}), (8, {"Hue": 120}), (8, {"Hue": 360, "Saturation": 30}), (8, {"Saturation": -100}),
    (8, {"Brightness": -100}), (8, {"Brightness": 100, "Saturation": 50}), (8, {"Hue": 250, "Saturation": -40,
                                                                               "Brightness": 25}),
    (8, {"Hue": 9999, "Saturation": 500, "Brightness": -500}),
]


def arg(k, v):
    if isinstance(v, bool):
        return f"{k}={int(v)}"
    return f"{k}={v}"


def picture(rng, w, h):
    a = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
    a[0, :, :3] = np.arange(w)[:, None] * 7 % 256
    a[1, :6, :3] = [[255, 0, 0], [0, 255, 0], [0, 0, 255], [255, 255, 255], [0, 0, 0], [128, 128, 128]]
    a[2, :4, :3] = [[128, 20, 90], [64, 128, 64], [200, 120, 150], [1, 64, 200]]
    a[3, :, :3] = np.arange(w)[:, None] * 7 % 256
    return a


# id, header, rows (name, min, max, value)
TABLES = {
    6: [("Kontrast", -127, 128, 0), ("Helligkeit", -255, 255, 0), ("Gamma", 0, 250, 100)],
    9: [("Rot (%)", 0, 700, 100), ("Grün (%)", 0, 700, 100), ("Blau (%)", 0, 700, 100)],
    7: [("Rot", -255, 255, 0), ("Grün", -255, 255, 0), ("Blau", -255, 255, 0)],
    8: [("Farbton", 0, 360, 0), ("Sättigung", -100, 100, 0), ("Helligkeit", -100, 100, 0)],
    51: [("Rot", 0, 255, 128), ("Grün", 0, 255, 80), ("Blau", 0, 255, 60)],
}

# Edited rows and the parameters they stand for.
EDITS = {
    6: ([-40, 30, 180], {"Contrast": -40, "Brightness": 30, "Gamma": 1.8}),
    9: ([10, 250, 420], {"Red": 0.25, "Green": 2.5, "Blue": 4.2}),
    7: ([-20, 100, 7], {"Red": -20, "Green": 100, "Blue": 7}),
    8: ([200, -30, 45], {"Hue": 200, "Saturation": -30, "Brightness": 45}),
    51: ([10, 200, 255], {"Color": 10 * 65536 + 200 * 256 + 255}),
}


def main():
    rng = np.random.default_rng(73)
    w, h = 23, 17
    with scratch() as tmp:
        src, other, maskfile = tmp("in.pam"), tmp("t.pam"), tmp("m.pgm")
        a = picture(rng, w, h)
        t = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
        mask = np.array([[(0, 1, 127, 128, 255)[(x + 2 * y) % 5] for x in range(w)] for y in range(h)], np.uint8)
        mask[1:4, :] = 255
        write_pam(src, a)
        write_pam(other, t)
        write_pgm(maskfile, mask)
        rect = (0, 1, 21, 15)
        rect_arg = ",".join(map(str, rect))

        calls = []
        for n, (fx_id, p) in enumerate(CASES):
            calls.append(("fx", fx_id, src, tmp(f"c{n}.pam"), "--rect", rect_arg, "--mask", maskfile, "--target",
                          other, *[arg(k, v) for k, v in p.items()]))
        for n, ((fx_id, p), res) in enumerate(zip(CASES, ghcheck.run_all(calls))):
            if not succeeded(res, f"fx {fx_id} {p}"):
                continue
            got = read_pnm(tmp(f"c{n}.pam"))
            want = expected(fx_id, a, t, rect, mask, p)
            check(np.array_equal(got[..., 3], t[..., 3]), f"effect {fx_id} {p} wrote alpha")
            diff = np.abs(got.astype(int) - want.astype(int))
            limit = 1 if fx_id == 8 else 0
            bad = np.argwhere(diff > limit)
            check(len(bad) == 0, f"effect {fx_id} {p}: {len(bad)} bytes differ, first at {bad[:3].tolist()} "
                  f"(got {[got[tuple(i)] for i in bad[:3]]}, want {[want[tuple(i)] for i in bad[:3]]})")

        # The descriptor tables as batch scripts store them, and an edited one
        # taken back gives the pixels of the equivalent parameters.
        for fx_id, rows in TABLES.items():
            table = tmp(f"t{fx_id}.bin")
            if not succeeded(run("fx-table", fx_id, table)):
                continue
            data = open(table, "rb").read()
            check(struct.unpack_from("<4i", data) == (256, 1, fx_id, 3) and len(data) == 256,
                  f"table header of {fx_id}: {data[:16].hex()}")
            got = []
            for k in range(3):
                typ, lo, hi, value, name = struct.unpack_from("<4i64s", data, 16 + 80 * k)
                got.append((typ, name.split(b"\0")[0].decode("utf-8", "replace"), lo, hi, value))
            check(got == [(0, *r) for r in rows], f"table rows of {fx_id}: {got}")
            edits, params = EDITS[fx_id]
            edited = bytearray(data)
            for k, v in enumerate(edits):
                struct.pack_into("<i", edited, 16 + 80 * k + 12, v)
            with open(tmp(f"e{fx_id}.bin"), "wb") as f:
                f.write(edited)
            by_table, by_params = tmp(f"bt{fx_id}.pam"), tmp(f"bp{fx_id}.pam")
            r1 = run("fx", fx_id, src, by_table, "--rect", rect_arg, "--mask", maskfile, "--target", other,
                     "--table", tmp(f"e{fx_id}.bin"))
            r2 = run("fx", fx_id, src, by_params, "--rect", rect_arg, "--mask", maskfile, "--target", other,
                     *[arg(k, v) for k, v in params.items()])
            if succeeded(r1, f"fx {fx_id} --table") and succeeded(r2):
                check(np.array_equal(read_pnm(by_table), read_pnm(by_params)),
                      f"edited table of {fx_id} differs from {params}")
        # Colour balance has no table.
        r = run("fx-table", 41, tmp("cb.bin"))
        check(r.returncode == 1, f"fx-table 41: exit {r.returncode}")

        # Parameter sets: the gamma effect raises a gamma below 0.25, the
        # brightness/contrast effect keeps it; neutral states.
        for args, want in (
            (("fx-params", 9, "Red=0.1"), "neutral=0\nRed float 0.25\nGreen float 1\nBlue float 1\nBind bool 1\n"),
            (("fx-params", 6, "Gamma=0.1"), "neutral=0\nBrightness int 0\nContrast int 0\nGamma float 0.100000001\n"),
            (("fx-params", 6), "neutral=1\nBrightness int 0\nContrast int 0\nGamma float 1\n"),
            (("fx-params", 6, "Gamma=1.0001"), None),
            (("fx-params", 41), None), (("fx-params", 51), None), (("fx-params", 8), None), (("fx-params", 7), None),
        ):
            p = run(*args, text=True)
            if not succeeded(p, " ".join(map(str, args))):
                continue
            if want is not None:
                check(p.stdout == want, f"{args}: {p.stdout!r}")
            else:
                neutral = {6: "0", 41: "1", 51: "0", 8: "1", 7: "1"}[args[1]]
                check(p.stdout.startswith(f"neutral={neutral}\n"), f"{args}: {p.stdout!r}")

    ghcheck.finish()


main()
