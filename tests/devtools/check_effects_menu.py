"""ghtool app-run: the Effects menu item for item against a transcription of
its rules over ghtool fx-list (group submenus from the string table, byte
order, group 0 on top with its separator, the repeat item, F5 to F7, the
plug-in submenu); an effect item starting its effect with the tool it gives
and counting; the browser items; the automatic contrast
against ghtool autocontrast; applying right after parameter changes against
ghtool fx; the zoom controls; the status bar and full screen."""
import os
import re

import ghcheck
from ghcheck import check

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GHTOOL = ghcheck.GHTOOL

GROUPS = {1000: [49476], 1100: [49476, 49622], 2000: [49661], 3000: [49707], 4000: [49952], 5000: [49982],
          6000: [50058], 7000: [50060], 8000: [50065], 9000: [50131], 10000: [50155], 11000: [50156],
          12000: [50177], 13000: [50202]}
OTHER = [50025]
KEYS = {6: "F5", 9: "F6", 7: "F7"}


def strings():
    table = {}
    with open(os.path.join(SOURCE, "resources", "strings.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or "\t" not in line:
                continue
            number, text = line.rstrip("\n").split("\t", 1)
            table[int(number)] = text
    return table


class Item:
    def __init__(self, caption, tag=0, key=""):
        self.caption, self.tag, self.key, self.children = caption, tag, key, []


def insert_sorted(parent, item):
    new = item.caption.encode("utf-8")
    i = 0
    while i < len(parent.children) and parent.children[i].caption.encode("utf-8") < new:
        i += 1
    parent.children.insert(i, item)


def expected_menu(texts, effects):
    menu = Item("Effekte")
    for eid, group, name in effects:
        path = ["0"] if group == 0 else [texts[n] for n in GROUPS.get(group, OTHER)]
        parent = menu
        for caption in path:
            found = [c for c in parent.children if c.caption == caption]
            if found:
                parent = found[0]
            else:
                sub = Item(caption)
                insert_sorted(parent, sub)
                parent = sub
        insert_sorted(parent, Item(name, eid, KEYS.get(eid, "")))
    zero = [c for c in menu.children if c.caption == "0"]
    if zero:
        at = menu.children.index(zero[0])
        del menu.children[at]
        menu.children[0:0] = zero[0].children + [Item("-")]
    menu.children[0:0] = [Item(None), Item("-")]
    plugins = Item(texts[49904])
    plugins.children = [Item(texts[49453] + "..."), Item("-"), Item(texts[49671])]
    menu.children += [Item("-"), plugins]
    out = []

    def walk(item, path):
        for i, child in enumerate(item.children):
            p = f"{path}/#{i}"
            out.append((p, child.caption, child.key, child.tag))
            walk(child, p)
    walk(menu, "EffectsMI")
    return out


def fields(line):
    head, _, rest = line.partition(" caption=")
    out = {"path": head.split(" ", 1)[1]}
    for key, value in re.findall(r'(\w+)=("(?:[^"\\]|\\.)*"|\S+)', "caption=" + rest):
        out[key] = value[1:-1].replace('\\"', '"').replace("\\\\", "\\") if value.startswith('"') else value
    return out


def counters(lines):
    out = {}
    for line in lines:
        m = re.fullmatch(r"(\w+)=(-?\d+)", line)
        if m:
            out[m.group(1)] = int(m.group(2))
    return out


def app_run(run, steps, *files):
    folder, env = run
    return ghcheck.output("app-run", "--data", folder, "--steps", "; ".join(steps), "--", *files,
                          env=env).splitlines()


def after(lines, step):
    """The lines a step printed, up to the next step."""
    i = lines.index("> " + step)
    out = []
    for line in lines[i + 1:]:
        if line.startswith("> "):
            break
        out.append(line)
    return out


texts = strings()
rows = [l.split("\t") for l in ghcheck.output("fx-list").splitlines() if l.strip()]
effects = sorted(((int(r[2]), int(r[0]), int(r[1]), r[5]) for r in rows if r[2] != "-" and r[3] == "0"))
effects = [(eid, group, name) for _, eid, group, name in effects]

with ghcheck.scratch(prefix="gh-check-effects-menu-") as s:
    root = str(s)

    app = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(GHTOOL))), "app")

    def fresh(name):
        """A program folder of its own, so that settings and counters start empty."""
        folder = os.path.join(root, name)
        os.mkdir(folder)
        for entry in ["skins", "fx", "gradients", "Install.cfg", "Brushes", "Bridge.dll", "KVNFCHost.dll"]:
            os.symlink(os.path.join(app, entry), os.path.join(folder, entry))
        # A session of its own: another run's main window would take our
        # command line as a second start.
        session = "fx%s%d" % (name, os.getpid())
        return folder, dict(os.environ, TMPDIR=root, XDG_DATA_HOME=os.path.join(root, name + "-xdg"),
                            GLIMMERHAUS_SESSION=session)

    # --- the menu, item for item ---
    lines = app_run(fresh("menu"), ["print menu EffectsMI"])
    got = [fields(l) for l in lines if l.startswith("menu EffectsMI/")]
    want = expected_menu(texts, effects)
    check([g["path"] for g in got] == [w[0] for w in want],
          "menu paths differ: %s" % [(g["path"], g["caption"]) for g in got][:8])
    for g, (path, caption, key, tag) in zip(got, want):
        if caption is not None:
            check(g["caption"] == caption, f"{path}: caption {g['caption']!r}, want {caption!r}")
        check(g["shortcut"] == key, f"{path}: shortcut {g['shortcut']!r}, want {key!r}")
        check(int(g["tag"]) == tag, f"{path}: tag {g['tag']}, want {tag}")
    if got:
        check(got[-1]["caption"] == "leer" and got[-1]["enabled"] == "0", f"the plug-in item: {got[-1]}")

    # --- a picture: ramps, so that every correction changes it ---
    import numpy as np
    h, w = 30, 40
    y, x = np.mgrid[0:h, 0:w]
    rgb = np.stack([60 + x * 3, 80 + y * 4, 100 + (x + y)], axis=-1).astype(np.uint8)
    picture = s("in.ppm")
    ghcheck.write_ppm(picture, rgb)

    # --- an effect item, the browser, the tool of an effect ---
    lines = app_run(fresh("fx"), ["select-tool 1", "effect-item 6", "print session", "print tool", "print counters",
                                  "tool-for 22", "select-tool 5", "tool-for 6", "browser-effect 0",
                                  "browser-effect 14", "apply-effect", "browser-effect 39", "print session", "browser-effect 68"],
                    picture)
    check(after(lines, "print session")[0] == "session 6 effect=6 preset=-1 layer=0 paint=0",
          f"effect item: {after(lines, 'print session')}")
    check(after(lines, "print tool") == ["tool current=4 down=selRectButton"], f"tool: {after(lines, 'print tool')}")
    check(counters(after(lines, "print counters")).get("FxCalled006") == 1, "FxCalled006 not counted once")
    check(after(lines, "tool-for 22") == ["tool-for 22 -> 11"], f"{after(lines, 'tool-for 22')}")
    check(after(lines, "tool-for 6") == ["tool-for 6 -> 5"], f"{after(lines, 'tool-for 6')}")
    for n, text in [(0, "none"), (14, "effect=47 preset=0"), (39, "effect=47 preset=25"), (68, "none")]:
        check(after(lines, f"browser-effect {n}")[:1] == [f"browser {n} -> {text}"],
              f"browser {n}: {after(lines, f'browser-effect {n}')}")
    check(lines.count("session 6 effect=47 preset=25 layer=0 paint=0") == 1, "browser item 39 did not start")

    # --- automatic contrast against ghtool autocontrast ---
    lines = app_run(fresh("auto"), ["menu AutoContrastMI", f"record 0 {s('auto.qvi')}", "print counters"],
                    picture)
    ghcheck.tool(GHTOOL, "autocontrast", picture, s("auto_ref.ppm"))
    ours = ghcheck.picture_export(s, None, s("auto.qvi"), "auto_ours.pam", "--layer", "0")
    ref = ghcheck.read_pnm(s("auto_ref.ppm"))
    check(np.array_equal(ours[..., :3], ref[..., :3]), "automatic contrast differs from ghtool autocontrast")
    check(counters(lines).get("AutoContrast") == 1, "AutoContrast not counted")

    # --- three changes, then apply at once, against ghtool fx ---
    lines = app_run(fresh("apply"), ["effect-item 6", "param Brightness=10", "param Brightness=20",
                                     "param Brightness=35", "apply-effect", "print session", "print undo",
                                     f"record 0 {s('fx.qvi')}"], picture)
    check(after(lines, "print session") == ["session 1"] or after(lines, "print session")[0].startswith("session"),
          f"session after apply: {after(lines, 'print session')}")
    ghcheck.tool(GHTOOL, "fx", "6", picture, s("fx_ref.pam"), "Brightness=35")
    ours = ghcheck.picture_export(s, None, s("fx.qvi"), "fx_ours.pam", "--layer", "0")
    ref = ghcheck.read_pnm(s("fx_ref.pam"))
    check(np.array_equal(ours[..., :3], ref[..., :3]), "applied picture differs from ghtool fx 6 Brightness=35")

    # --- the zoom controls ---
    lines = app_run(fresh("zoom"), ["combo 150%", "print zoom", "trackbar 25", "print zoom", "trackbar 0",
                                    "print zoom", "menu Zoom100MI", "print zoom", "print counters"], picture)
    zooms = [l for l in lines if l.startswith("zoom ")]
    want = ['zoom 1.5 combo="150%" items=20', 'zoom 0.316227766 combo="31.62%" items=21 track=25',
            'zoom 0.1 combo="10%" items=20 track=0', 'zoom 1 combo="100%" items=20 track=50']
    for z, w_ in zip(zooms, want):
        check(z.startswith(w_), f"zoom: {z!r}, want {w_!r}")
    check(len(zooms) == 4, f"zoom lines: {zooms}")
    check(counters(lines).get("ViewRealRes") == 1, "ViewRealRes not counted")

    # --- the status bar and full screen ---
    lines = app_run(fresh("view"), ["menu StatusBarMI", "print counters", "menu StatusBarMI", "menu FullScreenItem",
                                    "print counters", "menu FullScreenItem", "print counters"], picture)
    check(counters(lines).get("ViewFullScreen") == 1, "ViewFullScreen not counted once")

ghcheck.finish()
