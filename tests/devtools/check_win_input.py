"""ghtool win-trace with input: hit testing, the caption capture, leave
notices, double clicks, mouse activation of a child, keys, typed characters
and a hot key, on a 300 x 200 window at (100, 100) with a 20-row caption and
a child in its client area."""
import ghcheck
from ghcheck import check

SCRIPT = """window W 100,100,300,200 caption=20 dblclks capture-nc track
window C 50,50,100,60 child-of=W
show W
show C
pump
move 150,110
down 150,110
move 20,30
move 700,600
up 700,600
move 150,111
move 150,160
move 160,175
wait 600
move 150,110
down 150,110
move 150,160
move 160,175
up 160,175
wait 600
down 120,250
up 120,250
wait 299
down 120,250
up 120,250
wait 600
down 120,250
up 120,250
wait 599
down 120,250
up 120,250
down 200,200
up 200,200
down 210,200
up 210,200
focus W
key 78
type Hallo
hotkey W 7 ctrl 4B
key 11
key 4B
key 4B up
key 11 up
"""


def after(lines, command, nth=1):
    """The message lines after the nth script line `command`, up to the next script line."""
    i = -1
    for _ in range(nth):
        i = lines.index("> " + command, i + 1)
    out = []
    for line in lines[i + 1:]:
        if line.startswith("> "):
            break
        if not any(p in line for p in ("WM_PAINT", "WM_NCPAINT", "WM_ERASEBKGND")):
            out.append(line)
    return out


with ghcheck.scratch() as s:
    path = s("input.txt")
    with open(path, "w") as f:
        f.write(SCRIPT)
    lines = ghcheck.output("win-trace", path).splitlines()

    got = after(lines, "move 150,110")
    check(got == ["W WM_NCHITTEST 150,110 -> HTCAPTION", "W WM_SETCURSOR HTCAPTION WM_NCMOUSEMOVE",
                  "W WM_NCMOUSEMOVE HTCAPTION 150,110"], f"move into the caption: {got}")
    got = after(lines, "down 150,110")
    check(got[0] == "W WM_NCHITTEST 150,110 -> HTCAPTION" and got[-2:] == [
        "W WM_SETCURSOR HTCAPTION WM_NCLBUTTONDOWN", "W WM_NCLBUTTONDOWN HTCAPTION 150,110"],
        f"press in the caption: {got}")
    got = after(lines, "move 20,30") + after(lines, "move 700,600")
    check(got == ["W WM_MOUSEMOVE -80,-90", "W WM_MOUSEMOVE 600,480"], f"moves while captured: {got}")
    got = after(lines, "up 700,600")
    check(got == ["W WM_LBUTTONUP 600,480", "W WM_CAPTURECHANGED", "W WM_MOUSELEAVE", "W WM_NCMOUSELEAVE"],
          f"release outside: {got}")
    got = after(lines, "move 150,160")
    check(got == ["W WM_NCHITTEST 150,160 -> HTCLIENT", "W WM_SETCURSOR HTCLIENT WM_MOUSEMOVE",
                  "W WM_MOUSEMOVE 50,40", "W WM_NCMOUSELEAVE"], f"caption to client: {got}")
    got = after(lines, "move 160,175")
    check(got[-2:] == ["C WM_MOUSEMOVE 10,5", "W WM_MOUSELEAVE"], f"client to child: {got}")
    # The same path with the capture held: the leaves wait for its end.
    got = after(lines, "down 150,110", 2)
    check(got[-1] == "W WM_NCLBUTTONDOWN HTCAPTION 150,110", f"second caption press: {got}")
    got = after(lines, "move 150,160", 2) + after(lines, "move 160,175", 2)
    check(got == ["W WM_MOUSEMOVE 50,40", "W WM_MOUSEMOVE 60,55"], f"captured moves: {got}")
    got = after(lines, "up 160,175")
    check(got == ["W WM_LBUTTONUP 60,55", "W WM_CAPTURECHANGED", "W WM_MOUSELEAVE", "W WM_NCMOUSELEAVE"],
          f"release in the child: {got}")

    presses = [line.split()[-2] for n in range(1, 5) for line in after(lines, "down 120,250", n)
               if "BUTTON" in line and "SETCURSOR" not in line]
    check(presses == ["WM_LBUTTONDOWN", "WM_LBUTTONDBLCLK", "WM_LBUTTONDOWN", "WM_LBUTTONDOWN"],
          f"presses 300 and 600 ms apart: {presses}")
    for press in ("down 200,200", "down 210,200"):
        got = after(lines, press)
        check(got[:3] == ["C WM_NCHITTEST 200,200 -> HTCLIENT".replace("200,200", press.split()[1]),
                          "C WM_MOUSEACTIVATE HTCLIENT WM_LBUTTONDOWN", "W WM_MOUSEACTIVATE HTCLIENT WM_LBUTTONDOWN"]
              and got[-1].startswith("C WM_LBUTTONDOWN"), f"press into the child: {got}")

    got = after(lines, "key 78")
    check(got == ["W WM_KEYDOWN 0x78 repeat=0"], f"F9: {got}")
    chars = [line.split()[2] for line in after(lines, "type Hallo") if "WM_CHAR" in line]
    check(chars == ["72", "97", "108", "108", "111"], f"typed: {chars}")
    got = after(lines, "key 4B")
    check(got == ["W WM_HOTKEY id=7"], f"hot key: {got}")

    for bad in ("key 1FF\n", "move 1\n", "down 1,2 left\n", "wait 0\n", "type\n", "hotkey W 1 meta 41\n",
                "focus X\n"):
        path = s("bad.txt")
        with open(path, "w") as f:
            f.write("window W 0,0,10,10\n" + bad)
        r = ghcheck.run("win-trace", path)
        check(r.returncode != 0, f"win-trace accepted {bad!r}")
ghcheck.finish()
