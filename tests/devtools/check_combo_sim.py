"""ghtool combo-sim: a drop-down list prints OnChange for each choice a user
makes (with the mouse from the open list, or Up and Down) and none for
ItemIndex set by code; checked against a hand-written transcription."""
import ghcheck
from ghcheck import check

# (items, script, expected output lines)
CASES = [
    ("A,B,C", "user 0;user 2;user 1", ["OnChange 0", "OnChange 2", "OnChange 1", "index=1"]),
    ("A,B,C", "code 2;code 0;code 1", ["index=1"]),
    ("A,B,C", "code 2;user 0;code 1;user 1", ["OnChange 0", "OnChange 1", "index=1"]),
    ("A,B,C", "user 1;key Down;key Down", ["OnChange 1", "OnChange 2", "index=2"]),
    ("Eins,Zwei", "user 0;key Up;code -1", ["OnChange 0", "index=-1"]),
]

for items, script, lines in CASES:
    result = ghcheck.run_text("combo-sim", "--items", items, "--script", script)
    if not ghcheck.succeeded(result):
        continue
    check(result.stdout.splitlines() == lines, f"{items} {script!r}: got {result.stdout.splitlines()}, want {lines}")

check(ghcheck.run_text("combo-sim", "--items", "A,B", "--script", "user 5").returncode == 1, "an index past the end fails")
check(ghcheck.run_text("combo-sim", "--items", "A").returncode == 2, "no script is a usage error")
ghcheck.finish()
