"""ghtool app-run over what the user sees of the program's boxes and forms:
every kind of message box (button sets by icons, with and without help, a
short and a long text), of the skinned message dialog and the one-line edit
dialog, and every form the
menus, the warp button and an effect open, each with every control inside
its window's client area and no control character in a caption; the New
dialog's OK button by its caption; the titles of the four docked tool
windows; the promotion panel's close button; the wallpaper copy that leaves
the picture modified; and Beenden, cancelled at the second picture, closing
none of them."""
import os
import re

import ghcheck
from ghcheck import check

# The menu items that open a form, in the order the menus show them.
FORM_ITEMS = ("FileNewItem", "FileOpenItem", "FileSaveAsItem", "JPEGWizardItem", "PicMergeItem", "FileCaptureItem",
              "BatchItem", "PrintItem", "LayoutPrintItem", "PrefsItem", "PicRotateItem", "PicResizeItem",
              "PageSizeItem", "HistogramItem", "PicInfoItem", "MaskLoadItem", "HelpAboutItem")


def app_run(s, name, steps, *args):
    folder = ghcheck.program_folder(s("program-" + name), ghcheck.PROGRAM_ENTRIES + ("KVNFCHost.dll",))
    env = dict(os.environ, XDG_DATA_HOME=s(name + "-xdg"))
    result = ghcheck.run("app-run", "--data", folder, "--steps", "; ".join(steps), "--", *args, text=True,
                         timeout=200, env=env)
    ghcheck.succeeded(result, "app-run " + name)
    return result.stdout


def audits(out):
    """(class, caption, verdict) of every audited window."""
    return re.findall(r'^audit (\S+) "((?:[^"\\]|\\.)*)": (.*)$', out, re.M)


def printed(out, step):
    return [lines for text, lines in ghcheck.step_blocks(out) if text == step]


with ghcheck.scratch() as s:
    ghcheck.convert("-size", "120x80", "gradient:red-blue", s("a.png"))
    ghcheck.convert("-size", "90x60", "gradient:green-yellow", s("b.png"))

    # --- every message box and skinned message dialog ---
    out = app_run(s, "boxes", ["audit-boxes"])
    boxes = audits(out)
    # 7 button sets x 5 icons x help or not x 2 texts, and 4 x 2 x 2 x 2 dialogs.
    kinds = re.findall(r"^(box|dialog|edit)\b", out, re.M)
    check(kinds.count("box") == 140 and kinds.count("dialog") == 32 and kinds.count("edit") == 1,
          f"every kind shown: {len(kinds)}")
    check(len(boxes) >= 173 and any(cls == "TEditDlg" for cls, _, _ in boxes), f"every box audited: {len(boxes)}")
    bad = [b for b in boxes if b[2] != "ok"]
    check(not bad, f"boxes with a control outside or a broken caption: {bad[:5]}")
    check(all(b[1] for b in boxes), "every box has a caption")

    # --- every form the menus, the warp button and an effect's question open ---
    steps = ["audit on"] + [f"menu {item}" for item in FORM_ITEMS] + ["button warpButton", "effect 1", "close-effect"]
    out = app_run(s, "forms", steps, s("a.png"))
    forms = audits(out)
    seen = {cls for cls, _, _ in forms}
    for cls in ("TNewDialog", "TForm", "TJPEGWizard", "TPrefsDialog", "TPicInfoDialog", "TAboutBox", "TSizeDialog",
                "TRotateDialog", "TPageSizeDialog", "THistogrammDialog", "StandInWarpForm", "TNotFixedDialog"):
        check(cls in seen, f"{cls} was shown: {sorted(seen)}")
    bad = [f for f in forms if f[2] != "ok"]
    check(not bad, f"forms with a control outside or a broken caption: {bad}")

    # --- the New dialog's OK, the docked tool windows' titles ---
    out = app_run(s, "new", ["modal press OK", "menu FileNewItem", "print windows", "print tree"])
    buttons = re.findall(r'^modal: TNewDialog .*', out, re.M)
    check(buttons, f"the New dialog was shown: {out[-400:]}")
    wins = printed(out, "print windows")
    check(wins and wins[0][0] == "windows 1", f"OK of the New dialog makes a picture: {wins}")
    tree = "\n".join(printed(out, "print tree")[0]) if printed(out, "print tree") else ""
    for member, title in (("objectManagerForm", "Objektmanager"), ("brushForm", "Pinsel"),
                          ("picBrowserForm", "Bilder"), ("effectBrowserForm", "Effekt-Browser")):
        check(re.search(rf'^component {member} GcForm .*text="{title}"', tree, re.M),
              f"{member} is titled {title}: {[l for l in tree.splitlines() if member in l]}")

    # --- the promotion panel's close button ---
    out = app_run(s, "promo", ["print tree", "promo-close", "wait 100", "print tree", "shot " + s("promo.ppm")])
    trees = printed(out, "print tree")
    shown = [re.search(r"^component promotionDlg \S+ .*visible=(\d)", "\n".join(t), re.M) for t in trees]
    check(len(shown) == 2 and shown[0] and shown[0].group(1) == "1" and shown[1] and shown[1].group(1) == "0",
          f"the close button hides the promotion panel: {[m and m.group(0) for m in shown]}")
    screen = ghcheck.read_pnm(s("promo.ppm"))
    # Where the panel was, its grey margin (189, 194, 200) is gone.
    middle = screen[screen.shape[0] // 2 - 200, screen.shape[1] // 2 + 300][:3]
    check(list(middle) != [189, 194, 200], f"the panel's place is drawn anew: {list(middle)}")

    # --- the wallpaper copy leaves the picture as it was ---
    out = app_run(s, "wallpaper", ["menu Pic90LeftItem", "menu PicWallpaperCenter", "print windows",
                                   "modal press Abbrechen", "closewin 0", "print windows", "modal press Nein"],
                  s("a.png"))
    wins = printed(out, "print windows")
    check(len(wins) == 2 and " modified=1 " in wins[0][1] and f'file="{s("a.png")}"' in wins[0][1],
          f"after the wallpaper the picture is still modified and named as before: {wins}")
    check(re.search(r'^modal: \S+ "Änderungen an a\.png speichern\?"', out, re.M),
          f"closing the picture asks: {out[-400:]}")
    check(len(wins) == 2 and wins[1][0] == "windows 1", f"its Abbrechen keeps the window: {wins}")
    bmps = [n for root, _, names in os.walk(s("wallpaper-xdg")) for n in names if n.endswith(".bmp")]
    check(len(bmps) == 1, f"the wallpaper was written: {bmps}")

    # --- Beenden asks for every picture before it closes any ---
    # b.png, opened last, is asked first (and has nothing to ask); a.png,
    # modified, is cancelled: both stay open.
    out = app_run(s, "exit", ["activate 0", "menu Pic90LeftItem", "activate 1", "modal press Abbrechen",
                              "menu FileExitItem", "print windows", "modal press Nein"], s("a.png"), s("b.png"))
    wins = printed(out, "print windows")
    check(wins and wins[0][0] == "windows 2", f"a cancelled Beenden closes no picture: {wins}")
    check(out.rstrip().endswith("exit=0"), f"the run ends with its close: {out[-300:]}")

ghcheck.finish()
