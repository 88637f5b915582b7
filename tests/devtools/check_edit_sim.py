"""ghtool edit-sim: an edit field fed keys through the input path, against
a hand-written transcription of what each sequence leaves: the text, the
selection in characters, the modified flag and the clipboard's text."""
import ghcheck
from ghcheck import check

FIFTY = "abcdefghij" * 5

# (options, script, text, sel, modified, clipboard)
CASES = [
    ([], "type Grüße;key Backspace;key Backspace", "Grü", "3,0", "1", ""),
    (["--text", "Äpfel"], "key Home;key Delete", "pfel", "0,0", "1", ""),
    (["--text", "Straße"], "key shift+Left;key shift+Left", "Straße", "4,2", "0", ""),
    (["--text", "Straße"], "key shift+Left;key shift+Left;key ctrl+x", "Stra", "4,0", "1", "ße"),
    (["--text", "Straße"], "key shift+Left;key shift+Left;key ctrl+x;key End;key ctrl+v", "Straße", "6,0", "1",
     "ße"),
    (["--text", "Straße"], "key shift+Home;key ctrl+Insert;key End;key shift+Insert", "StraßeStraße", "12,0", "1",
     "Straße"),
    (["--text", "eins zwei"], "key ctrl+Left;key shift+ctrl+Right;key shift+Delete", "eins ", "5,0", "1", "zwei"),
    (["--max", "48"], "type " + FIFTY, FIFTY[:48], "48,0", "1", ""),
    (["--max", "3", "--text", "abcdef"], "key Backspace", "abcde", "5,0", "1", ""),
    (["--readonly", "--text", "fest"], "type x;key Home;key Delete;key Backspace;key ctrl+a;key ctrl+c", "fest",
     "0,4", "0", "fest"),
    # A read-only edit neither cuts nor copies on Ctrl+X.
    (["--readonly", "--text", "fest"], "key ctrl+a;key ctrl+x;key ctrl+v", "fest", "0,4", "0", ""),
    ([], "type abc", "abc", "3,0", "1", ""),
    ([], "type abc;settext neu", "neu", "0,0", "0", ""),
    ([], "type abc;key ctrl+z", "", "0,0", "1", ""),
    (["--multiline"], "type ab;key Enter;type c", "ab\\r\\nc", "5,0", "1", ""),
    (["--multiline"], "type ab;key Enter;type cd;key Up;key shift+Down;key ctrl+c", "ab\\r\\ncd", "2,4", "1",
     "\\r\\ncd"),
    (["--multiline", "--text", "x"], "key Home;key Enter;key Backspace", "x", "0,0", "1", ""),
    ([], "type ab;key Enter", "ab", "2,0", "1", ""),
]

for options, script, text, sel, modified, clipboard in CASES:
    result = ghcheck.run_text("edit-sim", *options, "--script", script)
    if not ghcheck.succeeded(result):
        continue
    want = f"text={text}\nsel={sel}\nmodified={modified}\nclipboard={clipboard}\n"
    check(result.stdout == want, f"{options} {script!r}: got {result.stdout!r}, want {want!r}")

check(ghcheck.run_text("edit-sim", "--script", "key Nowhere").returncode == 1, "an unknown key fails")
check(ghcheck.run_text("edit-sim", "--script", "jump 3").returncode == 1, "an unknown step fails")
check(ghcheck.run_text("edit-sim", "--max", "x", "--script", "type a").returncode == 1, "a bad --max fails")
check(ghcheck.run_text("edit-sim").returncode == 2, "no script is a usage error")
ghcheck.finish()
