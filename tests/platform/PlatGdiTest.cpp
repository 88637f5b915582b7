/*
 * Tests the GDI layer by drawing into memory and reading the pixels back: object lifetime, DIB
 * formats, mapping and clipping, blits, shapes and regions. Most drawing goes through Page, which
 * ties a 32-bit section, its DC and a pixel accessor together and releases them in the order that
 * the selection rules ask for. Expected values are written out as pixels, text pictures or region
 * boxes, worked out apart from the code under test. Objects may be deleted only when no DC holds
 * them, so the tests put the old object back before DeleteObject. The checks of the object and
 * memory counts depend on that too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "PlatGdi.h"
#include "PlatMemory.h"

namespace {

// A 32-bit DIB section (top-down unless asked) selected into a memory DC.
struct Page {
    // Sets bits to the top picture row and stride to the step to the next row down, whatever the
    // storage order, so the tests can address pixels from the top left.
    Page(int w, int h, bool bottomUp = false) : width(w), height(h)
    {
        BITMAPINFO info{};
        // A negative height asks for a top-down section. Size 40 is the plain header, with one
        // plane and 32 bits a pixel.
        info.bmiHeader = BITMAPINFOHEADER{40, w, bottomUp ? h : -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), 0, 0);
        dc = CreateCompatibleDC(0);
        old = SelectObject(dc, bitmap);
        // Counted in pixels, not bytes. A bottom-up page stores its top row last: with w = 4 and h
        // = 4, bits moves on by 12 and the next row down is at -4.
        stride = bottomUp ? -w : w;
        if (bottomUp)
            bits += std::ptrdiff_t(h - 1) * w;
    }
    // The old bitmap goes back first, because a selected bitmap refuses deletion.
    ~Page()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // Does no range check. Writing through the reference changes the section that the DC draws on.
    uint32_t& at(int x, int y) { return bits[std::ptrdiff_t(y) * stride + x]; }
    void fill(uint32_t v)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                at(x, y) = v;
    }
    int width, height;
    HBITMAP bitmap = 0;
    HDC dc = 0;
    HGDIOBJ old = 0;
    uint32_t* bits = nullptr;
    std::ptrdiff_t stride = 0;
};

}  // namespace

// --- handles -------------------------------------------------------------------

TEST(PlatGdiObjects, SelectedObjectsRefuseDeletionUntilDeselected)
{
    // Taken before the page exists, so the check at the end covers the page's own objects as well.
    const std::size_t before = plat::gdiObjectCount();
    {
        Page page(4, 4);
        const HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
        const HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
        const HGDIOBJ oldPen = SelectObject(page.dc, pen);
        const HGDIOBJ oldBrush = SelectObject(page.dc, brush);
        // A new DC starts with the stock black pen and white brush, and SelectObject hands back
        // what was there.
        EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
        EXPECT_EQ(oldBrush, GetStockObject(WHITE_BRUSH));
        EXPECT_FALSE(DeleteObject(pen));
        EXPECT_FALSE(DeleteObject(brush));
        EXPECT_FALSE(DeleteObject(page.bitmap));
        // A state kept by SaveDC still holds the pen.
        const int level = SaveDC(page.dc);
        SelectObject(page.dc, oldPen);
        // The pen is no longer current, but RestoreDC would need it again, so the saved state
        // keeps it from being deleted.
        EXPECT_FALSE(DeleteObject(pen));
        EXPECT_TRUE(RestoreDC(page.dc, level));
        EXPECT_EQ(GetCurrentObject(page.dc, OBJ_PEN), pen);
        // RestoreDC made the pen current once more, so it has to be taken out a second time before
        // it can go.
        SelectObject(page.dc, oldPen);
        SelectObject(page.dc, oldBrush);
        EXPECT_TRUE(DeleteObject(pen));
        EXPECT_TRUE(DeleteObject(brush));
        // A bitmap is in one DC at a time.
        const HDC other = CreateCompatibleDC(0);
        // The page's DC already holds this bitmap, so the second DC is refused with 0.
        EXPECT_EQ(SelectObject(other, page.bitmap), 0u);
        DeleteDC(other);
    }
    EXPECT_EQ(plat::gdiObjectCount(), before);
}

TEST(PlatGdiObjects, StockObjectsIgnoreDeletion)
{
    for (int which : {WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH, NULL_PEN, BLACK_PEN, WHITE_PEN, DEFAULT_PALETTE}) {
        const HGDIOBJ stock = GetStockObject(which);
        ASSERT_NE(stock, 0u) << which;
        // Deleting a stock object reports success and does nothing, so callers need not know where
        // an object came from.
        EXPECT_TRUE(DeleteObject(stock)) << which;
        EXPECT_EQ(GetStockObject(which), stock);
        EXPECT_NE(GetObjectType(stock), 0u) << "still alive: " << which;
    }
    // The brushes of the system colours behave in the same way: after a successful DeleteObject
    // the brush still answers with its colour.
    const HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    EXPECT_TRUE(DeleteObject(face));
    LOGBRUSH lb{};
    EXPECT_EQ(GetObjectA(face, sizeof(lb), &lb), int(sizeof(lb)));
    EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(GetSysColorBrush(99), 0u);
    EXPECT_EQ(GetStockObject(12), 0u);
}

// The handle kinds convert into each other without a cast, so the compiler does not notice a
// mix-up and each call has to check the kind itself.
TEST(PlatGdiObjects, StaleAndWrongKindHandlesFailLikeInvalidOnes)
{
    Page page(4, 4);
    const HPEN pen = CreatePen(PS_SOLID, 1, 0);
    const HRGN region = CreateRectRgn(0, 0, 2, 2);
    const HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
    ASSERT_TRUE(DeleteObject(bitmap));
    // A deleted bitmap is gone for every call.
    EXPECT_EQ(SelectObject(page.dc, bitmap), 0u);
    BITMAP bm{};
    EXPECT_EQ(GetObjectA(bitmap, sizeof(bm), &bm), 0);
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(GetObjectType(bitmap), 0u);
    // Values are never used again.
    const HBITMAP next = CreateBitmap(2, 2, 1, 32, nullptr);
    // If the value came back for a new bitmap, a stale handle would silently reach the wrong
    // object.
    EXPECT_NE(next, bitmap);
    DeleteObject(next);
    // One kind in the place of another.
    EXPECT_EQ(GetPixel(pen, 0, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(region, 0, 0, 0), CLR_INVALID);
    EXPECT_FALSE(DeleteDC(pen));
    EXPECT_FALSE(FillRgn(page.dc, pen, HBRUSH(GetStockObject(BLACK_BRUSH))));
    EXPECT_FALSE(FillRgn(page.dc, region, pen));
    // Each function keeps its own failure value: ERROR for regions, CLR_INVALID for pixels,
    // GDI_ERROR for palettes, and 0 or FALSE elsewhere.
    EXPECT_EQ(CombineRgn(region, pen, region, RGN_OR), ERROR);
    EXPECT_FALSE(PtInRegion(page.bitmap, 0, 0));
    EXPECT_EQ(SelectPalette(page.dc, pen, FALSE), 0u);
    EXPECT_EQ(RealizePalette(pen), UINT(GDI_ERROR));
    EXPECT_FALSE(BitBlt(page.dc, 0, 0, 1, 1, pen, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(page.bitmap, 0, 0, 1, 1, page.dc, 0, 0, SRCCOPY));
    // Values that were never handed out, and the error value itself.
    for (uint32_t junk : {0u, 1u, 0x12345u, 0xFFFFFFF1u, uint32_t(GDI_ERROR)}) {
        EXPECT_EQ(GetObjectType(junk), 0u) << junk;
        EXPECT_FALSE(DeleteObject(junk)) << junk;
        EXPECT_EQ(SelectObject(page.dc, junk), 0u) << junk;
        EXPECT_EQ(GetDeviceCaps(junk, BITSPIXEL), 0) << junk;
    }
    DeleteObject(pen);
    DeleteObject(region);
}

TEST(PlatGdiObjects, CreationFailsCleanlyWhenMemoryRunsOut)
{
    // Both totals are taken before the DC is made and compared after it is deleted, so a failed
    // creation that keeps a handle or a block shows up.
    const std::size_t objects = plat::gdiObjectCount();
    const std::size_t pages = plat::virtualBytesInUse();
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{40, 300, 300, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // An 8-bit header needs its colour table right behind it, so the two are laid out as one
    // structure.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[256];
    } info8{};
    info8.h = BITMAPINFOHEADER{40, 300, -300, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    const HDC dc = CreateCompatibleDC(0);
    {
        // With 0 allocations allowed, the first one already fails.
        plat::ScopedAllocationFailure fail(0);
        // Starts with a value that is not null, so the check shows that a failed call clears the
        // caller's pointer.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, 0, 0), 0u);
        EXPECT_EQ(bits, nullptr);
        EXPECT_EQ(CreateBitmap(300, 300, 1, 32, nullptr), 0u);
        EXPECT_EQ(CreateCompatibleBitmap(dc, 300, 300), 0u);
        EXPECT_EQ(CreateDIBitmap(dc, &info.bmiHeader, 0, nullptr, nullptr, DIB_RGB_COLORS), 0u);
    }
    {
        // A narrow section needs its bits and its surface: the second fails.
        plat::ScopedAllocationFailure fail(1);
        // One allocation passes and the next fails, so the call has to give back the block it
        // already has; the comparison of the totals below would show it otherwise.
        EXPECT_EQ(CreateDIBSection(0, reinterpret_cast<BITMAPINFO*>(&info8), DIB_RGB_COLORS, nullptr, 0, 0), 0u);
    }
    DeleteDC(dc);
    EXPECT_EQ(plat::gdiObjectCount(), objects);
    EXPECT_EQ(plat::virtualBytesInUse(), pages);
    // And with memory back, the same calls succeed.
    const HBITMAP made = CreateDIBSection(0, &info, DIB_RGB_COLORS, nullptr, 0, 0);
    EXPECT_NE(made, 0u);
    DeleteObject(made);
}

// --- bitmaps and DIBs ------------------------------------------------------------

namespace {

// A header with room for a full 256-entry table directly behind it, as BITMAPINFO expects, so a
// pointer to it can be cast. With BI_BITFIELDS the first three entries hold the red, green and
// blue masks.
struct Info {
    BITMAPINFOHEADER h;
    uint32_t table[256];
};

// Draws a DIB 1:1 into a 32-bit page and answers its pixels, top row first.
std::vector<uint32_t> shown(const Info& info, const void* bits, int w, int h)
{
    Page page(w, h);
    // A colour that the tables do not use, so a pixel that was never drawn stands out.
    page.fill(0xDEADBEEF);
    // The result is the number of rows taken, here all h.
    EXPECT_EQ(StretchDIBits(page.dc, 0, 0, w, h, 0, 0, w, h, bits, reinterpret_cast<const BITMAPINFO*>(&info),
                            DIB_RGB_COLORS, SRCCOPY),
              h);
    // The page is top-down, so its w * h pixels lie in one run with the top row first. They are
    // copied before the page goes.
    return std::vector<uint32_t>(page.bits, page.bits + w * h);
}

}  // namespace

TEST(PlatGdiBitmap, FormatsDecodeInBothRowOrders)
{
    // 3 x 2 pictures; stored rows are given bottom first (bottom-up).
    struct Case {
        // Stored rows are padded to 4 bytes: three 24-bit pixels take 9 bytes and fill 12.
        const char* name;
        WORD bits;
        DWORD compression;
        std::vector<uint32_t> table;  // colours, or the three masks
        std::vector<uint8_t> rows;    // stored, padded
        std::vector<uint32_t> want;   // shown, top row first
    };
    // In the 1-bit case 0xA0 is 1010 0000, giving entries 1, 0, 1 for the bottom row. In the 8-bit
    // case index 7 lies past the 2 entries and shows black. Narrow fields are widened to the full
    // range: 0x4210 holds 16 of 31 in each field and becomes 0x84, and a 565 green of 1 of 63
    // becomes 4.
    const Case cases[] = {
        {"1 bit", 1, BI_RGB, {0x000000, 0x10FF20}, {0xA0, 0, 0, 0, 0x40, 0, 0, 0},
         {0x000000, 0x10FF20, 0x000000, 0x10FF20, 0x000000, 0x10FF20}},
        {"4 bits", 4, BI_RGB, {0x111111, 0x222222, 0x333333}, {0x01, 0x20, 0, 0, 0x21, 0x00, 0, 0},
         {0x333333, 0x222222, 0x111111, 0x111111, 0x222222, 0x333333}},
        {"8 bits, index past the table", 8, BI_RGB, {0xAABBCC, 0x010203}, {1, 0, 7, 0, 0, 1, 1, 0},
         {0xAABBCC, 0x010203, 0x010203, 0x010203, 0xAABBCC, 0x000000}},
        {"16 bits 555", 16, BI_RGB, {}, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0, 0, 0xFF, 0x7F, 0x00, 0x00, 0x10, 0x42, 0, 0},
         {0xFFFFFF, 0x000000, 0x848484, 0xFF0000, 0x00FF00, 0x0000FF}},
        {"16 bits 565", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F},
         {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0, 0x20, 0x00, 0x00, 0x08, 0x01, 0x00, 0, 0},
         {0x000400, 0x080000, 0x000008, 0xFF0000, 0x00FF00, 0x0000FF}},
        {"24 bits", 24, BI_RGB, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0},
         {0x0C0B0A, 0x0F0E0D, 0x121110, 0x030201, 0x060504, 0x090807}},
        {"32 bits keep their fourth byte", 32, BI_RGB, {},
         {1, 2, 3, 0x80, 4, 5, 6, 0, 7, 8, 9, 0xFF, 10, 11, 12, 1, 13, 14, 15, 2, 16, 17, 18, 3},
         {0x010C0B0A, 0x020F0E0D, 0x03121110, 0x80030201, 0x00060504, 0xFF090807}},
        {"32 bits, 10-bit fields", 32, BI_BITFIELDS, {0x3FF00000, 0x000FFC00, 0x000003FF},
         {0xFF, 0x03, 0, 0, 0, 0xFC, 0x0F, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0x000000, 0x000000, 0x000000, 0x0000FF, 0x00FF00, 0xFF0000}},
    };
    for (const Case& c : cases) {
        Info info{};
        // The number of colours is given for the table formats only; it is what makes an index
        // past the table recognisable.
        info.h = BITMAPINFOHEADER{40, 3, 2, 1, c.bits, c.compression, 0, 0, 0, DWORD(c.bits <= 8 ? c.table.size() : 0), 0};
        std::copy(c.table.begin(), c.table.end(), info.table);
        EXPECT_EQ(shown(info, c.rows.data(), 3, 2), c.want) << c.name << ", bottom-up";
        // The same picture top-down: rows reversed, height negated.
        const std::size_t stride = c.rows.size() / 2;
        // With two rows, reversing their order means swapping the two halves of the data.
        std::vector<uint8_t> reversed(c.rows.begin() + std::ptrdiff_t(stride), c.rows.end());
        reversed.insert(reversed.end(), c.rows.begin(), c.rows.begin() + std::ptrdiff_t(stride));
        info.h.biHeight = -2;
        EXPECT_EQ(shown(info, reversed.data(), 3, 2), c.want) << c.name << ", top-down";
    }
}

TEST(PlatGdiBitmap, NarrowSectionsKeepTheirOwnBitsInStep)
{
    Info info{};
    info.h = BITMAPINFOHEADER{40, 5, 3, 1, 8, BI_RGB, 0, 0, 0, 3, 0};
    info.table[0] = 0x000000;
    info.table[1] = 0xFF0000;
    info.table[2] = 0x0000FF;
    uint8_t* bits = nullptr;
    const HBITMAP section = CreateDIBSection(0, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                             reinterpret_cast<void**>(&bits), 0, 0);
    ASSERT_NE(section, 0u);
    DIBSECTION ds{};
    ASSERT_EQ(GetObjectA(section, sizeof(ds), &ds), int(sizeof(ds)));
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    // Five 8-bit pixels take 5 bytes, padded to 8; the offsets below count in this step.
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 8);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 8);
    // The positive height tells that the section is stored bottom-up.
    EXPECT_EQ(ds.dsBmih.biHeight, 3);
    BITMAP bm{};
    EXPECT_EQ(GetObjectA(section, sizeof(bm), &bm), int(sizeof(bm)));
    const HDC dc = CreateCompatibleDC(0);
    const HGDIOBJ old = SelectObject(dc, section);
    // Drawing lands in the section's own bits, nearest table entry; the
    // bottom-up section's first stored row is the bottom one.
    const HBRUSH red = CreateSolidBrush(RGB(250, 10, 0));
    // Left and top are inside, right and bottom are not, so this covers columns 1 and 2 of the top
    // row.
    RECT r{1, 0, 3, 1};
    FillRect(dc, &r, red);
    // The top row is stored row 2, at offset 2 * 8. RGB(250, 10, 0) is not in the table; the
    // nearest entry is 1, pure red.
    EXPECT_EQ(bits[2 * 8 + 1], 1);
    EXPECT_EQ(bits[2 * 8 + 2], 1);
    EXPECT_EQ(bits[2 * 8 + 3], 0);
    // Bits written by the owner are what the DC reads.
    bits[0] = 2;
    // The first stored byte is the bottom left pixel, (0, 2), and entry 2 is blue. The write went
    // past GDI, so the DC must not answer from an older copy.
    EXPECT_EQ(GetPixel(dc, 0, 2), RGB(0, 0, 255));
    SelectObject(dc, old);
    DeleteObject(red);
    DeleteDC(dc);
    DeleteObject(section);
}

TEST(PlatGdiBitmap, RunLengthAndOddHeadersAreRefused)
{
    Page page(2, 2);
    uint8_t bits[64] = {};
    for (DWORD compression : {BI_RLE8, BI_RLE4}) {
        Info info{};
        info.h = BITMAPINFOHEADER{40, 2, 2, 1, WORD(compression == BI_RLE8 ? 8 : 4), compression, 0, 0, 0, 0, 0};
        // A format that cannot be read answers GDI_ERROR, unlike the 0 rows of a call with bad
        // extents.
        EXPECT_EQ(StretchDIBits(page.dc, 0, 0, 2, 2, 0, 0, 2, 2, bits, reinterpret_cast<BITMAPINFO*>(&info),
                                DIB_RGB_COLORS, SRCCOPY),
                  GDI_ERROR);
        EXPECT_EQ(CreateDIBSection(0, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, nullptr, 0, 0), 0u);
    }
    Info bad{};
    // 7 is not a bit depth a DIB can have.
    bad.h = BITMAPINFOHEADER{40, 2, 2, 1, 7, BI_RGB, 0, 0, 0, 0, 0};
    EXPECT_EQ(CreateDIBSection(0, reinterpret_cast<BITMAPINFO*>(&bad), DIB_RGB_COLORS, nullptr, 0, 0), 0u);
    bad.h = BITMAPINFOHEADER{40, 2, 2, 1, 16, BI_BITFIELDS, 0, 0, 0, 0, 0};
    bad.table[0] = 0xF0F0;  // not one run of bits
    bad.table[1] = 0x0F00;
    bad.table[2] = 0x000F;
    EXPECT_EQ(CreateDIBSection(0, reinterpret_cast<BITMAPINFO*>(&bad), DIB_RGB_COLORS, nullptr, 0, 0), 0u);
    // 70000 * 70000 * 4 is 19.6 thousand million bytes, more than 32 bits can count, so a size
    // worked out in 32 bits would wrap to a small number.
    bad.h = BITMAPINFOHEADER{40, 70000, 70000, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    EXPECT_EQ(CreateDIBSection(0, reinterpret_cast<BITMAPINFO*>(&bad), DIB_RGB_COLORS, nullptr, 0, 0), 0u);
    // The packed reader also checks the bytes that are there.
    std::string reason;
    plat::PackedDib dib;
    // Little-endian header fields: size 40, width 2, height 2, one plane, 24 bits. A row takes 6
    // bytes padded to 8, so two rows need 16, but only 8 follow the header.
    uint8_t packed[40 + 8] = {40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24};
    EXPECT_FALSE(plat::readPackedDib(packed, sizeof(packed), dib, &reason));
    EXPECT_NE(reason.find("fewer pixel bytes"), std::string::npos) << reason;
    // 30 bytes do not even hold the header of 40.
    EXPECT_FALSE(plat::readPackedDib(packed, 30, dib, &reason));
}

TEST(PlatGdiBitmap, DeviceBitmapsAndDibConversions)
{
    // An 8-bit DIB into a device bitmap and back out as 24 bits.
    Info info{};
    info.h = BITMAPINFOHEADER{40, 3, 2, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
    info.table[0] = 0x102030;
    info.table[1] = 0x405060;
    // Each row is 3 indices and one byte of padding. The top row is the second one, 1, 1, 0.
    const uint8_t rows[8] = {0, 1, 0, 0, 1, 1, 0, 0};  // bottom row first
    const HDC dc = CreateCompatibleDC(0);
    const HBITMAP device = CreateDIBitmap(dc, &info.h, CBM_INIT, rows, reinterpret_cast<BITMAPINFO*>(&info),
                                          DIB_RGB_COLORS);
    ASSERT_NE(device, 0u);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(device, sizeof(DIBSECTION), &bm), int(sizeof(BITMAP))) << "no DIBSECTION for a device bitmap";
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmBits, nullptr);
    Info out{};
    // Asks for top-down rows of 24 bits: 9 bytes padded to 12, so two rows fill the 24 bytes of
    // got.
    out.h = BITMAPINFOHEADER{40, 3, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    uint8_t got[2 * 12] = {};
    EXPECT_EQ(GetDIBits(dc, device, 0, 2, got, reinterpret_cast<BITMAPINFO*>(&out), DIB_RGB_COLORS), 2);
    // Pixels are stored blue first, so entry 1, 0x405060, reads 0x60, 0x50, 0x40. The top row
    // comes first because of the negative height.
    const uint8_t want[24] = {0x60, 0x50, 0x40, 0x60, 0x50, 0x40, 0x30, 0x20, 0x10, 0, 0, 0,
                              0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0x30, 0x20, 0x10, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(got, got + 24), std::vector<uint8_t>(want, want + 24));
    // With no bits, GetDIBits completes the header.
    Info query{};
    query.h.biSize = 40;
    // Without a buffer the result only says that it worked, 1, and is not a count of rows.
    EXPECT_EQ(GetDIBits(dc, device, 0, 2, nullptr, reinterpret_cast<BITMAPINFO*>(&query), DIB_RGB_COLORS), 1);
    EXPECT_EQ(query.h.biWidth, 3);
    EXPECT_EQ(query.h.biBitCount, 32);
    // 3 pixels of 4 bytes in 2 rows.
    EXPECT_EQ(query.h.biSizeImage, 24u);
    // A packed copy reads back as the same pixels.
    std::vector<uint8_t> packed;
    ASSERT_TRUE(plat::packBitmap(device, packed));
    const HBITMAP again = plat::dibSectionFromPacked(packed.data(), packed.size());
    ASSERT_NE(again, 0u);
    uint8_t got2[24] = {};
    // The same header and the same expected bytes as for the device bitmap, so packing and reading
    // back must lose nothing.
    EXPECT_EQ(GetDIBits(dc, again, 0, 2, got2, reinterpret_cast<BITMAPINFO*>(&out), DIB_RGB_COLORS), 2);
    EXPECT_EQ(std::vector<uint8_t>(got2, got2 + 24), std::vector<uint8_t>(want, want + 24));
    DeleteObject(again);
    DeleteObject(device);
    DeleteDC(dc);
}

TEST(PlatGdiBitmap, MonochromeMapsToTextAndBackgroundColours)
{
    // Rows padded to 16 bits; 1 is white.
    const uint8_t rows[4] = {0xA0, 0x00, 0x40, 0x00};
    // CreateBitmap takes its rows top first and padded to 2 bytes, unlike a DIB with its bottom-up
    // order and 4-byte padding.
    const HBITMAP mono = CreateBitmap(3, 2, 1, 1, rows);
    ASSERT_NE(mono, 0u);
    const HDC src = CreateCompatibleDC(0);
    const HGDIOBJ old = SelectObject(src, mono);
    Page page(3, 2);
    SetTextColor(page.dc, RGB(0x11, 0x22, 0x33));
    SetBkColor(page.dc, RGB(0xAA, 0xBB, 0xCC));
    ASSERT_TRUE(BitBlt(page.dc, 0, 0, 3, 2, src, 0, 0, SRCCOPY));
    const uint32_t text = 0x112233, bk = 0xAABBCC;
    // 0xA0 starts with the bits 1, 0, 1 and 0x40 with 0, 1, 0. A 1 takes the background colour of
    // the destination DC, a 0 its text colour.
    EXPECT_EQ(std::vector<uint32_t>(page.bits, page.bits + 6), (std::vector<uint32_t>{bk, text, bk, text, bk, text}));
    // Colour into monochrome: the source's background colour becomes white.
    page.at(0, 0) = 0x00AABBCC;
    page.at(1, 0) = 0x00010101;
    SetBkColor(page.dc, RGB(0xAA, 0xBB, 0xCC));
    // Made while src still holds the monochrome bitmap, since that is what decides the format.
    const HBITMAP mono2 = CreateCompatibleBitmap(src, 2, 1);
    BITMAP bm{};
    GetObjectA(mono2, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1) << "compatible with a DC holding a monochrome bitmap";
    // This also takes the first bitmap out of the DC, so it can be deleted below.
    SelectObject(src, mono2);
    ASSERT_TRUE(BitBlt(src, 0, 0, 2, 1, page.dc, 0, 0, SRCCOPY));
    // The first pixel equals the background colour of page.dc and turns white; the second differs
    // and turns black.
    EXPECT_EQ(GetPixel(src, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(src, 1, 0), RGB(0, 0, 0));
    SelectObject(src, old);
    DeleteObject(mono);
    DeleteObject(mono2);
    DeleteDC(src);
}

// --- DCs, mapping, clipping ----------------------------------------------------

TEST(PlatGdiDC, LogicalToDeviceRoundsHalfAwayFromZero)
{
    const HDC dc = CreateCompatibleDC(0);
    SetWindowExtEx(dc, 2, 2, nullptr);  // ignored under MM_TEXT
    POINT p[1] = {{7, -7}};
    LPtoDP(dc, p, 1);
    EXPECT_EQ(p[0].x, 7);
    EXPECT_EQ(p[0].y, -7);
    // The call answers the mode that was set before.
    EXPECT_EQ(SetMapMode(dc, MM_ANISOTROPIC), MM_TEXT);
    // Device = (logical - window origin) * viewport extent / window extent + viewport origin. For
    // x = 11 that is 1 * 3 / 2 = 1.5, rounded to 2, and 100 + 2 = 102. The negative window extent
    // turns y over.
    SetWindowExtEx(dc, 2, -4, nullptr);
    SetViewportExtEx(dc, 3, 6, nullptr);
    SetWindowOrgEx(dc, 10, 0, nullptr);
    SetViewportOrgEx(dc, 100, 50, nullptr);
    struct {
        POINT logical;
        POINT device;
    } const cases[] = {
        {{11, 1}, {102, 48}},   // 1.5 -> 2, -1.5 -> -2
        {{9, -1}, {98, 52}},    // -1.5 -> -2, 1.5 -> 2
        {{12, 2}, {103, 47}},
        {{10, 0}, {100, 50}},
        {{13, 3}, {105, 45}},   // 4.5 -> 5, -4.5 -> -5
    };
    for (const auto& c : cases) {
        // LPtoDP converts in place, so a copy is passed and the table stays as it is.
        POINT q = c.logical;
        ASSERT_TRUE(LPtoDP(dc, &q, 1));
        EXPECT_EQ(q.x, c.device.x) << c.logical.x;
        // The offset is rounded before the origin is added: x = 9 gives -1.5, then -2, then 98.
        // Rounding the sum 98.5 would give 99.
        EXPECT_EQ(q.y, c.device.y) << c.logical.y;
    }
    POINT back = {103, 47};
    DPtoLP(dc, &back, 1);
    // Backwards: (103 - 100) * 2 / 3 + 10 = 12 and (47 - 50) * -4 / 6 + 0 = 2.
    EXPECT_EQ(back.x, 12);
    EXPECT_EQ(back.y, 2);
    // A window extent of 0 would be a division by zero in the mapping, so it is refused.
    EXPECT_FALSE(SetWindowExtEx(dc, 0, 5, nullptr));
    DeleteDC(dc);
}

TEST(PlatGdiDC, SaveDCKeepsModesObjectsAndClip)
{
    Page page(8, 8);
    const int level = SaveDC(page.dc);
    // Saved levels count from 1.
    EXPECT_EQ(level, 1);
    SetROP2(page.dc, R2_XORPEN);
    SetBkColor(page.dc, RGB(1, 2, 3));
    SetMapMode(page.dc, MM_ANISOTROPIC);
    IntersectClipRect(page.dc, 2, 2, 4, 4);
    EXPECT_EQ(SaveDC(page.dc), 2);
    // Changed after the second save, so the first restore has to undo this and leave the raster
    // mode of the first round alone.
    SetTextColor(page.dc, RGB(9, 9, 9));
    RECT box{};
    EXPECT_EQ(GetClipBox(page.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 4);
    // A negative number counts back from the newest state; -1 is the one saved last.
    EXPECT_TRUE(RestoreDC(page.dc, -1));
    EXPECT_EQ(GetTextColor(page.dc), RGB(0, 0, 0));
    EXPECT_EQ(GetROP2(page.dc), R2_XORPEN);
    // A positive number names the level itself, and restoring it drops that state as well.
    EXPECT_TRUE(RestoreDC(page.dc, level));
    EXPECT_EQ(GetROP2(page.dc), R2_COPYPEN);
    EXPECT_EQ(GetBkColor(page.dc), RGB(255, 255, 255));
    EXPECT_EQ(GetMapMode(page.dc), MM_TEXT);
    EXPECT_EQ(GetClipBox(page.dc, &box), SIMPLEREGION);
    // The clip is gone again, so the box is the whole 8-pixel surface.
    EXPECT_EQ(box.right, 8);
    EXPECT_FALSE(RestoreDC(page.dc, 1)) << "nothing is saved any more";
}

TEST(PlatGdiDC, ClipRegionsLimitDrawing)
{
    Page page(10, 6);
    page.fill(0);
    const HRGN clip = CreateEllipticRgn(0, 0, 10, 6);
    EXPECT_EQ(SelectClipRgn(page.dc, clip), COMPLEXREGION);
    // Cuts columns 4 and 5 out of the ellipse that is already selected; the right edge 6 stays
    // drawable.
    ExcludeClipRect(page.dc, 4, 0, 6, 6);
    RECT all{0, 0, 10, 6};
    FillRect(page.dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    OffsetRgn(clip, 0, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            // The region is in the same coordinates as the page, so its own membership test tells
            // which pixels the fill may reach.
            const bool in = PtInRegion(clip, x, y) && (x < 4 || x >= 6);
            EXPECT_EQ(page.at(x, y), in ? 0x00FFFFFFu : 0u) << x << "," << y;
        }
    DeleteObject(clip);
    // Region 0 takes the clip away, which leaves the full rectangle of the surface.
    EXPECT_EQ(SelectClipRgn(page.dc, 0), SIMPLEREGION);
    EXPECT_EQ(GetDeviceCaps(page.dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(page.dc, LOGPIXELSX), 96);
    EXPECT_TRUE(GetDeviceCaps(page.dc, RASTERCAPS) & RC_STRETCHDIB);
}

TEST(PlatGdiDC, SurfaceDCDrawsIntoItsPartOfTheSurface)
{
    // A 20 x 12 top-level surface; a child's DC at (6, 3) that sees a 5 x 4
    // area of itself less a sibling at its (3, 0, 5, 2).
    Page surface(20, 12);
    surface.fill(0x11111111);
    const HRGN visible = CreateRectRgn(0, 0, 5, 4);
    const HRGN sibling = CreateRectRgn(3, 0, 5, 2);
    // The visible region is given in the child's own coordinates, from (0, 0), not in those of the
    // surface.
    CombineRgn(visible, visible, sibling, RGN_DIFF);
    const HDC child = plat::createSurfaceDC(surface.bitmap, POINT{6, 3}, visible);
    ASSERT_NE(child, 0u);
    EXPECT_FALSE(DeleteObject(surface.bitmap)) << "a surface DC holds its bitmap";
    // Reaches far over the area on each side, so that nothing but the visible region limits the
    // fill.
    RECT all{-10, -10, 50, 50};
    FillRect(child, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            // Moved by (6, 3) the area is columns 6 to 10 and rows 3 to 6; the sibling takes
            // columns 9 and 10 of rows 3 and 4.
            const bool in = x >= 6 && x < 11 && y >= 3 && y < 7 && !(x >= 9 && y < 5);
            EXPECT_EQ(surface.at(x, y), in ? 0u : 0x11111111u) << x << "," << y;
        }
    EXPECT_EQ(GetPixel(child, 0, 0), RGB(0, 0, 0));
    // (4, 0) lies under the sibling. Reading outside the visible region fails just as drawing
    // there has no effect.
    EXPECT_EQ(GetPixel(child, 4, 0), CLR_INVALID);
    RECT box{};
    EXPECT_EQ(GetClipBox(child, &box), COMPLEXREGION);
    // Rows 2 and 3 still reach the right edge, so the box stays 5 wide although the region is not
    // a rectangle.
    EXPECT_EQ(box.right, 5);
    // Moved to another place of the surface, with the whole of it visible.
    ASSERT_TRUE(plat::setSurfaceDCArea(child, POINT{0, 0}, 0));
    // The origin is (0, 0) now, so this is the surface's last pixel, which the fill never touched.
    EXPECT_EQ(GetPixel(child, 19, 11), RGB(0x11, 0x11, 0x11));
    // The DC goes first: while it holds the bitmap, the page could not delete it.
    DeleteDC(child);
    DeleteObject(visible);
    DeleteObject(sibling);
}

// --- blits ---------------------------------------------------------------------

TEST(PlatGdiBlit, SourceCopyKeepsAlphaEveryOtherDrawingZeroesIt)
{
    Page src(4, 4), dst(4, 4);
    src.fill(0x80A0B0C0);
    dst.fill(0xFF000000);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.at(3, 3), 0x80A0B0C0u);
    // The cases draw one after the other on the same page, and each checks a pixel that still held
    // 0x80A0B0C0 from the copy above.
    struct {
        const char* name;
        void (*draw)(HDC);
        int x, y;
        uint32_t want;
    } const cases[] = {
        {"FillRect", [](HDC dc) { RECT r{0, 0, 1, 1}; FillRect(dc, &r, HBRUSH(GetStockObject(WHITE_BRUSH))); }, 0, 0, 0x00FFFFFF},
        {"LineTo", [](HDC dc) { MoveToEx(dc, 1, 0, nullptr); LineTo(dc, 3, 0); }, 1, 0, 0x00000000},
        {"SetPixel", [](HDC dc) { SetPixel(dc, 3, 0, RGB(1, 2, 3)); }, 3, 0, 0x00010203},
        {"SRCAND", [](HDC dc) {
             Page white(1, 1);
             white.fill(0xFFFFFFFF);
             // White leaves the colour bits as they are under AND, so the one change is the fourth
             // byte, which becomes 0.
             BitBlt(dc, 0, 1, 1, 1, white.dc, 0, 0, SRCAND);
         }, 0, 1, 0x00A0B0C0},
        {"DSTINVERT", [](HDC dc) { PatBlt(dc, 1, 1, 1, 1, DSTINVERT); }, 1, 1, 0x005F4F3F},
        {"PATCOPY", [](HDC dc) { PatBlt(dc, 2, 1, 1, 1, PATCOPY); }, 2, 1, 0x00FFFFFF},
        // Inverting is xor: done twice it gives the pixel back, alpha too.
        {"InvertRect", [](HDC dc) { RECT r{3, 1, 4, 2}; InvertRect(dc, &r); }, 3, 1, 0x805F4F3F},
        {"Ellipse", [](HDC dc) { Ellipse(dc, 0, 2, 2, 4); }, 0, 2, 0x00000000},
    };
    for (const auto& c : cases) {
        c.draw(dst.dc);
        EXPECT_EQ(dst.at(c.x, c.y), c.want) << c.name;
    }
}

// Rests on (p xor k) xor k = p for each pixel, whatever k is; the inverted mode comes back in the
// same way. Rubber-band drawing needs this, as it erases itself by being drawn again.
TEST(PlatGdiBlit, XorModesDrawnTwiceRestoreByteForByte)
{
    Page page(12, 9);
    // A different value for each pixel, the fourth byte included, so a changed alpha would be
    // noticed as well.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            page.at(x, y) = uint32_t(x * 0x1F3D5B79u + y * 0x0A0B0C0Du);
    const std::vector<uint32_t> before(page.bits, page.bits + 12 * 9);
    const HPEN dotted = CreatePen(PS_DOT, 1, RGB(0xB0, 0xB0, 0xB0));
    const HPEN wide = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
    // Without a brush the shapes draw nothing but their outlines.
    SelectObject(page.dc, GetStockObject(NULL_BRUSH));
    for (int mode : {R2_NOTXORPEN, R2_XORPEN}) {
        SetROP2(page.dc, mode);
        for (int pass = 0; pass < 2; ++pass) {
            SelectObject(page.dc, dotted);
            Rectangle(page.dc, 1, 1, 11, 8);
            MoveToEx(page.dc, 0, 4, nullptr);
            LineTo(page.dc, 11, 4);
            SelectObject(page.dc, wide);
            Rectangle(page.dc, 2, 2, 7, 7);
            Ellipse(page.dc, 0, 0, 12, 9);
            RECT focus{3, 3, 9, 6};
            DrawFocusRect(page.dc, &focus);
            if (pass == 0) {
                // Guards against a pass that draws nothing, which would leave the page unchanged
                // and satisfy the check below.
                EXPECT_NE(std::vector<uint32_t>(page.bits, page.bits + 12 * 9), before) << mode;
            }
        }
        EXPECT_EQ(std::vector<uint32_t>(page.bits, page.bits + 12 * 9), before) << mode;
    }
    // Takes the wide pen out of the DC; the dotted one was replaced earlier, so both can be
    // deleted.
    SelectObject(page.dc, GetStockObject(BLACK_PEN));
    DeleteObject(dotted);
    DeleteObject(wide);
}

TEST(PlatGdiBlit, NegativeExtentsFailAndSubRectanglesCountFromTheFirstStoredRow)
{
    Page page(4, 4);
    Info info{};
    info.h = BITMAPINFOHEADER{40, 2, 3, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    const uint32_t rows[6] = {1, 2, 3, 4, 5, 6};  // bottom row first
    const BITMAPINFO* bi = reinterpret_cast<BITMAPINFO*>(&info);
    // Mirroring by a negative width or height is not offered: no row is drawn and the answer is 0.
    EXPECT_EQ(StretchDIBits(page.dc, 0, 0, -2, 3, 0, 0, 2, 3, rows, bi, DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(page.dc, 0, 0, 2, 3, 0, 0, 2, -3, rows, bi, DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_FALSE(StretchBlt(page.dc, 0, 0, 2, 2, page.dc, 2, 2, -1, 2, SRCCOPY));
    page.fill(0);
    // Rows 0 and 1 from the bottom: the stored rows 1, 2 and 3, 4, upright.
    EXPECT_EQ(StretchDIBits(page.dc, 0, 0, 2, 2, 0, 0, 2, 2, rows, bi, DIB_RGB_COLORS, SRCCOPY), 2);
    // The section taken is 3, 4 above 1, 2, so its top left is 3 and its bottom right is 2.
    EXPECT_EQ(page.at(0, 0), 3u);
    EXPECT_EQ(page.at(1, 1), 2u);
    // SetDIBitsToDevice with only the stored rows 1 .. 2 at hand.
    page.fill(0);
    // The two numbers before the pointer are the first stored row at hand, 1, and how many there
    // are, 2. The pointer is to that row and not to the start of the picture, hence rows + 2.
    EXPECT_EQ(SetDIBitsToDevice(page.dc, 0, 0, 2, 3, 0, 0, 1, 2, rows + 2, bi, DIB_RGB_COLORS), 2);
    // The picture is 3 rows high and upright: stored row 2 belongs at y = 0, row 1 at y = 1.
    EXPECT_EQ(page.at(0, 0), 5u);
    EXPECT_EQ(page.at(0, 1), 3u);
    EXPECT_EQ(page.at(0, 2), 0u) << "stored row 0 was not given";
}

TEST(PlatGdiBlit, BandUnderAnisotropicMappingWithHalftoneLandsWhereTheMappingSays)
{
    // A picture of W x H printed into a 330 x 650 device area at (10, 20) in
    // bands of 64 KB (128 x 128 pixels of 32 bits): window extent = the
    // picture, viewport extent = the area, so one logical unit is a pixel.
    const int W = 128, H = 256, n = 128;
    Page printer(340, 672);
    printer.fill(0x01020304);
    // In this mode a shrunk or stretched pixel is the mean of the source area it covers, which the
    // check of column 138 relies on.
    SetStretchBltMode(printer.dc, HALFTONE);
    SetMapMode(printer.dc, MM_ANISOTROPIC);
    SetWindowExtEx(printer.dc, W, H, nullptr);
    SetViewportExtEx(printer.dc, 330, 650, nullptr);
    SetViewportOrgEx(printer.dc, 10, 20, nullptr);
    const HBITMAP band = CreateCompatibleBitmap(printer.dc, W, n);
    ASSERT_NE(band, 0u);
    BITMAP bm{};
    GetObjectA(band, sizeof(bm), &bm);
    // 128 * 4 bytes in 128 rows.
    EXPECT_EQ(int64_t(bm.bmWidthBytes) * bm.bmHeight, 65536);
    const HDC bandDC = CreateCompatibleDC(printer.dc);
    const HGDIOBJ old = SelectObject(bandDC, band);
    // Band b: colour left[b] on columns 0 .. 49, right[b] on the rest.
    const uint32_t left[2] = {0x000000FF, 0x00FF0000}, right[2] = {0x0000FF00, 0x00FFFFFF};
    std::vector<uint32_t> rows(std::size_t(W) * n);
    Info info{};
    // Negative height, so the rows prepared below are read top first.
    info.h = BITMAPINFOHEADER{40, W, -n, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    for (int e = 0; e < H; e += n) {
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < W; ++x)
                rows[std::size_t(y) * W + x] = x < 50 ? left[e / n] : right[e / n];
        ASSERT_EQ(SetDIBitsToDevice(bandDC, 0, 0, W, n, 0, 0, 0, n, rows.data(),
                                    reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), n);
        // Position and size are logical here, so the mapping does the stretching. Band 1 starts at
        // logical row 128, and both bands must round that edge to the same device row, or there
        // would be a gap or an overlap.
        ASSERT_TRUE(BitBlt(printer.dc, 0, e, W, n, bandDC, 0, 0, SRCCOPY));
    }
    // Band 0 covers device rows 20 .. 344, band 1 rows 345 .. 669
    // (20 + 128 * 650 / 256 = 345), columns 10 .. 339.
    POINT corners[3] = {{0, 0}, {W, n}, {W, H}};
    LPtoDP(printer.dc, corners, 3);
    EXPECT_EQ(corners[1].y, 345);
    EXPECT_EQ(corners[2].x, 340);
    EXPECT_EQ(corners[2].y, 670);
    for (int y : {0, 19, 670, 671})
        EXPECT_EQ(printer.at(100, y), 0x01020304u) << "row " << y << " is outside the picture";
    // The first rows, the two on either side of the seam at 345, one in the middle and the last.
    for (int y : {20, 21, 344, 345, 500, 669}) {
        const int b = y < 345 ? 0 : 1;
        EXPECT_EQ(printer.at(9, y), 0x01020304u) << y;
        EXPECT_EQ(printer.at(340, y), 0x01020304u) << y;
        EXPECT_EQ(printer.at(10, y), left[b]) << y;
        // Device column 137 is column 127 of the area and still lies within source column 49; 139
        // already lies within column 50. Only 138 straddles the two.
        EXPECT_EQ(printer.at(137, y), left[b]) << y;
        EXPECT_EQ(printer.at(139, y), right[b]) << y;
        EXPECT_EQ(printer.at(339, y), right[b]) << y;
        // Device column 128 of the area covers [128 * 128, 129 * 128) on the
        // common scale: 116 of source column 49 and 12 of column 50; every
        // row of a band is alike, so the mean is (116 l + 12 r + 64) / 128.
        uint32_t want = 0;
        // Each channel is averaged by itself. For band 0 blue is (116 * 255 + 64) / 128 = 231 and
        // green (12 * 255 + 64) / 128 = 24, so the pixel is 0x0018E7.
        for (int c = 0; c < 3; ++c) {
            const uint32_t l = left[b] >> (8 * c) & 0xFF, r = right[b] >> (8 * c) & 0xFF;
            want |= ((116 * l + 12 * r + 64) / 128) << (8 * c);
        }
        EXPECT_EQ(printer.at(138, y), want) << y;
    }
    SelectObject(bandDC, old);
    DeleteDC(bandDC);
    DeleteObject(band);
}

// --- drawing -------------------------------------------------------------------

namespace {

// Turns a page into text, one string a row: '.' for white, '#' for black, 'o' for anything
// between. The fourth byte is masked off, so it does not affect the picture.
std::vector<std::string> picture(Page& page)
{
    std::vector<std::string> rows;
    for (int y = 0; y < page.height; ++y) {
        std::string row;
        for (int x = 0; x < page.width; ++x)
            row += (page.at(x, y) & 0xFFFFFF) == 0xFFFFFF ? '.' : (page.at(x, y) & 0xFFFFFF) == 0 ? '#' : 'o';
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST(PlatGdiDraw, ShapesFillTheirSetsAndOutlineTheirEdges)
{
    Page page(9, 7);
    const HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    // Grey inside and the DC's black pen outside, so filling and outline can be told apart in the
    // picture.
    SelectObject(page.dc, grey);
    page.fill(0x00FFFFFF);
    // Right and bottom are not part of the shape: 9 and 7 make it end at column 8 and row 6.
    Ellipse(page.dc, 0, 0, 9, 7);
    EXPECT_EQ(picture(page), (std::vector<std::string>{
                                 "..#####..",
                                 ".#ooooo#.",
                                 "#ooooooo#",
                                 "#ooooooo#",
                                 "#ooooooo#",
                                 ".#ooooo#.",
                                 "..#####..",
                             }));
    page.fill(0x00FFFFFF);
    RoundRect(page.dc, 0, 0, 9, 7, 5, 5);
    EXPECT_EQ(picture(page), (std::vector<std::string>{
                                 ".#######.",
                                 "#ooooooo#",
                                 "#ooooooo#",
                                 "#ooooooo#",
                                 "#ooooooo#",
                                 "#ooooooo#",
                                 ".#######.",
                             }));
    page.fill(0x00FFFFFF);
    // The corners of a polygon are pixels that get drawn, so (8, 0) and (0, 6) are marked, unlike
    // the right and bottom of a box.
    const POINT triangle[3] = {{0, 0}, {8, 0}, {0, 6}};
    Polygon(page.dc, triangle, 3);
    EXPECT_EQ(picture(page), (std::vector<std::string>{
                                 "#########",
                                 "#ooooo.#.",
                                 "#oooo##..",
                                 "#oo.#....",
                                 "#o.#.....",
                                 "###......",
                                 "#........",
                             }));
    page.fill(0x00FFFFFF);
    const HPEN dotted = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    SelectObject(page.dc, dotted);
    const POINT path[3] = {{0, 0}, {6, 0}, {6, 5}};
    // The dots alternate pixel by pixel and run on round the corner: (6, 0) is step 6 and drawn,
    // (6, 1) is step 7 and skipped. The end point (6, 5) is not drawn.
    Polyline(page.dc, path, 3);
    // FrameRect uses the brush, not the dotted pen, so its one-pixel frame is solid. It covers
    // columns 0 to 3 and rows 2 to 6.
    RECT frame{0, 2, 4, 7};
    FrameRect(page.dc, &frame, HBRUSH(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(picture(page), (std::vector<std::string>{
                                 "#.#.#.#..",
                                 ".........",
                                 "####..#..",
                                 "#..#.....",
                                 "#..#..#..",
                                 "#..#.....",
                                 "####.....",
                             }));
    SelectObject(page.dc, GetStockObject(BLACK_PEN));
    SelectObject(page.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(dotted);
    DeleteObject(grey);
}

TEST(PlatGdiDraw, SystemColoursAndThe3DGreys)
{
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), RGB(0, 0, 0));
    EXPECT_EQ(GetSysColor(COLOR_3DFACE), GetSysColor(COLOR_BTNFACE));
    EXPECT_NE(GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT));
    // An index outside the table answers 0, which is also the value of black, so the result alone
    // does not tell the two apart.
    EXPECT_EQ(GetSysColor(-1), 0u);
    EXPECT_EQ(GetSysColor(29), 0u);
}

// --- regions -------------------------------------------------------------------

TEST(PlatGdiRegion, CombineKindsBoxesAndEquality)
{
    const HRGN a = CreateRectRgn(0, 0, 10, 10);
    const HRGN b = CreateRectRgn(5, 5, 15, 15);
    // CombineRgn writes into a region that exists already, so an empty one is made to take the
    // results.
    const HRGN r = CreateRectRgn(0, 0, 0, 0);
    RECT box{};
    EXPECT_EQ(GetRgnBox(r, &box), NULLREGION);
    // The kind follows from the form: the common part of the two squares is one rectangle and
    // SIMPLEREGION, the others have steps or holes. The box of the difference is still that of a,
    // as the cut takes just one corner.
    struct {
        int mode;
        int kind;
        RECT box;
    } const cases[] = {
        {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}},
        {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}},
        {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}},
        {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CombineRgn(r, a, b, c.mode), c.kind) << c.mode;
        EXPECT_EQ(GetRgnBox(r, &box), c.kind);
        EXPECT_EQ(box.left, c.box.left) << c.mode;
        EXPECT_EQ(box.top, c.box.top) << c.mode;
        EXPECT_EQ(box.right, c.box.right) << c.mode;
        EXPECT_EQ(box.bottom, c.box.bottom) << c.mode;
    }
    // (A xor B) xor B is A again, in the same form.
    CombineRgn(r, a, b, RGN_XOR);
    // The destination may be one of the sources too.
    CombineRgn(r, r, b, RGN_XOR);
    // Equality needs one fixed form for a set of points, since this region was built in another
    // way than a.
    EXPECT_TRUE(EqualRgn(r, a));
    EXPECT_EQ(OffsetRgn(r, 3, -2), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(r, 3, -2));
    // After the move the region covers columns 3 to 12, and 13 is its right edge and outside.
    EXPECT_FALSE(PtInRegion(r, 13, 0));
    EXPECT_FALSE(EqualRgn(r, a));
    // The desktop's window shape: w x h less one pixel at each corner.
    const HRGN window = CreateRoundRectRgn(0, 0, 31, 21, 5, 5);
    // 30 x 20, though 31 and 21 were asked for: a rounded region ends one pixel earlier than the
    // coordinates say.
    const HRGN expect = CreateRectRgn(0, 0, 30, 20);
    for (const POINT p : {POINT{0, 0}, POINT{29, 0}, POINT{0, 19}, POINT{29, 19}}) {
        const HRGN corner = CreateRectRgn(p.x, p.y, p.x + 1, p.y + 1);
        // The corner is a region of one pixel, taken away from the rectangle in place.
        CombineRgn(expect, expect, corner, RGN_DIFF);
        DeleteObject(corner);
    }
    EXPECT_TRUE(EqualRgn(window, expect));
    // A star's centre is outside by the even-odd rule.
    const POINT star[5] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    const HRGN s = CreatePolygonRgn(star, 5, ALTERNATE);
    EXPECT_FALSE(PtInRegion(s, 10, 10));
    // (10, 3) lies in the upper point of the star, which the outline encloses once; the centre is
    // enclosed twice.
    EXPECT_TRUE(PtInRegion(s, 10, 3));
    EXPECT_EQ(CreatePolygonRgn(star, 5, 2), 0u) << "only the even-odd rule";
    // Coordinates far out stay within range instead of overflowing; shapes
    // made row by row have a height limit.
    const HRGN huge = CreateEllipticRgn(INT32_MIN, -50, INT32_MAX, 50);
    // The region is immensely wide but only 100 rows high, so its row-by-row form stays small.
    EXPECT_TRUE(PtInRegion(huge, 0, 0));
    EXPECT_TRUE(PtInRegion(huge, 100000000, 0));
    // About 2^32 rows would be needed here, so the creation is refused with 0.
    EXPECT_EQ(CreateEllipticRgn(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), 0u);
    const POINT tall[3] = {{0, INT32_MIN}, {5, INT32_MAX}, {9, 0}};
    EXPECT_EQ(CreatePolygonRgn(tall, 3, ALTERNATE), 0u);
    // Drawing them only makes the rows the DC can reach.
    {
        Page page(8, 8);
        page.fill(0x00FFFFFF);
        // The same extents that a region refuses are accepted for drawing, since the page has just
        // 8 rows to fill.
        EXPECT_TRUE(Ellipse(page.dc, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
        EXPECT_TRUE(RoundRect(page.dc, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX));
        EXPECT_TRUE(Polygon(page.dc, tall, 3));
        MoveToEx(page.dc, INT32_MIN, INT32_MIN, nullptr);
        EXPECT_TRUE(LineTo(page.dc, INT32_MAX, INT32_MAX));
        // Both ends have equal x and y, so the exact line passes through (4, 4); an overflow in
        // the differences would bend it away.
        EXPECT_EQ(page.at(4, 4), 0u) << "the long diagonal line";
        EXPECT_EQ(page.at(6, 2), 0x00FFFFFFu) << "inside the white-brush shapes";
    }
    for (HRGN h : {a, b, r, window, expect, s, huge})
        DeleteObject(h);
}

TEST(PlatGdiBitmap, LongHeadersHoldTheirMasksInPlace)
{
    // 565 bit fields in a 124-byte header, the masks at offset 40 inside it.
    BITMAPV5HEADER v5{};
    // The first field tells the reader which header this is, so the cast to BITMAPINFO works for
    // the long form as well.
    v5.bV5Size = sizeof(v5);
    v5.bV5Width = 2;
    // One row, top-down.
    v5.bV5Height = -1;
    v5.bV5Planes = 1;
    v5.bV5BitCount = 16;
    v5.bV5Compression = BI_BITFIELDS;
    v5.bV5RedMask = 0xF800;
    v5.bV5GreenMask = 0x07E0;
    v5.bV5BlueMask = 0x001F;
    v5.bV5AlphaMask = 0;
    const uint16_t row[2] = {0xF800, 0x001F};
    Page page(2, 1);
    ASSERT_EQ(StretchDIBits(page.dc, 0, 0, 2, 1, 0, 0, 2, 1, row, reinterpret_cast<const BITMAPINFO*>(&v5),
                            DIB_RGB_COLORS, SRCCOPY),
              1);
    // All five red bits set become 0xFF, and with an alpha mask of 0 the fourth byte is 0.
    EXPECT_EQ(page.at(0, 0), 0x00FF0000u);
    EXPECT_EQ(page.at(1, 0), 0x000000FFu);
}

TEST(PlatGdiDraw, ArcRunsCounterclockwiseBetweenItsRays)
{
    // A circle of radius 10 about (10, 10); the arc from the ray to the top
    // right counterclockwise to the ray to the bottom left: the upper-left half.
    Page page(21, 21);
    page.fill(0x00FFFFFF);
    SelectObject(page.dc, GetStockObject(BLACK_PEN));
    // The box ends at 21 exclusive, which puts the centre at (10, 10). The last two points only
    // give directions from there and need not lie on the circle.
    EXPECT_TRUE(Arc(page.dc, 0, 0, 21, 21, 21, 0, 0, 21));
    int upperLeft = 0, lowerRight = 0;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            if (page.at(x, y) == 0) {
                // Zero on the diagonal from the bottom left to the top right, negative above it
                // and positive below. Pixels within one step are not counted, as the arc's ends
                // may round to either side.
                const int side = x + y - 20;  // the diagonal through the rays
                upperLeft += side < -1;
                lowerRight += side > 1;
                // Every marked pixel lies on the circle.
                const double r = std::hypot(x - 10.0, y - 10.0);
                // A one-pixel line can miss the true circle by a fraction of a pixel, hence the
                // tolerance of 0.8.
                EXPECT_NEAR(r, 10.0, 0.8) << x << "," << y;
            }
    EXPECT_GT(upperLeft, 25);
    EXPECT_EQ(lowerRight, 0);
    // The leftmost and the topmost point belong to this half; the rightmost must have stayed
    // white.
    EXPECT_EQ(page.at(0, 10), 0u);
    EXPECT_EQ(page.at(10, 0), 0u);
    EXPECT_NE(page.at(20, 10), 0u);
    // The other way round, the lower-right half.
    page.fill(0x00FFFFFF);
    // The same box with the rays exchanged: the arc starts at the bottom left and runs through the
    // bottom and the right.
    Arc(page.dc, 0, 0, 21, 21, 0, 21, 21, 0);
    EXPECT_EQ(page.at(20, 10), 0u);
    EXPECT_EQ(page.at(10, 20), 0u);
    EXPECT_NE(page.at(0, 10), 0u);
}
