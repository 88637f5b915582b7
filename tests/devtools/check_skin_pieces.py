"""ghtool skin-pieces against a reading of the same descriptor with
xml.etree and the skin image as djpeg decodes it: the same set of pieces,
each equal to the crop (AE 0), the turned copies equal to numpy's clockwise
turn, the named integers read like atol and the frame metrics at the
descriptor's values or the defaults where it is silent."""
import os
import re
import xml.etree.ElementTree as ET

import numpy as np
from PIL import Image

import ghcheck

W, H = 96, 64
INT_MIN, INT_MAX = -2 ** 31, 2 ** 31 - 1

DESCRIPTOR = """
<General><SkinImage>skin.jpg</SkinImage></General>
<IntValues><Gap>3</Gap><Hex>0x3f3f3f</Hex><Neg> -12px</Neg><Big>99999999999</Big><Low>-99999999999</Low>
  <Dup>1</Dup><Dup>2</Dup><Empty/></IntValues>
<Snippets>
  <Plain>(3,5,11,9)</Plain><Five>(1,2,3,4,5)</Five><Whole>(0,0,96,64)</Whole><Spaced>( 90, 60, 96, 64)</Spaced>
  <LeftIsRight>(3,5,3,9)</LeftIsRight><Three>(3,5,11)</Three><Outside>(90,0,97,4)</Outside>
  <Negative>(-1,0,4,4)</Negative><Past32>(0,0,4294967296,4)</Past32><Lead> (1,1,2,2)</Lead>
  <Dup>(0,0,2,2)</Dup><Dup>(10,10,13,12)</Dup>
  <ScrollBarGradient>(40,8,41,23)</ScrollBarGradient><ScrollBarLeft>(48,8,51,23)</ScrollBarLeft>
  <MenuBarGradient>(0,40,1,56)</MenuBarGradient>
</Snippets>
<ButtonPhases>
  <Three>(4,4):(37,42)(37,42)(37,42)</Three><Five>(5,3):(1,2)(10,2)(20,2)(30,2)(40,2)</Five>
  <Six>(5,3):(1,2)(10,2)(20,2)(30,2)(40,2)(500,500)</Six><Lone>(5,3):(1,2)(3</Lone><SizeAlone>(5,3)</SizeAlone>
  <Zero>(0,3):(1,2)</Zero><Negative>(-5,3):(10,2)</Negative><Outside>(7,4):(90,60)</Outside>
  <SecondOutside>(5,3):(1,2)(10,62)</SecondOutside><Past32>(5,3):(4294967296,0)</Past32>
  <Edge>(6,4):(90,60)</Edge>
  <Close>(9,7):(60,30)(70,30)(80,30)</Close><ArrowLeft>(7,5):(2,30)(10,30)(18,30)(26,30)(34,30)</ArrowLeft>
  <GripperCenter>(3,8):(56,48)</GripperCenter>
</ButtonPhases>
<BorderPhases>
  <One>(3,2):(1,1)</One><Two>(3,2):(1,1)(50,40)</Two><Lone>(3,2):(1,1)(50</Lone><Out>(3,2):(1,1)(94,40)</Out>
  <Top>(8,4):(60,50)(70,50)</Top>
</BorderPhases>
<BorderSize Left="2" Top="3"/>
<TitleBar Height="22"><Caption Show="FALSE"><Font Family="Tahoma" Color="0x3f3f3f"/></Caption>
  <Logo Center="TRUE"/><RightLogo OffsetY="5"/></TitleBar>
"""

# field, path, kind, default
METRICS = [
    ("borderLeft", "BorderSize.Left", "int", 4), ("borderTop", "BorderSize.Top", "int", 4),
    ("borderRight", "BorderSize.Right", "int", 4), ("borderBottom", "BorderSize.Bottom", "int", 4),
    ("menuBarHeight", "MenuBar.Height", "int", 16), ("titleBarHeight", "TitleBar.Height", "int", 18),
    ("titleButtonGap", "TitleBar.ButtonGap", "int", 4),
    ("titleButtonOffsetTop", "TitleBar.ButtonOffsetTop", "int", 8),
    ("titleButtonOffsetRight", "TitleBar.ButtonOffsetRight", "int", 4),
    ("captionShow", "TitleBar:Caption.Show", "bool", True),
    ("captionFontFamily", "TitleBar:Caption:Font.Family", "text", "Arial"),
    ("captionFontHeight", "TitleBar:Caption:Font.Height", "int", 11),
    ("captionFontColor", "TitleBar:Caption:Font.Color", "int", 0),
    ("captionOffsetY", "TitleBar:Caption.OffsetY", "int", 0),
    ("logoShow", "TitleBar:Logo.Show", "bool", True), ("logoCenter", "TitleBar:Logo.Center", "bool", False),
    ("logoOffsetY", "TitleBar:Logo.OffsetY", "int", 0),
    ("rightLogoShow", "TitleBar:RightLogo.Show", "bool", False),
    ("rightLogoOffsetY", "TitleBar:RightLogo.OffsetY", "int", 0),
    ("iconOffsetY", "TitleBar.IconOffsetY", "int", 4), ("scrollBarSize", "ScrollBar.Size", "int", 15),
    ("scrollButtonWidth", "ScrollBar.ButtonWidth", "int", 19),
    ("scrollButtonHeight", "ScrollBar.ButtonHeight", "int", 11),
    ("scrollEndPartSize", "ScrollBar.EndPartSize", "int", 1),
    ("scrollGripperEndSize", "ScrollBar.GripperEndSize", "int", 1),
]

