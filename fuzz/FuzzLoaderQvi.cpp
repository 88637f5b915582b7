// The QVI loader on the input as the loader service runs it: open without and
// with a preview, then readPixels; a decoded picture is written back and the
// copy must open with as many layers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "LoaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzloader::fuzzLoader(kFormatQVI, data, size);
    std::vector<uint8_t> bytes(data, data + size);
    std::unique_ptr<GImage> image(fuzzloader::pool().newImage());
    GMemStream in(bytes.data(), int(bytes.size()), GStream::AccessRead);
    if (image->openStream(in, kFormatQVI, nullptr) != kResultOk)
        return 0;
    std::vector<std::vector<uint8_t>> buffers;
    if (!fuzzloader::allocateLayers(*image, buffers))
        return 0;
    GMemStream again(bytes.data(), int(bytes.size()), GStream::AccessRead);
    if (image->readPixelsFromStream(again) != kResultOk)
        return 0;
    size_t room = 14;
    for (const GLayerDesc& layer : image->layers)
        room += 76 + size_t(layer.width) * size_t(layer.height) * 4;
    std::vector<uint8_t> out(room);
    GMemStream saved(out.data(), int(out.size()), GStream::AccessReadWrite);
    auto* loader = dynamic_cast<GStreamImageLoader*>(image->loader());
    if (!loader || loader->save(saved, *image) != kResultOk)
        __builtin_trap();
    std::unique_ptr<GImage> copy(fuzzloader::pool().newImage());
    GMemStream back(out.data(), saved.tell(), GStream::AccessRead);
    if (copy->openStream(back, kFormatQVI, nullptr) != kResultOk ||
        copy->layers.count() != image->layers.count())
        __builtin_trap();
    return 0;
}
