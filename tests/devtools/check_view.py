"""ghtool view-frame, view-thumb and view-scroll against a numpy transcription
of the picture view's block walk and its block renderers: the 16.16 steps and
offsets, the nearest-pixel path and the box filter, the checkerboards, the
surround, the DVD-layout foreground, the shape rectangles, the view effects,
the display gamma tables (the power in double, the product in extended
precision), the back buffer, the selection outline and the overlays. The
per-pixel composition of one layer over what lies below is mixColors, taken
from ghtool mix-colors (checked against its own transcription elsewhere)."""
import itertools
import math

import numpy as np

import ghcheck
from ghcheck import check, fail, write_pam, write_pgm

I64 = np.int64
MARKER = (255, 0, 255)
BLOCK = 256
COUNTER = itertools.count()


# --- pictures ------------------------------------------------------------------

class Layer:
    def __init__(self, rgba, x=0, y=0, op=0, transparency=0, visible=True):
        self.rgba = rgba.astype(np.uint8)
        self.x, self.y = x, y
        self.op, self.transparency, self.visible = op, transparency, visible

    @property
    def w(self):
        return self.rgba.shape[1]

    @property
    def h(self):
        return self.rgba.shape[0]


class Pic:
    def __init__(self, layers, selection=None, active=0, kind=0, foreground=None):
        self.layers = layers
        self.w, self.h = layers[0].w, layers[0].h
        self.selection = selection if selection is not None else np.zeros((self.h, self.w), np.uint8)
        self.active = active
        self.kind = kind
        self.foreground = foreground


def save_picture(sc, name, pic):
    """The picture record of pic through ghtool picture-from."""
    args = []
    for i, l in enumerate(pic.layers):
        path = sc(f"{name}-{i}.pam")
        write_pam(path, l.rgba)
        args.append(path if i == 0 else f"{path}@{l.x},{l.y}")
    for i, l in enumerate(pic.layers[1:], 1):
        args += ["--mix", i, l.op, "--transparency", i, l.transparency]
        if not l.visible:
            args += ["--hidden", i]
    if pic.selection.any():
        write_pgm(sc(f"{name}-sel.pgm"), pic.selection)
        args += ["--selection", sc(f"{name}-sel.pgm")]
    if pic.active:
        args += ["--active", pic.active]
    out = sc(f"{name}.pic")
    ghcheck.output("picture-from", *args, out)
    return out


# --- arithmetic as the renderers have it ------------------------------------------

def tdiv(n, d):
    """Integer division truncating toward zero."""
    q = abs(n) // abs(d)
    return q if (n >= 0) == (d > 0) else -q


def gamma_table(enabled, g):
    if not enabled:
        return np.arange(256, dtype=np.uint8)
    out = []
    for i in range(256):
        x = i * (1.0 / 255)
        v = np.longdouble(255) * np.longdouble(math.pow(x, 1.0 / g))
        out.append(int(v))
    return np.array(out, np.uint8)


def geometry(pic, zoom, ox, oy):
    step = int(65536 / zoom)
    ox16 = int(ox * 65536 / zoom)
    oy16 = int(oy * 65536 / zoom)
    picrect = (-ox, -oy, int(pic.w * zoom - ox), int(pic.h * zoom - oy))
    return step, ox16, oy16, picrect


def intersect(a, b):
    l, t, r, bo = max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3])
    if r <= l or bo <= t:
        return None
    return (l, t, r, bo)


def walk(target, pic, zoom, ox, oy):
    """The blocks of the walk: (bx, by, block rectangle and picture part in
    view coordinates (the part None when empty), sx0, sy0, source rectangle)."""
    step, ox16, oy16, picrect = geometry(pic, zoom, ox, oy)
    blocks = []
    by = target[1]
    while by < target[3]:
        bx = target[0]
        while bx < target[2]:
            br = intersect((bx, by, bx + BLOCK, by + BLOCK), target)
            if br:
                pp = intersect(br, picrect)
                ppl = (pp[0] - bx, pp[1] - by, pp[2] - bx, pp[3] - by) if pp else (0, 0, 0, 0)
                sx0 = (ppl[0] + bx) * step + ox16
                sy0 = (ppl[1] + by) * step + oy16
                src = [sx0 >> 16, sy0 >> 16, ((ppl[2] + bx) * step + ox16) >> 16, ((ppl[3] + by) * step + oy16) >> 16]
                if src[2] == src[0]:
                    src[2] = src[0] + 1
                if src[3] == src[1]:
                    src[3] = src[1] + 1
                blocks.append(dict(bx=bx, by=by, br=br, pp=pp, sx0=sx0, sy0=sy0, src=tuple(src)))
            bx += BLOCK
        by += BLOCK
    return blocks, step, ox16, oy16, picrect


