"""ghtool skin-sheet against the pieces skin-pieces cuts from the exported
skin: one row for every snippet, phases entry, border entry and integer of
the slot's skin, each bitmap drawn pixel for pixel where the printed row
says, rows apart and inside the sheet, a name written left of every row;
and bad arguments or an unwritable file fail."""
import os

from PIL import Image

import ghcheck

# slot, whether it is a frame skin: a frame skin, the icon skin, the
# tutorial skin, the tool buttons and a skin with integers.
SLOTS = [(1, True), (4, False), (5, False), (7, False), (11, False)]


def cut_pieces(s, slot, form):
    """kind, name to the list of the loaded bitmaps; ints name to value."""
    out = s(f"export{slot}")
    exported = ghcheck.run_text("skin-export", slot, out)
    if not ghcheck.succeeded(exported):
        return None, None
    desc, image = exported.stdout.split()
    pieces_dir = s(f"pieces{slot}")
    cut = ghcheck.run_text("skin-pieces", os.path.join(out, desc), os.path.join(out, image), pieces_dir,
                           *(["--form"] if form else []))
    if not ghcheck.succeeded(cut):
        return None, None
    ints = {}
    for line in cut.stdout.splitlines():
        words = line.split()
        if words[0] == "int":
            ints[words[1]] = int(words[2])
    bitmaps = {}
    for f in sorted(os.listdir(pieces_dir)):
        stem = f[:-4]
        kind, _, rest = stem.partition("-")
        if kind == "turned":
            continue
        if kind == "snippet":
            bitmaps[(kind, rest)] = [os.path.join(pieces_dir, f)]
        else:
            name, _, index = rest.rpartition("-")
            bitmaps.setdefault((kind, name), []).append((int(index), os.path.join(pieces_dir, f)))
    for key, files in bitmaps.items():
        if key[0] != "snippet":
            bitmaps[key] = [path for _, path in sorted(files)]
    return bitmaps, ints


def check_sheet(s, slot, form):
    bitmaps, ints = cut_pieces(s, slot, form)
    if bitmaps is None:
        return
    path = s(f"sheet{slot}.png")
    result = ghcheck.run_text("skin-sheet", slot, path)
    if not ghcheck.succeeded(result):
        return
    sheet = Image.open(path).convert("RGB")
    rows, seen = [], set()
    for line in result.stdout.splitlines():
        words = line.split()
        kind, name = words[0], words[1]
        top, height = map(int, words[-1][len("rows="):].split(","))
        at = [tuple(map(int, w.split(","))) for w in words[3:-1]]
        ghcheck.check((kind, name) not in seen, f"slot {slot}: {kind} {name} drawn twice")
        seen.add((kind, name))
        rows.append((top, height))
        if kind == "int":
            ghcheck.check(ints.get(name) == int(words[2]), f"slot {slot}: int {name} = {words[2]}")
            continue
        files = bitmaps.get((kind, name))
        if not ghcheck.check(files is not None and len(files) == len(at),
                             f"slot {slot}: {kind} {name} at {len(at)} places, cut {files}"):
            continue
        for (x, y), f in zip(at, files):
            piece = Image.open(f).convert("RGB")
            ghcheck.check(words[2] == f"{piece.size[0]}x{piece.size[1]}" or f is not files[0],
                          f"slot {slot}: {name} printed as {words[2]}")
            drawn = sheet.crop((x, y, x + piece.size[0], y + piece.size[1]))
            ghcheck.check(x + piece.size[0] <= sheet.size[0] and y + piece.size[1] <= sheet.size[1]
                          and list(drawn.getdata()) == list(piece.getdata()),
                          f"slot {slot}: {kind} {name} at {x},{y} is not the loaded bitmap")
        # The name, kind and size are written in black left of the bitmaps.
        text = sheet.crop((0, top, at[0][0], top + height))
        ghcheck.check(any(max(p) < 80 for p in text.getdata()), f"slot {slot}: no text beside {kind} {name}")
    want = set(bitmaps) | {("int", n) for n in ints}
    ghcheck.check(seen == want, f"slot {slot}: drew {sorted(seen ^ want)} differently from the skin")
    rows.sort()
    for (t1, h1), (t2, _) in zip(rows, rows[1:]):
        ghcheck.check(t1 + h1 <= t2, f"slot {slot}: rows at {t1} and {t2} overlap")
    ghcheck.check(not rows or rows[-1][0] + rows[-1][1] <= sheet.size[1], f"slot {slot}: last row outside")


def main():
    with ghcheck.scratch() as s:
        for slot, form in SLOTS:
            check_sheet(s, slot, form)
        for bad in (["14", s("x.png")], ["-1", s("x.png")], ["two", s("x.png")], ["1"]):
            ghcheck.check(ghcheck.run_text("skin-sheet", *bad).returncode == 2, f"skin-sheet {bad} was taken")
        unwritable = os.path.join(s("none"), "missing", "sheet.png")
        result = ghcheck.run_text("skin-sheet", 4, unwritable)
        ghcheck.check(result.returncode == 1 and unwritable in result.stderr,
                      f"an unwritable sheet: exit {result.returncode}, {result.stderr.strip()!r}")
    ghcheck.finish()


main()
