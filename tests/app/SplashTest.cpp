// The splash window: the bitmap's size plus the one-pixel ring, centred, the
// picture filling the client area, the ring in the form's colour, and the
// hidden host panel.

#include <gtest/gtest.h>

#include <memory>

#include "GModule.h"
#include "NervDlg.h"
#include "PlatDesktop.h"
#include "PlatGdi.h"
#include "PlatPaint.h"
#include "PlatResource.h"
#include "PlatWindow.h"
#include "VclApplication.h"
#include "VclGraphics.h"

namespace {

// Shows a TNervDialog and compares its geometry and painted pixels with a copy of BMP_SPLASH that
// the fixture loads separately, so the expected values do not come from the form under test. The
// fixture sets up the module and Application first, because the bitmap load asks for the module's
// instance. Pixels are read through a window DC, whose origin is the window's outer corner, so
// client pixel (x, y) is found one further right and down, past the ring.
COLORREF windowPixel(HWND window, int x, int y)
{
    const HDC dc = GetWindowDC(window);
    // The mask keeps the three colour bytes, so the value compares directly with RGB(), whose top
    // byte is 0.
    const COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
    ReleaseDC(window, dc);
    return c;
}

class Splash : public ::testing::Test {
protected:
    void SetUp() override
    {
        initAppModule(plat::programInstance());
        Application->Initialize();
        // The bitmap as the program carries it, loaded apart from the form.
        m_resource.LoadFromResourceName(HINSTANCE(getAppInstance()), "BMP_SPLASH");
    }
    TBitmap m_resource;
};

TEST_F(Splash, TakesTheBitmapsSizePlusTheRingAndHidesTheHostPanel)
{
    ASSERT_GT(m_resource.GetWidth(), 135);
    ASSERT_GT(m_resource.GetHeight(), 62);
    TNervDialog splash(nullptr);
    splash.Show();
    splash.Update();
    EXPECT_EQ(splash.GetClientWidth(), m_resource.GetWidth());
    EXPECT_EQ(splash.GetClientHeight(), m_resource.GetHeight());
    EXPECT_EQ(splash.GetWidth(), m_resource.GetWidth() + 2);
    EXPECT_EQ(splash.GetHeight(), m_resource.GetHeight() + 2);
    const TRect image = splash.image->GetBoundsRect();
    EXPECT_EQ(image.Left, 0);
    EXPECT_EQ(image.Top, 0);
    EXPECT_EQ(image.Width(), splash.GetClientWidth());
    EXPECT_EQ(image.Height(), splash.GetClientHeight());
    EXPECT_EQ(splash.image->GetPicture()->GetWidth(), m_resource.GetWidth());
    EXPECT_FALSE(splash.hostPanel->GetVisible());
    EXPECT_EQ(splash.hostPanel->GetParent(), &splash);

    // Centred on the whole screen, not on its work area.
    RECT r{};
    GetWindowRect(splash.GetHandle(), &r);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(r.left, (sw - (r.right - r.left)) / 2);
    EXPECT_EQ(r.top, (sh - (r.bottom - r.top)) / 2);
}

TEST_F(Splash, TheRingIsPaintedInTheFormsColourAndTheClientShowsTheBitmap)
{
    TNervDialog splash(nullptr);
    splash.SetColor(clRed);
    splash.Show();
    splash.Update();
    // RDW_FRAME takes the non-client area into the repaint and RDW_UPDATENOW paints before the
    // call returns, so the ring is drawn when its pixels are read.
    RedrawWindow(splash.GetHandle(), nullptr, 0, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    const int w = splash.GetWidth(), h = splash.GetHeight();
    for (const POINT p : {POINT{0, 0}, POINT{w - 1, 0}, POINT{0, h - 1}, POINT{w - 1, h - 1}, POINT{w / 2, 0},
                          POINT{0, h / 2}, POINT{w - 1, h / 2}, POINT{w / 2, h - 1}})
        EXPECT_EQ(windowPixel(splash.GetHandle(), p.x, p.y), RGB(255, 0, 0)) << p.x << "," << p.y;
    // With 32 bits a pixel takes four bytes in the order blue, green, red, which the index 4 * p.x
    // below relies on.
    m_resource.SetPixelFormat(pf32bit);
    // These are client coordinates: the client area is w - 2 wide, so its last column is w - 3.
    for (const POINT p : {POINT{0, 0}, POINT{w / 2 - 1, h / 2 - 1}, POINT{w - 3, h - 3}}) {
        const auto* row = static_cast<const uint8_t*>(m_resource.GetScanLine(p.y));
        const COLORREF want = RGB(row[4 * p.x + 2], row[4 * p.x + 1], row[4 * p.x]);
        EXPECT_EQ(windowPixel(splash.GetHandle(), p.x + 1, p.y + 1), want) << p.x << "," << p.y;
    }
}

}  // namespace
