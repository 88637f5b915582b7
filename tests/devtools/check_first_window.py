"""The first window a person sees: build/app/glimmerhaus started with a picture
on a fresh Xvfb display, with DISPLAY set and GLIMMERHAUS_DISPLAY unset, opens
one X window named like the main window with WM_CLASS "glimmerhaus",
"Glimmerhaus"; the X root shows the maximised main window with the picture
pixel for pixel as djpeg decodes it, away from the screen's corner, while the
program runs with nothing on stderr; WM_DELETE_WINDOW ends it with 0 through
the main window's close (settings and usage log written, its temporary folder
empty); the same start headless with GLIMMERHAUS_SHOT shows the picture at the
same place. The X root is kept as the PNG named on the command line. Without
Xvfb the check fails: it never skips.

Run as `check_first_window.py GHTOOL SHOT.png`."""
import configparser
import ctypes
import os
import re
import shutil
import subprocess
import sys
import time

import numpy as np

import ghcheck
from ghcheck import check

SHOT = os.path.abspath(sys.argv[2])
PROGRAM = os.path.join(ghcheck.APP_FOLDER, "glimmerhaus")
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCREEN = (1280, 1024)
STRIP = 30  # the desktop's task strip below the work area
WALLPAPER = (58, 110, 165)  # the desktop's background colour
PICTURE = (160, 120)
APPEAR_S = 30
CLOSE_S = 15


def program_folder(folder):
    """A scratch program folder: the program copied (its settings and usage
    log are written beside it), its data linked."""
    os.makedirs(folder)
    shutil.copy2(PROGRAM, os.path.join(folder, "glimmerhaus"))
    for entry in ghcheck.program_data_entries():
        os.symlink(os.path.join(ghcheck.APP_FOLDER, entry), os.path.join(folder, entry))
    return folder


