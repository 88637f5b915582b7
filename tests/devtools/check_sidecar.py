"""The edit sidecar through ghtool sidecar-apply (the loader service with the
"JPX" setting on) and sidecar-render (the buffer path of thumbnails): a table
of sidecars on small PPM pictures gives the pixels of the transcription
below, written from the rules of the sidecar and its colour renderer and not
from the code. Pixel bytes are taken in the buffers' order, c0 = blue,
c1 = green, c2 = red, on both paths. The two paths agree for every sidecar
without a free rotation, a German locale gives the same pixels, and an
infinite or huge rotation finishes at once."""
import math
import os
import struct
import subprocess
import time

import numpy as np

import ghcheck
from ghcheck import check


# --- the transcription ----------------------------------------------------------

def atol(text):
    text = text.lstrip(" \t")
    sign, i = 1, 0
    if text[:1] in "+-" and text:
        sign = -1 if text[0] == "-" else 1
        i = 1
    j = i
    while j < len(text) and text[j].isdigit():
        j += 1
    return sign * int(text[i:j]) if j > i else 0


def scan_i(text):
    """C's %i of the start of text: (value, rest) or None."""
    t = text.lstrip()
    sign = 1
    if t[:1] in ("+", "-") and t:
        sign = -1 if t[0] == "-" else 1
        t = t[1:]
    if t[:2].lower() == "0x" and len(t) > 2 and t[2] in "0123456789abcdefABCDEF":
        base, t = 16, t[2:]
        digits = "0123456789abcdefABCDEF"
    elif t[:1] == "0":
        base, digits = 8, "01234567"
    else:
        base, digits = 10, "0123456789"
    j = 0
    while j < len(t) and t[j] in digits:
        j += 1
    if j == 0:
        return None
    return sign * int(t[:j], base), t[j:]


def red_eye_rect(text):
    values, rest = [], text
    for k in range(4):
        if k:
            if rest[:1] != ",":
                return None
            rest = rest[1:]
        got = scan_i(rest)
        if got is None:
            return None
        v, rest = got
        values.append(v)
    return values


class Sidecar:
    def __init__(self, sections):
        def get(section, key, default):
            return sections.get(section, {}).get(key, default)

        def integer(section, key, default):
            v = get(section, key, None)
            return default if v is None else atol(v)

        def number(section, key, default):
            return float(get(section, key, default))

        def boolean(section, key):
            return integer(section, key, 0) != 0

        def hexa(section, key, default):
            v = get(section, key, default).strip()
            try:
                return int(v, 16) & 0xFFFFFFFF
            except ValueError:
                return None

        self.gamma = integer("BrightnessTrafos", "Gamma", 0)
        self.contrast = integer("BrightnessTrafos", "Contrast", 0)
        self.brightness = integer("BrightnessTrafos", "Brightness", 0)
        self.cc_angle = integer("ColorCorrection", "Angle", 0)
        self.cc_strength = integer("ColorCorrection", "Strength", 0)
        clamp = lambda v: min(max(v, 0.0), 1.0)
        self.detail = [clamp(number("Detail", k, d)) for k, d in
                       (("Left", "0"), ("Top", "0"), ("Right", "1"), ("Bottom", "1"))]
        self.rotation = number("Detail", "Rotation", "0")
        self.red_eyes = []
        i = 0
        while get("RedEyeProcessing", f"RE_Rect{i}", ""):
            r = red_eye_rect(get("RedEyeProcessing", f"RE_Rect{i}", ""))
            if r:
                self.red_eyes.append(r)
            i += 1
        self.use_palette = boolean("ColorPalette", "bUseColorPalette")
        kind = get("ColorPalette", "ColorPalette", "")
        self.palette = {"Sepia": 2, "BlackWhite": 1}.get(kind, 0)
        self.blur_sharp = boolean("Blur_Sharp", "bDoBlurSharp")
        self.blur_param = integer("Blur_Sharp", "Parameter", 0)
        self.auto_level = boolean("AutoLevel", "UseAutoLevel")
        self.auto_contrast = boolean("AutoLevel", "UseAutoKontrast")
        self.levels = [(integer("AutoLevel", f"al{c}Min", 0), integer("AutoLevel", f"al{c}Max", 255))
                       for c in "BGR"]
        self.white_balance = boolean("WhiteBalance", "bDoWhiteBalance")
        target = hexa("WhiteBalance", "TargetClr", "ffffff")
        self.target = 0xFFFFFF if target is None else target


