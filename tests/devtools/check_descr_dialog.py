"""ghtool descr-dialog over the image browser's description dialog: its
layout with the file's description all selected, what descript.ion holds
after OK (line breaks as blanks, an emptied memo as the name and one blank,
Enter inserting nothing), Abbrechen leaving the file's bytes, and a store
that fails showing a box and keeping the description."""
import os
import re

import ghcheck
from ghcheck import check


def lines(path):
    with open(path, "rb") as f:
        return f.read().split(b"\r\n")


with ghcheck.scratch() as s:
    folder = s("pics")
    os.mkdir(folder)
    ghcheck.convert("-size", "4x4", "xc:red", os.path.join(folder, "a.png"))
    descript = os.path.join(folder, "descript.ion")
    original = b"a.png Alte Zeile\r\nb.png Bleibt\r\n"
    pic = os.path.join(folder, "a.png")

    def run(steps):
        with open(descript, "wb") as f:
            f.write(original)
        return ghcheck.output("descr-dialog", pic, "--steps", steps)

    out = run("press OK")
    form = re.search(r'^form TDescriptionDialog caption="([^"]*)" .* client=(\d+),(\d+) ', out, re.M)
    check(form and form[1] == "Beschreibung", f"the title: {out}")
    check(re.search(r'^control Memo TMemo \S+ bounds=4,4,277,133 .*text="Alte Zeile"', out, re.M), "the memo")
    check('memo "Alte Zeile" sel=0,10' in out, "the description all selected")
    check(re.search(r'^control OkButton GcButton \S+ bounds=66,144,75,25 .*text="OK"', out, re.M) and
          re.search(r'^control CancelButton GcButton \S+ bounds=146,144,73,25 .*text="Abbrechen"', out, re.M),
          "the two buttons")

    cases = [("paste Zeile1\\r\\nZeile2, press OK", b"a.png Zeile1  Zeile2", "Zeile1  Zeile2"),
             ("key Delete, press OK", b"a.png ", ""),
             ("type ab, key Return, type cd, press OK", b"a.png abcd", "abcd")]
    for steps, line, shown in cases:
        out = run(steps)
        check(lines(descript)[:2] == [line, b"b.png Bleibt"], f"{steps}: {lines(descript)}")
        check(f'descr="{shown}"' in out and "changed=1" in out, f"{steps}: {out[-200:]}")

    run("type neu, press Abbrechen")
    with open(descript, "rb") as f:
        check(f.read() == original, "Abbrechen leaves descript.ion's bytes")

    taken = s("taken")
    os.mkdir(taken)
    ghcheck.convert("-size", "4x4", "xc:red", os.path.join(taken, "a.png"))
    os.mkdir(os.path.join(taken, "descript.ion"))
    out = ghcheck.output("descr-dialog", os.path.join(taken, "a.png"), "--steps", "type neu, press OK")
    check("could not be read" in out and "changed=0" in out and 'descr=""' in out, f"the failed store: {out}")
    check(os.path.isdir(os.path.join(taken, "descript.ion")), "the folder stays")
