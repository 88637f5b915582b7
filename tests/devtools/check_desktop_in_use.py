"""The desktop as a person uses it, on a fresh Xvfb display with xdotool, the
X root compared with the headless rendering of the same window layout
(`ghtool app-run` doing the same steps, then `redraw-all`, which paints every
window afresh, and `shot`):

- the program run by `ghtool app-run` on X: after each arrangement of three
  picture windows (side by side, one below the other, overlapping), after a
  picture window dragged by its title with xdotool, after one maximised from
  the side-by-side layout, and after the wheel, F10, F9 and Escape turned and
  typed with xdotool, the X root equals the headless rendering: no stale
  pixel anywhere (and each step changed the screen; Escape brings back the
  screen from before F9); a started effect, a hidden layer and a vignette are on the
  X root at the first grab after the change (taken at once, well within
  100 ms of the change plus the grab's own time) without any other input;
  after Alles auswählen the selection outline shows and moves between two
  grabs 300 ms apart;
  the main window's minimise button (xdotool) and Datei > Screenshot... > OK
  each leave the work area empty, and a click (xdotool) on the task strip's
  button brings the main window back as the headless run shows it;
- build/app/glimmerhaus itself on X, driven by xdotool only: its minimise
  button leaves the work area empty but for the task strip's button, a click
  on that button brings the main window back as it was, and Strg+O opens the
  file dialog centred on the main window.

Without Xvfb the check is skipped (exit 77)."""
import os
import shutil
import subprocess
import sys
import threading
import time

import numpy as np

import ghcheck
from ghcheck import check

if not shutil.which("Xvfb") or not shutil.which("xdotool"):
    print("SKIP: Xvfb or xdotool is not installed")
    sys.exit(77)

IMPORT = "/usr/bin/import-im6.q16"
SCREEN = (1280, 1024)
STRIP_TOP = SCREEN[1] - 30
WALLPAPER = (58, 110, 165)
PROGRAM = os.path.join(ghcheck.APP_FOLDER, "glimmerhaus")
# Where the skinned frames put things at this screen size: the title of the
# window on top after cascading three, the maximise button of the first of
# three side by side, the main window's minimise button, the task strip's
# first button and a point over the picture.
CASCADE_TITLE = (300, 168)
DRAG_TO = (600, 420)
TILED_MAXIMISE = (415, 130)
MAIN_MINIMISE = (1228, 15)
STRIP_BUTTON = (80, 1009)
OVER_PICTURE = (640, 470)
SETTLE_S = 2


