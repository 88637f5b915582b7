/*
 * Implements the one-byte-a-pixel channel mostly by handing its raw bytes and size to helpers
 * shared with other pixel maps. Fills and point reads index the bytes directly as y * width + x.
 * The size and the block inherited from PixMap are the state the methods work on, so a constructor
 * must leave a block in place before pixels() is used.
 */
#include "PixChannel.h"

#include <algorithm>
#include <cstring>

#include "ChannelKernels.h"
#include "PixRows_p.h"
#include "PixTransfer.h"
#include "SubPixChannel.h"

PixChannel::PixChannel() : PixChannel(GSize(1, 1)) {}

PixChannel::PixChannel(const GSize& size) : PixMap(size, kFormat)
{
    allocateStorage();
}

// PixMap's copy clones the block and throws when that fails, so no allocateStorage call is needed
// here.
PixChannel::PixChannel(const PixChannel& other) : PixMap(other), PixMapChannel(other) {}

bool PixChannel::assign(const PixChannel& other)
{
    if (&other == this)
        return true;
    // Resizing comes first: on failure nothing has changed, and on success both byte counts agree,
    // so the copy below fits.
    if (!setSize(other.size()))
        return false;
    if (byteCount() > 0)
        std::memcpy(pixels(), other.pixels(), std::size_t(byteCount()));
    return true;
}

void PixChannel::fill(uint8_t value)
{
    if (byteCount() > 0)
        std::memset(pixels(), value, std::size_t(byteCount()));
}

void PixChannel::fillRect(const ClipRect& rect, uint8_t value)
{
    const ClipRect r = rect.normalized();
    // Clamping both edges makes an outside rectangle empty: in a channel 10 wide, -5..3 becomes
    // 0..3, while 12..15 becomes 10..10 and returns below. An empty height simply ends the loop at
    // once.
    const int32_t left = std::clamp(r.left, 0, width());
    const int32_t right = std::clamp(r.right, 0, width());
    const int32_t top = std::clamp(r.top, 0, height());
    const int32_t bottom = std::clamp(r.bottom, 0, height());
    if (left >= right)
        return;
    for (int32_t y = top; y < bottom; ++y)
        std::memset(pixels() + int64_t(y) * width() + left, value, std::size_t(right - left));
}

uint8_t PixChannel::valueAt(const GPoint& point) const
{
    // Without the column test, x equal to width would read the first byte of the next row.
    if (point.x < 0 || point.x >= width() || point.y < 0 || point.y >= height())
        return 0;
    return pixels()[int64_t(point.y) * width() + point.x];
}

ClipRect PixChannel::boundingRect() const
{
    return nonZeroBounds(pixels(), size(), 1, 0);
}

bool PixChannel::blur(int radius, bool showProgress)
{
    return blurChannel(pixels(), size(), 1, 0, radius, showProgress);
}

bool PixChannel::grow(int amount)
{
    return growChannel(pixels(), size(), amount);
}

void PixChannel::copyRect(const PixChannel& source, const ClipRect& rect, const GPoint& point)
{
    transferPixels(PixBytes{pixels(), size(), 1}, ConstPixBytes(source.pixels(), source.size(), 1), rect, point);
}

void PixChannel::copyFromArgbLane(const PixMapARGB32SubPixChannel& view, const ClipRect& rect, const GPoint& point)
{
    transferLane(PixBytes{pixels(), size(), 1}, view.laneBytes(), rect, point);
}

bool PixChannel::crop(const ClipRect& rect)
{
    return cropPixels(rect);
}

bool PixChannel::resizeCanvas(const GSize& size, int anchor, uint8_t value)
{
    // A pixel is one byte here, so the address of value serves as the fill pixel.
    return resizeCanvasPixels(size, anchor, &value);
}

bool PixChannel::readRect(GStream& stream, const ClipRect& rect)
{
    return pixrows::read(pixels(), size(), 1, rect, stream);
}

bool PixChannel::writeRect(GStream& stream, const ClipRect& rect) const
{
    return pixrows::write(pixels(), size(), 1, rect, stream);
}