def pic_rect_to_view(rect, step, ox16, oy16):
    return (tdiv(rect[0] * 65536 - ox16, step), tdiv(rect[1] * 65536 - oy16, step),
            tdiv(rect[2] * 65536 - ox16, step), tdiv(rect[3] * 65536 - oy16, step))


def sample_nearest(layer, background, blk, step):
    """The layer pixels under the block's picture part and where they are
    drawn (alpha not 0 and inside the layer)."""
    l, t, r, b = blk["pp"]
    j = np.arange(l, r, dtype=I64)
    i = np.arange(t, b, dtype=I64)
    cols = ((blk["sx0"] + (j - l) * step) >> 16) - layer.x
    rows = ((blk["sy0"] + (i - t) * step) >> 16) - layer.y
    if background:
        cols = np.clip(cols, 0, layer.w - 1)
        rows = np.clip(rows, 0, layer.h - 1)
    vc = (cols >= 0) & (cols < layer.w)
    vr = (rows >= 0) & (rows < layer.h)
    px = layer.rgba[np.clip(rows, 0, layer.h - 1)][:, np.clip(cols, 0, layer.w - 1)].astype(I64)
    drawn = vr[:, None] & vc[None, :] & (px[..., 3] != 0)
    return px, drawn


def box_axis(f, step, length):
    x0 = np.maximum(f >> 16, 0)
    x1 = np.minimum((f + step) >> 16, length - 1)
    x1 = np.minimum(x1, x0 + 5)
    n = x1 - x0
    w = np.zeros(f.shape + (6,), I64)
    w[..., 0] = (65536 - (f & 0xFFFF)) >> 8
    for k in range(1, 6):
        w[..., k] = np.where(k < n, 256, 0)
    last = ((f + step) & 0xFFFF) >> 8
    for k in range(1, 6):
        w[..., k] = np.where(n == k, last, w[..., k])
    return x0, n, w


def sample_box(layer, blk, step):
    l, t, r, b = blk["pp"]
    j = np.arange(l, r, dtype=I64)
    i = np.arange(t, b, dtype=I64)
    fx = blk["sx0"] + (j - l) * step - layer.x * 65536
    fy = blk["sy0"] + (i - t) * step - layer.y * 65536
    x0, nx, wx = box_axis(fx, step, layer.w)
    y0, ny, wy = box_axis(fy, step, layer.h)
    sums = np.zeros((len(i), len(j), 4), I64)
    src = layer.rgba.astype(I64)
    for rr in range(6):
        ys = np.clip(y0 + rr, 0, layer.h - 1)
        for k in range(6):
            xs = np.clip(x0 + k, 0, layer.w - 1)
            w = wy[:, rr][:, None] * wx[:, k][None, :]
            use = (rr <= ny)[:, None] & (k <= nx)[None, :]
            sums += np.where(use, w, 0)[..., None] * src[ys][:, xs]
    assert sums.max(initial=0) < 2 ** 32
    wsum = np.where(np.arange(6)[None, :] <= nx[:, None], wx, 0).sum(1)
    hsum = np.where(np.arange(6)[None, :] <= ny[:, None], wy, 0).sum(1)
    d = np.maximum(hsum[:, None] * wsum[None, :], 1)
    drawn = (nx > 0)[None, :] & (ny > 0)[:, None] & (sums[..., 3] != 0)
    return sums // d[..., None], drawn


