#!/usr/bin/python3
"""ghtool brushes against the shipped brush library read apart with struct:
at least 24 records, listed alike (name, size, tip side) in file order; the
generator writes the same bytes on every run; a folder without the library or
with one of 23 templates does not load."""
import os
import struct
import subprocess
import sys

import ghcheck
from ghcheck import check, fail

GHTOOL = sys.argv[1]
DATA = os.path.dirname(os.path.abspath(GHTOOL))
LIBRARY = os.path.join(DATA, "Brushes", "brshs.dat")
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GENERATOR = os.path.join(SOURCE, "devtools", "gen_brushes.py")


def records(data):
    """(name, size, tip side, tip) per record; the tail that is no whole
    record is an error here."""
    out = []
    pos = 0
    while pos < len(data):
        if len(data) - pos < 204:
            fail(f"{len(data) - pos} bytes after the last record")
            break
        name = data[pos:pos + 64].split(b"\0")[0].decode("ascii")
        fields = struct.unpack_from("<35i", data, pos + 64)
        side = fields[34]
        end = pos + 204 + side * side
        if side < 1 or end > len(data):
            fail(f"record {len(out)}: tip side {side} at byte {pos}")
            break
        out.append((name, fields[12], side, data[pos + 204:end]))
        pos = end
    return out


def listing(data_dir):
    return ghcheck.run_text("brushes", "--data", data_dir)


with open(LIBRARY, "rb") as f:
    shipped = f.read()
templates = records(shipped)
check(len(templates) >= 24, f"{len(templates)} templates shipped, 24 needed")
check(len({t[0] for t in templates}) == len(templates), "two templates share a name")
check(all("." not in t[0] and 0 < len(t[0]) <= 63 for t in templates), "a name the library shortens")
check(all(16 <= t[2] <= 64 for t in templates), "a stored tip outside 16 to 64")
check(all(max(t[3]) > 0 for t in templates), "a tip without coverage")
if len(templates) > 23:
    check(templates[23][1] == 1, f"template 23 (the pen) has size {templates[23][1]}, not 1")
    sizes = [templates[i][1] for i in range(3, 7)]
    check(sizes == sorted(sizes) and len(set(sizes)) == 4, f"templates 3 to 6 do not grow: {sizes}")

result = listing(DATA)
if ghcheck.succeeded(result):
    want = [f"count={len(templates)}"] + [f"{i} {n} {s} {a}" for i, (n, s, a, _) in enumerate(templates)]
    check(result.stdout.splitlines() == want, "ghtool brushes lists the library otherwise:\n" + result.stdout)

# The same bytes from a second run of the generator.
with ghcheck.scratch() as tmp:
    subprocess.run(["/usr/bin/python3", GENERATOR, str(tmp)], check=True)
    with open(tmp("Brushes/brshs.dat"), "rb") as f:
        check(f.read() == shipped, "the generator wrote other bytes this time")

    # No library, then one of 23 templates: both refused.
    empty = tmp("none")
    os.makedirs(empty)
    result = listing(empty)
    check(result.returncode == 1 and "Brushes/brshs.dat" in result.stderr,
          f"a folder without the library: exit {result.returncode}, {result.stderr.strip()}")
    short = tmp("short")
    os.makedirs(os.path.join(short, "Brushes"))
    cut = 204 * 23 + sum(t[2] * t[2] for t in templates[:23])
    with open(os.path.join(short, "Brushes", "brshs.dat"), "wb") as f:
        f.write(shipped[:cut])
    result = listing(short)
    check(result.returncode == 1 and "23 templates" in result.stderr,
          f"a library of 23 templates: exit {result.returncode}, {result.stderr.strip()}")

ghcheck.finish()
