"""ghtool fx over the user convolution, the sharpen effects, the edge finder
and the relief against numpy transcriptions, through a rectangle and a mask
into another target with alpha never written: the integer effects byte for
byte (a kernel of 10^8 over a divisor of 10^8 and 32-bit extremes included),
the bidirectional sharpen byte for byte at 16384, 0 and -8192 and within one
level elsewhere (a float32 transcription); the descriptor tables read with
struct. ghtool kernels over kernel files written with struct: full records
listed, a short tail ignored, a name field without a zero cut to 255 bytes,
add and delete keeping the other records in order, a missing file listing
nothing, and the shipped file listing the kernels of resources/fx/kernels.txt."""
import math
import os
import struct

import numpy as np

import ghcheck
from ghcheck import check, read_pnm, run, scratch, succeeded, write_pam, write_pgm

HERE = os.path.dirname(os.path.abspath(__file__))
KERNELS_TXT = os.path.join(HERE, "..", "..", "resources", "fx", "kernels.txt")
INT_MIN, INT_MAX = -2**31, 2**31 - 1


def tdiv(a, d):
    """Integer division truncating toward zero, elementwise."""
    q = np.abs(a) // abs(d)
    return np.where((a < 0) != (d < 0), -q, q)


def convolve(src, kernel, divisor, bias):
    n = int(round(math.sqrt(len(kernel))))
    r = n // 2
    h, w = src.shape[:2]
    p = np.pad(src[..., :3].astype(object), ((r, r), (r, r), (0, 0)), mode="edge")
    acc = np.zeros((h, w, 3), object)
    for i in range(n):
        for j in range(n):
            if kernel[i * n + j]:
                acc = acc + kernel[i * n + j] * p[i:i + h, j:j + w]
    q = tdiv(acc, divisor if divisor else 1) + bias
    return np.clip(q, 0, 255).astype(np.uint8)


SHARPEN = {0: ([0, -1, 0, -1, 8, -1, 0, -1, 0], 4),
           1: ([0, -1, 0, -1, 6, -1, 0, -1, 0], 2),
           2: ([0, -1, 0, -1, 5, -1, 0, -1, 0], 1)}


def sharpen(src, s):
    kernel, divisor = SHARPEN[min(max(s, 0), 2)]
    return convolve(src, kernel, divisor, 0)


def bidir_kernel(s):
    f32 = np.float32
    h = 0 if s > 0 else 3
    m = abs(s)
    n = m * h // 32768 * 2 + 3
    a, b = f32((n - 2) ** 2 - 1), f32(4 * n - 4)
    g = f32(m * (h + 1)) * f32(1 / 32768)
    p = g - np.floor(g)
    if s > 0:
        border, inner = -p, f32(-1)
        centre = f32(1) - a * inner - b * border
    else:
        t = a + f32(1) + b * p
        centre, inner, border = f32(1) / t, f32(1) / t, p / t
    r = n // 2
    return n, [[border if i in (0, n - 1) or j in (0, n - 1) else centre if i == j == r else inner
                for j in range(n)] for i in range(n)]


def bidir(src, s):
    s = min(max(s, -32768), 32767)
    n, k = bidir_kernel(s)
    r = n // 2
    h, w = src.shape[:2]
    c = src[..., :3].astype(np.float32)
    sums = np.zeros((h, w, 3), np.float32)
    ys, xs = np.mgrid[0:h, 0:w]
    for i in range(n):
        for j in range(n):
            sy, sx = ys + i - r, xs + j - r
            ok = (sy >= 0) & (sy < h) & (sx >= 0) & (sx < w)
            sample = c[np.clip(sy, 0, h - 1), np.clip(sx, 0, w - 1)]
            sums = np.where(ok[..., None], sums + k[i][j] * sample, sums).astype(np.float32)
    return np.clip(np.trunc(sums), 0, 255).astype(np.uint8)


def edges(src, x, y, intensity, contour):
    x, y, intensity = min(max(x, 0), 7), min(max(y, 0), 7), min(max(intensity, 0), 100)
    gamma = 1 / (1.5 - (100 - intensity) * 0.01)
    curve = np.array([int(math.pow(i / 255, gamma) * 255) for i in range(256)])
    if contour:
        curve = 255 - curve
    h, w = src.shape[:2]
    c = src[..., :3].astype(np.int64)
    p = np.pad(c, ((y, y), (x, x), (0, 0)), mode="edge")
    m = np.full((h, w, 3), 255, np.int64)
    for dy in range(2 * y + 1):
        for dx in range(2 * x + 1):
            m = np.minimum(m, p[dy:dy + h, dx:dx + w])
    return curve[c - m].astype(np.uint8)


