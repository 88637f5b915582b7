"""ghtool nfc-run and toolbar-panel: the news feed's calls into the stand-in
component as its log records them (the start record's seven fields, the
restored and read-back states, the script's notices and clicks, the shell
opener reached only for a web address), every failing start, the feed's
place in the tool-bar panel against the rule computed here, and the promotion
panel: its children's places, its picture, the addresses it opens, the hide
setting its close writes and the offer of kind 0 that "Dulk" hands a launcher
script of the check's own."""
import os
import signal
import subprocess
import time

import ghcheck
from ghcheck import check

INIT = ("init hwnd=0x{hwnd} url=https://feed.example/n date=2021-03-04 bitmaps=Bitmaps\\kvgui.4.0\\ "
        "ini1=NFCHostDlg_DLL.ini ini2=NewsFeedControlDlg.ini channel=/foto/gm/std")
ENDS = ["removeListener", "shutdown", "delete"]
GHTOOL_PATH = os.path.realpath(ghcheck.GHTOOL)

# The offer record is one named block per user: a session of our own keeps
# the checks that run beside this one (and their offers) out of it.
os.environ["GLIMMERHAUS_SESSION"] = "checknewsfeed%d" % os.getpid()
SCRIPT = """new 1 2
new 2 3
new 3 4
states 7,1;9,0
notice 7
notice 5
notice 3
click 1 1 https://example.org/news
click 2 1 C:\\evil.exe
click 2 2 CMD_AUTOUPDATE
click 3 2 CMD_AUTOUPDATE2
click 1 3 help
click 3 4 x
click 2 9 x
click 1 5 x
texts
"""


