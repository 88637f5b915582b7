"""The program's start as a person and a second start meet it: build/app/glimmerhaus
started headless with the shot variables ends with 0 and leaves the desktop
image of the maximised main window with the picture browser docked, the
settings and usage log of a first start (a second run counts on); /REGISTER
ends at once; second starts aimed at a window published in the single-instance
record send exactly the records Python builds here; a start behind a record
that is never published becomes the first instance; under Xvfb the X root
equals the program's own shot; and ghtool app-run shows the start's hosts,
the news feed and the recent-file menu, also from a RecentFilesNumber of two
billion. Everything runs in a session of its own."""
import configparser
import hashlib
import os
import queue
import shutil
import struct
import subprocess
import threading
import time

import ghcheck
from ghcheck import check

BUILD = os.path.dirname(os.path.dirname(os.path.abspath(ghcheck.GHTOOL)))
APP = os.path.join(BUILD, "app")
PROGRAM = os.path.join(APP, "glimmerhaus")
SESSION = f"chkstart{os.getpid()}"
ENV = dict(os.environ, GLIMMERHAUS_SESSION=SESSION)
# Headless unless a check asks for X: with DISPLAY set the program would show.
ENV["GLIMMERHAUS_DISPLAY"] = "headless"
ENV.pop("GLIMMERHAUS_SHOT", None)
ENV.pop("GLIMMERHAUS_QUIT_AFTER", None)


def program_folder(root, name):
    """A program folder: the program itself copied (its settings lie beside
    it), the data and the stand-in libraries linked."""
    folder = os.path.join(root, name)
    os.mkdir(folder)
    shutil.copy2(PROGRAM, os.path.join(folder, "glimmerhaus"))
    for entry in ghcheck.program_data_entries():
        os.symlink(os.path.join(APP, entry), os.path.join(folder, entry))
    return folder


def start(folder, *args, shot=None, quit_after=None, env=None, timeout=60):
    env = dict(env or ENV)
    if shot:
        env["GLIMMERHAUS_SHOT"] = shot
    if quit_after is not None:
        env["GLIMMERHAUS_QUIT_AFTER"] = str(quit_after)
    began = time.monotonic()
    result = subprocess.run([os.path.join(folder, "glimmerhaus"), *args], capture_output=True, text=True,
                            env=env, timeout=timeout)
    return result, time.monotonic() - began


def ini(path):
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    parser.read(path, encoding="latin-1")
    return parser


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


# --- the first and second run ---------------------------------------------------

def check_first_start(root):
    folder = program_folder(root, "first")
    shot = os.path.join(root, "first.png")
    result, took = start(folder, shot=shot, quit_after=0)
    check(result.returncode == 0, f"first start ended with {result.returncode}: {result.stderr.strip()}")
    check(took < 30, f"the first start took {took:.1f} s")
    check(os.path.getsize(shot) > 0 and png_size(shot) is not None, "the first start wrote no PNG shot")
    settings = ini(os.path.join(folder, "glimmerhaus.ini"))
    check(settings.get("Statistics", "StartCount", fallback=None) == "1", "StartCount after the first start")
    check(settings.get("Statistics", "FirstRunDate", fallback="") != "", "no FirstRunDate after the first start")
    check(settings.get("Form", "InitMax", fallback=None) == "1", "InitMax after the first start")
    for key in ("Left", "Top", "Width", "Height"):
        check(not settings.has_option("Form", key), f"a maximised first start wrote the bound {key}")
    log = ini(os.path.join(folder, "crm.ini"))
    check(log.get("Counters", "StandaloneRuns", fallback=None) == "1", "StandaloneRuns after the first start")

    # The shot: the maximised main window covers the work area, so no pixel
    # of the desktop's own colour shows above the task bar.
    import numpy as np
    ppm = os.path.join(root, "first.ppm")
    ghcheck.convert(shot, ppm)
    pixels = ghcheck.read_pnm(ppm)
    members = app_run_lines(program_folder(root, "members"), "print members")
    check("member windowState 1" in members, "the main window is not maximised")
    bounds = next((l.split()[2] for l in members if l.startswith("member bounds ")), "0,0,0,0")
    left, top, width, height = map(int, bounds.split(","))
    check((left, top, width) == (0, 0, pixels.shape[1]) and pixels.shape[0] - 60 < height <= pixels.shape[0],
          f"the main window's bounds {bounds} on a {pixels.shape[1]}x{pixels.shape[0]} desktop")
    desktop = np.all(pixels[:height, :, :3] == (0x3A, 0x6E, 0xA5), axis=-1)
    # The frame's rounded corners leave their corner pixel to the desktop.
    for y, x in ((0, 0), (0, -1), (-1, 0), (-1, -1)):
        desktop[y, x] = False
    check(not desktop.any(), f"{int(desktop.sum())} pixels of the desktop show beside the main window")

    result, _ = start(folder, shot=os.path.join(root, "second.png"), quit_after=0)
    check(result.returncode == 0, f"second run ended with {result.returncode}")
    settings = ini(os.path.join(folder, "glimmerhaus.ini"))
    check(settings.get("Statistics", "StartCount", fallback=None) == "2", "StartCount after the second run")
    log = ini(os.path.join(folder, "crm.ini"))
    check(log.get("Counters", "StandaloneRuns", fallback=None) == "2", "StandaloneRuns after the second run")

    # /REGISTER ends at once, starts nothing and leaves the settings alone.
    before = open(os.path.join(folder, "glimmerhaus.ini"), "rb").read()
    result, took = start(folder, "/REGISTER", timeout=20)
    check(result.returncode == 0 and took < 10, f"/REGISTER ended with {result.returncode} after {took:.1f} s")
    check(result.stdout == "" and result.stderr == "", "/REGISTER said something")
    check(open(os.path.join(folder, "glimmerhaus.ini"), "rb").read() == before, "/REGISTER changed the settings")
    return folder


