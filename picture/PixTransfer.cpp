/*
 * Copies clipped rectangles between pixel maps, and fills and scales pixel bytes. Both copies run
 * in three steps: planTransfer clips in pixel coordinates, walkOf turns the plan into byte
 * addresses and a direction, and the loops move the data. The direction matters when source and
 * target share memory, as each byte must be read before it is overwritten. The map's own copy
 * operations all end in transferPixels.
 */
#include "PixTransfer.h"

#include <algorithm>
#include <cstring>

#include "PixMapARGB32.h"

TransferPlan planTransfer(const GSize& sourceSize, const ClipRect& rect, const GPoint& point,
                          const GSize& targetSize)
{
    TransferPlan plan;
    const ClipRect r1 = rect.intersected(ClipRect(sourceSize));
    if (r1.isEmpty())
        return plan;
    // In 64 bits: the point moved by the cut may leave the 32-bit range.
    const int64_t px = int64_t(point.x) + (int64_t(r1.left) - rect.left);
    const int64_t py = int64_t(point.y) + (int64_t(r1.top) - rect.top);
    const int64_t left = std::max<int64_t>(px, 0);
    const int64_t top = std::max<int64_t>(py, 0);
    const int64_t right = std::min<int64_t>(px + (r1.right - r1.left), targetSize.width);
    const int64_t bottom = std::min<int64_t>(py + (r1.bottom - r1.top), targetSize.height);
    // Past this test 0 <= left < right <= the target's width, and likewise for the rows, so the
    // narrowing casts below lose nothing.
    if (left >= right || top >= bottom)
        return plan;
    plan.target = ClipRect(int32_t(left), int32_t(top), int32_t(right), int32_t(bottom));
    // What the target cut off on the left or top is skipped in the source too. With rect.left -5
    // and point.x -10, px is -5, left is 0, and the copy starts at source column 5.
    plan.source = GPoint(int32_t(r1.left + (left - px)), int32_t(r1.top + (top - py)));
    return plan;
}

namespace {

struct Walk {
    const uint8_t* from;  // the source byte of the target's first pixel
    uint8_t* to;
    int64_t fromRow;      // row strides in bytes
    int64_t toRow;
    int32_t width;
    int32_t height;
    // The reads lie behind the writes in memory, so the walk runs backwards
    // (bottom to top, right to left) to read every byte before it is written.
    bool backwards;
};

Walk walkOf(const PixBytes& target, const ConstPixBytes& source, const TransferPlan& plan)
{
    Walk w;
    w.fromRow = int64_t(source.size.width) * source.step;
    w.toRow = int64_t(target.size.width) * target.step;
    w.from = source.first + plan.source.y * w.fromRow + int64_t(plan.source.x) * source.step;
    w.to = target.first + plan.target.top * w.toRow + int64_t(plan.target.left) * target.step;
    w.width = plan.target.right - plan.target.left;
    w.height = plan.target.bottom - plan.target.top;
    // Compared as integers because the two pointers may belong to different blocks, where either
    // direction works. In one map, moving rows down puts the source at the lower address, so the
    // last row goes first. Equal addresses run forwards and rewrite each byte with itself.
    w.backwards = reinterpret_cast<uintptr_t>(w.from) < reinterpret_cast<uintptr_t>(w.to);
    return w;
}

}  // namespace

void transferPixels(const PixBytes& target, const ConstPixBytes& source, const ClipRect& rect, const GPoint& point)
{
    const TransferPlan plan = planTransfer(source.size, rect, point, target.size);
    if (plan.target.isEmpty())
        return;
    const Walk w = walkOf(target, source, plan);
    // The target's step serves for both sides, which is why the steps must be equal.
    const size_t rowBytes = size_t(w.width) * size_t(target.step);
    // memmove keeps each row intact; the order of the rows keeps the others.
    for (int32_t n = 0; n < w.height; ++n) {
        const int32_t y = w.backwards ? w.height - 1 - n : n;
        std::memmove(w.to + y * w.toRow, w.from + y * w.fromRow, rowBytes);
    }
}

void transferLane(const PixBytes& target, const ConstPixBytes& source, const ClipRect& rect, const GPoint& point)
{
    const TransferPlan plan = planTransfer(source.size, rect, point, target.size);
    if (plan.target.isEmpty())
        return;
    const Walk w = walkOf(target, source, plan);
    const int ts = target.step, ss = source.step;
    for (int32_t n = 0; n < w.height; ++n) {
        const int32_t y = w.backwards ? w.height - 1 - n : n;
        const uint8_t* from = w.from + y * w.fromRow;
        uint8_t* to = w.to + y * w.toRow;
        // memmove cannot serve here, as the bytes between the lane's must stay. The direction
        // within a row therefore has to be chosen too: moving a lane one pixel to the right
        // forwards would smear the first byte along the row.
        if (w.backwards)
            for (int64_t x = w.width - 1; x >= 0; --x)
                to[x * ts] = from[x * ss];
        else
            for (int64_t x = 0; x < w.width; ++x)
                to[x * ts] = from[x * ss];
    }
}

// The product is formed in int, then cut to a byte: factor 128 turns 255 into 32640 >> 8 = 127.
// Nothing clamps, so the factor should lie in 0..256.
void scaleLane(uint8_t* first, int64_t count, int step, int16_t factor)
{
    for (int64_t i = 0; i < count; ++i)
        first[i * step] = uint8_t(factor * first[i * step] >> 8);
}

void PixMapARGB32::blit(const PixMapARGB32& source, const ClipRect& rect, const GPoint& point)
{
    transferPixels(PixBytes{pixels(), size(), 4}, ConstPixBytes(source.pixels(), source.size(), 4), rect, point);
}

void PixMapARGB32::copyFrom(const PixMapARGB32& source)
{
    // The sizes may differ: a larger source is cut, and a smaller one leaves the remaining pixels
    // as they were.
    blit(source, ClipRect(source.size()), GPoint(0, 0));
}

bool PixMapARGB32::assign(const PixMapARGB32* source)
{
    // The size is set first, since the copy clips to whatever size the map has.
    if (!source || !setSize(source->size()))
        return false;
    copyFrom(*source);
    return true;
}

void PixMapARGB32::fill(const GColor& colour)
{
    fillRect(ClipRect(size()), colour);
}

void PixMapARGB32::fillRect(const ClipRect& rect, const GColor& colour)
{
    // Swapped edges are put in order before clipping. The fill replaces all four bytes, alpha
    // included, without blending.
    const ClipRect r = rect.normalized().intersected(ClipRect(size()));
    if (r.isEmpty())
        return;
    const uint32_t value = colour.getARGB();
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::fill_n(argb() + int64_t(y) * width() + r.left, r.right - r.left, value);
}
