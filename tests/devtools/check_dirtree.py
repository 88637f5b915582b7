"""ghtool dirtree against the file system itself: the folders `find` lists,
the files os.stat sees, paths longer than the platform's short buffers."""
import os
import subprocess

import ghcheck
from ghcheck import check


def tree_order(names):
    # The tree's order: ASCII letters without case, then the bytes.
    return sorted(names, key=lambda n: ("".join(c.lower() if c < "\x80" else c for c in n), n))


def find_folders(folder):
    found = subprocess.run(["find", folder, "-mindepth", "1", "-maxdepth", "1", "-type", "d"],
                           capture_output=True, text=True, check=True).stdout.splitlines()
    return tree_order(os.path.basename(p) for p in found if not os.path.basename(p).startswith("."))


def dump_children(lines, parent):
    """The texts of the dumped nodes whose path lies right below parent."""
    children = []
    for line in lines:
        depth, rest = line.split(" ", 1)
        text, path = rest.rsplit("|", 1)
        if os.path.dirname(path.rstrip("/")) == parent.rstrip("/"):
            children.append(text)
    return children


def dirtree(root, *steps, env):
    result = ghcheck.run_text("dirtree", "--root", root, "; ".join(steps), env=env)
    ghcheck.succeeded(result)
    return result.stdout.splitlines()


def q(path):
    return f'"{path}"'


with ghcheck.scratch() as s:
    env = {**os.environ, "HOME": s("home"), "XDG_DESKTOP_DIR": s("home")}
    os.makedirs(s("home"))
    root = s("baum")
    for name in ("Zebra", "alpha", "Beta", "beta2", "mit Leer zeichen", "Ümlaut", ".versteckt", "sub/b", "sub/A",
                 "sub/.git", "sub/C c"):
        os.makedirs(os.path.join(root, name))
    for name in ("datei.txt", "sub/bild.jpg"):
        with open(os.path.join(root, name), "w") as f:
            f.write("x")
    os.symlink("/nirgends", os.path.join(root, "sub", "kaputt"))

    # After expanding: exactly the folders find lists, hidden ones left out.
    sub = os.path.join(root, "sub")
    lines = dirtree(root, f"expand {q(sub)}", "dump", env=env)
    check(lines[:1] == [f"0 baum|{root}/"], f"the top node: {lines[:1]}")
    for folder in (root, sub):
        shown = dump_children(lines, folder)
        check(shown == find_folders(folder), f"{folder}: tree {shown} vs find {find_folders(folder)}")

    # setdir reports a new folder once; a click reports the node's folder.
    alpha, beta = os.path.join(root, "alpha"), os.path.join(root, "Beta")
    lines = dirtree(root, f"setdir {q(alpha)}", f"setdir {q(alpha)}", f"setdir {q(alpha + '/')}",
                    f"click {q(beta)}", f"setdir {q(alpha)}", f"key {q(beta)} Up", env=env)
    check(lines == [f"dirchange {alpha}/", f"dirchange {beta}/", f"dirchange {beta}/"], f"setdir/click/key: {lines}")

    # mkdir twice beside "neu (2)": "neu", then "neu (3)".
    os.makedirs(os.path.join(root, "neu (2)"))
    lines = dirtree(root, f"mkdir {q(root)} neu", f"mkdir {q(root)} neu", env=env)
    check(lines == [f"created {root}/neu/", f"created {root}/neu (3)/"], f"mkdir: {lines}")
    check(os.path.isdir(os.path.join(root, "neu")) and os.path.isdir(os.path.join(root, "neu (3)")),
          "both folders are on disk")

    # mkfile beside an existing file: an empty "bild (2).jpg", the old one untouched.
    old = os.path.join(sub, "bild.jpg")
    before = os.stat(old)
    lines = dirtree(root, f"mkfile {q(sub)} bild.jpg", env=env)
    check(lines == ["created none"], f"mkfile: {lines}")
    made = os.path.join(sub, "bild (2).jpg")
    check(os.path.isfile(made) and os.path.getsize(made) == 0, "bild (2).jpg is made empty")
    after = os.stat(old)
    check((after.st_size, after.st_mtime_ns) == (before.st_size, before.st_mtime_ns), "bild.jpg is left as it was")
    check(not os.path.exists("/nirgends"), "a dangling link's target is never made")

    # A folder nested past 300 characters: its whole path.
    deep = root
    while len(deep) <= 320:
        deep = os.path.join(deep, "verschachtelter-ordner")
    os.makedirs(deep)
    lines = dirtree(root, f"path {q(deep)}", f"find {q(deep)}", f"select {q(deep)}", env=env)
    check(lines == [f"path {deep}/", f"found {deep}/", f"dirchange {deep}/"], f"deep folder: {lines}")

    # refresh after the folder went from disk drops its node.
    gone = os.path.join(root, "Zebra")
    lines = dirtree(root, "dump", f"rmtree {q(gone)}", f"refresh {q(root)}", "dump", f"path {q(gone)}", env=env)
    split = [i for i, line in enumerate(lines) if line.startswith("0 ")]
    check(len(split) == 2, f"two dumps: {lines}")
    if len(split) == 2:
        first, second = lines[split[0]:split[1]], lines[split[1]:]
        check(any(line.endswith(f"|{gone}/") for line in first), "Zebra is a node before")
        check(not any(f"|{gone}/" in line for line in second[:-1]), "Zebra's node is gone after refresh")
        check(dump_children(second[:-1], root) == find_folders(root), "the refreshed children are find's again")
    check(lines[-1:] == ["path 0"], f"a removed folder has no node: {lines[-1:]}")

    # Bad scripts and roots fail with a reason.
    check(ghcheck.run_text("dirtree", "--root", s("fehlt"), "dump", env=env).returncode == 1, "a missing root fails")
    check(ghcheck.run_text("dirtree", "--root", root, "hopp", env=env).returncode == 1, "an unknown step fails")
    check(ghcheck.run_text("dirtree", "--root", root, f"click {q(s('fehlt'))}", env=env).returncode == 1,
          "a step on a missing node fails")

ghcheck.finish()
