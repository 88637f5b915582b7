"""ghtool vcl-strings: a sorted TStringList orders and drops lines as a Python
transcription does."""
import random

import ghcheck
from ghcheck import check

# vcl-strings against a transcription: ASCII case-insensitive order, stable,
# and with dupIgnore the first of equal lines kept.
def key(line):
    return line.lower()  # bytes.lower() maps ASCII only


def transcribe(lines, sort, dup):
    if not sort:
        return lines
    if dup == "ignore":
        kept, seen = [], set()
        for line in lines:
            if key(line) not in seen:
                seen.add(key(line))
                kept.append(line)
        lines = kept
    return sorted(lines, key=key)


rng = random.Random(5)
alphabet = [b"a", b"A", b"b", b"B", b"_", b"z", b"Z", b"0", b" ", "ä".encode(), "Ä".encode(), b"~"]
lines = [b"".join(rng.choice(alphabet) for _ in range(rng.randint(0, 3))) for _ in range(400)]
data = b"\n".join(lines) + b"\n"
for args, sort, dup in [(["--sorted", "--dup", "ignore"], True, "ignore"),
                        (["--sorted", "--dup", "accept"], True, "accept"),
                        (["--sorted"], True, "ignore"), ([], False, None)]:
    r = ghcheck.run("vcl-strings", *args, input=data)
    if ghcheck.succeeded(r):
        expected = b"".join(line + b"\r\n" for line in transcribe(lines, sort, dup))
        check(r.stdout == expected, f"vcl-strings {args}: differs from the transcription")
check(ghcheck.run("vcl-strings", "--dup", "maybe").returncode != 0, "vcl-strings --dup maybe: accepted")

ghcheck.finish()