def mix_colors(sc, op, transparency, lower_rgb, upper_rgba):
    """mixColors of every pixel pair, from ghtool mix-colors."""
    h, w = lower_rgb.shape[:2]
    tag = next(COUNTER)
    lo = np.concatenate([lower_rgb, np.full((h, w, 1), 255, I64)], axis=2)
    write_pam(sc(f"lo{tag}.pam"), lo)
    write_pam(sc(f"up{tag}.pam"), upper_rgba)
    ghcheck.output("mix-colors", op, transparency, sc(f"lo{tag}.pam"), sc(f"up{tag}.pam"), sc(f"mx{tag}.ppm"))
    return ghcheck.read_pnm(sc(f"mx{tag}.ppm")).astype(I64)


def compose(sc, pic, W, H, blocks, step, picrect, frame, opts, layer_index=-1):
    """The composed view (frame: surround, checkerboard of 8, layers,
    foreground, shapes, view effects, gamma; thumbnail: checkerboard of 4,
    layers, gamma) inside the blocks' rectangles, as an (H, W, 3) array."""
    img = np.zeros((H, W, 3), I64)
    cell = 3 if frame else 2
    for blk in blocks:
        l, t, r, b = blk["br"]
        if frame:
            img[t:b, l:r] = opts.get("surround", (0x77, 0x77, 0x77))
        if blk["pp"]:
            pl, pt, pr, pb = blk["pp"]
            dx = np.arange(pl, pr, dtype=I64) - picrect[0]
            dy = np.arange(pt, pb, dtype=I64) - picrect[1]
            white = ((dx[None, :] ^ dy[:, None]) >> cell) & 1
            img[pt:pb, pl:pr] = np.where(white[..., None] == 1, 255, 208)
    if layer_index >= 0:
        order = [(pic.layers[layer_index], layer_index == 0)]
    else:
        order = [(l, i == 0) for i, l in enumerate(pic.layers) if l.visible]
    if frame and opts.get("fg_flag") and pic.kind == 2 and pic.foreground is not None:
        order.append((pic.foreground, False))
    for layer, background in order:
        upper = np.zeros((H, W, 4), I64)
        drawn = np.zeros((H, W), bool)
        L = (layer.x, layer.y, layer.x + layer.w, layer.y + layer.h)
        for blk in blocks:
            if not blk["pp"] or not intersect(L, blk["src"]):
                continue
            pl, pt, pr, pb = blk["pp"]
            if step <= 65536:
                px, dr = sample_nearest(layer, background, blk, step)
            else:
                px, dr = sample_box(layer, blk, step)
            upper[pt:pb, pl:pr] = px
            drawn[pt:pb, pl:pr] = dr
        if drawn.any():
            mixed = mix_colors(sc, layer.op, layer.transparency, img, upper)
            img = np.where(drawn[..., None], mixed, img)
    step_, ox16, oy16 = step, opts["ox16"], opts["oy16"]
    for blk in blocks:
        if not frame or not blk["pp"]:
            continue
        for x, y, w, h in opts.get("shapes", []):
            v = pic_rect_to_view((x, y, x + w, y + h), step_, ox16, oy16)
            r = intersect(v, blk["br"])
            if r:
                img[r[1]:r[3], r[0]:r[2]] = 255 - img[r[1]:r[3], r[0]:r[2]]
        for rect in opts.get("effects", []):
            r = intersect(pic_rect_to_view(rect, step_, ox16, oy16), blk["br"])
            if r:
                img[r[1]:r[3], r[0]:r[2]] >>= 1
    tables = opts.get("gamma")
    if tables is not None:
        for blk in blocks:
            if not frame and not blk["pp"]:
                continue
            l, t, r, b = blk["br"]
            for c in range(3):
                img[t:b, l:r, c] = tables[c][img[t:b, l:r, c]]
    return img


