"""ghtool open-dialog, save-dialog and folder-dialog: the chosen names against
the folder made here, the file list against a transcription of the wildcard
rules in Python and os.listdir, the overwrite question against the file system."""
import os
import re

import ghcheck
from ghcheck import check


def ascii_lower(text):
    return "".join(chr(ord(c) + 32) if "A" <= c <= "Z" else c for c in text)


def wildcard(pattern, name):
    """'*' any run, '?' one character, ASCII letters in either case, and a
    final ".*" that also admits a name without a dot."""
    regex = "".join(".*" if c == "*" else "." if c == "?" else re.escape(c) for c in ascii_lower(pattern))
    if re.fullmatch(regex, ascii_lower(name), re.DOTALL):
        return True
    return pattern.endswith(".*") and "." not in name and wildcard(pattern[:-2], name)


def shown(out, prefix):
    return [line for line in out.splitlines() if line.startswith(prefix)]


def listing(out):
    names = [line[5:] for line in out.splitlines() if line.startswith("list ")]
    ends = [i for i, n in enumerate(names) if n == "end"]
    runs, start = [], 0
    for e in ends:
        runs.append(names[start:e])
        start = e + 1
    return runs


with ghcheck.scratch() as s:
    d = s("D")
    os.makedirs(os.path.join(d, "sub", "tief"))
    os.makedirs(os.path.join(d, ".versteckt"))
    names = ["a.jpg", "b.jpg", "C.JPG", "d.jpeg", "e.JPEG", "f.jpg.bak", "g.png", "ohne", "punkt.", "Ümlaut.jpg",
             "Äpfel.JpEg", "x y.jpg", ".dot.jpg", ".profile", "jpg", "h.jpgx"]
    for name in names:
        with open(os.path.join(d, name), "w") as f:
            f.write(name)
    env = {**os.environ, "HOME": s("home")}
    os.makedirs(s("home"))

    def tool(*args):
        result = ghcheck.run_text(*args, env=env)
        ghcheck.succeeded(result, " ".join(map(str, args)))
        return result.stdout

    # Two files chosen with multiple selection: the folder and the names.
    out = tool("open-dialog", "--dir", d, "--multi", "--script", "select a.jpg b.jpg; ok")
    lines = out.splitlines()
    check(lines[:2] == ["result=1 error=0", f"{d}|a.jpg|b.jpg||"], f"multi-select: {lines[:2]}")

    # The hook's trace.
    out = tool("open-dialog", "--dir", d, "--multi", "--hook", "--script",
               "select a.jpg b.jpg; resize 640,420; ok")
    trace = out.splitlines()[2:]
    check(trace[:1] == ["WM_INITDIALOG"], f"the trace starts with WM_INITDIALOG: {trace[:3]}")
    check("CDN_INITDONE" in trace and trace.index("WM_INITDIALOG") < trace.index("CDN_INITDONE"),
          "WM_INITDIALOG comes before CDN_INITDONE")
    sel = [t for t in trace if t.startswith("CDN_SELCHANGE")]
    check(sel == [f"CDN_SELCHANGE {d}/a.jpg", f"CDN_SELCHANGE {d}/b.jpg"], f"one CDN_SELCHANGE per change: {sel}")
    sizes = [i for i, t in enumerate(trace) if t.startswith("WM_SIZE 640,")]
    check(len(sizes) == 1 and sizes[0] > trace.index(sel[-1]), f"WM_SIZE 640 after the resize: {trace}")
    check(trace[-1:] == ["CDN_FILEOK"], f"CDN_FILEOK ends the trace: {trace[-2:]}")

    # The same choice in 16 bytes fails.
    out = tool("open-dialog", "--dir", d, "--multi", "--buffer", "16", "--script", "select a.jpg b.jpg; ok")
    check(out.splitlines()[0] == "result=0 error=12291", f"a 16-byte buffer: {out.splitlines()[0]}")
    # The close box is Cancel.
    out = tool("open-dialog", "--dir", d, "--script", "close")
    check(out.splitlines()[0] == "result=0 error=0", f"close: {out.splitlines()[0]}")

    # The list: folders apart, dot files left out, the type's patterns as the
    # wildcard rules admit them; then type 2 shows every name.
    out = tool("open-dialog", "--dir", d, "--filter", "JPEG-Bilder|*.jpg;*.JPEG|Alle Dateien|*.*", "--script",
               "list; filter 2; list; cancel")
    runs = listing(out)
    check(len(runs) == 2, f"two listings: {out}")
    entries = os.listdir(d)
    folders = sorted(n + "/" for n in entries if os.path.isdir(os.path.join(d, n)) and not n.startswith("."))
    files = [n for n in entries if os.path.isfile(os.path.join(d, n)) and not n.startswith(".")]
    for run, patterns in zip(runs, (["*.jpg", "*.JPEG"], ["*.*"])):
        got_folders = [n for n in run if n.endswith("/")]
        check(run[:len(got_folders)] == got_folders, f"folders come first: {run}")
        check(sorted(got_folders) == folders, f"folders {got_folders} vs {folders}")
        want = sorted(n for n in files if any(wildcard(p, n) for p in patterns))
        got = sorted(n for n in run if not n.endswith("/"))
        check(got == want, f"{patterns}: {got} vs {want}")
    check(sorted(n for n in runs[1] if not n.endswith("/")) == sorted(files), "type 2 shows every file")

    # Overwrite question: "Nein" keeps the dialog, which is then cancelled.
    out = tool("save-dialog", "--dir", d, "--overwrite-prompt", "--script", "type a.jpg; ok; answer Nein; cancel")
    lines = out.splitlines()
    check(lines[0].startswith("result=0") and "asked=1" in lines, f"save after Nein: {lines}")
    out = tool("save-dialog", "--dir", d, "--overwrite-prompt", "--defext", "jpg", "--script",
               "type b; ok; answer Ja")
    lines = out.splitlines()
    check(lines[:2] == ["result=1 error=0", f"{d}/b.jpg||"] and "asked=1" in lines, f"save after Ja: {lines}")
    out = tool("save-dialog", "--dir", d, "--overwrite-prompt", "--script", "type neu.png; ok")
    lines = out.splitlines()
    check(lines[:2] == ["result=1 error=0", f"{d}/neu.png||"] and "asked=0" in lines, f"a new name: {lines}")
    check(not os.path.exists(os.path.join(d, "neu.png")), "the dialog writes no file")

    # The folder browser.
    out = tool("folder-dialog", "--script", f"folder {d}/sub; ok")
    check(out.splitlines() == [f"{d}/sub"], f"folder-dialog: {out}")
    out = tool("folder-dialog", "--script", "folder Arbeitsplatz; ok; cancel")
    check(out.splitlines() == ["cancel"], f"a virtual folder is refused: {out}")

    # A script that leaves the dialog open ends cancelled instead of waiting.
    out = tool("open-dialog", "--dir", d, "--script", "select a.jpg")
    check(out.splitlines()[0] == "result=0 error=0", f"an unfinished script: {out}")

ghcheck.finish()
