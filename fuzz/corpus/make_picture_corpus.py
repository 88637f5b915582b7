"""Makes the seed corpora of fuzz_layer_read and fuzz_picture_read with
ghtool's own writers: `make_picture_corpus.py GHTOOL`. The seeds are small
pictures: an object's layer record, a deformed layer with its base (cut out
of a picture record), and picture records with a selection, settings, a
hidden and an active layer."""
import os
import struct
import subprocess
import sys
import tempfile

GHTOOL = sys.argv[1]
HERE = os.path.dirname(os.path.abspath(__file__))


def pam(path, w, h, seed):
    data = bytes((seed * 37 + i * 11) % 256 for i in range(w * h * 4))
    with open(path, "wb") as f:
        f.write(f"P7\nWIDTH {w}\nHEIGHT {h}\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n".encode() + data)


def ghtool(*args):
    subprocess.run([GHTOOL, *args], check=True)


def layer_end(rec, pos):
    """The offset after the layer record at pos (the offsets of the layout)."""
    n, = struct.unpack_from("<I", rec, pos + 4)
    pos += 8 + n + 1 + 8 + 1 + 4 + 225
    for _ in range(2):
        w, h = struct.unpack_from(">ii", rec, pos)
        length, = struct.unpack_from("<i", rec, pos + 10)
        pos += 14 + length
        if _ == 0:
            has_base = rec[pos]
            pos += 1
            if has_base != 1:
                break
    return pos


with tempfile.TemporaryDirectory() as tmp:
    def t(name):
        return os.path.join(tmp, name)

    pam(t("bg.pam"), 6, 4, 1)
    pam(t("a.pam"), 3, 2, 2)
    pam(t("b.pam"), 2, 3, 3)
    with open(t("mask.pgm"), "wb") as f:
        f.write(b"P5\n6 4\n255\n" + bytes([0, 0, 255, 255, 0, 0] * 2 + [0] * 12))
    layers, pictures = os.path.join(HERE, "layer_read"), os.path.join(HERE, "picture_read")
    ghtool("layer-record", t("a.pam"), "2,1", "Objekt 1", os.path.join(layers, "object.rec"))
    ghtool("picture-from", t("bg.pam"), os.path.join(pictures, "background-only.rec"))
    ghtool("picture-from", t("bg.pam"), t("a.pam") + "@1,1", t("b.pam") + "@4,-1", "--name", "1", "Blatt",
           "--mix", "1", "5", "--transparency", "2", "30", "--hidden", "2", "--selection", t("mask.pgm"),
           "--active", "1", os.path.join(pictures, "objects.rec"))
    ghtool("picture-from", t("bg.pam"), t("a.pam") + "@0,0", "--deform", "1", "0,0,4,1,3,3,0,2", "--active", "1",
           t("deformed.rec"))
    with open(t("deformed.rec"), "rb") as f:
        rec = f.read()
    with open(os.path.join(pictures, "deformed.rec"), "wb") as f:
        f.write(rec)
    # The deformed object's record: after the header, the selection and the background.
    pos = 9 + 16 + 14 + 6 * 4
    pos = layer_end(rec, pos + 1) + 1
    with open(os.path.join(layers, "deformed.rec"), "wb") as f:
        f.write(rec[pos:layer_end(rec, pos)])
