"""Ini files written by ghtool (GIniFile) against Python's configparser: every
value written reads back the same with RawConfigParser, and a hand-written
file keeps its comments and sections through writes."""
import configparser
import os

import ghcheck
from ghcheck import fail


def run(*args, ok=True):
    p = ghcheck.run(*args)
    if ok:
        ghcheck.succeeded(p)
    return p


def parse(path):
    cp = configparser.RawConfigParser(delimiters=("=",), strict=False, interpolation=None)
    cp.optionxform = str
    cp.read(path, encoding="utf-8")
    return cp


with ghcheck.scratch() as tmp:
    path = tmp("Glimmerhaus.ini")
    # (section, key, option, value as given, the text configparser must see)
    writes = [
        ("MainWindow", "Left", "--int", "-120", "-120"),
        ("MainWindow", "Maximized", "--bool", "1", "1"),
        ("MainWindow", "Zoom", "--double", "0.5", "0.500000"),
        ("MainWindow", "Gamma", "--double", "2.2", "2.200000"),
        ("Recent", "File1", "--string", "/home/anna/Bilder/Ölgemälde = Kunst.jpg", None),
        ("Recent", "File2", "--string", "C:\\Programme\\a;b#c%d", None),
        ("Recent", "File3", "--string", "[nicht] eine Sektion", None),
        ("Slideshow", "Interval", "--int", "2147483647", "2147483647"),
        ("Slideshow", "Text", "--string", "tab\tinside", None),
        ("MainWindow", "Left", "--int", "64", "64"),
        ("Recent", "File2", "--string", "ersetzt", None),
    ]
    expected = {}
    for section, key, option, value, seen in writes:
        run("ini-write", path, section, key, option, value)
        expected[(section, key)] = (option, value, value if seen is None else seen)

    cp = parse(path)
    reads = ghcheck.run_all([("ini-read", path, section, key, option, "0")
                             for (section, key), (option, _, _) in expected.items()])
    for ((section, key), (option, value, seen)), p in zip(expected.items(), reads):
        got = cp.get(section, key, fallback=None)
        if got != seen:
            fail(f"configparser [{section}] {key}: {got!r}, written {seen!r}")
        ghcheck.succeeded(p)
        back = p.stdout.decode("utf-8")[:-1]
        same = float(back) == float(seen) if option == "--double" else back == seen
        if not same:
            fail(f"ini-read [{section}] {key}: {back!r}, written {seen!r}")
    listings = ghcheck.run_all([("ini-keys", path, section) for section in cp.sections()])
    for section, p in zip(cp.sections(), listings):
        ghcheck.succeeded(p)
        keys = p.stdout.decode("utf-8").splitlines()
        if keys != list(cp.options(section)):
            fail(f"ini-keys [{section}]: {keys}, configparser {cp.options(section)}")

    # A value with a line break is refused and leaves the file as it was.
    before = open(path, "rb").read()
    if run("ini-write", path, "Recent", "File4", "--string", "x\n[Evil]\ny=1", ok=False).returncode != 1:
        fail("a value with a line feed was not refused")
    if open(path, "rb").read() != before:
        fail("a refused write changed the file")

    # Hand-written: comments, odd case, quotes, blanks, CRLF line ends.
    hand = tmp("hand.ini")
    with open(hand, "wb") as f:
        f.write(b"; Kommentar oben\r\n[WEB]\r\nUpdateURL = \"http://example.invalid/check\"\r\n"
                b"; zwischen\r\nname=Glimmerhaus\r\n\r\n[Install]\r\nDate=2024\r\n")
    run("ini-write", hand, "web", "NAME", "--string", "Neu")
    run("ini-write", hand, "Web", "News", "--string", "an")
    run("ini-write", hand, "install", "Count", "--int", "3")
    run("ini-write", hand, "Upgrade", "Caption", "--string", "Mehr")
    text = open(hand, "rb").read().decode("utf-8")
    for kept in ("; Kommentar oben\r\n", "; zwischen\r\n", "[WEB]\r\n", "[Install]\r\n",
                 "UpdateURL = \"http://example.invalid/check\"\r\n"):
        if kept not in text:
            fail(f"hand-written line {kept!r} lost: {text!r}")
    if "\n" in text.replace("\r\n", ""):
        fail(f"new lines do not use the file's CRLF: {text!r}")
    cp = parse(hand)
    want = {("WEB", "name"): "Neu", ("WEB", "News"): "an", ("Install", "Count"): "3",
            ("Install", "Date"): "2024", ("Upgrade", "Caption"): "Mehr"}
    for (section, key), value in want.items():
        if cp.get(section, key, fallback=None) != value:
            fail(f"hand-written [{section}] {key}: {cp.get(section, key, fallback=None)!r}, want {value!r}")
    got = run("ini-read", hand, "Web", "updateurl", "--string", "").stdout.decode()
    if got != "http://example.invalid/check\n":
        fail(f"quotes not stripped on read: {got!r}")
    if sorted(os.listdir(tmp)) != ["Glimmerhaus.ini", "hand.ini"]:
        fail(f"files left beside the ini files: {os.listdir(tmp)}")

ghcheck.finish()
