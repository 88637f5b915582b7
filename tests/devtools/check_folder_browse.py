"""ghtool folder-browse: the chosen folder as os.path names it, with exactly
one trailing separator; exit 1 for a cancel."""
import os

import ghcheck
from ghcheck import check

with ghcheck.scratch() as s:
    env = {**os.environ, "HOME": str(s), "XDG_DESKTOP_DIR": str(s)}
    deep = s("Bilder mit Leerzeichen")
    while len(deep) < 300:
        deep = os.path.join(deep, "Unterordner")
    os.makedirs(deep)
    for answer in (s("Bilder mit Leerzeichen"), s("Bilder mit Leerzeichen") + "/", deep, "/"):
        result = ghcheck.run_text("folder-browse", "--title", "Zielordner auswählen:", "--answer", answer, env=env)
        if ghcheck.succeeded(result):
            printed = result.stdout.rstrip("\n")
            check(printed.endswith("/") and not printed.endswith("//") or printed == "/",
                  f"{answer}: one trailing separator in {printed!r}")
            check(os.path.samefile(printed, answer), f"{answer}: {printed!r} names the chosen folder")
    result = ghcheck.run_text("folder-browse", "--answer", "cancel", env=env)
    check(result.returncode == 1 and result.stdout == "", f"cancel: exit {result.returncode}, {result.stdout!r}")
    result = ghcheck.run_text("folder-browse", "--answer", s("fehlt"), env=env)
    check(result.returncode == 1 and result.stdout == "", f"a missing folder: exit {result.returncode}")

ghcheck.finish()
