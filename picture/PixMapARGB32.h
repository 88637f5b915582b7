#pragma once
// PixMapARGB32: the 32-bit colour image of layers, effects, previews and
// thumbnails (format 32). A pixel is 4 bytes blue, green, red, alpha; read as
// a little-endian 32-bit value it is 0xAARRGGBB. Alpha 255 is opaque.

#include <cstdint>
#include <memory>

#include "GColor.h"
#include "GGeometry.h"
#include "MixOp.h"
#include "PixMap.h"

class GStream;
class PixChannel;
class PixMapARGB32SubPixChannel;

class PixMapARGB32 : public PixMap {
public:
    static constexpr PixelFormat kFormat = 32;

    // Storage from MemSrv with undefined contents; throws GExNoMemory when
    // there is none.
    explicit PixMapARGB32(const GSize& size);
    // Copies width * height * 4 bytes from pixels.
    PixMapARGB32(const void* pixels, int width, int height);
    // Deep copy of the pixels (the copy makes its own alpha view when asked);
    // throws GExNoMemory.
    PixMapARGB32(const PixMapARGB32& other);
    PixMapARGB32& operator=(const PixMapARGB32&) = delete;
    ~PixMapARGB32() override;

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

    // The view of the alpha bytes for index 3, made on the first call and
    // owned by the map; null for any other index.
    PixMapARGB32SubPixChannel* channel(int index);

    // Tone and colour (PixMapTone.cpp); alpha stays as it is.
    // Red, green and blue counts: entry v of table c (red 0, green 256,
    // blue 512) counts the pixels whose channel is v.
    static constexpr int kHistogramEntries = 768;
    void histogram(int32_t* table) const;
    // Stretch red, green and blue so that the darkest and the brightest 2 %
    // of the pixels clip: with one range common to the three (autoContrast)
    // or one range each (autoColor). True.
    bool autoContrast();
    bool autoColor();
    // The pixel with its alpha; opaque black outside the map.
    GColor colorAt(const GPoint& point) const;
    // The average of the pixels of the rectangle (normalised first) that lie
    // inside the map, each channel truncated; alpha 255. Opaque black when
    // none lies inside.
    GColor averageColor(const ClipRect& rect) const;

    // Raw rows of a rectangle inside the map, (right - left) * 4 bytes a row,
    // top row first; the rectangle itself is not stored. False at once for a
    // rectangle not inside the map, else true when every row moved and the
    // stream is good.
    bool readRect(GStream& stream, const ClipRect& rect);
    bool writeRect(GStream& stream, const ClipRect& rect) const;

    // Transforms (PixMapTransform.cpp); each answers false, with the map as it
    // was, when memory runs out.
    // Turns the picture by angle radians about its centre (clockwise for a
    // positive angle, the y axis pointing down) with bilinear samples; the
    // area outside the source takes fillColour. innerCrop keeps the largest
    // centred rectangle of the map's aspect inside the turned map, otherwise
    // the result is the turned map's bounding box. The rotation fills
    // progressFrom..progressTo percent of the progress bar. An angle of 0
    // answers true at once; one that is not finite answers false. A channel
    // of the map's size (usually the selection) turns with the same samples,
    // 0 where the source is missing; one of another size answers false.
    bool rotate(bool innerCrop, double angle, int progressFrom, int progressTo, const GColor& fillColour,
                PixChannel* channel = nullptr);
    // The rectangle clamped into the map; left <= right and top <= bottom.
    bool crop(const ClipRect& rect);
    // A canvas of the new size filled with the colour, the old content placed
    // by the anchor (column anchor / 3, row anchor % 3: left/centre/right and
    // top/middle/bottom; an anchor outside 0..8 counts as 0).
    bool resizeCanvas(const GSize& size, int anchor, const GColor& colour);

    // Blending (MixOp.cpp). mix writes, for the pixels of the rectangle
    // inside this map, lower and upper combined by the operation; both maps
    // have this map's size and either may be this map itself. The mask is
    // null or width * height bytes laid out like the map.
    void mix(const PixMapARGB32& lower, const PixMapARGB32& upper, const uint8_t* mask, int transparency,
             MixOp mixOp, int left, int top, int right, int bottom);
    // Lays the source over this map with its left-top at the position, each
    // pixel inside by mixColorsWithAlpha.
    void stamp(const PixMapARGB32& source, const GPoint& position, int transparency, MixOp mixOp);

    // Transfer and fills (PixTransfer.cpp). blit copies the source pixels of
    // rect, clipped to both maps, to the point; the source may be this map.
    void blit(const PixMapARGB32& source, const ClipRect& rect, const GPoint& point);
    void copyFrom(const PixMapARGB32& source);
    // This map's size and pixels from the source; false for none or when
    // memory runs out.
    bool assign(const PixMapARGB32* source);
    // Every pixel (of the rectangle, normalised and clipped) gets the
    // colour's 0xAARRGGBB.
    void fill(const GColor& colour);
    void fillRect(const ClipRect& rect, const GColor& colour);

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

private:
    std::unique_ptr<PixMapARGB32SubPixChannel> m_alphaView;
};
