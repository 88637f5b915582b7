/*
 * Runs the channel operations on one byte lane of a 32-bit pixel map, by handing shared kernels
 * the map's pixels with a step of 4 bytes.
 */
#include "SubPixChannel.h"

#include "ChannelKernels.h"
#include "PixChannel.h"
#include "PixMapARGB32.h"

PixMapARGB32SubPixChannel::PixMapARGB32SubPixChannel(PixMapARGB32& map, int lane)
    : SubPixChannel(map, PixMapARGB32::kFormat), m_map(map), m_lane(lane)
{
}

ClipRect PixMapARGB32SubPixChannel::boundingRect() const
{
    // This kernel and the blur take the map's first byte plus the lane index; the others take a
    // pointer already moved to the lane.
    return nonZeroBounds(m_map.pixels(), m_map.size(), 4, m_lane);
}

bool PixMapARGB32SubPixChannel::blur(int radius, bool showProgress)
{
    return blurChannel(m_map.pixels(), m_map.size(), 4, m_lane, radius, showProgress);
}

uint8_t PixMapARGB32SubPixChannel::valueAt(const GPoint&) const
{
    return 0;
}

void PixMapARGB32SubPixChannel::copyFromChannel(const PixChannel& channel, const ClipRect& rect, const GPoint& point)
{
    // A channel stores one byte a pixel, hence source step 1 against the lane's step 4.
    transferLane(laneBytes(), ConstPixBytes(channel.pixels(), channel.size(), 1), rect, point);
}

void PixMapARGB32SubPixChannel::copyFromLane(const PixMapARGB32SubPixChannel& view, const ClipRect& rect,
                                             const GPoint& point)
{
    transferLane(laneBytes(), view.laneBytes(), rect, point);
}

void PixMapARGB32SubPixChannel::scale(int16_t factor)
{
    // Widening before the multiplication keeps the pixel count from overflowing int.
    scaleLane(m_map.pixels() + m_lane, int64_t(m_map.width()) * m_map.height(), 4, factor);
}

PixBytes PixMapARGB32SubPixChannel::laneBytes()
{
    return PixBytes{m_map.pixels() + m_lane, m_map.size(), 4};
}

ConstPixBytes PixMapARGB32SubPixChannel::laneBytes() const
{
    return ConstPixBytes(m_map.pixels() + m_lane, m_map.size(), 4);
}
