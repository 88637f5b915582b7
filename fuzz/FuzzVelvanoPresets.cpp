// The painterly preset reader over arbitrary bytes: a preset exactly when
// there are 632 bytes or more beginning with "VLVO"; the names are at most
// 259 bytes without a zero and the integers those of the file; the file
// written back from the values reads to the same values.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FxVelvano.h"
#include "GByteOrder.h"

namespace {

bool sameValues(const FxVelvano::PresetValues& a, const FxVelvano::PresetValues& b)
{
    return a.brush == b.brush && a.paper == b.paper && a.ints == b.ints;
}

bool plainName(const GString& name)
{
    return name.length() <= FxVelvano::kMaxNameLength && !std::memchr(name.data(), 0, std::size_t(name.length()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 12)
        return 0;
    FxVelvano::PresetValues values;
    const bool read = FxVelvano::decodePreset(data, size, values);
    if (read != (size >= std::size_t(FxVelvano::kPresetSize) && std::memcmp(data, "VLVO", 4) == 0))
        __builtin_trap();
    if (!read)
        return 0;
    if (!plainName(values.brush) || !plainName(values.paper))
        __builtin_trap();
    for (int i = 0; i < FxVelvano::kInts; ++i)
        if (values.ints[std::size_t(i)] != int32_t(gbytes::getLE32(data + 524 + 4 * i)))
            __builtin_trap();
    const auto written = FxVelvano::encodePreset(values);
    FxVelvano::PresetValues again;
    if (!FxVelvano::decodePreset(written.data(), written.size(), again) || !sameValues(values, again))
        __builtin_trap();
    return 0;
}
