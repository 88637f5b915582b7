#pragma once
// PixMapARGB32: the 32-bit colour image of layers, effects, previews and
// thumbnails (format 32). A pixel is 4 bytes blue, green, red, alpha; read as
// a little-endian 32-bit value it is 0xAARRGGBB. Alpha 255 is opaque.

#include <cstdint>

#include "GGeometry.h"
#include "PixMap.h"

class GStream;

class PixMapARGB32 : public PixMap {
public:
    static constexpr PixelFormat kFormat = 32;

    // Storage from MemSrv with undefined contents; throws GExNoMemory when
    // there is none.
    explicit PixMapARGB32(const GSize& size);
    // Copies width * height * 4 bytes from pixels.
    PixMapARGB32(const void* pixels, int width, int height);
    // Deep copy; throws GExNoMemory.
    PixMapARGB32(const PixMapARGB32& other);
    PixMapARGB32& operator=(const PixMapARGB32&) = delete;
    ~PixMapARGB32() override = default;

    // A new copy the caller owns; null when memory runs out.
    PixMapARGB32* clone() const;

    // The first byte (blue of the top-left pixel).
    uint8_t* pixels() { return bytes(); }
    const uint8_t* pixels() const { return bytes(); }
    // The same pixels as 0xAARRGGBB values.
    uint32_t* argb() { return reinterpret_cast<uint32_t*>(bytes()); }
    const uint32_t* argb() const { return reinterpret_cast<const uint32_t*>(bytes()); }

    // The point must lie inside the map.
    uint8_t alphaAt(const GPoint& p) const { return pixels()[(int64_t(p.y) * width() + p.x) * 4 + 3]; }

    // Raw rows of a rectangle inside the map, (right - left) * 4 bytes a row,
    // top row first; the rectangle itself is not stored. False at once for a
    // rectangle not inside the map, else true when every row moved and the
    // stream is good.
    bool readRect(GStream& stream, const ClipRect& rect);
    bool writeRect(GStream& stream, const ClipRect& rect) const;

    // Outline inversion for the tools' overlays: every bit of a touched
    // pixel flips, alpha included, so drawing an outline twice restores the
    // image. Pixels outside the map are skipped.
    void invertPixel(int x, int y);
    // From p1 up to, not including, p2 in 16.16 fixed point along the major axis.
    void invertLine(const GPoint& p1, const GPoint& p2);
    // The line from the rectangle's left-top to its right-bottom corner.
    void invertLine(const ClipRect& rect);
    void invertRectOutline(const ClipRect& rect);
    // The outline of the ellipse inscribed in the rectangle.
    void invertEllipse(const ClipRect& rect);
};
