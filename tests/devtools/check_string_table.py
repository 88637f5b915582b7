"""The string table: entries of resources/strings.txt come back from the
compiled program (ghtool rstr) byte for byte, every id the code asks for is in
the table, and the generator refuses sources that break the table's rules."""
import os
import re
import subprocess

import ghcheck
from ghcheck import fail

root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
source = os.path.join(root, "resources", "strings.txt")
# The table read here on its own terms, not with the project's reader.
table = {}
with open(source, encoding="utf-8") as f:
    for line in f.read().splitlines():
        if not line or line.startswith("#"):
            continue
        ident, text = line.split("\t", 1)
        table[int(ident)] = re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t", "\\": "\\"}[m.group(1)], text)

# All entries are compared in the unit tests; through the command line a
# sample: every text with an escape, and every 100th.
sample = [i for n, (i, t) in enumerate(sorted(table.items())) if n % 100 == 0 or re.search("[\n\t\\\\]", t)]
for ident, p in zip(sample, ghcheck.run_all([("rstr", ident) for ident in sample])):
    text = table[ident]
    want = ("" if text == "XXX" else text).encode("utf-8") + b"\n"
    if p.returncode != 0 or p.stdout != want:
        fail(f"rstr {ident}: exit {p.returncode}, {p.stdout!r}, want {want!r}")

p = ghcheck.run("rstr", "48000")
if p.returncode != 1 or b"LoadRStr(48000) failed!" not in p.stderr:
    fail(f"rstr of an unknown id: exit {p.returncode}, stderr {p.stderr!r}")

# Every literal id the program's code loads (the tests use their own tables).
used = re.compile(rb"\bLoadRStrG?\s*\(\s*(\d+)\s*\)")
skip = {".git", "tests"}
for folder, dirs, files in os.walk(root):
    dirs[:] = [d for d in dirs if d not in skip and not d.startswith("build")]
    for name in files:
        if not name.endswith((".cpp", ".h")):
            continue
        path = os.path.join(folder, name)
        with open(path, "rb") as f:
            for m in used.finditer(f.read()):
                if int(m.group(1)) not in table:
                    fail(f"{os.path.relpath(path, root)}: string {int(m.group(1))} is not in resources/strings.txt")

# Sources the generator must refuse, each with the line it names.
generator = os.path.join(root, "devtools", "gen_string_table.py")
bad = {
    "too long": "49152\t" + "x" * 1024 + "\n",
    "lone backslash": "49152\tC:\\Bilder\n",
    "raw tab": "49152\ta\tb\n",
    "empty text": "49152\t\n",
    "ids not ascending": "49153\ta\n49152\tb\n",
    "id out of range": "51000\ta\n",
    "no tab": "49152 a\n",
}
with ghcheck.scratch() as tmp:
    def generate(case):
        """The generator on a source in a folder of its own (its messages name
        the file); its result and whether it wrote the table."""
        i, content = case
        os.mkdir(tmp(str(i)))
        src, out = os.path.join(tmp(str(i)), "strings.txt"), os.path.join(tmp(str(i)), "table.cpp")
        with open(src, "w", encoding="utf-8") as f:
            f.write(content)
        return subprocess.run(["/usr/bin/python3", generator, src, out], capture_output=True), os.path.exists(out)

    results = ghcheck.parallel(generate, enumerate("# header\n" + content for content in bad.values()))
    for what, (p, wrote) in zip(bad, results):
        if p.returncode != 1 or b"strings.txt:" not in p.stderr or wrote:
            fail(f"generator with {what}: exit {p.returncode}, {p.stderr!r}")
    # The longest text allowed passes, counted in UTF-8 bytes.
    p, _ = generate((len(bad), "49152\t" + "ä" * 511 + "x\n49153\t" + "ä" * 512 + "\n"))
    if p.returncode != 1 or b"strings.txt:2:" not in p.stderr:
        fail(f"generator with 1024 bytes of umlauts: exit {p.returncode}, {p.stderr!r}")

ghcheck.finish()
