#pragma once
// The PNG and TIFF loaders are file loaders by name, but read through a
// GStream: their fuzz targets run them on a GMemStream over the input, as
// the loader service would (open without a preview; when the size is within
// the harness's budget, open with a preview and readPixels into a buffer of
// the opened size). A descriptor that the dimension guard refuses, or a
// preview outside its box, is a loader fault and traps.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "GImage.h"
#include "GStream.h"
#include "LoaderHarness.h"

namespace fuzzloader {

template <class Loader>
void fuzzFromMemory(const uint8_t* data, std::size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    bytes.push_back(0);  // a valid block even for an empty input; not part of the stream
    const int length = int(size);
    Loader loader;
    GImage image(&pool());
    GMemStream header(bytes.data(), length, GStream::AccessRead);
    if (loader.openFrom(header, image, nullptr) != kResultOk)
        return;
    if (image.layers.count() != 1 || gloader::checkLayer(image.layers[0]) != kResultOk)
        __builtin_trap();
    GLayerDesc& layer = image.layers[0];
    if (int64_t(layer.width) * layer.height > kMaxFuzzPixels)
        return;

    GPreviewRequest request;
    std::vector<uint8_t> box;
    previewBox(data, size, request, box);
    GImage previewed(&pool());
    GMemStream again(bytes.data(), length, GStream::AccessRead);
    if (loader.openFrom(again, previewed, &request) == kResultOk)
        checkPreview(request);

    std::vector<uint8_t> pixels(std::size_t(layer.width) * std::size_t(layer.height) * 4);
    layer.pixels = pixels.data();
    layer.pixelFormat = 32;
    GMemStream body(bytes.data(), length, GStream::AccessRead);
    loader.readPixelsFrom(body, image);
}

}  // namespace fuzzloader
