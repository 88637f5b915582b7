"""ghtool help-topic, reg-set, upgrade-offer and fendaro-record: the help
viewer found through a registry store of the check's own (no key, the
stand-in's full path, "%SystemRoot%" in any case with the stand-in in the
Windows folder, a missing or too long registered path with it in the system
folder, a relative path, a library without the entry, the viewer failing)
and the commands it is sent; the upgrade offer through a launcher script of
the check's own over the schedules of Install.cfg, the record the launcher
read and cleared, no offer without Install.cfg or without the launcher."""
import os
import shutil
import signal
import stat
import subprocess
import time

import ghcheck
from ghcheck import check

# The offer record is one named block per user: a session of our own keeps
# the tests that run beside this check (and their offers) out of it.
os.environ["GLIMMERHAUS_SESSION"] = "checkoutside%d" % os.getpid()

BUILD = os.path.dirname(os.path.dirname(os.path.abspath(ghcheck.GHTOOL)))
STANDIN = os.path.join(BUILD, "platform", "standins", "htmlhelp", "hhctrl.ocx")
NO_ENTRY = os.path.join(BUILD, "platform", "standins", "mapi32", "mapi32.dll")
SHIPPED_CFG = os.path.join(BUILD, "app", "Install.cfg")
KEY = r"CLSID\{adb880a6-d8ff-11cf-9377-00aa003b7a11}\InprocServer32"
GHTOOL_PATH = os.path.realpath(ghcheck.GHTOOL)


