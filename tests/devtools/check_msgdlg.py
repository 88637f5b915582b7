"""ghtool msgdlg, showmsg and editdlg against the message-box rules written
here apart from the C++: the skinned message dialog's layout (margin 20, gap
10, 100 x 25 buttons centred in one row, a client area of at least 350 x 50,
the icon and check box places), its remembered answers in the section
"MessageDlgResult" read back with configparser (given again without showing,
asked again for a value outside 1 to 4, nothing written for id 0); the plain
message box's button sets, icons and the mapping of every platform answer;
and the edit dialog keeping 48 of 60 typed characters, umlauts counted as
characters."""
import configparser
import os

import ghcheck
from ghcheck import check

TEXT = "Möchten Sie das Original überschreiben oder eine Kopie des Bildes anlegen?"
CAPTIONS = {1: "OK", 2: "Abbrechen", 3: "Ja", 4: "Nein"}


def buttons_arg(kinds):
    return ",".join(f"{CAPTIONS[k]}:{k}" for k in kinds)


def msgdlg(*args):
    r = ghcheck.run_text("msgdlg", *args)
    if not ghcheck.succeeded(r):
        return None
    out = {"buttons": []}
    for line in r.stdout.splitlines():
        parts = line.split()
        if parts[0] == "button":
            out["buttons"].append(tuple(int(v) for v in parts[2:6]))
        elif parts[0].startswith("shown="):
            out["shown"] = int(parts[0].split("=")[1])
            out["answer"] = int(parts[1].split("=")[1])
        else:
            out[parts[0]] = tuple(int(v) for v in parts[1:])
    return out


def expected_layout(n, th, icon, checkbox):
    """The layout rule: the icon's size (or None), the text height the
    dialog measured, the number of buttons, whether there is a check box."""
    iw, ih = icon if icon else (0, 0)
    icon_w, icon_h = (iw + 20, ih + 10) if icon else (0, 0)
    row = (n + 1) * 20 + n * 100
    cw = max(350, row)
    ch = max(50, max(th, icon_h) + 3 * 10 + 25 + (23 + 10 if checkbox else 0))
    y = ch - 10 - 25
    x0 = (cw - row) // 2 + 20
    want = {
        "client": (cw, ch),
        "text": (iw + 40 if icon else 20, 10, cw - icon_w - 40, th),
        "buttons": [(x0 + 120 * i, y, 100, 25) for i in range(n)],
    }
    if icon:
        want["icon"] = (20, 10, iw, ih)
    if checkbox:
        want["checkbox"] = (20, y - 23 - 10, cw - 40, 23)
    return want


def stored(ini):
    if not os.path.exists(ini):
        return None
    parser = configparser.ConfigParser()
    parser.read(ini, encoding="utf-8")
    return dict(parser["MessageDlgResult"]) if parser.has_section("MessageDlgResult") else {}


