"""ghtool run against Python's own Windows command-line quoting, the program's
path and its version against the top CMakeLists.txt."""
import os
import re
import subprocess

import ghcheck
from ghcheck import check, run_text


# list2cmdline quotes by the Windows C runtime rules; our split must undo it.
echo = "import sys; print(repr(sys.argv[1:]))"
cases = [
    ["plain"],
    ["two words", "x"],
    [""],
    ['say "hi"'],
    ["C:\\dir\\"],
    ["C:\\my dir\\"],
    ['back\\\\"slash'],
    ["tab\there"],
    ["a", "", "b"],
    ["\\\\server\\share\\f.jpg"],
]
lines = [subprocess.list2cmdline(["-c", echo, *args]) for args in cases]
results = ghcheck.parallel(lambda line: run_text("run", "/usr/bin/python3", line, "--wait"), lines)
for args, line, result in zip(cases, lines, results):
    want = f"{args!r}\nexit=0\n"
    check(result.stdout == want, f"run {line!r}: got {result.stdout!r}, want {want!r}")

result = run_text("run", "/usr/bin/python3", '-c "import sys; sys.exit(42)"', "--wait")
check(result.stdout == "exit=42\n", f"exit code: {result.stdout!r}")
result = run_text("run", "/usr/bin/python3", '-c "pass"')
check(result.returncode == 0 and result.stdout == "", "without --wait nothing is printed")
check(run_text("run", "/nonexistent/program", "", "--wait").returncode == 1, "a missing program is a failed start")

result = run_text("module-path")
check(result.stdout == os.path.realpath(ghcheck.GHTOOL) + "\n", f"module-path: {result.stdout!r}")

top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt")
version = re.search(r"project\(Glimmerhaus VERSION ([0-9.]+)", open(top).read()).group(1).split(".")
for parts in range(0, 6):
    want = ".".join(version[:parts]) if 1 <= parts <= 4 else ""
    result = run_text("version", str(parts))
    check(result.stdout == want + "\n", f"version {parts}: {result.stdout!r}, want {want!r}")

ghcheck.finish()
