"""ghtool xml-get against Python's ElementTree on XML written by hand."""
import xml.etree.ElementTree as ET

import ghcheck
from ghcheck import check

TEXT = """<skin version="2">
  <window width="300" height="200">
    <title>Hauptfenster &#228;&#x20AC;</title>
    <button id="ok"><label>OK</label></button>
    <empty/>
  </window>
  <window width="10"/>
</skin>
"""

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


with ghcheck.scratch(prefix="gh-check-xml-") as folder:
    path = folder("skin.xml")
    with open(path, "w", encoding="utf-8") as f:
        f.write(TEXT)
    document = ET.Element("document")
    document.append(ET.fromstring(TEXT))
    queries = ["skin.version", "skin:window.width", "skin:window.height", "skin:window:title",
               "skin:window:button.id", "skin:window:button", "skin:window:button:label",
               "skin:window:empty", "skin:window.depth", "skin:door", "skin:window.width.x", "skin"]
    for query, r in zip(queries, ghcheck.run_all([("xml-get", path, query) for query in queries])):
        want = expected(document, query)
        if want is None:
            check(r.returncode == 1 and r.stdout == b"", f"{query}: exit {r.returncode} {r.stdout!r}")
        else:
            check(r.returncode == 0 and r.stdout.decode("utf-8") == want + "\n",
                  f"{query}: exit {r.returncode} {r.stdout!r}, want {want!r}")

    broken = folder("broken.xml")
    with open(broken, "w") as f:
        f.write("<skin>\n  <window>\n</skin>\n")
    r = ghcheck.run("xml-get", broken, "skin")
    check(r.returncode == 2, f"broken: exit {r.returncode}")
    check(b"Error reading end tag. line: 3 row: 1" in r.stderr, f"broken: stderr {r.stderr!r}")

ghcheck.finish()
