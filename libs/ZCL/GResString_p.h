#pragma once
// The compiled string table (generated from resources/strings.txt by
// devtools/gen_string_table.py) and the lookup over a table, which the tests
// also run over tables of their own.

#include <cstddef>
#include <cstdint>

#include "GString.h"

struct GStringTableEntry {
    int32_t id;
    int32_t length;  // bytes of text, without a terminator
    const char* text;
};

// Sorted by ascending id.
extern const GStringTableEntry kGStringTable[];
extern const std::size_t kGStringTableSize;

// Longest text a lookup gives (a 1024-byte buffer with its terminator).
constexpr int kMaxResStringLength = 1023;

// The LoadRStr rules over the given table; reportMissing shows the failure box.
GString loadResString(const GStringTableEntry* table, std::size_t count, int id, bool reportMissing);
