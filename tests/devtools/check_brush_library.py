"""ghtool brush-library on a scratch copy of the shipped library against the
record format read apart with struct: the unchanged library saved as the
original with each maskSize the side brush-tip renders and the name tails
cleared; an added template appended with the user flag and its source's
fields, the listeners told in order once a change and never for an unknown
name; the second of two equal names kept by a remove; saves failing part way
or without a temporary file leaving the library as it was and nothing behind;
the program started on the saved library."""
import os
import re
import shutil
import struct

import ghcheck
from ghcheck import check

GHTOOL = ghcheck.GHTOOL
SHIPPED = os.path.join(ghcheck.APP_FOLDER, "Brushes", "brshs.dat")


def records(data):
    out, pos = [], 0
    while pos + 204 <= len(data):
        side = struct.unpack_from("<i", data, pos + 200)[0]
        end = pos + 204 + side * side
        out.append(bytearray(data[pos:end]))
        pos = end
    return out


def name_of(rec):
    return bytes(rec[:64]).split(b"\0")[0].decode("latin-1")


def steps(folder, *step, fail_after=None):
    extra = ["--fail-after", fail_after] if fail_after is not None else []
    return ghcheck.output("brush-library", folder, *extra, *step)


def library(folder):
    with open(os.path.join(folder, "Brushes", "brshs.dat"), "rb") as f:
        return f.read()


with ghcheck.scratch() as s:
    with open(SHIPPED, "rb") as f:
        original = f.read()
    recs = records(original)
    sides = ghcheck.parallel(lambda i: int(re.search(r"maskSize=(\d+)", ghcheck.output(
        "brush-tip", "--template", i, s(f"t{i}.pgm"))).group(1)), range(len(recs)))

    def expected(rs):
        out = b""
        for rec, side in rs:
            r = bytearray(rec)
            name = name_of(r).encode("latin-1")
            r[:64] = name.ljust(64, b"\0")
            struct.pack_into("<i", r, 64, side)
            out += bytes(r)
        return out

    def fresh(name):
        folder = s(name)
        os.makedirs(os.path.join(folder, "Brushes"))
        shutil.copy(SHIPPED, os.path.join(folder, "Brushes", "brshs.dat"))
        return folder

    # The unchanged library saved.
    plain = fresh("plain")
    out = steps(plain, "save")
    check("save=1" in out, f"save: {out}")
    check(library(plain) == expected(zip(recs, sides)), "the saved library differs from the transcription")
    check(not os.path.exists(os.path.join(plain, "Brushes", "brshs.da_")), "a temporary file is left")

    # add, the listeners, remove of a duplicated name, lookups.
    work = fresh("work")
    out = steps(work, "add 5 Meins", "add 5 Meins", "remove Keins", "remove Meins", "find Meins", "at 26", "at 27",
                "list", "save")
    blocks = ghcheck.step_blocks(out)
    got = {text: lines for text, lines in blocks}
    check([lines for _, lines in blocks[:4]] == [["listener 1", "listener 2"]] * 2 + [[]] +
          [["listener 1", "listener 2"]], f"listeners: {blocks[:4]}")
    check(got.get("find Meins") == ["find 26"], f"find: {got.get('find Meins')}")
    check(got.get("at 26") == ["at 26 Meins"] and got.get("at 27") == ["at 27: out of range vector"],
          f"at: {got.get('at 26')} {got.get('at 27')}")
    listing = got.get("list", [])
    check(listing and listing[0] == f"count={len(recs) + 1}", f"count: {listing[:1]}")
    check(listing and listing[-1].startswith(f"{len(recs)} Meins ") and listing[-1].endswith(" 1"),
          f"the added template: {listing[-1:]}")
    saved = records(library(work))
    check(len(saved) == len(recs) + 1, f"{len(saved)} records saved")
    if len(saved) == len(recs) + 1:
        added = saved[-1]
        want = bytearray(recs[5])
        want[:64] = b"Meins".ljust(64, b"\0")
        struct.pack_into("<i", want, 64, sides[5])
        struct.pack_into("<i", want, 64 + 44, 1)
        check(added == want, "the added record is not template 5 with the name and the user flag")
        check(bytes(b"".join(bytes(r) for r in saved[:-1])) == expected(zip(recs, sides)), "the other records changed")

    # Failing saves: after 0, 1000 and all but one byte; a folder in place of
    # the temporary file.
    for allowed in (0, 1000, len(original) - 1):
        folder = fresh(f"fail{allowed}")
        out = steps(folder, "save", fail_after=allowed)
        check("save=0" in out, f"fail after {allowed}: {out}")
        check(library(folder) == original, f"fail after {allowed}: the library changed")
        check(not os.path.exists(os.path.join(folder, "Brushes", "brshs.da_")), f"fail after {allowed}: da_ left")
    folder = fresh("blocked")
    os.mkdir(os.path.join(folder, "Brushes", "brshs.da_"))
    out = steps(folder, "save")
    check("save=0" in out and library(folder) == original, f"a folder named brshs.da_: {out}")

    # The program on the saved library.
    program = s("program")
    os.makedirs(program)
    for entry in ghcheck.PROGRAM_ENTRIES:
        if entry != "Brushes":
            os.symlink(os.path.join(ghcheck.APP_FOLDER, entry), os.path.join(program, entry))
    shutil.copytree(os.path.join(plain, "Brushes"), os.path.join(program, "Brushes"))
    result = ghcheck.run("app-run", "--data", program, "--steps", "select-tool 11; print brush", text=True,
                         timeout=120, env=dict(os.environ, XDG_DATA_HOME=s("xdg")))
    if ghcheck.succeeded(result, "app-run"):
        check(f"brush {name_of(recs[0])} " in result.stdout and f" mask={sides[0]}" in result.stdout,
              f"the program's brush: {result.stdout[-300:]}")

ghcheck.finish()
