/*
 * Drives the effect panels' custom controls on a real form and checks drawn pixels, values and
 * fired events. The fixture puts a control at the form's origin, so form client coordinates are
 * also the control's own. Pointer input goes through feedPointer, which handles the messages
 * before it returns, so state can be checked right after a press or move. Events land in Log in
 * firing order, and pixels are read back from the window once it has painted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CallbackPreview.h"
#include "DirectionControl.h"
#include "GradientBar.h"
#include "HiLoBar.h"
#include "Histogram.h"
#include "PanelControls.h"
#include "PointerFeed.h"

namespace {

// The events a control fired, in order.
struct Log : TObject {
    std::vector<std::string> events;
    void onChange(TObject*) { events.push_back("change"); }
    // The suffix is added only when the shift state holds the left button; the dial test expects
    // moves without it.
    void onMouseMove(TObject*, TShiftState shift, int x, int y)
    {
        events.push_back("move " + std::to_string(x) + "," + std::to_string(y) +
                         (shift.Contains(ssLeft) ? " left" : ""));
    }
};

struct PanelControls : ::testing::Test {
    TForm* form = nullptr;
    Log log;

    void SetUp() override
    {
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(60, 50, 420, 300);
    }
    void TearDown() override
    {
        // Lets go of a button that a test may have left pressed, before the form and its controls
        // disappear.
        feed(plat::InputEvent::Type::ButtonUp, TPoint(0, 0));
        delete form;
        Application->ProcessMessages();
    }
    // The form owns the control and frees it in TearDown. Showing the form and handling messages
    // lets the control paint before pixels are read.
    template <class T>
    T* place(int w, int h)
    {
        auto* c = new T(form);
        c->SetParent(form);
        c->SetBounds(0, 0, w, h);
        form->Show();
        Application->ProcessMessages();
        return c;
    }
    void feed(plat::InputEvent::Type type, const TPoint& p) { feedPointer(form, type, p); }
    void press(int x, int y)
    {
        // The move comes first and fires its own event, so one press on the dial logs two moves.
        feed(plat::InputEvent::Type::Move, TPoint(x, y));
        feed(plat::InputEvent::Type::ButtonDown, TPoint(x, y));
    }
    void move(int x, int y) { feed(plat::InputEvent::Type::Move, TPoint(x, y)); }
    void release(int x, int y) { feed(plat::InputEvent::Type::ButtonUp, TPoint(x, y)); }
    // A pixel of the form, or of a windowed control's own window.
    COLORREF pixel(int x, int y, TWinControl* on = nullptr)
    {
        const HWND window = (on ? on : form)->GetHandle();
        HDC dc = GetDC(window);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(window, dc);
        return c;
    }
};

TEST_F(PanelControls, ClassesAreMadeByName)
{
    for (const char* name : {"THistogram", "TDirectionControl", "THiLoBar", "TGradientBar", "TCallbackPreview",
                             "TCurveEdit"}) {
        TControl* c = createPanelControl(name, form);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_STREQ(c->ClassName(), name);
    }
    // A class name outside the set gives null, not a control.
    EXPECT_EQ(createPanelControl("TButton", form), nullptr);
}

TEST_F(PanelControls, HistogramWithoutCountsDrawsAlongTheBottomLine)
{
    auto* h = place<THistogram>(258, 130);
    // Blue is drawn last, along row H - 2.
    for (int x : {1, 60, 200, 255})
        EXPECT_EQ(pixel(x, 128), RGB(0, 0, 255)) << x;
    EXPECT_EQ(pixel(100, 127), RGB(221, 221, 221));
    // With blue off, the green line drawn beneath it on the same row shows.
    h->SetBlue(false);
    Application->ProcessMessages();
    EXPECT_EQ(pixel(100, 128), RGB(0, 128, 0));
}

TEST_F(PanelControls, HistogramBarsKeepLargeCountsAndTheFirstLevel)
{
    auto* h = place<THistogram>(400, 130);
    // The three curves are switched off so that only the grey bars can colour a pixel.
    h->SetRed(false);
    h->SetGreen(false);
    h->SetBlue(false);
    h->SetSolidGray(true);
    int32_t red[256] = {}, green[256] = {}, blue[256] = {};
    // Twenty million times one colour: count * (H - 2) leaves 32 bits.
    red[0] = green[0] = blue[0] = 20000000;
    // 20000000 * 128 is 2560000000, above the signed 32-bit limit of 2147483647, so the scaling
    // needs a wider type.
    red[255] = 10000000;
    h->setCounts(red, green, blue);
    Application->ProcessMessages();
    EXPECT_EQ(h->maximum(THistogram::RedCounts), 20000000);
    // Column 1 (index -1 before the clamp) is level 0's full bar.
    EXPECT_EQ(pixel(1, 1), RGB(0, 0, 0));
    EXPECT_EQ(pixel(1, 128), RGB(0, 0, 0));
    // Level 255: grey 10000000 / 3, a sixth of the height.
    const int v = int(int64_t(10000000 / 3) * 128 / 20000000);
    EXPECT_EQ(pixel(398, 130 - v - 1), RGB(0, 0, 0));
    EXPECT_EQ(pixel(398, 130 - v - 2), RGB(221, 221, 221));
    EXPECT_EQ(pixel(200, 127), RGB(221, 221, 221));
}

TEST_F(PanelControls, DialPointsAtThePressAndReportsMoveThenChange)
{
    auto* d = place<TDirectionControl>(39, 39);
    d->OnChange = TNotifyEvent(&log, &Log::onChange);
    d->OnMouseMove = TMouseMoveEvent(&log, &Log::onMouseMove);
    // Directions are hundredths of a degree, clockwise from the top: right is 9000, bottom 18000.
    // The centre also gives 9000, which cannot be left over, since the case before it set 0.
    const struct {
        int x, y, direction;
    } cases[] = {{38, 19, 9000}, {19, 38, 18000}, {0, 19, 27000}, {19, 0, 0}, {19, 19, 9000},
                 {38, 0, 4500}, {0, 38, 22500}};
    for (const auto& c : cases) {
        press(c.x, c.y);
        EXPECT_EQ(d->GetDirection(), c.direction) << c.x << "," << c.y;
        release(c.x, c.y);
    }
    log.events.clear();
    press(19, 5);
    move(30, 19);
    release(30, 19);
    EXPECT_EQ(d->GetDirection(), 9000);
    EXPECT_EQ(log.events, (std::vector<std::string>{"move 19,5", "move 19,5", "change", "move 30,19", "change"}));
    EXPECT_TRUE(d->Focused());

    // Values wrap as a remainder of 36000 that keeps its sign: 45000 becomes 9000 and -45000
    // becomes -9000.
    d->SetDirection(45000);
    EXPECT_EQ(d->GetDirection(), 9000);
    d->SetDirection(-45000);
    EXPECT_EQ(d->GetDirection(), -9000);
}

TEST_F(PanelControls, RangeBarGrabsTheNearMarkerAndClamps)
{
    auto* b = place<THiLoBar>(197, 11);
    b->OnChange = TNotifyEvent(&log, &Log::onChange);
    // 186 pixels for 255 levels.
    EXPECT_EQ(b->markerX(0), 5);
    EXPECT_EQ(b->markerX(255), 191);
    EXPECT_EQ(b->levelAt(0), 0);
    EXPECT_EQ(b->levelAt(100), 130);
    EXPECT_EQ(b->levelAt(400), 255);

    b->SetPositionLo(2);
    b->SetPositionHi(4);
    press(8, 5);  // level 4: within reach of both, the low one is taken
    EXPECT_EQ(b->grabbed(), THiLoBar::GrabLow);
    EXPECT_EQ(b->GetPositionLo(), 4);
    move(100, 5);
    EXPECT_EQ(b->GetPositionLo(), 130);  // past the high marker
    EXPECT_EQ(b->GetPositionHi(), 4);
    release(100, 5);
    EXPECT_EQ(b->grabbed(), THiLoBar::GrabNone);
    press(60, 5);  // nowhere near: nothing grabbed, still reported
    EXPECT_EQ(b->grabbed(), THiLoBar::GrabNone);
    move(120, 5);
    release(120, 5);
    // Three entries for two presses and two drags: the drag with nothing grabbed adds none, nor do
    // the setters and releases.
    EXPECT_EQ(log.events, (std::vector<std::string>{"change", "change", "change"}));

    b->SetPositionHi(300);
    EXPECT_EQ(b->GetPositionHi(), 255);
    b->SetPositionHi(-1);
    EXPECT_EQ(b->GetPositionHi(), 0);
}

TEST_F(PanelControls, ANarrowRangeBarMapsEverythingToLevelZero)
{
    // The travel, width less 11, is zero or negative here, so the mapping must not divide by it.
    for (int w : {11, 6, 1}) {
        auto* b = place<THiLoBar>(w, 11);
        b->SetPositionLo(100);
        EXPECT_EQ(b->markerX(100), 5) << w;
        EXPECT_EQ(b->markerX(255), 5) << w;
        EXPECT_EQ(b->levelAt(0), 0) << w;
        EXPECT_EQ(b->levelAt(1000), 0) << w;
        b->Repaint();
        // Removed before the next width is placed at the same spot; deleting it also takes it off
        // the form's list of owned components.
        delete b;
    }
}

TEST_F(PanelControls, GradientBarRunsDarkToLightAcrossAndLightToDarkDown)
{
    auto* g = place<TGradientBar>(100, 18);
    EXPECT_EQ(pixel(1, 5, g), RGB(0, 0, 0));
    EXPECT_EQ(pixel(98, 5, g), RGB(255, 255, 255));
    // Columns 1 to 98 carry the ramp, 97 steps in all, so column 50 is 49 * 255 / 97 = 128.
    EXPECT_EQ(pixel(50, 5, g), RGB(49 * 255 / 97, 49 * 255 / 97, 49 * 255 / 97));
    g->SetOrientation(gbVertical);
    g->SetBounds(0, 0, 18, 100);
    Application->ProcessMessages();
    EXPECT_EQ(pixel(5, 1, g), RGB(255, 255, 255));
    EXPECT_EQ(pixel(5, 98, g), RGB(0, 0, 0));
}

// Counts calls across size changes; the test sets it to zero before the first one.
int g_rows = 0;
void countRow(int, uint8_t* pixels)
{
    ++g_rows;
    pixels[0] = 200;  // blue of the first pixel
}

TEST_F(PanelControls, CallbackPreviewFillsItsRowsWhileActive)
{
    auto* p = place<TCallbackPreview>(60, 40);
    p->setRowCallback(countRow);
    g_rows = 0;
    p->SetBounds(0, 0, 70, 50);
    EXPECT_EQ(g_rows, 0);  // never activated: no bitmap follows the size
    EXPECT_EQ(p->GetPicture()->GetWidth(), 0);
    p->activate();
    EXPECT_EQ(g_rows, 50);
    EXPECT_EQ(p->GetPicture()->GetBitmap()->GetPixelFormat(), pf32bit);
    Application->ProcessMessages();
    // The callback writes only the blue byte, so the zero red and green come from the bitmap
    // itself.
    EXPECT_EQ(pixel(0, 0), RGB(0, 0, 200));
    p->SetBounds(0, 0, 80, 30);
    // 50 rows from activate plus 30 from the new height: a size change while active fills the
    // whole bitmap again.
    EXPECT_EQ(g_rows, 80);
    EXPECT_EQ(p->GetPicture()->GetWidth(), 80);
    p->deactivate();
    p->SetBounds(0, 0, 20, 20);
    // After deactivate neither the count nor the 80 x 30 picture follows the new size.
    EXPECT_EQ(g_rows, 80);
    EXPECT_EQ(p->GetPicture()->GetHeight(), 30);
}

}  // namespace
