/*
 * Exercises fonts, colours, canvases, bitmaps and pictures by drawing into off-screen bitmaps and
 * comparing single pixels, sizes and raised exceptions with fixed expectations. Most bitmaps come
 * from filledBitmap, which hands ownership to the test. For the file reader, bmpFile assembles BMP
 * files byte by byte; the tests then feed them to plat::readVclBmp directly or through a
 * TMemoryStream, which has to be rewound between writing and loading. TStripes is a minimal
 * graphic that records where it is asked to draw.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PlatResource.h"
#include "VclBitmap_p.h"
#include "VclGraphics.h"

namespace {

// The height is the negated point size scaled by 96/72 and rounded to the nearest integer: 8
// points give 10.67, so -11, while 7 points give 9.33, so -9. Each pair is checked in both
// directions, because setting the height must lead back to the same size: -13 gives 9.75, so 10.
TEST(VclFont, SizeAndHeightFollowNinetySixDpi)
{
    TFont font;
    EXPECT_EQ(font.GetSize(), 8);
    font.SetSize(8);
    EXPECT_EQ(font.GetHeight(), -11);
    const struct {
        int size, height;
    } cases[] = {{8, -11}, {9, -12}, {10, -13}, {12, -16}, {24, -32}, {7, -9}};
    for (const auto& c : cases) {
        font.SetSize(c.size);
        EXPECT_EQ(font.GetHeight(), c.height) << c.size;
        font.SetHeight(c.height);
        EXPECT_EQ(font.GetSize(), c.size) << c.height;
    }
    // Here -11 * 72 / 96 is -8.25, which rounds to -8. It is the step that turns a height back
    // into a size, with the sign kept.
    EXPECT_EQ(MulDiv(-11, 72, 96), -8);
    EXPECT_EQ(MulDiv(5, 3, 2), 8);  // 7.5 rounds away from zero
    EXPECT_EQ(MulDiv(-5, 3, 2), -8);
    // A divisor of zero yields -1 instead of a division fault, as the Win32 function of this name
    // does.
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

// Counts OnChange calls and then reads the font back from GDI. The counter must live as long as
// the font, since the event holds a pointer to it.
TEST(VclFont, ChangesCallOnChangeAndMakeANewHandle)
{
    struct Counter {
        int n = 0;
        void changed(TObject*) { ++n; }
    } counter;
    TFont font;
    font.OnChange = TNotifyEvent(&counter, &Counter::changed);
    const HFONT first = font.GetHandle();
    ASSERT_NE(first, 0u);
    font.SetStyle(TFontStyles() << fsBold);
    font.SetName("Arial");
    font.SetName("Arial");  // unchanged: no event
    // One event comes from the style and one from the first SetName; the repeated name adds none.
    EXPECT_EQ(counter.n, 2);
    LOGFONTA lf{};
    // The handle is fetched again after the changes, because the settings are read from the GDI
    // object and not from the TFont. GetObjectA returns the number of bytes it stored, so a full
    // LOGFONTA confirms that the handle is a live font.
    ASSERT_EQ(GetObjectA(font.GetHandle(), sizeof lf, &lf), int(sizeof lf));
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    // The size was not touched, so the height of the default 8 points has to survive the changes
    // of style and name.
    EXPECT_EQ(lf.lfHeight, -11);
}

// System colours are looked up through GetSysColor, while plain colours pass through unchanged. A
// COLORREF holds blue in the high byte and red in the low one, which is why red is 0x0000FF and
// navy 0x800000.
TEST(VclGraphics, ColorToRGBResolvesSystemColours)
{
    // The system colour has its top bit set, so it is negative as a TColor and cannot be mistaken
    // for a plain 24-bit value.
    EXPECT_LT(clBtnFace, 0);
    const struct {
        TColor color;
        COLORREF rgb;
    } cases[] = {{clBtnFace, GetSysColor(COLOR_BTNFACE)},   {clWindowText, GetSysColor(COLOR_WINDOWTEXT)},
                 {clHighlight, GetSysColor(COLOR_HIGHLIGHT)}, {cl3DLight, GetSysColor(COLOR_3DLIGHT)},
                 {clRed, 0x0000FF},                          {clNavy, 0x800000},
                 {TColor(0x00123456), 0x123456}};
    for (const auto& c : cases)
        EXPECT_EQ(ColorToRGB(c.color), c.rgb) << std::hex << c.color;
}

// Makes a bitmap of one colour through its own canvas. The caller owns the result and has to
// delete it, which the tests do by wrapping it in a unique_ptr.
TBitmap* filledBitmap(int w, int h, TPixelFormat format, TColor color)
{
    auto* b = new TBitmap;
    b->SetPixelFormat(format);
    b->SetSize(w, h);
    b->GetCanvas()->GetBrush()->SetColor(color);
    b->GetCanvas()->FillRect(TRect(0, 0, w, h));
    return b;
}

TEST(VclCanvas, DrawsWithBrushPenAndFontIntoABitmap)
{
    // Taken before the bitmap exists and compared after the inner block has destroyed it, so a
    // pen, brush, font, DC or bitmap handle left behind shows up as a higher count.
    const std::size_t objectsBefore = plat::gdiObjectCount();
    {
        std::unique_ptr<TBitmap> b(filledBitmap(20, 10, pf32bit, clWhite));
        TCanvas* c = b->GetCanvas();
        EXPECT_EQ(c->GetPixel(19, 9), clWhite);
        c->GetBrush()->SetColor(clRed);
        // Fills 3 x 2 pixels, x from 2 to 4 and y from 2 to 3, since the right and bottom edges
        // are exclusive.
        c->FillRect(TRect(2, 2, 5, 4));
        EXPECT_EQ(c->GetPixel(2, 2), clRed);
        EXPECT_EQ(c->GetPixel(4, 3), clRed);
        EXPECT_EQ(c->GetPixel(5, 3), clWhite);  // right edge outside
        c->SetPixel(10, 5, clBlue);
        EXPECT_EQ(c->GetPixel(10, 5), clBlue);
        c->GetPen()->SetColor(clLime);
        c->MoveTo(0, 8);
        c->LineTo(5, 8);
        EXPECT_EQ(c->GetPixel(4, 8), clLime);
        EXPECT_EQ(c->GetPixel(5, 8), clWhite);  // the end point is left out
        // xor drawn twice restores.
        c->GetPen()->SetMode(pmXor);
        c->GetPen()->SetColor(clWhite);
        c->MoveTo(0, 0);
        c->LineTo(3, 0);
        EXPECT_EQ(c->GetPixel(1, 0), clBlack);
        c->MoveTo(0, 0);
        c->LineTo(3, 0);
        EXPECT_EQ(c->GetPixel(1, 0), clWhite);
        c->GetBrush()->SetColor(clBlack);
        // The frame is drawn with the brush, so the pen's xor mode has no part in it. It is one
        // pixel wide, and (11, 1) just inside stays white.
        c->FrameRect(TRect(10, 0, 14, 4));
        EXPECT_EQ(c->GetPixel(10, 0), clBlack);
        EXPECT_EQ(c->GetPixel(11, 1), clWhite);
        EXPECT_EQ(c->GetClipRect(), TRect(0, 0, 20, 10));
        // Text: the extent is the font's, in pixels.
        TEXTMETRICA tm{};
        c->GetFont()->SetSize(8);
        EXPECT_GT(c->TextWidth("Hallo"), c->TextWidth("Ha"));
        // The metrics come from the canvas's own DC after it has measured text, so tmHeight
        // belongs to the font set above.
        GetTextMetricsA(c->GetHandle(), &tm);
        EXPECT_EQ(c->TextHeight("Hallo"), tm.tmHeight);
        // Many changes leave no GDI object behind.
        for (int i = 0; i < 50; ++i) {
            // The brush colour changes from round to round, the font size cycles through 8, 9 and
            // 10 and the pen width through 1 and 2. New GDI objects are therefore needed again and
            // again, and the old ones have to be freed.
            c->GetBrush()->SetColor(TColor(i));
            c->GetFont()->SetSize(8 + i % 3);
            c->GetPen()->SetWidth(1 + i % 2);
            c->Rectangle(0, 0, 3, 3);
            c->TextOut(0, 0, "x");
        }
    }
    EXPECT_EQ(plat::gdiObjectCount(), objectsBefore);
}

// A plain TCanvas has no device context to draw on. It must raise an exception instead of dropping
// the drawing silently.
TEST(VclCanvas, DrawingWithoutADCRaises)
{
    TCanvas canvas;
    EXPECT_THROW(canvas.FillRect(TRect(0, 0, 1, 1)), EInvalidOperation);
}

// A graphic of its own, as the toolkit's bitmaps derive one.
class TStripes : public TGraphic {
    VCL_CLASS(TStripes, TGraphic)
public:
    // The graphic reports itself as not empty and 3 x 2 pixels large. Draw derives its target
    // rectangle from this size, so the expectations below depend on it.
    bool GetEmpty() const override { return false; }
    int GetHeight() const override { return 2; }
    int GetWidth() const override { return 3; }
    // The setters, stream and clipboard methods do nothing, because the test needs no more than
    // the size and Draw.
    void SetHeight(int) override {}
    void SetPalette(HPALETTE) override {}
    void SetWidth(int) override {}
    void LoadFromStream(TStream*) override {}
    void SaveToStream(TStream*) override {}
    void LoadFromClipboardFormat(WORD, THandle, HPALETTE) override {}
    void SaveToClipboardFormat(WORD&, THandle&, HPALETTE&) override {}
    // The rectangle of the latest Draw call; each call overwrites it.
    TRect drawnInto;

protected:
    void Draw(TCanvas* canvas, const TRect& r) override
    {
        drawnInto = r;
        canvas->GetBrush()->SetColor(clYellow);
        canvas->FillRect(r);
    }
};

// Canvas drawing has to end in the graphic's own overridden Draw. Draw takes a corner and adds the
// graphic's size, giving 4 + 3 = 7 and 5 + 2 = 7, while StretchDraw passes its rectangle on as it
// is.
TEST(VclCanvas, DrawCallsTheGraphicsOwnDraw)
{
    std::unique_ptr<TBitmap> b(filledBitmap(10, 10, pf32bit, clWhite));
    TStripes stripes;
    b->GetCanvas()->Draw(4, 5, &stripes);
    EXPECT_EQ(stripes.drawnInto, TRect(4, 5, 7, 7));
    EXPECT_EQ(b->GetCanvas()->GetPixel(6, 6), clYellow);
    b->GetCanvas()->StretchDraw(TRect(0, 0, 2, 2), &stripes);
    EXPECT_EQ(stripes.drawnInto, TRect(0, 0, 2, 2));
}

// Writes through a scan line pointer and reads through the canvas, so both must work on the same
// memory. Rows are numbered from the top although the top row is stored last.
TEST(VclBitmap, ScanLinesRunBottomUpInMemory)
{
    for (TPixelFormat format : {pf24bit, pf32bit}) {
        std::unique_ptr<TBitmap> b(filledBitmap(5, 4, format, clBlack));
        auto* row0 = static_cast<uint8_t*>(b->GetScanLine(0));
        auto* row1 = static_cast<uint8_t*>(b->GetScanLine(1));
        ASSERT_NE(row0, nullptr);
        EXPECT_GT(row0, row1) << "the top row lies at the highest address";
        // The height is 4, so rows 0 to 3 exist; a row outside that range gives null and not an
        // address beyond the pixels.
        EXPECT_EQ(b->GetScanLine(4), nullptr);
        EXPECT_EQ(b->GetScanLine(-1), nullptr);
        auto* row2 = static_cast<uint8_t*>(b->GetScanLine(2));
        // The bytes of a pixel run blue, green, red, with a fourth byte in the 32-bit format. Blue
        // 0x30, green 0x20 and red 0x10 thus read back as 0x302010, because a TColor has blue in
        // its high byte.
        const int bytes = format == pf24bit ? 3 : 4;
        row2[1 * bytes + 0] = 0x30;  // blue
        row2[1 * bytes + 1] = 0x20;
        row2[1 * bytes + 2] = 0x10;  // red
        EXPECT_EQ(b->GetCanvas()->GetPixel(1, 2), TColor(0x302010));
        // The same column one row up is still black, which shows that the write went to the right
        // row.
        EXPECT_EQ(b->GetCanvas()->GetPixel(1, 1), clBlack);
    }
}

TEST(VclBitmap, EveryPixelFormatSurvivesSaveAndLoad)
{
    const TColor colors[] = {clBlack, clWhite, clRed, clLime, clBlue, clYellow, clGray, clTeal};
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
        TBitmap b;
        b.SetPixelFormat(format);
        // A width of 9 leaves rows that need padding: 9 one-bit pixels take 2 bytes and 9
        // three-byte pixels take 27, while BMP rows are padded to multiples of 4.
        b.SetSize(9, 3);
        // One bit per pixel holds two colours, so that format gets black and white alone; the
        // others cycle through all eight.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 9; ++x)
                b.GetCanvas()->SetPixel(x, y, format == pf1bit ? colors[(x + y) % 2] : colors[(x + y) % 8]);
        TMemoryStream stream;
        b.SaveToStream(&stream);
        // Writing leaves the position at the end, so without this step the load would find no
        // data.
        stream.SetPosition(0);
        TBitmap back;
        back.LoadFromStream(&stream);
        EXPECT_EQ(back.GetPixelFormat(), format) << format;
        ASSERT_EQ(back.GetWidth(), 9);
        ASSERT_EQ(back.GetHeight(), 3);
        // Compared with what the source bitmap returns and not with the colours passed in, since a
        // format with few bits may store a near colour instead of the exact one.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 9; ++x)
                EXPECT_EQ(back.GetCanvas()->GetPixel(x, y), b.GetCanvas()->GetPixel(x, y))
                    << format << " at " << x << "," << y;
    }
}

// Builds a complete BMP file in memory: a 14-byte file header, a 40-byte info header, four bytes
// per palette entry and then the pixels as given. The caller must supply the pixel bytes already
// padded, bottom row first or run-length coded, because nothing here checks them against the size.
std::vector<uint8_t> bmpFile(int bits, uint32_t compression, int width, int height, int colors,
                             const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> f;
    // Both helpers write the low byte first, the byte order of the format. Going through uint32_t
    // keeps the bit pattern of negative values.
    auto p16 = [&](uint32_t v) { f.push_back(uint8_t(v)), f.push_back(uint8_t(v >> 8)); };
    auto p32 = [&](uint32_t v) { p16(v & 0xFFFF), p16(v >> 16); };
    // The pixels start after the headers and the palette: 54 without colours and 14 + 40 + 16 * 4
    // = 118 with 16.
    const uint32_t off = 14 + 40 + uint32_t(colors) * 4;
    f.push_back('B'), f.push_back('M');
    p32(off + uint32_t(pixels.size())), p32(0), p32(off);
    p32(40), p32(uint32_t(width)), p32(uint32_t(height)), p16(1), p16(uint32_t(bits)), p32(compression);
    // Image size, two resolutions left at 0, the number of palette entries and the count of
    // important colours, which ends the info header.
    p32(uint32_t(pixels.size())), p32(0), p32(0), p32(uint32_t(colors)), p32(0);
    for (int i = 0; i < colors; ++i)
        p32(uint32_t(i * 0x101010));  // grey i*16
    f.insert(f.end(), pixels.begin(), pixels.end());
    return f;
}

// In the RLE8 data, 2 7 writes two sevens, and 0 3 starts three literal bytes followed by one byte
// of padding to an even count. The pair 0 0 ends the row, and 0 2 1 1 moves one right and one up.
// So 2 9 lands at x = 1 in the third row, and the skipped pixels stay 0.
TEST(VclBitmap, RleCodesDecode)
{
    // RLE8, 5 x 3: a run, a literal run, end of line, a delta, end of picture.
    const std::vector<uint8_t> rle8 = {2, 7, 0, 3, 1, 2, 3, 0, /*pad*/ 0, 0, 0, 2, 1, 1, 2, 9, 0, 1};
    // RLE4, 5 x 2: a run of alternating nibbles, a literal run of 3.
    const std::vector<uint8_t> rle4 = {3, 0x12, 0, 0, 0, 3, 0x45, 0x60, 0, 1};
    // The expected rows start with the bottom one, the order in which the file stores them. In the
    // RLE4 data, 3 0x12 alternates its nibbles to 1 2 1, and the literal run 0x45 0x60 yields 4 5
    // 6, with the last nibble unused.
    struct Case {
        std::vector<uint8_t> file;
        std::vector<std::vector<int>> rowsFromBottom;
    } cases[] = {
        {bmpFile(8, BI_RLE8, 5, 3, 16, rle8), {{7, 7, 1, 2, 3}, {0, 0, 0, 0, 0}, {0, 9, 9, 0, 0}}},
        {bmpFile(4, BI_RLE4, 5, 2, 16, rle4), {{1, 2, 1, 0, 0}, {4, 5, 6, 0, 0}}},
    };
    for (const Case& c : cases) {
        plat::VclBmp bmp;
        std::string reason;
        ASSERT_TRUE(plat::readVclBmp(c.file.data(), c.file.size(), bmp, reason)) << reason;
        const int height = int(c.rowsFromBottom.size());
        // The row length is taken from the decoded buffer, so the test does not depend on how far
        // rows are padded.
        const int stride = int(bmp.rows.size()) / height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 5; ++x) {
                const uint8_t* row = bmp.rows.data() + y * stride;
                // Two 4-bit pixels share a byte: an even x is in the high nibble and an odd x in
                // the low one.
                const int index = bmp.format == pf4bit ? ((x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4) : row[x];
                EXPECT_EQ(index, c.rowsFromBottom[std::size_t(y)][std::size_t(x)]) << x << "," << y;
            }
    }
}

