"""ghtool app-run over the main window's side of the picture windows: the
zoom display typed into the box and slid, the four arrangements against the
panel's rules worked out here, the tool-window switches and their recorded
controls, the adapt-window switch, layers dropped as a DIB and as the
program's own block on a window and on a picture, a layer hidden, the
promotion panel after the last window, a forwarded open refused while an
effect runs, the service items, their overview and the upgrade offer, the
start's update reminder answered through --modal, and the questions on
closing a modified picture and on closing for an update."""
import math
import os
import re
import stat
import subprocess
import time

import numpy as np

import ghcheck
from ghcheck import check



def program_folder(s, name, entries=ghcheck.PROGRAM_ENTRIES):
    return ghcheck.program_folder(s("program-" + name), entries)


def app_run(s, name, steps, *args, extra_env=None, entries=ghcheck.PROGRAM_ENTRIES, start_answers=None):
    folder = program_folder(s, name, entries)
    env = dict(os.environ, XDG_DATA_HOME=s(name + "-xdg"), **(extra_env or {}))
    answers = ["--modal", start_answers] if start_answers else []
    result = ghcheck.run("app-run", "--data", folder, *answers, "--steps", "; ".join(steps), "--", *args,
                         text=True, timeout=120, env=env)
    ghcheck.succeeded(result, "app-run " + name)
    return result.stdout


def printed(out, step):
    return [lines for text, lines in ghcheck.step_blocks(out) if text == step]


def window_bounds(lines):
    return [tuple(map(int, m.group(1).split(","))) for m in (re.search(r" bounds=(\S+) ", l) for l in lines) if m]


def panel_size(lines):
    for line in lines:
        m = re.match(r"component framePanel .* bounds=-?\d+,-?\d+,(\d+),(\d+)", line)
        if m:
            return int(m.group(1)), int(m.group(2))
    return None


