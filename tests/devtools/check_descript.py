"""File descriptions through ghtool (DescriptION) against descript.ion files
written and read here byte by byte: a hand-written file in every line form
reads right, writes keep every other line where and as it stands and end all
lines in CR LF, long texts are cut to 3800 bytes of whole UTF-8 characters,
moves and removals change the right files, and failing or refused writes
leave the old file alone with nothing beside it."""
import os

import ghcheck
from ghcheck import check, fail

ION = "descript.ion"


def lines_of(data):
    """The lines as any reader of the format splits them: at CR LF, LF or CR."""
    out, start, i = [], 0, 0
    while i < len(data):
        if data[i:i + 1] in (b"\r", b"\n"):
            out.append(data[start:i])
            i += 2 if data[i:i + 2] == b"\r\n" else 1
            start = i
        else:
            i += 1
    if start < len(data):
        out.append(data[start:])
    return out


def parse(line):
    """(name, description) of a line, or None for a line that names no file."""
    if line.startswith(b'"'):
        end = line.find(b'"', 1)
        if end < 0:
            return None
        name, rest = line[1:end], line[end + 1:]
    else:
        end = line.find(b" ")
        if end < 0:
            return None
        name, rest = line[:end], line[end + 1:]
    if not name:
        return None
    return name, rest.lstrip(bytes(range(33)))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def get(path):
    p = ghcheck.run("descr-get", path)
    ghcheck.succeeded(p)
    return p.stdout[:-1]


def set_(path, text, *extra):
    return ghcheck.run("descr-set", path, text, *extra)


HAND = (b"\"summer beach.jpg\" holiday 2004\r\n"
        b"IMG_0001.JPG    four blanks\n"
        b"a.jpg \t\x01after controls\r"
        b"nodescription\r\n"
        b"\r\n"
        b"\"unclosed quote.jpg rest\n"
        b"empty.jpg \r\n"
        b"A.JPG the second a.jpg is never found\r\n"
        b"\xc3\x9cber.jpg \xc3\xa4\xc3\xb6\xc3\xbc\r\n"
        b"last.png no line end")

with ghcheck.scratch() as tmp:
    folder = os.path.join(tmp, "pics")
    os.mkdir(folder)
    ion = os.path.join(folder, ION)
    write(ion, HAND)
    lines = lines_of(HAND)
    expected = {}
    for line in lines:
        entry = parse(line)
        if entry and entry[0].lower() not in expected:
            expected[entry[0].lower()] = entry[1]
    probes = [b"SUMMER BEACH.JPG", b"img_0001.jpg", b"a.jpg", b"empty.jpg", b"\xc3\x9cber.jpg",
              b"last.png", b"nodescription", b"unclosed quote.jpg", b"missing.jpg"]
    for name, p in zip(probes, ghcheck.run_all([("descr-get", os.path.join(folder, n.decode()))
                                                 for n in probes])):
        if ghcheck.succeeded(p):
            check(p.stdout[:-1] == expected.get(name.lower(), b""),
                  f"descr-get {name!r}: {p.stdout!r}, want {expected.get(name.lower(), b'')!r}")

    # One change and one new name: every other line stays as read, all end in CR LF.
    ghcheck.succeeded(set_(os.path.join(folder, "img_0001.jpg"), "neu"))
    ghcheck.succeeded(set_(os.path.join(folder, "neu hier.jpg"), "zwei\r\nZeilen"))
    after = read(ion)
    want = []
    for line in lines:
        entry = parse(line)
        if entry and entry[0] == b"IMG_0001.JPG":
            want.append(b"IMG_0001.JPG neu")
        elif entry is None:
            want.append(line)
        else:
            name = b'"' + entry[0] + b'"' if b" " in entry[0] else entry[0]
            want.append(name + b" " + entry[1])
    want.append(b'"neu hier.jpg" zwei  Zeilen')
    check(after == b"".join(l + b"\r\n" for l in want), f"after two writes: {after!r}")
    check(sorted(os.listdir(folder)) == [ION], f"left beside it: {os.listdir(folder)}")

    # 5000 characters are stored as 3800 bytes of whole characters.
    for text, stored in (("x" * 5000, b"x" * 3800), ("\u00e4" * 2500, "\u00e4".encode() * 1900),
                         ("y" + "\u20ac" * 2000, b"y" + "\u20ac".encode() * 1266)):
        ghcheck.succeeded(set_(os.path.join(folder, "long.jpg"), text))
        got = get(os.path.join(folder, "long.jpg"))
        check(got == stored, f"stored {len(got)} bytes of a {len(text)}-character text, want {len(stored)}")
        got.decode("utf-8")

    # A write that fails part-way answers 1 and leaves the file byte for byte.
    before = read(ion)
    new = before.replace(b"a.jpg after controls\r\n", b"a.jpg budget\r\n")
    for budget in (0, 1, len(new) // 2, len(new) - 1):
        p = set_(os.path.join(folder, "a.jpg"), "budget", "--fail-after", budget)
        check(p.returncode == 1, f"--fail-after {budget}: exit {p.returncode}")
        check(read(ion) == before, f"--fail-after {budget} changed the file")
        check(sorted(os.listdir(folder)) == [ION], f"--fail-after {budget} left {os.listdir(folder)}")
    ghcheck.succeeded(set_(os.path.join(folder, "a.jpg"), "budget", "--fail-after", len(new)))
    check(read(ion) == new, "the write with a budget of its size")

    # A name that would break the file is refused.
    p = set_(os.path.join(folder, "zwei\nzeilen.jpg"), "x")
    check(p.returncode == 1 and read(ion) != b"" and b"zeilen" not in read(ion), "a name with a line feed was written")

    # Moves and removals.
    other = os.path.join(tmp, "other")
    os.mkdir(other)
    ghcheck.succeeded(ghcheck.run("descr-move", os.path.join(folder, "SUMMER BEACH.jpg"),
                                  os.path.join(other, "beach.jpg")))
    check(b"summer beach" not in read(ion), "the moved line stayed in the old folder")
    check(read(os.path.join(other, ION)) == b"beach.jpg holiday 2004\r\n", f"moved: {read(os.path.join(other, ION))!r}")
    ghcheck.succeeded(ghcheck.run("descr-remove", os.path.join(other, "beach.jpg")))
    check(os.listdir(other) == [], f"removing the last description left {os.listdir(other)}")
    p = ghcheck.run("descr-remove", os.path.join(other, "beach.jpg"))
    check(p.returncode == 1, "removing a missing description succeeded")

    # A file too large to read is reported and never replaced.
    huge = os.path.join(tmp, "huge")
    os.mkdir(huge)
    with open(os.path.join(huge, ION), "wb") as f:
        f.write(b"a.jpg x\r\n")
        f.truncate(17 << 20)
    p = ghcheck.run("descr-get", os.path.join(huge, "a.jpg"))
    check(p.returncode == 1 and b"bytes" in p.stderr, f"a huge file: exit {p.returncode} {p.stderr!r}")
    p = set_(os.path.join(huge, "b.jpg"), "x")
    check(p.returncode == 1, "a huge file was replaced")
    check(os.path.getsize(os.path.join(huge, ION)) == 17 << 20 and sorted(os.listdir(huge)) == [ION],
          "a huge file changed")

ghcheck.finish()
