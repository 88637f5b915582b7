/*
 * Compares bitmaps and canvas output with expected 32-bit pixel words. Word lists are turned into
 * bitmaps and back, so an expectation reads as rows of numbers, and the numbered picture stores
 * its coordinates in the pixels, so a copy from the wrong place shows in the values. The canvas
 * tests draw through the device context of a 32-bit target bitmap and then read single pixels back
 * from that target.
 */
#include "GBitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GCanvas.h"
#include "GException.h"
#include "GuiTestKit.h"
#include "Layer.h"
#include "Picture.h"
#include "PixMapARGB32.h"

namespace {

// A bitmap whose pixel words are the given values, row by row.
GBitmap bitmapOf(int w, int h, const std::vector<uint32_t>& words)
{
    GBitmap b(w, h);
    // The copy length comes from the list and is not checked against the bitmap, so the list must
    // not hold more than w * h words.
    std::memcpy(b.pixels(), words.data(), words.size() * 4);
    return b;
}

std::vector<uint32_t> wordsOf(const GBitmap& b)
{
    const GSize s = b.getSize();
    std::vector<uint32_t> words(std::size_t(s.width) * std::size_t(s.height));
    // An empty bitmap has null pixels, and memcpy must not be given a null pointer even for zero
    // bytes.
    if (!words.empty())
        std::memcpy(words.data(), b.pixels(), words.size() * 4);
    return words;
}

// A picture whose background pixel (x, y) is 0xFF000000 | (y << 8) | x.
GH::Picture numberedPicture(int w, int h)
{
    GH::Picture picture(GSize(w, h));
    // Each 4-byte pixel is written as one word, with rows following each other without padding.
    // Coordinates must stay below 256, or x would run into the bits of y.
    auto* px = reinterpret_cast<uint32_t*>(picture.layer(0)->image()->pixels());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[y * w + x] = 0xFF000000u | uint32_t(y << 8) | uint32_t(x);
    return picture;
}

TEST(GBitmap, RotatesClockwise)
{
    // a b c / d e f turns into d a / e b / f c.
    const uint32_t a = 1, b = 2, c = 3, d = 4, e = 5, f = 6;
    const GBitmap source = bitmapOf(3, 2, {a, b, c, d, e, f});
    std::unique_ptr<GBitmap> rotated(source.makeRotatedCopy());
    EXPECT_EQ(rotated->getSize(), GSize(2, 3));
    EXPECT_EQ(wordsOf(*rotated), (std::vector<uint32_t>{d, a, e, b, f, c}));
    std::unique_ptr<GBitmap> copy(source.clone());
    EXPECT_EQ(wordsOf(*copy), wordsOf(source));
    // The clone has its own pixel buffer, so it can outlive the source.
    EXPECT_NE(copy->pixels(), source.pixels());
}

TEST(GBitmap, NonPositiveSizesAreEmptyAndHugeOnesRefused)
{
    struct Case {
        int w, h;
    };
    // The last case has two negative sides whose product is positive, so testing only the product
    // for its sign would let it through.
    for (const Case& c : {Case{0, 5}, Case{5, 0}, Case{-3, 4}, Case{4, -1}, Case{INT32_MIN, INT32_MIN}}) {
        GBitmap b(c.w, c.h);
        EXPECT_EQ(b.getSize(), GSize(0, 0)) << c.w << "x" << c.h;
        EXPECT_EQ(b.pixels(), nullptr);
        // Turning an empty bitmap still returns an object, not null.
        std::unique_ptr<GBitmap> r(b.makeRotatedCopy());
        EXPECT_EQ(r->getSize(), GSize(0, 0));
    }
    // 46341^2 * 4 bytes passes 2^31: the product is taken in 64 bits.
    EXPECT_THROW(GBitmap(46341, 46341), GExNoMemory);
    // Here the byte count is 2^64 - 2^34 + 4, which fits an unsigned 64-bit product but not a
    // signed one. In 32 bits the 46341 square would wrap to a mere 18532 bytes.
    EXPECT_THROW(GBitmap(INT32_MAX, INT32_MAX), GExNoMemory);
}

TEST(GBitmap, CopiesRectanglesOfTheBackground)
{
    const GH::Picture picture = numberedPicture(5, 4);
    const GBitmap whole(picture);
    EXPECT_EQ(whole.getSize(), GSize(5, 4));
    EXPECT_EQ(whole.GetWidth(), 5);
    EXPECT_EQ(whole.GetHeight(), 4);
    EXPECT_FALSE(whole.GetEmpty());
    // The index is row 2, column 3 of a picture 5 wide, hence the word with 2 in the second byte
    // and 3 in the lowest.
    EXPECT_EQ(wordsOf(whole)[2 * 5 + 3], 0xFF000203u);

    // Right and bottom are exclusive: columns 1 to 3 of rows 2 and 3, so 3 by 2.
    const GBitmap part(picture, GRect(1, 2, 4, 4));
    EXPECT_EQ(part.getSize(), GSize(3, 2));
    EXPECT_EQ(wordsOf(part), (std::vector<uint32_t>{0xFF000201, 0xFF000202, 0xFF000203, 0xFF000301, 0xFF000302,
                                                    0xFF000303}));
    // A rectangle reaching past the picture reads nothing outside it.
    const GBitmap over(picture, GRect(3, -1, 7, 1));
    // The first row is y = -1 and lies wholly above the picture. In row 0 only columns 3 and 4
    // exist, and columns 5 and 6 stay 0, alpha included.
    EXPECT_EQ(wordsOf(over), (std::vector<uint32_t>{0, 0, 0, 0, 0xFF000003, 0xFF000004, 0, 0}));
}

TEST(GBitmap, DrawStretchesThePlainPixelsAndIgnoresAlpha)
{
    // Alpha bytes 0x00 and 0x7F: the device shows only the colours.
    const GBitmap source = bitmapOf(2, 1, {0x00112233u, 0x7F445566u});
    TBitmap target;
    guitest::make32(target, 4, 2, 0xABCDEF);
    // Doubling both sides makes each source pixel cover a 2 by 2 block.
    target.GetCanvas()->StretchDraw(TRect(0, 0, 4, 2), const_cast<GBitmap*>(&source));
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(guitest::rgbAt(target, 0, y), 0x112233u);
        EXPECT_EQ(guitest::rgbAt(target, 1, y), 0x112233u);
        EXPECT_EQ(guitest::rgbAt(target, 2, y), 0x445566u);
        EXPECT_EQ(guitest::rgbAt(target, 3, y), 0x445566u);
    }
}

