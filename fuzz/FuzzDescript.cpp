// The descript.ion reader over arbitrary bytes: the file is written by other
// programs and by hand. Checks that what the writer makes of the lines reads
// back as the same lines (names, descriptions, kept lines) and is then a
// fixed point, and that the stored form of a description is one line of at
// most 3800 bytes taken from the front of the text.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "DescriptION.h"

namespace {

bool sameLines(const DescriptION& a, const DescriptION& b)
{
    if (a.count() != b.count())
        return false;
    for (int i = 0; i < a.count(); ++i)
        if (a.isKeptLine(i) != b.isKeptLine(i) || a.names()[i] != b.names()[i] ||
            a.descriptions()[i] != b.descriptions()[i])
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > size_t(DescriptION::kMaxFileBytes))
        return 0;
    GString input;
    input.assign(data, static_cast<int>(size));

    DescriptION first;
    if (!first.parse(input))
        return 0;
    const GString written = first.content();
    DescriptION second;
    if (!second.parse(written) || !sameLines(first, second) || second.content() != written)
        __builtin_trap();
    for (int i = 0; i < first.count(); ++i)
        if (first.isKeptLine(i) != first.names()[i].isEmpty())
            __builtin_trap();

    const GString stored = DescriptION::storedText(input);
    if (stored.length() > DescriptION::kMaxDescriptionBytes || stored.length() > input.length())
        __builtin_trap();
    for (int i = 0; i < stored.length(); ++i) {
        const char c = input.at(i) == '\r' || input.at(i) == '\n' ? ' ' : input.at(i);
        if (stored.at(i) != c)
            __builtin_trap();
    }
    if (stored.length() < DescriptION::kMaxDescriptionBytes - 3 && stored.length() != input.length())
        __builtin_trap();
    return 0;
}
