"""ghtool dialog-load against a reading of the same template with Python's
xml.etree.ElementTree and the template rules written here apart from the C++:
the components the reader makes, their classes, names (the Latin-1 bytes
unchanged) and nesting, in reading order; the places of children without a
layout from their attributes and those of a vertical flow from the flow rule;
a doubled name failing with its message, an unknown class reported and
skipped with its children, and --bind reporting only the first missing name
in name order."""
import xml.etree.ElementTree as ET

import ghcheck
from ghcheck import check

CLASSES = {"TextBlock", "TextLink", "Image", "Button", "Panel", "TrackBar", "NumEdit", "CheckBox", "ComboBox"}

# A declaration and a comment first, stray text, nested panels with and
# without a layout and "fixed" sizes, all nine classes, an unknown class with
# children, elements that are not "Component" before and after the first
# component, German texts in ISO-8859-1.
TEMPLATE = """<?xml version="1.0" encoding="iso-8859-1"?>
<!-- Aufgaben-Seite zum Prüfen -->
<Dialog name="Seite" caption="Bildschärfe korrigieren" width="320" height="600">
  <Widget class="Button" name="VorDerErsten"/>
  <Layout class="FlowLayout" orientation="vertical" hgap="8" vgap="8"/>
  Component class="Button" name="OhneKlammer" /
  <Component class="TextBlock" name="Titel" caption="Stärke der Schärfung einstellen:" PrefWidth="200" PrefHeight="20"/>
  <Component class="Panel" name="Schieber" width="200" height="20" sizeadaption="fixed">
    <Component class="TextBlock" name="SchieberText" caption="Größe:" left="10" top="0" width="80" height="20"/>
    <Component class="TrackBar" name="TbGroesse" orientation="horizontal" left="100" top="0" width="121" height="16" Min="-100" Max="100" Pos="0"/>
  </Component>
  <Component class="Panel" name="Schritt">
    <Layout class="FlowLayout" orientation="horizontal" hgap="8" vgap="8"/>
    <Component class="Image" name="Bild" file="1.png" PrefWidth="20" PrefHeight="20"/>
    <Component class="TextLink" name="Verweis" caption="Weiter zur nächsten Übung"/>
  </Component>
  <Component class="Label" name="Unbekannt">
    <Component class="Button" name="ImUnbekannten"/>
    <Component class="Panel" name="PanelImUnbekannten"/>
  </Component>
  <Component class="Panel" name="Eigenschaften" width="240" height="145" sizeadaption="fixed">
    <Component class="ComboBox" name="CbSchrift" left="30" top="0" width="160" height="23"/>
    <Component class="CheckBox" name="ChSchatten" caption="Schatten" left="50" top="30" width="80" height="20"/>
    <Component class="NumEdit" name="NeBreite" left="60" top="60" width="40" height="23" Min="1" Max="32000"/>
    <Component class="Panel" name="Innen" left="5" top="90" width="100" height="40" sizeadaption="fixed">
      <Component class="Button" name="BtInnen" caption="Fett" left="7" top="9" width="30" height="20"/>
    </Component>
  </Component>
  <Component class="Button" name="Größe" caption="Übernehmen" PrefWidth="100" PrefHeight="30"/>
  <Extra class="CheckBox" name="NachDerErsten" caption="Ränder abschneiden" PrefWidth="100" PrefHeight="23"/>
  <Extra name="OhneKlasse"/>
  Schluss
</Dialog>
<Dialog name="Zweiter"><Component class="Button" name="NieGelesen"/></Dialog>
"""


class Node:
    def __init__(self, depth, cls, name, el, parent):
        self.depth, self.cls, self.name, self.el, self.parent = depth, cls, name, el, parent
        self.layout = None  # None, ("flow", vertical, hgap, vgap) or ("border",)
        self.children = []


def attr_int(el, key, default=0):
    v = el.get(key)
    return int(v) if v not in (None, "") else default


def read_container(el, node, out, unknown):
    """The container reader: the first "Layout" child, then the first
    "Component" child and every element after it."""
    kids = list(el)
    layout = next((k for k in kids if k.tag == "Layout"), None)
    if layout is not None:
        cls = layout.get("class")
        if cls == "BorderLayout":
            node.layout = ("border",)
        elif cls == "FlowLayout":
            node.layout = ("flow", layout.get("orientation") == "vertical",
                           attr_int(layout, "hgap"), attr_int(layout, "vgap"))
    first = next((i for i, k in enumerate(kids) if k.tag == "Component"), None)
    if first is None:
        return
    for k in kids[first:]:
        cls = k.get("class", "")
        if cls not in CLASSES:
            unknown.append(cls)
            continue
        child = Node(node.depth + 1, cls, k.get("name", "Unnamed"), k, node)
        out.append(child)
        node.children.append(child)
        if cls == "Panel":
            read_container(k, child, out, unknown)


def read(template_bytes):
    # ElementTree refuses a second top-level element, which the reader
    # ignores: it reads up to the end of the first "Dialog".
    end = template_bytes.index(b"</Dialog>") + len(b"</Dialog>")
    root_el = ET.fromstring(template_bytes[:end])
    assert root_el.tag == "Dialog"
    root = Node(0, "Dialog", root_el.get("name", "Unnamed"), root_el, None)
    out, unknown = [root], []
    read_container(root_el, root, out, unknown)
    return out, unknown


