"""ghtool core-start, core-title, core-effect and console-lines: the services
made and deleted in their orders, the stale-file sweep, every failure rolled
back in reverse without a message, a brush library missing or of 23 records
ending the start with its message, the start counter in the settings file;
the program titles; the core's effect edge cases with brightness and
contrast; the console's line numbers; and the shipped Install.cfg, read by
Python's configparser, holding every key of the table, empty but for the
schedule that keeps upgrade offers off."""
import configparser
import os
import struct

import ghcheck
from ghcheck import check

BUILD = os.path.dirname(os.path.dirname(os.path.abspath(ghcheck.GHTOOL)))
APP = os.path.join(BUILD, "app")
SERVICES = ["MemSrv", "SessionSrv", "UserLogSrv", "BrushSrv", "EffectSrv", "PresetSrv", "LoaderSrv", "SkinSrv",
            "ToolModeSrv", "Bridge"]
SHUTDOWN = ["ToolModeSrv", "SkinSrv", "LoaderSrv", "PresetSrv", "EffectSrv", "BrushSrv", "UserLogSrv",
            "SessionSrv", "Bridge", "MemSrv"]


def made(names):
    out = []
    for n in names:
        out.append("create " + n)
        if n == "PresetSrv":
            out.append("stale-files")
    return out


def program_folder(root, name, brushes=True):
    folder = os.path.join(root, name)
    os.mkdir(folder)
    for entry in ["skins", "fx", "gradients", "Install.cfg", "Bridge.dll"] + (["Brushes"] if brushes else []):
        os.symlink(os.path.join(APP, entry), os.path.join(folder, entry))
    return folder


def start(env, *args):
    return ghcheck.output("core-start", *args, env=env).splitlines()


def records(data):
    out, at = [], 0
    while at + 204 <= len(data):
        side = struct.unpack_from("<i", data, at + 200)[0]
        end = at + 204 + side * side
        if side < 1 or end > len(data):
            break
        out.append(data[at:end])
        at = end
    return out


