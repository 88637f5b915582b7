"""ghtool gc-numedit, gc-statusbar, gc-checkbox and gc-combo: scripted steps
through the real input path. The numeric edit clamps typed digits, ignores
pasted text that is no integer, writes its value as C's "%G" (compared with
Python's) and accelerates held arrow keys; the status bar hides, shows and
clears by the percentage and survives a total of 0; the check box keeps box
and flag in step both ways; the combo box calls back only for a user's
choice."""
import ghcheck
from ghcheck import check


def steps(command, *args):
    """The printed lines of one run, or None after a recorded failure."""
    r = ghcheck.run(command, *args, text=True)
    if not ghcheck.succeeded(r, f"{command} {args}"):
        return None
    return [line for line in r.stdout.split("\n") if line]


def state_lines(lines):
    """The value lines with the number of callbacks fired before each."""
    out, changes = [], 0
    for line in lines:
        if line == "change":
            changes += 1
        else:
            out.append((line, changes))
            changes = 0
    return out


# --- the numeric edit ----------------------------------------------------------

lines = steps("gc-numedit", "--range", "1,32000",
              "type 0; type 320000; paste 1.5; paste abc; type 77; type 1234567")
if lines is not None:
    got = state_lines(lines)
    want = [
        ("value=1 text=1", 1),                # "0" clamps to the minimum
        ("value=32000 text=32000", 6),        # a callback per key, the last one clamped
        ("value=32000 text=1.5", 0),          # no integer: nothing changes
        ("value=32000 text=abc", 0),
        ("value=77 text=77", 2),
        ("value=32000 text=32000", 7),
    ]
    check(got == want, f"gc-numedit typing and pasting: {got}")

# Letters and signs cannot be typed: they beep and leave the text.
lines = steps("gc-numedit", "set 12; type a-.")
if lines is not None:
    check(state_lines(lines)[-1] == ("value=12 text=12", 0), f"gc-numedit refused characters: {lines}")

# "%G" as C writes it, compared with Python's own "%G".
values = [1234567, 0.5, 100, 123456, 1e-5, 0.0001234567, -42.25, 999999.5, 1e15, -1e-300, 0]
lines = steps("gc-numedit", "--range", "-1e308,1e308", "; ".join(f"set {v!r}" for v in values))
if lines is not None:
    for v, line in zip(values, lines):
        want_text = "%G" % v
        check(line.endswith(f" text={want_text}"), f"set {v!r}: {line}, text {want_text} wanted")
        check(float(line.split()[0][6:]) == float(v), f"set {v!r}: {line}")

# 60 repeats of Up from 100: 49 steps of 1, then 11 of 10; key-up resets
# the counter; Ctrl and Shift multiply without counting.
lines = steps("gc-numedit", "--range", "0,100000",
              "set 100; key Up x60; keyup Up; key Up; ctrl Up; key Up; shift Up; keyup Up; key Down x2; "
              "ctrl Down; shift Down")
if lines is not None:
    got = state_lines(lines)
    want = [("value=100 text=100", 0), ("value=259 text=259", 60), ("value=259 text=259", 0),
            ("value=260 text=260", 1), ("value=360 text=360", 1), ("value=361 text=361", 1),
            ("value=371 text=371", 1), ("value=371 text=371", 0), ("value=369 text=369", 2),
            ("value=269 text=269", 1), ("value=259 text=259", 1)]
    check(got == want, f"gc-numedit arrow keys: {got}")

# A held key with step 0.5 at the top of the range stays at the maximum.
lines = steps("gc-numedit", "--range", "0,10", "--step", "0.5", "set 9; key Up x3; key Down")
if lines is not None:
    check(state_lines(lines)[1:] == [("value=10 text=10", 3), ("value=9.5 text=9.5", 1)],
          f"gc-numedit step 0.5: {lines}")

# --- the status bar ----------------------------------------------------------------

lines = steps("gc-statusbar", "progress 0 10; progress 1 10; text Lade; progress 1 10; progress 5 10; "
              "progress 10 10; progress 3 0; progress 3 -5; progress 5 10; text B; progress 99 100; clear")
if lines is not None:
    want = ["pos=0 visible=0 text=Bereit",   # 0 % equals the position: nothing
            "pos=10 visible=1 text=",        # shown, the status text cleared
            "pos=10 visible=1 text=Lade",
            "pos=10 visible=1 text=Lade",    # the same percentage again: nothing
            "pos=50 visible=1 text=Lade",    # already shown: the text stays
            "pos=100 visible=0 text=Lade",   # 10 of 10 hides it
            "pos=100 visible=0 text=Lade",   # no total: hidden, nothing else
            "pos=100 visible=0 text=Lade",
            "pos=50 visible=1 text=",
            "pos=50 visible=1 text=B",
            "pos=99 visible=1 text=B",
            "pos=99 visible=1 text="]
    check(lines == want, f"gc-statusbar: {lines}")
lines = steps("gc-statusbar", "progress 5 0; progress 0 0; progress 2147483647 2147483647")
if lines is not None:
    check(lines == ["pos=0 visible=0 text=Bereit"] * 2 + ["pos=100 visible=0 text=Bereit"],
          f"gc-statusbar without a total or at the integer limit: {lines}")

# --- the check box -----------------------------------------------------------------

lines = steps("gc-checkbox", "bind 1; click; click; set 1; set 0; set 0; flag 1; flag 1; flag 0; "
              "delete; flag 1")
if lines is not None:
    want = ["checked=1 flag=1 clicks=1",   # bound: shows the flag's value
            "checked=0 flag=0 clicks=2",   # a click writes the flag
            "checked=1 flag=1 clicks=3",
            "checked=1 flag=1 clicks=3",   # the state it has: nothing fires
            "checked=0 flag=0 clicks=4",
            "checked=0 flag=0 clicks=4",
            "checked=1 flag=1 clicks=5",   # the flag moves the box
            "checked=1 flag=1 clicks=5",
            "checked=0 flag=0 clicks=6",
            "flag=0 clicks=6",
            "flag=1 clicks=6"]             # a flag outliving its box calls no one
    check(lines == want, f"gc-checkbox: {lines}")
lines = steps("gc-checkbox", "bind 0; click")
if lines is not None:
    check(lines == ["checked=0 flag=0 clicks=0", "checked=1 flag=1 clicks=1"],
          f"gc-checkbox bound to a false flag: {lines}")

# --- the combo box -----------------------------------------------------------------

lines = steps("gc-combo", "Rot|Grün|Blau|Grün", "index 1 1; index 2 0; choose 0; choose 3; text Blau; text Gelb; "
              "text Grün; text grün")
if lines is not None:
    want = ["index=1 text=Grün changes=0",   # a selection by the program calls no one
            "index=2 text=Blau changes=0",
            "index=0 text=Rot changes=1",    # the user's choice does
            "index=3 text=Grün changes=2",
            "index=2 text=Blau changes=2",
            "index=2 text=Blau changes=2",   # no item of that text: unchanged
            "index=1 text=Grün changes=2",   # the first equal item
            "index=1 text=Grün changes=2"]   # case counts
    check(lines == want, f"gc-combo: {lines}")

ghcheck.finish()