def detail_rect(s, w, h):
    l, t = int((w - 1) * s.detail[0]), int((h - 1) * s.detail[1])
    r, b = int((w - 1) * s.detail[2]), int((h - 1) * s.detail[3])
    l, r = min(l, r), max(l, r)
    t, b = min(t, b), max(t, b)
    if r - l <= 0 or b - t <= 0 or (l, t, r, b) == (0, 0, w - 1, h - 1):
        return None
    return l, t, r, b


def geometry(s, img):
    """img (h, w, 3) top-down; the crop (right and bottom exclusive) and the
    quarter turns; None for a free rotation."""
    h, w = img.shape[:2]
    rect = detail_rect(s, w, h)
    if rect:
        l, t, r, b = rect
        img = img[t:b, l:r]
    a = math.fmod(s.rotation, 360.0)
    if a < 0:
        a += 360
    if a == 0:
        return img
    if a == 90:
        return np.rot90(img, -1)  # clockwise
    if a == 180:
        return img[::-1, ::-1]
    if a == 270:
        return np.rot90(img, 1)
    return None


def sepia_gradient():
    anchors = [(250, 249, 250), (84, 139, 180), (0, 14, 34)]
    g = np.zeros((768, 3), np.uint8)
    for x in range(768):
        for c in range(3):
            if x <= 384:
                g[x, c] = (anchors[0][c] * (384 - x) + anchors[1][c] * x + 192) // 384
            else:
                g[x, c] = (anchors[1][c] * (767 - x) + anchors[2][c] * (x - 384) + 191) // 383
    return g


def clip_trunc(v):
    return np.clip(np.trunc(v), 0, 255)


def curve_table(a):
    x = a * 0.8 / 32768 + 1
    i = np.arange(256, dtype=np.float64)
    return clip_trunc(i * i * (1 - x) / 127 + i * (255 * x - 128) / 127).astype(np.uint8)


def contrast_table(a):
    if a > 0:
        p1 = (a * 255 / 32768, 0.0)
        p2 = (255 - p1[0], 255.0)
    else:
        p1 = (0.0, -a * 255 / 32768)
        p2 = (255.0, 255 - p1[1])
    pts = [(0.0, 0.0), p1, p2, (255.0, 255.0)]

    def point(t):
        c = [(1 - t) ** 3, 3 * t * (1 - t) ** 2, 3 * t * t * (1 - t), t ** 3]
        return (sum(c[k] * pts[k][0] for k in range(4)), sum(c[k] * pts[k][1] for k in range(4)))

    t, prev, table = 0.0, (0.0, 0.0), []
    for i in range(256):
        kept = t
        if i > prev[0]:
            t += 1 / 256
        p = point(t)
        while i > math.trunc(p[0]):
            t += 1 / 256
            assert t <= 1.0
            p = point(t)
        if i < math.trunc(p[0]):
            # between two samples: interpolated, the state left as it was
            v = prev[1] + (p[1] - prev[1]) * (i - prev[0]) / (p[0] - prev[0])
            t = kept
        else:
            v, prev = p[1], p
        table.append(min(max(math.trunc(v), 0), 255))
    return np.array(table, np.uint8)


def brightness_table(a):
    x = a / 32768 + 1
    i = np.arange(256, dtype=np.float64)
    return clip_trunc(i * (2 - x) + (x - 1) * 256 if x > 1 else x * i).astype(np.uint8)


