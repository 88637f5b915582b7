"""ghtool app-run over the pictures' life in the main window: a picture from
the command line with its counters and recent-file entry, opening again and
in another letter case, the three failures and their texts, File > New,
Save with its overwrite-or-copy question (the copy decoded by djpeg), the
screenshot numbers, Exit over changed pictures, the WM_COPYDATA commands
with bad records, the template editor's cases and reply (md5 against
Python's record), the DVD-layout window, drops and hot keys."""
import configparser
import hashlib
import os
import re
import shutil
import struct
import subprocess
import time

import ghcheck
from ghcheck import check



def program_folder(s, name):
    return ghcheck.program_folder(s("program-" + name))


def app_run(s, name, steps, *args):
    folder = program_folder(s, name)
    env = dict(os.environ, XDG_DATA_HOME=s(name + "-xdg"))
    result = ghcheck.run("app-run", "--data", folder, "--steps", "; ".join(steps), "--", *args,
                         text=True, timeout=120, env=env)
    ghcheck.succeeded(result, "app-run " + name)
    return result.stdout, folder


def recent(folder):
    ini = configparser.ConfigParser(interpolation=None, strict=False)
    ini.optionxform = str
    ini.read(os.path.join(folder, "glimmerhaus.ini"), encoding="latin-1")
    if not ini.has_section("RecentFiles"):
        return []
    return [ini.get("RecentFiles", f"File{i}") for i in range(1, 11)
            if ini.get("RecentFiles", f"File{i}", fallback="")]


def windows(out):
    """The window lines of every "print windows", in order."""
    blocks, current = [], None
    for line in out.splitlines():
        if re.fullmatch(r"windows \d+", line):
            current = []
            blocks.append(current)
        elif line.startswith("window ") and current is not None:
            current.append(dict(re.findall(r'(\w+)=("(?:[^"\\]|\\.)*"|\S+)', line)))
    return blocks


def counters(out):
    return dict(re.findall(r"^(\w+)=(-?\d+)$", out, re.M))


def path_record(path, size=260):
    data = path.encode()[:size]
    return data + b"\0" * (size - len(data))


def write(s, name, data):
    with open(s(name), "wb") as f:
        f.write(data)
    return s(name)


def bmp_2bit(path):
    # A valid header whose bit count (2) no decoder reads: the unsupported variant.
    info = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 2, 0, 0, 2835, 2835, 0, 0)
    palette = b"\0" * 16
    pixels = b"\0" * 8
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + 16 + 8, 0, 0, 14 + 40 + 16)
    with open(path, "wb") as f:
        f.write(header + info + palette + pixels)


def djpeg_pixels(path):
    out = ghcheck.tool("djpeg", "-pnm", path)
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", out)
    w, h = int(m.group(1)), int(m.group(2))
    body = out[m.end():]
    return w, h, body


