"""ghtool win-trace: message sequences of creation, SetWindowPos and the queue
order, and the pixels of a scrolled window and of a round window region,
against numpy transcriptions of the scenario windows' paint pattern."""
import numpy as np

import ghcheck
from ghcheck import check


def pattern(w, h, k):
    """R = (7x + 40k) & 255, G = 5y & 255, B = (x + y) & 255 of client coordinates."""
    y, x = np.mgrid[0:h, 0:w]
    return np.stack([(7 * x + 40 * k) & 255, (5 * y) & 255, (x + y) & 255], axis=-1).astype(np.uint8)


def trace(s, name, script):
    path = s(name + ".txt")
    with open(path, "w") as f:
        f.write(script)
    return ghcheck.output("win-trace", path).splitlines()


def after(lines, command):
    """The message lines after the script line `command`, up to the next script line."""
    i = lines.index("> " + command)
    out = []
    for line in lines[i + 1:]:
        if line.startswith("> "):
            break
        out.append(line)
    return out


def in_order(lines, wanted):
    """wanted appear in lines in this order (others may come between)."""
    pos = 0
    for line in lines:
        if pos < len(wanted) and line == wanted[pos]:
            pos += 1
    return pos == len(wanted)


with ghcheck.scratch() as s:
    lines = trace(s, "seq", "window A 10,20,40,30\nshow A\n"
                  "setpos A FRAMECHANGED|NOMOVE|NOSIZE|NOZORDER|NOACTIVATE|NOOWNERZORDER|NOSENDCHANGING\n"
                  "setpos A NOMOVE|NOZORDER 0,0,50,40\n")
    made = after(lines, "window A 10,20,40,30")
    check(made == ["A WM_NCCREATE", "A WM_NCCALCSIZE calc=0", "A WM_CREATE", "A WM_SIZE 40,30", "A WM_MOVE 10,20"],
          f"creation: {made}")
    frame = after(lines, "setpos A FRAMECHANGED|NOMOVE|NOSIZE|NOZORDER|NOACTIVATE|NOOWNERZORDER|NOSENDCHANGING")
    check(in_order(frame, ["A WM_NCCALCSIZE calc=1", "A WM_NCPAINT"]) and
          not any("WM_WINDOWPOSCHANGING" in line for line in frame), f"frame change: {frame}")
    resize = after(lines, "setpos A NOMOVE|NOZORDER 0,0,50,40")
    check(in_order(resize, ["A WM_WINDOWPOSCHANGING 10,20,50,40", "A WM_NCCALCSIZE calc=1",
                            "A WM_WINDOWPOSCHANGED 10,20,50,40", "A WM_SIZE 50,40"]), f"resize: {resize}")

    lines = trace(s, "queue", "window A 0,0,20,20\nshow A\npump\ntimer A 1 1\nsleep 5\ninvalidate A 0,0,4,4\n"
                  "post A WM_APP+3\npump\nkilltimer A 1\ntimer A 2 1\nsleep 5\nkilltimer A 2\npump 20\n")
    queued = [line for line in lines[lines.index("> post A WM_APP+3"):] if not line.startswith("> ")]
    names = [line.split()[1] for line in queued]
    check(names[:3] == ["WM_APP+3", "WM_PAINT", "WM_TIMER"], f"queue order: {queued}")
    check("A WM_PAINT update=0,0,4,4" in queued, f"paint box: {queued}")
    killed = after(lines, "killtimer A 2") + after(lines, "pump 20")
    check(not any("id=2" in line for line in killed), f"killed timer ticked: {killed}")

    lines = trace(s, "scroll", f"window X 0,0,10,10\nwindow S 0,0,64,48\nshow S\npump\nscroll S 12,5\npump\n"
                  f"shot S {s('scroll.ppm')}\n")
    got = ghcheck.read_pnm(s("scroll.ppm"))
    want = pattern(64, 48, 2)
    want[5:, 12:] = pattern(52, 43, 2)
    check(np.array_equal(got, want), f"scroll: {int((got != want).any(axis=-1).sum())} pixels differ")

    trace(s, "region", f"window R 0,0,40,30\nregion R round:0,0,41,31,5,5\nshow R\npump\nshot R {s('round.ppm')}\n")
    got = ghcheck.read_pnm(s("round.ppm"))
    blank = np.argwhere(~got.any(axis=-1)).tolist()
    check(sorted(blank) == [[0, 0], [0, 39], [29, 0], [29, 39]], f"region: unpainted {blank}")
    # Painted pixels follow the pattern (a zero pattern pixel would look unpainted).
    check(np.array_equal(got[1:29], pattern(40, 30, 1)[1:29]), "region: pattern differs")

    for bad in ["show Nobody\n", "window A 1,2,3\n", "setpos A BOGUS\n", "frobnicate\n"]:
        path = s("bad.txt")
        with open(path, "w") as f:
            f.write("window A 0,0,5,5\n" + bad if not bad.startswith("window") else bad)
        r = ghcheck.run("win-trace", path)
        check(r.returncode != 0, f"win-trace accepted {bad!r}")
ghcheck.finish()
