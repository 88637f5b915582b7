// The frame panel's arrangements and the picture window's geometry: cascade
// and the tilings, maximised windows following the panel, the coordinate
// conversions, zooming, the size range, drawing the picture through its view,
// taking picture changes, the outline timer of the active window only, the
// current tool's overlays in the active window only, and the window made
// without an owner.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Core.h"
#include "CoreTestKit.h"
#include "GTimer.h"
#include "OverlayObject.h"
#include "GcButton.h"
#include "PictureKinds.h"
#include "PicFrame.h"
#include "PictureFramePanel.h"
#include "PlatPaint.h"
#include "PlatWindow.h"
#include "SkinFormKinds.h"
#include "ToolModeSrv.h"
#include "VclApplication.h"
#include "VclForm.h"
#include "ViewTestSupport.h"

namespace {

// Keeps the last maximised state the panel reported and lets every picture close.
class NoHost : public PictureFrameHost {
public:
    void setFramesMaximized(bool on) override { maximized = on; }
    bool canClosePicture(TPicFrame*) override { return true; }
    bool maximized = false;
};

// A picture whose every pixel tells its position.
uint32_t colourOf(int x, int y)
{
    // Red and green hold the low bytes of x and y, and blue holds their next four bits, x in the
    // upper half. Pixel (300, 5) becomes 0xFF2C0510. The colours stay distinct up to 4095 in
    // either direction, so one pixel read back shows a wrong scroll or zoom.
    return 0xFF000000u | (uint32_t(x & 0xFF) << 16) | (uint32_t(y & 0xFF) << 8) | uint32_t(((x >> 8) << 4) | (y >> 8));
}

// Gives each test a panel of 800 x 600 in a borderless form. Windows come from add(), or are made
// by the test and added to the panel; whatever the panel still holds at the end is deleted in
// TearDown.
class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        views = std::make_unique<viewtest::ScopedPictureViews>();
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 1000, 800);
        form->Show();
        panel = std::make_unique<GcPictureFramePanel>(nullptr, &host);
        panel->setBounds(0, 0, 800, 600);
        panel->setNativeParent(form.get());
        Application->ProcessMessages();
    }
    void TearDown() override
    {
        // A copy, because removeFrame() changes the panel's own list during the loop.
        const FrameVector open = panel->frames();
        for (TPicFrame* frame : open) {
            panel->removeFrame(frame);
            delete frame;
        }
        // Messages left over from the closed windows are handled while the panel and the form
        // still exist.
        Application->ProcessMessages();
        panel->setNativeParent(nullptr);
        panel.reset();
        form.reset();
        views.reset();
    }

    // The picture is painted before its window is made, so the first drawing already shows the
    // test colours. The new window also becomes the active one, on which the timer and overlay
    // tests rely.
    TPicFrame* add(GSize size = GSize(64, 48))
    {
        auto* picture = new GH::Picture(size);
        viewtest::paint(*picture->background()->image(), colourOf);
        auto* frame = new TPicFrame(nullptr, picture, panel.get());
        panel->addFrame(frame);
        frame->show();
        Application->ProcessMessages();
        return frame;
    }
    void addMany(int n)
    {
        for (int i = 0; i < n; ++i)
            add();
    }
    // k is the place in the panel's list of windows. The panel must hold more than k windows, as
    // nothing is checked here.
    GRect boundsOf(int k) const
    {
        const TPicFrame* f = panel->frames()[k];
        return GRect(f->getLeft(), f->getTop(), f->getLeft() + f->getWidth(), f->getTop() + f->getHeight());
    }

    NoHost host;
    std::unique_ptr<viewtest::ScopedPictureViews> views;
    std::unique_ptr<TForm> form;
    std::unique_ptr<GcPictureFramePanel> panel;
};

using PicFramePanel = FrameFixture;
using PicFrame = FrameFixture;

// Each window is smaller than the panel by the whole stagger, so the last one just touches the far
// corner. Three windows make two steps of 20 and measure 760 x 560; with ten or more there are
// nine steps, which leaves 620 x 420. The eleventh starts at the origin again.
TEST_F(PicFramePanel, CascadeStaggersUpToTenWindowsAndStartsAgain)
{
    addMany(3);
    panel->cascade();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(boundsOf(k), GRect(20 * k, 20 * k, 20 * k + 760, 20 * k + 560)) << k;

    addMany(9);
    panel->cascade();
    for (int k = 0; k < 12; ++k) {
        const int e = 20 * (k % 10);
        EXPECT_EQ(boundsOf(k), GRect(e, e, e + 620, e + 420)) << k;
    }
}

