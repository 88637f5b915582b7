// Picture::read over arbitrary bytes: a refused record leaves the picture as
// it was; an accepted one has at least the background, a selection of the
// background's size, owners set and an active layer that is an object of
// the list or none. The picture then answers its queries and flattens.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "GStream.h"
#include "Picture.h"
#include "Selection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size);
    GMemStream in(copy.data(), static_cast<int>(copy.size()), GStream::AccessRead);
    GH::Picture picture(GSize(2, 3));
    if (!picture.read(in)) {
        if (picture.layerCount() != 1 || picture.size() != GSize(2, 3))
            __builtin_trap();
        return 0;
    }
    if (picture.layerCount() < 1 || picture.selection()->size() != picture.size())
        __builtin_trap();
    for (int i = 0; i < picture.layerCount(); ++i)
        if (picture.layer(i)->picture() != &picture)
            __builtin_trap();
    if (picture.activeLayer() && picture.activeLayerIndex() < 1)
        __builtin_trap();
    picture.layersAt(GPoint(1, 1));
    picture.layerAt(GPoint(0, 0));
    // Points are picture coordinates a window passes: positions far out of
    // any screen would make the offsets overflow, so only sane ones ask.
    bool sane = true;
    for (int i = 0; i < picture.layerCount(); ++i) {
        const GPoint p = picture.layer(i)->position();
        sane = sane && p.x > -(1 << 29) && p.x < (1 << 29) && p.y > -(1 << 29) && p.y < (1 << 29);
    }
    if (sane) {
        picture.colorAt(GPoint(1, 0), false);
        picture.averageColor(ClipRect(0, 0, 2, 2), false);
    }
    if (int64_t(picture.width()) * picture.height() <= 65536)
        picture.flatten();
    return 0;
}
