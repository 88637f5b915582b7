"""ghtool userlog, bridge and splash: the usage log "crm.ini" read back by
Python's configparser (session times within a minute of now, the counts, the
version and the machine's facts against /proc/meminfo and the screen, the
running sums across a deleted file, the first-run date); the bridge stand-in's
call log for an attach, a failing and a refusing component and no component
at all; and the splash window on the headless desktop, centred on the
screen, its client pixels the bitmap exactly inside a white ring, also under
a later window."""
import configparser
import datetime
import os

import ghcheck
from ghcheck import check

import numpy as np
from PIL import Image

BUILD = os.path.dirname(os.path.dirname(os.path.abspath(ghcheck.GHTOOL)))
SPLASH_PNG = os.path.join(BUILD, "libs", "ZCL", "generated", "skins", "BMP_SPLASH.png")
TIME = "%H:%M:%S %d.%m.%Y"


def log_file(folder):
    ini = configparser.ConfigParser(interpolation=None)
    ini.optionxform = str
    ini.read(os.path.join(folder, "crm.ini"))
    return ini


def recent(text):
    try:
        when = datetime.datetime.strptime(text, TIME)
    except (TypeError, ValueError):
        return False
    return abs((datetime.datetime.now() - when).total_seconds()) < 60


def mem_total_mb():
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemTotal:"):
                return int(line.split()[1]) >> 10
    return -1


def userlog(env, folder, *steps):
    return ghcheck.output("userlog", folder, *steps, env=env).splitlines()


