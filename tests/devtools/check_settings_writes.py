"""The settings files on a start and close: build/app/glimmerhaus started
headless with a picture under strace, painting its window into a shot and
closing at once (GLIMMERHAUS_QUIT_AFTER=0), twice in a row (a first start
that makes the files, a second that finds them). Each start and close
replaces the settings file (glimmerhaus.ini) and the usage log (crm.ini) at
most twice each; before the shot of the painted window nothing is replaced
and nothing is flushed to the disk (no fsync, no fdatasync); what the close
wrote is there afterwards (the start counts, the window keys).

Run as `check_settings_writes.py GHTOOL`. Without strace the check skips."""
import configparser
import os
import re
import shutil
import subprocess
import sys

import ghcheck
from ghcheck import check

PROGRAM = os.path.join(ghcheck.APP_FOLDER, "glimmerhaus")
FILES = ("glimmerhaus.ini", "crm.ini")
MOST_WRITES = 2

# A replacement ends in a rename (or a link of the unnamed file) onto the
# file's name; the paths are the call's quoted arguments.
REPLACE = re.compile(r'\b(rename|renameat2?|linkat)\((.*)\)\s+=\s+0')
SYNC = re.compile(r'\b(fsync|fdatasync|sync_file_range|syncfs)\(')
QUOTED = re.compile(r'"((?:[^"\\]|\\.)*)"')


def make_picture(path):
    made = subprocess.run([ghcheck.IM, "-size", "300x200", "gradient:red-blue", path], capture_output=True,
                          timeout=60)
    return check(made.returncode == 0, f"convert: {made.stderr.decode(errors='replace').strip()}")


def program_folder(folder):
    os.makedirs(folder)
    shutil.copy2(PROGRAM, os.path.join(folder, "glimmerhaus"))
    for entry in ghcheck.program_data_entries():
        os.symlink(os.path.join(ghcheck.APP_FOLDER, entry), os.path.join(folder, entry))
    return folder


def traced_start(s, folder, picture, run):
    """One start and close under strace; its trace lines, or None."""
    # The shot in a folder of its own: the first call that names the folder
    # begins the shot's safe save (its unnamed file, its flush).
    shots = s(f"shots{run}")
    os.makedirs(shots)
    shot = os.path.join(shots, "shot.ppm")
    trace = s(f"trace{run}.txt")
    env = dict(os.environ, GLIMMERHAUS_SESSION=f"settings{os.getpid()}", TMPDIR=s("tmp"), XDG_DATA_HOME=s("xdg"),
               GLIMMERHAUS_DISPLAY="headless", GLIMMERHAUS_SHOT=shot, GLIMMERHAUS_QUIT_AFTER="0")
    env.pop("DISPLAY", None)
    # The leak checker of a sanitizer build cannot run under a tracer.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
    os.makedirs(env["TMPDIR"], exist_ok=True)
    result = subprocess.run(["strace", "-f", "-qq", "-s", "4096", "-o", trace, "-e",
                             "trace=openat,rename,renameat,renameat2,linkat,fsync,fdatasync,sync_file_range,syncfs",
                             os.path.join(folder, "glimmerhaus"), picture], env=env, capture_output=True, text=True,
                            timeout=120)
    if not check(result.returncode == 0, f"start {run}: exit {result.returncode}: {result.stderr.strip()}"):
        return None
    if not check(os.path.exists(shot), f"start {run}: no shot written"):
        return None
    with open(trace, errors="replace") as f:
        return f.read().splitlines(), shots


def examine(lines, shots, run):
    painted = next((i for i, line in enumerate(lines) if shots in line), None)
    if not check(painted is not None, f"start {run}: the trace never names the shot"):
        return
    writes = {name: [] for name in FILES}
    for i, line in enumerate(lines):
        found = REPLACE.search(line)
        if found:
            paths = QUOTED.findall(found.group(2))
            target = os.path.basename(paths[-1]) if paths else ""
            if target in writes:
                writes[target].append(i)
        if SYNC.search(line) and i < painted:
            check(False, f"start {run}: a flush to the disk before the first paint: {line.strip()}")
    for name, at in writes.items():
        print(f"start {run}: {name} written {len(at)} times, {sum(i < painted for i in at)} before the first paint")
        check(len(at) <= MOST_WRITES, f"start {run}: {name} written {len(at)} times (at most {MOST_WRITES})")
        check(all(i > painted for i in at), f"start {run}: {name} written before the first paint")
        check(at, f"start {run}: {name} never written")


def main():
    if not shutil.which("strace"):
        print("strace is not installed")
        sys.exit(77)
    with ghcheck.scratch() as s:
        picture = s("picture.png")
        if not make_picture(picture):
            ghcheck.finish()
        folder = program_folder(s("program"))
        for run in (1, 2):
            traced = traced_start(s, folder, picture, run)
            if traced:
                examine(*traced, run)
        ini = configparser.ConfigParser(interpolation=None, strict=False)
        ini.optionxform = str
        ini.read(os.path.join(folder, "glimmerhaus.ini"))
        check(ini.get("Statistics", "StartCount", fallback="") == "2",
              f"glimmerhaus.ini: StartCount {ini.get('Statistics', 'StartCount', fallback='missing')}, not 2")
        check(ini.has_section("Form"), f"glimmerhaus.ini has no window keys: {ini.sections()}")
        log = configparser.ConfigParser(interpolation=None, strict=False)
        log.optionxform = str
        log.read(os.path.join(folder, "crm.ini"))
        counts = {key: log.get("SESSION", key, fallback="") for key in ("StartCount", "EndCount")}
        check(counts == {"StartCount": "2", "EndCount": "2"}, f"crm.ini: {counts}")
    ghcheck.finish()


if __name__ == "__main__":
    main()
