"""ghtool fx over the Gaussian blur, the unsharp mask, the selective Gaussian
blur and the box, motion, zoom and rotation blurs against numpy
transcriptions, through a rectangle and a mask into another target with alpha
never written: the Gaussian and the unsharp mask bit for bit (the taps picked
from the 1024-entry table, column sums top to bottom and the row sum left to
right in doubles), the box and motion blur exactly, the selective blur within
one level, the zoom and rotation blur on all but a few pixels of a double
transcription; the descriptor tables read with struct."""
import math
import struct

import numpy as np

import ghcheck
from ghcheck import check, read_pnm, run, scratch, succeeded, write_pam, write_pgm


def gauss_taps(f):
    j = np.arange(1024)
    table = np.exp(-((j * 6.6 / 1024 - 3.3) ** 2) / 2) * 0.15915494309189535
    n = 2 * f + 1
    taps = table[[i * 1024 // n for i in range(n)]]
    s = 0.0
    for v in taps:
        s += v
    return taps, s


def gauss_sums(src, f):
    """The channel sums before the division, edge pixels repeated."""
    h, w = src.shape[:2]
    taps, s = gauss_taps(f)
    p = np.pad(src[..., :3].astype(np.float64), ((f, f), (f, f), (0, 0)), mode="edge")
    col = np.zeros((h, w + 2 * f, 3))
    for j in range(2 * f + 1):
        col = col + taps[j] * p[j:j + h]
    acc = np.zeros((h, w, 3))
    for i in range(2 * f + 1):
        acc = acc + taps[i] * col[:, i:i + w]
    return acc, s * s


def gauss(src, sigma):
    f = int(sigma + 0.001)
    acc, s2 = gauss_sums(src, f)
    if s2 <= 0.001:
        return np.zeros(src.shape[:2] + (3,), np.uint8)
    return np.trunc(acc / s2).astype(np.uint8)


def unsharp(src, sigma, thr):
    b = gauss(src, sigma).astype(np.int64)
    s = src[..., :3].astype(np.int64)
    d = b - s
    v = np.where(d > 0, s - d + thr, s - d - thr)
    v = np.clip(v, 0, 255)
    return np.where(np.abs(d) > thr, v, s).astype(np.uint8)


def selective(src, sigma, thr):
    n = int(sigma + 0.001)
    h, w = src.shape[:2]
    s = np.float32(n / 3.3)
    k = np.float32(1 / math.sqrt(2 * math.pi * float(s)))
    q = np.float32(-2 * float(s) * float(s))
    c = src[..., :3].astype(np.int64)
    ws = np.zeros((h, w, 3))
    vs = np.zeros((h, w, 3))
    for dx in range(-(n - 1), n):
        for dy in range(-(n - 1), n):
            wt = math.exp((dx * dx + dy * dy) / float(q)) * float(k)
            nb = np.full((h, w, 3), -1000, np.int64)
            ys0, ys1 = max(0, -dy), min(h, h - dy)
            xs0, xs1 = max(0, -dx), min(w, w - dx)
            nb[ys0:ys1, xs0:xs1] = c[ys0 + dy:ys1 + dy, xs0 + dx:xs1 + dx]
            ok = np.abs(c - nb) <= thr
            ws += np.where(ok, wt, 0.0)
            vs += np.where(ok, wt * nb, 0.0)
    out = np.where(ws != 0, np.trunc(vs / np.where(ws != 0, ws, 1)), c)
    return out.astype(np.uint8)


def box(src, rx, ry):
    h, w = src.shape[:2]
    c = src[..., :3].astype(np.int64)
    out = np.zeros((h, w, 3), np.uint8)
    for y in range(h):
        for x in range(w):
            win = c[max(y - ry, 0):min(y + ry, h - 1) + 1, max(x - rx, 0):min(x + rx, w - 1) + 1]
            out[y, x] = win.sum(axis=(0, 1)) // (win.shape[0] * win.shape[1])
    return out


def averaged(src, sample_sets):
    """sample_sets(x, y) -> list of (sx, sy); the average of those inside."""
    h, w = src.shape[:2]
    c = src[..., :3].astype(np.int64)
    out = np.zeros((h, w, 3), np.uint8)
    for y in range(h):
        for x in range(w):
            pts = [(sx, sy) for sx, sy in sample_sets(x, y) if 0 <= sx < w and 0 <= sy < h]
            out[y, x] = sum(c[sy, sx] for sx, sy in pts) // len(pts)
    return out


def fixed(theta):
    return int(math.cos(theta) * 65536), int(math.sin(theta) * 65536)


def motion(src, degree, dist):
    theta = float(np.float32(float(np.float32(degree)) * math.pi * (1 / 180)))
    c, s = fixed(theta)
    ks = range(-(dist // 2), dist - dist // 2)
    return averaged(src, lambda x, y: [(x + ((c * k) >> 16), y + ((s * k) >> 16)) for k in ks])


def zoom(src, dist, mode):
    h, w = src.shape[:2]
    cx, cy = w // 2, h // 2
    big = int(math.sqrt(cx * cx + cy * cy))

    def pts(x, y):
        dx, dy = x - cx, y - cy
        r = int(math.sqrt(dx * dx + dy * dy))
        ln = dist * min(r, big) // big if big else 1
        t = math.atan(dy / dx) if dx else math.pi / 2
        if dy < 0 and dx > 0:
            t += 2 * math.pi
        if dy < 0 and dx == 0:
            t += math.pi
        if dx < 0:
            t += math.pi
        c, s = fixed(float(np.float32(t)))
        ks = range(-ln, ln + 1) if mode == 0 else range(-ln, 1) if mode == 1 else range(0, ln + 1)
        return [(x + ((c * k) >> 16), y + ((s * k) >> 16)) for k in ks]
    return averaged(src, pts)


def rotation(src, amount, mode):
    h, w = src.shape[:2]
    cx, cy = w // 2, h // 2
    big = int(math.sqrt(cx * cx + cy * cy))
    w0 = amount * (math.pi / 16) * 0.01

    def pts(x, y):
        dx, dy = x - cx, y - cy
        r = min(int(math.sqrt(dx * dx + dy * dy)), big)
        n = int(r * w0)
        st = w0 / n if n else w0
        ks = range(-n, n + 1) if mode == 0 else range(0, n + 1) if mode == 1 else range(-n, 1)
        out = []
        for k in ks:
            c, s = math.cos(k * st), math.sin(k * st)
            out.append((int(dx * c - dy * s) + cx, int(dx * s + dy * c) + cy))
        return out
    return averaged(src, pts)


def frame(src, target, rect, mask, new):
    out = target.copy()
    l, t, r, b = rect
    sel = mask[t:b, l:r, None] != 0
    out[t:b, l:r, :3] = np.where(sel, new[t:b, l:r], src[t:b, l:r, :3])
    return out


def main():
    rng = np.random.default_rng(77)
    w, h = 41, 27
    with scratch() as tmp:
        src, other, maskfile = tmp("in.pam"), tmp("t.pam"), tmp("m.pgm")
        a = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
        a[3:9, 5:20, :3] = [40, 200, 90]          # a flat patch with edges
        a[10:14, :, :3] = np.arange(w)[:, None] * 6  # a ramp
        a[20:, 25:, :3] = a[20:, 25:, :3] // 16 + 100  # low contrast for the thresholds
        t = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
        mask = np.array([[(0, 1, 127, 128, 255)[(x + 2 * y) % 5] for x in range(w)] for y in range(h)], np.uint8)
        mask[:, 12:30:7] = 0  # separate selected runs in a row
        write_pam(src, a)
        write_pam(other, t)
        write_pgm(maskfile, mask)
        full = np.full((h, w), 255, np.uint8)
        rect = (3, 1, 38, 26)
        rect_arg = ",".join(map(str, rect))

        exact, within1, few = [], [], []
        exact += [
            (33, [], gauss(a, 2)),
            (33, ["Sigma=1"], gauss(a, 1)),
            (33, ["Sigma=7.5"], gauss(a, 7.5)),
            (33, ["Sigma=30"], gauss(a, 30)),
            (33, ["Sigma=0.5"], gauss(a, 0.5)),
            (33, ["Sigma=1000"], gauss(a, 100)),
            (12, [], unsharp(a, 2, 0)),
            (12, ["Sigma=5", "Threshold=12"], unsharp(a, 5, 12)),
            (12, ["Threshold=255"], a[..., :3]),
            (12, ["Sigma=0"], unsharp(a, 0, 0)),
            (15, [], box(a, 2, 2)),
            (15, ["--preset", "0"], box(a, 3, 3)),
            (15, ["X=0", "Y=0"], a[..., :3]),
            (15, ["X=0", "Y=4"], box(a, 0, 4)),
            (15, ["X=9", "Y=1"], box(a, 9, 1)),
            (15, ["X=-3", "Y=200"], box(a, 0, 63)),
            (16, [], motion(a, 0, 4)),
            (16, ["Distance=1"], a[..., :3]),
            (16, ["--preset", "0"], motion(a, 270, 27)),
            (16, ["Degree=180", "Distance=5"], motion(a, 180, 5)),
            (16, ["Degree=33", "Distance=9"], motion(a, 33, 9)),
            (16, ["Degree=-45", "Distance=0"], motion(a, -45, 1)),
            (16, ["Degree=125", "Distance=400"], motion(a, 125, 63)),
        ]
        within1 += [
            (14, [], selective(a, 4, 40)),
            (14, ["Sigma=1"], a[..., :3]),
            (14, ["Sigma=3", "Threshold=0"], selective(a, 3, 0)),
            (14, ["Sigma=6", "Threshold=255"], selective(a, 6, 255)),
            (14, ["Sigma=90"], selective(a, 20, 40)),
            (14, ["Sigma=-8"], a[..., :3]),
        ]
        few += [
            (17, [], zoom(a, 20, 0)),
            (17, ["Mode=1", "Distance=7"], zoom(a, 7, 1)),
            (17, ["Mode=2", "Distance=100"], zoom(a, 100, 2)),
            (17, ["Mode=9", "Distance=-4"], zoom(a, 1, 2)),
            (18, [], rotation(a, 10, 0)),
            (18, ["--preset", "0"], rotation(a, 58, 0)),
            (18, ["Mode=1", "Distance=100"], rotation(a, 100, 1)),
            (18, ["Mode=2", "Distance=40"], rotation(a, 40, 2)),
            (18, ["Mode=-1", "Distance=0"], rotation(a, 1, 0)),
        ]
        for kind, cases in (("exact", exact), ("one", within1), ("few", few)):
            for fx_id, extra, new in cases:
                for where in ("whole", "masked"):
                    out = tmp(f"r{fx_id}{where}.pam")
                    if where == "whole":
                        args = ("fx", fx_id, src, out, "--target", other, *extra)
                        want = frame(a, t, (0, 0, w, h), full, new)
                    else:
                        args = ("fx", fx_id, src, out, "--rect", rect_arg, "--mask", maskfile, "--target", other,
                                *extra)
                        want = frame(a, t, rect, mask, new)
                    label = f"{fx_id} {where} {' '.join(extra)}"
                    if not succeeded(run(*args), label):
                        continue
                    b = read_pnm(out)
                    check(np.array_equal(b[..., 3], t[..., 3]), f"{label}: alpha written")
                    d = np.abs(b.astype(np.int64) - want)
                    if kind == "exact":
                        bad = np.argwhere(d != 0)
                    elif kind == "one":
                        bad = np.argwhere(d > 1)
                    else:
                        bad = np.argwhere(d.any(axis=2))
                    limit = 6 if kind == "few" else 0
                    check(len(bad) <= limit, f"effect {label}: {len(bad)} differ, first at {bad[:3].tolist()} "
                          f"got {[b[tuple(x)].tolist() for x in bad[:3]]} want {[want[tuple(x)].tolist() for x in bad[:3]]}")

        # Worked taps: f = 1 samples the bell at -3.3, -1.102 and +1.096.
        j = np.array([0, 341, 682])
        check(np.allclose(j * 6.6 / 1024 - 3.3, [-3.3, -1.10215, 1.09570], atol=1e-4), "f = 1 tap places")
        # A 1 x 1 picture: the zoom blur keeps it (R = 0, L = 1).
        one = tmp("one.pam")
        write_pam(one, a[:1, :1])
        for fx_id in (17, 18, 15, 16):
            out = tmp(f"one{fx_id}.pam")
            if succeeded(run("fx", fx_id, one, out)):
                check(np.array_equal(read_pnm(out), a[:1, :1]), f"1x1 picture, effect {fx_id}")

        tables = {
            33: (96, [(0, 1, 100, 2, "Radius")]),
            14: (176, [(0, 1, 20, 4, "Radius"), (0, 0, 255, 40, "Grenzwert")]),
            12: (176, [(0, 1, 30, 2, "Radius"), (0, 0, 255, 0, "Grenzwert")]),
            15: (176, [(0, 0, 63, 2, "Horizontal"), (0, 0, 63, 2, "Vertikal")]),
            16: (176, [(0, 0, 359, 0, "Richtung (°)"), (0, 1, 63, 4, "Entfernung")]),
            17: (176, [(0, 1, 100, 20, "Stärke"), (0, 0, 2, 0, "Modus\n0: Betrag\n1: Zoom In\n2: Zoom Out")]),
            18: (176, [(0, 1, 100, 10, "Betrag"), (0, 0, 2, 0, "Modus\n0: Betrag\n1: Linksdrehen\n2: Rechtsdrehen")]),
        }
        for fx_id, (size, records) in tables.items():
            path = tmp(f"table{fx_id}.bin")
            if not succeeded(run("fx-table", fx_id, path)):
                continue
            data = open(path, "rb").read()
            check(len(data) == size and struct.unpack_from("<4i", data) == (size, 1, fx_id, len(records)),
                  f"table {fx_id} header {data[:16].hex()} size {len(data)}")
            got = []
            for off in range(16, len(data), 80):
                kind, mn, mx, val = struct.unpack_from("<4i", data, off)
                got.append((kind, mn, mx, val, data[off + 16:off + 80].split(b"\0")[0].decode()))
            check(got == records, f"table {fx_id}: {got}")

        # Parameters, neutral tests and the float Sigma taken from a table row.
        def params(fx_id, *args):
            r = run("fx-params", fx_id, *args, text=True)
            check(r.returncode == 0, f"fx-params {fx_id} {args}: exit {r.returncode} {r.stderr}")
            return r.stdout
        check(params(33).split("\n")[:2] == ["neutral=0", "Sigma float 2"], "gauss parameters")
        check(params(15, "X=0", "Y=0").startswith("neutral=1"), "box 0/0 neutral")
        check(params(15, "X=0", "Y=1").startswith("neutral=0"), "box 0/1 not neutral")
        for fx_id in (16, 17, 18):
            check(params(fx_id, "Distance=1").startswith("neutral=1"), f"{fx_id} distance 1 neutral")
        for fx_id in (12, 14, 33):
            check(params(fx_id, "Sigma=1").startswith("neutral=0"), f"{fx_id} never neutral")
        data = bytearray(open(tmp("table33.bin"), "rb").read())
        struct.pack_into("<i", data, 28, 7)
        edited = tmp("edited33.bin")
        open(edited, "wb").write(bytes(data))
        check("Sigma float 7" in params(33, "--table", edited), "gauss Sigma from the table")
    ghcheck.finish()


if __name__ == "__main__":
    main()
