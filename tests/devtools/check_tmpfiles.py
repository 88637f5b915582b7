"""ghtool's temporary file streams across processes: a stream held by one
process survives the stale-file sweep of another, an unheld leftover does not,
and every process draws its own names. Also GString's stream form on disk."""
import os
import re
import signal
import struct
import subprocess

import ghcheck
from ghcheck import check


def run(*args):
    return ghcheck.output(*args, env=env)


def held():
    return sorted(n for n in os.listdir(folder) if n.lower().startswith("~glimmerhaus"))


with ghcheck.scratch(prefix="gh-check-tmp-") as scratch:
    env = dict(os.environ, TMPDIR=str(scratch))
    folder = os.path.join(scratch, f"glimmerhaus-{os.geteuid()}")
    holder = subprocess.Popen([ghcheck.GHTOOL, "tmpstream-hold", "5"], env=env, stdout=subprocess.PIPE)
    path = holder.stdout.readline().decode().rstrip("\n")
    check(os.path.dirname(path) == folder, f"temporary file {path!r} is not in {folder!r}")
    check(re.fullmatch(r"~glimmerhaus\d{10}\.tmp", os.path.basename(path)) is not None, f"bad name {path!r}")
    check(os.path.isfile(path), f"{path} does not exist while held")

    stale = os.path.join(folder, "~glimmerhaus0000000001.tmp")
    with open(stale, "wb") as f:
        f.write(b"left over by a crash")
    os.mkdir(os.path.join(folder, "~glimmerhausdir"))
    with open(os.path.join(folder, "other.tmp"), "wb"):
        pass

    run("tmp-clean")
    check(os.path.isfile(path), "tmp-clean deleted the file another process holds")
    check(not os.path.exists(stale), "tmp-clean left an unheld leftover")
    check(os.path.isdir(os.path.join(folder, "~glimmerhausdir")), "tmp-clean touched a folder")
    check(os.path.exists(os.path.join(folder, "other.tmp")), "tmp-clean touched a foreign name")
    os.rmdir(os.path.join(folder, "~glimmerhausdir"))

    # A holder that dies leaves its file behind; the next sweep takes it.
    holder.send_signal(signal.SIGKILL)
    holder.wait()
    check(os.path.isfile(path), "a killed holder's file should still be there")
    run("tmp-clean")
    check(not os.path.exists(path), "tmp-clean left a dead holder's file")

    # Every process draws its own names, and a stream takes its file with it.
    paths = [run("tmpstream-hold", "0").strip() for _ in range(3)]
    check(len(set(paths)) == 3, f"processes drew the same names: {paths}")
    check(held() == [], f"streams left files behind: {held()}")

    # GString's stream form: u32 little-endian length, then the bytes.
    for text in ["abc", "", "Grüße\tzwei Wörter"]:
        out = scratch("s.bin")
        run("str-write", text, out)
        data = open(out, "rb").read()
        raw = text.encode()
        check(data == struct.pack("<I", len(raw)) + raw, f"str-write {text!r} gave {data!r}")

    check(held() == [], f"left behind: {held()}")

ghcheck.finish()
