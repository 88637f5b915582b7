"""ghtool desk-demo through the X11 backend under Xvfb on a free display: the
X root window, taken with ImageMagick's import after `ready`, equals the
headless shot (AE 0), with shared memory and with the server started without
MIT-SHM (the XPutImage path); with --echo-input, xdotool's click, F9 and
typed text arrive as A's messages. Skipped (exit 77) when Xvfb is not
installed; every other tool it uses is required."""
import os
import shutil
import subprocess
import sys
import tempfile

import ghcheck
from ghcheck import check

if not shutil.which("Xvfb"):
    print("SKIP: Xvfb is not installed")
    sys.exit(77)

IMPORT = "/usr/bin/import-im6.q16"
COMPARE = "/usr/bin/compare-im6.q16"
# What each server said, for the error of one that does not start.
LOGS = tempfile.TemporaryDirectory(prefix="gh-xvfb-")


class Xvfb:
    def __init__(self, *extra):
        self.log = os.path.join(LOGS.name, f"xvfb-{len(os.listdir(LOGS.name))}.txt")
        self.process, self.display = ghcheck.start_xvfb(self.log, extra=extra)
        if self.process is None:
            raise RuntimeError(self.display)

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def demo(server, env, *args):
    """desk-demo started on the server; returns the process once it printed ready."""
    p = subprocess.Popen([ghcheck.GHTOOL, "desk-demo", *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         text=True, env=dict(env, DISPLAY=server.display, GLIMMERHAUS_DISPLAY="x11"))
    first = p.stdout.readline()
    check(first.strip() == "ready", f"desk-demo {' '.join(args)} prints ready first: {first!r}")
    return p


def finish(p):
    out, err = p.communicate(timeout=60)
    check(p.returncode == 0, f"desk-demo ended with {p.returncode}: {err.strip()}")
    return out


def same_as_headless(s, env, server, tag):
    shot, grab = s(f"{tag}-head.ppm"), s(f"{tag}-x11.png")
    p = demo(server, env, "--hold", "4", "--shot", shot)
    taken = subprocess.run([IMPORT, "-display", server.display, "-window", "root", grab], capture_output=True)
    check(taken.returncode == 0, f"{tag}: import failed: {taken.stderr!r}")
    finish(p)
    # The headless image of the same scene, for the shot the backend wrote.
    head = s(f"{tag}-headless.ppm")
    ghcheck.succeeded(ghcheck.run("desk-demo", "--shot", head, env=dict(env, GLIMMERHAUS_DISPLAY="")))
    check(ghcheck.read_bytes(shot) == ghcheck.read_bytes(head), f"{tag}: the X11 run composes the headless image")
    ae = subprocess.run([COMPARE, "-metric", "AE", shot, grab, "null:"], capture_output=True, text=True)
    check(ae.stderr.strip() == "0", f"{tag}: the X root window differs from the headless shot: AE {ae.stderr.strip()}")


def main():
    with ghcheck.scratch() as s:
        env = dict(os.environ, XDG_DATA_HOME=s("data"))
        env.pop("GLIMMERHAUS_SCREEN", None)
        with Xvfb() as server:
            same_as_headless(s, env, server, "shm")
            p = demo(server, env, "--hold", "4", "--echo-input")
            typed = subprocess.run(["xdotool", "mousemove", "300", "200", "click", "1", "key", "F9", "type", "Hallo"],
                                   env=dict(env, DISPLAY=server.display), capture_output=True)
            check(typed.returncode == 0, f"xdotool failed: {typed.stderr!r}")
            lines = finish(p).splitlines()
            check("A WM_LBUTTONDOWN 200,100" in lines, f"the click reaches A: {lines}")
            check("A WM_KEYDOWN 0x78" in lines, f"F9 reaches A: {lines}")
            chars = [int(line.split()[2]) for line in lines if line.startswith("A WM_CHAR ")]
            check(chars == [72, 97, 108, 108, 111], f"Hallo is typed into A: {chars}")
        with Xvfb("-extension", "MIT-SHM") as server:
            same_as_headless(s, env, server, "putimage")
    ghcheck.finish()


main()
