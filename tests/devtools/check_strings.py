"""ghtool's string commands against Python's str.replace and str.split."""
import subprocess
import sys

ghtool = sys.argv[1]


def run(*args):
    return subprocess.run([ghtool, *args], check=True, capture_output=True).stdout.decode()


failures = 0
for text, old, new in [("a&b&", "&", "&&"), ("&", "&", "&&"), ("xyz", "&", "+"),
                       ("aaa", "aa", "X"), ("&&", "&", "X"), ("", "a", "b"),
                       ("a.b.c", ".", ""), ("abcabc", "abc", "z")]:
    got = run("str-replace", text, old, new)
    want = text.replace(old, new) + "\n"
    if got != want:
        print(f"str-replace {text!r} {old!r} {new!r}: got {got!r}, Python gives {want!r}")
        failures += 1

# GString::split keeps leading and inner empty pieces but drops a trailing one.
for text, sep in [("a,b,", ","), (",a", ","), ("a,,b", ","), ("x", ",")]:
    pieces = text.split(sep)
    if pieces and pieces[-1] == "":
        pieces.pop()
    want = "".join(f"[{p}]\n" for p in pieces)
    got = run("str-split", text, sep)
    if got != want:
        print(f"str-split {text!r} {sep!r}: got {got!r}, want {want!r}")
        failures += 1

sys.exit(1 if failures else 0)
