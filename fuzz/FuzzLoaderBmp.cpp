// The BMP loader on the input as the loader service runs it: open without
// and with a preview, then readPixels, once with the stored alpha and once
// without; a decoded picture is written back and the copy must read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LoaderHarness.h"

namespace {

void roundTrip(bool decodeAlpha, std::vector<uint8_t>& bytes)
{
    std::unique_ptr<GImage> image(fuzzloader::pool().newImage());
    GMemStream in(bytes.data(), int(bytes.size()), GStream::AccessRead);
    if (image->openStream(in, kFormatBMP, nullptr) != kResultOk)
        return;
    std::vector<std::vector<uint8_t>> buffers;
    if (!fuzzloader::allocateLayers(*image, buffers))
        return;
    image->decodeParams()->setBool("DecodeAlpha", decodeAlpha);
    GMemStream again(bytes.data(), int(bytes.size()), GStream::AccessRead);
    if (image->readPixelsFromStream(again) != kResultOk)
        return;
    const GLayerDesc& layer = image->layers[0];
    std::string out(54 + size_t(layer.width) * size_t(layer.height) * 4 + size_t(layer.height) * 4, '\0');
    GMemStream saved(&out[0], int(out.size()), GStream::AccessReadWrite);
    image->encodeParams()->setBool("EncodeAlpha", decodeAlpha);
    auto* loader = dynamic_cast<GStreamImageLoader*>(image->loader());
    if (!loader || loader->save(saved, *image) != kResultOk)
        __builtin_trap();
    std::unique_ptr<GImage> copy(fuzzloader::pool().newImage());
    GMemStream back(&out[0], saved.tell(), GStream::AccessRead);
    if (copy->openStream(back, kFormatBMP, nullptr) != kResultOk)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzloader::fuzzLoader(kFormatBMP, data, size);
    std::vector<uint8_t> bytes(data, data + size);
    roundTrip(false, bytes);
    roundTrip(true, bytes);
    return 0;
}