def lines_of(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return f.read().splitlines()


def fields(line):
    return dict(part.split("=", 1) for part in line.split())


with ghcheck.scratch(prefix="gh-check-outside-") as s:
    s = str(s)
    # --- the help viewer --------------------------------------------------------
    xdg = os.path.join(s, "xdg")
    windows = os.path.join(xdg, "glimmerhaus", "windows")
    system = os.path.join(xdg, "glimmerhaus", "system")
    os.makedirs(windows)
    os.makedirs(system)
    log = os.path.join(s, "help.log")
    env = dict(os.environ, XDG_DATA_HOME=xdg, GLIMMERHAUS_HTMLHELP_LOG=log)
    env.pop("GLIMMERHAUS_HTMLHELP", None)

    def register(path):
        ghcheck.output("reg-set", "HKCR", KEY, path, env=env)

    def help_topic(*args, mode=None):
        if os.path.exists(log):
            os.remove(log)
        run_env = dict(env, GLIMMERHAUS_HTMLHELP=mode) if mode else env
        out = ghcheck.output("help-topic", *args, env=run_env).splitlines()
        return out, lines_of(log)

    def unavailable(what, out, logged):
        check(out[1:] == ["available=0", "topic  -> 0", "topic 8949.htm -> 0"] and logged == [],
              f"{what}: {out} {logged}")

    out, logged = help_topic("", "8949.htm")
    unavailable("no key", out, logged)

    register(STANDIN)
    out, logged = help_topic("", "8949.htm")
    head = fields(out[0])
    owner = head.get("owner")
    check(out[1:] == ["available=1", "topic  -> 1", "topic 8949.htm -> 1"], f"stand-in: {out}")
    check(owner not in (None, "none", head.get("desktop")), f"stand-in owner: {out[0]}")
    check(logged == ["init", f"display owner={owner} target=qv.chm",
                     f"display owner={owner} target=qv.chm::/8949.htm", "closeall", "uninit cookie=4660"],
          f"stand-in log: {logged}")

    out, logged = help_topic("--owner", "none", "--file", "/opt/Help Files/qv.chm", "")
    check(out[0].endswith(" owner=none") and out[1:] == ["available=1", "topic  -> 1"], f"--owner none: {out}")
    check(logged[1:2] == [f"display owner={fields(out[0])['desktop']} target=/opt/Help Files/qv.chm"],
          f"--owner none log: {logged}")

    out, logged = help_topic("", "8949.htm", mode="fail")
    check(out[1:] == ["available=1", "topic  -> 0", "topic 8949.htm -> 0"], f"viewer failing: {out}")
    check(logged[0] == "init" and logged[-2:] == ["closeall", "uninit cookie=4660"] and len(logged) == 5,
          f"viewer failing log: {logged}")

    # The system root in any case; the rest of the path keeps its capitals.
    os.makedirs(os.path.join(windows, "Help"))
    shutil.copy(STANDIN, os.path.join(windows, "Help", "HhCtrl.ocx"))
    for variable in ("%SystemRoot%", "%SYSTEMROOT%", "%systemroot%"):
        register(variable + "/Help/HhCtrl.ocx")
        out, logged = help_topic("")
        check(out[1:] == ["available=1", "topic  -> 1"] and logged[:1] == ["init"], f"{variable}: {out} {logged}")
    register("%SystemRoot%/help/hhctrl.ocx")
    out, logged = help_topic("", "8949.htm")
    unavailable("system root with the name in other case", out, logged)

    # A registered path where no file is, too long for the value or
    # relative: the control in the system folder, or none.
    relative = os.path.join(s, "cwd")
    os.makedirs(relative)
    shutil.copy(STANDIN, os.path.join(relative, "hhctrl.ocx"))
    for what, path in (("missing", "/nonexistent/hhctrl.ocx"), ("too long", "/" + "a" * 300 + "/hhctrl.ocx"),
                       ("relative", "hhctrl.ocx")):
        register(path)
        shutil.copy(STANDIN, os.path.join(system, "hhctrl.ocx"))
        out, logged = help_topic("")
        check(out[1:] == ["available=1", "topic  -> 1"] and logged[:1] == ["init"], f"{what} path: {out}")
        os.remove(os.path.join(system, "hhctrl.ocx"))
        if os.path.exists(log):
            os.remove(log)
        res = ghcheck.run_text("help-topic", "", "8949.htm", env=env, cwd=relative)
        ghcheck.succeeded(res)
        unavailable(f"{what} path, nothing in the system folder", res.stdout.splitlines(), lines_of(log))

    register(NO_ENTRY)
    out, logged = help_topic("", "8949.htm")
    unavailable("library without the entry", out, logged)

    # --- the upgrade offer ------------------------------------------------------
    check(ghcheck.output("fendaro-record").splitlines() == ["created"], "fendaro-record without an editor")

    data = os.path.join(s, "prog")
    os.makedirs(data)
    launched = os.path.join(s, "launched.log")
    launcher = os.path.join(data, "Fendaro")
    with open(launcher, "w") as f:
        # exec: the launcher is the started process itself, as the editor
        # expects, so the offer waits for it.
        f.write(f'#!/bin/sh\nexec "{GHTOOL_PATH}" fendaro-record --clear >> "{launched}"\n')
    os.chmod(launcher, os.stat(launcher).st_mode | stat.S_IXUSR)
    cfg = os.path.join(data, "Install.cfg")
    ini = os.path.join(data, "glimmerhaus.ini")

    # The check holds the record too, so it outlives each offer and shows
    # what the launcher left in it.
    holder = subprocess.Popen([GHTOOL_PATH, "shm-hold", "Glimmerhaus-Fendaro", "1032", "", "600"],
                              stdout=subprocess.PIPE, text=True)
    try:
        check(holder.stdout.readline().strip() == "created=1", "the holder made the record")

        def offer(kind, start=None):
            if start is not None:
                with open(ini, "w") as f:
                    f.write(f"[Statistics]\nStartCount={start}\n")
            before = len(lines_of(launched))
            out = ghcheck.output("upgrade-offer", kind, "--data", data).splitlines()
            window = fields(out[0])["window"]
            offered = out[1:] == ["offer=1"]
            check(out[1:] in (["offer=0"], ["offer=1"]), f"upgrade-offer {kind}: {out}")
            if offered:
                # The offer's wait is bounded: the launcher may still run.
                deadline = time.monotonic() + 60
                while len(lines_of(launched)) == before and time.monotonic() < deadline:
                    time.sleep(0.05)
                got = lines_of(launched)[before:]
                check(got == [f"path={GHTOOL_PATH} window={window} kind={kind}"], f"launcher of kind {kind}: {got}")
                left = ghcheck.output("fendaro-record").splitlines()
                check(left == ["path= window=0x0000 kind=0"], f"record after the launcher: {left}")
            else:
                check(len(lines_of(launched)) == before, f"no offer of kind {kind}, but the launcher ran")
            return offered

        def schedule(text):
            with open(cfg, "w") as f:
                f.write(text)

        def starts(kind, count=10):
            return [a for a in range(1, count + 1) if offer(kind, a)]

        schedule("[UpdateCheck]\nUpgradeDelay=2\nStartFrequency=3\nEndFrequency=2\n")
        check(starts(1) == [3, 6, 9], "d = 2, f = 3")
        check(starts(2) == [3, 5, 7, 9], "d = 2, end f = 2: start 3 offers at start and end")
        schedule("[UpdateCheck]\nUpgradeDelay=0\nStartFrequency=0\nEndFrequency=0\n")
        check(starts(1, 4) == [1, 2, 3, 4] and not offer(1, 0), "d = 0, f = 0")
        schedule("[UpdateCheck]\nUpgradeDelay=-1\nStartFrequency=0\nEndFrequency=0\n")
        check(starts(1, 4) == [] and starts(2, 4) == [], "d = -1")
        check(offer(0), "the menu's offer with d = -1")
        schedule("[UpdateCheck]\nUpgradeDelay=0\nStartFrequency=-2\n")
        check(starts(1, 3) == [], "a negative frequency")
        schedule("[Web]\nProgName=\n")
        check(starts(2, 3) == [1, 2, 3], "no [UpdateCheck]: every start")
        shutil.copy(SHIPPED_CFG, cfg)
        check(starts(1, 4) == [] and starts(2, 4) == [] and offer(0), "the shipped Install.cfg")
        os.remove(cfg)
        check(starts(1, 3) == [] and offer(0), "no Install.cfg")
        schedule("[UpdateCheck]\nUpgradeDelay=0\n")
        os.remove(launcher)
        check(not offer(1, 1) and not offer(0), "no launcher")
        res = ghcheck.run_text("upgrade-offer", "3", "--data", data)
        check(res.returncode == 2, f"upgrade-offer 3: {res.returncode}")
    finally:
        holder.send_signal(signal.SIGTERM)
        holder.wait(timeout=60)

ghcheck.finish()
