"""ghtool nfc-run and toolbar-panel: the news feed's calls into the stand-in
component as its log records them (the start record's seven fields, the
restored and read-back states, the script's notices and clicks, the shell
opener reached only for a web address), every failing start, and the feed's
place in the tool-bar panel against the rule computed here."""
import os

import ghcheck
from ghcheck import check

INIT = ("init hwnd=0x{hwnd} url=https://feed.example/n date=2021-03-04 bitmaps=Bitmaps\\kvgui.4.0\\ "
        "ini1=NFCHostDlg_DLL.ini ini2=NewsFeedControlDlg.ini channel=/foto/gm/std")
ENDS = ["removeListener", "shutdown", "delete"]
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
    check(lines_of(opened) == ["https://example.org/news"], f"opened: {lines_of(opened)}")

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

ghcheck.finish()
