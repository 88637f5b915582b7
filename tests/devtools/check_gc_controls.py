"""ghtool gc-button, gc-trackbar and gc-textblock: buttons follow the
transition table when plain, toggle, fire-on-press and grouped; the track bar
gives the figures of a 0..255 range on 121 pixels, one final callback per
release, keys, wheel and double click firing only on a change, and survives
an empty range and a slider no wider than its thumb; the text block's words
and breaks equal Python's reading of the split rules, and their places and
the height equal the wrapping rule applied to the printed widths, for fixed
cases and over a hundred random texts."""
import random

import ghcheck
from ghcheck import check

IN, IN2, OUT = "move 20,20", "move 100,20", "move 180,50"

# (options, steps, the lines wanted)
BUTTONS = [
    ([], [IN, "press", "release"], ["state=1", "state=2", "click", "state=1"]),
    # Dragged out and released outside: no click; moved back in first: a click.
    ([], [IN, "press", OUT, "release"], ["state=1", "state=2", "state=0", "state=0"]),
    ([], [IN, "press", OUT, IN, "release"], ["state=1", "state=2", "state=0", "state=2", "click", "state=1"]),
    ([], [IN, OUT], ["state=1", "state=0"]),
    # Latched by code: presses and releases on it change nothing.
    ([], ["down 1", IN, "press", OUT, IN, "release"], ["state=3"] * 6),
    ([], ["down 1", "click", "down 0"], ["state=3", "state=3", "state=0"]),
    ([], ["click", "click"], ["click", "state=3", "state=3"]),
    (["--toggle"], [IN, "press", "release", "press", "release"],
     ["state=1", "state=2", "click", "state=3", "state=3", "click", "state=1"]),
    # A latched toggle pressed and released outside: normal, no click.
    (["--toggle"], [IN, "press", "release", "press", OUT, "release"],
     ["state=1", "state=2", "click", "state=3", "state=3", "state=3", "state=0"]),
    (["--fire-on-press"], [IN, "press", "release"], ["state=1", "click", "state=2", "state=1"]),
    (["--fire-on-press"], [IN, "press", OUT, "release"], ["state=1", "click", "state=2", "state=0", "state=0"]),
    (["--group"], [IN, "press", "release", "press", "release"],
     ["state=1,0", "state=2,0", "click", "state=3,0", "state=3,0", "state=3,0"]),
    (["--group"], [IN, "press", "release", IN2, "press", "release"],
     ["state=1,0", "state=2,0", "click", "state=3,0", "state=3,1", "state=3,2", "click2", "state=0,3"]),
    # setDown(false) on a grouped button releases the others too.
    (["--group"], ["click2", "down 1", "down 0"], ["click2", "state=0,3", "state=3,0", "state=0,0"]),
    (["--group"], ["click", "click", "click2"], ["click", "state=3,0", "state=3,0", "click2", "state=0,3"]),
]

for options, steps, wanted in BUTTONS:
    r = ghcheck.run_text("gc-button", *options, "; ".join(steps))
    if ghcheck.succeeded(r):
        check(r.stdout.split() == wanted, f"gc-button {options} {steps}: {r.stdout.split()}, wanted {wanted}")

# (width, range, steps, the lines wanted)
TRACKBARS = [
    (121, "0,255", ["pos 128"], ["change 128 tracking=0", "thumb=54 value=128"]),
    (121, "0,255", ["pos 0", "pos 255"], ["change 0 tracking=0", "thumb=0 value=0", "change 255 tracking=0",
                                          "thumb=108 value=255"]),
    # The thumb jumps to the press and follows the pointer; values quantised.
    (121, "0,255", ["press 60", "move 61", "release"],
     ["change 127 tracking=1", "thumb=54 value=127", "change 129 tracking=1", "thumb=55 value=129",
      "change 129 tracking=0", "thumb=55 value=129"]),
    (121, "0,255", ["press 119", "move 400", "release"],
     ["change 255 tracking=1", "thumb=108 value=255", "thumb=108 value=255", "change 255 tracking=0",
      "thumb=108 value=255"]),
    # A release always ends with one final callback, changed or not.
    (121, "0,255", ["pos 127", "press 60", "release"],
     ["change 127 tracking=0", "thumb=53 value=127", "thumb=54 value=127", "change 127 tracking=0",
      "thumb=54 value=127"]),
    # Unchanged and clamped-to-unchanged values fire nothing; the range set
    # after the slider was placed did not move its thumb (50 of 0..100).
    (121, "0,255", ["pos 50", "pos 255", "pos 300", "pos -4", "pos -9"],
     ["thumb=54 value=50", "change 255 tracking=0", "thumb=108 value=255", "thumb=108 value=255",
      "change 0 tracking=0", "thumb=0 value=0", "thumb=0 value=0"]),
    (121, "0,10", ["pos 0", "key Left", "key Down", "key Right", "key Up", "wheel 0", "wheel 120", "wheel -120"],
     ["change 0 tracking=0", "thumb=0 value=0", "thumb=0 value=0", "thumb=0 value=0", "change 1 tracking=0",
      "thumb=10 value=1", "change 2 tracking=0", "thumb=21 value=2", "change 1 tracking=0", "thumb=10 value=1",
      "change 2 tracking=0", "thumb=21 value=2", "change 1 tracking=0", "thumb=10 value=1"]),
    (121, "0,10", ["pos 10", "key Right", "wheel 240"], ["change 10 tracking=0", "thumb=108 value=10",
                                                          "thumb=108 value=10", "thumb=108 value=10"]),
    # A double click resets to 50; its first press and both releases are a
    # click's own (the press on the thumb's middle keeps the value).
    (121, "0,100", ["pos 100", "dbl"], ["change 100 tracking=0", "thumb=108 value=100", "change 100 tracking=0",
                                        "change 50 tracking=0", "change 50 tracking=0", "thumb=54 value=50"]),
    # At the default already: the double click itself fires nothing, only
    # the releases of its two clicks do.
    (121, "0,100", ["dbl"], ["change 50 tracking=0", "change 50 tracking=0", "thumb=54 value=50"]),
    # An empty range and a slider no wider than its thumb: the thumb stays at
    # the start, a pointer gives the minimum.
    (121, "5,5", ["press 60", "move 90", "release", "key Right"],
     ["change 5 tracking=1", "thumb=0 value=5", "thumb=0 value=5", "change 5 tracking=0", "thumb=0 value=5",
      "thumb=0 value=5"]),
    (13, "0,100", ["press 5", "move 12", "release", "key Right"],
     ["change 0 tracking=1", "thumb=0 value=0", "thumb=0 value=0", "change 0 tracking=0", "thumb=0 value=0",
      "change 1 tracking=0", "thumb=0 value=1"]),
]

