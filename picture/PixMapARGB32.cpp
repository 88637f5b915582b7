/*
 * Builds, clones and streams 32-bit images held in PixMap's storage block. Constructors report
 * lack of memory by throwing, clone by null. The rectangle methods check bounds first, then share
 * one row loop that differs only in the transfer it is given.
 */
#include "PixMapARGB32.h"

#include <cstring>
#include <new>

#include "GException.h"
#include "GStream.h"

// Bytes 10, 20, 30, FF (hex) must read as 0xFF302010.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "argb() reads the B, G, R, A bytes as one value");

PixMapARGB32::PixMapARGB32(const GSize& size) : PixMap(size, kFormat)
{
    allocateStorage();
}

PixMapARGB32::PixMapARGB32(const void* pixels, int width, int height) : PixMap(GSize(width, height), kFormat)
{
    allocateStorage();
    if (byteCount() > 0)
        std::memcpy(bytes(), pixels, size_t(byteCount()));
}

PixMapARGB32::PixMapARGB32(const PixMapARGB32& other) = default;

PixMapARGB32* PixMapARGB32::clone() const
{
    // Both the pixel block and the object itself can fail to allocate, each with its own
    // exception.
    try {
        return new PixMapARGB32(*this);
    } catch (const GExNoMemory&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

// Moves the rows of a rectangle inside the map between it and the stream.
template <typename Row, typename Transfer>
bool moveRows(Row* first, int32_t width, const ClipRect& rect, GStream& stream, Transfer transfer)
{
    // In a map 10 wide, a rectangle with left 2, right 5 and top 1 moves 12 bytes a row, starting
    // at byte 48.
    const int rowBytes = (rect.right - rect.left) * 4;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        Row* row = first + (int64_t(y) * width + rect.left) * 4;
        // A short transfer stops the loop; rows already moved stay moved.
        if (transfer(stream, row, rowBytes) != rowBytes || stream.failed())
            return false;
    }
    return stream.good();
}

}  // namespace

bool PixMapARGB32::readRect(GStream& stream, const ClipRect& rect)
{
    // moveRows does no bounds check, so this test keeps its row pointers inside the block.
    if (!ClipRect(size()).contains(rect))
        return false;
    return moveRows(pixels(), width(), rect, stream,
                    [](GStream& s, uint8_t* row, int n) { return s.read(row, n); });
}

bool PixMapARGB32::writeRect(GStream& stream, const ClipRect& rect) const
{
    if (!ClipRect(size()).contains(rect))
        return false;
    return moveRows(pixels(), width(), rect, stream,
                    [](GStream& s, const uint8_t* row, int n) { return s.write(row, n); });
}
