#pragma once
// PixChannel: a stand-alone 8-bit channel (format 208, one byte a pixel in
// the row layout of every pixel map): layer paint masks, masks loaded from
// files, temporary masks, and the base of Selection.

#include <cstdint>

#include "GGeometry.h"
#include "PixMap.h"
#include "PixMapChannel.h"

class GStream;
class PixMapARGB32SubPixChannel;

class PixChannel : public PixMap, public PixMapChannel {
public:
    static constexpr PixelFormat kFormat = 208;

    // Storage from MemSrv, not cleared; each throws GExNoMemory when there
    // is none. The default channel is 1 x 1.
    PixChannel();
    explicit PixChannel(const GSize& size);
    // Copies the bytes.
    PixChannel(const PixChannel& other);
    PixChannel& operator=(const PixChannel&) = delete;
    ~PixChannel() override = default;

    uint8_t* pixels() { return bytes(); }
    const uint8_t* pixels() const { return bytes(); }

    // The other's size and bytes; false, with this channel as it was, when
    // memory runs out.
    bool assign(const PixChannel& other);

    void fill(uint8_t value);
    // The rectangle normalised and clamped into the channel.
    void fillRect(const ClipRect& rect, uint8_t value);

    // The byte at the point; 0 outside the channel.
    uint8_t valueAt(const GPoint& point) const override;
    ClipRect boundingRect() const override;
    bool blur(int radius, bool showProgress) override;
    // Grows the non-zero area by amount pixels (a square max filter of side
    // 2 * amount + 1), or shrinks it by -amount (a min filter that also
    // clears the border band); 0 answers true at once. False, with the bytes
    // as they were, when memory runs out.
    virtual bool grow(int amount);

    // Transfer (PixTransfer.h): the bytes of rect, clipped to the source and
    // then to this channel, to the point; the source may be this channel.
    // copyFromArgbLane reads the viewed lane of an ARGB map.
    void copyRect(const PixChannel& source, const ClipRect& rect, const GPoint& point);
    void copyFromArgbLane(const PixMapARGB32SubPixChannel& view, const ClipRect& rect, const GPoint& point);

    // Transforms (the quarter turns and flips are PixMap's): the rectangle
    // clamped into the channel, left <= right and top <= bottom; a canvas of
    // the new size filled with value, the old bytes placed by the anchor as
    // for PixMapARGB32::resizeCanvas. False, with the channel as it was, when
    // memory runs out.
    bool crop(const ClipRect& rect);
    bool resizeCanvas(const GSize& size, int anchor, uint8_t value);

    // Raw rows of a rectangle inside the channel, right - left bytes a row,
    // top row first; the rectangle itself is not stored. False at once for a
    // rectangle not inside the channel, else true when every row moved and
    // the stream is good.
    bool readRect(GStream& stream, const ClipRect& rect);
    bool writeRect(GStream& stream, const ClipRect& rect) const;
};