# --- the forwarded records -------------------------------------------------------

def path_record(path):
    return path.encode().ljust(260, b"\0")


def field(text, size):
    data = text.encode()
    assert len(data) < size
    return data.ljust(size, b"\0")


def expected_records(root):
    """The cases: the arguments and the (command, payload) records they send."""
    spaced = os.path.join(root, "My Pictures", "a b.jpg")
    os.makedirs(os.path.dirname(spaced))
    open(spaced, "wb").close()
    long259 = "/" + "p" * 258
    long260 = "/" + "p" * 259
    cases = [
        (["/tmp/a.jpg", "/tmp/b.png"], [(1, path_record("/tmp/a.jpg")), (1, path_record("/tmp/b.png"))]),
        # An unquoted existing path with a blank is one argument.
        (spaced.split(" "), [(1, path_record(spaced))]),
        (["-P", "/tmp/c.jpg", "/tmp/d.jpg"], [(2, path_record("/tmp/c.jpg")), (2, path_record("/tmp/d.jpg"))]),
        (["-assi", "3", "/tmp/t.jpg"], [(3, field("/tmp/t.jpg", 260) + struct.pack("<i", 3))]),
        (["-assi", "abc", "/tmp/t.jpg"], []),
        (["-dvdlayout", "/tmp/alpha.png", "Ereignis"], [(4, field("/tmp/alpha.png", 260) + field("Ereignis", 256))]),
        (["-dvdlayoutbackground", "/tmp/bg.jpg", "/tmp/alpha.png", "Ev"],
         [(5, field("/tmp/bg.jpg", 260) + field("/tmp/alpha.png", 260) + field("Ev", 256))]),
        (["-skineditor", "/tmp/s1.jpg", "/tmp/s2.jpg"], [(10, path_record("/tmp/s1.jpg")), (10, path_record("/tmp/s2.jpg"))]),
        (["-templateeditor", "1a2b", "30,40,10,20", "/tmp/tpl.jpg"],
         [(11, field("/tmp/tpl.jpg", 260) + struct.pack("<Iiiii", 0x1A2B, 10, 20, 30, 40))]),
        # 259 bytes fit the field, 260 do not: that path alone is skipped.
        ([long259, long260, "/tmp/e.jpg"], [(1, path_record(long259)), (1, path_record("/tmp/e.jpg"))]),
        (["-dvdlayout", long260, "Ereignis"], []),
        # Numbers beyond 32 bits are failed reads or 0.
        (["-templateeditor", "123456789", "30,40,10,20", "/tmp/tpl.jpg"], []),
        (["-templateeditor", "1a2b", "30,40,10,99999999999", "/tmp/tpl.jpg"], []),
        (["-assi", "4294967299", "/tmp/t.jpg"], []),
    ]
    return cases


