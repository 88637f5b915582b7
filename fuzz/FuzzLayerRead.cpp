// Layer::read over arbitrary bytes: an accepted record's quad, image and base
// must be whole, and the layer's operations that the picture uses after an
// undo (bounds, hit colours, a render into its image, writing it again) must
// run on it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "GStream.h"
#include "Layer.h"
#include "PixMapARGB32.h"

namespace {

// Writes nowhere, counting.
class NullStream : public GStream {
public:
    NullStream() : GStream(AccessWrite) {}
    bool seek(int32_t, int) override { return false; }
    int32_t tell() override { return 0; }
    int read(void*, int) override { return 0; }
    int write(const void*, int n) override { return n; }
    bool truncate(int32_t) override { return false; }
    bool failed() override { return false; }
    bool eof() override { return false; }
    bool flush() override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size);
    GMemStream in(copy.data(), static_cast<int>(copy.size()), GStream::AccessRead);
    GH::Object layer;
    if (!layer.read(in))
        return 0;
    if (layer.image()->byteCount() > int64_t(size))
        __builtin_trap();
    layer.deformation().boundingRect();
    layer.pixelColor(GPoint(0, 0));
    layer.averageColor(ClipRect(-2, -2, 3, 3));
    // The stored matrices may be anything: a render must stay inside both maps.
    if (layer.deformationBase() && layer.image()->byteCount() <= 65536)
        layer.deformation().render(*layer.image(), *layer.deformationBase(), uint8_t(size & 1));
    NullStream out;
    if (!layer.write(out))
        __builtin_trap();
    return 0;
}