def outline(img, pic, blocks, step, phase):
    """The selection outline over img, block by block, row by row."""
    if pic.active or not pic.selection.any():
        return
    W, H = pic.w, pic.h
    sel = pic.selection != 0

    def selected(x, y):
        return 0 <= x < W and 0 <= y < H and sel[y, x]

    for blk in blocks:
        if not blk["pp"]:
            continue
        pl, pt, pr, pb = blk["pp"]
        bx, by = blk["bx"], blk["by"]
        a, b = max(blk["sx0"], 0), max(blk["sy0"], 0)
        for vy in range(pt, pb):
            sy = b + (vy - pt) * step
            y = sy >> 16
            if not (0 <= y < H) or not sel[y].any():
                continue
            inside = False
            for vx in range(pl, pr):
                sx = a + (vx - pl) * step
                x = sx >> 16
                colour = 255 if ((vx + vy - phase) >> 2) & 1 else 0
                if not inside and selected(x, y):
                    inside = True
                    xl = (sx - step) >> 16
                    if xl < 0 or not selected(xl, y):
                        img[vy, vx] = colour
                if inside:
                    xr = (sx + step) >> 16
                    if xr < W and selected(xr, y):
                        up, down = (sy - step) >> 16, (sy + step) >> 16
                        if up < 0 or not selected(x, up) or down >= H or not selected(x, down):
                            img[vy, vx] = colour
                    else:
                        img[vy, vx] = colour
                        inside = False


def overlays(img, blocks, items):
    for blk in blocks:
        for rect, colour in items:
            r = intersect(rect, blk["br"])
            if r:
                img[r[1]:r[3], r[0]:r[2]] = colour


def model_frame(sc, pic, W, H, zoom, scroll, clip, passname, phase, opts):
    ox, oy = scroll
    target = intersect(clip, (0, 0, W, H))
    blocks, step, ox16, oy16, picrect = walk(target, pic, zoom, ox, oy) if target else ([], *geometry(pic, zoom, ox, oy))
    opts = dict(opts, ox16=ox16, oy16=oy16)
    out = np.zeros((H, W, 3), I64)
    out[:] = MARKER
    facts = f"step={step} ox16={ox16} oy16={oy16} picrect={','.join(map(str, picrect))} blocks={len(blocks)}"
    if passname == "selection":
        full, *_ = walk((0, 0, W, H), pic, zoom, ox, oy)
        back = compose(sc, pic, W, H, full, step, picrect, True, opts)
        img = back.copy()
    else:
        img = compose(sc, pic, W, H, blocks, step, picrect, True, opts)
        if passname == "back":
            for blk in blocks:
                l, t, r, b = blk["br"]
                out[t:b, l:r] = img[t:b, l:r]
            return out, facts
    outline(img, pic, blocks, step, phase)
    overlays(img, blocks, opts.get("overlays", []))
    for blk in blocks:
        l, t, r, b = blk["br"]
        out[t:b, l:r] = img[t:b, l:r]
    return out, facts


def frame_args(zoom, scroll, clip, passname, phase, opts):
    args = ["--zoom", repr(zoom), "--scroll", f"{scroll[0]},{scroll[1]}", "--clip", ",".join(map(str, clip)),
            "--pass", passname, "--phase", phase]
    if "surround" in opts:
        args += ["--surround", "%02X%02X%02X" % opts["surround"]]
    if "gamma_values" in opts:
        args += ["--gamma", ",".join(map(repr, opts["gamma_values"]))]
    for rect, colour in opts.get("overlays", []):
        args += ["--overlay", ",".join(map(str, rect)) + "," + "%02X%02X%02X" % colour]
    for rect in opts.get("effects", []):
        args += ["--view-effect", ",".join(map(str, rect))]
    for shape in opts.get("shapes", []):
        args += ["--shape", ",".join(map(str, shape))]
    if "foreground_file" in opts:
        args += ["--foreground", opts["foreground_file"]]
    if opts.get("fg_flag"):
        args += ["--fg-flag"]
    return args


def compare(name, got, want):
    if got.shape != want.shape:
        return fail(f"{name}: size {got.shape} instead of {want.shape}")
    diff = np.argwhere((got.astype(I64) != want).any(axis=2))
    if len(diff):
        y, x = diff[0]
        fail(f"{name}: {len(diff)} pixels differ, first at ({x}, {y}): {list(got[y, x])} instead of {list(want[y, x])}")


def check_frame(sc, name, pic, picfile, W, H, zoom, scroll, clip, passname, phase, opts):
    out = sc(f"{name}.ppm")
    result = ghcheck.run("view-frame", picfile, f"{W},{H}", out, *frame_args(zoom, scroll, clip, passname, phase, opts))
    if not ghcheck.succeeded(result):
        return
    want, facts = model_frame(sc, pic, W, H, zoom, scroll, clip, passname, phase, opts)
    check(result.stdout.decode().strip() == facts, f"{name}: printed {result.stdout.decode().strip()!r}, not {facts!r}")
    compare(name, ghcheck.read_pnm(out), want)


