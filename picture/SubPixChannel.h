#pragma once
// Channel views: one byte lane of a pixel map presented as a channel, with no
// storage of their own. PixMapARGB32SubPixChannel views a lane of a
// PixMapARGB32 (0 blue, 1 green, 2 red, 3 alpha); the maps make the alpha
// view (PixMapARGB32::channel(3)) and own it.
//
// A view has no size of its own either: every operation takes the viewed
// map's current pixels and size, so the view stays valid when its map is
// turned, cropped or resized, and size(), width() and height() (BasePixMap's)
// answer the map's current ones.

#include <cstdint>

#include "GGeometry.h"
#include "PixMap.h"
#include "PixMapChannel.h"
#include "PixTransfer.h"

class PixChannel;
class PixMapARGB32;

class SubPixChannel : public BasePixMap, public PixMapChannel {
public:
    ~SubPixChannel() override = default;

protected:
    SubPixChannel(const BasePixMap& viewed, PixelFormat format) : BasePixMap(&viewed, format) {}
};

class PixMapARGB32SubPixChannel : public SubPixChannel {
public:
    // The view of one lane (0..3) of the map, which it does not own.
    PixMapARGB32SubPixChannel(PixMapARGB32& map, int lane);
    PixMapARGB32SubPixChannel(const PixMapARGB32SubPixChannel&) = delete;
    PixMapARGB32SubPixChannel& operator=(const PixMapARGB32SubPixChannel&) = delete;
    ~PixMapARGB32SubPixChannel() override = default;

    PixMapARGB32& map() { return m_map; }
    const PixMapARGB32& map() const { return m_map; }
    int lane() const { return m_lane; }

    // The scan of the channels over the viewed byte of every pixel.
    ClipRect boundingRect() const override;
    // blurChannel over the lane (step 4) at the map's size.
    bool blur(int radius, bool showProgress) override;
    // A view answers 0 at every point: the byte of a pixel is read through
    // its map.
    uint8_t valueAt(const GPoint& point) const override;

    // Transfer into the lane (PixTransfer.h), the map's other bytes
    // untouched: the bytes of rect, clipped to the source and then to the
    // map, to the point; the source may be this view.
    void copyFromChannel(const PixChannel& channel, const ClipRect& rect, const GPoint& point);
    void copyFromLane(const PixMapARGB32SubPixChannel& view, const ClipRect& rect, const GPoint& point);
    // Every byte b of the lane becomes factor * b >> 8 (256 keeps it).
    void scale(int16_t factor);

    // The lane as the transfer kernels see it.
    PixBytes laneBytes();
    ConstPixBytes laneBytes() const;

private:
    PixMapARGB32& m_map;
    int m_lane;
};
