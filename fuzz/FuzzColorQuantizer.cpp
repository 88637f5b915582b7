// ColorQuantizer::addImage over arbitrary bytes as a packed bitmap: nothing
// may be read past the given size, and the palette must stay within the
// count the quantiser announces.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ColorQuantizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so that any overread reaches the redzone.
    std::vector<uint8_t> copy(data, data + size);
    for (uint32_t colours : {256u, 5u}) {
        ColorQuantizer q(colours, 8);
        q.addImage(copy.data(), copy.size());
        if (q.leafCount() > (colours < 16 ? 16u : colours))
            __builtin_trap();
        std::vector<RGBQUAD> palette(q.colorCount());
        if (q.palette(palette.data()) != palette.size())
            __builtin_trap();
    }
    return 0;
}
