"""ghtool batch-record, batch-target, batch-apply and batch-script: the target
size against a Python transcription of its seven steps (the documented cases
and random records), the apply operations against numpy, ImageMagick and
ghtool's own picture edits and mix, and scripts saved, loaded, refreshed from
the running effects, rejected when damaged and never half-written."""
import os
import random
import struct

import numpy as np

import ghcheck
from ghcheck import check, output, read_pnm, run, scratch, succeeded, write_pam, write_ppm


# --- the target size, transcribed ---------------------------------------------

def div(a, b):
    """Integer division truncating toward zero, as C does."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def rnd(x):
    import math
    return math.floor(x + 0.5)


def target(kind, W, H, wpx, hpx, wpct, hpct, percent, keep, noenlarge, noshrink):
    wf, hf = (wpct, hpct) if percent else (wpx, hpx)
    wlim = div(W * wf, 100) if percent else wf
    hlim = div(H * hf, 100) if percent else hf
    wh, hw = W / H, H / W
    w, h = W, H
    if wf:
        w = wlim
    if hf:
        h = hlim
    w, h = w or 1, h or 1
    if keep:
        if wf:
            h = rnd(w / wh)
        else:
            w = rnd(h / hw)
        if hf and h > hlim:
            h = hlim
            w = rnd(h / hw)
        elif wf and w > wlim:
            w = wlim
            h = rnd(w / wh)
    w, h = w or 1, h or 1
    if kind == 2:
        if noenlarge:
            h, w = min(h, H), min(w, W)
        if noshrink:
            h, w = max(h, H), max(w, W)
    return w, h


# KIND W H WPX HPX WPCT HPCT PERCENT KEEP NOENLARGE NOSHRINK, expected
CASES = [
    ((2, 1600, 1200, 800, 0, 0, 0, 0, 1, 0, 0), (800, 600)),
    ((2, 1000, 500, 300, 300, 0, 0, 0, 1, 0, 0), (300, 150)),
    ((2, 500, 1000, 300, 300, 0, 0, 0, 1, 0, 0), (150, 300)),
    ((2, 1001, 999, 0, 0, 50, 50, 1, 0, 0, 0), (500, 499)),
    ((2, 640, 480, 0, 0, 0, 0, 0, 0, 0, 0), (640, 480)),
    ((2, 640, 480, 0, 0, 0, 0, 1, 1, 0, 0), (640, 480)),
    ((2, 400, 300, 800, 600, 0, 0, 0, 0, 1, 0), (400, 300)),
    ((2, 1000, 500, 2000, 0, 0, 0, 0, 1, 1, 0), (1000, 500)),
    ((2, 50, 50, 0, 0, 1, 1, 1, 0, 0, 0), (1, 1)),
    ((3, 50, 40, 0, 0, 1, 1, 1, 1, 0, 0), (1, 1)),
    ((2, 300, 200, 100, 100, 0, 0, 0, 0, 0, 1), (300, 200)),
]


def check_target_sizes():
    lines = [" ".join(map(str, c)) for c, _ in CASES]
    rng = random.Random(198)
    extra = []
    for _ in range(2000):
        kind = rng.choice((2, 3))
        W, H = rng.randint(1, 5000), rng.randint(1, 5000)
        f = [rng.choice((0, rng.randint(1, 6000))) for _ in range(2)]
        p = [rng.choice((0, rng.randint(1, 400))) for _ in range(2)]
        flags = [rng.randint(0, 1) for _ in range(4)]
        extra.append((kind, W, H, f[0], f[1], p[0], p[1], *flags))
    lines += [" ".join(map(str, c)) for c in extra]
    out = output("batch-target", "--table", input="\n".join(lines).encode()).split()
    want = [f"target={w}x{h}" for _, (w, h) in CASES]
    want += ["target=%dx%d" % target(*c) for c in extra]
    for (case, _), got, exp in zip(CASES, out, want):
        check(got == exp, f"batch-target {case}: {got}, expected {exp}")
    for case, got, exp in zip(extra, out[len(CASES):], want[len(CASES):]):
        check(got == exp, f"batch-target {case}: {got}, transcription {exp}")
    check(len(out) == len(want), f"batch-target --table printed {len(out)} lines for {len(want)}")
    # The one-record form.
    output("batch-record", "scale", "width=800", "s.bin")
    check(output("batch-target", "1600x1200", "s.bin").strip() == "target=800x600", "batch-target of one record")


# --- apply ----------------------------------------------------------------------

def image(rng, w, h):
    a = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
    a[..., 3] = 255
    return a


def apply(*args):
    res = run("batch-apply", *args, text=True)
    succeeded(res)
    return res.stdout


def check_apply(s):
    rng = np.random.default_rng(5)
    src = image(rng, 37, 23)
    write_pam(s("in.pam"), src)
    write_ppm(s("in.ppm"), src)
    for kind in ("flipv", "fliph"):
        output("batch-record", kind, s(kind + ".bin"))
    output("batch-record", "rotate", s("rot0.bin"))
    out = apply(s("in.pam"), s("v.pam"), s("flipv.bin"), s("fliph.bin"))
    check("step 0 kind=5 result=1 size=37x23" in out and "step 1 kind=6 result=1" in out, "flip steps: " + out)
    check(np.array_equal(read_pnm(s("v.pam")), src[::-1, ::-1]), "both flips differ from numpy's")
    apply(s("in.pam"), s("h.pam"), s("fliph.bin"))
    check(np.array_equal(read_pnm(s("h.pam")), src[:, ::-1]), "flip horizontal differs from numpy's")
    apply(s("in.pam"), s("r0.pam"), s("rot0.bin"))
    check(np.array_equal(read_pnm(s("r0.pam")), src), "rotate 0 changed the picture")

    # Page size on red paper (0x0000FF is red in 0x00BBGGRR), old picture top-left and bottom-right.
    for placement, gravity in ((0, "NorthWest"), (8, "SouthEast")):
        rec = s(f"page{placement}.bin")
        output("batch-record", "pagesize", "width=60", "height=40", "keep=0", f"placement={placement}",
               "paper=0x0000FF", rec)
        apply(s("in.pam"), s(f"page{placement}.ppm"), rec)
        ghcheck.convert(s("in.ppm"), "-background", "rgb(255,0,0)", "-gravity", gravity, "-extent", "60x40",
                        s(f"im{placement}.ppm"))
        check(np.array_equal(read_pnm(s(f"page{placement}.ppm")), read_pnm(s(f"im{placement}.ppm"))),
              f"page size placement {placement} on red differs from ImageMagick's -extent")
        apply(s("in.pam"), s(f"page{placement}.pam"), rec)
        check((read_pnm(s(f"page{placement}.pam"))[..., 3] == 255).all(), "the paper is not opaque")

    # Scale and rotate 30 as picture-edit does them.
    output("picture-from", s("in.pam"), s("in.pic"))
    output("batch-record", "scale", "width=50", "height=11", "keep=0", "interp=2", s("scale.bin"))
    output("batch-record", "rotate", "angle=30", s("rot30.bin"))
    apply(s("in.pic"), s("sc.pic"), s("scale.bin"))
    output("picture-edit", s("in.pic"), "scale", "50x11", "2", s("sc-ref.pic"))
    check(open(s("sc.pic"), "rb").read() == open(s("sc-ref.pic"), "rb").read(),
          "scale differs from picture-edit scale")
    apply(s("in.pic"), s("r30.pic"), s("rot30.bin"))
    output("picture-edit", s("in.pic"), "rotate", "30", "0", s("r30-ref.pic"))
    check(open(s("r30.pic"), "rb").read() == open(s("r30-ref.pic"), "rb").read(),
          "rotate 30 differs from picture-edit rotate")

    # Negativ on a background and two objects, plain and at mix 3, 50 %.
    objs = [image(rng, 9, 7), image(rng, 5, 6)]
    for i, o in enumerate(objs):
        write_pam(s(f"o{i}.pam"), o)
    output("picture-from", s("in.pam"), s("o0.pam") + "@3,4", s("o1.pam") + "@20,10",
           s("three.pic"))
    output("batch-record", "effect:0", s("neg.bin"))
    output("batch-record", "effect:0", "mix=3", "transparency=50", s("neg350.bin"))
    out = apply(s("three.pic"), s("neg.pic"), s("neg.bin"))
    check('label="Negativ..."' in out and "result=1" in out, "effect step: " + out)
    apply(s("three.pic"), s("neg350.pic"), s("neg350.bin"))
    for n, layer in enumerate([src] + objs):
        output("picture-export", s("neg.pic"), s(f"n{n}.pam"), "--layer", n)
        inv = layer.copy()
        inv[..., :3] = 255 - layer[..., :3]
        check(np.array_equal(read_pnm(s(f"n{n}.pam")), inv), f"Negativ of layer {n} is not the inverse")
        write_pam(s(f"l{n}.pam"), layer)
        write_pam(s(f"i{n}.pam"), inv)
        output("mix", 3, 50, s(f"l{n}.pam"), s(f"i{n}.pam"), s(f"m{n}.pam"))
        output("picture-export", s("neg350.pic"), s(f"g{n}.pam"), "--layer", n)
        check(np.array_equal(read_pnm(s(f"g{n}.pam")), read_pnm(s(f"m{n}.pam"))),
              f"Negativ at mix 3 and 50 % on layer {n} differs from ghtool mix 3 50")


# --- scripts --------------------------------------------------------------------

def load(*args):
    return output("batch-script", "load", *args).splitlines()


def check_scripts(s):
    recs = []
    for kind, fields in (("scale", ["width=640"]), ("pagesize", ["placement=4"]), ("rotate", ["angle=90"]),
                         ("flipv", []), ("fliph", []), ("effect:6", ["mix=3", "transparency=50", "p1=7"]),
                         ("effect:0", [])):
        path = s(f"rec{len(recs)}.bin")
        output("batch-record", kind, *fields, path)
        recs.append(path)
    check(output("batch-script", "save", s("x.txt"), *recs).strip() == "saved " + s("x.psc"),
          "x.txt is not written as x.psc")
    lines = load(s("x.psc"), "--out", s(""))
    captions = ["Skalieren", "Seitengröße ändern", "Drehen", "Vertikal spiegeln", "Horizontal spiegeln"]
    for i, path in enumerate(recs):
        got = open(s(f"record-{i}.bin"), "rb").read()
        check(got == open(path, "rb").read(), f"record {i} came back changed")
        if i < 5:
            check(f'line="{captions[i]}"' in lines[i], f"line {i}: {lines[i]}")
    check(lines[-1] == f"loaded={len(recs)} selected={len(recs) - 1}", "load summary: " + lines[-1])
    check('line="Negativ"' in lines[6], "effect line: " + lines[6])
    output("batch-script", "save", s("empty"))
    check(open(s("empty.psc"), "rb").read() == bytes.fromhex("5053432000000000"),
          "an empty script is not the 8 bytes")

    # A stored effect record with altered names and ranges takes the program's.
    script = bytearray(open(s("x.psc"), "rb").read())
    e = open(recs[5], "rb").read()
    at = script.find(e)
    first = at + 16
    struct.pack_into("<ii", script, first + 4, -5, 5)
    script[first + 16:first + 20] = b"XXXX"
    struct.pack_into("<i", script, first + 12, 9)
    open(s("altered.psc"), "wb").write(script)
    load(s("altered.psc"), "--out", s(""))
    back = open(s("record-5.bin"), "rb").read()
    check(back[first - at + 4:first - at + 12] == e[20:28] and back[32:96] == e[32:96],
          "the altered names and ranges were not refreshed")
    check(struct.unpack_from("<i", back, 28)[0] == 9, "the file's value was not kept")

    title = output("core-title").splitlines()[0].split(" ", 3)[3]
    bad = bytes(script)
    for i in range(4):
        damaged = bytearray(bad)
        damaged[i] ^= 0x01
        open(s("bad.psc"), "wb").write(damaged)
        lines = load(s("x.psc"), s("bad.psc"))
        check(f'error "Kein {title} Skript"' in lines, f"magic byte {i}: {lines}")
        check(lines[-1] == f"loaded={len(recs)} selected={len(recs) - 1}", f"magic byte {i} changed the list")

    def damaged_script(body, n):
        return b"PSC " + struct.pack("<I", n) + body

    r0 = open(recs[0], "rb").read()
    e6 = open(recs[5], "rb").read()
    bad_scale = bytearray(r0)
    struct.pack_into("<I", bad_scale, 40, 7)
    short_effect = bytearray(e6)
    struct.pack_into("<I", short_effect, 12, 9)
    cases = {
        "truncated": damaged_script(r0 + r0[:30], 2),
        "size 8": damaged_script(r0 + struct.pack("<II", 8, 2), 2),
        "count 9": damaged_script(r0 + bytes(short_effect), 2),
        "interpolation 7": damaged_script(r0 + bytes(bad_scale), 2),
        "huge size": damaged_script(r0 + struct.pack("<I", 0xFFFFFFF0), 2),
        "count without records": damaged_script(b"", 1),
    }
    for name, data in cases.items():
        open(s("d.psc"), "wb").write(data)
        lines = load(s("d.psc"))
        check('error "Fehler beim Lesen"' in lines, f"{name}: {lines}")
        kept = 0 if name == "count without records" else 1
        check(lines[-1] == f"loaded={kept} selected={kept - 1}", f"{name}: {lines[-1]}")

    # An unknown kind is listed with an empty line and saved back byte for byte.
    unknown = struct.pack("<IIII", 24, 77, 0x12345678, 3) + b"abcdefgh"
    open(s("u.psc"), "wb").write(damaged_script(unknown, 1))
    lines = load(s("u.psc"))
    check(lines[0] == 'record 0 size=24 kind=77 id=0x12345678 count=3 line=""', "unknown kind: " + lines[0])
    output("batch-script", "copy", s("u.psc"), s("u2.psc"))
    check(open(s("u2.psc"), "rb").read() == damaged_script(unknown, 1), "the unknown kind changed")

    # A failing save keeps the old script and leaves nothing beside it.
    before = open(s("x.psc"), "rb").read()
    names = sorted(os.listdir(s("")))
    res = run("batch-script", "copy", s("u.psc"), s("x.psc"), "--fail-after", 10, text=True)
    check('error "Fehler beim Schreiben"' in res.stdout, "failed save: " + res.stdout)
    check(open(s("x.psc"), "rb").read() == before, "a failed save changed the old script")
    check(sorted(os.listdir(s(""))) == names, "a failed save left a file behind")
    check(output("batch-script", "save", s("noext"), recs[3]).strip() == "saved " + s("noext.psc"),
          "a name without dot gets no .psc")


def main():
    with scratch() as s:
        os.chdir(s(""))
        check_target_sizes()
        check_apply(s)
        check_scripts(s)
    ghcheck.finish()


main()