class Host:
    """ghtool win-host: its handle and the records it has got."""

    def __init__(self):
        self.process = subprocess.Popen([ghcheck.GHTOOL, "win-host"], stdout=subprocess.PIPE, text=True, env=ENV)
        self.handle = self.process.stdout.readline().strip()
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.strip())

    def take(self):
        got = []
        while True:
            try:
                got.append(self.lines.get(timeout=0.5))
            except queue.Empty:
                return got

    def close(self):
        self.process.kill()
        self.process.wait()


def check_forwarding(root, folder):
    host = Host()
    holder = subprocess.Popen([ghcheck.GHTOOL, "ipc-hold", host.handle, "120"], stdout=subprocess.PIPE, text=True,
                              env=ENV)
    try:
        check(holder.stdout.readline().strip() == "created=1", "ipc-hold did not make the record")
        for args, records in expected_records(root):
            result, took = start(folder, *args, timeout=30)
            check(result.returncode == 0, f"second start {args[:2]} ended with {result.returncode}")
            check(took < 20, f"second start {args[:2]} took {took:.1f} s")
            want = [f"dwData={n} cbData={len(data)} md5={hashlib.md5(data).hexdigest()}" for n, data in records]
            got = host.take()
            check(got == want, f"second start {args[:2]}...: got {got}, expected {want}")
        # Without arguments a second start only raises the window: nothing is sent.
        result, _ = start(folder, timeout=30)
        check(result.returncode == 0 and host.take() == [], "a second start without arguments sent something")
    finally:
        holder.kill()
        holder.wait()
        host.close()


def check_orphaned_records(root, folder):
    """A holder that ends without publishing, or publishes a handle of no
    window: the start waits for it, then becomes the first instance."""
    for handle in ("0", "7ffffff1"):
        holder = subprocess.Popen([ghcheck.GHTOOL, "ipc-hold", handle, "2"], stdout=subprocess.PIPE, text=True,
                                  env=ENV)
        check(holder.stdout.readline().strip() == "created=1", "ipc-hold did not make the record")
        before = ini(os.path.join(folder, "glimmerhaus.ini")).getint("Statistics", "StartCount", fallback=0)
        shot = os.path.join(root, f"orphan-{handle}.png")
        result, took = start(folder, shot=shot, quit_after=0, timeout=60)
        holder.wait()
        check(result.returncode == 0 and os.path.exists(shot),
              f"a start behind a record holding {handle} did not become the first instance")
        after = ini(os.path.join(folder, "glimmerhaus.ini")).getint("Statistics", "StartCount", fallback=0)
        check(after == before + 1, f"behind a record holding {handle}: StartCount {before} -> {after}")