// Every damaged file must raise EInvalidGraphic before the bitmap is altered. A loader that
// replaced the old picture before it had checked the new one would fail here.
TEST(VclBitmap, BadFilesRaiseAndLeaveTheBitmapAsItWas)
{
    // A row of two 24-bit pixels takes 6 bytes and is padded to 8, so two rows need 16 bytes.
    const std::vector<uint8_t> good = bmpFile(24, BI_RGB, 2, 2, 0, std::vector<uint8_t>(16, 0x40));
    // Returns a copy of the good file with four bytes replaced. The offsets used below are 0 for
    // the signature, 10 for the start of the pixels, 14 for the info header's size, 18 for the
    // width and 30 for the compression.
    auto patched = [&](std::size_t at, uint32_t v) {
        std::vector<uint8_t> f = good;
        std::memcpy(f.data() + at, &v, 4);
        return f;
    };
    // The code 0 1 ends the picture at once, which leaves the negative height written at offset 22
    // as the one fault. A negative height means rows from the top down, and BMP does not allow
    // that with run-length coding.
    std::vector<uint8_t> topDownRle = bmpFile(8, BI_RLE8, 2, 2, 2, {0, 1});
    const int32_t minusTwo = -2;
    std::memcpy(topDownRle.data() + 22, &minusTwo, 4);
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        std::vector<uint8_t>(good.begin(), good.end() - 1),  // one pixel byte short
        patched(0, 0x4D42 ^ 0x0101),                         // signature
        patched(18, 0),                                      // width 0
        patched(18, 0x7FFFFFFF),                             // width huge
        patched(14, 12),                                     // core header
        patched(10, 5000),                                   // pixels past the end
        patched(30, 7),                                      // compression
        topDownRle,
        bmpFile(8, BI_RLE8, 2, 2, 2, {0, 3, 1}),             // literal run cut off
    };
    // The same bitmap takes all the bad files in turn, so damage from one would also show in the
    // checks after the next.
    std::unique_ptr<TBitmap> b(filledBitmap(3, 3, pf24bit, clRed));
    for (std::size_t i = 0; i < bad.size(); ++i) {
        TMemoryStream stream;
        stream.WriteBuffer(bad[i].data(), int(bad[i].size()));
        stream.SetPosition(0);
        EXPECT_THROW(b->LoadFromStream(&stream), EInvalidGraphic) << i;
        EXPECT_EQ(b->GetWidth(), 3);
        EXPECT_EQ(b->GetCanvas()->GetPixel(1, 1), clRed);
    }
    // After all the failures a good file still loads, so the raised exceptions leave nothing
    // behind that blocks the bitmap.
    TMemoryStream ok;
    ok.WriteBuffer(good.data(), int(good.size()));
    ok.SetPosition(0);
    b->LoadFromStream(&ok);
    EXPECT_EQ(b->GetWidth(), 2);
    EXPECT_EQ(b->GetCanvas()->GetPixel(1, 1), TColor(0x404040));
}

