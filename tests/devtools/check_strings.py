"""ghtool's string commands against Python's str.replace and str.split."""
import ghcheck
from ghcheck import check

replaces = [("a&b&", "&", "&&"), ("&", "&", "&&"), ("xyz", "&", "+"), ("aaa", "aa", "X"), ("&&", "&", "X"),
            ("", "a", "b"), ("a.b.c", ".", ""), ("abcabc", "abc", "z")]
splits = [("a,b,", ","), (",a", ","), ("a,,b", ","), ("x", ",")]
outputs = ghcheck.parallel(lambda args: ghcheck.output(*args),
                           [("str-replace", *case) for case in replaces] + [("str-split", *case) for case in splits])

for (text, old, new), got in zip(replaces, outputs):
    want = text.replace(old, new) + "\n"
    check(got == want, f"str-replace {text!r} {old!r} {new!r}: got {got!r}, Python gives {want!r}")

# GString::split keeps leading and inner empty pieces but drops a trailing one.
for (text, sep), got in zip(splits, outputs[len(replaces):]):
    pieces = text.split(sep)
    if pieces and pieces[-1] == "":
        pieces.pop()
    want = "".join(f"[{p}]\n" for p in pieces)
    check(got == want, f"str-split {text!r} {sep!r}: got {got!r}, want {want!r}")

ghcheck.finish()
