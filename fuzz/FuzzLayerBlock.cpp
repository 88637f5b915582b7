// The clipboard's private layer block over arbitrary bytes (other processes
// put it there): an accepted block's pixels and base must lie inside the
// bytes, the layer made of it must have the header's size, and what the
// picture does with a pasted layer (a render of its deformation, writing its
// record) must stay inside its images.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Clipboard.h"
#include "GStream.h"
#include "Layer.h"
#include "Picture.h"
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
    static Clipboard clipboard;
    static GH::Picture picture(GSize(4, 4));
    GSize pixelSize;
    const bool accepted = Clipboard::checkLayerData(data, size, pixelSize);
    std::unique_ptr<GH::Object> layer(clipboard.layerFromData(&picture, data, size));
    if (!layer) {
        if (accepted && int64_t(pixelSize.width) * pixelSize.height <= (int64_t(1) << 20))
            __builtin_trap();  // a block the check takes must make a layer
        return 0;
    }
    if (!accepted || layer->size() != pixelSize || layer->image()->byteCount() > int64_t(size))
        __builtin_trap();
    if (const PixMapARGB32* base = layer->deformationBase()) {
        if (layer->image()->byteCount() + base->byteCount() > int64_t(size))
            __builtin_trap();
        layer->deformation().boundingRect();
        if (layer->image()->byteCount() <= 65536)
            layer->deformation().render(*layer->image(), *base, uint8_t(size & 1));
    }
    NullStream out;
    if (!layer->write(out))
        __builtin_trap();
    return 0;
}