def relief(src, distance, direction, mode):
    d = min(max(distance, 1), 20)
    theta = float(np.float32(float(np.float32(direction)) * math.pi * (1 / 180)))
    co, si = int(math.cos(theta) * 65536), int(math.sin(theta) * 65536)
    h, w = src.shape[:2]
    c = src[..., :3].astype(np.int64)
    ys, xs = np.mgrid[0:h, 0:w]
    sums = np.zeros((h, w, 3), np.int64)
    for k in range(-d, d):
        sample = c[np.clip(ys + ((si * k) >> 16), 0, h - 1), np.clip(xs + ((co * k) >> 16), 0, w - 1)]
        sums += -sample if k < 0 else sample
    if mode == 0:
        g = tdiv(sums.sum(axis=2), 3) + 128
        sums = np.repeat(g[..., None], 3, axis=2)
    elif mode == 1:
        sums = sums + 128
    elif mode == 2:
        sums = sums + c
    return np.clip(sums, 0, 255).astype(np.uint8)


def frame(src, target, rect, mask, new):
    out = target.copy()
    l, t, r, b = rect
    sel = mask[t:b, l:r, None] != 0
    out[t:b, l:r, :3] = np.where(sel, new[t:b, l:r], src[t:b, l:r, :3])
    return out


def kernel_arg(kernel):
    return "Kernel=" + ",".join(map(str, kernel))


