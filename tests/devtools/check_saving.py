#!/usr/bin/python3
"""Every ghtool writer saves through the temporary file beside its target:
on a full disk and on a read-only mount each one fails with the cause in its
message and leaves the old file byte for byte, with no stray file beside it.
An ini path that is a dangling symbolic link creates the link's target, and
ini-write names why it failed. The disk is a 64 KiB tmpfs (needs root, as CI
has; without it those parts are skipped)."""
import os
import subprocess

import ghcheck
from ghcheck import check, fail, run


def listing(folder):
    return sorted(os.listdir(folder))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def err(result):
    return result.stderr.decode(errors="replace").strip()


def writers(folder, source):
    """Each writer's call over its old file in folder, with content larger
    than a page so that a full disk refuses it."""
    big = "x" * 9000
    return {
        "str-write": ["str-write", big, f"{folder}/old.str"],
        "rect-write": ["rect-write", 1, 2, 3, 4, f"{folder}/old.rect"],
        "quad-matrix": ["quad-matrix", 0, 0, 10, 10, 0, 0, 10, 0, 0, 10, 10, 10, f"{folder}/old.mat"],
        "pixmap-record": ["pixmap-record", "60x60", "0xFF102030", f"{folder}/old.rec"],
        "fill": ["fill", "60x60", "0xFF102030", f"{folder}/old.pam"],
        "ini-write": ["ini-write", f"{folder}/old.ini", "Einstellungen", "Text", "--string", big],
        "zip": ["zip", f"{folder}/old.zip", os.path.dirname(source), 0, source],
    }


def make_old_files(folder, source):
    small = {
        "str-write": ["str-write", "alt", f"{folder}/old.str"],
        "rect-write": ["rect-write", 9, 9, 9, 9, f"{folder}/old.rect"],
        "quad-matrix": ["quad-matrix", 0, 0, 1, 1, 0, 0, 1, 0, 0, 1, 1, 1, f"{folder}/old.mat"],
        "pixmap-record": ["pixmap-record", "1x1", "0xFF000000", f"{folder}/old.rec"],
        "fill": ["fill", "1x1", "0xFF000000", f"{folder}/old.pam"],
        "ini-write": ["ini-write", f"{folder}/old.ini", "Einstellungen", "Text", "--string", "alt"],
        "zip": ["zip", f"{folder}/old.zip", os.path.dirname(source), 0, os.path.join(os.path.dirname(source), "small")],
    }
    for name, args in small.items():
        ghcheck.succeeded(run(*args), f"old file for {name}")


def expect_refusals(folder, source, cause, what):
    before = {name: read(os.path.join(folder, name)) for name in os.listdir(folder)}
    for name, args in writers(folder, source).items():
        result = run(*args)
        check(result.returncode != 0, f"{what}: {name} answers success")
        check(cause in err(result), f"{what}: {name} says '{err(result)}', not '{cause}'")
    check(listing(folder) == sorted(before), f"{what}: the folder holds {listing(folder)}")
    for name, content in before.items():
        path = os.path.join(folder, name)
        check(os.path.exists(path) and read(path) == content, f"{what}: {name} changed")


def fill_up(path):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT)
    try:
        while os.write(fd, b"\0" * 1024) > 0:
            pass
    except OSError:
        pass
    os.close(fd)


def disk_checks(work, source):
    disk = work("disk")
    os.mkdir(disk)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", disk], capture_output=True).returncode:
        print("skip: no tmpfs mount (not root)")
        return
    try:
        make_old_files(disk, source)
        fill_up(os.path.join(disk, "filler"))
        expect_refusals(disk, source, "No space left on device", "full disk")
        os.remove(os.path.join(disk, "filler"))
        if subprocess.run(["mount", "-o", "remount,ro", disk], capture_output=True).returncode:
            fail("cannot remount the tmpfs read-only")
            return
        expect_refusals(disk, source, "Read-only file system", "read-only mount")
    finally:
        subprocess.run(["umount", disk])


def ini_checks(work):
    # A dangling link: the write creates what it points to, the link stays.
    os.mkdir(work("real"))
    os.symlink("real/settings.ini", work("link.ini"))
    if ghcheck.succeeded(run("ini-write", work("link.ini"), "A", "b", "--int", "7")):
        check(os.path.islink(work("link.ini")), "the dangling link was replaced")
        check(os.path.isfile(work("real/settings.ini")) and b"b=7" in read(work("real/settings.ini")),
              "the link's target was not created")
    # The same for a pixel-map record saved through a link to a file.
    ghcheck.succeeded(run("pixmap-record", "1x1", "0xFF000000", work("real/map.rec")))
    os.symlink("real/map.rec", work("map-link.rec"))
    if ghcheck.succeeded(run("pixmap-record", "2x1", "0xFF000000", work("map-link.rec"))):
        check(os.path.islink(work("map-link.rec")), "the link to the record was replaced")
        check(len(read(work("real/map.rec"))) == 14 + 8, "the record behind the link was not replaced")

    for args, cause in [
        (["ini-write", work("missing/x.ini"), "A", "b", "--int", "1"], "No such file or directory"),
        (["ini-write", work("x.ini"), "A", "b\nc", "--int", "1"], "refused"),
        (["ini-write", work("x.ini"), "", "b", "--int", "1"], "refused"),
    ]:
        result = run(*args)
        check(result.returncode != 0 and cause in err(result),
              f"ini-write {args[2:4]}: '{err(result)}', wanted '{cause}'")
    check(not os.path.exists(work("x.ini")), "a refused ini write created the file")


def main():
    with ghcheck.scratch() as work:
        os.mkdir(work("src"))
        source = work("src/big.bin")
        with open(source, "wb") as f:
            f.write(os.urandom(20000))
        with open(work("src/small"), "wb") as f:
            f.write(b"klein")
        disk_checks(work, source)
        ini_checks(work)
    ghcheck.finish()


main()
