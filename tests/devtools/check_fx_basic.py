"""ghtool fx over the parameterless effects against independent computations:
the negative against ImageMagick's -negate, the channel exchanges and the
red-eye removal against numpy transcriptions of their tables through a
rectangle and a mask into another target (alpha untouched), the clone source
and the paint effect answering false without output, the effect list against
the effect table, and the descriptor tables read with struct."""
import os
import struct
import subprocess

import numpy as np

import ghcheck
from ghcheck import check, read_pnm, run, scratch, succeeded, write_pam, write_pgm

# id, group, menu place, hidden, parameters, name
LANDED = [
    (0, 1000, "31", 0, 0, "Negativ"),
    (1, 1100, "47", 0, 0, "RGB<->GBR"),
    (2, 1100, "46", 0, 0, "RGB<->BRG"),
    (3, 1100, "20", 0, 0, "Grün<->Blau"),
    (4, 1100, "43", 0, 0, "Rot<->Grün"),
    (5, 1100, "42", 0, 0, "Rot<->Blau"),
    (34, 0, "9", 1, 0, "Klonen"),
    (36, 0, "34", 0, 0, "Malen"),
    (38, 1000, "40", 1, 0, "Rote Augen entfernen"),
]

# New red, green, blue as indices into the source's (r, g, b).
EXCHANGES = {1: (2, 0, 1), 2: (1, 2, 0), 3: (0, 2, 1), 4: (1, 0, 2), 5: (2, 1, 0)}


def picture(rng, w, h):
    a = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
    # Grey pixels, saturated ones, red eyes and ties.
    a[0, :, :3] = np.arange(w)[:, None] * 7 % 256
    a[1, :4, :3] = [[255, 0, 0], [0, 255, 0], [0, 0, 255], [255, 255, 255]]
    a[2, :3, :3] = [[200, 120, 150], [100, 150, 90], [120, 120, 90]]
    a[3, :, 3] = 0
    a[4, :, 3] = 255
    return a


def expected_exchange(src, target, rect, mask, order):
    out = target.copy()
    l, t, r, b = rect
    s = src[t:b, l:r]
    sel = mask[t:b, l:r] != 0
    new = s[..., list(order)]
    out[t:b, l:r, :3] = np.where(sel[..., None], new, s[..., :3])
    return out


def expected_red_eye(src, target, rect, mask):
    out = target.copy()
    l, t, r, b = rect
    s = src[t:b, l:r].astype(np.int32)
    sel = mask[t:b, l:r] != 0
    red, green, blue = s[..., 0], s[..., 1], s[..., 2]
    eye = sel & (red > green) & (red > blue)
    out[t:b, l:r, 0] = np.where(eye, np.maximum(green, blue), red).astype(np.uint8)
    return out


