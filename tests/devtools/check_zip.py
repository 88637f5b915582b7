"""ghtool zip against unzip -t and Python's zipfile: names, deflate, local
time to DOS resolution, modes, traversal refused, flatten, append."""
import os
import random
import stat
import subprocess
import time
import zipfile

import ghcheck
from ghcheck import check

# A zone with summer time, given as a POSIX rule so no zone database is needed.
os.environ["TZ"] = "CET-1CEST,M3.5.0,M10.5.0/3"
time.tzset()


def zip_(*args, cwd=None):
    return ghcheck.run("zip", *args, cwd=cwd)


def local_time(year, month, day, hour, minute, second):
    return time.mktime((year, month, day, hour, minute, second, 0, 0, -1))


def dos_time(path):
    t = time.localtime(os.stat(path).st_mtime)
    if t.tm_year < 1980:
        return (1980, 1, 1, 0, 0, 0)
    return (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec - t.tm_sec % 2)


def names(archive):
    with zipfile.ZipFile(archive) as z:
        return z.namelist()


def unzip_ok(archive):
    r = subprocess.run(["unzip", "-t", archive], capture_output=True)
    return r.returncode == 0 and b"No errors detected" in r.stdout


with ghcheck.scratch(prefix="gh-check-zip-") as root:
    prog = root("prog")
    os.makedirs(os.path.join(prog, "data"))
    rng = random.Random(8)
    files = {
        "log.ini": b"[Usage]\r\nStarts=12\r\n",
        "data/log.ini": b"[data]\n",
        "big.bin": bytes(rng.randrange(256) for _ in range(30000)) + b"glimmer" * 20000,
        "B\u00e4ume.jpg": b"\xff\xd8 tree",
        "ro.txt": b"read only",
        "old.txt": b"from 1975",
        "empty": b"",
    }
    for name, content in files.items():
        with open(os.path.join(prog, name), "wb") as f:
            f.write(content)
    with open(os.path.join(root, "x.ini"), "wb") as f:
        f.write(b"outside")
    times = {"log.ini": (2023, 7, 14, 9, 26, 53), "big.bin": (2024, 1, 2, 3, 4, 5),
             "B\u00e4ume.jpg": (2022, 10, 30, 2, 30, 1), "old.txt": (1975, 5, 5, 5, 5, 5)}
    for name, t in times.items():
        stamp = local_time(*t)
        os.utime(os.path.join(prog, name), (stamp, stamp))
    os.chmod(os.path.join(prog, "ro.txt"), 0o444)
    os.chmod(os.path.join(prog, "big.bin"), 0o600)

    # Every file, names relative to the base folder.
    archive = os.path.join(prog, "crm.dat")
    r = zip_(archive, prog, "9", *files)
    check(r.returncode == 0, f"zip of all files: {r.returncode} {r.stderr!r}")
    check(r.stdout == f"{len(files)} files, {sum(map(len, files.values()))} bytes\n".encode(), f"counts {r.stdout!r}")
    check(unzip_ok(archive), "unzip -t of the full archive")
    with zipfile.ZipFile(archive) as z:
        check(z.namelist() == list(files), f"names {z.namelist()}")
        check(z.testzip() is None, "zipfile CRC check")
        for info in z.infolist():
            path = os.path.join(prog, info.filename)
            check(info.compress_type == zipfile.ZIP_DEFLATED, f"{info.filename}: method {info.compress_type}")
            check(z.read(info) == files[info.filename], f"{info.filename}: content")
            check(info.date_time == dos_time(path), f"{info.filename}: time {info.date_time} vs {dos_time(path)}")
            check(info.external_attr >> 16 == os.stat(path).st_mode,
                  f"{info.filename}: mode {oct(info.external_attr >> 16)}")
        check(z.getinfo("old.txt").date_time == (1980, 1, 1, 0, 0, 0), "a time before 1980")
        check(z.getinfo("log.ini").date_time == (2023, 7, 14, 9, 26, 52), "summer time, odd second")
        check(stat.S_IMODE(z.getinfo("ro.txt").external_attr >> 16) == 0o444, "read-only mode")
        check(z.getinfo("ro.txt").external_attr & 1 == 1, "DOS read-only bit")
        big = z.getinfo("big.bin")
        check(big.compress_size < big.file_size, "big.bin is deflated")

    # Paths that climb out of the base folder are refused, also to a file that exists.
    traversal = os.path.join(root, "t.zip")
    r = zip_(traversal, prog, "9", "log.ini", "../x.ini", "data/../../x.ini", os.path.join(prog, "../x.ini"),
             os.path.join(root, "x.ini"), "data/../log.ini")
    check(r.returncode == 1, f"traversal exit {r.returncode}")
    check(r.stderr.count(b"refused") == 4, f"traversal stderr {r.stderr!r}")
    check(names(traversal) == ["log.ini", "log.ini"], f"traversal names {names(traversal)}")
    check(unzip_ok(traversal), "unzip -t of the traversal archive")

    # Flatten: the file's name alone; level 0 is still method deflate.
    flat = os.path.join(root, "f.zip")
    r = zip_(flat, prog, "0", "data/log.ini", "../x.ini", "--flatten")
    check(r.returncode == 0, f"flatten exit {r.returncode} {r.stderr!r}")
    with zipfile.ZipFile(flat) as z:
        check(z.namelist() == ["log.ini", "x.ini"], f"flatten names {z.namelist()}")
        check(z.read("x.ini") == b"outside", "flattened content")
        check(all(i.compress_type == zipfile.ZIP_DEFLATED for i in z.infolist()), "level 0 method")

    # Append keeps the old entries; without it the archive is new.
    r = zip_(archive, "-", "255", "data/log.ini", "--append")
    check(r.returncode == 0, f"append exit {r.returncode} {r.stderr!r}")
    check(names(archive) == list(files) + ["data/log.ini"], f"append names {names(archive)}")
    check(unzip_ok(archive), "unzip -t after append")
    r = zip_(archive, "-", "5", "ro.txt")
    check(r.returncode == 0 and names(archive) == ["ro.txt"], f"rewrite names {names(archive)}")

    # Without a base folder, relative to the current folder.
    nobase = os.path.join(root, "n.zip")
    r = zip_(nobase, "ignored", "9", "data/log.ini", "../x.ini", "--no-base", cwd=prog)
    check(r.returncode == 1, f"no-base exit {r.returncode}")
    check(names(nobase) == ["data/log.ini"], f"no-base names {names(nobase)}")

    r = zip_(os.path.join(root, "l.zip"), prog, "10", "log.ini")
    check(r.returncode == 1 and not os.path.exists(os.path.join(root, "l.zip")), "level 10 refused")

    leftovers = sorted(n for n in os.listdir(prog) if n.startswith("."))
    check(not leftovers, f"temporary files left: {leftovers}")

ghcheck.finish()
