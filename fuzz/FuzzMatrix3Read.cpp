// GMatrix3::read over arbitrary bytes: an accepted record holds nine finite
// values, a whole record holding a NaN or an infinity is refused with the
// matrix as it was, and an accepted matrix maps and inverts without faults.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "GMatrix3.h"
#include "GStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size);
    GMemStream in(copy.data(), static_cast<int>(copy.size()), GStream::AccessRead);
    GMatrix3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    while (true) {
        const GMatrix3 before = m;
        const bool whole = in.bytesLeft() >= 72;
        if (!m.read(in)) {
            // A short record takes the values it holds whole.
            if (whole && m != before)
                __builtin_trap();
            break;
        }
        for (double v : m.m)
            if (!std::isfinite(v))
                __builtin_trap();
        volatile double x = m.map(P2D(3.5, -2.25)).x;
        (void)x;
        GMatrix3 inverse = m;
        inverse.invert();
    }
    return 0;
}