TEST_F(PicFramePanel, TilingsFollowTheCellAspect)
{
    const struct {
        int n, w, h, columns, rows;
    } cases[] = {
        {3, 1000, 600, 2, 2},  // aspects 5.0, 1.67, 0.56
        {2, 400, 800, 1, 2},   // aspects 1.0, 0.25
        {1, 800, 600, 1, 1},   {4, 800, 600, 2, 2}, {5, 900, 600, 3, 2}, {2, 300, 800, 1, 2},
    };
    for (const auto& k : cases) {
        // Each case removes its windows at the end, so this starts from an empty panel.
        while (panel->frameCount() < k.n)
            add();
        panel->setBounds(0, 0, k.w, k.h);
        panel->tile();
        const int cw = k.w / k.columns, ch = k.h / k.rows;
        for (int i = 0; i < k.n; ++i) {
            // The cells fill row by row. With three windows in a 2 x 2 grid the last cell stays
            // empty, and no window is widened to cover it.
            const int x = cw * (i % k.columns), y = ch * (i / k.columns);
            EXPECT_EQ(boundsOf(i), GRect(x, y, x + cw, y + ch)) << k.n << " in " << k.w << "x" << k.h << " #" << i;
        }
        // Walks a copy, since the panel's list shrinks with each removal.
        for (TPicFrame* f : FrameVector(panel->frames())) {
            panel->removeFrame(f);
            delete f;
        }
    }
}

// Here horizontal means side by side, in columns of 800 / 4 = 200, and vertical means one above
// the other, in rows of 600 / 4 = 150. One window is maximised beforehand, and the host has to
// hear that this state has ended.
TEST_F(PicFramePanel, StripTilingsRestoreMaximisedWindowsFirst)
{
    addMany(4);
    panel->frames()[0]->setWindowState(SkinForm::StateMaximized);
    EXPECT_TRUE(host.maximized);
    panel->tileHorizontally();
    EXPECT_FALSE(host.maximized);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(boundsOf(k), GRect(200 * k, 0, 200 * k + 200, 600)) << k;
    panel->tileVertically();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(boundsOf(k), GRect(0, 150 * k, 800, 150 * k + 150)) << k;
}

// Only the active window is maximised by the test, yet both must take the new size: the state
// holds for the whole panel.
TEST_F(PicFramePanel, MaximisedWindowsFollowThePanelsSize)
{
    addMany(2);
    panel->activeFrame()->setWindowState(SkinForm::StateMaximized);
    panel->setBounds(0, 0, 700, 500);
    // Called by hand to tell the panel of its new size.
    panel->resized();
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(boundsOf(k).size(), GSize(700, 500)) << k;
}

TEST_F(PicFrame, ConversionsTruncateTowardZero)
{
    TPicFrame* f = add(GSize(400, 300));
    f->setBounds(0, 0, 300, 200);
    f->setZoomKeepCentre(1.0, false);
    f->scrollTo(GPoint(0, 0));
    EXPECT_EQ(f->clientToPicture(GPoint(17, 9)), GPoint(17, 9));
    f->setZoom(2.0, GPoint(0, 0), false);
    f->scrollTo(GPoint(0, 0));
    // 5 / 2 is 2.5 and becomes 2. Likewise the fractional point (1.75, 2.2) below doubles to (3.5,
    // 4.4) and becomes (3, 4).
    EXPECT_EQ(f->clientToPicture(GPoint(5, 5)), GPoint(2, 2));
    EXPECT_EQ(f->pictureToClient(GPoint(3, 4)), GPoint(6, 8));
    EXPECT_EQ(f->pictureToClient(P2D(1.75, 2.2)), GPoint(3, 4));
    f->scrollTo(GPoint(11, 7));
    // Later results depend on exactly this scroll, so the test stops if the position was limited
    // or altered.
    ASSERT_EQ(f->scrollPosition(), GPoint(11, 7));
    EXPECT_EQ(f->clientToPicture(GPoint(0, 0)), GPoint(5, 3));
    EXPECT_EQ(f->scrollOrigin(), GPoint(5, 3));
    // Negative results truncate toward zero, not down.
    EXPECT_EQ(f->pictureToClient(GPoint(5, 3)), GPoint(-1, -1));
    // Left and top are 10 - 11 and 6 - 7, right and bottom 20 - 11 and 20 - 7. The widened form in
    // the next check adds one pixel at the left and top but two at the right and bottom.
    EXPECT_EQ(f->pictureToClient(GRect(5, 3, 10, 10), false), GRect(-1, -1, 9, 13));
    EXPECT_EQ(f->pictureToClient(GRect(5, 3, 10, 10), true), GRect(-2, -2, 11, 15));
    // A rectangle collapsing to a point stays empty, also widened.
    EXPECT_EQ(f->pictureToClient(GRect(8, 8, 8, 8), true), GRect(0, 0, 0, 0));
}