def check_second_start_while_running(root, folder):
    shot = os.path.join(root, "running.png")
    env = dict(ENV, GLIMMERHAUS_SHOT=shot, GLIMMERHAUS_QUIT_AFTER="4")
    first = subprocess.Popen([os.path.join(folder, "glimmerhaus")], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    deadline = time.monotonic() + 60
    while not os.path.exists(shot) and time.monotonic() < deadline and first.poll() is None:
        time.sleep(0.1)
    count = ini(os.path.join(folder, "glimmerhaus.ini")).getint("Statistics", "StartCount", fallback=0)
    result, took = start(folder, timeout=30)
    check(result.returncode == 0 and took < 20, f"a second start while the program runs: {result.returncode}")
    check(first.wait(timeout=60) == 0, "the running program did not end with 0")
    after = ini(os.path.join(folder, "glimmerhaus.ini")).getint("Statistics", "StartCount", fallback=0)
    check(after == count, "a second start while the program runs started a program of its own")


# --- under X ---------------------------------------------------------------------

def check_xvfb(root, folder):
    xvfb = shutil.which("Xvfb")
    grab = shutil.which("import-im6.q16")
    if not xvfb or not grab:
        print("skipped: no Xvfb or import to grab the X root")
        return
    server, display = ghcheck.start_xvfb(os.path.join(root, "xvfb.txt"))
    if not check(server is not None, f"no X server for the start under X: {display}"):
        return
    try:
        shot = os.path.join(root, "x11.png")
        env = dict(ENV, DISPLAY=display, GLIMMERHAUS_DISPLAY="x11", GLIMMERHAUS_SHOT=shot, GLIMMERHAUS_QUIT_AFTER="3")
        program = subprocess.Popen([os.path.join(folder, "glimmerhaus")], env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        deadline = time.monotonic() + 60
        while not os.path.exists(shot) and time.monotonic() < deadline and program.poll() is None:
            time.sleep(0.1)
        root_png = os.path.join(root, "x11-root.png")
        grabbed = subprocess.run([grab, "-display", display, "-window", "root", root_png], capture_output=True,
                                 env=env, timeout=30)
        check(program.wait(timeout=60) == 0, "the program under X did not end with 0")
        if check(grabbed.returncode == 0 and os.path.exists(shot), "no X root or no shot under X"):
            ae = subprocess.run(["compare-im6.q16", "-metric", "AE", shot, root_png, "null:"], capture_output=True,
                                text=True)
            check(ae.stderr.strip() == "0", f"the X root differs from the program's shot: AE {ae.stderr.strip()}")
    finally:
        server.kill()
        server.wait()


# --- app-run ---------------------------------------------------------------------

def app_run_lines(folder, steps, timeout=60):
    result = ghcheck.run("app-run", "--data", folder, "--steps", steps, text=True, env=ENV, timeout=timeout)
    check(result.returncode == 0, f"app-run {steps}: exit {result.returncode}: {result.stderr.strip()}")
    lines = result.stdout.splitlines()
    check(lines[-1:] == ["exit=0"], f"app-run {steps} did not end with exit=0: {lines[-3:]}")
    return lines


def check_app_run(root):
    folder = program_folder(root, "apprun")
    lines = app_run_lines(folder, "print tree; print counters; print tool")
    rows = {l.split()[1]: l for l in lines if l.startswith("component ")}
    for name, parent, visible in [("objectManagerForm", "toolWinPanel", 0), ("brushForm", "toolWinPanel", 0),
                                  ("picBrowserForm", "southPanel", 1), ("effectBrowserForm", "southPanel", 0),
                                  ("statusBar", "southPanel", 1), ("newsFeed", "mainToolBarPanel", 1)]:
        row = rows.get(name, "")
        check(f" parent={parent} " in row and f" visible={visible} " in row, f"app-run tree: {name}: {row!r}")
        # The hosted tool windows lie inside the main window, not beside it.
        check(not name.endswith("Form") or row.endswith(" docked=1"), f"app-run tree: {name} not docked: {row!r}")
    check("StandaloneRuns=1" in lines, "app-run counters: no StandaloneRuns=1")
    check(any(l.startswith("tool current=3 down=zoomButton") for l in lines), "app-run tool after the start")

    # The recent files, with ampersands, from a list of two billion entries.
    ampersand = [os.path.join(root, "Tom & Jerry.jpg"), os.path.join(root, "a&&b.png")]
    for number in ("10", "2000000000"):
        settings = ini(os.path.join(folder, "glimmerhaus.ini"))
        if not settings.has_section("RecentFiles"):
            settings.add_section("RecentFiles")
        settings.set("RecentFiles", "RecentFilesNumber", number)
        settings.set("RecentFiles", "File1", ampersand[0])
        settings.set("RecentFiles", "File2", ampersand[1])
        with open(os.path.join(folder, "glimmerhaus.ini"), "w", encoding="latin-1") as f:
            settings.write(f, space_around_delimiters=False)
        began = time.monotonic()
        lines = app_run_lines(folder, "print recent; print menu MRUFilesMI", timeout=60)
        check(time.monotonic() - began < 30, f"app-run with RecentFilesNumber {number} took too long")
        recent = [l for l in lines if l.startswith("recent ")]
        want = [f'recent {i + 1} caption="&{i + 1} {p.replace("&", "&&")}"' for i, p in enumerate(ampersand)]
        check(recent == want, f"RecentFilesNumber {number}: recent menu {recent}, expected {want}")
        shown = [l.split('caption="', 1)[1][:-1].split(" ", 1)[1].replace("&&", "&") for l in recent]
        check(shown == ampersand, f"the recent menu shows {shown}")
        check(any(l.startswith("menu MRUFilesMI ") and " visible=1 " in l for l in lines),
              f"RecentFilesNumber {number}: MRUFilesMI not visible")
        stored = ini(os.path.join(folder, "glimmerhaus.ini")).get("RecentFiles", "RecentFilesNumber", fallback="")
        check(stored == number, f"RecentFilesNumber {number} stored as {stored}")


def main():
    with ghcheck.scratch() as root:
        folder = check_first_start(str(root))
        check_forwarding(str(root), folder)
        check_orphaned_records(str(root), folder)
        check_second_start_while_running(str(root), folder)
        check_xvfb(str(root), program_folder(str(root), "x11"))
        check_app_run(str(root))
    ghcheck.finish()


main()