with ghcheck.scratch(prefix="gh-check-core-") as s:
    env = dict(os.environ, TMPDIR=str(s))
    folder = program_folder(str(s), "prog")
    tmp = os.path.join(str(s), f"glimmerhaus-{os.geteuid()}")
    os.makedirs(tmp, exist_ok=True)
    stale = os.path.join(tmp, "~glimmerhaus0000000001.tmp")
    with open(stale, "wb") as f:
        f.write(b"left over")

    lines = start(env, "--data", folder)
    expected = made(SERVICES) + ["init=1", "startcount=1"] + ["delete " + n for n in SHUTDOWN]
    check(lines == expected, f"core-start: {lines}")
    check(not os.path.exists(stale), "the leftover temporary file is still there")
    lines = start(env, "--data", folder)
    check("startcount=2" in lines, f"second start: {lines}")
    ini = configparser.ConfigParser()
    ini.read(os.path.join(folder, "glimmerhaus.ini"))
    check(ini.get("Statistics", "StartCount", fallback=None) == "2", "StartCount is not 2 in the settings file")

    for i, name in enumerate(SERVICES):
        lines = start(env, "--data", folder, "--fail", name)
        before = SERVICES[:i + 1] if name == "Bridge" else SERVICES[:i]
        expected = made(before) + ["delete " + n for n in reversed(before)] + ["init=0", "startcount=2"]
        check(lines == expected, f"--fail {name}: {lines}")

    library = open(os.path.join(APP, "Brushes", "brshs.dat"), "rb").read()
    check(len(records(library)) >= 24, "the shipped library holds fewer than 24 records")
    short = program_folder(str(s), "short", brushes=False)
    os.mkdir(os.path.join(short, "Brushes"))
    with open(os.path.join(short, "Brushes", "brshs.dat"), "wb") as f:
        f.write(b"".join(records(library)[:23]))
    for where in (program_folder(str(s), "none", brushes=False), short):
        lines = start(env, "--data", where)
        check(lines == made(SERVICES[:4]) + ["message Brushes\\brshs.dat nicht gefunden!"] +
              ["delete " + n for n in reversed(SERVICES[:4])] + ["init=0", "startcount=0"],
              f"{os.path.basename(where)}: {lines}")

    for version, full, alone in (("6.0.0.1", "Kavro Glimmerhaus 6", "Glimmerhaus 6"),
                                 ("6.1.0.0", "Kavro Glimmerhaus 6.1", "Glimmerhaus 6.1"),
                                 ("10.0.0.0", "Kavro Glimmerhaus 10", "Glimmerhaus 10")):
        major = version.split(".")[0]
        lines = ghcheck.output("core-title", "--version", version).splitlines()
        check(lines == ["title 0 0 Glimmerhaus", f"title 0 1 {alone}", "title 1 0 Kavro Glimmerhaus",
                        f"title 1 1 {full}", f"ipc Kavro {major}", f"format 50449 {full} weiterempfehlen"],
              f"core-title {version}: {lines}")

    for n, start_at, tail, want in ((1, 0, 1, ["[0000] t"]), (17, 0, 1, ["[0010] t"]),
                                    (4097, 0, 2, ["[0fff] t", "[1000] t"]), (2, 65535, 2, ["[ffff] t", "[10000] t"])):
        lines = ghcheck.output("console-lines", n, "t", "--from", start_at, "--tail", tail).splitlines()
        check(lines == want, f"console-lines {n} from {start_at}: {lines}")

    cfg = configparser.ConfigParser(interpolation=None)
    cfg.optionxform = str
    cfg.read(os.path.join(APP, "Install.cfg"))
    table = {"Web": ["UpdateUrl", "ProgName", "NewsFeedURL", "OnlineWorkshops"] + [f"Service{n}Link" for n in range(1, 8)],
             "Install": ["InstallDate"],
             "Upgrade": ["MenuItemName"], "MoreOptionsMenu": ["MenuName"],
             "RecommendationDlg": ["WebRecommendationLink", "DialogText", "MailSubject", "MailBodyPath"],
             "UpdateCheck": ["UpgradeDelay", "StartFrequency", "EndFrequency"],
             "EmbeddedPromotionDlg": ["Service1Link", "Service2Link", "Service3Link", "ManualLink"]}
    check({sec: list(cfg[sec]) for sec in cfg.sections()} == table, f"Install.cfg keys: {cfg.sections()}")
    # No upgrades are offered unless a user's Install.cfg asks for them.
    check(dict(cfg["UpdateCheck"]) == {"UpgradeDelay": "-1", "StartFrequency": "0", "EndFrequency": "0"},
          f"Install.cfg [UpdateCheck]: {dict(cfg['UpdateCheck'])}")
    check(all(v == "" for sec in cfg.sections() if sec != "UpdateCheck" for v in cfg[sec].values()),
          "Install.cfg holds a value")

    # The effect edge cases on a background with one object.
    bg, obj, rec = (os.path.join(str(s), n) for n in ("bg.ppm", "obj.ppm", "pic.rec"))
    ghcheck.tool("convert-im6.q16", "-size", "8x6", "xc:rgb(100,150,200)", "-depth", "8", bg)
    ghcheck.tool("convert-im6.q16", "-size", "3x3", "xc:rgb(10,20,30)", "-depth", "8", obj)
    ghcheck.output("picture-from", bg, obj + "@1,1", rec)

    def effect(steps):
        return ghcheck.output("core-effect", rec, "--steps", steps, env=env).splitlines()

    lines = effect("layer 1; start 5 6; info; end 1; layer 0; start 5 6; info")
    check(lines[:3] == ["button 11", "panel 11", "start=1 tool=11 paint=0"], f"lasso on the object: {lines}")
    check(lines[-4:-1] == ["button 5", "panel 5", "start=1 tool=5 paint=0"], f"lasso on the background: {lines}")
    lines = effect("start 11 6; set Brightness=20; start 11 6; info; answer yes; start 11 6 0; info")
    infos = [l for l in lines if l.startswith("session=")]
    check("Brightness=20" in infos[0], f"the open session was not kept: {lines}")
    check("asked=1" not in lines and "Brightness=20" not in infos[1], f"the preset did not restart it: {lines}")
    lines = effect("start 5 6; end 2; info")
    check(lines[-3:] == ["asked=0", "end=1", "session=none effect=none paint=0 last=6 saved=0 params="],
          f"neutral discard: {lines}")
    lines = effect("start 11 6; mask; answer no; end 2 offer")
    check(lines[-3:] == ["asked=1", "variant=painted box=1", "end=1"], f"painted question: {lines}")
    lines = effect("start 5 6; set Brightness=20; answer cancel; end 2; info; answer cancel; start 11 7; info")
    check(lines[3:6] == ["asked=1", "variant=plain box=0", "end=0"] and lines[6].startswith("session=6 effect=6"),
          f"cancel keeps the session: {lines}")
    check("start=0 tool=11 paint=0" in lines and lines[-1] == lines[6], f"a new session opened: {lines}")
    lines = effect("tool 11; tool 11; tool! 11")
    check(lines == ["button 11", "panel 11", "tool current=11 active=0", "tool current=11 active=0", "button 11",
                    "panel 11", "tool current=11 active=0"], f"selectToolMode: {lines}")

ghcheck.finish()
