// Selection::read over arbitrary bytes: an accepted record's bounds must be
// those of its bytes and lie inside the selection, and the bytes must be all
// there; a few channel operations then run on what was read.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "GStream.h"
#include "Selection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size);
    GMemStream in(copy.data(), static_cast<int>(copy.size()), GStream::AccessRead);
    bool ok = false;
    Selection selection(in, ok);
    if (!ok)
        return 0;
    const ClipRect bounds = selection.bounds();
    if (!ClipRect(selection.size()).contains(bounds) && !bounds.isEmpty())
        __builtin_trap();
    for (int32_t y = 0; y < selection.height(); ++y)
        for (int32_t x = 0; x < selection.width(); ++x)
            if (selection.valueAt(GPoint(x, y)) && !bounds.contains(GPoint(x, y)))
                __builtin_trap();
    // Small selections only: the filters cost the area times the window.
    if (selection.byteCount() <= 4096) {
        selection.grow(2);
        selection.grow(-1);
        selection.blur(2, false);
        selection.invert();
    }
    return 0;
}
