"""Saves that fail or are cut off lose nothing and leave nothing: a picture
save killed by SIGXFSZ (a file-size limit), SIGKILL or a crash leaves the old
file byte for byte and no other file beside it; a save under a size limit it
survives, and a mask save on a full disk or under a size limit, keep the old
file and say which file failed and why; `jpeg-transform` refuses a read-only
file and keeps the mode of one it may write; a start and a close of the
program leave nothing in /dev/shm, and a start removes what a killed run left."""
import os
import resource
import signal
import stat
import subprocess
import time

import numpy as np

import ghcheck
from ghcheck import check

OLD = b"the old file, which no failed save may touch\n" * 50


def limited(size, ignore_signal):
    """A preexec_fn: files of at most size bytes; SIGXFSZ ignored (writes past
    the limit fail with EFBIG) or left to kill the process."""
    def apply():
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN if ignore_signal else signal.SIG_DFL)
    return apply


def folder_holds(folder, names, what):
    left = sorted(os.listdir(folder))
    check(left == sorted(names), f"{what}: the folder holds {left}")


def picture_saves(tmp, rng):
    pixels = rng.integers(0, 256, (900, 1200, 3), dtype=np.uint8)
    ghcheck.write_ppm(tmp("in.ppm"), pixels)
    for fmt in ("PNG", "BMP", "TIF", "PSD"):
        folder = tmp(f"save-{fmt}")
        os.mkdir(folder)
        target = os.path.join(folder, "photo." + fmt.lower())

        def fresh():
            open(target, "wb").write(OLD)

        # What a whole save writes.
        reference = tmp("reference." + fmt.lower())
        if not ghcheck.succeeded(ghcheck.run("encode", tmp("in.ppm"), reference, "--format", fmt)):
            continue
        whole = open(reference, "rb").read()

        # Killed by the size limit part-way.
        fresh()
        r = subprocess.run([ghcheck.GHTOOL, "encode", tmp("in.ppm"), target, "--format", fmt],
                           capture_output=True, preexec_fn=limited(64 * 1024, False))
        check(r.returncode == -signal.SIGXFSZ, f"{fmt}: SIGXFSZ run ended with {r.returncode}")
        check(open(target, "rb").read() == OLD, f"{fmt}: SIGXFSZ changed the target")
        folder_holds(folder, ["photo." + fmt.lower()], f"{fmt} after SIGXFSZ")

        # The limit with the signal ignored: the write fails and says why.
        r = subprocess.run([ghcheck.GHTOOL, "encode", tmp("in.ppm"), target, "--format", fmt],
                           capture_output=True, text=True, preexec_fn=limited(64 * 1024, True))
        check(r.returncode == 1 and f"cannot write photo.{fmt.lower()}: File too large" in r.stderr,
              f"{fmt}: under the size limit: {r.returncode} {r.stderr!r}")
        check(open(target, "rb").read() == OLD, f"{fmt}: the size limit changed the target")
        folder_holds(folder, ["photo." + fmt.lower()], f"{fmt} under the size limit")

        # Killed (and crashed) at some point of the save: whenever it is,
        # the target is the old one or the whole new one, and nothing else
        # is there.
        for sig in (signal.SIGKILL, signal.SIGSEGV):
            for delay in (0.05, 0.15, 0.3):
                fresh()
                p = subprocess.Popen([ghcheck.GHTOOL, "encode", tmp("in.ppm"), target, "--format", fmt],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(delay)
                p.send_signal(sig)
                p.wait()
                data = open(target, "rb").read()
                check(data in (OLD, whole), f"{fmt}: signal {sig} after {delay} s left neither the old nor the new file")
                folder_holds(folder, ["photo." + fmt.lower()], f"{fmt} after signal {sig} at {delay} s")


def mask_saves(tmp):
    mask = np.zeros((100, 100), np.uint8)
    mask[10:60, 20:90] = 255
    ghcheck.write_pgm(tmp("mask.pgm"), mask)
    folder = tmp("masks")
    os.mkdir(folder)
    target = os.path.join(folder, "auswahl.pam")
    old = b"PAMF" + bytes([0, 100, 0, 100, 0]) + bytes(10000)
    for what, extra, options in (
            ("a full disk", ["--fail-after", "4000"], {}),
            ("a size limit", [], {"preexec_fn": limited(4096, True)}),
            ("SIGXFSZ", [], {"preexec_fn": limited(4096, False)})):
        open(target, "wb").write(old)
        r = subprocess.run([ghcheck.GHTOOL, "mask-save", tmp("mask.pgm"), target, *extra],
                           capture_output=True, text=True, **options)
        check(r.returncode != 0, f"mask on {what}: exit {r.returncode}")
        if what == "a full disk":
            check("cannot write auswahl.pam: No space left on device" in r.stderr, f"mask on {what}: {r.stderr!r}")
        elif what == "a size limit":
            check("cannot write auswahl.pam: File too large" in r.stderr, f"mask on {what}: {r.stderr!r}")
        check(open(target, "rb").read() == old, f"mask on {what}: the old mask changed")
        folder_holds(folder, ["auswahl.pam"], f"mask on {what}")
    r = ghcheck.run("mask-save", tmp("mask.pgm"), target, text=True)
    if ghcheck.succeeded(r):
        data = open(target, "rb").read()
        check(data[:9] == b"PAMF" + bytes([0, 100, 0, 100, 0]) and data[9:] == mask.tobytes(), "the mask as saved")


def jpeg_transforms(tmp):
    folder = tmp("jpeg")
    os.mkdir(folder)
    path = os.path.join(folder, "bild.jpg")
    ghcheck.convert("-size", "32x16", "gradient:red-blue", "-quality", "90", path)
    before = open(path, "rb").read()
    os.chmod(path, 0o444)
    r = ghcheck.run("jpeg-transform", path, "1", text=True)
    check(r.returncode != 0 and "cannot write" in r.stderr and "Permission denied" in r.stderr,
          f"read-only: {r.returncode} {r.stderr!r}")
    check(open(path, "rb").read() == before and stat.S_IMODE(os.stat(path).st_mode) == 0o444,
          "read-only: the file changed")
    folder_holds(folder, ["bild.jpg"], "read-only transform")
    os.chmod(path, 0o640)
    if ghcheck.succeeded(ghcheck.run("jpeg-transform", path, "1")):
        check(open(path, "rb").read() != before, "the transform changed nothing")
        check(stat.S_IMODE(os.stat(path).st_mode) == 0o640, f"mode {oct(os.stat(path).st_mode)} after the transform")
    folder_holds(folder, ["bild.jpg"], "transform")


def shared_memory(tmp):
    session = f"safesave{os.getpid()}"
    env = dict(os.environ, GLIMMERHAUS_SESSION=session)

    def ours():
        return sorted(n for n in os.listdir("/dev/shm") if n.startswith(f"glimmerhaus-{os.geteuid()}-{session}-"))

    data = tmp("program")
    ghcheck.program_folder(data)
    r = ghcheck.run("app-run", "--data", data, "--steps", "close", env=env, text=True, timeout=120)
    ghcheck.succeeded(r, "app-run close")
    check(ours() == [], f"after a start and close /dev/shm holds {ours()}")
    # A run that is killed leaves its records; the next start removes them.
    p = subprocess.Popen([ghcheck.GHTOOL, "app-run", "--data", data, "--steps", "wait 60000"], env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.time() + 60
    while not ours() and time.time() < deadline and p.poll() is None:
        time.sleep(0.1)
    time.sleep(0.5)
    p.kill()
    p.wait()
    check(ours() != [], "the killed run left nothing to remove")
    r = ghcheck.run("app-run", "--data", data, "--steps", "close", env=env, text=True, timeout=120)
    ghcheck.succeeded(r, "app-run close after a killed run")
    check(ours() == [], f"after a killed run and a start /dev/shm holds {ours()}")


def main():
    rng = np.random.default_rng(114)
    with ghcheck.scratch() as tmp:
        picture_saves(tmp, rng)
        mask_saves(tmp)
        jpeg_transforms(tmp)
        shared_memory(tmp)


main()
ghcheck.finish()
