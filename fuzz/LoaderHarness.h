#pragma once
// What the loader fuzz targets share. fuzzLoader runs one format's loader on
// the input as the loader service would: open without and with a preview
// (the box comes from the input's last two bytes, so the header bytes stay
// free to vary), then readPixels into buffers made for every descriptor.
// Stream loaders read a GMemStream over the input; file loaders get the
// bytes in a private temporary file. A descriptor that the dimension guard
// refuses, or a preview outside its box, is a loader fault and traps.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GFileStream.h"
#include "GImage.h"
#include "GImageLoader.h"
#include "GImageLoaderPool.h"
#include "GLoaderUtil.h"
#include "PlatFile.h"

namespace fuzzloader {

// Pixels the harness allocates for one input at most, so that a valid but
// large header does not exhaust the fuzzer's memory.
constexpr int64_t kMaxFuzzPixels = int64_t(1) << 22;

// The input in a new private file "~glimmerhaus*.tmp" (an extension no
// format claims), deleted with the object.
class TempInput {
public:
    TempInput(const uint8_t* data, std::size_t size)
    {
        for (int attempt = 0; attempt < 8 && m_path.isEmpty(); ++attempt) {
            const GFileName name = GTmpFileStream::uniqueFileName();
            if (name.isEmpty())
                break;
            plat::FileHandle file = plat::createPrivateFile(name.c_str());
            if (file == plat::kInvalidFile)
                continue;
            const bool ok = size == 0 || plat::writeFile(file, data, int64_t(size)) == int64_t(size);
            plat::closeFile(file);
            if (ok)
                m_path = name;
            else
                plat::deleteFile(name.c_str());
        }
    }
    ~TempInput()
    {
        if (!m_path.isEmpty())
            plat::deleteFile(m_path.c_str());
    }
    TempInput(const TempInput&) = delete;
    TempInput& operator=(const TempInput&) = delete;

    // Empty when the file could not be made.
    const GFileName& path() const { return m_path; }

private:
    GFileName m_path;
};

inline GImageLoaderPool& pool()
{
    static GImageLoaderPool thePool;
    return thePool;
}

// Every descriptor passes the guard, then gets a buffer; false (no buffers)
// when all of them together are more than the harness allocates.
inline bool allocateLayers(GImage& image, std::vector<std::vector<uint8_t>>& buffers)
{
    int64_t total = 0;
    for (const GLayerDesc& layer : image.layers) {
        if (gloader::checkLayer(layer) != kResultOk)
            __builtin_trap();
        total += int64_t(layer.width) * layer.height;
    }
    if (total > kMaxFuzzPixels)
        return false;
    buffers.resize(std::size_t(image.layers.count()));
    for (int i = 0; i < image.layers.count(); ++i) {
        GLayerDesc& layer = image.layers[std::size_t(i)];
        buffers[std::size_t(i)].assign(std::size_t(layer.width) * std::size_t(layer.height) * 4, 0);
        layer.pixelFormat = 32;
        layer.pixels = buffers[std::size_t(i)].data();
    }
    return true;
}

inline void checkPreview(const GPreviewRequest& request)
{
    if (request.previewWidth < 1 || request.previewWidth > request.boxWidth || request.previewHeight < 1 ||
        request.previewHeight > request.boxHeight)
        __builtin_trap();
}

// The preview box: 1..64 on each side from the last two bytes.
inline void previewBox(const uint8_t* data, std::size_t size, GPreviewRequest& request,
                       std::vector<uint8_t>& pixels)
{
    request.boxWidth = size >= 2 ? 1 + data[size - 2] % 64 : 16;
    request.boxHeight = size >= 1 ? 1 + data[size - 1] % 64 : 16;
    pixels.assign(std::size_t(request.boxWidth) * std::size_t(request.boxHeight) * 4, 0);
    request.pixels = pixels.data();
}

// After a successful open: the preview must lie in its box, then read()
// fills buffers made for the descriptors.
template <typename Read>
void readAfterOpen(GImage& image, GPreviewRequest* preview, Read read)
{
    if (preview)
        checkPreview(*preview);
    std::vector<std::vector<uint8_t>> buffers;
    if (allocateLayers(image, buffers))
        read();
}

// One open (and readPixels after a success) of a stream loader over a memory copy.
inline void runStream(GImageFormat format, std::vector<uint8_t>& bytes, GPreviewRequest* preview)
{
    std::unique_ptr<GImage> image(pool().newImage());
    GMemStream in(bytes.data(), int(bytes.size()), GStream::AccessRead);
    if (image->openStream(in, format, preview) != kResultOk)
        return;
    readAfterOpen(*image, preview, [&] {
        GMemStream again(bytes.data(), int(bytes.size()), GStream::AccessRead);
        image->readPixelsFromStream(again);
    });
}

// The same for a file loader, through the image's file operations.
inline void runFile(GImageFormat format, const GString& path, GPreviewRequest* preview)
{
    std::unique_ptr<GImage> image(pool().newImage());
    image->setFormat(format);
    auto* loader = dynamic_cast<GFileImageLoader*>(image->loader());
    if (loader && loader->open(path, *image, preview) == kResultOk)
        readAfterOpen(*image, preview, [&] { image->readPixels(path); });
}

// One format's loader on the input. A file loader reads the file at path
// when one is given (holding the same bytes), else a temporary file of its own.
inline void fuzzLoader(GImageFormat format, const uint8_t* data, std::size_t size,
                       const GString* path = nullptr)
{
    GPreviewRequest request;
    std::vector<uint8_t> box;
    previewBox(data, size, request, box);
    bool stream = false;
    if (!pool().isStreamLoader(format, stream))
        return;
    if (stream) {
        std::vector<uint8_t> bytes(data, data + size);
        runStream(format, bytes, nullptr);
        runStream(format, bytes, &request);
        return;
    }
    std::unique_ptr<TempInput> own;
    if (!path) {
        own = std::make_unique<TempInput>(data, size);
        if (own->path().isEmpty())
            return;
        path = &own->path();
    }
    runFile(format, *path, nullptr);
    runFile(format, *path, &request);
}

}  // namespace fuzzloader
