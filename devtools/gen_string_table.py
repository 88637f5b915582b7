#!/usr/bin/python3
"""Compiles resources/strings.txt into the C++ table the library looks texts
up in: gen_string_table.py STRINGS_TXT OUTPUT_CPP."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stringtable  # noqa: E402


def c_literal(data):
    # Octal escapes for every byte outside plain ASCII: always three digits,
    # so the next character can never join the escape.
    out = []
    for b in data:
        if b in (0x22, 0x5C, 0x3F) or b < 0x20 or b > 0x7E:
            out.append("\\%03o" % b)
        else:
            out.append(chr(b))
    return '"' + "".join(out) + '"'


def main():
    if len(sys.argv) != 3:
        print("usage: gen_string_table.py STRINGS_TXT OUTPUT_CPP", file=sys.stderr)
        return 2
    source, output = sys.argv[1:]
    try:
        entries = stringtable.read(source)
    except (OSError, stringtable.TableError) as e:
        print(f"gen_string_table: {e}", file=sys.stderr)
        return 1
    rows = []
    for _, ident, escaped in entries:
        data = stringtable.unescape(escaped).encode("utf-8")
        rows.append(f"    {{{ident}, {len(data)}, {c_literal(data)}}},")
    text = "\n".join([
        "// Generated from resources/strings.txt by devtools/gen_string_table.py. Do not edit.",
        '#include "GResString_p.h"',
        "",
        "const GStringTableEntry kGStringTable[] = {",
        *rows,
        "    {0, 0, nullptr},  // keeps the array non-empty; never found: past the size",
        "};",
        "",
        f"const std::size_t kGStringTableSize = {len(rows)};",
        "",
    ])
    tmp = output + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write(text)
    os.replace(tmp, output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
