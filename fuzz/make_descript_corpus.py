"""Writes the seed corpus of fuzz_descript into fuzz/corpus/descript/: files in
the descript.ion format as other programs and hand editing leave them, and,
given a built ghtool, one written by our own writer.

    /usr/bin/python3 fuzz/make_descript_corpus.py [GHTOOL]"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "descript")

SEEDS = {
    "plain": b"\"summer beach.jpg\" holiday 2004\r\na.jpg holiday 2004\r\nIMG_0001.JPG Hafen \xc3\xa4\xc3\xb6\xc3\xbc\r\n",
    "line-ends": (b"a.jpg one\nB.JPG two\rc.jpg three\r\n\r\n\n"
                  b"d.jpg    four blanks\r\ne.jpg \t\x01controls first\r\n"
                  b"nodescription\r\n\"unclosed quote.jpg rest\r\n\"\" empty name\r\n"
                  b"  leading blanks\r\nlast.png no line end"),
    "long": b"\"a long one.tif\" " + "\u00e4".encode() * 1950 + b"\r\nshort.jpg x\r\n",
}

os.makedirs(HERE, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)

if len(sys.argv) > 1:
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "descript.ion"), "wb") as f:
            f.write(SEEDS["line-ends"])
        for path, text in (("d.jpg", "changed\r\nover two lines"), ("new name.png", "appended"),
                           ("a.jpg", "")):
            subprocess.run([sys.argv[1], "descr-set", os.path.join(folder, path), text], check=True)
        with open(os.path.join(folder, "descript.ion"), "rb") as f:
            written = f.read()
    with open(os.path.join(HERE, "written"), "wb") as f:
        f.write(written)