def parse_lines(text):
    rows = []
    for line in text.splitlines():
        if line.startswith("bind="):
            continue
        parts = line.split(" ")
        rows.append((int(parts[0]), parts[1], parts[2], tuple(int(v) for v in parts[3:7])))
    return rows


def run(path, *options):
    result = ghcheck.run("dialog-load", path, *options)
    return result.returncode, result.stdout, result.stderr.decode("latin-1")


def check_places(expected, rows, size):
    """Children of a container without a layout sit at their attributes; in a
    vertical flow each is hgap from the left, the first vgap from the top and
    each next one vgap below the one before; a fixed panel keeps its template
    height and, with the default size range, is as wide as the container less
    both gaps."""
    bounds = {id(node): row[3] for node, row in zip(expected, rows)}
    root = expected[0]
    check(bounds[id(root)] == (0, 0) + size, f"root at {bounds[id(root)]}, not 0 0 {size}")
    for node in expected:
        if node.cls not in ("Dialog", "Panel"):
            continue
        x0, y0, w, h = bounds[id(node)]
        if node.layout is None:
            for c in node.children:
                want = (attr_int(c.el, "left"), attr_int(c.el, "top"), attr_int(c.el, "width"), attr_int(c.el, "height"))
                check(bounds[id(c)] == want, f"{c.name}: {bounds[id(c)]}, want its attributes {want}")
        elif node.layout[0] == "flow" and node.layout[1]:
            _, _, hgap, vgap = node.layout
            y = vgap
            for c in node.children:
                cx, cy, cw, ch = bounds[id(c)]
                check((cx, cy) == (hgap, y), f"{c.name} at {cx},{cy} in the flow of {node.name}, want {hgap},{y}")
                if c.cls == "Panel" and c.el.get("sizeadaption") == "fixed":
                    want = (w - 2 * hgap, attr_int(c.el, "height"))
                    check((cw, ch) == want, f"fixed panel {c.name} is {cw}x{ch}, want {want[0]}x{want[1]}")
                elif c.el.get("PrefHeight") and c.cls in ("CheckBox", "ComboBox", "NumEdit", "Image"):
                    check(ch == attr_int(c.el, "PrefHeight"), f"{c.name} is {ch} high, want its PrefHeight")
                y += ch + vgap


with ghcheck.scratch() as tmp:
    data = TEMPLATE.encode("latin-1")
    path = tmp("page.xml")
    with open(path, "wb") as f:
        f.write(data)
    expected, unknown = read(data)
    check(any(n.name == "Größe" for n in expected), "the Latin-1 name is in the Python reading")

    for size in [None, (500, 700)]:
        options = ["--size", f"{size[0]}x{size[1]}"] if size else []
        code, out, err = run(path, *options)
        if not check(code == 0, f"dialog-load {options}: exit {code}: {err}"):
            continue
        rows = parse_lines(out.decode("latin-1"))
        got = [(r[0], r[1], r[2]) for r in rows]
        want = [(n.depth, n.cls, n.name) for n in expected]
        check(got == want, f"components {options}:\n got  {got}\n want {want}")
        if got == want:
            check_places(expected, rows, size or (320, 600))
        reported = [line.split("[GcDialog] Unknown component: ", 1)[1]
                    for line in err.splitlines() if "[GcDialog] Unknown component: " in line]
        check(reported == unknown, f"unknown classes reported {reported}, want {unknown}")

    # --bind: the names are bound in name order and only the first missing
    # one is reported.
    code, out, err = run(path, "--bind", "Verweis,TbGroesse,BtInnen,Titel")
    check(code == 0 and out.decode("latin-1").splitlines()[-1] == "bind=1" and "Component missed" not in err,
          f"--bind of present names: {out[-20:]!r} {err}")
    code, out, err = run(path, "--bind", "Zeta,NachDerErsten,Beta,ImUnbekannten,Alpha,VorDerErsten")
    missed = [line.split("[GcDialog] Component missed: ", 1)[1]
              for line in err.splitlines() if "Component missed" in line]
    check(code == 0 and out.decode("latin-1").splitlines()[-1] == "bind=0" and missed == ["Alpha"],
          f"--bind with missing names: bind line {out.decode('latin-1').splitlines()[-1:]} missed {missed}")

    # A doubled name ends loading: exit 1, the message names it.
    doubled = tmp("doubled.xml")
    with open(doubled, "wb") as f:
        f.write(b'<Dialog><Component class="Button" name="Ok"/><Component class="Panel" name="P">'
                b'<Component class="TextBlock" name="Ok"/></Component></Dialog>')
    code, out, err = run(doubled)
    check(code == 1 and "[GUIDialog] Doubled component name: Ok" in err and not out,
          f"doubled name: exit {code}, output {out!r}, errors {err!r}")

    # A text that does not parse, and one without a "Dialog".
    for text, message in [(b"<Dialog><Component class=\"Button\"</Dialog>", "Error while parsing dialog template."),
                          (b"<Form/>", None)]:
        bad = tmp("bad.xml")
        with open(bad, "wb") as f:
            f.write(text)
        code, out, err = run(bad)
        check(code == 1 and not out and (message is None or message in err),
              f"{text!r}: exit {code}, errors {err!r}")

ghcheck.finish()
