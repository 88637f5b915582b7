#pragma once
// GCxImageLoader: the base of the loaders whose formats the imaging kit
// decodes and writes (GIF, Windows icons, Windows metafiles), and GCxRaster,
// the kit's decoded image as the loaded image holds it. The raster lives in
// the GImage, not in the loader, because open and readPixels run on
// different loader objects.

#include <cstdint>
#include <memory>

#include "GImageLoader.h"
#include "GString.h"
#include "MemSrv.h"

// A decoded raster: the image at its own size as 32-bit pixels (blue, green,
// red, alpha; rows top to bottom), the bits per pixel it was stored with and
// its resolution. Invalid (no pixels) when decoding failed; errorText then
// says why.
class GCxRaster {
public:
    GCxRaster() = default;
    GCxRaster(const GCxRaster&) = delete;
    GCxRaster& operator=(const GCxRaster&) = delete;

    bool valid() const { return m_pixels != nullptr; }
    // Pixel memory for width x height from the current MemSrv, contents
    // undefined; false (and no pixels) for a size the dimension guard refuses
    // or when memory runs out.
    bool allocate(uint32_t width, uint32_t height);
    void release();

    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    uint8_t* pixels() { return m_pixels ? m_pixels->data() : nullptr; }
    const uint8_t* pixels() const { return m_pixels ? m_pixels->data() : nullptr; }

    uint16_t bitsPerPixel = 0;
    uint32_t xResolution = 0;  // dots per inch
    uint32_t yResolution = 0;
    GString errorText;

private:
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    std::unique_ptr<MemChunk> m_pixels;
};

class GCxImageLoader : public GFileImageLoader {
public:
    // The kit's format code: 1 GIF, 2 ICO, 3 WMF.
    virtual int cxImageType() const = 0;

protected:
    using GFileImageLoader::GFileImageLoader;
};
