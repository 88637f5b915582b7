/*
 * Checks that resources built into the program come back unchanged and that LoadImageA turns a
 * bitmap resource into the right pixels. The raw resource is compared with its source file on
 * disk; the bitmap is loaded once plainly and once with the 3D colour mapping, and the two
 * sections are compared pixel by pixel. A third, stretched load goes through a memory DC, because
 * a device bitmap has no bits to look at.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "PlatGdi.h"
#include "PlatResource.h"

namespace {

// Reads a whole file from the source tree. A file that cannot be opened gives an empty vector,
// which the size check in the test catches.
std::vector<uint8_t> sourceFile(const char* relative)
{
    std::ifstream in(std::string(GH_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A COLORREF keeps red in its low byte, a pixel keeps blue there, so the two ends change places:
// RGB(1, 2, 3) is 0x030201 and becomes 0x010203.
uint32_t pixelOf(COLORREF c)
{
    return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

}  // namespace

TEST(PlatGdiResource, RawDataComesBackByteForByte)
{
    const std::vector<uint8_t> file = sourceFile("resources/test/raw-test.bin");
    ASSERT_EQ(file.size(), 261u);
    const plat::ResourceEntry* raw = plat::findResource(plat::programInstance(), plat::ResourceKind::RawData, "gh_test_raw");
    ASSERT_NE(raw, nullptr) << "names compare without regard to case";
    EXPECT_EQ(std::vector<uint8_t>(raw->data, raw->data + raw->size), file);
    // Kind and instance are part of the lookup: the right name under another kind or another
    // instance finds nothing.
    EXPECT_EQ(plat::findResource(plat::programInstance(), plat::ResourceKind::Bitmap, "GH_TEST_RAW"), nullptr);
    EXPECT_EQ(plat::findResource(0x1234, plat::ResourceKind::RawData, "GH_TEST_RAW"), nullptr);
}

TEST(PlatGdiResource, TestBitmapLoadsAsDibSectionWithThe3DColourMapping)
{
    const HINSTANCE self = plat::programInstance();
    EXPECT_EQ(LoadImageA(self, "NO_SUCH_BITMAP", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), 0u);
    const HBITMAP plain = LoadImageA(self, "GH_TEST_BITMAP", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    const HBITMAP mapped = LoadImageA(self, "GH_TEST_BITMAP", IMAGE_BITMAP, 0, 0,
                                      LR_CREATEDIBSECTION | LR_LOADMAP3DCOLORS);
    ASSERT_NE(plain, 0u);
    ASSERT_NE(mapped, 0u);
    DIBSECTION ds{};
    ASSERT_EQ(GetObjectA(mapped, sizeof(ds), &ds), int(sizeof(ds)));
    EXPECT_EQ(ds.dsBm.bmWidth, 6);
    EXPECT_EQ(ds.dsBm.bmHeight, 4);
    EXPECT_EQ(ds.dsBmih.biBitCount, 32);
    ASSERT_NE(ds.dsBm.bmBits, nullptr);
    // The section is bottom-up: its first stored row is the picture's bottom.
    auto at = [](const DIBSECTION& d, int x, int y) {
        // In the 6 x 4 picture (0, 0) is element (4 - 1 - 0) * 6 + 0 = 18, the start of the last
        // stored row.
        return static_cast<const uint32_t*>(d.dsBm.bmBits)[(d.dsBm.bmHeight - 1 - y) * d.dsBm.bmWidth + x];
    };
    DIBSECTION dp{};
    GetObjectA(plain, sizeof(dp), &dp);
    const DIBSECTION& dm = ds;
    // The three greys that get mapped, then white, red and a half-transparent blue that shows the
    // fourth byte is kept.
    const uint32_t top[6] = {0xFF808080, 0xFFC0C0C0, 0xFFDFDFDF, 0xFFFFFFFF, 0xFFFF0000, 0x800000FF};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(at(dp, x, 0), top[x]) << x;
    EXPECT_EQ(at(dm, 0, 0), 0xFF000000 | pixelOf(GetSysColor(COLOR_3DSHADOW)));
    EXPECT_EQ(at(dm, 1, 0), 0xFF000000 | pixelOf(GetSysColor(COLOR_3DFACE)));
    EXPECT_EQ(at(dm, 2, 0), 0xFF000000 | pixelOf(GetSysColor(COLOR_3DLIGHT)));
    // Near greys and everything else stay as they are.
    for (int y = 1; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            if (!(y == 3 && x >= 3)) {
                // Row 3 from column 3 on is left out because a mapped grey lies there, checked
                // below.
                EXPECT_EQ(at(dm, x, y), at(dp, x, y)) << x << "," << y;
            }
    EXPECT_EQ(at(dm, 3, 3), 0xFF000000 | pixelOf(GetSysColor(COLOR_3DSHADOW)));
    // A device bitmap of another size, stretched.
    const HBITMAP big = LoadImageA(self, "GH_TEST_BITMAP", IMAGE_BITMAP, 12, 8, 0);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(big, sizeof(bm), &bm), int(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, 12);
    EXPECT_EQ(bm.bmBits, nullptr);
    const HDC dc = CreateCompatibleDC(0);
    const HGDIOBJ old = SelectObject(dc, big);
    // At double size (9, 1) falls on source pixel (4, 0), the red one.
    EXPECT_EQ(GetPixel(dc, 9, 1), RGB(255, 0, 0));
    // A bitmap still selected into a DC would refuse the deletion below.
    SelectObject(dc, old);
    DeleteDC(dc);
    for (HBITMAP b : {plain, mapped, big})
        EXPECT_TRUE(DeleteObject(b));
}
