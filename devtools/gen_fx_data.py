#!/usr/bin/python3
"""Writes the effects' data files into a program folder: gen_fx_data.py
PROGRAM_DIR [STAMP].

The files are made from readable tables under resources/fx/ and from
formulas, with struct and the files' own layouts, so the program reads files
it did not write itself. Paths are relative to the program folder ("fx/...",
"gradients/...") and use the folder names the program looks for.

Adding a file: write a function that returns its bytes (reading its table
from RESOURCES when it has one) and add a row (relative path, function) to
FILES. A file is rewritten only when its bytes change.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(os.path.dirname(HERE), "resources", "fx")

# (path below the program folder, function giving the file's bytes)
FILES = []


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write("usage: gen_fx_data.py PROGRAM_DIR [STAMP]\n")
        return 2
    root = argv[1]
    os.makedirs(os.path.join(root, "fx"), exist_ok=True)
    for relative, make in FILES:
        write_if_changed(os.path.join(root, *relative.split("/")), make())
    if len(argv) == 3:
        with open(argv[2], "w") as f:
            f.write("\n".join(relative for relative, _ in FILES) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