def range_table(lo, hi):
    return np.array([0 if i < lo else 255 if i >= hi else (i - lo) * 255 // (hi - lo) for i in range(256)],
                    np.uint8)


def balance_table(x, m):
    i = np.arange(256)
    if x >= 255:
        return (((m + 1 if m < 255 else 256) * i) >> 8).astype(np.uint8)
    if x == 0:
        return np.zeros(256, np.uint8)
    return np.clip(m * i // x, 0, 255).astype(np.uint8)


def colors(s, bgr):
    """The pipeline on (h, w, 3) c0..c2 bytes, rows top-down."""
    px = bgr.astype(np.int64).copy()
    h, w = px.shape[:2]
    for (left, top, right, bottom) in s.red_eyes:
        if not (left < right and left >= 0 and right < w and top < bottom and top >= 0 and bottom < h):
            continue
        cx = int((left + right) / 2)
        cy = int(((h - bottom) + (h - top)) / 2)
        A, B = (cx - left) ** 2, (cy - (h - top)) ** 2
        if A == 0 or B == 0:
            continue
        for r in range(h - bottom, h - top):      # rows counted from the bottom
            y = h - 1 - r
            for x in range(left, right):
                d = math.sqrt((x - cx) ** 2 / A + (r - cy) ** 2 / B)
                if d < 1:
                    c0, c1, c2 = (int(v) for v in px[y, x])
                    m = min(c0, c1, c2)
                    n0 = math.trunc((m + 0.4 * (c0 - m)) * (1 - d) + c0 * d)
                    n2 = math.trunc((m + 0.2 * (c2 - m)) * (1 - d) + c2 * d)
                    n1 = math.trunc((m + 0.5 * (n0 - m)) * (1 - d) + c1 * d)
                    px[y, x] = (n0, n1, n2)
    if s.use_palette and s.palette == 1:
        g = (29 * px[..., 0] + 150 * px[..., 1] + 77 * px[..., 2]) >> 8
        px = np.stack([g, g, g], -1)
    elif s.use_palette and s.palette == 2:
        i = (87 * px[..., 0] + 450 * px[..., 1] + 231 * px[..., 2]) >> 8
        px = sepia_gradient()[767 - i].astype(np.int64)
    if s.auto_level:
        for k, (lo, hi) in enumerate(s.levels):
            hi = min(hi, 255)
            if 0 <= lo <= 255 and lo < hi:
                px[..., k] = range_table(lo, hi)[px[..., k]]
    elif s.auto_contrast:
        lo, hi = (min(max(v, 0), 255) for v in s.levels[0])
        if lo < hi and not (lo <= 0 and hi >= 255):
            px = range_table(lo, hi)[px].astype(np.int64)
    if s.white_balance:
        t = s.target
        r, g, b = (t >> 16) & 255, (t >> 8) & 255, t & 255
        m = (r + g + b) // 3
        for k, x in enumerate((b, g, r)):
            px[..., k] = balance_table(x, m)[px[..., k]]
    if s.blur_sharp:
        v = min(max(s.blur_param, -32768), 32767)
        base = 3 if v <= 0 else 0
        e = abs(base * v) >> 15
        n = 2 * e + 3
        q = np.float32(abs(v) * (base + 1)) / np.float32(32768)
        f = float(q - np.floor(q))
        kernel = np.zeros((n, n))
        for i in range(n):
            for j in range(n):
                ring = i in (0, n - 1) or j in (0, n - 1)
                if v <= 0:
                    kernel[i, j] = (f if ring else 1.0) / ((n - 2) ** 2 + (4 * n - 4) * f)
                else:
                    kernel[i, j] = -f if ring else (1 + 8 * f if (i, j) == (e + 1, e + 1) else 0.0)
        src = px.astype(np.float64)
        out = np.zeros_like(src)
        # Bottom-up rows: kernel row i reads bitmap row r + i - (e + 1), that is
        # image row y - (i - (e + 1)).
        for i in range(n):
            for j in range(n):
                dy, dx = -(i - (e + 1)), j - (e + 1)
                shifted = np.zeros_like(src)
                ys = slice(max(0, -dy), min(h, h - dy))
                xs = slice(max(0, -dx), min(w, w - dx))
                ys2 = slice(max(0, dy), min(h, h + dy))
                xs2 = slice(max(0, dx), min(w, w + dx))
                shifted[ys, xs] = src[ys2, xs2]
                out += kernel[i, j] * shifted
        px = np.clip(np.trunc(out), 0, 255).astype(np.int64)
    if s.gamma != 1:
        px = curve_table(s.gamma)[px].astype(np.int64)
    if s.contrast != 1:
        px = contrast_table(s.contrast)[px].astype(np.int64)
    if s.brightness != 0:
        px = brightness_table(s.brightness)[px].astype(np.int64)
    if s.cc_strength and s.cc_angle:
        st, b, k = s.cc_strength, s.cc_angle, 1 / 21845
        if b < -21845:
            g = (-21845 - b) * k
            amounts = (math.trunc(st * g), math.trunc(st * (1 - g)), 0)
        elif b > 21845:
            g = 1 - (b - 21845) * k
            amounts = (math.trunc(st * g), math.trunc(st * (1 - g)), 0)
        elif -21845 < b < 0:
            hh = -b * k
            amounts = (0, math.trunc(st * hh), math.trunc(st * (1 - hh)))
        else:
            hh = b * k
            amounts = (math.trunc(st * hh), 0, math.trunc(st * (1 - hh)))
        for c in range(3):
            px[..., c] = curve_table(amounts[c])[px[..., c]]
    return px.astype(np.uint8)


def expected(sections, rgb):
    s = Sidecar(sections)
    img = geometry(s, rgb[..., ::-1])
    return None if img is None else colors(s, np.ascontiguousarray(img))[..., ::-1]


# --- the table ------------------------------------------------------------------

CASES = [
    ("plain", {}),
    ("crop", {"Detail": {"Left": "0.25", "Top": "0.25", "Right": "0.75", "Bottom": "0.75"}}),
    ("crop-reversed", {"Detail": {"Left": "0.8", "Top": "0.9", "Right": "0.1", "Bottom": "0.2"}}),
    ("crop-clamped", {"Detail": {"Left": "-2", "Top": "0.5", "Right": "3", "Bottom": "7"}}),
    ("crop-whole", {"Detail": {"Left": "0", "Top": "0", "Right": "1", "Bottom": "1"}}),
    ("crop-line", {"Detail": {"Left": "0.5", "Right": "0.5"}}),
    ("rot90", {"Detail": {"Rotation": "90"}}),
    ("rot180", {"Detail": {"Rotation": "180"}}),
    ("rot270", {"Detail": {"Rotation": "270"}}),
    ("rot-90", {"Detail": {"Rotation": "-90"}}),
    ("rot450", {"Detail": {"Rotation": "450"}}),
    ("rot-720", {"Detail": {"Rotation": "-720"}}),
    ("crop-rot90", {"Detail": {"Left": "0.1", "Right": "0.7", "Bottom": "0.6", "Rotation": "90"}}),
    ("redeye", {"RedEyeProcessing": {"RE_Rect0": "2,1,12,8", "RE_Rect1": "bad", "RE_Rect2": "010,2,0x0e,7"}}),
    ("redeye-edge", {"RedEyeProcessing": {"RE_Rect0": "0,0,17,8"}}),
    ("blackwhite", {"ColorPalette": {"bUseColorPalette": "1", "ColorPalette": "BlackWhite"}}),
    ("sepia", {"ColorPalette": {"bUseColorPalette": "1", "ColorPalette": "Sepia"}}),
    ("sepia-lower", {"ColorPalette": {"bUseColorPalette": "1", "ColorPalette": "sepia"}}),
    ("autocontrast", {"AutoLevel": {"UseAutoKontrast": "1", "alBMin": "40", "alBMax": "200"}}),
    ("autocontrast-wide", {"AutoLevel": {"UseAutoKontrast": "1", "alBMin": "-40", "alBMax": "900"}}),
    ("autolevel", {"AutoLevel": {"UseAutoLevel": "1", "alBMin": "30", "alBMax": "90", "alGMin": "0",
                                 "alGMax": "128", "alRMin": "10", "alRMax": "10"}}),
    ("autolevel-wide", {"AutoLevel": {"UseAutoLevel": "1", "alBMin": "5", "alBMax": "999", "alGMin": "-3",
                                      "alGMax": "100", "alRMin": "300", "alRMax": "400"}}),
    ("whitebalance", {"WhiteBalance": {"bDoWhiteBalance": "1", "TargetClr": "e0c0a0"}}),
    ("whitebalance-zero", {"WhiteBalance": {"bDoWhiteBalance": "1", "TargetClr": "00ff80"}}),
    ("whitebalance-white", {"WhiteBalance": {"bDoWhiteBalance": "1", "TargetClr": "ffffff"}}),
    ("blur-identity", {"Blur_Sharp": {"bDoBlurSharp": "1", "Parameter": "-8192"}}),
    ("blur-box", {"Blur_Sharp": {"bDoBlurSharp": "1", "Parameter": "-16384"}}),
    ("blur-ring", {"Blur_Sharp": {"bDoBlurSharp": "1", "Parameter": "-12288"}}),
    ("blur-max", {"Blur_Sharp": {"bDoBlurSharp": "1", "Parameter": "-40000"}}),
    ("sharpen", {"Blur_Sharp": {"bDoBlurSharp": "1", "Parameter": "16384"}}),
    ("sharpen-small", {"Blur_Sharp": {"bDoBlurSharp": "1", "Parameter": "3000"}}),
    ("gamma", {"BrightnessTrafos": {"Gamma": "9000"}}),
    ("gamma-neg", {"BrightnessTrafos": {"Gamma": "-20000"}}),
    ("gamma-one", {"BrightnessTrafos": {"Gamma": "1", "Contrast": "1"}}),
    ("contrast", {"BrightnessTrafos": {"Contrast": "12000"}}),
    ("contrast-neg", {"BrightnessTrafos": {"Contrast": "-15000"}}),
    ("brightness", {"BrightnessTrafos": {"Brightness": "8000"}}),
    ("brightness-neg", {"BrightnessTrafos": {"Brightness": "-9000"}}),
    ("colorcorr-a", {"ColorCorrection": {"Angle": "-30000", "Strength": "12000"}}),
    ("colorcorr-b", {"ColorCorrection": {"Angle": "30000", "Strength": "-9000"}}),
    ("colorcorr-c", {"ColorCorrection": {"Angle": "-5000", "Strength": "20000"}}),
    ("colorcorr-d", {"ColorCorrection": {"Angle": "10000", "Strength": "15000"}}),
    ("everything", {"Detail": {"Left": "0.1", "Top": "0.2", "Right": "0.95", "Bottom": "0.9", "Rotation": "270"},
                    "RedEyeProcessing": {"RE_Rect0": "1,1,9,6"},
                    "ColorPalette": {"bUseColorPalette": "1", "ColorPalette": "Sepia"},
                    "AutoLevel": {"UseAutoLevel": "1", "alGMin": "20", "alGMax": "200"},
                    "WhiteBalance": {"bDoWhiteBalance": "1", "TargetClr": "f0e0ff"},
                    "Blur_Sharp": {"bDoBlurSharp": "1", "Parameter": "-10000"},
                    "BrightnessTrafos": {"Gamma": "3000", "Contrast": "5000", "Brightness": "-2000"},
                    "ColorCorrection": {"Angle": "2000", "Strength": "7000"}}),
]


def ini_text(sections):
    lines = []
    for section, keys in sections.items():
        lines.append(f"[{section}]")
        lines += [f"{k}={v}" for k, v in keys.items()]
    return "\n".join(lines) + "\n"


def picture(seed, w=17, h=11):
    rng = np.random.default_rng(seed)
    img = rng.integers(0, 256, (h, w, 3), dtype=np.uint8)
    img[0, 0] = (255, 255, 255)
    img[1, 0] = (0, 0, 0)
    return img


def main():
    with ghcheck.scratch() as tmp:
        calls, jobs = [], []
        for n, (name, sections) in enumerate(CASES):
            rgb = picture(n)
            image = tmp(f"{name}.ppm")
            ghcheck.write_ppm(image, rgb)
            with open(tmp(f"{name}.jpx"), "w") as f:
                f.write(ini_text(sections))
            want = expected(sections, rgb)
            for command in ("sidecar-apply", "sidecar-render"):
                out = tmp(f"{name}.{command}.ppm")
                calls.append((command, image, out))
                jobs.append((name, command, out, want))
        german = dict(os.environ, LC_ALL="de_DE.UTF-8")
        results = ghcheck.run_all(calls)
        for (name, command, out, want), result in zip(jobs, results):
            if not ghcheck.succeeded(result):
                continue
            got = ghcheck.read_pnm(out)
            if check(got.shape == want.shape, f"{name} {command}: size {got.shape}, expected {want.shape}"):
                bad = np.argwhere(np.any(got != want, -1))
                check(len(bad) == 0, f"{name} {command}: {len(bad)} pixels differ, first at {bad[:1].tolist()}: "
                      f"{got[tuple(bad[0])].tolist() if len(bad) else ''} for "
                      f"{want[tuple(bad[0])].tolist() if len(bad) else ''}")

        # A German locale reads the decimal points the same.
        name = "everything"
        for command in ("sidecar-apply", "sidecar-render"):
            out = tmp(f"de.{command}.ppm")
            if ghcheck.succeeded(ghcheck.run(command, tmp(f"{name}.ppm"), out, env=german)):
                check(np.array_equal(ghcheck.read_pnm(out), ghcheck.read_pnm(tmp(f"{name}.{command}.ppm"))),
                      f"{command}: the German locale gives other pixels")

        # Infinity and 1e308 finish at once and turn nothing.
        rgb = picture(99)
        for n, value in enumerate(("inf", "1e308", "-inf", "nan")):
            image = tmp(f"huge{n}.ppm")
            ghcheck.write_ppm(image, rgb)
            with open(tmp(f"huge{n}.jpx"), "w") as f:
                f.write(f"[Detail]\nRotation={value}\n[BrightnessTrafos]\nGamma=1\nContrast=1\n")
            for command in ("sidecar-apply", "sidecar-render"):
                start = time.monotonic()
                out = tmp(f"huge{n}.{command}.ppm")
                result = ghcheck.run(command, image, out, timeout=20)
                check(time.monotonic() - start < 10, f"Rotation={value} {command} took too long")
                if ghcheck.succeeded(result) and value != "1e308":
                    check(np.array_equal(ghcheck.read_pnm(out), rgb), f"Rotation={value} {command} changed the picture")
    ghcheck.finish()


main()
