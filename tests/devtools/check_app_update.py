"""ghtool app-run over the online update: the record the editor leaves for
the updater read by Python from /dev/shm at its offsets (the address cut to
1023 bytes, the program name, title, path, folder, window handle and process
id), crm.ini packed into crm.dat (listed by unzip), the stand-in updater
started and the main window disabled, enabled again by the updater's 101,
closed by its 100, and enabled again when the updater ends without
answering."""
import glob
import os
import re
import struct
import subprocess

import ghcheck
from ghcheck import check

APP = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(ghcheck.GHTOOL))), "app")


def program_folder(s, name, updater, install):
    folder = s("program-" + name)
    os.makedirs(folder)
    for entry in ("skins", "fx", "gradients", "Bridge.dll", "Brushes"):
        os.symlink(os.path.join(APP, entry), os.path.join(folder, entry))
    with open(os.path.join(folder, "Install.cfg"), "w", encoding="latin-1") as f:
        f.write(install)
    with open(os.path.join(folder, "crm.ini"), "w") as f:
        f.write("[Counters]\nStart=1\n")
    path = os.path.join(folder, "Updater")
    with open(path, "w") as f:
        f.write("#!/bin/sh\nexec >/dev/null 2>&1\n" + updater + "\n")
    os.chmod(path, 0o755)
    with open(os.path.join(folder, "empty.rec"), "wb"):
        pass
    return folder


def app_run(s, name, updater, install, steps):
    folder = program_folder(s, name, updater, install)
    env = dict(os.environ, XDG_DATA_HOME=s(name + "-xdg"))
    result = ghcheck.run("app-run", "--data", folder, "--steps", "; ".join(steps), text=True, timeout=120, env=env)
    ghcheck.succeeded(result, "app-run " + name)
    return result.stdout, folder


def states(out):
    return re.findall(r"^mainwindow enabled=(\d) updater=(\d)$", out, re.M)


def text_at(record, offset):
    field = record[4 + offset:4 + offset + 1024]
    return field.split(b"\0", 1)[0].decode("latin-1")


with ghcheck.scratch() as s:
    url = "https://update.example/" + "u" * (2000 - 23)
    # The updater copies the record the moment it starts, as the real one reads it.
    # Its session's record only: checks running beside this one hold records of their own.
    copy = "cp /dev/shm/glimmerhaus-%d-%s-m.Glimmerhaus-Updater \"$(dirname \"$0\")/record.bin\"; sleep 5" % (
        os.geteuid(), os.environ["GLIMMERHAUS_SESSION"])
    out, folder = app_run(s, "record2", copy, "[Web]\nUpdateUrl=%s\nProgName=GH-Check\n" % url,
                          ["menu AutoUpdateMI", "print state", "wait 300",
                           "copydata 101 " + os.path.join(s("program-record2"), "empty.rec"), "print state"])
    check(states(out) == [("0", "1"), ("1", "0")], "the updater disables the window and its 101 enables it: %r" %
          states(out))
    record_path = os.path.join(folder, "record.bin")
    if check(os.path.exists(record_path), "the updater found the record"):
        with open(record_path, "rb") as f:
            record = f.read()
        check(len(record) >= 4 + 5128, "the record holds 5128 bytes after its count: %d" % len(record))
        check(text_at(record, 0) == url[:1023], "the address is cut to 1023 bytes")
        check(text_at(record, 1024) == "GH-Check", "the program name: %r" % text_at(record, 1024))
        check(text_at(record, 2048) != "", "the program title is there")
        check(text_at(record, 4096) == folder + "/", "the program folder: %r" % text_at(record, 4096))
        check(text_at(record, 3072).startswith(folder + "/"), "the program path: %r" % text_at(record, 3072))
        window, pid = struct.unpack_from("<II", record, 4 + 5120)
        check(window != 0 and pid != 0, "the window handle and process id are set: %d %d" % (window, pid))
    archive = os.path.join(folder, "crm.dat")
    if check(os.path.exists(archive), "crm.dat is written"):
        listing = subprocess.run(["unzip", "-l", archive], capture_output=True, text=True).stdout
        check(re.search(r"\scrm\.ini\n", listing) is not None, "crm.dat holds crm.ini: %s" % listing)

    # 100 closes the editor: the steps after it do not run.
    out, _ = app_run(s, "close", "sleep 5", "", ["menu AutoUpdateMI", "print state",
                                                   "copydata 100 " + os.path.join(s("program-close"), "empty.rec"),
                                                   "wait 500", "print state"])
    check(states(out)[:1] == [("0", "1")] and len(states(out)) == 1, "100 closes the main window: %r" % states(out))

    # An updater that ends without answering gives the window back.
    # Looked at for up to 6 seconds: a loaded machine may start the updater late.
    out, _ = app_run(s, "crash", "exit 3", "", ["menu AutoUpdateMI"] + ["wait 500", "print state"] * 12)
    seen = states(out)
    check(seen and seen[-1] == ("1", "0"), "an updater gone without answer re-enables the window: %r" % seen)

ghcheck.finish()