# --- the test pictures -------------------------------------------------------------

def random_rgba(rng, h, w, alphas=(0, 128, 255), opaque=False):
    a = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
    if opaque:
        a[..., 3] = 255
    else:
        choice = rng.integers(0, len(alphas) + 1, (h, w))
        for k, v in enumerate(alphas):
            a[..., 3] = np.where(choice == k, v, a[..., 3])
    return a


def four_objects(rng, active=0, whole_selection=False):
    bg = random_rgba(rng, 300, 520, opaque=True)
    bg[20:60, 400:480, 3] = 0     # the checkerboard shows through
    bg[70:110, 400:480, 3] = 128
    layers = [
        Layer(bg),
        Layer(random_rgba(rng, 120, 200), -40, -30, op=0, transparency=0),     # past the left and top edges
        Layer(random_rgba(rng, 100, 150), 430, 240, op=3, transparency=30),    # Multiplikation, past right and bottom
        Layer(random_rgba(rng, 90, 120), 200, 100, op=5, transparency=0),      # Differenz
        Layer(random_rgba(rng, 80, 100), 100, 150, op=0, transparency=50, visible=False),
    ]
    sel = np.zeros((300, 520), np.uint8)
    if whole_selection:
        sel[:] = 255
    else:
        sel[40:150, 60:200] = 255
        sel[50:250, 300] = 255          # one picture pixel wide
        yy, xx = np.mgrid[0:300, 0:520]
        sel[((xx - 420) ** 2 / 60 ** 2 + (yy - 200) ** 2 / 40 ** 2) <= 1] = 128
        sel[60, 400] = 7                # a lone soft pixel still counts
        sel[0:10, 0:30] = 255           # at the picture's corner
    return Pic(layers, sel, active=active)


