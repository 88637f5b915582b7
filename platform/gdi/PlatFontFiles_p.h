#pragma once
// The font files the text layer admits: the .ttf and .otf files of the font
// packages we ship with, listed at build time (see devtools/gen_font_table.py).

#include <cstddef>

namespace plat {

struct AdmittedFontFile {
    const char* package;
    const char* path;
};

extern const AdmittedFontFile kAdmittedFontFiles[];
extern const std::size_t kAdmittedFontFileCount;

}  // namespace plat
