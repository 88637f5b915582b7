#include "SubPixChannel.h"

#include "ChannelKernels.h"
#include "PixMapARGB32.h"

PixMapARGB32SubPixChannel::PixMapARGB32SubPixChannel(PixMapARGB32& map, int lane)
    : SubPixChannel(map.size(), PixMapARGB32::kFormat), m_map(map), m_lane(lane)
{
}

GSize PixMapARGB32SubPixChannel::size() const
{
    return m_map.size();
}

ClipRect PixMapARGB32SubPixChannel::boundingRect() const
{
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
