"""ghtool skin-menubar: the main window's own menu bar shows one button a
visible top-level item, its caption without "&", in a row from the left
border below the title bar; the shortcut dispatch clicks the item visited
last under a shared shortcut (a parent after its sub-items, a later sibling
after an earlier one) and lets a disabled item's key fall through; the child
restore and close buttons stand at width - 44 and - 27 and show only while a
child is maximized; an edit with the focus keeps every shortcut. Metrics
come from the skin's descriptor."""
import xml.etree.ElementTree as ET

import numpy as np
from PIL import Image

import ghcheck


def descriptor():
    child = "".join(f"<MaxChild{n}>(13,11):({x},90)({x + 14},90)({x + 28},90)</MaxChild{n}>"
                    for n, x in (("Minimize", 0), ("Restore", 50), ("Close", 100)))
    return (f"<General><SkinImage>skin.jpg</SkinImage></General><ButtonPhases>{child}</ButtonPhases>"
            "<Snippets><MenuBarGradient>(150,0,151,20)</MenuBarGradient></Snippets>"
            '<BorderSize Left="3" Top="4" Right="5" Bottom="2"/><TitleBar Height="18"/><MenuBar Height="20"/>')


def metrics(text):
    root = ET.fromstring(f"<root>{text}</root>")
    border = root.find("BorderSize").attrib
    child = root.find("ButtonPhases/MaxChildMinimize").text
    return {"bl": int(border["Left"]), "bt": int(border["Top"]), "title": int(root.find("TitleBar").attrib["Height"]),
            "menu": int(root.find("MenuBar").attrib["Height"]),
            "childH": int(child.split(":")[0].strip("()").split(",")[1])}


MENU = ("&Datei(&Neu=Ctrl+N,&Öffnen=Ctrl+O,Mehr(Tief=Ctrl+T,Früh=Ctrl+E,Spät=Ctrl+E,Innen=Ctrl+M)=Ctrl+M)"
        "|~Versteckt(Weg=Ctrl+W)|Bearbeiten(Kopieren=Ctrl+C,Aus!=Ctrl+D,A&&B=Shift+F5)=Ctrl+T|&Hilfe=F1")
KEYS = {"Ctrl+N": "&Neu", "Ctrl+T": "Bearbeiten", "Ctrl+E": "Spät", "Ctrl+M": "Mehr", "Ctrl+D": "none", "Ctrl+W": "Weg",
        "Shift+F5": "A&&B", "F1": "&Hilfe", "Ctrl+Q": "none", "Ctrl+C": "Kopieren"}


def run(skin, *extra):
    args = ["skin-menubar", MENU, "--skin", skin, "--width", "500", *extra]
    for k in KEYS:
        args += ["--key", k]
    lines = ghcheck.output(*args).splitlines()
    buttons = [line.split() for line in lines if line.startswith("button ")]
    keys = dict(line[4:].split(" -> ") for line in lines if line.startswith("key "))
    children = {line.split()[1]: line.split()[2:] for line in lines if line.startswith("child ")}
    return buttons, keys, children


def main():
    rnd = np.random.default_rng(6603)
    with ghcheck.scratch() as s:
        Image.fromarray(rnd.integers(0, 256, (128, 160, 3), dtype=np.uint8)).save(s("skin.jpg"), quality=95)
        text = descriptor()
        with open(s("skin.skin"), "w") as f:
            f.write(text)
        m = metrics(text)
        skin = f"{s('skin.skin')},{s('skin.jpg')}"

        buttons, keys, children = run(skin)
        texts = [b[2] for b in buttons]
        # "A&&B" is a sub-item; "&&" in a top-level caption would lose both marks.
        ghcheck.check(texts == ["Datei", "Bearbeiten", "Hilfe"], f"button texts {texts}")
        x = m["bl"]
        for b in buttons:
            bx, by, bw, bh = map(int, b[3:7])
            ghcheck.check((bx, by) == (x, m["bt"] + m["title"] + 3), f"button {b[2]} at {bx},{by}, not {x}")
            ghcheck.check(bw > 12 and bh > 0, f"button {b[2]} size {bw}x{bh}")
            x += bw
        ghcheck.check(keys == KEYS, f"dispatched keys {keys} against {KEYS}")
        y = (m["menu"] - m["childH"]) // 2 + m["bt"] + m["title"]
        want = {"minimize": ["439", str(y), "visible=0"], "restore": ["456", str(y), "visible=0"],
                "close": ["473", str(y), "visible=0"]}
        ghcheck.check(children == want, f"child buttons {children} against {want}")

        _, _, children = run(skin, "--child-maximized")
        want["restore"][2] = want["close"][2] = "visible=1"
        ghcheck.check(children == want, f"child buttons while maximized {children} against {want}")

        # A skin without the child pictures places them by a height of 0.
        with open(s("bare.skin"), "w") as f:
            f.write(text.replace("MaxChildMinimize>", "Nothing>"))
        _, _, children = run(f"{s('bare.skin')},{s('skin.jpg')}", "--child-maximized")
        y0 = m["menu"] // 2 + m["bt"] + m["title"]
        ghcheck.check(children.get("close", [None, None])[1] == str(y0) and children["restore"][2] == "visible=1",
                      f"child buttons without the minimize picture: {children}")

        # The focused edit keeps every key, and nothing reaches the items.
        _, keys, _ = run(skin, "--edit-focused")
        ghcheck.check(set(keys.values()) == {"none"}, f"keys with the edit focused: {keys}")
    ghcheck.finish()


main()
