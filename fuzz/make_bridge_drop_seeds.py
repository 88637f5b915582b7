#!/usr/bin/python3
"""Seeds for fuzz_bridge_request and fuzz_drop_files: whole requests of each
kind and file lists of a few shapes, so that mutations start past the
header checks."""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))


def request(op, hwnd, msg, wparam, lparam, dwdata, data=b""):
    return struct.pack("<4sIIIQqQII", b"GHWB", op, hwnd, msg, wparam, lparam, dwdata, len(data), 0) + data


def drop(names, x=0, y=0, nc=0, wide=0):
    body = b"".join(n + b"\0" for n in names) + b"\0"
    return struct.pack("<IiiII", 20, x, y, nc, wide) + body


seeds = {
    "bridge_request": {
        "copydata.bin": request(1, 0x00300001, 0x4A, 0x00200001, 0, 11, bytes(range(40))),
        "copydata_empty.bin": request(1, 0x00300001, 0x4A, 0, 0, 100),
        "send_user.bin": request(1, 0x00300001, 0x401, 5, -7, 0),
        "post.bin": request(2, 0x00300001, 0x404, 2, 0, 0),
        "is_window.bin": request(3, 0x00300001, 0, 0, 0, 0),
        "show.bin": request(4, 0x00300001, 0, 5, 0, 0),
        "foreground.bin": request(5, 0x00300001, 0, 0, 0, 0),
        "thread_process.bin": request(6, 0x00300001, 0, 0, 0, 0),
    },
    "drop_files": {
        "three.bin": drop([b"/tmp/a.jpg", b"/tmp/b c.png", b"/home/u/x.tif"], 5, 6),
        "one_nc.bin": drop([b"/x"], -3, 400, nc=1),
        "empty_list.bin": drop([]),
        "wide.bin": drop([b"a\0b"], wide=1),
        "unterminated.bin": drop([b"/tmp/a"])[:-2],
    },
}

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "corpus")
for folder, files in seeds.items():
    os.makedirs(os.path.join(out, folder), exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(out, folder, name), "wb") as f:
            f.write(data)
