"""ghtool's file-name operations against Python's posixpath, and its directory
scan against os.listdir filtered by fnmatch (case-insensitive, "*.*" for all)."""
import fnmatch
import os
import posixpath

import ghcheck
from ghcheck import check

# Paths whose name has no leading dot and no final '/' or '.', where the
# operations mean what posixpath means by them.
paths = ["/a/b.JPG", "/a/archive.tar.gz", "/a/readme", "/my.dir/readme", "/my.dir/pic.Png",
         "rel/x.y/z.txt", "/x/prog.exe", "/deep/er/file.name.with.dots"]
cases = []
for p in paths:
    folder, name = posixpath.split(p)
    stem, ext = posixpath.splitext(name)
    want = {
        ("path",): folder + "/",
        ("name",): name,
        ("name-noext",): stem,
        ("ext",): ext[1:].lower(),
        ("set-ext", "ini"): posixpath.splitext(p)[0] + ".ini",
        ("set-name", "new"): folder + "/new",
        ("set-name-keep", "new"): folder + "/new" + ext.lower(),
    }
    cases += [(op, p, arg, expected) for (op, *arg), expected in want.items()]
results = ghcheck.parallel(lambda case: ghcheck.output("path", case[0], case[1], *case[2]), cases)
for (op, p, arg, expected), got in zip(cases, results):
    got = got.rstrip("\n")
    check(got == expected, f"path {op} {p!r} {arg}: got {got!r}, want {expected!r}")

with ghcheck.scratch(prefix="gh-check-paths-") as scratch:
    for name in ["a.jpg", "B.JPG", "c.png", "noext", "x1.txt", "x22.txt"]:
        open(scratch(name), "wb").close()
    os.mkdir(scratch("sub.d"))
    entries = [".", ".."] + os.listdir(scratch)
    scans = [(pattern, skip) for pattern in ["*.*", "*", "*.jpg", "x?.txt", "*.d", "none*"] for skip in [False, True]]
    results = ghcheck.parallel(
        lambda scan: ghcheck.output("dirscan", scratch(scan[0]), *(["--skip-dots"] if scan[1] else [])), scans)
    for (pattern, skip), got in zip(scans, results):
        want = sorted(
            e + ("/" if os.path.isdir(scratch(e)) else "")
            for e in entries
            if (pattern == "*.*" or fnmatch.fnmatchcase(e.lower(), pattern.lower()))
            and not (skip and e in (".", "..")))
        got = sorted(got.splitlines())
        check(got == want, f"dirscan {pattern} skip={skip}: got {got}, want {want}")

ghcheck.finish()