def make_pictures(s):
    from PIL import Image
    out = []
    for name, (w, h), seed in (("a", (320, 240), 1), ("b", (200, 300), 2), ("c", (400, 200), 3), ("big", (1600, 1100), 4)):
        rng = np.random.default_rng(seed)
        y, x = np.mgrid[0:h, 0:w]
        rgb = np.stack([x * 255 // (w - 1), y * 255 // (h - 1), (x * 3 + y * 5 + seed * 70) % 256], -1)
        rgb = np.clip(rgb + rng.integers(-20, 21, rgb.shape), 0, 255).astype(np.uint8)
        Image.fromarray(rgb).save(s(name + ".png"))
        out.append(s(name + ".png"))
    # A small layer to drop on a picture, as a packed DIB.
    import io
    y, x = np.mgrid[0:100, 0:120]
    layer = np.stack([(x * 2) % 256, (y * 2) % 256, np.full_like(x, 200)], -1).astype(np.uint8)
    data = io.BytesIO()
    Image.fromarray(layer).save(data, "BMP")
    with open(s("layer.dib"), "wb") as f:
        f.write(data.getvalue()[14:])
    return out


def grab(display, path):
    done = subprocess.run([IMPORT, "-display", display, "-window", "root", "-depth", "8", path],
                          capture_output=True, timeout=30)
    return ghcheck.read_pnm(path) if done.returncode == 0 and os.path.exists(path) else None


def settled(display, path, deadline):
    """The X root once two grabs in a row agree (or the last one at the
    deadline)."""
    last = grab(display, path)
    while time.monotonic() < deadline:
        time.sleep(0.25)
        now = grab(display, path)
        if now is not None and last is not None and np.array_equal(now, last):
            return now
        last = now
    return last


def xdo(display, *args):
    subprocess.run(["xdotool", *map(str, args)], env=dict(os.environ, DISPLAY=display), capture_output=True,
                   timeout=20)


def xdrag(display, start, end):
    xdo(display, "mousemove", *start)
    xdo(display, "mousedown", 1)
    for i in range(1, 11):
        xdo(display, "mousemove", start[0] + (end[0] - start[0]) * i // 10, start[1] + (end[1] - start[1]) * i // 10)
    xdo(display, "mouseup", 1)


def differ(a, b):
    """How many pixels differ, and their box (left, top, right, bottom)."""
    if a is None or b is None or a.shape != b.shape:
        return -1, None
    where = np.argwhere(np.any(a != b, axis=2))
    if not len(where):
        return 0, None
    (top, left), (bottom, right) = where.min(0), where.max(0) + 1
    return len(where), (int(left), int(top), int(right), int(bottom))


# Each phase: the app-run steps that make it, the xdotool action the X run
# does instead of steps (with the headless steps doing the same), and how
# the X root is taken: "settled" (after everything is drawn) or "first" (the
# first grab, at once).
def phases(s, pictures):
    dib = s("layer.dib")
    layout = [
        ("tiled-side-by-side", ["menu TileFramesHorzMI"], None, "settled"),
        ("tiled-one-below-the-other", ["menu TileFramesVertMI"], None, "settled"),
        ("overlapping", ["menu CascadeFramesMI"], None, "settled"),
        ("dragged", [], ("drag", CASCADE_TITLE, DRAG_TO), "settled"),
        ("maximised-from-tiled", ["menu TileFramesHorzMI"], ("click", TILED_MAXIMISE), "settled"),
    ]
    view = [
        ("wheel", [], ("wheel", OVER_PICTURE, 1), "settled"),
        ("whole-picture", [], ("key", "F10"), "settled"),
        ("full-screen", [], ("key", "F9"), "settled"),
        ("full-screen-ended", [], ("key", "Escape"), "settled"),
    ]
    changes = [
        ("effect", ["effect 3"], None, "first"),
        ("apply", ["apply-effect", "droplayer 0 dib %s 150,120" % dib], None, "settled"),
        ("hidden-layer", ["visible 0 1 0"], None, "first"),
        ("shown-layer", ["visible 0 1 1"], None, "settled"),
        ("vignette", ["modal press OK", "menu ObjVignetteItem"], None, "first"),
    ]
    desktop = [
        ("minimised-by-button", [], ("click", MAIN_MINIMISE), "settled"),
        ("restored-from-strip", [], ("click", STRIP_BUTTON), "settled"),
        ("minimised-by-screenshot", ["modal press OK", "menu FileCaptureItem"], None, "settled"),
        ("restored-after-screenshot", [], ("click", STRIP_BUTTON), "settled"),
    ]
    return [("layout", pictures[:3], layout), ("view", pictures[3:4], view), ("changes", pictures[:1], changes),
            ("desktop", pictures[:1], desktop)]


# The changed picture is closed without saving before the run ends.
CLOSE_UNSAVED = ["modal press Nein", "closewin 0"]


def headless_steps(action):
    if action is None:
        return []
    if action[0] == "drag":
        return ["drag %d,%d %d,%d" % (*action[1], *action[2])]
    if action[0] == "click":
        return ["click %d,%d" % action[1]]
    if action[0] == "key":
        return ["key " + action[1]]
    if action[0] == "wheel":
        return ["wheel %d,%d %d" % (*action[1], action[2])]
    raise ValueError(action)


def do_on_x(display, action):
    if action is None:
        return
    if action[0] == "drag":
        xdrag(display, action[1], action[2])
    elif action[0] == "click":
        xdo(display, "mousemove", *action[1])
        xdo(display, "click", 1)
    elif action[0] == "key":
        xdo(display, "key", action[1])
    elif action[0] == "wheel":
        xdo(display, "mousemove", *action[1])
        xdo(display, "click", 4 if action[2] > 0 else 5)


def run_headless(s, name, pictures, plan):
    steps = []
    for phase, made, action, _ in plan:
        steps += made + headless_steps(action) + ["redraw-all", "shot " + s(f"{name}-{phase}-headless.ppm")]
    steps += CLOSE_UNSAVED
    folder = ghcheck.program_folder(s(f"program-{name}-headless"))
    env = dict(os.environ, GLIMMERHAUS_DISPLAY="headless", XDG_DATA_HOME=s(f"xdg-{name}-headless"))
    result = ghcheck.run("app-run", "--data", folder, "--steps", "; ".join(steps), "--", *pictures, text=True,
                         timeout=180, env=env)
    ghcheck.succeeded(result, f"headless app-run {name}")
    return {phase: ghcheck.read_pnm(s(f"{name}-{phase}-headless.ppm")) for phase, *_ in plan
            if os.path.exists(s(f"{name}-{phase}-headless.ppm"))}


def run_on_x(s, display, name, pictures, plan):
    """app-run on X: each phase's steps, then a long wait during which the
    X root is taken (after the phase's xdotool action)."""
    steps = ["wait %d" % (SETTLE_S * 1000 + 1500)]
    for phase, made, action, _ in plan:
        steps += made + ["wait %d" % (SETTLE_S * 1000 + 500)]
    steps += CLOSE_UNSAVED
    folder = ghcheck.program_folder(s(f"program-{name}-x"))
    env = dict(os.environ, GLIMMERHAUS_DISPLAY="x11", DISPLAY=display, XDG_DATA_HOME=s(f"xdg-{name}-x"))
    program = subprocess.Popen([ghcheck.GHTOOL, "app-run", "--data", folder, "--steps", "; ".join(steps), "--",
                                *pictures], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    shots, waits = {}, -1
    said = []
    # A run that does not end by itself is ended, and its lines shown.
    watchdog = threading.Timer(len(plan) * (SETTLE_S + 3) + 60, program.kill)
    watchdog.start()
    try:
        for line in program.stdout:
            said.append(line.rstrip())
            if not line.startswith("> wait"):
                continue
            waits += 1
            if waits == 0:
                time.sleep(0.5)
                shots["start"] = settled(display, s(f"{name}-start-x.ppm"), time.monotonic() + SETTLE_S)
                continue
            phase, _, action, how = plan[waits - 1]
            path = s(f"{name}-{phase}-x.ppm")
            if how == "first":
                began = time.monotonic()
                shots[phase] = grab(display, path)
                shots[phase + ":took"] = time.monotonic() - began
                # A second look, later, for the outline's phase.
                if phase == "selected":
                    time.sleep(0.3)
                    shots[phase + ":later"] = grab(display, s(f"{name}-{phase}-x-later.ppm"))
            else:
                time.sleep(0.3)
                do_on_x(display, action)
                shots[phase] = settled(display, path, time.monotonic() + SETTLE_S)
        program.wait(timeout=60)
    finally:
        watchdog.cancel()
        if program.poll() is None:
            program.kill()
            program.wait()
    check(program.returncode == 0, f"app-run {name} on X ended with {program.returncode}: {program.stderr.read()} "
                                   f"after {said[-5:]}")
    return shots


def compare_runs(s, display, name, pictures, plan):
    headless = run_headless(s, name, pictures, plan)
    shots = run_on_x(s, display, name, pictures, plan)
    before = shots.get("start")
    for phase, *_ in plan:
        # Every step shows something new: a comparison of two unchanged
        # screens would prove nothing.
        if before is not None and shots.get(phase) is not None:
            check(differ(before, shots[phase])[0] != 0, f"{name}/{phase}: the screen did not change")
        before = shots.get(phase)
        n, box = differ(shots.get(phase), headless.get(phase))
        check(n == 0, f"{name}/{phase}: the X root differs from the headless rendering of the same layout in {n} "
                      f"pixels within {box} (see {s(name + '-' + phase + '-x.ppm')})")
        if phase.startswith("minimised"):
            left = work_area_empty(shots[phase]) if shots.get(phase) is not None else -1
            check(left == 0, f"{name}/{phase}: {left} pixels of the work area still show a window")
        if phase == "full-screen-ended":
            n, box = differ(shots.get(phase), shots.get("whole-picture"))
            check(n == 0, f"{name}: after Escape the screen is not as before F9 ({n} pixels within {box})")
        if phase + ":took" in shots:
            print(f"{name}/{phase}: the first grab took {shots[phase + ':took'] * 1000:.0f} ms")


def check_selection_outline(s, display, pictures):
    """Alles auswählen: the outline is drawn round the picture and moves."""
    folder = ghcheck.program_folder(s("program-ants"))
    env = dict(os.environ, GLIMMERHAUS_DISPLAY="x11", DISPLAY=display, XDG_DATA_HOME=s("xdg-ants"))
    program = subprocess.Popen([ghcheck.GHTOOL, "app-run", "--data", folder, "--steps",
                                "; ".join(["wait 2000", "shot " + s("ants-none.ppm"), "menu SelectAllMI", "wait 3000",
                                           *CLOSE_UNSAVED]), "--",
                                pictures[0]], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    first = later = None
    watchdog = threading.Timer(90, program.kill)
    watchdog.start()
    try:
        for line in program.stdout:
            if line.startswith("> wait 3000"):
                time.sleep(0.5)
                first = grab(display, s("ants-1.ppm"))
                time.sleep(0.3)
                later = grab(display, s("ants-2.ppm"))
        program.wait(timeout=60)
    finally:
        watchdog.cancel()
        if program.poll() is None:
            program.kill()
            program.wait()
    none = ghcheck.read_pnm(s("ants-none.ppm")) if os.path.exists(s("ants-none.ppm")) else None
    n, box = differ(none, first)
    check(n > 0, "after Alles auswählen no outline is drawn")
    m, moved = differ(first, later)
    check(m > 0, "the selection outline does not move between two grabs 300 ms apart")
    if box and moved:
        check(moved[0] >= box[0] - 2 and moved[2] <= box[2] + 2 and moved[1] >= box[1] - 2 and moved[3] <= box[3] + 2,
              f"between the two grabs more than the outline changed: {moved} outside {box}")
    print(f"outline: {n} pixels drawn within {box}, {m} of them moved within {moved}")


# --- the program itself, by xdotool only -----------------------------------------

def work_area_empty(screen):
    work = screen[:STRIP_TOP]
    return int(np.count_nonzero(np.any(work != WALLPAPER, axis=2)))


def check_program(s, display, picture):
    folder = s("program")
    os.makedirs(folder)
    shutil.copy2(PROGRAM, os.path.join(folder, "glimmerhaus"))
    for entry in os.listdir(ghcheck.APP_FOLDER):
        if entry in ("glimmerhaus", "CMakeFiles") or entry.endswith((".a", ".cmake", ".stamp", ".ini", ".log")):
            continue
        os.symlink(os.path.join(ghcheck.APP_FOLDER, entry), os.path.join(folder, entry))
    env = dict(os.environ, DISPLAY=display, TMPDIR=s("tmp"), XDG_DATA_HOME=s("xdg"),
               GLIMMERHAUS_SESSION=f"inuse{os.getpid()}")
    os.makedirs(env["TMPDIR"])
    for key in ("GLIMMERHAUS_DISPLAY", "GLIMMERHAUS_SHOT", "GLIMMERHAUS_QUIT_AFTER", "GLIMMERHAUS_SCREEN"):
        env.pop(key, None)
    program = subprocess.Popen([os.path.join(folder, "glimmerhaus"), picture], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 30
        shown = None
        while time.monotonic() < deadline and program.poll() is None:
            shown = grab(display, s("start.ppm"))
            if shown is not None and work_area_empty(shown) > SCREEN[0] * 500:
                break
            time.sleep(0.3)
        shown = settled(display, s("start.ppm"), time.monotonic() + SETTLE_S)
        if not check(shown is not None and program.poll() is None, "the program did not show its main window on X"):
            return

        def minimised_and_back(what, make_it):
            make_it()
            gone = settled(display, s(what + "-gone.ppm"), time.monotonic() + SETTLE_S)
            left = work_area_empty(gone) if gone is not None else -1
            check(left == 0, f"{what}: {left} pixels of the work area still show a window")
            strip = gone[STRIP_TOP:] if gone is not None else None
            check(strip is not None and np.any(strip != strip[5, 5]),
                  f"{what}: the task strip shows no button for the main window")
            xdo(display, "mousemove", *STRIP_BUTTON)
            xdo(display, "click", 1)
            back = settled(display, s(what + "-back.ppm"), time.monotonic() + SETTLE_S)
            n, box = differ(back, shown)
            check(n == 0, f"{what}: after the task strip's button the screen differs from before in {n} pixels "
                          f"within {box}")

        def by_button():
            xdo(display, "mousemove", *MAIN_MINIMISE)
            xdo(display, "click", 1)

        minimised_and_back("minimise button", by_button)

        # The file dialog, centred on the (maximised) main window.
        before = settled(display, s("before-open.ppm"), time.monotonic() + SETTLE_S)
        xdo(display, "key", "ctrl+o")
        opened = settled(display, s("open.ppm"), time.monotonic() + SETTLE_S)
        box = dialog_box(before, opened)
        if check(box is not None, "Strg+O showed no dialog"):
            cx, cy = (box[0] + box[2]) / 2, (box[1] + box[3]) / 2
            check(abs(cx - SCREEN[0] / 2) <= 8 and abs(cy - STRIP_TOP / 2) <= 8,
                  f"the file dialog lies at {box}, not centred on the main window")
        xdo(display, "key", "Escape")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


def dialog_box(before, after):
    """The box of the window that opened: the columns and rows where much
    changed (the main window's frame, drawn inactive now, and the strip
    change only in thin lines)."""
    if before is None or after is None:
        return None
    changed = np.any(before != after, axis=2)
    changed[STRIP_TOP:] = False
    cols = np.flatnonzero(changed.sum(0) > 60)
    rows = np.flatnonzero(changed.sum(1) > 60)
    if not len(cols) or not len(rows):
        return None
    return int(cols.min()), int(rows.min()), int(cols.max()) + 1, int(rows.max()) + 1


def main():
    began = time.monotonic()
    with ghcheck.scratch("gh-in-use-") as s:
        pictures = make_pictures(s)
        server, display = ghcheck.start_xvfb(s("xvfb.txt"), SCREEN[0], SCREEN[1])
        if not check(server is not None, f"Xvfb: {display}"):
            ghcheck.finish()
        try:
            for name, pics, plan in phases(s, pictures):
                compare_runs(s, display, name, pics, plan)
            check_selection_outline(s, display, pictures)
            check_program(s, display, pictures[0])
        finally:
            server.kill()
            server.wait()
    print(f"took {time.monotonic() - began:.1f} s")
    ghcheck.finish()


main()