for width, rng, steps, wanted in TRACKBARS:
    r = ghcheck.run_text("gc-trackbar", width, rng, "; ".join(steps))
    if ghcheck.succeeded(r):
        got = r.stdout.splitlines()
        check(got == wanted, f"gc-trackbar {width} {rng} {steps}: {got}, wanted {wanted}")


def gsplit(text, sep):
    """Empty pieces between separators kept, no empty last piece after a
    trailing separator, none at all for an empty text."""
    pieces, a = [], 0
    while a < len(text):
        p = text.find(sep, a)
        if p < 0:
            break
        pieces.append(text[a:p])
        a = p + len(sep)
    if a < len(text):
        pieces.append(text[a:])
    return pieces


def segments(text):
    out = []
    for line in gsplit(text, "\n"):
        out += [("word", piece) for piece in gsplit(line, " ")]
        out.append(("break", ""))
    return out


def read_block(stdout):
    lines = stdout.split("\n")
    space = int(lines[0].split()[1])
    segs, height = [], None
    for line in lines[1:]:
        if line == "break":
            segs.append(("break",))
        elif line.startswith("word "):
            w, h, x, y, text = line[5:].split(" ", 4)
            segs.append(("word", int(w), int(h), int(x), int(y), text))
        elif line.startswith("height "):
            height = int(line.split()[1])
    return space, segs, height


def wrap(segs, width, space):
    """The places and the height the wrapping rule gives the printed sizes."""
    x = y = line_height = 0
    has_word = False
    places = []
    for s in segs:
        if s[0] == "break":
            y += line_height
            line_height, x, has_word = 0, 0, False
            continue
        w, h = s[1], s[2]
        if has_word and x + w > width:
            y += line_height
            line_height, x = 0, 0
        places.append((x, y))
        has_word = True
        line_height = max(line_height, h)
        x += w + space
    return places, y + line_height


def check_block(width, text, stdout):
    space, segs, height = read_block(stdout)
    what = f"gc-textblock {width} {text!r}"
    kinds = [("break", "") if s[0] == "break" else ("word", s[5]) for s in segs]
    check(kinds == segments(text), f"{what}: segments {kinds}, wanted {segments(text)}")
    places, want_height = wrap(segs, width, space)
    got = [(s[3], s[4]) for s in segs if s[0] == "word"]
    check(got == places, f"{what}: places {got}, wanted {places}")
    check(height == want_height, f"{what}: height {height}, wanted {want_height}")
    return space, segs, height


CASES = [(100, ""), (1, "a b"), (100, "a  b"), (100, "a\n\nb"), (100, "a\nb"), (5, "Wortungetuem kurz"),
         (40, "eins zwei drei vier"), (100, " a "), (100, "\n\n")]
results = ghcheck.run_all([("gc-textblock", w, t) for w, t in CASES], text=True, timeout=60)
blocks = {}
for (width, text), r in zip(CASES, results):
    if ghcheck.succeeded(r):
        blocks[(width, text)] = check_block(width, text, r.stdout)

if len(blocks) == len(CASES):
    check(blocks[(100, "")][1:] == ([], 0), f"empty text: {blocks[(100, '')]}")
    # Two blanks: the empty word makes the gap two blank widths wide.
    space, segs, _ = blocks[(100, "a  b")]
    check(segs[2][3] == segs[0][1] + 2 * space, f"two blanks: {segs}")
    # An empty line adds no height.
    check(blocks[(100, "a\n\nb")][2] == blocks[(100, "a\nb")][2], "an empty line added height")
    # A word wider than the width stays first on its line.
    check(blocks[(5, "Wortungetuem kurz")][1][0][3:5] == (0, 0), "a wide first word moved on")

random.seed(67)
texts = []
for _ in range(120):
    n = random.randint(0, 40)
    text = "".join(random.choice(["a", "bb", "Wort", "x", " ", " ", "\n", "ij", "MMM"]) for _ in range(n))
    texts.append((random.randint(1, 150), text))
for (width, text), r in zip(texts, ghcheck.run_all([("gc-textblock", w, t) for w, t in texts], text=True,
                                                     timeout=60)):
    if ghcheck.succeeded(r):
        check_block(width, text, r.stdout)

ghcheck.finish()