// The new scroll position is (scroll + pointer) * 2 - pointer, here (180, 110). The pointer's
// picture point is (140, 80) before and after: 140 / 1 and 280 / 2 across, 80 / 1 and 160 / 2
// down.
TEST_F(PicFrame, ZoomAtKeepsThePointUnderThePointer)
{
    TPicFrame* f = add(GSize(400, 300));
    f->setBounds(0, 0, 300, 200);
    f->setZoom(1.0, GPoint(0, 0), false);
    f->scrollTo(GPoint(40, 30));
    const GPoint p(100, 50);
    const GPoint before = f->clientToPicture(p);
    f->zoomAt(2.0, p, false);
    EXPECT_EQ(f->getZoom(), 2.0);
    EXPECT_EQ(f->scrollPosition(), GPoint((40 + 100) * 2 - 100, (30 + 50) * 2 - 50));
    EXPECT_EQ(f->clientToPicture(p), before);
    EXPECT_EQ(f->getCentre(), f->clientToPicture(GPoint(f->getClientWidth() / 2, f->getClientHeight() / 2)));
    // A zoom beyond the upper limit is cut to 20, not refused.
    f->zoomAt(50.0, p, false);
    EXPECT_EQ(f->getZoom(), 20.0);
}

TEST_F(PicFrame, SmallerContentIsCentredByANegativeScrollPosition)
{
    TPicFrame* f = add(GSize(40, 30));
    f->setBounds(0, 0, 300, 200);
    f->setZoomKeepCentre(1.0, false);
    const GSize client = f->getClientSize();
    // The free space is halved and counted negative: a client area 300 wide would give -(300 - 40)
    // / 2 = -130. The picture's origin then appears at +130 in the window, as the next check asks.
    EXPECT_EQ(f->scrollPosition(), GPoint(-(client.width - 40) / 2, -(client.height - 30) / 2));
    EXPECT_EQ(f->pictureToClient(GPoint(0, 0)), GPoint((client.width - 40) / 2, (client.height - 30) / 2));
}

TEST_F(PicFrame, SizeRangeIsAtLeast128)
{
    TPicFrame* f = add();
    f->setBounds(10, 10, 50, 50);
    Application->ProcessMessages();
    EXPECT_EQ(f->getSize(), GSize(128, 128));
}

// Reads the window's real pixels and compares them with the colour of the picture point below.
// With this scroll (0, 0) and (1, 1) both show picture pixel (5, 3), which checks that doubled
// pixels line up.
TEST_F(PicFrame, ClientShowsThePictureThroughItsView)
{
    TPicFrame* f = add(GSize(300, 200));
    f->setBounds(0, 0, 260, 180);
    f->setZoom(2.0, GPoint(0, 0), false);
    f->scrollTo(GPoint(10, 6));
    f->SkinForm::invalidate();
    Application->ProcessMessages();
    const HDC dc = GetDC(f->GetHandle());
    for (const GPoint p : {GPoint(0, 0), GPoint(1, 1), GPoint(37, 20), GPoint(f->getClientWidth() - 1, 5)}) {
        const GPoint q = f->clientToPicture(p);
        const uint32_t c = colourOf(q.x, q.y);
        // A COLORREF has red in its lowest byte while the picture's value has blue there, so the
        // channels are taken apart and put together anew.
        const COLORREF want = RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
        EXPECT_EQ(GetPixel(dc, p.x, p.y) & 0xFFFFFF, want) << p.x << "," << p.y;
    }
    ReleaseDC(f->GetHandle(), dc);
}

