#!/usr/bin/python3
"""Lists the font files that the named Debian packages install (their .ttf and
.otf files, by `dpkg -L`) into the C++ table of admitted fonts:
gen_font_table.py OUTPUT_CPP PACKAGE...

Only these files are ever given to the text layer's font configuration, so
the faces, metrics and the font list are the same on every machine, whatever
else is installed beside them (another package may put faces into the same
folder)."""
import subprocess
import sys


def c_string(text):
    out = []
    for b in text.encode("utf-8"):
        if b in (0x22, 0x5C, 0x3F) or b < 0x20 or b > 0x7E:
            out.append("\\%03o" % b)
        else:
            out.append(chr(b))
    return '"' + "".join(out) + '"'


def package_fonts(package):
    result = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"package {package} is not installed: {result.stderr.strip()}")
    files = sorted(line for line in result.stdout.splitlines()
                   if line.lower().endswith((".ttf", ".otf")))
    if not files:
        raise RuntimeError(f"package {package} installs no .ttf or .otf file")
    return files


def main():
    if len(sys.argv) < 3:
        print("usage: gen_font_table.py OUTPUT_CPP PACKAGE...", file=sys.stderr)
        return 2
    output, packages = sys.argv[1], sys.argv[2:]
    rows = []
    try:
        for package in packages:
            for path in package_fonts(package):
                rows.append(f"    {{{c_string(package)}, {c_string(path)}}},")
    except (OSError, RuntimeError) as e:
        print(f"gen_font_table: {e}", file=sys.stderr)
        return 1
    text = "\n".join([
        "// Generated from the file lists of " + ", ".join(packages)
        + " by devtools/gen_font_table.py. Do not edit.",
        '#include "PlatFontFiles_p.h"',
        "",
        "namespace plat {",
        "",
        "const AdmittedFontFile kAdmittedFontFiles[] = {",
        *rows,
        "};",
        "const std::size_t kAdmittedFontFileCount = sizeof(kAdmittedFontFiles) / sizeof(kAdmittedFontFiles[0]);",
        "",
        "}  // namespace plat",
        "",
    ])
    try:
        with open(output, "w", encoding="utf-8") as f:
            f.write(text)
    except OSError as e:
        print(f"gen_font_table: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
