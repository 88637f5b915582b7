#pragma once
// The raw rectangle records of the backups: the rows of a rectangle inside a
// map moved between the map and a stream, top row first, with nothing else.

#include <cstdint>

#include "GGeometry.h"
#include "GStream.h"

namespace pixrows {

// False at once for a rectangle not inside the map; otherwise stops at the
// first row that moves short or leaves the stream failed.
template <typename Row, typename Transfer>
bool move(Row* first, const GSize& size, int bytesPerPixel, const ClipRect& rect, GStream& stream,
          Transfer transfer)
{
    if (!ClipRect(size).contains(rect))
        return false;
    const int rowBytes = (rect.right - rect.left) * bytesPerPixel;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        Row* row = first + (int64_t(y) * size.width + rect.left) * bytesPerPixel;
        if (transfer(stream, row, rowBytes) != rowBytes || stream.failed())
            return false;
    }
    return stream.good();
}

inline bool read(uint8_t* first, const GSize& size, int bytesPerPixel, const ClipRect& rect, GStream& stream)
{
    return move(first, size, bytesPerPixel, rect, stream,
                [](GStream& s, uint8_t* row, int n) { return s.read(row, n); });
}

inline bool write(const uint8_t* first, const GSize& size, int bytesPerPixel, const ClipRect& rect,
                  GStream& stream)
{
    return move(first, size, bytesPerPixel, rect, stream,
                [](GStream& s, const uint8_t* row, int n) { return s.write(row, n); });
}

}  // namespace pixrows