TEST_F(PicFrame, TakePictureChangesShowsTheChangedAreaAndClearsIt)
{
    TPicFrame* f = add(GSize(300, 200));
    f->setBounds(0, 0, 200, 160);
    f->setZoom(1.0, GPoint(0, 0), false);
    f->scrollTo(GPoint(0, 0));
    f->SkinForm::invalidate();
    Application->ProcessMessages();
    PixMapARGB32& image = *f->getPicture()->background()->image();
    // Writes straight into the pixels, which tells the picture nothing. The invalidate() call
    // after the loops has to name the same area, or the window would have no change to take.
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 30; ++x)
            image.argb()[y * image.width() + x] = 0xFF0000FFu;
    f->getPicture()->invalidate(GRect(10, 10, 30, 20));
    // Has to bring the change onto the screen by itself: no messages are processed between this
    // call and the reading of the pixels.
    f->takePictureChanges();
    EXPECT_TRUE(f->getPicture()->dirtyRect().isEmpty());
    EXPECT_TRUE(f->pendingUpdate().isEmpty());
    const HDC dc = GetDC(f->GetHandle());
    EXPECT_EQ(GetPixel(dc, 15, 15) & 0xFFFFFF, RGB(0, 0, 0xFF));
    // Ten pixels to the right of the changed area, this point has to keep its old colour.
    const uint32_t c = colourOf(40, 15);
    EXPECT_EQ(GetPixel(dc, 40, 15) & 0xFFFFFF, RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
    ReleaseDC(f->GetHandle(), dc);
}

// Adding the second window activates it, which has to stop the first one's timer; activating the
// first again turns both round.
TEST_F(PicFrame, OutlineTimerRunsInTheActiveWindowOnly)
{
    TPicFrame* a = add();
    EXPECT_TRUE(a->outlineTimer()->isRunning());
    TPicFrame* b = add();
    EXPECT_TRUE(b->outlineTimer()->isRunning());
    EXPECT_FALSE(a->outlineTimer()->isRunning());
    panel->activate(a);
    EXPECT_TRUE(a->outlineTimer()->isRunning());
    EXPECT_FALSE(b->outlineTimer()->isRunning());
}

TEST_F(PicFrame, OutlineStepsOnlyWithASelectionOrAnActiveLayer)
{
    TPicFrame* f = add();
    f->stepOutline();
    EXPECT_EQ(f->outlinePhase(), 0);
    viewtest::addObject(*f->getPicture(), GPoint(2, 2), 10, 10, 0xFF00FF00u);
    // The object was added last, so its index is one below the count. With an active layer the
    // same step now moves the phase from 0 to 1.
    f->getPicture()->setActiveLayer(f->getPicture()->layerCount() - 1);
    f->stepOutline();
    EXPECT_EQ(f->outlinePhase(), 1);
}

TEST_F(PicFrame, ForegroundButtonOnlyForLayoutBackgroundsStartsDownAndToggles)
{
    TPicFrame* plain = add();
    EXPECT_EQ(plain->foregroundButton(), nullptr);
    EXPECT_FALSE(plain->showsForeground());

    GH::Picture first(GSize(64, 48)), second(GSize(64, 48));
    // Made by hand because add() builds a plain picture, which gets no such button. TearDown still
    // deletes the window, as it finds it in the panel's list.
    auto* frame = new TPicFrame(nullptr, new GH::DVDLayoutBackgroundPicture(first, second), panel.get());
    panel->addFrame(frame);
    frame->show();
    Application->ProcessMessages();
    GcButton* button = frame->foregroundButton();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isToggle());
    EXPECT_TRUE(button->isDown());
    EXPECT_EQ(button->getLeft(), 10);
    EXPECT_EQ(button->getTop(), 10);
    EXPECT_TRUE(frame->showsForeground());
    button->setDown(false);
    EXPECT_FALSE(frame->showsForeground());
}

TEST_F(PicFrame, IsMadeWithoutAnOwnerWindow)
{
    TPicFrame* f = add();
    EXPECT_TRUE(f->hasNoOwnerWindow());
    // Asks Windows itself, so the window's own answer in the line above is checked against the
    // real handle.
    EXPECT_EQ(GetWindow(f->GetHandle(), GW_OWNER), HWND(0));
    // Other skinned windows keep the application window as their owner.
    ResizeSkinForm other(nullptr);
    EXPECT_FALSE(other.hasNoOwnerWindow());
    EXPECT_EQ(GetWindow(other.GetHandle(), GW_OWNER), Application->GetHandle());
}

// A mark that fills its bounds with one colour.
class Mark : public OverlayObject {
public:
    // Visible from the start; the overlay test hides it later to see it disappear.
    Mark(const GRect& r, uint32_t argb) : m_rect(r), m_argb(argb) { setVisible(true); }
    GRect bounds() const override { return m_rect; }

protected:
    void draw(const RenderBlock& block) override
    {
        // The bounds are moved into the block's own coordinates and then cut to its buffer. For a
        // block at (16, 16) the mark from 20 to 30 covers 4 to 14. Without the cut the loops would
        // write past the buffer wherever the mark crosses a block's edge.
        const GRect r = (m_rect - block.blockPos).intersected(GRect(0, 0, block.blockBuffer->width(),
                                                                     block.blockBuffer->height()));
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                block.blockBuffer->argb()[y * block.blockBuffer->width() + x] = m_argb;
    }

private:
    GRect m_rect;
    uint32_t m_argb;
};