// Greys in a resource bitmap are replaced by the current system colours for shadow, face and
// light, while red at x = 4 is kept. The expectations call GetSysColor, so they hold under any
// colour scheme.
TEST(VclBitmap, ResourceBitmapsGetThe3DColours)
{
    TBitmap b;
    b.LoadFromResourceName(plat::programInstance(), "GH_TEST_BITMAP");
    EXPECT_EQ(b.GetWidth(), 6);
    EXPECT_EQ(b.GetHeight(), 4);
    EXPECT_EQ(b.GetPixelFormat(), pf32bit);
    EXPECT_EQ(COLORREF(b.GetCanvas()->GetPixel(0, 0)), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(COLORREF(b.GetCanvas()->GetPixel(1, 0)), GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(COLORREF(b.GetCanvas()->GetPixel(2, 0)), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(b.GetCanvas()->GetPixel(4, 0), clRed);
    EXPECT_THROW(b.LoadFromResourceName(plat::programInstance(), "NO_SUCH_BITMAP"), EResNotFound);
}

TEST(VclBitmap, ResizeKeepsTheTopLeftAndFormatChangesKeepPixels)
{
    std::unique_ptr<TBitmap> b(filledBitmap(4, 4, pf32bit, clWhite));
    b->GetCanvas()->SetPixel(1, 1, clRed);
    // From 4 x 4 to 8 x 2 the overlap of 4 x 2 pixels is kept, and the four new columns on the
    // right are black.
    b->SetSize(8, 2);
    EXPECT_EQ(b->GetCanvas()->GetPixel(1, 1), clRed);
    EXPECT_EQ(b->GetCanvas()->GetPixel(3, 0), clWhite);
    EXPECT_EQ(b->GetCanvas()->GetPixel(6, 1), clBlack);
    // Going through 8 bits needs a palette that holds the red and the white exactly, or the later
    // 24-bit checks would fail.
    b->SetPixelFormat(pf8bit);
    EXPECT_EQ(b->GetCanvas()->GetPixel(1, 1), clRed);
    b->SetPixelFormat(pf24bit);
    EXPECT_EQ(b->GetCanvas()->GetPixel(1, 1), clRed);
    EXPECT_EQ(b->GetCanvas()->GetPixel(3, 0), clWhite);
    TBitmap copy;
    copy.Assign(b.get());
    EXPECT_EQ(copy.GetPixelFormat(), pf24bit);
    EXPECT_EQ(copy.GetCanvas()->GetPixel(1, 1), clRed);
    // Painting the source after Assign must not reach the copy, even if both shared their pixels
    // until then.
    b->GetCanvas()->SetPixel(1, 1, clBlue);
    EXPECT_EQ(copy.GetCanvas()->GetPixel(1, 1), clRed);
}

// The sprite is the key colour all over except for its centre. Drawn at (1, 1), that centre falls
// on (2, 2), and the pixels around it must leave the blue target as it was.
TEST(VclBitmap, TransparentDrawKeepsTheTargetUnderTheKeyColour)
{
    std::unique_ptr<TBitmap> target(filledBitmap(6, 6, pf32bit, clBlue));
    std::unique_ptr<TBitmap> sprite(filledBitmap(3, 3, pf24bit, clFuchsia));
    sprite->GetCanvas()->SetPixel(1, 1, clYellow);
    sprite->SetTransparent(true);
    EXPECT_EQ(sprite->GetTransparentColor(), clFuchsia);  // the bottom-left pixel
    target->GetCanvas()->Draw(1, 1, sprite.get());
    EXPECT_EQ(target->GetCanvas()->GetPixel(2, 2), clYellow);
    EXPECT_EQ(target->GetCanvas()->GetPixel(1, 1), clBlue);
    EXPECT_EQ(target->GetCanvas()->GetPixel(3, 3), clBlue);
    // Stretched twice: the yellow pixel covers 2 x 2.
    target->GetCanvas()->StretchDraw(TRect(0, 0, 6, 6), sprite.get());
    // Scaled from 3 to 6 pixels, source pixel (1, 1) covers x and y from 2 to 3. Target pixel (1,
    // 1) belongs to source pixel (0, 0), which has the key colour.
    EXPECT_EQ(target->GetCanvas()->GetPixel(2, 3), clYellow);
    EXPECT_EQ(target->GetCanvas()->GetPixel(1, 1), clBlue);
    // With transparency off, the key colour is copied like any other.
    sprite->SetTransparent(false);
    target->GetCanvas()->Draw(0, 0, sprite.get());
    EXPECT_EQ(target->GetCanvas()->GetPixel(0, 0), clFuchsia);
}

TEST(VclCanvas, CopyRectUsesTheCopyMode)
{
    std::unique_ptr<TBitmap> a(filledBitmap(4, 4, pf32bit, clRed));
    std::unique_ptr<TBitmap> b(filledBitmap(4, 4, pf32bit, clWhite));
    b->GetCanvas()->CopyRect(TRect(0, 0, 2, 2), a->GetCanvas(), TRect(0, 0, 2, 2));
    EXPECT_EQ(b->GetCanvas()->GetPixel(1, 1), clRed);
    EXPECT_EQ(b->GetCanvas()->GetPixel(2, 2), clWhite);
    // The copy mode now combines source and target by xor. Red over red gives black, and red
    // 0x0000FF over white 0xFFFFFF gives 0xFFFF00.
    b->GetCanvas()->SetCopyMode(cmSrcInvert);
    b->GetCanvas()->CopyRect(TRect(0, 0, 4, 4), a->GetCanvas(), TRect(0, 0, 4, 4));
    EXPECT_EQ(b->GetCanvas()->GetPixel(1, 1), clBlack);
    EXPECT_EQ(b->GetCanvas()->GetPixel(3, 3), TColor(0xFFFF00));
}

// GetGraphic gives null for an empty picture, whereas GetBitmap creates an empty bitmap that the
// picture owns. SetGraphic copies, so the test still owns and frees its red bitmap.
TEST(VclPicture, HoldsACopyAndMakesABitmapOnDemand)
{
    TPicture picture;
    EXPECT_EQ(picture.GetGraphic(), nullptr);
    TBitmap* b = picture.GetBitmap();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->GetEmpty());
    std::unique_ptr<TBitmap> red(filledBitmap(2, 3, pf24bit, clRed));
    picture.SetGraphic(red.get());
    EXPECT_NE(picture.GetGraphic(), red.get());
    EXPECT_EQ(picture.GetWidth(), 2);
    EXPECT_EQ(picture.GetBitmap()->GetCanvas()->GetPixel(1, 2), clRed);
    TStripes stripes;
    // A graphic class the picture cannot take is refused, and the height of 3 afterwards shows
    // that the red bitmap is still in place.
    EXPECT_THROW(picture.SetGraphic(&stripes), EInvalidGraphic);
    EXPECT_EQ(picture.GetHeight(), 3);
}

}  // namespace
