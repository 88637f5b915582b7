"""ghtool xml-get against Python's ElementTree on XML written by hand."""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

ghtool = sys.argv[1]

TEXT = """<skin version="2">
  <window width="300" height="200">
    <title>Hauptfenster &#228;&#x20AC;</title>
    <button id="ok"><label>OK</label></button>
    <empty/>
  </window>
  <window width="10"/>
</skin>
"""

failures = 0


def check(ok, what):
    global failures
    if not ok:
        print("FAIL:", what)
        failures += 1


def expected(document, path):
    """The resolve rule, written over ElementTree: each step a child element;
    the last one's attribute, or its first child's value (text or element name)."""
    *inner, last = path.split(":")
    pieces = last.split(".")
    node = document
    for step in inner + pieces[:1]:
        node = node.find(step)
        if node is None:
            return None
    if len(pieces) > 2:
        return None
    if len(pieces) == 2:
        return node.get(pieces[1])
    if node.text and node.text.strip():
        return node.text
    return node[0].tag if len(node) else None


with tempfile.TemporaryDirectory(prefix="gh-check-xml-") as folder:
    path = os.path.join(folder, "skin.xml")
    with open(path, "w", encoding="utf-8") as f:
        f.write(TEXT)
    document = ET.Element("document")
    document.append(ET.fromstring(TEXT))
    for query in ["skin.version", "skin:window.width", "skin:window.height", "skin:window:title",
                  "skin:window:button.id", "skin:window:button", "skin:window:button:label",
                  "skin:window:empty", "skin:window.depth", "skin:door", "skin:window.width.x", "skin"]:
        want = expected(document, query)
        r = subprocess.run([ghtool, "xml-get", path, query], capture_output=True)
        if want is None:
            check(r.returncode == 1 and r.stdout == b"", f"{query}: exit {r.returncode} {r.stdout!r}")
        else:
            check(r.returncode == 0 and r.stdout.decode("utf-8") == want + "\n",
                  f"{query}: exit {r.returncode} {r.stdout!r}, want {want!r}")

    broken = os.path.join(folder, "broken.xml")
    with open(broken, "w") as f:
        f.write("<skin>\n  <window>\n</skin>\n")
    r = subprocess.run([ghtool, "xml-get", broken, "skin"], capture_output=True)
    check(r.returncode == 2, f"broken: exit {r.returncode}")
    check(b"Error reading end tag. line: 3 row: 1" in r.stderr, f"broken: stderr {r.stderr!r}")

sys.exit(1 if failures else 0)
