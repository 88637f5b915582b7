/*
 * Holds a heap block of 32-bit pixels together with the header GDI needs to draw it. Each
 * constructor goes through allocate, which sets the size, the header and the block, and then fills
 * the pixels from its source where there is one. The block belongs to the object alone: copies and
 * rotated copies get their own, and the destructor frees it. A null block marks the empty bitmap,
 * so the code that fills or draws tests for it first.
 */
#include "GBitmap.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "GException.h"
#include "Layer.h"
#include "Picture.h"
#include "PixMap.h"
#include "PixMapARGB32.h"
#include "PlatMemory.h"

void GBitmap::allocate(int width, int height)
{
    // One bad dimension clears both, so 0 x 50 becomes 0 x 0 and the later test of width alone is
    // enough to detect an empty bitmap.
    if (width <= 0 || height <= 0)
        width = height = 0;
    m_width = width;
    m_height = height;
    m_info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    m_info.bmiHeader.biWidth = width;
    // A negative height tells GDI that the first row in memory is the top one; a positive one
    // would draw the picture upside down.
    m_info.bmiHeader.biHeight = -height;
    m_info.bmiHeader.biPlanes = 1;
    m_info.bmiHeader.biBitCount = 32;
    m_info.bmiHeader.biCompression = BI_RGB;
    if (width == 0)
        return;
    const int64_t bytes = PixMap::storageSize(GSize(width, height), 32);
    // A negative size is the answer for dimensions past the limit and must be caught before the
    // cast to size_t turns it into a huge number.
    if (bytes < 0)
        throw GExNoMemory();
    m_pixels = static_cast<uint8_t*>(plat::heapAlloc(std::size_t(bytes), false));
    if (!m_pixels)
        throw GExNoMemory();
}

GBitmap::GBitmap(int width, int height)
{
    allocate(width, height);
}

GBitmap::GBitmap(const GH::Picture& picture, const GRect& rect)
{
    // The differences are taken in 64 bits since they can exceed an int: from -2000000000 to
    // 2000000000 is 4000000000. An inverted rectangle gives a negative value, which allocate turns
    // into an empty bitmap.
    const int64_t width = int64_t(rect.right) - rect.left;
    const int64_t height = int64_t(rect.bottom) - rect.top;
    if (width > INT32_MAX || height > INT32_MAX)
        throw GExNoMemory();
    allocate(int(width), int(height));
    if (!m_pixels)
        return;
    const PixMapARGB32* image = picture.layer(0)->image();
    const int32_t imageWidth = image->width();
    const int32_t imageHeight = image->height();
    const uint8_t* src = image->pixels();
    // Clips the columns to the image. For a rectangle from -2 to 5 over an image 3 wide, x0 is 0
    // and x1 is 3, so each row gets 2 clear pixels, 3 copied and 2 clear.
    const int32_t x0 = std::max(rect.left, 0);
    const int32_t x1 = std::min(rect.right, imageWidth);
    for (int32_t y = 0; y < m_height; ++y) {
        uint8_t* row = m_pixels + int64_t(y) * m_width * 4;
        const int32_t sy = rect.top + y;
        // Rows above or below the image, or a rectangle wholly beside it, have nothing to copy;
        // leaving here also keeps the counts below from going negative.
        if (sy < 0 || sy >= imageHeight || x0 >= x1) {
            std::memset(row, 0, std::size_t(m_width) * 4);
            continue;
        }
        // Columns before and after the image are cleared around the copy.
        const int32_t before = x0 - rect.left;
        const int32_t count = x1 - x0;
        std::memset(row, 0, std::size_t(before) * 4);
        std::memcpy(row + int64_t(before) * 4, src + (int64_t(sy) * imageWidth + x0) * 4, std::size_t(count) * 4);
        std::memset(row + int64_t(before + count) * 4, 0, std::size_t(m_width - before - count) * 4);
    }
}

GBitmap::GBitmap(const GH::Picture& picture)
{
    const PixMapARGB32* image = picture.layer(0)->image();
    allocate(image->width(), image->height());
    if (m_pixels)
        std::memcpy(m_pixels, image->pixels(), std::size_t(int64_t(m_width) * m_height * 4));
}

GBitmap::GBitmap(const GBitmap& other) : TGraphic()
{
    allocate(other.m_width, other.m_height);
    if (m_pixels)
        std::memcpy(m_pixels, other.m_pixels, std::size_t(int64_t(m_width) * m_height * 4));
}

GBitmap::~GBitmap()
{
    if (m_pixels)
        plat::heapFree(m_pixels);
}

// The caller owns the result. In a 3 x 2 bitmap the pixel (0, 0) lands at index 0 * 2 + 1 = 1, the
// right end of the top row. An empty bitmap gives another empty one, as the loops do not run.
GBitmap* GBitmap::makeRotatedCopy() const
{
    auto* rotated = new GBitmap(m_height, m_width);
    const auto* src = reinterpret_cast<const uint32_t*>(m_pixels);
    auto* dst = reinterpret_cast<uint32_t*>(rotated->m_pixels);
    // The rotated rows are m_height pixels long.
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x)
            dst[int64_t(x) * m_height + (m_height - 1 - y)] = src[int64_t(y) * m_width + x];
    return rotated;
}

void GBitmap::Draw(TCanvas* canvas, const TRect& r)
{
    if (!m_pixels)
        return;
    StretchDIBits(canvas->GetHandle(), r.Left, r.Top, r.Width(), r.Height(), 0, 0, m_width, m_height, m_pixels,
                  &m_info, DIB_RGB_COLORS, SRCCOPY);
}