def grid(n, columns, rows, w, h):
    cw, ch = w // columns, h // rows
    return [(cw * (k % columns), ch * (k // columns), cw, ch) for k in range(n)]


def cascade(n, w, h):
    d = 20 * (min(n, 10) - 1)
    out, e = [], 0
    for _ in range(n):
        out.append((e, e, w - d, h - d))
        e = e + 20 if e + 20 <= d else 0
    return out


def matrix(n, w, h):
    chosen = None
    for r in range(n, 0, -1):
        c = math.ceil(n / r)
        if (w * r) / (h * c) >= 1.0:
            chosen = (c, r)
        else:
            if chosen is None:
                chosen = (1, n)
            break
    return grid(n, chosen[0], chosen[1], w, h)


def controls(lines):
    return {int(m.group(1)): m.group(2)
            for m in (re.fullmatch(r"control (\d+) enabled=\S+ visible=(\S+)", l) for l in lines) if m}


def counters(lines):
    return dict(l.split("=", 1) for l in lines if "=" in l)


with ghcheck.scratch() as s:
    ghcheck.convert("-size", "8x6", "xc:#336699", s("a.png"))
    ghcheck.convert("-size", "10x8", "xc:red", s("b.png"))
    ghcheck.convert("-size", "12x9", "xc:yellow", s("c.png"))
    ghcheck.convert("-size", "4x2", "xc:lime", "BMP3:" + s("d.bmp"))
    with open(s("d.bmp"), "rb") as f:
        dib = f.read()[14:]  # a DIB is a bitmap file without its file header
    with open(s("d.dib"), "wb") as f:
        f.write(dib)

    # --- the zoom display, the zooms typed into the box ---
    def typed(text):
        return [f"key {c}" for c in text] + ["key return", "print zoom"]

    steps = ["focus zoomComboBox"]
    for text in ("150", "123", "100", "10", "2000", "abc"):
        steps += typed(text)
    out = app_run(s, "zoom", steps + ["trackbar 54", "print zoom"], s("a.png"))
    zooms = [lines[0] if lines else "" for lines in printed(out, "print zoom")]
    fixed = [10, 25, 33, 50, 66, 75, 100, 150, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1200, 1600, 2000]

    def shown(zoom):
        """The box's text, its item count and the track bar's position for a
        zoom, by the rules of the zoom text and the slider."""
        p = int(zoom * 100 + 1e-9)
        if p in fixed:
            text, items = f"{p}%", 20
        elif zoom < 1.0:
            text, items = "%#2.2f%%" % (zoom * 100), 21
        elif zoom < 10.0:
            text, items = "%#3.1f%%" % (zoom * 100), 21
        else:
            text, items = f"{p}%", 21
        return f'combo="{text}" items={items} track={min(100, math.floor((math.log10(zoom) + 1) * 50 + 0.5))}'

    want = [(1.5, "150%", 59), (1.23, "123.0%", 54), (1.0, "100%", 50), (0.1, "10%", 0), (20.0, "2000%", 100),
            (20.0, "abc", 100), (10 ** (54 / 50 - 1), "120.2%", 54)]
    check(len(zooms) == len(want), f"seven zoom dumps: {out[-400:]}")
    for dump, (zoom, text, track) in zip(zooms, want):
        m = re.match(r"zoom (\S+) ", dump)
        check(m and abs(float(m.group(1)) - zoom) < 1e-6, f"zoom {zoom} after {text}: {dump}")
        if text == "abc":
            check('combo="abc" items=20 track=100' in dump, f"a text that is no number changes nothing: {dump}")
        else:
            check(shown(zoom) in dump and f'"{text}"' in dump and f"track={track}" in dump,
                  f"zoom display {text}: {dump} (expected {shown(zoom)})")

    # --- the arrangements of three windows ---
    out = app_run(s, "arrange", ["print tree bounds", "menu CascadeFramesMI", "print windows",
                                 "menu TileFramesHorzMI", "print windows", "menu TileFramesVertMI", "print windows",
                                 "menu TileFramesMatrixMI", "print windows"], s("a.png"), s("b.png"), s("c.png"))
    size = panel_size(next(iter(printed(out, "print tree bounds")), []))
    shown = [window_bounds(lines) for lines in printed(out, "print windows")]
    if check(size and len(shown) == 4, f"the panel's size and four window dumps: {size} {out[-400:]}"):
        w, h = size
        for what, got, expected in zip(("cascade", "side by side", "stacked", "matrix"), shown,
                                       (cascade(3, w, h), grid(3, 3, 1, w, h), grid(3, 1, 3, w, h),
                                        matrix(3, w, h))):
            check(got == expected, f"{what} in {w}x{h}: {got} != {expected}")

    # --- the tool-window switches, twice each, around an activation ---
    switches = [("ToolParamsMI", 33), ("BrushTwMI", 34), ("EffectBrowserTwMI", 37), ("PicBrowserTwMI", 38),
                ("ObjectManagerTwMI", 35)]
    steps = ["print controls"]
    for item, _ in switches:
        steps += [f"menu {item}", "activate 0", "activate 1", "print controls", f"menu {item}", "print controls"]
    steps += ["print counters", "print core", "menu AdaptWindowSizeMI", "print core", "menu AdaptWindowSizeMI",
              "print core"]
    out = app_run(s, "switches", steps, s("a.png"), s("b.png"))
    states = [controls(lines) for lines in printed(out, "print controls")]
    if check(len(states) == 1 + 2 * len(switches), f"the control dumps: {out[-400:]}"):
        for i, (item, cid) in enumerate(switches):
            before, toggled, back = states[2 * i].get(cid), states[2 * i + 1].get(cid), states[2 * i + 2].get(cid)
            check(before in ("0", "1") and toggled == ("1" if before == "0" else "0") and back == before,
                  f"{item} toggles ControlID {cid} and back across an activation: {before} {toggled} {back}")
    counted = counters(next(iter(printed(out, "print counters")), []))
    for name in ("EffectBrowserOpened", "PicBrowserOpened"):
        check(counted.get(name) in (None, "1") and (name != "EffectBrowserOpened" or counted.get(name) == "1"),
              f"{name} counted once at most, the effect browser's once: {counted.get(name)}")
    cores = [lines[0] if lines else "" for lines in printed(out, "print core")]
    flags = [re.search(r"adaptWindowSize=(\d)", c).group(1) if "adaptWindowSize=" in c else "" for c in cores]
    check(len(flags) == 3 and flags[0] != flags[1] and flags[0] == flags[2] and flags[0] in "01",
          f"the adapt-window switch flips and flips back: {cores}")

    # --- drops and layer visibility ---
    out = app_run(s, "drops", [
        "print controls", f"droplayer 0 dib {s('d.dib')} 4,3", "print windows", "print layerstate 0",
        "print controls", f"droppicture 1 dib {s('d.dib')}", "print windows", "print layerstate 1",
        "visible 1 0 0", "print layerstate 1", "droplayer 9 dib x 1,1"], s("a.png"), s("b.png"))
    parts = printed(out, "print layerstate 0")
    check(parts and parts[0] == ["layerstate 0 0 0 8 6 visible=1 active=0", "layerstate 1 2 2 4 2 visible=1 active=1"],
          f"a DIB dropped at 4,3 is the top, active layer at 2,2: {parts}")
    wins = printed(out, "print windows")
    check(wins and re.search(r"window 0 active=1 .*layers=2", "\n".join(wins[0])),
          f"the window dropped on becomes active: {wins[:1]}")
    shown = [controls(lines) for lines in printed(out, "print controls")]
    check(len(shown) == 2 and shown[1].get(35) == "1", f"the object manager opens by itself (35 visible): "
          f"{[c.get(35) for c in shown]}")
    parts = printed(out, "print layerstate 1")
    check(len(parts) == 2 and parts[0] == ["layerstate 0 0 0 10 8 visible=1 active=0",
                                           "layerstate 1 3 3 4 2 visible=1 active=1"],
          f"a DIB dropped on the 10x8 picture lands centred at 3,3: {parts[:1]}")
    check(len(parts) == 2 and parts[1][1:] == ["layerstate 1 3 3 4 2 visible=1 active=1"]
          and parts[1][0].endswith("visible=0 active=0"), f"the hidden background shows hidden: {parts[1:]}")
    check("bad step: droplayer 9 dib x 1,1" in out, "a drop on a window that does not exist is a bad step")

    # --- the program's own layer block: never on the active window or picture ---
    ghcheck.write_pam(s("bg.pam"), np.full((6, 8, 4), 200, dtype=np.uint8))
    ghcheck.write_pam(s("obj.pam"), np.full((3, 5, 4), 90, dtype=np.uint8))
    ghcheck.output("picture-from", s("bg.pam"), s("obj.pam") + "@3,2", "--active", 1, s("obj.rec"))
    ghcheck.output("clip-copy", s("obj.rec"), s("obj.blk"))
    block = s("obj.blk")
    out = app_run(s, "private", [
        f"droplayer 1 layer {block} 5,5", "print layerstate 1", f"droppicture 1 layer {block}", "print layerstate 1",
        f"droplayer 0 layer {block} 4,3", "print windows", "print layerstate 0", f"droppicture 0 layer {block}",
        "print layerstate 0", f"droppicture 1 layer {block}", "print windows", "print layerstate 1",
        "modal press Nein", "modal press Nein"],
        s("a.png"), s("b.png"))
    states = printed(out, "print layerstate 1")
    check(len(states) == 3 and states[0] == states[1] == ["layerstate 0 0 0 10 8 visible=1 active=0"],
          f"the active window and picture take no block: {states[:2]}")
    check(len(states) == 3 and states[2][1:] == ["layerstate 1 2 2 5 3 visible=1 active=1"],
          f"the block dropped on the other picture lands centred: {states[2:]}")
    states = printed(out, "print layerstate 0")
    check(len(states) == 2 and states[0] == ["layerstate 0 0 0 8 6 visible=1 active=0",
                                             "layerstate 1 2 2 5 3 visible=1 active=1"] and states[1] == states[0],
          f"the block dropped at 4,3 on the other window is its top layer at 2,2, and nothing more once it is "
          f"active: {states}")
    wins = printed(out, "print windows")
    check(len(wins) == 2 and re.search(r"window 0 active=1 .*layers=2", "\n".join(wins[0]))
          and re.search(r"window 1 active=1 .*layers=2", "\n".join(wins[1])),
          f"the window that takes the block becomes active: {wins}")

    # --- the promotion panel after the last window, unless the user hid it ---
    def promotion(lines):
        m = [re.search(r"visible=(\d)", l).group(1) for l in lines if l.startswith("component promotionDlg ")]
        return m[0] if m else "none"

    for hidden in (False, True):
        name = "promo-hidden" if hidden else "promo"
        if hidden:
            os.makedirs(s("program-" + name), exist_ok=True)
            with open(os.path.join(s("program-" + name), "glimmerhaus.ini"), "w") as f:
                f.write("[Statistics]\nHidePromoDlg=1\n")
        out = app_run(s, name, ["print tree", f"drop {s('a.png')}", "print windows", "print tree",
                                f"drop {s('b.png')}", "closewin 0", "print tree", "closewin 0", "print windows",
                                "print tree"])
        shown = [promotion(lines) for lines in printed(out, "print tree")]
        wins = printed(out, "print windows")
        check(len(wins) == 2 and wins[0][:1] == ["windows 1"] and wins[1][:1] == ["windows 0"],
              f"{name}: the dropped pictures open and close: {wins}")
        want = ["none"] * 4 if hidden else ["1", "0", "0", "1"]
        check(shown == want, f"{name}: the promotion panel on the empty desktop, hidden behind a window, still "
                             f"hidden after the first of two closes, shown after the last: {shown} != {want}")

    # --- a forwarded open while an effect runs, and the effect ended by leaving its window ---
    with open(s("open.rec"), "wb") as f:
        name = s("c.png").encode()
        f.write(name + b"\0" * (260 - len(name)))
    out = app_run(s, "refusal", ["effect 5", "print session", f"copydata 1 {s('open.rec')}", "print windows",
                                 "print session", "activate 0", "print session", "activate 1", "print session"],
                  s("a.png"), s("b.png"))
    sessions = [lines[0] if lines else "" for lines in printed(out, "print session")]
    started = re.match(r"session 6 effect=5 ", sessions[0] if sessions else "")
    check(started and len(sessions) == 4 and sessions[1] == sessions[0],
          f"the effect session runs on the active picture before and after the refused open: {sessions[:2]}")
    asked = re.findall(r'^modal: \S+ "(.*)" buttons=(\S+) icon=(\S+)$', out, re.M)
    check(asked == [("Um weitere Bilder öffnen zu können muss erst der Modus 'Effekt anwenden' beendet werden!",
                     "OK", "stop")], f"the refusal names the effect session, with OK and the error icon: {asked}")
    wins = printed(out, "print windows")
    check(wins and wins[0][0] == "windows 2" and "c.png" not in "\n".join(wins[0]),
          f"the refused open opens nothing: {wins}")
    check(sessions[2:] == ["session 4", "session 4"],
          f"leaving the window and coming back finds its effect session ended down to the picture's own: "
          f"{sessions[2:]}")

    # --- the online services, their overview and the upgrade offer ---
    folder = s("program-links")
    os.makedirs(folder)
    with open(os.path.join(ghcheck.APP_FOLDER, "Install.cfg")) as f:
        cfg = f.read()
    cfg = cfg.replace("Service1Link=\n", "Service1Link=https://dienste.example/eins?a=1\n", 1)
    cfg = cfg.replace("Service3Link=\n", f"Service3Link={s('opener')}\n", 1)
    cfg = cfg.replace("MenuItemName=\n", "MenuItemName=Online-Upgrade...\n", 1)
    with open(os.path.join(folder, "Install.cfg"), "w") as f:
        f.write(cfg)
    opened, launched, bridge = s("opened.log"), s("launched.log"), s("bridge.log")
    with open(s("opener"), "w") as f:
        f.write(f'#!/bin/sh\necho "$@" >> "{opened}"\n')
    with open(os.path.join(folder, "Fendaro"), "w") as f:
        # exec: the launcher is the started process itself, as the offer expects.
        f.write(f'#!/bin/sh\nexec "{ghcheck.GHTOOL}" fendaro-record --clear >> "{launched}"\n')
    for script in (s("opener"), os.path.join(folder, "Fendaro")):
        os.chmod(script, os.stat(script).st_mode | stat.S_IXUSR)
    # The check holds the offer's record too, so that it outlives the offer
    # for the launcher to read.
    holder = subprocess.Popen([ghcheck.GHTOOL, "shm-hold", "Glimmerhaus-Fendaro", "1032", "", "600"],
                              stdout=subprocess.PIPE, text=True)
    try:
        check(holder.stdout.readline().strip() == "created=1", "the check made the offer's record")
        out = app_run(s, "links", ["menu Service1MI", "menu Service2MI", "menu Service3MI", "menu ServicesOverviewMI",
                                   "menu FendaroMI", "print handle"],
                      extra_env={"GLIMMERHAUS_SHELL_OPEN": s("opener"), "GLIMMERHAUS_BRIDGE_LOG": bridge},
                      entries=tuple(e for e in ghcheck.PROGRAM_ENTRIES if e != "Install.cfg"))
        deadline = time.monotonic() + 60
        while not os.path.exists(launched) and time.monotonic() < deadline:
            time.sleep(0.05)
        time.sleep(0.2)
    finally:
        holder.kill()
        holder.wait()

    def lines_of(path):
        return open(path).read().splitlines() if os.path.exists(path) else []

    check(lines_of(opened) == ["https://dienste.example/eins?a=1"],
          f"only the first service's web address reaches the shell opener: {lines_of(opened)}")
    check("overview" in lines_of(bridge), f"the overview item reaches the bridge: {lines_of(bridge)}")
    handle = re.search(r"^handle (\S+)", out, re.M)
    got = lines_of(launched)
    check(handle and len(got) == 1 and re.fullmatch(r"path=\S+ window=(\S+) kind=0", got[0]) and
          int(re.fullmatch(r"path=\S+ window=(\S+) kind=0", got[0]).group(1), 16) == int(handle.group(1), 16),
          f"the upgrade item hands kind 0 and the main window to Fendaro: {got} ({handle and handle.group(0)})")

    # --- answers for the start's own question, the update reminder ---
    for answer in ("press Nein", None):
        name = "reminder-" + ("answered" if answer else "default")
        folder = s("program-" + name)
        os.makedirs(folder)
        with open(os.path.join(folder, "glimmerhaus.ini"), "w") as f:
            f.write("[Statistics]\nLastUpdateDate=1\nHidePromoDlg=1\n")
        out = app_run(s, name, ["print windows"], start_answers=answer)
        asked = re.findall(r'^modal: GcMessageDlg ".*seit 30 Tagen nicht aktualisiert.*" buttons=(\S+)', out, re.M)
        check(asked == ["Aktualisieren|Nein"], f"{name}: the start asks about the update: {asked}")
        defaulted = "asked: Formular GcMessageDlg -> mrCancel" in out
        check(defaulted == (answer is None), f"{name}: the question takes the answer given for the start, or "
                                            f"else its default: {out[-300:]}")

    # --- closing a modified picture, and closing for an update ---
    out = app_run(s, "close", [
        f"droplayer 0 dib {s('d.dib')} 4,3", "modal press Abbrechen", "closewin 0", "print windows",
        "modal press Nein", "closewin 0", "print windows"], s("a.png"), s("b.png"))
    asked = re.findall(r'modal: \S+ "(Änderungen an a\.png speichern\?)" buttons=(\S+)', out)
    check(len(asked) == 2 and all(b == "Ja|Nein|Abbrechen" for _, b in asked),
          f"closing a modified picture asks with Ja, Nein and Abbrechen: {asked}")
    wins = printed(out, "print windows")
    check(len(wins) == 2 and wins[0][0] == "windows 2" and wins[1][0] == "windows 1",
          f"Abbrechen keeps the window, Nein closes it: {[w[:1] for w in wins]}")
    check("closewin close=0" in out and "closewin close=1" in out, "closewin reports refused, then done")

    out = app_run(s, "update", [f"droplayer 0 dib {s('d.dib')} 4,3", "modal press Nein", "closeforupdate"],
                  s("a.png"))
    asked = re.findall(r'modal: \S+ "Änderungen an a\.png speichern\?" buttons=(\S+)', out)
    check(asked == ["Ja|Nein"], f"closing for an update asks with Ja and Nein only: {asked} {out[-300:]}")
    check(out.rstrip().endswith("exit=0"), f"the close for an update ends with exit=0: {out[-200:]}")

ghcheck.finish()