def main():
    rng = np.random.default_rng(72)
    w, h = 37, 29
    with scratch() as tmp:
        src, other, maskfile = tmp("in.pam"), tmp("t.pam"), tmp("m.pgm")
        a = picture(rng, w, h)
        t = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
        mask = np.array([[(0, 1, 127, 128, 255)[(x + 2 * y) % 5] for x in range(w)] for y in range(h)], np.uint8)
        write_pam(src, a)
        write_pam(other, t)
        write_pgm(maskfile, mask)

        # The list answers the effect table for the landed effects.
        listing = run("fx-list", text=True)
        if succeeded(listing):
            rows = [line.split("\t") for line in listing.stdout.splitlines()]
            got = [(int(r[0]), int(r[1]), r[2], int(r[3]), int(r[4]), r[5]) for r in rows]
            landed = [g for g in got if g[0] in {row[0] for row in LANDED}]
            check(landed == LANDED, f"fx-list: {landed}")
            check(all(g[0] not in (43, 48, 49, 52) and g[0] <= 57 for g in got), f"fx-list ids {got}")

        # The negative equals ImageMagick's on the whole picture.
        ppm, neg, im = tmp("in.ppm"), tmp("neg.ppm"), tmp("im.ppm")
        ghcheck.tool(ghcheck.IM, src, "-alpha", "off", "-depth", "8", ppm)
        if succeeded(run("fx", 0, ppm, neg)):
            ghcheck.tool(ghcheck.IM, ppm, "-negate", "-depth", "8", im)
            res = subprocess.run(["/usr/bin/compare-im6.q16", "-metric", "AE", neg, im, "null:"],
                                 capture_output=True, text=True)
            check(res.stderr.strip() == "0", f"negative against -negate: AE {res.stderr.strip()}")
        # With alpha: the alpha bytes stay those of the target.
        out = tmp("neg.pam")
        if succeeded(run("fx", 0, src, out, "--target", other)):
            b = read_pnm(out)
            check(np.array_equal(b[..., 3], t[..., 3]), "negative wrote alpha")
            check(np.array_equal(b[..., :3], 255 - a[..., :3]), "negative colours")

        # The exchanges and red-eye removal through a rectangle and the mask.
        rect = (3, 2, 31, 25)
        rect_arg = ",".join(map(str, rect))
        for fx_id in (0, 1, 2, 3, 4, 5, 38):
            out = tmp(f"fx{fx_id}.pam")
            if not succeeded(run("fx", fx_id, src, out, "--rect", rect_arg, "--mask", maskfile, "--target", other)):
                continue
            b = read_pnm(out)
            if fx_id == 38:
                want = expected_red_eye(a, t, rect, mask)
            elif fx_id == 0:
                want = t.copy()
                l, tp, r, bt = rect
                s = a[tp:bt, l:r, :3]
                want[tp:bt, l:r, :3] = np.where(mask[tp:bt, l:r, None] != 0, 255 - s, s)
            else:
                want = expected_exchange(a, t, rect, mask, EXCHANGES[fx_id])
            diff = np.argwhere(b != want)
            check(len(diff) == 0, f"effect {fx_id}: {len(diff)} bytes differ, first at {diff[:3].tolist()}")
        # Red-eye cases of the table on their own.
        out = tmp("eye.pam")
        if succeeded(run("fx", 38, src, out, "--rect", "0,2,3,3")):
            b = read_pnm(out)
            check(b[2, :3, 0].tolist() == [150, 100, 120], f"red-eye cases {b[2, :3, 0].tolist()}")

        # The clone source without a layer and the paint effect answer false
        # and write nothing.
        for fx_id in (34, 36):
            out = tmp(f"none{fx_id}.pam")
            r = run("fx", fx_id, src, out)
            check(r.returncode == 1 and not os.path.exists(out), f"effect {fx_id}: exit {r.returncode}")

        # Ids without a class, unknown keys, bad tables.
        for args in (("fx", 43, src, tmp("x.pam")), ("fx", 58, src, tmp("x.pam")), ("fx-params", 0, "Amount=3"),
                     ("fx-table", 34, tmp("x.bin")), ("fx-params", 255)):
            r = run(*args)
            check(r.returncode == 1 and len(r.stderr.splitlines()) == 1, f"{args}: exit {r.returncode}")

        # Header-only tables, and their bytes taken back unchanged.
        for fx_id in range(6):
            table = tmp(f"t{fx_id}.bin")
            if not succeeded(run("fx-table", fx_id, table)):
                continue
            data = open(table, "rb").read()
            check(len(data) == 16 and struct.unpack("<4i", data) == (16, 1, fx_id, 0),
                  f"table of {fx_id}: {data.hex()}")
            p = run("fx-params", fx_id, "--table", table, text=True)
            check(p.returncode == 0 and p.stdout == "neutral=0\n", f"fx-params {fx_id}: {p.stdout!r}")
        with open(tmp("long.bin"), "wb") as f:
            f.write(struct.pack("<5i", 20, 1, 0, 0, 0))
        r = run("fx", 0, src, tmp("y.pam"), "--table", tmp("long.bin"))
        check(r.returncode == 1 and not os.path.exists(tmp("y.pam")), "a table of another size was taken")

    ghcheck.finish()


main()