def check_effects(tmp):
    rng = np.random.default_rng(78)
    w, h = 37, 26
    src, other, maskfile = tmp("in.pam"), tmp("t.pam"), tmp("m.pgm")
    a = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
    a[3:9, 5:20, :3] = [40, 200, 90]             # a flat patch with edges
    a[10:14, :, :3] = np.arange(w)[:, None] * 6  # a ramp
    a[0:4, 28:, :3] = 17                          # flat against the border
    a[18, 30, :3] = [250, 10, 180]                # a lone pixel
    t = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
    mask = np.array([[(0, 1, 127, 128, 255)[(x + 2 * y) % 5] for x in range(w)] for y in range(h)], np.uint8)
    mask[:, 11:30:6] = 0  # separate selected runs in a row
    write_pam(src, a)
    write_pam(other, t)
    write_pgm(maskfile, mask)
    full = np.full((h, w), 255, np.uint8)
    rect = (2, 1, 35, 25)

    identity = [0] * 12 + [1] + [0] * 12
    dense = [int(v) for v in rng.integers(-255, 256, 25)]
    big = [0] * 25
    big[12], big[7], big[24] = 10**8, 3 * 10**7, -2 * 10**7
    minimum = [INT_MIN] * 25
    maximum = [INT_MAX] * 25
    negated = [0] * 12 + [-1] + [0] * 12  # odd values halve toward zero
    # Sums up to 25 * 336000 * 255, just inside 32 bits.
    wide = [int(v) for v in rng.integers(-336000, 336001, 25)]
    wide[3] = 336000
    exact = [
        (35, [], convolve(a, identity, 1, 0)),
        (35, [kernel_arg(dense), "Divisor=37", "Bias=12"], convolve(a, dense, 37, 12)),
        (35, [kernel_arg(dense), "Divisor=-5", "Bias=100"], convolve(a, dense, -5, 100)),
        (35, [kernel_arg(dense), "Divisor=0", "Bias=-255"], convolve(a, dense, 1, -255)),
        (35, [kernel_arg(big), "Divisor=100000000"], convolve(a, big, 10**8, 0)),
        (35, [kernel_arg(minimum), "Divisor=-1"], convolve(a, minimum, -1, 0)),
        (35, [kernel_arg(maximum), f"Divisor={INT_MAX}", f"Bias={INT_MIN}"], convolve(a, maximum, INT_MAX, INT_MIN)),
        (35, [kernel_arg([0] * 24 + [1])], convolve(a, [0] * 24 + [1], 1, 0)),
        (35, [kernel_arg(negated), "Divisor=2", "Bias=128"], convolve(a, negated, 2, 128)),
        *[(35, [kernel_arg(wide), f"Divisor={d}", "Bias=-3"], convolve(a, wide, d, -3))
          for d in (3, 7, 1000003, -65536, 2**24 + 1, INT_MAX, INT_MIN, -1)],
        (13, [], sharpen(a, 2)),
        (13, ["Sharp=1"], sharpen(a, 1)),
        (13, ["--preset", "0"], sharpen(a, 0)),
        (13, ["Sharp=9"], sharpen(a, 2)),
        (13, ["Sharp=-4"], sharpen(a, 0)),
        (57, ["Sharp=16384"], bidir(a, 16384)),
        (57, ["Sharp=0"], a[..., :3]),
        (57, ["Sharp=-8192"], a[..., :3]),
        (29, [], edges(a, 3, 3, 80, False)),
        (29, ["X=0", "Y=0"], edges(a, 0, 0, 80, False)),
        (29, ["X=7", "Y=1", "Intensity=100", "Contour=1"], edges(a, 7, 1, 100, True)),
        (29, ["X=2", "Y=7", "Intensity=0"], edges(a, 2, 7, 0, False)),
        (29, ["X=1", "Y=0", "Intensity=50"], edges(a, 1, 0, 50, False)),
        (29, ["X=12", "Y=-3", "Intensity=-50", "Contour=1"], edges(a, 12, -3, -50, True)),
        (31, [], relief(a, 2, 0, 0)),
        (31, ["Distance=5", "Direction=45", "Mode=1"], relief(a, 5, 45, 1)),
        (31, ["Distance=20", "Direction=200", "Mode=2"], relief(a, 20, 200, 2)),
        (31, ["Distance=1", "Direction=90"], relief(a, 1, 90, 0)),
        (31, ["Distance=3", "Direction=333", "Mode=7"], relief(a, 3, 333, 7)),
        (31, ["Distance=0", "Direction=-30", "Mode=1"], relief(a, 0, -30, 1)),
        (31, ["Distance=99", "Direction=1000", "Mode=2"], relief(a, 99, 1000, 2)),
    ]
    within1 = [(57, [f"Sharp={s}"], bidir(a, s))
               for s in (2, 32767, 5000, -4096, -8191, -8193, -10923, -20000, -32768, 40000, -99999)]
    within1 += [(57, [], bidir(a, 2))]
    for kind, cases in (("exact", exact), ("one", within1)):
        for fx_id, extra, new in cases:
            for where in ("whole", "masked"):
                out = tmp(f"r{fx_id}{where}.pam")
                if where == "whole":
                    args = ("fx", fx_id, src, out, "--target", other, *extra)
                    want = frame(a, t, (0, 0, w, h), full, new)
                else:
                    args = ("fx", fx_id, src, out, "--rect", ",".join(map(str, rect)), "--mask", maskfile,
                            "--target", other, *extra)
                    want = frame(a, t, rect, mask, new)
                label = f"{fx_id} {where} {' '.join(e[:40] for e in extra)}"
                if not succeeded(run(*args), label):
                    continue
                b = read_pnm(out)
                check(np.array_equal(b[..., 3], t[..., 3]), f"{label}: alpha written")
                d = np.abs(b.astype(np.int64) - want)
                bad = np.argwhere(d > (0 if kind == "exact" else 1))
                check(len(bad) == 0, f"effect {label}: {len(bad)} differ, first at {bad[:3].tolist()} "
                      f"got {[b[tuple(x)].tolist() for x in bad[:3]]} want {[want[tuple(x)].tolist() for x in bad[:3]]}")

    # Rows wider than the pieces the convolution sums in (256 pixels).
    wa = rng.integers(0, 256, (6, 613, 4), dtype=np.uint8)
    wt = rng.integers(0, 256, (6, 613, 4), dtype=np.uint8)
    wmask = np.array([[(0, 1, 127, 128, 255)[(x + 2 * y) % 5] for x in range(613)] for y in range(6)], np.uint8)
    wsrc, wother, wmaskfile = tmp("wide.pam"), tmp("wide-t.pam"), tmp("wide-m.pgm")
    write_pam(wsrc, wa)
    write_pam(wother, wt)
    write_pgm(wmaskfile, wmask)
    wrect = (1, 1, 600, 6)
    for fx_id, extra, new in ((35, [kernel_arg(dense), "Divisor=37", "Bias=12"], convolve(wa, dense, 37, 12)),
                              (35, [kernel_arg(wide), "Divisor=1000003"], convolve(wa, wide, 1000003, 0)),
                              (13, [], sharpen(wa, 2))):
        out = tmp("wide-out.pam")
        label = f"{fx_id} wide {' '.join(e[:40] for e in extra)}"
        if succeeded(run("fx", fx_id, wsrc, out, "--rect", ",".join(map(str, wrect)), "--mask", wmaskfile,
                         "--target", wother, *extra), label):
            b = read_pnm(out)
            want = frame(wa, wt, wrect, wmask, new)
            check(np.array_equal(b, want), f"effect {label}: {np.argwhere(b != want)[:3].tolist()}")

    # The telling weights of the bidirectional kernel.
    for s, n, centre, border in ((32767, 3, 8.99976, -0.99997), (16384, 3, 5, -0.5), (2, 3, 1.00049, -0.000061),
                                 (0, 3, 1, 0), (-4096, 3, 0.2, 0.1), (-8192, 3, 1, 0),
                                 (-10923, 5, 0.06976, 0.02326), (-32768, 9, 1 / 49, 0)):
        got_n, k = bidir_kernel(s)
        check(got_n == n and abs(k[n // 2][n // 2] - centre) < 1e-5 and abs(k[0][0] - border) < 1e-5,
              f"bidirectional kernel {s}: n {got_n} centre {k[got_n // 2][got_n // 2]} border {k[0][0]}")


def check_tables(tmp):
    tables = {
        13: (96, [(0, 0, 2, 0, "Schärfen (Stärke)")]),
        29: (328, [(0, 0, 7, 1, "Horizontal"), (0, 0, 7, 1, "Vertikal"), (0, 0, 100, 50, "Intensität"),
                   (1, 0, "Kontur")]),
        31: (256, [(0, 1, 20, 2, "Tiefe"), (0, 0, 359, 0, "Richtung (°)"),
                   (0, 0, 2, 0, "Modus\n0: Kanten grau\n1: Kanten farbig\n2: Auf Bild addieren")]),
    }
    for fx_id, (size, records) in tables.items():
        path = tmp(f"table{fx_id}.bin")
        if not succeeded(run("fx-table", fx_id, path)):
            continue
        data = open(path, "rb").read()
        check(len(data) == size and struct.unpack_from("<4i", data) == (size, 1, fx_id, len(records)),
              f"table {fx_id} header {data[:16].hex()} size {len(data)}")
        got, off = [], 16
        while off < len(data):
            kind = struct.unpack_from("<i", data, off)[0]
            if kind == 0:
                got.append((0, *struct.unpack_from("<3i", data, off + 4),
                            data[off + 16:off + 80].split(b"\0")[0].decode()))
                off += 80
            else:
                got.append((1, struct.unpack_from("<i", data, off + 4)[0],
                            data[off + 8:off + 72].split(b"\0")[0].decode()))
                off += 72
        check(got == records, f"table {fx_id}: {got}")
    for fx_id in (35, 57):
        check(run("fx-table", fx_id, tmp("none.bin")).returncode != 0, f"effect {fx_id} has no table")

    def params(fx_id, *args):
        r = run("fx-params", fx_id, *args, text=True)
        check(r.returncode == 0, f"fx-params {fx_id} {args}: exit {r.returncode} {r.stderr}")
        return r.stdout.split("\n")
    identity = ",".join(["0"] * 12 + ["1"] + ["0"] * 12)
    check(params(35) == ["neutral=0", f"Kernel int[] {identity}", "Divisor int 1", "Bias int 0", ""],
          f"convolution parameters {params(35)}")
    check(params(13)[:2] == ["neutral=0", "Sharp int 2"], "sharpen parameters")
    check(params(57, "--preset", "0")[:2] == ["neutral=0", "Sharp int 0"], "bidirectional sharpen preset 0")
    check(params(29) == ["neutral=0", "X int 3", "Y int 3", "Intensity int 80", "Contour bool 0", ""],
          f"edge parameters {params(29)}")
    check(params(31) == ["neutral=0", "Distance int 2", "Direction int 0", "Mode int 0", ""], "relief parameters")
    data = bytearray(open(tmp("table29.bin"), "rb").read())
    struct.pack_into("<i", data, 16 + 12, 6)
    struct.pack_into("<i", data, 16 + 240 + 4, 1)
    edited = tmp("edited29.bin")
    open(edited, "wb").write(bytes(data))
    check(params(29, "--table", edited) == ["neutral=0", "X int 6", "Y int 1", "Intensity int 50",
                                             "Contour bool 1", ""], "edge parameters from the table")


def record(name, kernel, divisor, bias, reserved=0):
    raw = name if isinstance(name, bytes) else name.encode()
    return raw[:256].ljust(256, b"\0") + struct.pack("<25iiii", *kernel, divisor, bias, reserved)


def listing(entries):
    return "".join(f"{n}\t{d}\t{b}\t{','.join(map(str, k))}\n" for n, k, d, b in entries)


def kernels(*args):
    r = run("kernels", *args)
    check(r.returncode == 0, f"kernels {args[1:]}: exit {r.returncode} {r.stderr.decode(errors='replace')}")
    return r.stdout.decode()


def check_kernel_files(tmp):
    k1 = list(range(-12, 13))
    k2 = [INT_MIN, INT_MAX] + [7] * 23
    k3 = [0] * 12 + [1] + [0] * 12
    long_name = "x" * 256
    path = tmp("filtermatrix.dat")
    open(path, "wb").write(record("Eins", k1, 9, -4, 0x55AA) + record(long_name, k2, 0, 255) +
                           record("Drei", k3, -1, INT_MIN) + record("Rest", k1, 1, 0)[:300])
    entries = [("Eins", k1, 9, -4), ("x" * 255, k2, 0, 255), ("Drei", k3, -1, INT_MIN)]
    check(kernels(path) == listing(entries), f"kernels of a struct file: {kernels(path)!r}")
    check(len(open(path, "rb").read()) == 3 * 368 + 300, "listing leaves the file")

    # Add one under a name the list holds: every record rewritten in order
    # (the reserved field 0, the long name cut, the tail gone), then the new one.
    k4 = [3] * 25
    entries.append(("Eins", k4, 25, 1))
    got = kernels(path, "--add", "Eins", ",".join(map(str, k4)), 25, 1)
    check(got == listing(entries), f"kernels --add: {got!r}")
    want = b"".join(record(n, k, d, b) for n, k, d, b in entries)
    check(open(path, "rb").read() == want, "file after --add")

    # Nothing selected rewrites the file unchanged; deleting keeps the rest in order.
    check(kernels(path, "--delete", -1) == listing(entries), "kernels --delete -1")
    check(open(path, "rb").read() == want, "file after --delete -1")
    del entries[1]
    check(kernels(path, "--delete", 1) == listing(entries), "kernels --delete 1")
    check(open(path, "rb").read() == b"".join(record(n, k, d, b) for n, k, d, b in entries), "file after --delete 1")

    # A missing file lists nothing; bad arguments fail.
    missing = tmp("missing.dat")
    check(kernels(missing) == "" and not os.path.exists(missing), "a missing kernel file")
    check(run("kernels", path, "--add", "N", "1,2,3", 1, 0).returncode != 0, "--add with three weights")
    check(run("kernels", tmp("no/such/folder.dat"), "--delete", -1).returncode != 0, "a save that cannot be made")

    # A kernel from the file runs through the effect.
    rng = np.random.default_rng(5)
    a = rng.integers(0, 256, (9, 11, 4), dtype=np.uint8)
    src, out = tmp("k.pam"), tmp("k-out.pam")
    write_pam(src, a)
    name, kernel, divisor, bias = entries[0]
    if succeeded(run("fx", 35, src, out, kernel_arg(kernel), f"Divisor={divisor}", f"Bias={bias}")):
        check(np.array_equal(read_pnm(out)[..., :3], convolve(a, kernel, divisor, bias)), "a listed kernel applied")

    # The shipped file lists the kernels of the readable table.
    shipped = []
    lines = [l.strip() for l in open(KERNELS_TXT, encoding="utf-8") if l.strip() and not l.startswith("#")]
    for i in range(0, len(lines), 6):
        name, divisor, bias = [p.strip() for p in lines[i].split("|")]
        shipped.append((name, [int(v) for l in lines[i + 1:i + 6] for v in l.split()], int(divisor), int(bias)))
    program = os.path.join(os.path.dirname(ghcheck.GHTOOL), "fx", "filtermatrix.dat")
    check(len(shipped) >= 3 and all(len(k) == 25 for _, k, _, _ in shipped), f"kernels.txt: {shipped}")
    check(kernels(program) == listing(shipped), f"the shipped kernels: {kernels(program)!r}")


def main():
    with scratch() as tmp:
        check_effects(tmp)
        check_tables(tmp)
        check_kernel_files(tmp)
    ghcheck.finish()


if __name__ == "__main__":
    main()