TURNED = [("arrowUp", "ArrowLeft"), ("arrowDown", "ArrowRight"), ("vertGripperGradient", "GripperGradient"),
          ("gripperTop", "GripperLeft"), ("vertGripperCenter", "GripperCenter"), ("gripperBottom", "GripperRight")]
TURNED_SNIPPETS = [("vertScrollBarGradient", "ScrollBarGradient"), ("scrollBarTop", "ScrollBarLeft"),
                   ("scrollBarBottom", "ScrollBarRight")]


def atol(text):
    m = re.match(r"\s*([+-]?\d+)", text)
    return max(INT_MIN, min(INT_MAX, int(m.group(1)))) if m else 0


def numbers(text, groups):
    """The numbers a scanf of "(%d,%d)" groups would take: the text must start
    with "(", blanks before numbers only; a number past 32 bits ends it."""
    fmt = "(%d,%d,%d,%d)" if groups == "rect" else "(%d,%d):" + "(%d,%d)" * groups
    out, pos = [], 0
    for token in re.findall(r"%d|.", fmt):
        if token == "%d":
            m = re.compile(r"\s*([+-]?\d+)").match(text, pos)
            if not m or not INT_MIN <= int(m.group(1)) <= INT_MAX:
                break
            out.append(int(m.group(1)))
            pos = m.end()
        elif text[pos:pos + 1] == token:
            pos += 1
        else:
            break
    return out


def inside(l, t, r, b):
    return 0 <= l < r <= W and 0 <= t < b <= H


def expected_pieces(root):
    """File stem to (x, y, w, h) for every piece; later entries win."""
    pieces = {}
    sections = {child.tag: child for child in reversed(list(root))}  # the first of each name

    def entries(tag):
        # The program's XML reader condenses white space: runs become one
        # blank, leading and trailing ones go, and blank text is no text.
        for e in (sections[tag] if tag in sections else []):
            text = " ".join((e.text or "").split())
            if text:
                yield e.tag, text

    snippets = {}
    for name, text in entries("Snippets"):
        n = numbers(text, "rect")
        if len(n) == 4 and inside(*n):
            snippets[name] = (n[0], n[1], n[2] - n[0], n[3] - n[1])
    for kind, count, tag in [("phases", 5, "ButtonPhases"), ("border", 2, "BorderPhases")]:
        found = {}
        for name, text in entries(tag):
            n = numbers(text, count)
            if len(n) < 4 or len(n) % 2:
                continue
            n += [0] * (2 + 2 * count - len(n))
            w, h = n[0], n[1]
            at = [(n[2 + 2 * i], n[3 + 2 * i]) for i in range(count)]
            if w >= 1 and h >= 1 and all(inside(x, y, x + w, y + h) for x, y in at):
                found[name] = [(x, y, w, h) for x, y in at]
        for name, rects in found.items():
            for i, r in enumerate(rects):
                pieces[f"{kind}-{name}-{i}"] = r
    for name, r in snippets.items():
        pieces[f"snippet-{name}"] = r
    ints = {}
    for name, text in entries("IntValues"):
        ints[name] = atol(text)
    return pieces, ints


def metric(root, path, kind, default):
    *elements, last = path.split(":")
    tag, attr = last.split(".")
    node = root
    for step in elements + [tag]:
        node = node.find(step) if node is not None else None
    value = node.get(attr) if node is not None else None
    if value is None:
        return default
    return {"int": atol, "bool": lambda v: v.lower() == "true", "text": str}[kind](value)


