// The transforms of the pixel maps: turns, flips, crop, canvas and free
// rotation, built on the kernels of PixTransform.h.

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "GException.h"
#include "PixChannel.h"
#include "PixMapARGB32.h"
#include "PixTransform.h"
#include "ProgressListener.h"
#include "Resampler.h"

namespace {

// Bytes of one pixel (1, 2, 3, 4, 6 or 8: every format of whole bytes), or 0
// for a format the kernels do not move.
int wholeBytesPerPixel(int bits)
{
    // Sizes are listed rather than divided outright: 12 bits / 8 would give 1, and a format that
    // gets 0 here makes the callers allocate and move nothing.
    switch (bits) {
    case 8: case 16: case 24: case 32: case 48: case 64: return bits / 8;
    default: return 0;
    }
}

}  // namespace

// Leaves the map as it is: callers fill the new block from the old pixels and hand it to
// adoptStorage once nothing can fail any more.
std::unique_ptr<MemChunk> PixMap::newStorage(const GSize& size) const
{
    const int64_t n = byteCountFor(size);
    if (n < 0)
        return nullptr;
    return std::unique_ptr<MemChunk>(MemSrv::current().newChunk(int32_t(n), false));
}

// The map takes over the block, and the size changes with it because row addresses are computed
// from the width. Fetch pointers from bytes() again after this call.
void PixMap::adoptStorage(std::unique_ptr<MemChunk> storage, const GSize& size)
{
    m_storage = std::move(storage);
    m_size = size;
}

bool PixMap::turnQuarter(bool clockwise)
{
    const int bpp = wholeBytesPerPixel(bitsPerPixel());
    // Width and height trade places: a 3 x 2 map becomes 2 x 3.
    const GSize turned(height(), width());
    std::unique_ptr<MemChunk> block = bpp ? newStorage(turned) : nullptr;
    if (!block)
        return false;
    ::turnQuarter(bytes(), width(), height(), block->data(), bpp, clockwise);
    adoptStorage(std::move(block), turned);
    return true;
}

bool PixMap::rotate90()
{
    // Counter-clockwise, source pixel (x, y) lands in row width - 1 - x, column y: the left-top
    // pixel of a 3 x 2 map ends up at the left of the bottom row.
    return turnQuarter(false);
}

// The same result as both flips and a quarter turn counter-clockwise, in one
// pass, so that a failure leaves the map as it was rather than half turned.
bool PixMap::rotateClockwise()
{
    return turnQuarter(true);
}

bool PixMap::flipHorizontal()
{
    const int bpp = wholeBytesPerPixel(bitsPerPixel());
    if (bpp)
        mirrorRows(bytes(), width(), height(), bpp);
    return bpp != 0;
}

bool PixMap::flipVertical()
{
    const int bpp = wholeBytesPerPixel(bitsPerPixel());
    if (bpp)
        mirrorColumns(bytes(), width(), height(), bpp);
    return bpp != 0;
}

bool PixMap::rotate180()
{
    // Two mirrorings in place amount to a half turn, with no second block: in a 4 x 3 map pixel
    // (0, 0) goes to (3, 0), then to (3, 2).
    flipHorizontal();
    flipVertical();
    return true;
}

bool PixMap::scale(const GSize& newSize, int interpolation, GProgressListener* progress)
{
    const int bpp = wholeBytesPerPixel(bitsPerPixel());
    std::unique_ptr<MemChunk> block = bpp ? newStorage(newSize) : nullptr;
    // The resampler reads the old block and writes the new one, so when it reports failure the
    // half-written block is dropped and the map keeps its pixels.
    if (!block || !resampleImage(bytes(), block->data(), newSize.width, newSize.height, width(), height(), bpp,
                                 interpolation, progress))
        return false;
    adoptStorage(std::move(block), newSize);
    return true;
}

bool PixMap::cropPixels(const ClipRect& rect)
{
    const ClipRect r(std::clamp(rect.left, 0, width()), std::clamp(rect.top, 0, height()),
                     std::clamp(rect.right, 0, width()), std::clamp(rect.bottom, 0, height()));
    // The edges were clamped to the map, so an equal size can only mean the whole map, and there
    // is nothing to copy.
    if (r.size() == size())
        return true;
    const int bpp = wholeBytesPerPixel(bitsPerPixel());
    std::unique_ptr<MemChunk> block = bpp ? newStorage(r.size()) : nullptr;
    if (!block)
        return false;
    copyPixelRect(bytes(), width(), r, block->data(), r.size().width, GPoint(0, 0), bpp);
    adoptStorage(std::move(block), r.size());
    return true;
}