def lines_of(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return f.read().splitlines()


def wait_lines(path, n):
    """The opener runs in the background: wait a bounded while for n lines."""
    for _ in range(500):
        if len(lines_of(path)) >= n:
            break
        time.sleep(0.01)
    return lines_of(path)


def init_fields(line):
    out = {}
    for part in line.split()[1:]:
        key, value = part.split("=", 1)
        out[key] = value
    return out


with ghcheck.scratch(prefix="gh-check-newsfeed-") as s:
    s = str(s)
    script = os.path.join(s, "script")
    with open(script, "w") as f:
        f.write(SCRIPT)
    opened = os.path.join(s, "opened")
    opener = os.path.join(s, "opener")
    with open(opener, "w") as f:
        f.write(f"#!/bin/sh\necho \"$@\" >> {opened}\n")
    os.chmod(opener, 0o755)
    empty = os.path.join(s, "empty")
    os.mkdir(empty)

    def run(tag, mode="succeed", states="", with_script=True, folder=None):
        log = os.path.join(s, f"log-{tag}")
        env = dict(os.environ, GLIMMERHAUS_NFC=mode, GLIMMERHAUS_NFC_LOG=log, GLIMMERHAUS_SHELL_OPEN=opener,
                   GLIMMERHAUS_NFC_SCRIPT=script if with_script else "")
        if folder:
            env["GLIMMERHAUS_MODULE_DIR"] = folder
        r = ghcheck.run_text("nfc-run", "--url", "https://feed.example/n", "--date", "2021-03-04",
                             "--states", states, env=env)
        check(r.returncode == 0, f"{tag}: nfc-run failed: {r.stderr}")
        return r.stdout.splitlines(), lines_of(log)

    out, log = run("script", states="1,2;3,4")
    check(out[:4] == ["box Ihr News Center wurde aktualisiert. Klicken Sie nun auf \"News\", um Ihre Nachrichten "
                      "zu lesen.",
                      "box Es liegen keine neuen Nachrichten vor. Bitte versuchen Sie es später noch einmal.",
                      "listener startAutoUpdate", "listener showHelp"], f"script output: {out}")
    check(out[4:6] == ["start=1", "states=7,1;9,0"], f"start and states: {out}")
    counters = dict((line.split()[1], int(line.split()[2])) for line in out if line.startswith("counter "))
    check(counters == {"NFCSalesReceived": 4, "NFCUpdateReceivwed": 3, "NFCWorkshopReceivwed": 2,
                       "NFCWorkshopClicks": 3, "NFCUpdateClicks": 3, "NFCSalesClicks": 2, "NFCHelp": 1},
          f"counters: {counters}")
    check(log[:3] == ["instantiate", "setItemStates 2 1,2;3,4", "addListener"], f"log start: {log}")
    check(log[3].startswith("init "), f"log init: {log}")
    fields = init_fields(log[3])
    want = init_fields(INIT.format(hwnd="0"))
    check(all(fields.get(k) == v for k, v in want.items() if k != "hwnd") and fields.get("hwnd", "0x0000") != "0x0000",
          f"start record: {fields}")
    check(log[4:] == ["newItems 3", "newItems 2", "newItems 1", "itemAction 1", "texts 0 0 0 0", "getItemStates"]
          + ENDS, f"log after init: {log}")
    check(wait_lines(opened, 1) == ["https://example.org/news"], f"opened: {lines_of(opened)}")

    for tag, states, want in (("two", "1,2;3,4", "setItemStates 2 1,2;3,4"), ("bad", "1,2;x", None),
                              ("wide", "4294967296,0", None), ("empty", "", None)):
        _, log = run(tag, states=states, with_script=False)
        got = [line for line in log if line.startswith("setItemStates")]
        check(got == ([want] if want else []), f"{tag}: {got}")

    for tag, mode, folder, want in (
            ("fail", "fail", None, ["instantiate"]),
            ("refuse", "refuse", None, ["instantiate", "addListener"] + ENDS),
            ("fail-init", "fail-init", None, ["instantiate", "addListener", "init"] + ENDS),
            ("absent", "succeed", empty, [])):
        out, log = run(tag, mode=mode, folder=folder)
        check("start=0" in out and "states=" in out, f"{tag}: {out}")
        check([line.split()[0] for line in log] == want, f"{tag}: {log}")

    # The feed sits at max(the others' widths, W - 91), 8.
    for width, children in ((400, ["30x20", "40x25"]), (100, ["30x20", "40x25"]), (161, ["70x25"]), (300, [])):
        lines = ghcheck.output("toolbar-panel", width, *children, "--feed").splitlines()
        others = sum(int(c.split("x")[0]) for c in children)
        check(lines[-1] == f"feed {max(others, width - 91)} 8 86 17", f"toolbar-panel {width} {children}: {lines}")
        if not children:
            check(lines[0] == "pref 86 0", f"feed alone: {lines}")
    lines = ghcheck.output("toolbar-panel", 300, "30x17").splitlines()
    check(lines[0] == "pref 30 17", f"no feed: {lines}")

    # The promotion panel over a program folder of the check's own.
    app = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(ghcheck.GHTOOL))), "app")
    places = {"Service1": (43, 170), "Service2": (43, 211), "Service3": (43, 252), "serviceImage": (626, 28),
              "Dulk": (20, 398), "Manual": (556, 398), "Close": (924, 5), "Check": (723, 512)}
    for tag, latched in (("latched", True), ("plain", False)):
        data = os.path.join(s, f"promo-{tag}")
        os.mkdir(data)
        for entry in ["skins", "fx", "gradients", "Brushes", "Bridge.dll"]:
            os.symlink(os.path.join(app, entry), os.path.join(data, entry))
        with open(os.path.join(data, "Install.cfg"), "w") as f:
            f.write("[EmbeddedPromotionDlg]\nService1Link=https://one.example/\nService2Link=javascript:x\n"
                    "ManualLink=http://manual.example/m.pdf\n")
        if os.path.exists(opened):
            os.remove(opened)
        shot, back = os.path.join(data, "s.ppm"), os.path.join(data, "b.ppm")
        width, height = (1100, 620) if latched else (700, 400)
        r = ghcheck.run_text("promo-panel", f"{width},{height}", "--data", data, *(["--check"] if latched else []),
                             "--enter", 3, "--press", "Service2", "--press", "Service3", "--press", "Service1",
                             "--press", "Manual", "--press", "Close", "--shot", shot, "--background", back,
                             env=dict(os.environ, GLIMMERHAUS_SHELL_OPEN=opener))
        check(r.returncode == 0, f"promo-panel {tag}: {r.stderr}")
        out = r.stdout.splitlines()
        bg = ghcheck.read_pnm(back)
        bh, bw = bg.shape[0], bg.shape[1]
        cx, cy = int((width - bw) / 2), int((height - bh) / 2)
        check(out[0] == f"corner={cx},{cy}", f"{tag}: {out[0]} for a {bw}x{bh} background")
        for line in out[1:9]:
            _, key, x, y = line.split()[:4]
            check((int(x), int(y)) == (cx + places[key][0], cy + places[key][1]), f"{tag}: {line}")
        check("shown=0" in out, f"{tag}: {out}")
        check(any(line.startswith("image ") and line != "image 0 0" for line in out), f"{tag}: {out}")
        check(sorted(wait_lines(opened, 2)) == ["http://manual.example/m.pdf", "https://one.example/"],
              f"{tag}: opened {lines_of(opened)}")
        with open(os.path.join(data, "glimmerhaus.ini")) as f:
            ini = f.read()
        check(f"HidePromoDlg={1 if latched else 0}" in ini, f"{tag}: {ini}")
        panel = ghcheck.read_pnm(shot)
        grey = [189, 194, 200]
        if latched:
            check(list(panel[0][0][:3]) == grey and list(panel[height - 1][width - 1][:3]) == grey,
                  f"{tag}: the margin is not grey")
        x0, y0 = max(cx, 0), max(cy, 0)
        check((panel[y0:y0 + min(bh, height), x0:x0 + min(bw, width)] ==
               bg[y0 - cy:y0 - cy + min(bh, height), x0 - cx:x0 - cx + min(bw, width)]).all(),
              f"{tag}: the background is not at its corner")

    # "Dulk" starts the menu's offer, kind 0: the launcher beside the program
    # finds the program and the kind in the record and clears it.
    data = os.path.join(s, "promo-offer")
    os.mkdir(data)
    for entry in ["skins", "fx", "gradients", "Brushes", "Bridge.dll"]:
        os.symlink(os.path.join(app, entry), os.path.join(data, entry))
    launched = os.path.join(s, "launched.log")
    launcher = os.path.join(data, "Fendaro")
    with open(launcher, "w") as f:
        f.write(f'#!/bin/sh\nexec "{GHTOOL_PATH}" fendaro-record --clear >> "{launched}"\n')
    os.chmod(launcher, 0o755)
    # The check holds the record too, so that it outlives the offer.
    holder = subprocess.Popen([GHTOOL_PATH, "shm-hold", "Glimmerhaus-Fendaro", "1032", "", "600"],
                              stdout=subprocess.PIPE, text=True)
    try:
        check(holder.stdout.readline().strip() == "created=1", "the holder made the record")
        out = ghcheck.output("promo-panel", "1000,600", "--data", data, "--press", "Dulk").splitlines()
        check("shown=1" in out, f"Dulk: {out}")
        got = wait_lines(launched, 1)
        deadline = time.monotonic() + 60
        while not got and time.monotonic() < deadline:
            time.sleep(0.05)
            got = lines_of(launched)
        check(len(got) == 1 and got[0].startswith("path=/") and got[0].endswith(" window=0x0000 kind=0"),
              f"the launcher read {got}")
        left = ghcheck.output("fendaro-record").splitlines()
        check(left == ["path= window=0x0000 kind=0"], f"record after the launcher: {left}")
    finally:
        holder.send_signal(signal.SIGTERM)
        holder.wait(timeout=60)

ghcheck.finish()
