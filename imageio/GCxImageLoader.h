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
    bool outOfMemory = false;  // decoding failed for want of pixel memory

private:
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    std::unique_ptr<MemChunk> m_pixels;
};

class GCxImageLoader : public GFileImageLoader {
public:
    // The kit's format code: 1 GIF, 2 ICO, 3 WMF.
    virtual int cxImageType() const = 0;

    // Decodes the file into the image's raster (unless it holds one), adds
    // the one descriptor, the resolution and the pixel-format code (1, 4, 8
    // and 24 bits give 101, 104, 108 and 32) and renders the preview.
    // 13 with the kit's text in lastError when the file does not decode, 12
    // when the raster's memory runs out; 5 for a kit format without a decoder.
    uint8_t open(const GString& path, GImage& image, GPreviewRequest* preview) override;
    // Renders the raster into descriptor 0; 2 without one. path is not read.
    uint8_t readPixels(const GString& path, GImage& image) override;
    // Writes descriptor 0 with the kit (alpha dropped); 19 when that fails,
    // 4 for a kit format without a writer.
    uint8_t save(const GString& path, GImage& image) override;

    // The raster into 32-bit pixels with alpha 0: at full size into target
    // (width x height pixels), or with a request scaled linearly into its box
    // (never enlarged), rows boxWidth pixels apart. 0, 10 for a request the
    // fitter refuses, 12 when the preview buffer cannot be allocated.
    static uint8_t render(const GCxRaster& raster, uint8_t* target, GPreviewRequest* request);

protected:
    using GFileImageLoader::GFileImageLoader;

    // 0 when the image has exactly one descriptor with 32-bit pixels, else
    // 6, 7 or 16: what the kit writers need of their input.
    static uint8_t checkSaveInput(const GImage& image);
};