bool PixMap::resizeCanvasPixels(const GSize& newSize, int anchor, const uint8_t* fillPixel)
{
    const int bpp = wholeBytesPerPixel(bitsPerPixel());
    std::unique_ptr<MemChunk> block = bpp ? newStorage(newSize) : nullptr;
    if (!block)
        return false;
    // The whole canvas is filled first; the copy below then overwrites the overlap, and the fill
    // stays visible only in the margins.
    fillPixels(block->data(), int64_t(newSize.width) * newSize.height, fillPixel, bpp);
    // The source pixels whose targets lie inside the new canvas.
    const GPoint offset = canvasOffset(size(), newSize, anchor);
    // Worked in canvas coordinates, then shifted back for the source. From 100 x 100 to 60 x 60
    // with anchor 4 the offset is -20, the map covers -20..80, the target is 0..60 and the source
    // 20..80 on both axes.
    const ClipRect target = (ClipRect(size()) + offset).intersected(ClipRect(newSize));
    if (!target.isEmpty())
        copyPixelRect(bytes(), width(), target - offset, block->data(), newSize.width, GPoint(target.left, target.top),
                      bpp);
    adoptStorage(std::move(block), newSize);
    return true;
}

bool PixMapARGB32::crop(const ClipRect& rect)
{
    return cropPixels(rect);
}

bool PixMapARGB32::resizeCanvas(const GSize& size, int anchor, const GColor& colour)
{
    const uint32_t argb = colour.getARGB();
    // Low byte first, the order blue, green, red, alpha in which the pixels lie in memory.
    const uint8_t pixel[4] = {uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16), uint8_t(argb >> 24)};
    return resizeCanvasPixels(size, anchor, pixel);
}

bool PixMapARGB32::rotate(bool innerCrop, double angle, int progressFrom, int progressTo, const GColor& fillColour,
                          PixChannel* channel)
{
    if (angle == 0)
        return true;
    // NaN is unequal to 0 and so gets past the test above; it has to stop here, before the plan
    // converts coordinates to integers. The channel must match the map because rotateRow reads
    // both with the same pixel index.
    if (!std::isfinite(angle) || (channel && channel->size() != size()))
        return false;
    const RotationPlan plan = planRotation(size(), angle, innerCrop);
    std::unique_ptr<MemChunk> block = newStorage(plan.dstSize);
    if (!block)
        return false;
    std::unique_ptr<PixChannel> turned;
    if (channel) {
        // The channel's target is allocated before any row is turned, and running out of memory
        // becomes a plain false with map and channel unchanged.
        try {
            turned = std::make_unique<PixChannel>(plan.dstSize);
        } catch (const GExNoMemory&) {
            return false;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // Only the upper byte of each 16-bit component is kept: 0x8040 becomes 0x80. rotateRow blends
    // these bytes into the border pixels as if they were source samples.
    const uint8_t fill[4] = {uint8_t(fillColour.blue >> 8), uint8_t(fillColour.green >> 8),
                             uint8_t(fillColour.red >> 8), uint8_t(fillColour.alpha >> 8)};
    const int32_t rows = plan.dstSize.height;
    for (int32_t y = 0; y < rows; ++y) {
        rotateRow(plan, pixels(), y, block->data() + int64_t(y) * plan.dstSize.width * 4, fill,
                  channel ? channel->pixels() : nullptr,
                  turned ? turned->pixels() + int64_t(y) * plan.dstSize.width : nullptr);
        // Every fifth row reports its share of the caller's span: from 10 to 60 over 200 rows, row
        // 100 gives 10 + 100 * 50 / 200 = 35. planRotation makes the height at least 1, so the
        // division is defined.
        if (y % 5 == 0)
            showProgress(int(progressFrom + int64_t(y) * (progressTo - progressFrom) / rows), 100);
    }
    // The channel first: when it cannot take the result, the map stays too.
    if (channel && !channel->assign(*turned))
        return false;
    adoptStorage(std::move(block), plan.dstSize);
    return true;
}
