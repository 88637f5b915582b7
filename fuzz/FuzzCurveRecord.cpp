// Curve records over arbitrary bytes, as the tone curve's "Data" parameter
// hands them in: four records one after another. A refused record leaves
// its channel as it was; whatever points a channel holds afterwards, both
// recompute modes and smoothing stay inside the table, and an accepted
// record writes back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "CurveChannel.h"
#include "GStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    GMemStream in(bytes.data(), int(bytes.size()), GStream::AccessRead);
    for (int k = 0; k < 4; ++k) {
        CurveChannel c{uint8_t(k)};
        const int32_t start = in.tell();
        if (c.read(in)) {
            std::vector<uint8_t> out(size_t(in.tell() - start));
            GMemStream back(out.data(), int(out.size()), GStream::AccessWrite);
            if (!c.write(back) || std::memcmp(out.data(), bytes.data() + start, out.size()) != 0)
                __builtin_trap();
        } else if (c.points.empty()) {
            __builtin_trap();
        }
        c.recompute(CurveChannel::Linear);
        c.recompute(CurveChannel::Spline);
        c.smooth();
    }
    return 0;
}