def main():
    rnd = np.random.default_rng(6401)
    with ghcheck.scratch() as s:
        y, x = np.mgrid[0:H, 0:W]
        rgb = np.stack([(x * 3) ^ y, y * 4, x * 2 + y], axis=-1).astype(np.uint8)
        rgb = np.clip(rgb.astype(int) + rnd.integers(-8, 9, rgb.shape), 0, 255).astype(np.uint8)
        Image.fromarray(rgb).save(s("skin.jpg"), quality=95, subsampling=0)
        with open(s("skin.skin"), "w") as f:
            f.write(DESCRIPTOR)
        with open(s("reference.ppm"), "wb") as f:
            f.write(ghcheck.tool("djpeg", "-pnm", s("skin.jpg")))
        reference = ghcheck.read_pnm(s("reference.ppm"))
        root = ET.fromstring("<root>" + DESCRIPTOR + "</root>")
        pieces, ints = expected_pieces(root)

        out = s("pieces")
        result = ghcheck.run_text("skin-pieces", s("skin.skin"), s("skin.jpg"), out, "--form")
        if not ghcheck.succeeded(result):
            ghcheck.finish()
        written = sorted(f[:-4] for f in os.listdir(out))
        plain = [f for f in written if not f.startswith("turned-")]
        ghcheck.check(plain == sorted(pieces), f"pieces {plain} against {sorted(pieces)}")
        for stem, (px, py, w, h) in pieces.items():
            path = os.path.join(out, stem + ".png")
            if not os.path.exists(path):
                continue
            got = np.asarray(Image.open(path).convert("RGB"))
            want = reference[py:py + h, px:px + w]
            if ghcheck.check(got.shape == want.shape, f"{stem}: size {got.shape} against {want.shape}"):
                ghcheck.check(np.array_equal(got, want), f"{stem}: pixels differ from the djpeg crop")

        # The turned copies: normal, hot and pressed of each button, and the snippets.
        turned = {}
        for field, source in TURNED:
            for i in range(3):
                if f"phases-{source}-{i}" in pieces:
                    turned[f"turned-{field}-{i}"] = f"phases-{source}-{i}"
        for field, source in TURNED_SNIPPETS:
            if f"snippet-{source}" in pieces:
                turned[f"turned-{field}"] = f"snippet-{source}"
        got_turned = [f for f in written if f.startswith("turned-")]
        ghcheck.check(got_turned == sorted(turned), f"turned {got_turned} against {sorted(turned)}")
        for stem, source in turned.items():
            if os.path.exists(os.path.join(out, stem + ".png")):
                got = np.asarray(Image.open(os.path.join(out, stem + ".png")).convert("RGB"))
                src = np.asarray(Image.open(os.path.join(out, source + ".png")).convert("RGB"))
                ghcheck.check(np.array_equal(got, np.rot90(src, -1)), f"{stem}: not the clockwise turn")

        lines = result.stdout.splitlines()
        want_ints = [f"int {n} {v}" for n, v in sorted(ints.items())]
        ghcheck.check([l for l in lines if l.startswith("int ")] == want_ints,
                      f"ints {lines} against {want_ints}")
        want_metrics = []
        for field, path, kind, default in METRICS:
            v = metric(root, path, kind, default)
            want_metrics.append(f"metric {field} {int(v) if kind == 'bool' else v}")
        got_metrics = [l for l in lines if l.startswith("metric ")]
        ghcheck.check(got_metrics == want_metrics, f"metrics {got_metrics} against {want_metrics}")

        # A silent descriptor gives every default; an image that does not
        # decode gives no pieces but the metrics; a broken descriptor fails.
        with open(s("silent.skin"), "w") as f:
            f.write("<General/>")
        with open(s("broken.jpg"), "wb") as f:
            f.write(b"not a JPEG")
        silent = ghcheck.run_text("skin-pieces", s("silent.skin"), s("skin.jpg"), s("silent"), "--form")
        if ghcheck.succeeded(silent):
            want = [f"metric {f} {int(d) if k == 'bool' else d}" for f, _, k, d in METRICS]
            ghcheck.check(silent.stdout.splitlines() == want, f"defaults {silent.stdout!r}")
        empty = ghcheck.run_text("skin-pieces", s("skin.skin"), s("broken.jpg"), s("empty"), "--form")
        if ghcheck.succeeded(empty):
            ghcheck.check(os.listdir(s("empty")) == [], "an image that does not decode gave pieces")
            ghcheck.check([l for l in empty.stdout.splitlines() if l.startswith("metric ")] == want_metrics,
                          "the metrics of an empty skin differ")
        with open(s("bad.skin"), "w") as f:
            f.write("<Snippets><A>(0,0,1,1)</Snippets>")
        for desc, image in [(s("bad.skin"), s("skin.jpg")), (s("skin.skin"), s("missing.jpg"))]:
            bad = ghcheck.run_text("skin-pieces", desc, image, s("bad"))
            ghcheck.check(bad.returncode == 1, f"skin-pieces {desc} {image} ended with {bad.returncode}")
    ghcheck.finish()


main()