with ghcheck.scratch() as tmp:
    # --- layout ---------------------------------------------------------------
    for kinds, ident, icon, text in [([1], 0, 0, "Kurz."), ([3, 4, 2, 1], 0, 0, TEXT), ([3, 4], 2, 1, TEXT),
                                     ([1, 2, 3], 1, 1, "Kurz."), ([1, 2], 3, 5, TEXT)]:
        got = msgdlg(text, "--buttons", buttons_arg(kinds), "--id", ident, "--icon", icon)
        if got is None:
            continue
        th = got["text"][3]
        want = expected_layout(len(kinds), th, got.get("icon", (0, 0, 0, 0))[2:] if icon == 1 else None, ident != 0)
        check(icon != 1 or got.get("icon", (0, 0, 0, 0))[2:] == (32, 32), f"icon {got.get('icon')}: not 32 x 32")
        for key in ("client", "text", "icon", "checkbox", "buttons"):
            check(got.get(key) == want.get(key), f"{kinds} id {ident} icon {icon}: {key} {got.get(key)}, want {want.get(key)}")
    # The Part's figures themselves.
    one = msgdlg("Kurz.", "--buttons", "OK:1")
    four = msgdlg("Kurz.", "--buttons", buttons_arg([1, 2, 3, 4]))
    if one and four:
        check(one["client"][0] == 350 and one["buttons"][0][0] == 125, f"one button: {one}")
        check(four["client"][0] == 500 and [b[0] for b in four["buttons"]] == [20, 140, 260, 380], f"four: {four}")
        check(one["client"][1] == max(50, one["text"][3] + 55), f"short text without icon and box: {one}")

    # --- remembered answers -----------------------------------------------------
    ini = tmp("glimmerhaus.ini")
    yes_no = buttons_arg([3, 4])
    r = msgdlg(TEXT, "--buttons", yes_no, "--id", 2, "--icon", 1, "--ini", ini, "--tick", "--answer", 3)
    check(r and (r["shown"], r["answer"]) == (1, 3), f"ticked Yes: {r}")
    check(stored(ini) == {"2": "3"}, f"after a ticked Yes under id 2: {stored(ini)}")
    r = msgdlg(TEXT, "--buttons", yes_no, "--id", 2, "--ini", ini, "--answer", 4)
    check(r and (r["shown"], r["answer"]) == (0, 3), f"the next call: {r}")

    # Ticked Cancel stores 2; the frame's close button is Cancel too.
    r = msgdlg("Speichern?", "--buttons", buttons_arg([1, 2]), "--id", 1, "--ini", ini, "--tick", "--answer", 2)
    check(r and r["answer"] == 2 and stored(ini).get("1") == "2", f"ticked Cancel: {r} {stored(ini)}")
    r = msgdlg("Speichern?", "--buttons", buttons_arg([1, 2]), "--id", 1, "--ini", ini, "--answer", 1)
    check(r and (r["shown"], r["answer"]) == (0, 2), f"after a ticked Cancel: {r}")
    r = msgdlg("Schließen?", "--buttons", yes_no, "--id", 3, "--ini", ini, "--tick", "--answer", "close")
    check(r and (r["shown"], r["answer"]) == (1, 2) and stored(ini).get("3") == "2", f"closed: {r} {stored(ini)}")

    # Unticked: nothing is written. A stored 7 (or 0) is no answer: the dialog asks.
    for value in ["7", "0", "-3"]:
        with open(ini, "w") as f:
            f.write(f"[MessageDlgResult]\n2={value}\n")
        r = msgdlg(TEXT, "--buttons", yes_no, "--id", 2, "--ini", ini, "--answer", 4)
        check(r and (r["shown"], r["answer"]) == (1, 4) and stored(ini) == {"2": value},
              f"stored {value}: {r} {stored(ini)}")

    # Id 0 has no check box and writes nothing, even when told to tick.
    ini0 = tmp("zero.ini")
    r = msgdlg(TEXT, "--buttons", yes_no, "--id", 0, "--ini", ini0, "--tick", "--answer", 3)
    check(r and "checkbox" not in r and r["answer"] == 3 and stored(ini0) is None, f"id 0: {r} {stored(ini0)}")

    # --- the plain message box ----------------------------------------------------
    LABELS = {0: "OK", 1: "OK,Abbrechen", 2: "Wiederholen,Abbrechen", 3: "Ja,Nein", 4: "Ja,Nein,Abbrechen",
              5: "Abbrechen,Wiederholen,Weiter"}
    SIGNS = {1: "i", 2: "!", 3: "x"}
    cases = [(b, 0, False) for b in list(LABELS) + [6, 200]] + [(4, i, False) for i in [1, 2, 3, 4, 255]]
    cases += [(0, 3, True), (3, 2, True)]
    results = ghcheck.run_all([("showmsg", "Weiter?", b, i, *(["--help"] if h else []), "--answer", 1)
                               for b, i, h in cases])
    for (buttons, icon, help_flag), r in zip(cases, results):
        if not ghcheck.succeeded(r):
            continue
        lines = dict(line.split("=", 1) for line in r.stdout.decode().splitlines())
        want = ([f"icon {SIGNS[icon]}"] if icon in SIGNS else []) + LABELS.get(buttons, "OK").split(",")
        want += ["Hilfe"] if help_flag else []
        check(lines.get("box") == ",".join(want), f"showmsg {buttons} {icon} {help_flag}: {lines.get('box')}")
        check(lines.get("caption") == "Kavro Glimmerhaus", f"caption {lines.get('caption')}")
    # The platform's answers (IDOK 1 ... IDCONTINUE 11) as the Part maps them;
    # everything else is Cancel.
    ANSWERS = {1: 0, 2: 1, 3: 2, 4: 7, 5: 6, 6: 3, 7: 4, 10: 8, 11: 5, 8: 1, 12: 1, 0x7777: 1}
    results = ghcheck.run_all([("showmsg", "Weiter?", 4, 2, "--answer", a) for a in ANSWERS])
    for (answer, want), r in zip(ANSWERS.items(), results):
        if ghcheck.succeeded(r):
            got = r.stdout.decode().splitlines()[-1]
            check(got == f"result={want}", f"platform answer {answer}: {got}, want result={want}")

    # --- the edit dialog ------------------------------------------------------------
    typed = "äbß" * 20
    r = ghcheck.run_text("editdlg", "Name:", "Objekt umbenennen", "--type", typed, "--press", "ok")
    if ghcheck.succeeded(r):
        check(r.stdout.strip() == f"result=1 text={typed[:48]}", f"60 typed: {r.stdout.strip()}")
    r = ghcheck.run_text("editdlg", "Name:", "Objekt umbenennen", "--preset", "Ebene 1", "--press", "cancel")
    if ghcheck.succeeded(r):
        check(r.stdout.strip() == "result=2 text=Ebene 1", f"cancel: {r.stdout.strip()}")

ghcheck.finish()
