// Components on a shown window of the headless desktop: painting through the
// paint driver, the queued-press test and the cursor code.

#include <gtest/gtest.h>

#include "GCanvas.h"
#include "GModule.h"
#include "GcComponent.h"
#include "PlatCursor.h"
#include "PlatInput.h"
#include "PlatPaint.h"
#include "PlatResource.h"
#include "VclApplication.h"
#include "VclForm.h"

namespace {

// Fills its background, then paints a 4 x 4 square at (2, 2) of its own.
class Square : public GcComponent {
public:
    Square() : GcComponent(nullptr) {}
    void paint(GCanvas& canvas) override
    {
        ++paints;
        canvas.fillRect(GRect(2, 2, 6, 6), GColor(0, 0, 255, 255));
    }
    int paints = 0;
};

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        form.SetBorderStyle(bsNone);
        form.SetBounds(50, 40, 200, 120);
        form.Show();
        Application->ProcessMessages();
        component.setBounds(10, 20, 30, 16);
        component.setNativeParent(&form);
        Application->ProcessMessages();
    }
    void TearDown() override { component.setNativeParent(nullptr); }

    COLORREF pixel(int x, int y)
    {
        const HWND h = component.getNativeWindow()->GetHandle();
        const HDC dc = GetDC(h);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(h, dc);
        return c & 0xFFFFFF;
    }

    TForm form{nullptr};
    Square component;
};

TEST_F(WindowFixture, PaintsBackgroundThenContentPlainOrBuffered)
{
    for (bool buffered : {false, true}) {
        component.setDoubleBuffered(buffered);
        // The buffer takes its size at the next resize.
        component.setSize(31, 16);
        component.setSize(30, 16);
        component.setBackgroundColor(GColor(0, 255, 0, 255));
        const int before = component.paints;
        component.repaint();
        Application->ProcessMessages();
        EXPECT_GT(component.paints, before) << buffered;
        // COLORREF is 0x00BBGGRR.
        EXPECT_EQ(pixel(0, 0), 0x00FF00u) << buffered;
        EXPECT_EQ(pixel(29, 15), 0x00FF00u) << buffered;
        EXPECT_EQ(pixel(2, 2), 0xFF0000u) << buffered;
        EXPECT_EQ(pixel(5, 5), 0xFF0000u) << buffered;
        EXPECT_EQ(pixel(6, 6), 0x00FF00u) << buffered;
    }
}

TEST_F(WindowFixture, QueuedLeftPressIsPendingUntilHandled)
{
    EXPECT_FALSE(component.hasPendingLeftClick());
    const GPoint at = component.clientToScreen(GPoint(5, 5));
    EXPECT_EQ(at, GPoint(50 + 10 + 5, 40 + 20 + 5));
    plat::InputEvent e;
    e.x = at.x;
    e.y = at.y;
    e.time = 5000;
    plat::postInput(e);
    e.type = plat::InputEvent::Type::ButtonDown;
    e.time = 5100;
    plat::postInput(e);
    EXPECT_TRUE(component.hasPendingLeftClick());
    // Peeked, not taken: still there.
    EXPECT_TRUE(component.hasPendingLeftClick());
    e.type = plat::InputEvent::Type::ButtonUp;
    e.time = 5200;
    plat::postInput(e);
    Application->ProcessMessages();
    EXPECT_FALSE(component.hasPendingLeftClick());
    EXPECT_FALSE(component.isMouseCaptured());
}

TEST_F(WindowFixture, CursorCodeIsKeptEvenWhenItCannotBeShown)
{
    initAppModule(plat::programInstance());
    EXPECT_TRUE(component.setCursor(-7));
    EXPECT_EQ(GetCursor(), LoadCursorA(0, IDC_NO));
    EXPECT_TRUE(component.isCursorActive());
    EXPECT_FALSE(component.setCursor(-20));
    EXPECT_EQ(component.getCursor(), -20);
    EXPECT_TRUE(component.isCursorActive());
    EXPECT_EQ(GetCursor(), LoadCursorA(0, IDC_NO));
}

}  // namespace
