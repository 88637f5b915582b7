#!/usr/bin/python3
"""Collects the string-table texts that the design documents (piece-0*.md) quote into
resources/strings.txt: collect_strings.py DOCS_DIR [STRINGS_TXT].

Every id from 49152 to 50451 that the piece-0*.md files quote together with
its German text is added when the table lacks it; entries already in the
table are never changed, so texts written or corrected by hand stay. The
leading comment block of the table is kept; the entries are written in id
order. Reported on stderr: ids quoted with different texts (the most frequent
one is taken) and ids named without a text that the table still lacks.
"""
import collections
import glob
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stringtable  # noqa: E402

ID = r"(49(?:1(?:5[2-9]|[6-9]\d)|[2-9]\d\d)|50(?:[0-3]\d\d|4[0-4]\d|45[01]))"
Q = r'"([^"\n]*)"'
WORD = r"(?:string|text|format|string-table text|string-table format)"

# (pattern, group of the id, group of the text): one text for one id.
SINGLE = [
    # "Text" (49300), "Text" (49300, icon 4), "Text" (string 49300)
    (re.compile(Q + r",?\s*\((?:string |text |id )?" + ID + r"(?=\)|,\s*[^\d\s])"), 2, 1),
    # (hint "Text", 49329)
    (re.compile(Q + r",\s*" + ID + r"\)"), 2, 1),
    # 49300 "Text", string 49300 "Text", | 49300 "Text" |
    (re.compile(r"(?<![\d.,])" + ID + r"\s+" + Q), 1, 2),
    # string 49206 ("Text")
    (re.compile(r"(?<![\d.,])" + ID + r'\s+\("([^"\n]*)"\)'), 1, 2),
    # format 49548, "Text"
    (re.compile(WORD + r"\s+" + ID + r",\s+" + Q), 1, 2),
    # | 49490 | "Text" |
    (re.compile(r"\|\s*" + ID + r"\s*\|\s*" + Q + r"\s*\|"), 1, 2),
]
# "Text:" (49433 followed by ":"): the stored text has no colon.
COLON = re.compile(r'"([^"\n]*):"\s*\(' + ID + r' followed by ":"\)')
# "A", "B" and "C" (49688, 49813, 49942): texts and ids pair up in order.
PAIRED = re.compile(r'((?:"[^"\n]*"(?:, | and |, and ))+"[^"\n]*")\s*\(((?:\d{5}, )+\d{5})\)')
# string 49747: "A" and "B" / text 50111: "A", "B" / string 49999, one per line: ...
# The items of a list text, one a line.
LINES = re.compile(WORD + r"\s+" + ID + r'(?:, one per line| in variant \d)?:\s+((?:"[^"\n]*"(?:, | and |, and ))+"[^"\n]*")(?! \.\.)')
# "A" and "B" on two lines (49909)
TWO_LINES = re.compile(r'"([^"\n]*)" and "([^"\n]*)" on two lines \(' + ID + r"\)")
ANY_ID = re.compile(r"(?<![\d.,])" + ID + r"(?![\d.,]\d)")

DEFAULT_HEADER = [
    "# The program's German user texts: id, a tab, the text; one entry a line, ids ascending.",
    "# In a text \\n is a line break, \\t a tab, \\\\ a backslash; XXX stands for an empty text.",
    "# devtools/collect_strings.py adds the texts the design documents quote and keeps this header.",
]


def quoted_to_table(text):
    """A quoted text as the table writes it: \\n and \\t keep their meaning,
    any other backslash is a backslash."""
    return re.sub(r"\\(?![nt])", r"\\\\", text)


def collect(docs_dir):
    found = collections.defaultdict(collections.Counter)
    named = set()
    files = sorted(glob.glob(os.path.join(docs_dir, "piece-0*.md")))
    if not files:
        raise SystemExit(f"collect_strings: no piece-0*.md in {docs_dir}")
    for path in files:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        named.update(int(m.group(1)) for m in ANY_ID.finditer(text))
        for pattern, gi, gt in SINGLE:
            for m in pattern.finditer(text):
                found[int(m.group(gi))][m.group(gt)] += 1
        for m in COLON.finditer(text):
            found[int(m.group(2))][m.group(1)] += 1
        for m in PAIRED.finditer(text):
            texts = re.findall(Q, m.group(1))
            ids = m.group(2).split(", ")
            if len(texts) == len(ids):
                for t, i in zip(texts, ids):
                    if re.fullmatch(ID, i):
                        found[int(i)][t] += 1
        for m in LINES.finditer(text):
            found[int(m.group(1))]["\n".join(re.findall(Q, m.group(2)))] += 2
        for m in TWO_LINES.finditer(text):
            found[int(m.group(3))][m.group(1) + "\n" + m.group(2)] += 2
    return found, named


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    docs_dir = sys.argv[1]
    here = os.path.dirname(os.path.abspath(__file__))
    table = sys.argv[2] if len(sys.argv) == 3 else os.path.join(here, "..", "resources", "strings.txt")

    header, entries = [], {}
    if os.path.exists(table):
        entries = {ident: escaped for _, ident, escaped in stringtable.read(table)}
        with open(table, encoding="utf-8") as f:
            for line in f:
                if not line.startswith("#"):
                    break
                header.append(line.rstrip("\n"))
    header = header or DEFAULT_HEADER

    found, named = collect(docs_dir)
    added = 0
    for ident in sorted(found):
        texts = found[ident].most_common()
        chosen = texts[0][0]
        if len(texts) > 1:
            others = ", ".join(repr(t) for t, _ in texts[1:])
            print(f"{ident}: quoted as {chosen!r} and {others}; took the first", file=sys.stderr)
        if ident in entries or chosen == "":
            continue
        escaped = quoted_to_table(chosen).replace("\n", "\\n")
        size = len(stringtable.unescape(escaped).encode("utf-8"))
        if size > stringtable.MAX_TEXT_BYTES:
            print(f"{ident}: quoted text of {size} bytes is too long; not added", file=sys.stderr)
            continue
        entries[ident] = escaped
        added += 1
    missing = sorted(i for i in named - set(entries) if i != stringtable.FIRST_ID)
    if missing:
        print("named without a quoted text, not in the table: " + " ".join(map(str, missing)), file=sys.stderr)

    tmp = table + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        for line in header:
            f.write(line + "\n")
        for ident in sorted(entries):
            f.write(f"{ident}\t{entries[ident]}\n")
    stringtable.read(tmp)
    os.replace(tmp, table)
    print(f"{added} added, {len(entries)} in the table", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
