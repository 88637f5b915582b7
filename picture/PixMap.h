#pragma once
// The pixel-map family's roots: BasePixMap (size and format code) and PixMap,
// which owns its pixels in a MemChunk of exactly the storage size.
//
// Rows run from top to bottom, each from left to right, with no gap between
// rows: the pixel at (x, y) starts at byte (y * width + x) * bytes per pixel.
//
// The pixel-map record (no magic, no version; always inside a larger record):
//   0  4  width,  signed 32-bit big-endian
//   4  4  height, signed 32-bit big-endian
//   8  2  format code, signed 16-bit little-endian
//  10  4  storage length in bytes, signed 32-bit little-endian
//  14  n  the pixel bytes in the row layout

#include <cstdint>
#include <memory>

#include "GColor.h"
#include "GGeometry.h"
#include "MemSrv.h"

class GProgressListener;
class GStream;

class BasePixMap {
public:
    BasePixMap(const GSize& size, PixelFormat format) : m_size(size), m_format(format) {}
    virtual ~BasePixMap() = default;

    // A view answers its viewed map's current size, through every interface.
    const GSize& size() const { return m_viewed ? m_viewed->m_size : m_size; }
    int32_t width() const { return size().width; }
    int32_t height() const { return size().height; }
    PixelFormat format() const { return m_format; }

protected:
    // A view of another map's pixels (a channel view): no size of its own.
    BasePixMap(const BasePixMap* viewed, PixelFormat format) : m_format(format), m_viewed(viewed) {}
    BasePixMap(const BasePixMap&) = default;
    BasePixMap& operator=(const BasePixMap&) = default;

    GSize m_size;  // unused by a view
    PixelFormat m_format;

private:
    const BasePixMap* m_viewed = nullptr;
};

class PixMap : public BasePixMap {
public:
    ~PixMap() override = default;

    // Storage bytes of a size in a format: width * height * bits >> 3 in
    // 64 bits; -1 for a negative width or height or a size whose storage a
    // chunk cannot hold (above INT32_MAX bytes).
    static int64_t storageSize(const GSize& size, int bitsPerPixel);

    int bitsPerPixel() const { return ::bitsPerPixel(m_format); }
    int64_t byteCount() const { return storageSize(m_size, bitsPerPixel()); }
    int64_t byteCountFor(const GSize& size) const { return storageSize(size, bitsPerPixel()); }

    // A new size keeps the bytes only when the byte count stays (a resize is
    // not a rescale). False when memory runs out; size and pixels then stay.
    virtual bool setSize(const GSize& size);
    virtual bool write(GStream& stream) const;
    // Takes size and pixels from a record of this map's own format whose
    // storage length matches its size; anything else, and a short record,
    // answers false with the map as it was.
    virtual bool read(GStream& stream);

    // The lossless turns and flips (PixMapTransform.cpp), for every format of
    // whole-byte pixels. A turn builds the result in a new block and answers
    // false, with the map as it was, when there is none; flips work in place.
    // rotate90 turns a quarter counter-clockwise.
    virtual bool rotate90();
    virtual bool flipHorizontal();
    virtual bool flipVertical();
    // Both flips; true.
    bool rotate180();
    bool rotateClockwise();
    // Rescales the map (interpolation 0 nearest, 1 linear, 2 cubic; a smaller
    // size averages areas) into a new block; progress may be null.
    bool scale(const GSize& size, int interpolation, GProgressListener* progress);

protected:
    // The concrete class allocates the storage (allocateStorage).
    PixMap(const GSize& size, PixelFormat format) : BasePixMap(size, format) {}
    // Deep copy; throws GExNoMemory when the clone fails.
    PixMap(const PixMap& other);
    PixMap& operator=(const PixMap&) = delete;

    // Storage for the map's size from the current MemSrv, not zero-filled;
    // throws GExNoMemory when there is none (or the size cannot be held).
    void allocateStorage();

    // Crop (edges clamped into the map) and canvas resize (old content placed
    // by the anchor, the rest filled with one pixel's bytes) for the formats
    // of whole-byte pixels; false, with the map as it was, when memory runs out.
    bool cropPixels(const ClipRect& rect);
    bool resizeCanvasPixels(const GSize& size, int anchor, const uint8_t* fillPixel);
    // A block for a size in this map's format, null when there is none, and
    // taking a complete one in place of the current block.
    std::unique_ptr<MemChunk> newStorage(const GSize& size) const;
    void adoptStorage(std::unique_ptr<MemChunk> storage, const GSize& size);

    uint8_t* bytes() { return m_storage->data(); }
    const uint8_t* bytes() const { return m_storage->data(); }

private:
    bool turnQuarter(bool clockwise);

    std::unique_ptr<MemChunk> m_storage;
};
