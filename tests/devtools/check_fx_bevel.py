"""ghtool fx over the bevel effect (45) against a transcription of its
distance pass, 5 x 5 smoothing and shading, written here from the formulas
in plain Python: through rectangles and masks (values 1..127 shaded but
outside) into another target with alpha never written, within two levels
and equal where no float rounding intervenes; without a mask and "Edge" off
every channel falls by 16 under white light. ghtool bevel-presets over
preset files written with struct: full records listed (with a count of 10^9
and a short tail), a negative count listing nothing, a 64-byte name cut to
63, add and delete leaving the other records' bytes as they were, a missing
file listing nothing, and the shipped file holding built-in presets."""
import math
import os
import struct

import numpy as np

import ghcheck
from ghcheck import check, read_pnm, run, scratch, succeeded, write_pam, write_pgm

HERE = os.path.dirname(os.path.abspath(__file__))
PRESETS_TXT = os.path.join(HERE, "..", "..", "resources", "fx", "bevel-presets.txt")
f32 = np.float32

PROFILES = [
    [0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120, 128, 136, 144, 152, 160, 168, 176, 184, 192,
     200, 208, 216, 224, 232, 240, 248],
    [0, 24, 46, 70, 92, 116, 140, 162, 186, 210, 232, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 232, 210,
     186, 162, 140, 116, 92, 70, 46, 24, 0],
    [0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240, 255, 240, 224, 208, 192, 176, 160, 144,
     128, 112, 96, 80, 64, 48, 32, 16],
    [0, 13, 26, 39, 51, 64, 76, 89, 101, 112, 124, 135, 146, 156, 166, 176, 185, 193, 202, 209, 216, 223, 229, 234,
     239, 243, 247, 250, 252, 254, 255, 255],
    [0, 1, 3, 6, 10, 16, 23, 31, 40, 49, 60, 71, 83, 96, 108, 121, 134, 147, 159, 172, 184, 195, 206, 215, 224, 232,
     239, 245, 249, 252, 254, 255],
    [0, 0, 1, 1, 2, 3, 5, 7, 9, 11, 14, 17, 20, 24, 27, 32, 37, 42, 47, 54, 60, 67, 75, 84, 94, 104, 116, 130, 146,
     165, 191, 255],
    [0, 90, 125, 151, 171, 188, 201, 213, 223, 231, 238, 244, 248, 252, 254, 255, 255, 254, 252, 248, 244, 238, 231,
     223, 213, 201, 188, 171, 151, 125, 90, 0],
]

DEFAULTS = dict(Direction=0, BevelW=10, Depth=75, EnvLight=50, Smooth=100, Glanz=100, Inclination=0, Metal=0,
                Color=0xFFFFFF, BevelNr=0, Edge=1)


def clamp(v, lo, hi):
    return max(lo, min(hi, v))


def tdiv(a, b):
    q = abs(a) // abs(b)
    return -q if (a < 0) != (b < 0) else q


