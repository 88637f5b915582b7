#pragma once
// What every format loader shares: integer fields over a GStream in either
// byte order, the one guard on image sizes read from a file, the preview
// fitter with its nearest-neighbour sampler, and the check that a readPixels
// still meets the sizes its caller allocated for.

#include <cstdint>
#include <memory>

#include "GImage.h"

class GFileStream;
class GString;
class GStream;

namespace gloader {

// Fields of 2 and 4 bytes. A read answers false on a short read (the value
// is then 0); a write answers false when the stream took fewer bytes.
bool readBE16(GStream& stream, uint16_t& value);
bool readBE32(GStream& stream, uint32_t& value);
bool readLE16(GStream& stream, uint16_t& value);
bool readLE32(GStream& stream, uint32_t& value);
bool writeBE16(GStream& stream, uint16_t value);
bool writeBE32(GStream& stream, uint32_t value);
bool writeLE16(GStream& stream, uint16_t value);
bool writeLE32(GStream& stream, uint32_t value);

// The most pixels one image or layer may have: 2^28, so that its 32-bit
// pixels (1 GB) stay within what PixMap::storageSize and the memory
// service's 32-bit sizes accept.
constexpr int64_t kMaxImagePixels = int64_t(1) << 28;

// 0 when width and height are at least 1 and width x height is at most
// kMaxImagePixels, else 10. Loaders apply it before they append a descriptor
// or allocate anything for the size.
uint8_t checkDimensions(int64_t width, int64_t height);
// checkDimensions, and x + width and y + height within signed 32 bits.
uint8_t checkLayer(int64_t x, int64_t y, int64_t width, int64_t height);
uint8_t checkLayer(const GLayerDesc& layer);

// 0 when the data left in the stream hold at least `needed` bytes, or when
// the stream cannot tell; else 10. Loaders of formats whose pixels take a
// known least number of bytes apply it before allocating for a size, so
// that a few bytes cannot claim a gigabyte picture.
uint8_t checkBytesLeft(GStream& stream, int64_t needed);

// A preview fitted into a request's box. Row y of the preview shows source
// row (y * stepY) >> 16 and column x source column (x * stepX) >> 16; the
// steps are 16.16 fixed point, all in 64 bits so that wide sources stay exact.
struct PreviewFit {
    int32_t width = 0;   // preview size, 1 .. box size
    int32_t height = 0;
    int64_t sourceWidth = 0;
    int64_t sourceHeight = 0;
    int64_t stepX = 0;
    int64_t stepY = 0;

    int64_t sourceRow(int32_t y) const { return (int64_t(y) * stepY) >> 16; }
    int64_t sourceColumn(int32_t x) const { return (int64_t(x) * stepX) >> 16; }
};

// Fits a width x height source into the request's box keeping the aspect
// ratio, never enlarging, and reports the size in the request. False (the
// request untouched) for a box or source below 1 pixel or a request without
// pixels; loaders answer 10 then.
bool fitPreview(int64_t width, int64_t height, GPreviewRequest& request, PreviewFit& fit);
// The first pixel of preview row y in the request's buffer (rows boxWidth apart).
uint8_t* previewRow(const GPreviewRequest& request, int32_t y);
// Fills the fit's width pixels of a preview row from one source row of
// sourceWidth 4-byte pixels by nearest column; a column at or beyond the
// source row gives 0 in all four bytes. Pixels right of the preview stay.
void samplePreviewRow(const PreviewFit& fit, const uint8_t* sourceRow, int64_t sourceWidth,
                      uint8_t* target);

// A readPixels reads the sizes from the file again, which may have changed
// since open: 0 when descriptor index exists with exactly this size, else 10.
uint8_t checkReadSize(const GImage& image, int index, int64_t width, int64_t height);

// What a single-layer writer needs before its first byte: one layer (else 6)
// of 32-bit pixels (else 7) that are there (else 16), with a size the guard
// accepts (else 10). 0 when the layer can be written.
uint8_t checkSingleLayerSave(const GImage& image);

// The file for a file loader that hands its work to a stream: opened for
// reading, or created (emptied) for writing; null when that fails.
std::unique_ptr<GFileStream> openFile(const GString& path, bool forWriting);

}  // namespace gloader
