"""ghtool controls-gallery: the form of flat controls shows headless, the same
bytes on two runs; the scripted drag, click and key steps end in the states
the controls promise (track bar clamped at its end, up-down clamped at its
maximum, one radio button checked, the down speed button of a group staying
down); bad steps are refused."""
import os

import numpy as np

import ghcheck
from ghcheck import check


def states(out):
    return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)


with ghcheck.scratch() as tmp:
    shots = [os.path.join(tmp, f"g{i}.ppm") for i in (1, 2)]
    for s in shots:
        r = ghcheck.run("controls-gallery", "--shot", s, text=True, timeout=15)
        ghcheck.succeeded(r)
    a, b = (open(s, "rb").read() for s in shots)
    check(a == b, "two shots differ")
    header = a.split(b"\n", 3)
    w, h = map(int, header[1].split())
    img = np.frombuffer(header[3], dtype=np.uint8).reshape(h, w, 3)
    check((w, h) == (800, 600), f"shot size {w}x{h}")
    # Not a blank form: the face colour, the highlight and the dark text all occur.
    colours = {tuple(c) for c in img.reshape(-1, 3)[::7]}
    check(len(colours) > 20, f"only {len(colours)} colours in the shot")

r = ghcheck.run_text("controls-gallery")
ghcheck.succeeded(r)
start = states(r.stdout)
check(start == {"TrackBar1": "5", "UpDown1": "5", "RadioGroup1": "2 checked=1", "SpeedButton1": "1",
                "SpeedButton2": "0"}, f"initial states: {start}")

script = "drag TrackBar1 500; click UpDown1 top; key RadioGroup1 Down; click SpeedButton1; click SpeedButton1"
r = ghcheck.run_text("controls-gallery", "--script", script)
ghcheck.succeeded(r)
end = states(r.stdout)
check(end.get("TrackBar1") == "10", f"track bar: {end}")
check(end.get("UpDown1") == "5", f"up-down: {end}")
check(end.get("RadioGroup1", "").endswith("checked=1"), f"radio group: {end}")
check(end.get("SpeedButton1") == "1" and end.get("SpeedButton2") == "0", f"speed buttons: {end}")

r = ghcheck.run_text("controls-gallery", "--script",
                     "drag TrackBar1 -500; click UpDown1 bottom; click UpDown1 bottom; click SpeedButton2")
ghcheck.succeeded(r)
end = states(r.stdout)
check(end == {"TrackBar1": "0", "UpDown1": "3", "RadioGroup1": "2 checked=1", "SpeedButton1": "0",
              "SpeedButton2": "1"}, f"other way: {end}")

for bad in ("drag NoSuchControl 5", "click UpDown1 middle", "key TrackBar1 nosuchkey", "jump TrackBar1"):
    check(ghcheck.run("controls-gallery", "--script", bad).returncode != 0, f"accepted: {bad}")
ghcheck.finish()