def bevel(src, target, rect, mask, **params):
    """The effect: src and target RGBA arrays, rect (l, t, r, b), mask or None."""
    p = dict(DEFAULTS, **params)
    shape = PROFILES[clamp(p["BevelNr"], 0, 6)]
    R = clamp(p["BevelW"], 1, 63)
    depth = clamp(p["Depth"], 1, 100)
    env = clamp(p["EnvLight"], 1, 100)
    smooth = clamp(p["Smooth"], 0, 100)
    glanz = clamp(p["Glanz"], 0, 300)
    incl = clamp(p["Inclination"], 0, 90) * 255 // 90
    edge = bool(p["Edge"])
    colour = p["Color"] & 0xFFFFFFFF
    T = [0] * 256
    for i in range(256):
        f = f32(i) * f32(0.125)
        i0, i1 = int(f), min(int(f + f32(1)), 31)
        fr = f - f32(i0)
        T[255 - i] = int(f32(shape[i0]) * (f32(1) - fr) + f32(shape[i1]) * fr)
    lr, lg, lb = (colour >> 16) & 255, (colour >> 8) & 255, colour & 255
    direction = p["Direction"] * 0.01
    k = (141 - depth) * 0.005
    E = 101 - env
    Sm = smooth * 255 // 100
    g = f32(glanz + 10) * f32(0.01)
    mf = f32(p["Metal"]) * f32(0.0078125) + f32(1)
    lx = math.sin(math.pi * direction / 180) * k * (255 - incl)
    ly = -math.cos(math.pi * direction / 180) * k * (255 - incl)
    G = []
    for j in range(256):
        a = (np.sin(f32(j) * f32(math.pi) / f32(255) * mf - f32(1.5707964)) + f32(1)) * f32(0.5)
        G.append(int(float(a) ** (1.0 / float(g)) * 255))

    H0, W0 = src.shape[:2]
    left, top, right, bottom = rect
    w, h = right - left, bottom - top

    def inside(x, y):
        return mask is None or mask[y, x] >= 128

    def column(n, y):
        if n < 0 or n >= W0:
            return 0 if edge else 255
        if not inside(n, clamp(y, 0, H0 - 1)):
            return 0
        up = down = 255
        for j in range(y - 1, y - R - 1, -1):
            if j < 0 or j >= H0:
                if edge:
                    up = y + 1 if j < 0 else abs(y - H0 - 1)
                break
            if not inside(n, j):
                up = y - j
                break
        for j in range(y + 1, y + R + 1):
            if j < 0 or j >= H0:
                if edge:
                    down = abs(y) if j < 0 else abs(y - H0 - 1)
                break
            if not inside(n, j):
                down = j - y
                break
        return min(up, down)

    D = np.zeros((h + 6, w + 6), np.int64)
    for o in range(-2, h + 4):
        y = top + o
        cols = {n: column(n, y) for n in range(left - 2 - R, right + 4 + R)}
        for t in range(-2, w + 4):
            x = left + t
            best = min([65535] + [(n - x) ** 2 + cols[n] ** 2 for n in range(x - R, x + R + 1)])
            D[o + 2, t + 2] = 255 if best > R * R else int(math.sqrt(best) * 255) // R
    padded = np.pad(D, 2)
    sums = sum(padded[i:i + h + 6, j:j + w + 6] for i in range(5) for j in range(5))
    D = (sums // 25 * Sm + (255 - Sm) * D) // 255

    out = target.copy()
    P = ((E + 50) * 128) // 100
    for o in range(h):
        for t in range(w):
            y, x = top + o, left + t
            m = 255 if mask is None else mask[y, x]
            if m == 0:
                out[y, x, :3] = src[y, x, :3]
                continue
            p0 = T[255 - D[o + 2, t + 2]]
            dx = T[255 - D[o + 2, t + 3]] - p0
            dy = T[255 - D[o + 3, t + 2]] - p0
            L, M = dx / k + lx, dy / k + ly
            O = max(int(255 - math.sqrt(L * L + M * M) * 0.525 / k), 0)
            Q = O * 255 // P
            if Q > 255:
                Q = G[min(Q, 511) - 256] + 255
            for c, light in ((0, lr), (1, lg), (2, lb)):
                out[y, x, c] = clamp(int(src[y, x, c]) + light * Q // 255 - 255, 0, 255)
    return out


def fx(tmp, src, target, rect, mask, params, label):
    out = tmp("out.pam")
    args = ["fx", 45, src, out, "--target", target]
    if rect:
        args += ["--rect", ",".join(map(str, rect))]
    if mask:
        args += ["--mask", mask]
    args += [f"{k}={v}" for k, v in params.items()]
    if not succeeded(run(*args), label):
        return None
    return read_pnm(out)


def check_effect(tmp):
    rng = np.random.default_rng(81)
    w, h = 41, 33
    a = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
    t = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
    src, other, full = tmp("in.pam"), tmp("t.pam"), tmp("full.pam")
    write_pam(src, a)
    write_pam(other, t)
    # A disc and a bar selected, with a soft rim of values 1..127 and holes.
    yy, xx = np.mgrid[0:h, 0:w]
    disc = (xx - 14) ** 2 + (yy - 15) ** 2
    mask = np.where(disc < 81, 255, np.where(disc < 130, 100, 0)).astype(np.uint8)
    mask[4:9, 22:39] = 200
    mask[26:33, 30:41] = 128   # against the bottom and right border
    mask[12, 12] = 0
    mask[20, 5] = 127
    mask[0, :] = np.where(np.arange(w) % 3 == 0, 1, mask[0, :])
    maskfile = tmp("m.pgm")
    write_pgm(maskfile, mask)

    # Without a mask and Edge off: flat, every channel 16 lower (clamped at 0).
    flat = fx(tmp, src, other, None, None, {"Edge": 0}, "flat")
    if flat is not None:
        want = t.copy()
        want[..., :3] = np.clip(a[..., :3].astype(int) - 16, 0, 255)
        check(np.array_equal(flat, want), "no mask, Edge off: every channel 16 lower")

    cases = [
        ((0, 0, w, h), None, {}),
        ((3, 2, 37, 30), None, {"BevelW": 4, "Direction": 13500, "Smooth": 0}),
        ((0, 0, w, h), maskfile, {}),
        ((2, 1, 39, 33), maskfile, {"BevelW": 7, "Direction": 31000, "Inclination": 30, "Glanz": 250,
                                     "Metal": 90, "Color": 0xC08040, "BevelNr": 3}),
        ((5, 3, 30, 31), maskfile, {"BevelW": 1, "Smooth": 0, "Edge": 0, "BevelNr": 6}),
        ((0, 0, w, h), maskfile, {"BevelW": 20, "Depth": 100, "EnvLight": 100, "Smooth": 55, "BevelNr": 5,
                                  "Direction": 27000, "Glanz": 0}),
        ((0, 20, w, h), maskfile, {"BevelW": 3, "Depth": 1, "EnvLight": 1, "Direction": 4500, "BevelNr": 1}),
        ((0, 0, w, h), None, {"BevelW": 2, "Smooth": 0, "BevelNr": 2, "Direction": 18000}),
        ((0, 0, w, h), maskfile, {"Color": 0}),
        # Beyond the limits: as at the limit.
        ((1, 1, 40, 32), maskfile, {"BevelW": 200, "Depth": 141, "EnvLight": 151, "Glanz": -10, "Smooth": 400,
                                    "BevelNr": 9, "Inclination": 100}),
    ]
    for rect, mfile, params in cases:
        label = f"bevel {rect} {'mask' if mfile else 'no mask'} {params}"
        got = fx(tmp, src, other, rect, mfile, params, label)
        if got is None:
            continue
        want = bevel(a, t, rect, mask if mfile else None, **params)
        diff = np.abs(got.astype(int) - want.astype(int))
        check(diff[..., 3].max() == 0, f"{label}: alpha written")
        check(diff.max() <= 2, f"{label}: off by {diff.max()}")
        check(np.count_nonzero(diff) <= diff.size // 200, f"{label}: {np.count_nonzero(diff)} bytes differ")


def record(name, values, edge=1, user=1, tail=b"\0\0"):
    return struct.pack("<10i64sBB", *values, name[:64], edge, user) + tail


def header(count):
    return b"BEV1" + struct.pack("<i", count)


def listing(entries):
    return "".join(f"{n}\t{u}\t{e}\t{','.join(map(str, v))}\n" for n, v, e, u in entries)


def presets(*args):
    r = run("bevel-presets", *args)
    check(r.returncode == 0, f"bevel-presets {args[1:]}: exit {r.returncode} {r.stderr.decode(errors='replace')}")
    return r.stdout.decode()


def check_preset_files(tmp):
    v1 = [100, 10, 75, 50, 100, 100, 0, 0, 0xFFFFFF, 0]
    v2 = [35950, 63, 141, 151, 101, -10, 91, 255, -1, 9]
    v3 = [-2**31, 2**31 - 1, 1, 2, 3, 4, 5, 6, 7, 8]
    path = tmp("bevel1.dat")
    body = record(b"Eins", v1, 1, 0, b"xy") + record(b"z" * 64, v2, 5, 1) + record(b"Drei", v3, 0, 200)
    entries = [("Eins", v1, 1, 0), ("z" * 63, v2, 1, 1), ("Drei", v3, 0, 1)]
    for count, tail, label in ((3, b"", "count 3"), (10**9, b"", "count 10^9"),
                               (4, record(b"Rest", v1)[:100], "a short tail")):
        open(path, "wb").write(header(count) + body + tail)
        check(presets(path) == listing(entries), f"{label}: {presets(path)!r}")
    open(path, "wb").write(header(-1) + body)
    check(presets(path) == "", "a negative count lists nothing")
    open(path, "wb").write(b"BEV0" + struct.pack("<i", 3) + body)
    check(presets(path) == "", "a wrong magic lists nothing")
    before = header(3) + body
    open(path, "wb").write(before)
    check(open(path, "rb").read() == before, "listing leaves the file")

    # Adding keeps the other records' 106 bytes (the last two written 0),
    # under a name the list holds too; the new one from the defaults.
    got = presets(path, "--add", "Eins", "BevelW=5", "Color=0x102030", "Edge=0")
    added = [0, 5, 75, 50, 100, 100, 0, 0, 0x102030, 0]
    entries.append(("Eins", added, 0, 1))
    check(got == listing(entries), f"bevel-presets --add: {got!r}")
    stored = [body[i * 108:i * 108 + 106] + b"\0\0" for i in range(3)]
    want = header(4) + b"".join(stored) + record(b"Eins", added, 0, 1)
    check(open(path, "rb").read() == want, "file after --add")

    # An index naming nothing leaves the file; deleting keeps the rest in order.
    check(presets(path, "--delete", 4) == listing(entries), "--delete 4")
    check(open(path, "rb").read() == want, "file after --delete 4")
    del entries[1]
    check(presets(path, "--delete", 1) == listing(entries), "--delete 1")
    check(open(path, "rb").read() == header(3) + stored[0] + stored[2] + record(b"Eins", added, 0, 1),
          "file after --delete 1")

    missing = tmp("missing.dat")
    check(presets(missing) == "" and not os.path.exists(missing), "a missing preset file")
    check(run("bevel-presets", path, "--add", "N", "Nope=1").returncode != 0, "--add with an unknown key")
    check(run("bevel-presets", tmp("no/such/folder.dat"), "--add", "N").returncode != 0, "a save that cannot be made")

    # The shipped file holds the built-in presets of the readable table.
    shipped = []
    for line in open(PRESETS_TXT, encoding="utf-8"):
        line = line.strip()
        if line and not line.startswith("#"):
            name, values, edge = [p.strip() for p in line.split("|")]
            shipped.append((name, [int(v, 0) for v in values.split()], int(edge), 0))
    program = os.path.join(os.path.dirname(ghcheck.GHTOOL), "fx", "bevel1.dat")
    check(len(shipped) >= 3, f"bevel-presets.txt: {shipped}")
    check(presets(program) == listing(shipped), f"the shipped presets: {presets(program)!r}")


def main():
    with scratch() as tmp:
        check_effect(tmp)
        check_preset_files(tmp)
    ghcheck.finish()


if __name__ == "__main__":
    main()
