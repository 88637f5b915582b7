"""Every skin piece the program asks for is on the checklist
resources/skins/pieces.txt, and every checklist line is in the skin the
skin service loads: check_skin_names.py SKIN_TESTS.

The sources of the program (everything outside tests/, fuzz/, bench/,
devtools/ and build folders) are scanned for the names they ask for:
- a string literal passed to getSnippet, getButtonPhases, getBorderPhases or
  getIntValue, and one passed with snippetMap(), buttonPhasesMap() or
  borderPhasesMap() (the frame skin's fixed pieces);
- the first string literal of every row of a button table, an array whose
  element type ends in "ButtonRow" (the row's phase name);
- "Skin.Name" of a "phases" attribute in the dialog templates (*.xml) under
  resources/, a skin name that getSkinByName knows ("SkinTutor").
A name is accepted when the checklist has it with that kind in some skin
(the scan cannot tell which skin a call reaches), a template's name when
the skin it names has it. The scanner is first run over a small tree that
holds one miss of each form, so a pattern that stops matching fails here.

Then the GoogleTest GeneratedSkins.* of SKIN_TESTS loads the generated skins
through SkinSrv and resolves every checklist line with its kind and size."""
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECKLIST = os.path.join(ROOT, "resources", "skins", "pieces.txt")
SKIPPED = {"tests", "fuzz", "bench", "devtools", ".git"}
# The skin names a template may give and the checklist skin each stands for.
TEMPLATE_SKINS = {"SkinTutor": "TUTOR"}

CALL = re.compile(r"\bget(Snippet|ButtonPhases|BorderPhases|IntValue)\s*\(\s*\"((?:[^\"\\]|\\.)*)\"")
MAP = re.compile(r"\b(snippet|buttonPhases|borderPhases)Map\s*\(\s*\)\s*,\s*\"((?:[^\"\\]|\\.)*)\"")
TABLE = re.compile(r"\b\w*ButtonRow\s+\w+\s*\[[^\]]*\]\s*=\s*\{(.*?)\}\s*;", re.S)
ROW = re.compile(r"\{([^{}]*)\}")
LITERAL = re.compile(r"\"((?:[^\"\\]|\\.)*)\"")
PHASES_ATTRIBUTE = re.compile(r"\bphases\s*=\s*(\"[^\"]*\"|'[^']*')")
KINDS = {"Snippet": "snippet", "ButtonPhases": "phases", "BorderPhases": "border", "IntValue": "int",
         "snippet": "snippet", "buttonPhases": "phases", "borderPhases": "border"}
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)

failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message, flush=True)


def read_checklist(path):
    """(skin, kind, name) of every line."""
    entries = set()
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            fields = line.split("#", 1)[0].split()
            if not fields:
                continue
            if len(fields) not in (3, 4) or fields[1] not in ("snippet", "phases", "border", "int"):
                fail(f"{path}:{number}: not SKIN KIND NAME [WxH]")
                continue
            if len(fields) == 4 and not re.fullmatch(r"(\d+|\*)x(\d+|\*)", fields[3]):
                fail(f"{path}:{number}: size {fields[3]} is not WxH")
            entries.add(tuple(fields[:3]))
    return entries


def source_files(root):
    for folder, dirs, files in os.walk(root):
        if folder == root:
            dirs[:] = [d for d in dirs if d not in SKIPPED and not d.startswith("build")]
        dirs.sort()
        for name in sorted(files):
            yield os.path.join(folder, name)


def asked_names(root):
    """(where, skin or None, kind, name) of every name the sources ask for."""
    asked = []
    for path in source_files(root):
        relative = os.path.relpath(path, root)
        if path.endswith((".cpp", ".h")):
            with open(path, encoding="utf-8", errors="replace") as f:
                text = COMMENT.sub(" ", f.read())
            for pattern in (CALL, MAP):
                for m in pattern.finditer(text):
                    asked.append((relative, None, KINDS[m.group(1)], m.group(2)))
            for table in TABLE.finditer(text):
                for row in ROW.finditer(table.group(1)):
                    literal = LITERAL.search(row.group(1))
                    if literal:
                        asked.append((relative, None, "phases", literal.group(1)))
        elif path.endswith(".xml") and relative.startswith("resources" + os.sep):
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for m in PHASES_ATTRIBUTE.finditer(text):
                parts = m.group(1)[1:-1].split(".")
                if len(parts) != 2 or parts[0] not in TEMPLATE_SKINS:
                    asked.append((relative, "?", "phases", m.group(1)[1:-1]))
                else:
                    asked.append((relative, TEMPLATE_SKINS[parts[0]], "phases", parts[1]))
    return asked


def misses(root, checklist):
    kinds = {(kind, name) for _, kind, name in checklist}
    found = []
    for where, skin, kind, name in asked_names(root):
        if skin is None and (kind, name) in kinds:
            continue
        if skin is not None and (skin, kind, name) in checklist:
            continue
        found.append(f"{where}: {kind} \"{name}\"" + (f" of skin {skin}" if skin else ""))
    return found


def self_check():
    """The scanner over a tree with one miss of each form and one known name."""
    files = {
        "libs/A.cpp": 'void f(GSkin* s) { s->getSnippet("NoSnippet"); s->getButtonPhases( "NoPhases" );\n'
                      '  s->getBorderPhases("NoBorder"); s->getIntValue("NoInt"); // getSnippet("Commented")\n'
                      '  piece(borderPhasesMap(), "NoFormPiece"); s->getSnippet("Known"); }\n',
        "app/B.h": 'const ToolButtonRow kRows[] = {\n  {"NoRow", 1, "not the phase"},\n  {"Known", 2},\n};\n',
        "resources/dlg/C.xml": '<Dialog><Component class="Button" phases="SkinTutor.NoTemplate"/>'
                               '<Component class="Button" phases="SkinOther.Known"/></Dialog>',
        "tests/D.cpp": 's->getSnippet("InATest");',
    }
    checklist = {("TUTOR", "snippet", "Known"), ("TUTOR", "phases", "Known")}
    want = sorted(["libs/A.cpp: snippet \"NoSnippet\"", "libs/A.cpp: phases \"NoPhases\"",
                   "libs/A.cpp: border \"NoBorder\"", "libs/A.cpp: int \"NoInt\"",
                   "libs/A.cpp: border \"NoFormPiece\"", "app/B.h: phases \"NoRow\"",
                   "resources/dlg/C.xml: phases \"NoTemplate\" of skin TUTOR",
                   "resources/dlg/C.xml: phases \"SkinOther.Known\" of skin ?"])
    with tempfile.TemporaryDirectory() as root:
        for relative, text in files.items():
            path = os.path.join(root, *relative.split("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        got = sorted(m.replace(os.sep, "/") for m in misses(root, checklist))
    if got != want:
        fail(f"the scanner found {got}, not {want}")


def main():
    if len(sys.argv) != 2:
        print("usage: check_skin_names.py SKIN_TESTS", file=sys.stderr)
        return 2
    self_check()
    checklist = read_checklist(CHECKLIST)
    for miss in misses(ROOT, checklist):
        fail(f"{miss} is not on {os.path.relpath(CHECKLIST, ROOT)}")
    result = subprocess.run([sys.argv[1], "--gtest_filter=GeneratedSkins.*"], capture_output=True, text=True,
                            timeout=120)
    if result.returncode != 0 or "[  PASSED  ]" not in result.stdout:
        fail(f"the loaded skins do not hold the checklist:\n{result.stdout}{result.stderr}")
    if failures:
        print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
