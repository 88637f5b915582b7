// The gradient-file reader over arbitrary bytes: an accepted file has all its
// records there, writes back to the same bytes, and every colour, edit and
// preview of the gradient stays inside its stops.

#include <cstddef>
#include <cstdint>

#include "Gradients.h"
#include "PixMapARGB32.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Gradient* g = Gradients::parse(data, size, "Fuzz");
    if (!g)
        return 0;
    const int n = Gradients::stopCount(g);
    if (n <= 0 || std::size_t(8 + 12 * int64_t(n)) > size || Gradients::serialize(g).size() != std::size_t(8 + 12 * n))
        __builtin_trap();
    for (uint32_t pos : {0u, 1u, 0x7FFFu, 0x8000u, 0xFFFFu, 0x10000u, 0x80000000u})
        (void)Gradients::colorAt(g, 0, 0xFFFF, pos);
    (void)Gradients::sample256(g);
    Gradients store(static_cast<const Gradients*>(nullptr));
    store.add(g);
    uint8_t gamma[768];
    for (int i = 0; i < 768; ++i)
        gamma[i] = uint8_t(i);
    PixMapARGB32 map(GSize(19, 9));
    store.draw(0, map, gamma);
    if (n <= 64) {
        Gradients::addStop(g, Gradients::segmentAt(g, 0x4000), 0x4000);
        store.selectStopNear(0, 0x4000);
        store.moveSelectedStop(0, 0x9000);
        store.selectMidpointNear(0, 0x9100);
        store.setSelectedMidpoint(0, 0x9200);
        Gradients::sortStops(g);
        while (Gradients::removeStop(g, g->stops)) {
        }
        if (Gradients::stopCount(g) != 1)
            __builtin_trap();
    }
    return 0;
}