TEST(GCanvas, FillsWithTheHighBytesOfTheChannels)
{
    TBitmap target;
    guitest::make32(target, 4, 3, 0);
    GCanvas canvas(target.GetCanvas()->GetHandle());
    GColor color;
    // The channels are 16 bits wide and lose their low byte: 0x017F becomes 0x01, and 0x80FF
    // becomes 0x80 without rounding up to 0x81.
    color.setChannels(0xFF80, 0x017F, 0x80FF, 0);
    EXPECT_TRUE(canvas.fillRect(GRect(1, 1, 3, 2), color));
    EXPECT_EQ(guitest::rgbAt(target, 1, 1), 0xFF0180u);
    EXPECT_EQ(guitest::rgbAt(target, 2, 1), 0xFF0180u);
    // Right and bottom are outside.
    EXPECT_EQ(guitest::rgbAt(target, 3, 1), 0u);
    EXPECT_EQ(guitest::rgbAt(target, 1, 2), 0u);
    EXPECT_EQ(guitest::rgbAt(target, 0, 1), 0u);
    EXPECT_EQ(canvas.getClipBox(), GRect(0, 0, 4, 3));
}

TEST(GCanvas, DrawsBlocksFromTheTopAndBitmapsAtTheirSize)
{
    TBitmap target;
    guitest::make32(target, 5, 4, 0);
    GCanvas canvas(target.GetCanvas()->GetHandle());
    // Rows of a top-down block: the source's y counts from the first row.
    const uint32_t block[] = {0x010101, 0x020202, 0x030303, 0x040404, 0x050505, 0x060606};
    // The block is 3 wide, so its second row is 4, 5, 6, and columns 1 and 2 of it are 5 and 6.
    // Counting rows from the bottom would give 2 and 3.
    EXPECT_TRUE(canvas.drawPixels(GRect(0, 0, 2, 1), GRect(1, 1, 3, 2), block, GSize(3, 2)));
    EXPECT_EQ(guitest::rgbAt(target, 0, 0), 0x050505u);
    EXPECT_EQ(guitest::rgbAt(target, 1, 0), 0x060606u);

    const GBitmap small = bitmapOf(2, 2, {0xA, 0xB, 0xC, 0xD});
    EXPECT_TRUE(canvas.drawBitmap(GPoint(3, 2), small));
    EXPECT_EQ(guitest::rgbAt(target, 3, 2), 0xAu);
    EXPECT_EQ(guitest::rgbAt(target, 4, 2), 0xBu);
    EXPECT_EQ(guitest::rgbAt(target, 3, 3), 0xCu);
    EXPECT_EQ(guitest::rgbAt(target, 4, 3), 0xDu);
    EXPECT_EQ(guitest::rgbAt(target, 2, 2), 0u);
}

TEST(GCanvas, MeasuresAndDrawsTextInTheContextsFont)
{
    TBitmap target;
    guitest::make32(target, 80, 20, 0xFFFFFF);
    TCanvas* vcl = target.GetCanvas();
    GCanvas canvas(vcl->GetHandle());
    const GString text("Bild");
    SIZE expected{};
    // The system measures the same text in the same context, so the expected width holds for
    // whatever font is selected there.
    ASSERT_TRUE(GetTextExtentPoint32A(vcl->GetHandle(), "Bild", 4, &expected));
    EXPECT_EQ(canvas.textWidth(text), expected.cx);
    EXPECT_GT(expected.cx, 0);
    EXPECT_TRUE(canvas.drawText(text, GPoint(2, 2), GColor(255, 0, 0, 255)));
    // Only text pixels changed, and those toward the colour: the
    // background stays white around them.
    bool anyInk = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x) {
            const uint32_t p = guitest::rgbAt(target, x, y);
            if (p != 0xFFFFFF) {
                anyInk = true;
                // Blending red over white changes only green and blue, so even smoothed edge
                // pixels keep a red byte of 0xFF.
                EXPECT_EQ(p >> 16, 0xFFu) << x << "," << y;
            }
        }
    // Without this check the loop would also pass if nothing had been drawn.
    EXPECT_TRUE(anyInk);
    EXPECT_EQ(guitest::rgbAt(target, 79, 19), 0xFFFFFFu);
}

}  // namespace