with ghcheck.scratch() as s:
    ghcheck.convert("-size", "8x6", "xc:#336699", s("bild.jpg"))
    ghcheck.convert("-size", "5x4", "xc:#cc3300", s("BILD.jpg"))
    write(s, "bad.jpg", b"\xff\xd8\xff\xe0 this is no picture")
    bmp_2bit(s("sonder.bmp"))
    records = {
        "same": write(s, "same.rec", path_record(s("bild.jpg"))),
        "upper": write(s, "upper.rec", path_record(s("BILD.jpg"))),
        "missing": write(s, "missing.rec", path_record(s("fehlt.jpg"))),
        "bad": write(s, "bad.rec", path_record(s("bad.jpg"))),
        "unsupported": write(s, "unsup.rec", path_record(s("sonder.bmp"))),
        "short": write(s, "short.rec", path_record(s("BILD.jpg"), 259)),
        "unterminated": write(s, "unterminated.rec", b"a" * 260),
        "empty": write(s, "empty.rec", b""),
    }

    # --- the command line, opening again, another case, the failures ---
    out, folder = app_run(s, "open", [
        "print windows", "print counters",
        f"copydata 1 {records['same']}", f"copydata 1 {records['upper']}", "print windows",
        f"copydata 1 {records['short']}", f"copydata 1 {records['unterminated']}", f"copydata 100 {records['empty']}",
        f"copydata 1 {records['missing']}", f"copydata 1 {records['bad']}", f"copydata 1 {records['unsupported']}",
        "print windows", "print counters",
        f"copydata 2 {records['same']}", f"record 0 {s('fenster0.ghp')}",
    ], s("bild.jpg"))
    blocks = windows(out)
    if check(len(blocks) == 3, f"three window listings:\n{out}"):
        check(len(blocks[0]) == 1 and blocks[0][0]["file"] == f'"{s("bild.jpg")}"',
              f"the command line opened one window: {blocks[0]}")
        check([w["size"] for w in blocks[1]] == ["8x6", "5x4"],
              f"opening again added nothing, another case opened a second window: {blocks[1]}")
        check(len(blocks[2]) == 2, f"bad records and failures opened nothing: {blocks[2]}")
    results = re.findall(r"^result=(\d+)$", out, re.M)
    check(results == ["1", "1", "0", "0", "0", "1", "1", "1", "1"],
          f"results of the commands (same, upper, short, unterminated, 100, three failures): {results}")
    asked = [a for a in re.findall(r"^asked: (.*?)(?: -> \w+)?$", out, re.M) if a and not a.startswith("Formular ")]
    want = [f'Datei "{s("fehlt.jpg")}" nicht gefunden!', "Kein geeignetes Lade-Plugin gefunden!",
            "Das Bild kann nicht geladen werden, weil die dafür erforderliche Eigenschaft des Bildformates "
            "nicht unterstützt wird."]
    check(asked == want, f"the failures' texts: {asked}")
    first = counters(out.split("> copydata")[0])
    check(first.get("OpenedImages") == "1" and first.get("OpenImageWinCount001") == "1",
          f"the command line counted one opening: {first}")
    last = counters(out.rsplit("> print counters", 1)[1])
    check(last.get("OpenedImages") == "2" and last.get("OpenImageWinCount002") == "1",
          f"two openings counted in the end: {last}")
    files = recent(folder)
    check(files == [s("BILD.jpg"), s("bild.jpg")], f"the recent files: {files}")
    check('modal: TLayoutPrint "Layout-Druck"' in out, f"command 2 showed the layout printing:\n{out}")
    if check(os.path.exists(s("fenster0.ghp")), "record wrote window 0's picture"):
        head, layers = ghcheck.picture_info(s("fenster0.ghp"), None)
        check(head[:2] == [8, 6], f"the record holds the 8 x 6 picture: {head}")

    # --- the same commands from another process ---
    folder = program_folder(s, "remote")
    env = dict(os.environ, XDG_DATA_HOME=s("remote-xdg"))
    app = subprocess.Popen([ghcheck.GHTOOL, "app-run", "--data", folder, "--steps",
                            "print handle; await-windows 2 60000; print windows", "--", s("bild.jpg")],
                           stdout=subprocess.PIPE, text=True, env=env)
    handle = None
    for line in app.stdout:
        if line.startswith("handle "):
            handle = line.split()[1]
            break
    if check(handle is not None, "app-run printed the main window's handle"):
        sent = [ghcheck.run_text("copydata", handle, command, records[name]).stdout.split(" ")[0]
                for command, name in ((1, "short"), (1, "unterminated"), (100, "empty"), (1, "upper"))]
        check(sent == ["result=0", "result=0", "result=0", "result=1"],
              f"from another process: short, unterminated, 100 ignored, command 1 opened: {sent}")
    rest = app.communicate(timeout=120)[0]
    blocks = windows(rest)
    check(blocks and [w["size"] for w in blocks[-1]] == ["8x6", "5x4"], f"the other process's file opened: {rest}")

    # --- File > New, Save with its question, the copy, Cancel, Save as ---
    shutil.copy(s("bild.jpg"), s("foto.jpg"))
    before = open(s("foto.jpg"), "rb").read()
    new_keys = ", ".join(["key 3", "key 2", "key Tab", "key 2", "key 4", "key Tab", "key Tab", "key Tab",
                          "key F", "key F", "key 8", "key 0", "key 0", "key 0", "key Return"])
    out, folder = app_run(s, "save", [
        "modal press Abbrechen", "menu FileSaveItem",
        "modal press Kopie anlegen", "menu FileSaveItem", "print windows",
        "menu FileSaveItem",
        "modal close", "menu FileNewItem",
        f"modal {new_keys}", "menu FileNewItem", "print windows",
        "modal cancel", "menu FileSaveItem",
    ], s("foto.jpg"))
    modal = re.findall(r"^modal: (\S+) (.*)$", out, re.M)
    question = ('"Möchten Sie das Original überscheiben oder eine Kopie des Bildes anlegen?"'
                " buttons=Überschreiben|Kopie anlegen|Abbrechen icon=warning")
    check(modal[:2] == [("GcMessageDlg", question)] * 2 and len([m for m in modal if m[0] == "GcMessageDlg"]) == 2,
          f"Save asked twice, the copy's Save not again: {modal}")
    check(("TNewDialog", '"Neues Bild"') in modal, f"the new-picture dialog: {modal}")
    check(modal and modal[-1][1] == '"Speichern unter"', f"a new picture's Save opened Save as: {modal}")
    check(open(s("foto.jpg"), "rb").read() == before, "the original was not written")
    if check(os.path.exists(s("foto_gm.jpg")), "Kopie anlegen wrote foto_gm.jpg"):
        w, h, body = djpeg_pixels(s("foto_gm.jpg"))
        mid = body[((h // 2) * w + w // 2) * 3:][:3]
        check((w, h) == (8, 6) and all(abs(a - b) <= 6 for a, b in zip(mid, (0x33, 0x66, 0x99))),
              f"djpeg decodes the copy to the picture: {w}x{h} {mid.hex()}")
    blocks = windows(out)
    if check(len(blocks) == 2, f"two listings:\n{out}"):
        check(blocks[0][0]["file"] == f'"{s("foto_gm.jpg")}"', f"the window took the copy's name: {blocks[0]}")
        new = blocks[1][-1] if blocks[1] else {}
        check(new.get("file") == '"Unbenannt2"' and new.get("size") == "32x24",
              f"File > New made Unbenannt2 (the cancelled one took 1) of the dialog's size: {blocks[1]}")

    # --- a remembered answer, a remembered Cancel ---
    for stored, asks in (("4", False), ("2", True)):
        shutil.copy(s("bild.jpg"), s("merk.jpg"))
        if os.path.exists(s("merk_gm.jpg")):
            os.remove(s("merk_gm.jpg"))
        name = "remember" + stored
        folder = program_folder(s, name)
        with open(os.path.join(folder, "glimmerhaus.ini"), "w", encoding="latin-1") as f:
            f.write(f"[MessageDlgResult]\n1={stored}\n")
        env = dict(os.environ, XDG_DATA_HOME=s(name + "-xdg"))
        result = ghcheck.run("app-run", "--data", folder, "--steps", "modal press Kopie anlegen; menu FileSaveItem",
                             "--", s("merk.jpg"), text=True, timeout=120, env=env)
        ghcheck.succeeded(result, name)
        asked_here = "modal: GcMessageDlg" in result.stdout
        check(asked_here == asks, f"remembered answer {stored}: asked={asked_here}\n{result.stdout}")
        check(os.path.exists(s("merk_gm.jpg")), f"remembered answer {stored}: the copy was written")

    # --- screenshots ---
    shots = s("shots")
    os.makedirs(shots)
    open(os.path.join(shots, "Screenshot017.jpg"), "wb").write(b"x")
    open(os.path.join(shots, "screenshot050.jpg"), "wb").write(b"x")
    empty = s("empty")
    os.makedirs(empty)
    big = s("big")
    os.makedirs(big)
    open(os.path.join(big, "Screenshot999.png"), "wb").write(b"x")
    out, _ = app_run(s, "shots", [
        f"capture-save {empty}/ 10", f"capture-save {shots}/ 5", f"capture-save {shots}/ 5",
        f"capture-save {big}/ 10", f"capture-save {big}/ 10", f"capture-save {s('nowhere')}/ 10",
        "capture-open", "print windows",
    ])
    saved = re.findall(r"^saved (.*)$", out, re.M)
    want = [f"{empty}/Screenshot002.png", f"{shots}/Screenshot018.jpg", f"{shots}/Screenshot019.jpg",
            f"{big}/Screenshot1000.png", f"{big}/Screenshot1001.png"]
    check(saved == want, f"the screenshot names: {saved}")
    check(all(os.path.getsize(p) > 1 for p in want if os.path.exists(p)), "the screenshots were written")
    check(open(os.path.join(big, "Screenshot999.png"), "rb").read() == b"x", "nothing was written over")
    check("asked: Das Zielverzeichnis ist ungültig!" in out, f"a missing folder shows 50380:\n{out}")
    blocks = windows(out)
    check(blocks and blocks[-1] and blocks[-1][0]["file"] == '"Screenshot1"' and blocks[-1][0]["modified"] == "1",
          f"a capture opens as Screenshot1, changed: {blocks}")

    # --- Exit over three changed pictures ---
    for n in "abc":
        ghcheck.convert("-size", "4x4", "xc:gray", s(f"{n}.png"))
    out, _ = app_run(s, "exit", [
        "capture-open", "capture-open", "capture-open",
        "modal press Nein", "modal press Abbrechen", "close", "print windows",
    ])
    asks = re.findall(r"^asked: Änderungen an (\S+) speichern\?", out.split("close refused")[0], re.M)
    check(asks == ["Screenshot3", "Screenshot2"], f"Exit asked twice and stopped at the cancelled one: {asks}\n{out}")
    check("close refused" in out, "the main window stayed open")
    blocks = windows(out)
    check(blocks and len(blocks[-1]) == 3, f"every window is asked before any closes, so all three stay: {blocks}")

    # --- the template editor, the DVD-layout window ---
    ghcheck.convert("-size", "20x10", "xc:white", s("vorlage.png"))

    def template_record(path, caller, rect):
        return path_record(path) + struct.pack("<Iiiii", caller, *rect)

    t_missing = write(s, "t_missing.rec", template_record(s("keine.png"), 0x4711, (0, 0, 2, 2)))
    t_first = write(s, "t_first.rec", template_record(s("vorlage.png"), 0x4711, (8, 6, 2, 1)))
    t_second = write(s, "t_second.rec", template_record(s("vorlage.png"), 0x4711, (1, 1, 4, 3)))
    t_plain = write(s, "t_plain.rec", template_record(s("bild.jpg"), 0x4711, (0, 0, 2, 2)))
    dvd = write(s, "dvd.rec", path_record(s("bild.jpg")) + b"gh-check-dvd-event".ljust(256, b"\0"))
    # The DVD-layout program waits on its event; the picture sets it when
    # its window closes. The waiter makes the event long before the program
    # has started and read its command.
    waiter = subprocess.Popen([ghcheck.GHTOOL, "event-wait", "gh-check-dvd-event", "60000"],
                              stdout=subprocess.PIPE, text=True)
    time.sleep(0.3)
    out, _ = app_run(s, "template", [
        f"copydata 11 {t_missing}", f"copydata 11 {t_first}", "print windows", "print sizerange",
        f"copydata 11 {t_second}", "print windows",
        f"copydata 1 {records['same']}", f"copydata 11 {t_plain}",
        f"copydata 4 {dvd}", "print windows", "menu FileSaveItem", "print windows",
    ])
    replies = re.findall(r"^reply (\d+) to=(0x[0-9a-f]+) cbData=(\d+) bytes=([0-9a-f]*)$", out, re.M)
    want_md5 = hashlib.md5(path_record(s("keine.png"))).hexdigest()
    fives = [r for r in replies if r[0] == "5"]
    if check(len(fives) == 1, f"one reply 5: {replies}"):
        got = hashlib.md5(bytes.fromhex(fives[0][3])).hexdigest()
        check(fives[0][1] == "0x4711" and fives[0][2] == "260" and got == want_md5,
              f"reply 5 carries the path to the caller: {fives[0][:3]} md5 {got}, expected {want_md5}")
    blocks = windows(out)
    if check(len(blocks) == 4, f"four listings:\n{out}"):
        check(len(blocks[0]) == 1 and blocks[0][0]["kind"] == "4" and blocks[0][0]["sel"] == "2,1,8,6",
              f"the template-editor window with the normalised rectangle: {blocks[0]}")
        check(len(blocks[1]) == 1 and blocks[1][0]["sel"] == "1,1,4,3",
              f"a second rectangle in the same window: {blocks[1]}")
        check(any(w["kind"] == "1" for w in blocks[2]), f"command 4 opened a DVD-layout window: {blocks[2]}")
        check(not any(w["kind"] == "1" for w in blocks[3]), f"its Save closed it: {blocks[3]}")
    check("sizerange min=640x480" in out, "the template editor's size range")
    waited = waiter.communicate(timeout=90)[0].strip()
    check(waited == "signalled", f"the DVD-layout window's close set its event: {waited!r}")
    check(f"asked: Die Datei {s('bild.jpg')} ist bereits außerhalb des TemplateEditor-Kontext geöffnet!" in out,
          "a plain picture opened again by command 11 shows the built-in text")

    # --- drops, long paths, hot keys ---
    deep = s("d" * 200 + "/" + "e" * 200 + "/" + "f" * 150)
    os.makedirs(deep)
    long_path = os.path.join(deep, "lang.png")
    ghcheck.convert("-size", "7x7", "xc:blue", long_path)
    check(len(long_path) > 512, f"the long path has {len(long_path)} bytes")
    for n, size in (("eins", 3), ("zwei", 4)):
        ghcheck.convert("-size", f"{size}x{size}", "xc:red", s(f"{n}.png"))
    out, _ = app_run(s, "drop", [
        f"drop {s('eins.png')} {long_path} {s('zwei.png')}", "wait 200", "print windows",
        "effect 1", f"drop {s('bild.jpg')}", "wait 200", "print windows",
        "hotkey 40960", "hotkey 40961", "hotkey 1",
    ])
    blocks = windows(out)
    if check(len(blocks) == 2, f"two listings:\n{out}"):
        check([w["size"] for w in blocks[0]] == ["3x3", "7x7", "4x4"], f"the drop opened in order: {blocks[0]}")
        check(len(blocks[1]) == len(blocks[0]), f"a drop during an effect session opened nothing: {blocks[1]}")
    check(re.search(r"^asked: Um weitere Bilder öffnen zu können muss erst der Modus '.+' beendet werden!", out,
                    re.M) is not None and "effect 1 started" in out, f"the drop refused with the mode's name:\n{out}")
    check(out.count("\ncapture\n") == 1, f"only hot key 0xA000 reached the capture object:\n{out}")

ghcheck.finish()
