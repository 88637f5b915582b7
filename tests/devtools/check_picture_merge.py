"""ghtool picture-merge against a transcription of the layout and row rules in
Python; template-reply parsed with struct; dvd-close seen by
event-wait in another process."""
import os
import shutil
import struct
import subprocess
import tempfile
import time

import numpy as np

import ghcheck
from ghcheck import check, output, run_text

FOLDER = tempfile.mkdtemp(prefix="gh-check-merge-")


def scratch(name):
    return os.path.join(FOLDER, name)


# --- the layout and row rules, transcribed at zoom 0 --------------------------


def layout(entries):
    xs, ys, right = [], [], 0
    for i, e in enumerate(entries):
        w, h = e["w"], e["h"]
        if i == 0:
            xs.append(0)
            ys.append(0)
            right = w
            continue
        x, y = right - e["overlap"], ys[-1] + e["shift"]
        if y < 0:
            ys = [v - y for v in ys]
            y = 0
        xs.append(x)
        ys.append(y)
        right += w - e["overlap"]
    return xs, ys, right, max(y + e["h"] for y, e in zip(ys, entries))


def merge(entries, crop):
    xs, ys, width, height = layout(entries)
    first, end = 0, height
    if crop:
        top = max(ys)
        bottom = min(y + e["h"] for y, e in zip(ys, entries))
        if bottom - top >= 10:
            first, end = top, bottom
    out = np.full((end - first, width, 3), 255, np.int64)
    for n, e in enumerate(entries):
        bw = min(max(e["bw"], 0), 100)
        bp = min(max(e["bp"], 0), 100)
        overlap = e["overlap"] if n else 0
        tw = bw * overlap // 100
        ts = bp * (overlap - tw) // 100
        for r in range(first, end):
            sr = r - ys[n]
            if not 0 <= sr < e["h"]:
                continue
            for col in range(xs[n], xs[n] + e["w"]):
                d = max(col - xs[n], 0) - ts
                if d < 0:
                    continue
                px = e["rgb"][sr, col - xs[n]].astype(np.int64)
                wgt = 256 if d >= tw else d * 256 // tw
                o = out[r - first, col]
                out[r - first, col] = (px * wgt + o * (256 - wgt)) // 256
    return xs, ys, width, end - first, out.astype(np.uint8)


rng = np.random.default_rng(22)


def entry(name, w, h, overlap=0, shift=0, bw=100, bp=0):
    rgb = rng.integers(0, 256, (h, w, 3), np.uint8)
    ghcheck.write_ppm(scratch(name), rgb)
    return {"name": name, "w": w, "h": h, "rgb": rgb, "overlap": overlap, "shift": shift, "bw": bw, "bp": bp}


def compare(label, entries, crop=False):
    args = [scratch(e["name"]) for e in entries]
    if len(entries) > 1:
        args += ["--overlap", ",".join(str(e["overlap"]) for e in entries[1:]),
                 "--shift", ",".join(str(e["shift"]) for e in entries[1:])]
    args += ["--blend", f"{entries[0]['bw']},{entries[0]['bp']}"]
    if crop:
        args.append("--crop")
    out = scratch(label + ".ppm")
    lines = output("picture-merge", *args, out).split()
    xs, ys, w, h, want = merge(entries, crop)
    check(lines == [f"{x},{y}" for x, y in zip(xs, ys)] + [f"{w}x{h}"], f"{label}: layout {lines}")
    got = ghcheck.read_pnm(out)
    check(got.shape[:2] == want.shape[:2] and np.array_equal(got[..., :3], want), f"{label}: pixels differ")


def blend(bw, bp):
    return [entry("b0.ppm", 30, 4, bw=bw, bp=bp), entry("b1.ppm", 30, 4, 20, 0, bw, bp)]


compare("two", [entry("t0.ppm", 100, 6), entry("t1.ppm", 100, 6, 20)])
compare("shifts", [entry("s0.ppm", 10, 40), entry("s1.ppm", 12, 40, 3, -30), entry("s2.ppm", 9, 40, 0, 10)])
for bw, bp in [(100, 0), (50, 50), (150, -20), (0, 100), (33, 70)]:
    compare(f"blend{bw}_{bp}", blend(bw, bp))
compare("gap", [entry("g0.ppm", 5, 5), entry("g1.ppm", 5, 5, -3, 2)])
compare("crop5", [entry("c0.ppm", 6, 20), entry("c1.ppm", 6, 20, 2, 15)], crop=True)
compare("crop12", [entry("d0.ppm", 6, 20), entry("d1.ppm", 6, 20, 2, 8)], crop=True)
compare("strips", [entry(f"w{i}.ppm", 260, 3, 30 if i else 0, (-1) ** i) for i in range(5)])

# A picture entry whose object is opaque and normal shows the object's pixels.
bg = rng.integers(0, 256, (5, 7, 3), np.uint8)
obj = np.dstack([rng.integers(0, 256, (2, 3, 3), np.uint8), np.full((2, 3), 255, np.uint8)])
ghcheck.write_ppm(scratch("pbg.ppm"), bg)
ghcheck.write_pam(scratch("pobj.pam"), obj)
output("picture-from", scratch("pbg.ppm"), scratch("pobj.pam") + "@2,1", scratch("pic.rec"))
px = entry("px.ppm", 4, 5, 0, 0)
lines = output("picture-merge", scratch("pic.rec"), scratch("px.ppm"), "--overlap", "0", scratch("pm.ppm")).split()
want = np.full((5, 11, 3), 255, np.uint8)
want[:, :7] = bg
want[1:3, 2:5] = obj[..., :3]
want[:, 7:] = px["rgb"]
check(lines == ["0,0", "7,0", "11x5"], f"picture entry: layout {lines}")
check(np.array_equal(ghcheck.read_pnm(scratch("pm.ppm"))[..., :3], want), "picture entry: pixels differ")

# --- template replies ----------------------------------------------------------
for name in ["/tmp/vorlage.png", "x" * 300]:
    for rect in [None, (-5, 7, 300, 2000)]:
        args = [name] + ([",".join(map(str, rect))] if rect else []) + [scratch("reply.bin")]
        text = output("template-reply", *args).strip()
        data = open(scratch("reply.bin"), "rb").read()
        kind, size = (1, 276) if rect else (4, 260)
        check(text == f"dwData={kind} cbData={size}" and len(data) == size, f"template-reply: {text} {len(data)}")
        if rect:
            check(struct.unpack_from("<4i", data) == rect, "template-reply: rectangle")
            data = data[16:]
        (field,) = struct.unpack("260s", data)
        kept = name.encode()[:259]
        check(field == kept + bytes(260 - len(kept)), f"template-reply: file-name field of {len(name)} bytes")

# --- the layout pictures set the caller's event when destroyed ------------------
for kind in ["alpha", "background"]:
    event = f"ghcheck{os.getpid()}-{kind}"
    waiter = subprocess.Popen([ghcheck.GHTOOL, "event-wait", event, "20000"], stdout=subprocess.PIPE, text=True)
    for _ in range(200):
        if any(event.replace("-", "") in n.replace("-", "") for n in os.listdir("/dev/shm")):
            break
        time.sleep(0.02)
    result = run_text("dvd-close", kind, event)
    check(result.returncode == 0, f"dvd-close {kind}: {result.stderr.strip()}")
    check(waiter.communicate(timeout=60)[0].strip() == "signalled", f"dvd-close {kind}: event not set")
check(run_text("dvd-close", "alpha", f"ghcheck{os.getpid()}-nobody").returncode == 0, "dvd-close without event")

shutil.rmtree(FOLDER)
ghcheck.finish()
