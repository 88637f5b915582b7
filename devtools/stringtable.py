"""The string table source, resources/strings.txt: shared by the generator
and the collector.

One entry a line: the decimal id, one tab, the text. Inside a text a line
break is written \\n, a tab \\t and a backslash \\\\; no other backslash
sequence exists. Blank lines and lines starting with '#' are comments. Ids
ascend, each once, from 49152 to 50999 (above 50451 the program's own). A text holds 1 to 1023 bytes of UTF-8
once unescaped; "XXX" stands for an empty text.
"""

FIRST_ID = 49152
# Ids above 50451 are the program's own texts.
LAST_ID = 50999
MAX_TEXT_BYTES = 1023

_UNESCAPE = {"n": "\n", "t": "\t", "\\": "\\"}


class TableError(Exception):
    pass


def unescape(escaped):
    out = []
    i = 0
    while i < len(escaped):
        c = escaped[i]
        if c == "\\":
            nxt = escaped[i + 1] if i + 1 < len(escaped) else ""
            if nxt not in _UNESCAPE:
                raise TableError(f"backslash followed by {nxt!r}: write \\\\ for a backslash")
            out.append(_UNESCAPE[nxt])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def escape(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")


def read(path):
    """The entries as (line number, id, escaped text), in file order; raises
    TableError naming the line for anything that breaks the rules."""
    entries = []
    with open(path, "rb") as f:
        data = f.read()
    try:
        lines = data.decode("utf-8").split("\n")
    except UnicodeDecodeError as e:
        raise TableError(f"{path}: not UTF-8 ({e})")
    if lines and lines[-1] == "":
        lines.pop()
    last = None
    for number, line in enumerate(lines, 1):
        where = f"{path}:{number}"
        if line == "" or line.startswith("#"):
            continue
        ident, tab, escaped = line.partition("\t")
        if not tab or not ident.isdigit() or not ident.isascii():
            raise TableError(f"{where}: expected an id, a tab and the text")
        ident = int(ident)
        if not FIRST_ID <= ident <= LAST_ID:
            raise TableError(f"{where}: id {ident} outside {FIRST_ID}..{LAST_ID}")
        if last is not None and ident <= last:
            raise TableError(f"{where}: id {ident} does not ascend (after {last})")
        if any(ord(c) < 32 or ord(c) == 127 for c in escaped):
            raise TableError(f"{where}: control character in the text (write \\t, \\n)")
        try:
            text = unescape(escaped)
        except TableError as e:
            raise TableError(f"{where}: {e}")
        size = len(text.encode("utf-8"))
        if size == 0:
            raise TableError(f"{where}: empty text (write XXX for an entry that says nothing)")
        if size > MAX_TEXT_BYTES:
            raise TableError(f"{where}: text of {size} bytes, at most {MAX_TEXT_BYTES}")
        entries.append((number, ident, escaped))
        last = ident
    return entries
