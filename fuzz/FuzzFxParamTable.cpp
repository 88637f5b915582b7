// The effects' descriptor table reader over arbitrary bytes, as batch
// scripts and preset files hand it in: an accepted table has the size it
// says and every one of its records reads back; a refused one leaves the
// table as it was. The same bytes are also taken in place, as an editor of
// the table would leave them, where the record getters must stay inside.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "EffectParamTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EffectParamTable table;
    table.begin(7);
    std::string error;
    const bool batch = EffectParamTable::check(data, size, true, error);
    if (table.read(data, size, error)) {
        if (!batch || table.size() != size || std::memcmp(table.data(), data, size) != 0)
            __builtin_trap();
        EffectParamTable::Record r;
        for (int i = 0; i < table.count(); ++i)
            if (!table.record(i, r) || std::strlen(r.name) >= size_t(EffectParamTable::kNameSize))
                __builtin_trap();
        if (table.record(table.count(), r))
            __builtin_trap();
    } else if (table.size() != 16 || table.effect() != 7 || error.empty()) {
        __builtin_trap();
    }

    // In place: a table whose bytes were overwritten without a check.
    EffectParamTable edited;
    edited.begin(1);
    for (int i = 0; i < 4; ++i)
        edited.addInteger(0, 1, 0, "n");
    const size_t n = size < edited.size() ? size : edited.size();
    std::memcpy(edited.data(), data, n);
    EffectParamTable::Record r;
    int32_t v = 0;
    bool b = false;
    for (int i = -1; i <= 5; ++i) {
        edited.record(i, r);
        edited.integerValue(i, v);
        edited.booleanValue(i, b);
    }
    return 0;
}