def main():
    rng = np.random.default_rng(92)
    gamma_values = (2.2, 1.0, 0.5)
    tables = [gamma_table(True, g) for g in gamma_values]
    with ghcheck.scratch() as sc:
        pic = four_objects(rng)
        picfile = save_picture(sc, "four", pic)
        W, H = 330, 290
        cases = []
        for zi, zoom in enumerate((1.0, 2.0, 3.0, 20.0, 0.5, 0.33, 0.25, 0.125)):
            zw, zh = int(pic.w * zoom), int(pic.h * zoom)
            centred = (-max((W - zw) // 2, 17), -max((H - zh) // 2, 11))
            inside = (max(min(zw - W, int(zw * 0.37)), 0) + 3, max(min(zh - H, int(zh * 0.29)), 0) + 5)
            for si, scroll in enumerate((centred, (0, 0), inside)):
                for pi, passname in enumerate(("frame", "back", "selection")):
                    clip = ((0, 0, W, H), (13, 7, 317, 283), (5, 261, 299, 290))[(si + pi) % 3]
                    opts = {}
                    if si == 2:
                        opts["overlays"] = [((20, 30, 70, 45), (10, 200, 30)), ((250, 250, 400, 270), (1, 2, 3))]
                        opts["effects"] = [(30, 20, 260, 140)]
                        opts["shapes"] = [(150, 90, 40, 25), (160, 100, 100, 50)]
                    if zi in (2, 5):
                        opts["gamma_values"] = gamma_values
                        opts["gamma"] = tables
                    if zi == 4:
                        opts["surround"] = (0x12, 0x9A, 0xF0)
                    cases.append((f"z{zoom}-s{si}-{passname}", zoom, scroll, clip, passname, (zi + si + pi) % 4, opts))

        def one(case):
            name, zoom, scroll, clip, passname, phase, opts = case
            check_frame(sc, name, pic, picfile, W, H, zoom, scroll, clip, passname, phase, opts)

        ghcheck.parallel(one, cases)

        # The outline's phases, and a whole-picture selection along the border.
        for phase in range(4):
            check_frame(sc, f"phase{phase}", pic, picfile, W, H, 2.0, (100, 50), (0, 0, W, H), "frame", phase, {})
        whole = four_objects(np.random.default_rng(5), whole_selection=True)
        wholefile = save_picture(sc, "whole", whole)
        for zoom, scroll in ((1.0, (-5, -4)), (3.0, (1400, 780)), (0.5, (-20, -30)), (20.0, (-7, -9))):
            for passname in ("frame", "selection"):
                check_frame(sc, f"whole-z{zoom}-{passname}", whole, wholefile, W, H, zoom, scroll, (0, 0, W, H),
                            passname, 1, {})
        # An active object hides the outline.
        active = four_objects(np.random.default_rng(6), active=1)
        activefile = save_picture(sc, "active", active)
        for passname in ("frame", "selection"):
            check_frame(sc, f"active-{passname}", active, activefile, W, H, 1.0, (10, 10), (0, 0, W, H), passname, 0,
                        {})

        check_wide(sc, rng)
        check_foreground(sc, rng)
        check_thumbs(sc, rng, pic, picfile)
        check_scroll(sc, picfile)
    ghcheck.finish()


def check_wide(sc, rng):
    """Past 2^31 in 16.16: a 40000-pixel-wide picture at its right end."""
    bg = random_rgba(rng, 40, 40000, opaque=True)
    obj = Layer(random_rgba(rng, 30, 700), 39200, 5, op=0, transparency=20)
    sel = np.zeros((40, 40000), np.uint8)
    sel[5:30, 39300:39800] = 255
    pic = Pic([Layer(bg), obj], sel)
    picfile = save_picture(sc, "wide", pic)
    for passname in ("frame", "back"):
        check_frame(sc, f"wide-z1-{passname}", pic, picfile, 600, 40, 1.0, (39000, 0), (0, 0, 600, 40), passname, 2,
                    {"shapes": [(39100, 10, 200, 10)], "effects": [(39500, 0, 39600, 40)]})
        check_frame(sc, f"wide-z0.1-{passname}", pic, picfile, 4000, 20, 0.1, (0, 0), (0, 0, 4000, 20), passname, 0,
                    {"shapes": [(39100, 10, 200, 10)]})


def check_foreground(sc, rng):
    """The DVD-layout foreground: only with the flag on a kind-2 picture."""
    bg = random_rgba(rng, 120, 160, opaque=True)
    fg = random_rgba(rng, 120, 160)
    write_pam(sc("fg.pam"), fg)
    write_pam(sc("fgbg.pam"), bg)
    base = Pic([Layer(bg)])
    dvd = Pic([Layer(bg)], kind=2, foreground=Layer(fg))
    for zoom in (1.0, 0.5, 2.0):
        for flag in (False, True):
            opts = {"foreground_file": sc("fg.pam"), "fg_flag": flag}
            check_frame(sc, f"fg-z{zoom}-{flag}", dvd, sc("fgbg.pam"), 200, 150, zoom, (-5, -3), (0, 0, 200, 150),
                        "frame", 0, opts)
        # A plain picture has no foreground, flag or not.
        check_frame(sc, f"plain-z{zoom}", base, sc("fgbg.pam"), 200, 150, zoom, (-5, -3), (0, 0, 200, 150), "frame",
                    0, {"fg_flag": True})


def model_thumb(sc, pic, box, canvas, origin, clip, layer_index):
    zoom = min(box[0] / pic.w, box[1] / pic.h)
    target = (max(clip[0] - origin[0], 0), max(clip[1] - origin[1], 0), max(clip[2] - origin[0], 0),
              max(clip[3] - origin[1], 0))
    out = np.zeros((canvas[1], canvas[0], 3), I64)
    out[:] = MARKER
    blocks, step, ox16, oy16, picrect = walk(target, pic, zoom, 0, 0)
    limit_r, limit_b = min(box[0], picrect[2]), min(box[1], picrect[3])
    W = max(target[2], 1) + BLOCK
    H = max(target[3], 1) + BLOCK
    img = compose(sc, pic, W, H, blocks, step, picrect, False, {"ox16": 0, "oy16": 0}, layer_index)
    for blk in blocks:
        bx, by = blk["bx"], blk["by"]
        w = min(BLOCK, target[2] - bx, limit_r - bx)
        h = min(BLOCK, target[3] - by, limit_b - by)
        for y in range(max(h, 0)):
            for_y = by + y + origin[1]
            if not 0 <= for_y < canvas[1]:
                continue
            xs = np.arange(bx, bx + max(w, 0))
            cx = xs + origin[0]
            keep = (cx >= 0) & (cx < canvas[0])
            out[for_y, cx[keep]] = img[by + y, xs[keep]]
    return out, zoom, picrect


def check_thumbs(sc, rng, pic, picfile):
    small = Pic([Layer(random_rgba(rng, 400, 640, opaque=True)),
                 Layer(random_rgba(rng, 100, 300), 50, 60, op=5, transparency=10),
                 Layer(random_rgba(rng, 200, 200), 300, 100, op=0, transparency=0, visible=False)])
    smallfile = save_picture(sc, "small", small)
    odd = Pic([Layer(random_rgba(rng, 400, 641, opaque=True))])
    oddfile = save_picture(sc, "odd", odd)
    cases = [
        ("t640", small, smallfile, (32, 20), None, (0, 0), None, -1, "0.050000000000000003", "0,0,32,20"),
        ("t640-hidden", small, smallfile, (32, 20), None, (0, 0), None, 2, None, None),
        ("t641", odd, oddfile, (32, 19), None, (0, 0), None, -1, None, None),
        ("t-origin", pic, picfile, (100, 90), (130, 120), (17, 9), (20, 0, 120, 100), -1, None, None),
        ("t-big", pic, picfile, (400, 300), None, (0, 0), None, 3, None, None),
    ]
    for name, p, f, box, canvas, origin, clip, layer, zoom_text, rect_text in cases:
        canvas = canvas or box
        clip = clip or (0, 0, canvas[0], canvas[1])
        out = sc(f"{name}.ppm")
        args = ["view-thumb", f, f"{box[0]},{box[1]}", out, "--canvas", f"{canvas[0]},{canvas[1]}", "--origin",
                f"{origin[0]},{origin[1]}", "--clip", ",".join(map(str, clip)), "--layer", layer]
        result = ghcheck.run(*args)
        if not ghcheck.succeeded(result):
            continue
        want, zoom, picrect = model_thumb(sc, p, box, canvas, origin, clip, layer)
        printed = result.stdout.decode().strip()
        facts = f"zoom={zoom_text or '%.17g' % zoom} picrect={rect_text or ','.join(map(str, picrect))}"
        check(printed == facts, f"{name}: printed {printed!r}, not {facts!r}")
        compare(name, ghcheck.read_pnm(out), want)
        if name == "t641":
            check(picrect[2] == 30, f"{name}: the picture rectangle is {picrect}, not 30 columns")
            check((ghcheck.read_pnm(out)[:, 30:] == MARKER).all(), f"{name}: the columns right of the picture changed")
    result = ghcheck.run("view-thumb", smallfile, "32,20", sc("none.ppm"), "--no-canvas")
    if ghcheck.succeeded(result):
        check((ghcheck.read_pnm(sc("none.ppm")) == MARKER).all(), "a thumbnail without a canvas wrote pixels")


def check_scroll(sc, picfile):
    """Scrolling the back buffer and rendering the strips equals a full pass."""
    W, H = 330, 290
    for zoom, start, by in ((1.0, (40, 30), (17, -23)), (2.0, (300, 200), (-100, 45)), (0.5, (-20, -10), (0, 7)),
                            (3.0, (500, 400), (330, 0)), (1.0, (0, 0), (-400, -300))):
        name = f"scroll-z{zoom}-{by[0]},{by[1]}"
        r1 = ghcheck.run("view-scroll", picfile, f"{W},{H}", repr(zoom), f"{start[0]},{start[1]}",
                         f"{by[0]},{by[1]}", sc(f"{name}.ppm"))
        nxt = (start[0] - by[0], start[1] - by[1])
        r2 = ghcheck.run("view-frame", picfile, f"{W},{H}", sc(f"{name}-full.ppm"), "--zoom", repr(zoom), "--scroll",
                         f"{nxt[0]},{nxt[1]}", "--pass", "back")
        if ghcheck.succeeded(r1) and ghcheck.succeeded(r2):
            compare(name, ghcheck.read_pnm(sc(f"{name}.ppm")), ghcheck.read_pnm(sc(f"{name}-full.ppm")).astype(I64))


main()
