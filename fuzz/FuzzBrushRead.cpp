// The brush library reader over arbitrary bytes: the templates it keeps fit
// in the bytes given, each has a tip of side at least 1 and a name without a
// dot of at most 63 characters, a rendered mask of side at least 1 (the size
// rendered at lies in 1 .. 2000, a rotation grows it by at most √2 and 2), and
// copies of them are alike.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "BrushSrv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    GMemStream stream(bytes.data(), int(bytes.size()), GStream::AccessRead);
    BrushSrv library;
    const int n = library.read(stream);
    if (n != library.brushes().count())
        __builtin_trap();
    int64_t used = 0;
    for (const GH::Brush* brush : library.brushes()) {
        const int64_t side = brush->storedTipSize();
        if (side < 1 || brush->name().length() > 63 || brush->name().find(".") >= 0)
            __builtin_trap();
        if (brush->tipSize() < 1 || brush->tipSize() > GH::Brush::kMaxRenderSize * 3 / 2 + 2 || !brush->getTip())
            __builtin_trap();
        used += BrushSrv::kRecordHead + side * side;
        std::unique_ptr<GH::Brush> copy(brush->clone());
        if (copy->name() != brush->name() || std::memcmp(copy->storedTip(), brush->storedTip(), size_t(side * side)))
            __builtin_trap();
    }
    if (used > int64_t(size))
        __builtin_trap();
    return 0;
}