with ghcheck.scratch(prefix="gh-check-shell-services-") as s:
    env = dict(os.environ, GLIMMERHAUS_SCREEN="1600x900")

    def program_folder(name, stored=None):
        folder = os.path.join(str(s), name)
        os.mkdir(folder)
        with open(os.path.join(folder, "Install.cfg"), "w") as f:
            f.write("[Web]\nProgName=CheckProg\n")
        if stored:
            with open(os.path.join(folder, "crm.ini"), "w") as f:
                f.write(stored)
        return folder

    # A first session on an empty folder.
    folder = program_folder("fresh")
    lines = userlog(env, folder, "inc", "EditCopy", "add", "FxApplied7", "3", "add", "FxApplied007", "2", "begin",
                    "write")
    check(lines == ["begin=1", "write=1", "counter EditCopy 1", "counter FxApplied007 2", "counter FxApplied7 3"],
          f"fresh: {lines}")
    ini = log_file(folder)
    sessions = ini["SESSIONS"] if ini.has_section("SESSIONS") else {}
    check(recent(sessions.get("StartSession")) and recent(sessions.get("EndSession")),
          f"session times: {dict(sessions)}")
    check(sessions.get("StartSessionFirst") == sessions.get("StartSession"), f"first session: {dict(sessions)}")
    check(ini.get("SESSION", "StartCount", fallback=None) == "1" and
          ini.get("SESSION", "EndCount", fallback=None) == "1", "StartCount and EndCount are not 1")
    counters = list(ini["Counters"].items()) if ini.has_section("Counters") else []
    check(counters == [("EditCopy", "1"), ("FxApplied007", "2"), ("FxApplied7", "3")], f"counters: {counters}")
    version = ghcheck.output("version", "4").strip()
    title = [line for line in ghcheck.output("core-title").splitlines() if line.startswith("title 1 1 ")]
    check(ini.get("VERSION", "Number", fallback=None) == version, f"Number is not {version}")
    check(title and ini.get("VERSION", "Name", fallback=None) == title[0][10:] and
          ini.get("VERSION", "ProgramFullName", fallback=None) == title[0][10:], f"Name is not {title}")
    check(ini.get("VERSION", "ProgramKey", fallback=None) == "CheckProg", "ProgramKey is not Install.cfg's")
    system = dict(ini["SYSTEM"]) if ini.has_section("SYSTEM") else {}
    check(system == {"OS": "WinXP", "Screen": "1600x900", "Monitors": "1", "RAM": str(mem_total_mb())},
          f"SYSTEM: {system}")

    # Counts before the start add to the stored 5; a second write counts again.
    folder = program_folder("stored", "[Counters]\nEditCopy=5\n")
    lines = userlog(env, folder, "inc", "EditCopy", "inc", "EditCopy", "begin", "write", "write")
    check(lines[-1] == "counter EditCopy 7", f"stored: {lines}")
    ini = log_file(folder)
    check(ini.get("Counters", "EditCopy", fallback=None) == "7", "the stored 5 and two counts do not write 7")
    check(ini.get("SESSION", "EndCount", fallback=None) == "2", "a second write does not raise EndCount")

    # The updater deletes the file between the writes: the full totals again.
    folder = program_folder("wiped", "[Counters]\nEditCopy=5\n[SESSION]\nEndCount=9\n")
    lines = userlog(env, folder, "begin", "inc", "EditCopy", "write", "wipe", "set", "StatusBarEnabled", "1",
                    "write")
    ini = log_file(folder)
    check(ini.get("Counters", "EditCopy", fallback=None) == "6" and
          ini.get("Counters", "StatusBarEnabled", fallback=None) == "1", f"after the wipe: {dict(ini['Counters'])}")
    check(ini.get("SESSION", "EndCount", fallback=None) == "1", "the wiped file's EndCount is not 1")
    check(recent(ini.get("SESSIONS", "StartSessionFirst", fallback=None)), "no first session after the wipe")

    # The settings file's first-run date comes first; the program lies apart.
    prog = program_folder("prog")
    with open(os.path.join(prog, "glimmerhaus.ini"), "w") as f:
        f.write("[Statistics]\nFirstRunDate=07:08:09 10.11.2012\n")
    folder = os.path.join(str(s), "logs")
    os.mkdir(folder)
    userlog(env, folder, "begin", "write", "--data", prog)
    ini = log_file(folder)
    check(ini.get("SESSIONS", "StartSessionFirst", fallback=None) == "07:08:09 10.11.2012",
          "FirstRunDate is not StartSessionFirst")
    check(ini.get("VERSION", "ProgramKey", fallback=None) == "CheckProg", "ProgramKey not from --data")

    # The bridge.
    empty = os.path.join(str(s), "no-modules")
    os.mkdir(empty)
    for n, (mode, folder, want_ok, want_log) in enumerate((
            ("succeed", None, 1, "instantiate attach allocate 64 overview detach release 64 delete"),
            ("fail", None, 0, "instantiate"),
            ("refuse", None, 0, "instantiate attach detach delete"),
            ("succeed", empty, 0, None))):
        log = os.path.join(str(s), f"bridge-{n}.log")
        run_env = dict(os.environ, GLIMMERHAUS_BRIDGE=mode, GLIMMERHAUS_BRIDGE_LOG=log)
        if folder:
            run_env["GLIMMERHAUS_MODULE_DIR"] = folder
        lines = ghcheck.output("bridge", "--overview", env=run_env).splitlines()
        check(lines == [f"ok={want_ok}", "done"], f"bridge {mode} {folder}: {lines}")
        got = " ".join(open(log).read().split()) if os.path.exists(log) else None
        check(got == want_log, f"bridge {mode} {folder}: log {got}")

    # The splash window.
    bitmap = np.array(Image.open(SPLASH_PNG).convert("RGB"))
    bh, bw = bitmap.shape[:2]
    check(300 <= bw <= 500 and 180 <= bh <= 320, f"the splash bitmap is {bw} x {bh}")
    for screen in ("1280x1024", "1000x700"):
        sw, sh = map(int, screen.split("x"))
        for over in ((), ("--over",)):
            shot, own = (os.path.join(str(s), f"{name}-{screen}-{len(over)}.ppm") for name in ("shot", "bitmap"))
            run_env = dict(os.environ, GLIMMERHAUS_SCREEN=screen)
            line = ghcheck.output("splash", "--shot", shot, "--bitmap", own, *over, env=run_env).strip()
            fields = dict(f.split("=") for f in line.split())
            left, top, w, h = map(int, fields.get("window", "0,0,0,0").split(","))
            what = f"splash {screen} {' '.join(over)}"
            check(fields.get("client") == f"{bw},{bh}" and fields.get("image") == f"{bw},{bh}" and
                  fields.get("host") == "hidden", f"{what}: {line}")
            check((w, h) == (bw + 2, bh + 2), f"{what}: window {w} x {h}")
            check(left == (sw - w) // 2 and top == (sh - h) // 2, f"{what}: not centred on the screen: {line}")
            check(np.array_equal(ghcheck.read_pnm(own), bitmap), f"{what}: the image's bitmap is not BMP_SPLASH")
            pixels = ghcheck.read_pnm(shot)
            window = pixels[top:top + h, left:left + w]
            check(np.array_equal(window[1:-1, 1:-1], bitmap), f"{what}: the client is not the bitmap")
            ring = np.concatenate([window[0], window[-1], window[:, 0], window[:, -1]])
            check(bool((ring == 255).all()), f"{what}: the ring is not white")

ghcheck.finish()