def make_picture(s):
    """A 160 x 120 JPEG of gradients and noise, and its pixels as djpeg
    decodes it."""
    from PIL import Image
    rng = np.random.default_rng(95)
    w, h = PICTURE
    y, x = np.mgrid[0:h, 0:w]
    rgb = np.stack([x * 255 // (w - 1), y * 255 // (h - 1), (x * 3 + y * 5) % 256], -1)
    rgb = np.clip(rgb + rng.integers(-40, 41, rgb.shape), 0, 255).astype(np.uint8)
    path = s("picture.jpg")
    Image.fromarray(rgb).save(path, quality=92)
    decoded = subprocess.run(["djpeg", "-pnm", "-outfile", s("picture.ppm"), path], capture_output=True, timeout=30)
    if not check(decoded.returncode == 0, f"djpeg: {decoded.stderr.decode(errors='replace').strip()}"):
        return path, None
    return path, ghcheck.read_pnm(s("picture.ppm"))


def find_picture(screen, picture):
    """The (x, y) of the one place where the screen shows the picture exactly,
    or None."""
    h, w = picture.shape[:2]
    sh, sw = screen.shape[:2]
    hits = np.argwhere(np.all(screen[: sh - h + 1, : sw - w + 1] == picture[0, 0], axis=2))
    found = [(int(x), int(y)) for y, x in hits if np.array_equal(screen[y:y + h, x:x + w], picture)]
    return found[0] if len(found) == 1 else None


def environment(s, name):
    env = dict(os.environ, GLIMMERHAUS_SESSION=f"firstwin{os.getpid()}{name}", TMPDIR=s(f"tmp-{name}"),
               XDG_DATA_HOME=s(f"xdg-{name}"))
    for key in ("GLIMMERHAUS_DISPLAY", "GLIMMERHAUS_SHOT", "GLIMMERHAUS_QUIT_AFTER", "GLIMMERHAUS_SCREEN"):
        env.pop(key, None)
    os.makedirs(env["TMPDIR"])
    return env


def leftover_temporaries(env):
    folder = os.path.join(env["TMPDIR"], f"glimmerhaus-{os.geteuid()}")
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def stderr_lines(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return [line.rstrip("\n") for line in f if line.strip()]


def ini(path):
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    parser.read(path, encoding="latin-1")
    return parser


def processes_in(folder):
    """The running processes started from a file in folder."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            exe = os.readlink(f"/proc/{pid}/exe")
        except OSError:
            continue
        if exe.startswith(folder + os.sep):
            found.append(f"{pid} {exe}")
    return found


def check_closed_files(folder, env, tag):
    """What the main window's close leaves: the settings and usage log, no
    temporary file, no process."""
    left = processes_in(folder)
    check(not left, f"{tag}: processes left: {left}")
    settings = ini(os.path.join(folder, "glimmerhaus.ini"))
    check(settings.get("Form", "InitMax", fallback="") == "1" and settings.has_option("Misc", "StartupTool"),
          f"{tag}: the close wrote no settings (Form/InitMax, Misc/StartupTool)")
    log = ini(os.path.join(folder, "crm.ini"))
    check(log.get("SESSIONS", "EndSession", fallback="") != "", f"{tag}: the close wrote no usage log")
    files = leftover_temporaries(env)
    check(not files, f"{tag}: temporary files left: {files}")


# --- X -------------------------------------------------------------------------

class Xlib:
    """The few Xlib calls of a client that asks a window to close."""

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    def __init__(self):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    def send_delete(self, display, window):
        """WM_DELETE_WINDOW as a window manager sends it; False when the
        display cannot be opened or the event not sent."""
        dpy = self.x.XOpenDisplay(display.encode())
        if not dpy:
            return False
        try:
            event = (ctypes.c_long * 24)()  # the size of an XEvent
            message = Xlib.ClientMessage.from_buffer(event)
            message.type = 33  # ClientMessage
            message.window = window
            message.message_type = self.x.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
            message.format = 32
            message.data[0] = self.x.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
            message.data[1] = 0  # CurrentTime
            sent = self.x.XSendEvent(dpy, window, 0, 0, ctypes.byref(event)) != 0
            self.x.XFlush(dpy)
            return sent
        finally:
            self.x.XCloseDisplay(dpy)


def start_xvfb(s):
    """Xvfb on a display it finds free itself; (process, ":N")."""
    server, display = ghcheck.start_xvfb(s("xvfb.txt"), SCREEN[0], SCREEN[1])
    if not check(server is not None, f"the first window cannot be shown: {display}"):
        return None, None
    return server, display


def x_tool(display, *command):
    return subprocess.run(list(command), capture_output=True, text=True, timeout=20,
                          env=dict(os.environ, DISPLAY=display))


def program_windows(display):
    """The X windows whose WM_CLASS instance is glimmerhaus."""
    found = x_tool(display, "xdotool", "search", "--classname", "^glimmerhaus$")
    return [int(w) for w in found.stdout.split()]


def grab_root(display, path):
    grabbed = subprocess.run(["import-im6.q16", "-display", display, "-window", "root", "-depth", "8", path], capture_output=True,
                             timeout=30)
    return ghcheck.read_pnm(path) if grabbed.returncode == 0 and os.path.exists(path) else None


def keep_png(ppm):
    part = SHOT + ".part.png"
    made = subprocess.run([ghcheck.IM, ppm, part], capture_output=True, timeout=30)
    if check(made.returncode == 0, f"the screenshot could not be written as {SHOT}"):
        os.replace(part, SHOT)


def difference(a, b):
    """How many pixels differ, and their bounding box (left, top, right,
    bottom)."""
    differ = np.any(a != b, axis=2)
    where = np.argwhere(differ)
    if not len(where):
        return 0, None
    (top, left), (bottom, right) = where.min(0), where.max(0) + 1
    return int(differ.sum()), (int(left), int(top), int(right), int(bottom))


def check_on_x(s, jpeg, picture, display, headless):
    """The start on X; headless is the headless start's screen (or None),
    which the X root must come to equal: a box or window more on X differs.
    Returns where the X root showed the picture, or None."""
    folder = program_folder(s("x"))
    env = environment(s, "x")
    env["DISPLAY"] = display
    with open(s("x-stderr.txt"), "w") as err:
        program = subprocess.Popen([os.path.join(folder, "glimmerhaus"), jpeg], env=env, stdout=subprocess.DEVNULL,
                                   stderr=err)
    place = None
    try:
        deadline = time.monotonic() + APPEAR_S
        windows, screen = [], None
        while time.monotonic() < deadline and program.poll() is None:
            windows = windows or program_windows(display)
            if windows:
                screen = grab_root(display, s("x-root.ppm"))
                if screen is not None and screen.shape[:2] == SCREEN[::-1]:
                    place = find_picture(screen, picture)
                    if place:
                        break
            time.sleep(0.2)
        # Painted to the end: the root settles on the headless screen.
        differ = None
        settle = time.monotonic() + 5
        while place and headless is not None and program.poll() is None:
            differ = difference(screen, headless)
            if not differ[0] or time.monotonic() > settle:
                break
            time.sleep(0.2)
            screen = grab_root(display, s("x-root.ppm"))
            if screen is None:
                break
        errors = stderr_lines(s("x-stderr.txt"))
        running = program.poll() is None
        if screen is not None:
            keep_png(s("x-root.ppm"))
        if not check(place is not None and running,
                     f"on X the picture did not appear within {APPEAR_S} s (program "
                     f"{'running' if running else f'ended with {program.returncode}'}, X windows {windows}); "
                     f"stderr: {errors}"):
            return None
        check(not errors, f"on X the program wrote to stderr: {errors}")
        if differ is not None:
            check(not differ[0], f"the X root differs from the headless start's screen in {differ[0]} pixels within "
                                 f"{differ[1]} (a box or window of its own under X?); see {SHOT}")
        check(len(windows) == 1, f"the program made {len(windows)} X windows")
        window = windows[0]
        props = x_tool(display, "xprop", "-id", str(window), "WM_CLASS", "WM_NAME", "_NET_WM_NAME").stdout
        check('WM_CLASS(STRING) = "glimmerhaus", "Glimmerhaus"' in props, f"WM_CLASS of the X window: {props!r}")
        check('WM_NAME(STRING) = "Glimmerhaus"' in props and '_NET_WM_NAME(UTF8_STRING) = "Glimmerhaus"' in props,
              f"the X window is not named with the main window's caption: {props!r}")

        # The maximised main window: no wallpaper left in the work area but
        # at the frame's cut corners, the picture inside it and not at the
        # screen's corner.
        work = np.all(screen[: SCREEN[1] - STRIP] == WALLPAPER, axis=2)
        for corner in (np.s_[:3, :3], np.s_[:3, -3:], np.s_[-3:, :3], np.s_[-3:, -3:]):
            work[corner] = False
        wallpaper = int(np.count_nonzero(work))
        check(wallpaper == 0, f"{wallpaper} pixels of wallpaper show in the work area: the main window is not "
                              "maximised")
        x, y = place
        check(x > 0 and y > 0 and x + PICTURE[0] < SCREEN[0] and y + PICTURE[1] < SCREEN[1] - STRIP,
              f"the picture lies at {place}, not inside the main window")

        # The display's close: the main window's normal close.
        began = time.monotonic()
        check(Xlib().send_delete(display, window), "WM_DELETE_WINDOW could not be sent")
        try:
            code = program.wait(timeout=CLOSE_S)
            check(code == 0, f"after WM_DELETE_WINDOW the program ended with {code}")
            print(f"WM_DELETE_WINDOW ended the program in {time.monotonic() - began:.2f} s")
        except subprocess.TimeoutExpired:
            if grab_root(display, s("x-root.ppm")) is not None:
                keep_png(s("x-root.ppm"))
            check(False, f"the program did not end within {CLOSE_S} s of WM_DELETE_WINDOW "
                         f"(stderr: {stderr_lines(s('x-stderr.txt'))}); its screen is {SHOT}")
            return place
        check(not stderr_lines(s("x-stderr.txt")), f"the close wrote to stderr: {stderr_lines(s('x-stderr.txt'))}")
        check(not program_windows(display), "an X window of the program is left")
        check_closed_files(folder, env, "after WM_DELETE_WINDOW")
        return place
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


def check_headless(s, jpeg, picture, display):
    """The same start headless, with DISPLAY set: returns its screen and where
    it shows the picture (None for either when there is none)."""
    folder = program_folder(s("headless"))
    env = environment(s, "headless")
    if display:
        env["DISPLAY"] = display
    env.update(GLIMMERHAUS_DISPLAY="headless", GLIMMERHAUS_SHOT=s("headless.ppm"), GLIMMERHAUS_QUIT_AFTER="0")
    result = subprocess.run([os.path.join(folder, "glimmerhaus"), jpeg], env=env, capture_output=True, text=True,
                            timeout=60)
    check(result.returncode == 0, f"headless: the program ended with {result.returncode}")
    check(not result.stderr.strip(), f"headless: the program wrote to stderr: {result.stderr.strip()}")
    if display:
        check(not program_windows(display), "the headless start opened an X window")
    check_closed_files(folder, env, "headless")
    if not check(os.path.exists(s("headless.ppm")), "headless: no shot written"):
        return None, None
    screen = ghcheck.read_pnm(s("headless.ppm"))
    shown = find_picture(screen, picture)
    check(shown is not None, "headless: the shot does not show the picture at 100 %")
    return screen, shown


def check_setup_and_readme():
    """setup.sh's own start is headless, and the README's first command is
    ./setup.sh."""
    with open(os.path.join(SOURCE, "setup.sh")) as f:
        setup = f.read()
    start = [line for line in setup.splitlines() if "GLIMMERHAUS_SHOT=" in line]
    check(start and all("GLIMMERHAUS_DISPLAY=headless" in line for line in start),
          f"setup.sh does not start the program headless: {start}")
    with open(os.path.join(SOURCE, "README.md")) as f:
        commands = [line.strip() for line in f if re.match(r"^    \S", line)]
    check(commands[:1] and commands[0].split()[0] == "./setup.sh", f"the README's first command is {commands[:1]}")


def main():
    began = time.monotonic()
    check_setup_and_readme()
    with ghcheck.scratch("gh-first-window-") as s:
        jpeg, picture = make_picture(s)
        if picture is None:
            ghcheck.finish()
        server, display = start_xvfb(s)
        try:
            headless, shown = check_headless(s, jpeg, picture, display)
            if server:
                place = check_on_x(s, jpeg, picture, display, headless)
                print(f"on X the picture lies at {place}, headless at {shown}; the screen is {SHOT}")
                if place and shown:
                    check(place == shown, f"headless the picture lies at {shown}, on X at {place}")
        finally:
            if server:
                server.kill()
                server.wait()
    print(f"took {time.monotonic() - began:.1f} s")
    ghcheck.finish()


main()
