#!/usr/bin/python3
"""Writes the seed inputs of fuzz_draw_text beside this script: format flags
(two bytes, little-endian), box width and height (a byte each), the text."""
import os
import struct

DT_CENTER, DT_VCENTER, DT_WORDBREAK, DT_SINGLELINE = 0x1, 0x4, 0x10, 0x20
DT_NOPREFIX, DT_EDITCONTROL, DT_END_ELLIPSIS = 0x800, 0x2000, 0x8000

SEEDS = {
    "plain": (0, 200, 40, "Datei &\xf6ffnen".encode("utf-8")),
    "wrap": (DT_WORDBREAK | DT_CENTER, 60, 80, b"Ein langer Text &mit\r\nZeilen && Umbruch"),
    "ellipsis": (DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS, 50, 20, b"Wortwortwortwort und mehr"),
    "single": (DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, 40, 30, b"a\nb\rc"),
    "cp1252": (DT_NOPREFIX, 120, 20, b"\xc4pfel \x80 \x93zitiert\x94 &"),
    "utf8": (DT_WORDBREAK, 90, 50, "Grüße € 😀 \u0301".encode("utf-8") + b"\xed\xa0\x80\xf4\x90\x80\x80"),
}

here = os.path.dirname(os.path.abspath(__file__))
for name, (flags, w, h, text) in SEEDS.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(struct.pack("<HBB", flags, w, h) + text)