// The picture windows over a started core, whose tool service holds the
// current tool.
class PicFrameOverlays : public FrameFixture {
protected:
    // The core is started and published before the base class builds the form and the panel, so
    // windows find the tool service from their first moment.
    void SetUp() override
    {
        m_core = std::make_unique<Core>();
        ASSERT_TRUE(m_core->init());
        theCore = m_core.get();
        FrameFixture::SetUp();
    }
    void TearDown() override
    {
        // The windows go first, while theCore still points to a living core.
        FrameFixture::TearDown();
        theCore = nullptr;
        m_core.reset();
    }
    static COLORREF shown(TPicFrame* f, int x, int y)
    {
        const HDC dc = GetDC(f->GetHandle());
        const COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
        ReleaseDC(f->GetHandle(), dc);
        return c;
    }
    // What the window should show at this point when no mark covers it.
    static COLORREF pictureAt(TPicFrame* f, int x, int y)
    {
        const GPoint q = f->clientToPicture(GPoint(x, y));
        const uint32_t c = colourOf(q.x, q.y);
        return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    }
    // Paints the whole window through the message queue, unlike the direct way with updateNow()
    // that the test also takes.
    static void repaint(TPicFrame* f)
    {
        f->SkinForm::invalidate();
        Application->ProcessMessages();
    }

    // Exists before SetUp starts the core and goes after TearDown has ended it, since members
    // outlive both calls.
    coretest::ProgramFolder m_folder;
    std::unique_ptr<Core> m_core;
};

TEST_F(PicFrameOverlays, TheCurrentToolsMarksShowInTheActiveWindowOnly)
{
    TPicFrame* a = add(GSize(300, 200));
    a->setBounds(0, 0, 200, 160);
    a->setZoom(1.0, GPoint(0, 0), false);
    a->scrollTo(GPoint(0, 0));
    TPicFrame* b = add(GSize(300, 200));
    // Placed to the right of the first window, which ends at x = 200. If they overlapped, the
    // pixels read back would not be reliable.
    b->setBounds(250, 0, 200, 160);
    b->setZoom(1.0, GPoint(0, 0), false);
    b->scrollTo(GPoint(0, 0));
    ToolModeSrv* tools = theCore->toolModeSrv;
    ASSERT_NE(tools, nullptr);
    tools->setCurrent(ToolZoom);
    ToolMode* tool = tools->current(false);
    ASSERT_NE(tool, nullptr);
    Mark mark(GRect(20, 20, 30, 30), 0xFF0000FFu);
    // The tool keeps just the address of the mark, which lives in this test function.
    tool->overlays().push_back(&mark);
    // Declared after the mark and so destroyed before it, also when an ASSERT leaves the test
    // early. The tool lives until TearDown and must not be left with the address of a dead mark.
    struct Unlist {
        ToolMode* tool;
        ~Unlist() { tool->overlays().clear(); }
    } unlist{tool};
    const COLORREF blue = RGB(0, 0, 0xFF);

    // Painted: b is active, a is not.
    ASSERT_TRUE(b->isActive());
    repaint(a);
    repaint(b);
    EXPECT_EQ(shown(b, 25, 25), blue);
    EXPECT_EQ(shown(a, 25, 25), pictureAt(a, 25, 25));
    EXPECT_EQ(shown(b, 35, 25), pictureAt(b, 35, 25));

    // The fast path from the back buffer draws them too, once a is active.
    panel->activate(a);
    // No messages are processed before the pixel is read, so updateNow() has to have drawn the
    // mark itself.
    a->invalidate(GRect(0, 0, 100, 100));
    a->updateNow();
    EXPECT_EQ(shown(a, 25, 25), blue);
    repaint(b);
    EXPECT_EQ(shown(b, 25, 25), pictureAt(b, 25, 25));

    // The hand borrowed with the space bar leaves the marks of the tool in use.
    tools->setOverride(ToolHand);
    // The override changes which tool gets the input, but the marks still come from the current
    // tool and stay visible.
    repaint(a);
    EXPECT_EQ(shown(a, 25, 25), blue);
    tools->clearOverride();

    // A hidden mark is not drawn.
    mark.setVisible(false);
    repaint(a);
    EXPECT_EQ(shown(a, 25, 25), pictureAt(a, 25, 25));
}

}  // namespace
