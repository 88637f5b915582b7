// Image lists and icon drawing: masks, the 25 % highlight blend, shared lists.

#include <gtest/gtest.h>

#include <vector>

#include "PlatBitmap.h"
#include "PlatCursor.h"
#include "PlatGdi.h"
#include "PlatImageList.h"

namespace {

// A memory DC over a w x h 32-bit top-down DIB section filled with a pattern.
class Canvas {
public:
    Canvas(int w, int h) : m_w(w)
    {
        BITMAPINFO info{};
        // The negative height puts row 0 at the top, so pixel (x, y) lies at y * w + x. Rows of
        // 32-bit pixels need no padding.
        info.bmiHeader = BITMAPINFOHEADER{40, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, 0, 0);
        m_bits = static_cast<uint32_t*>(bits);
        // Neighbouring pixels differ, so an untouched pixel can be told from a drawn one: pixel 0
        // is 0x102030, pixel 1 is 0x152331.
        for (int i = 0; i < w * h; ++i)
            m_bits[i] = 0x00102030u + uint32_t(i) * 0x00050301u;
        m_dc = CreateCompatibleDC(0);
        SelectObject(m_dc, m_bitmap);
        // Taken after the fill, so before() gives the background that later drawing is compared
        // with.
        m_before.assign(m_bits, m_bits + w * h);
    }
    ~Canvas()
    {
        // The DC goes first, because a bitmap can't be deleted while it is selected into a DC.
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    HDC dc() const { return m_dc; }
    uint32_t at(int x, int y) const
    {
        // GDI may hold drawing back in a batch, so it is flushed before the section's memory is
        // read directly. The top byte is dropped because only 24 bits of colour are compared.
        GdiFlush();
        return m_bits[y * m_w + x] & 0xFFFFFF;
    }
    uint32_t before(int x, int y) const { return m_before[std::size_t(y * m_w + x)] & 0xFFFFFF; }

private:
    int m_w;
    HBITMAP m_bitmap = 0;
    HDC m_dc = 0;
    uint32_t* m_bits = nullptr;
    std::vector<uint32_t> m_before;
};

// A 2 x 2 icon: colours top-down, pixel (1, 1) masked out.
const uint32_t kColours[4] = {0x000A80F0, 0x00FF0080, 0x00336699, 0x00000000};

HICON makeIcon()
{
    // The highest bit is the leftmost pixel. Row 1 starts with 0x40, binary 01000000, so x = 0 is
    // drawn and x = 1 is transparent.
    const uint8_t maskBits[4] = {0x00, 0x00, 0x40, 0x00};  // rows of 16 bits, set: transparent
    HBITMAP mask = CreateBitmap(2, 2, 1, 1, maskBits);
    HBITMAP colour = CreateBitmap(2, 2, 1, 32, kColours);
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so these two still belong to this function and must
    // be deleted here.
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

// Works out the expected blend channel by channel, three parts c to one part h, rounded to
// nearest. For c = 0x80 and h = 0xFF that is (384 + 255) / 4 = 159.75, so 160.
uint32_t mix25(uint32_t c, uint32_t h)
{
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
        const double v = (3.0 * double(c >> s & 0xFF) + double(h >> s & 0xFF)) / 4.0;
        out |= uint32_t(v + 0.5) << s;
    }
    return out;
}

TEST(PlatImageList, Blend25MixesThreeToOneWithTheHighlightColour)
{
    HICON icon = makeIcon();
    ASSERT_NE(icon, 0u);
    HIMAGELIST list = ImageList_Create(2, 2, ILC_COLOR32 | ILC_MASK, 1, 1);
    ASSERT_NE(list, 0u);
    EXPECT_EQ(ImageList_ReplaceIcon(list, -1, icon), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 1);
    Canvas c(4, 4);
    ASSERT_TRUE(ImageList_Draw(list, 0, c.dc(), 1, 1, ILD_BLEND25));
    const COLORREF h = GetSysColor(COLOR_HIGHLIGHT);
    // A COLORREF has red in its low byte, while the section's pixels have it in bits 16 to 23. The
    // channels are reordered before mixing.
    const uint32_t highlight = uint32_t(GetRValue(h)) << 16 | uint32_t(GetGValue(h)) << 8 | GetBValue(h);
    EXPECT_EQ(c.at(1, 1), mix25(kColours[0], highlight));
    EXPECT_EQ(c.at(2, 1), mix25(kColours[1], highlight));
    EXPECT_EQ(c.at(1, 2), mix25(kColours[2], highlight));
    EXPECT_EQ(c.at(2, 2), c.before(2, 2));  // masked
    EXPECT_EQ(c.at(0, 0), c.before(0, 0));
    EXPECT_EQ(c.at(3, 3), c.before(3, 3));
    // Drawn over the blended image at the same place: the plain colour has to replace the blend
    // completely.
    ASSERT_TRUE(ImageList_Draw(list, 0, c.dc(), 1, 1, ILD_NORMAL));
    EXPECT_EQ(c.at(2, 1), kColours[1]);
    // The list holds one image, so index 1 is just past its end.
    EXPECT_FALSE(ImageList_Draw(list, 1, c.dc(), 0, 0, ILD_NORMAL));
    EXPECT_TRUE(ImageList_Destroy(list));
    EXPECT_FALSE(ImageList_Destroy(list));
    DestroyIcon(icon);
}

TEST(PlatImageList, DrawIconExLeavesMaskedPixelsUntouched)
{
    HICON icon = makeIcon();
    Canvas c(3, 3);
    // Width and height of 0 without DI_DEFAULTSIZE mean the icon's own size, here 2 x 2.
    ASSERT_TRUE(DrawIconEx(c.dc(), 1, 1, icon, 0, 0, 0, 0, DI_NORMAL));
    EXPECT_EQ(c.at(1, 1), kColours[0]);
    EXPECT_EQ(c.at(2, 1), kColours[1]);
    EXPECT_EQ(c.at(1, 2), kColours[2]);
    EXPECT_EQ(c.at(2, 2), c.before(2, 2));
    EXPECT_EQ(c.at(0, 0), c.before(0, 0));
    // The mask alone blackens the drawn pixels; an AND/XOR cursor inverts
    // where both its masks are set.
    Canvas m(2, 2);
    ASSERT_TRUE(DrawIconEx(m.dc(), 0, 0, icon, 0, 0, 0, 0, DI_MASK));
    EXPECT_EQ(m.at(0, 0), 0u);
    EXPECT_EQ(m.at(1, 1), m.before(1, 1));
    // CreateBitmap takes rows padded to 16 bits, hence the zero after each byte. The AND rows read
    // 11 and 00, the XOR rows 10 and 01, which gives all four combinations.
    const uint8_t andXor[8] = {0xC0, 0, 0x00, 0, 0x80, 0, 0x40, 0};  // 2 x 4: AND rows, then XOR rows
    HBITMAP mono = CreateBitmap(2, 4, 1, 1, andXor);
    // Without a colour bitmap the mask carries both halves, so its height of 4 describes a cursor
    // 2 pixels high. The hot spot is (1, 0).
    ICONINFO info{FALSE, 1, 0, mono, 0};
    HICON cursor = CreateIconIndirect(&info);
    DeleteObject(mono);
    ASSERT_NE(cursor, 0u);
    Canvas x(2, 2);
    ASSERT_TRUE(DrawIcon(x.dc(), 0, 0, cursor));
    EXPECT_EQ(x.at(0, 0), x.before(0, 0) ^ 0xFFFFFF);  // AND 1, XOR 1
    EXPECT_EQ(x.at(1, 0), x.before(1, 0));            // AND 1, XOR 0
    EXPECT_EQ(x.at(0, 1), 0u);                        // AND 0, XOR 0
    EXPECT_EQ(x.at(1, 1), 0xFFFFFFu);                 // AND 0, XOR 1
    ICONINFO back{};
    ASSERT_TRUE(GetIconInfo(cursor, &back));
    EXPECT_EQ(back.hbmColor, 0u);
    EXPECT_EQ(back.xHotspot, 1u);
    BITMAP bm{};
    GetObjectA(back.hbmMask, sizeof bm, &bm);
    EXPECT_EQ(bm.bmHeight, 4);
    // GetIconInfo makes new bitmaps for its caller, who has to delete them.
    DeleteObject(back.hbmMask);
    EXPECT_TRUE(DestroyIcon(cursor));
    EXPECT_FALSE(DestroyIcon(cursor));
    EXPECT_FALSE(DrawIcon(x.dc(), 0, 0, cursor));
    DestroyIcon(icon);
}

TEST(PlatImageList, AddCutsPiecesAndMasksByColourOrBitmap)
{
    // Two 2 x 2 images side by side; magenta is the mask colour.
    const uint32_t pixels[8] = {0x00FF00FF, 0x00112233, 0x00445566, 0x00FF00FF,
                                0x00778899, 0x00FF00FF, 0x00FF00FF, 0x00AABBCC};
    HBITMAP strip = CreateBitmap(4, 2, 1, 32, pixels);
    HIMAGELIST list = ImageList_Create(2, 2, ILC_COLOR32 | ILC_MASK, 2, 2);
    // The strip is 4 wide and an image 2, so it is cut into two. The answer is the index of the
    // first one added.
    EXPECT_EQ(ImageList_AddMasked(list, strip, RGB(255, 0, 255)), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    Canvas c(2, 2);
    ASSERT_TRUE(ImageList_Draw(list, 0, c.dc(), 0, 0, ILD_TRANSPARENT));
    EXPECT_EQ(c.at(0, 0), c.before(0, 0));
    EXPECT_EQ(c.at(1, 0), 0x112233u);
    EXPECT_EQ(c.at(0, 1), 0x778899u);
    EXPECT_EQ(c.at(1, 1), c.before(1, 1));
    ASSERT_TRUE(ImageList_Draw(list, 1, c.dc(), 0, 0, ILD_TRANSPARENT));
    EXPECT_EQ(c.at(0, 0), 0x445566u);
    EXPECT_EQ(c.at(0, 1), 0x778899u);  // masked in the second image: left as the first drew it
    EXPECT_EQ(c.at(1, 1), 0xAABBCCu);
    // A list without masks draws every pixel; a mask bitmap is used only with ILC_MASK.
    HIMAGELIST plain = ImageList_Create(2, 2, ILC_COLOR32, 1, 1);
    // White marks a transparent pixel: only (0, 0) of the strip, so only the first of the two
    // pieces has a hole.
    const uint32_t maskPixels[8] = {0x00FFFFFF, 0, 0, 0, 0, 0, 0, 0};
    HBITMAP mask = CreateBitmap(4, 2, 1, 32, maskPixels);
    EXPECT_EQ(ImageList_Add(plain, strip, mask), 0);
    EXPECT_EQ(ImageList_Add(list, strip, mask), 2);  // two more pieces: 2 and 3
    ASSERT_TRUE(ImageList_Draw(plain, 0, c.dc(), 0, 0, ILD_NORMAL));
    // Magenta is drawn here like any other colour, which also shows that AddMasked left the
    // strip's pixels as they were.
    EXPECT_EQ(c.at(0, 0), 0xFF00FFu);
    Canvas d(2, 2);
    ASSERT_TRUE(ImageList_Draw(list, 2, d.dc(), 0, 0, ILD_NORMAL));
    EXPECT_EQ(d.at(0, 0), d.before(0, 0));
    EXPECT_EQ(d.at(1, 0), 0x112233u);
    // With no image bitmap nothing is added, so the count stays at 2 + 2 = 4 for the last check.
    EXPECT_EQ(ImageList_Add(list, 0, 0), -1);
    EXPECT_EQ(ImageList_Create(0, 2, ILC_COLOR32, 1, 1), 0u);
    DeleteObject(strip);
    DeleteObject(mask);
    ImageList_Destroy(plain);

    // A shared list is destroyed by none of its owners.
    ASSERT_TRUE(plat::shareImageList(list));
    EXPECT_FALSE(ImageList_Destroy(list));
    EXPECT_FALSE(ImageList_Destroy(list));
    EXPECT_EQ(ImageList_GetImageCount(list), 4);
}

}  // namespace
