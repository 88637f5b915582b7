"""ghtool's file-name operations against Python's posixpath, and its directory
scan against os.listdir filtered by fnmatch (case-insensitive, "*.*" for all)."""
import fnmatch
import os
import posixpath
import shutil
import subprocess
import sys
import tempfile

ghtool = sys.argv[1]
failures = []


def run(*args):
    return subprocess.run([ghtool, *args], check=True, capture_output=True).stdout.decode()


# Paths whose name has no leading dot and no final '/' or '.', where the
# operations mean what posixpath means by them.
paths = ["/a/b.JPG", "/a/archive.tar.gz", "/a/readme", "/my.dir/readme", "/my.dir/pic.Png",
         "rel/x.y/z.txt", "/x/prog.exe", "/deep/er/file.name.with.dots"]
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
    for (op, *arg), expected in want.items():
        got = run("path", op, p, *arg).rstrip("\n")
        if got != expected:
            failures.append(f"path {op} {p!r} {arg}: got {got!r}, want {expected!r}")

scratch = tempfile.mkdtemp(prefix="gh-check-paths-")
try:
    for name in ["a.jpg", "B.JPG", "c.png", "noext", "x1.txt", "x22.txt"]:
        open(os.path.join(scratch, name), "wb").close()
    os.mkdir(os.path.join(scratch, "sub.d"))
    entries = [".", ".."] + os.listdir(scratch)
    for pattern in ["*.*", "*", "*.jpg", "x?.txt", "*.d", "none*"]:
        for skip in [False, True]:
            want = sorted(
                e + ("/" if os.path.isdir(os.path.join(scratch, e)) else "")
                for e in entries
                if (pattern == "*.*" or fnmatch.fnmatchcase(e.lower(), pattern.lower()))
                and not (skip and e in (".", "..")))
            args = ["dirscan", os.path.join(scratch, pattern)] + (["--skip-dots"] if skip else [])
            got = sorted(run(*args).splitlines())
            if got != want:
                failures.append(f"dirscan {pattern} skip={skip}: got {got}, want {want}")
finally:
    shutil.rmtree(scratch, ignore_errors=True)

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
