// Skinned windows' own scroll bars on the headless desktop: the arrow
// repeat, the scrolling hook, allowing and enabling bars, the maximized
// window's bars, the hot thumb and the size box.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "../support/PatternJpeg.h"
#include "GFormSkin.h"
#include "GSkinDescriptor.h"
#include "GStream.h"
#include "GTimer.h"
#include "JpegMemory.h"
#include "LoaderSrv.h"
#include "PlatInput.h"
#include "PlatPaint.h"
#include "SkinForm.h"
#include "SkinFormEnv.h"
#include "SkinFormKinds.h"
#include "SkinFramePanel.h"
#include "VclApplication.h"

namespace {

// The picture must cover every rectangle named in kSkin; the furthest right, ScrollBarRight, ends
// at column 147.
constexpr int kW = 160;
constexpr int kH = 128;

std::vector<uint8_t> skinJpeg()
{
    return ghtest::patternJpeg(kW, kH);
}

// Borders 3, 4, 5, 2; title 18; bars 13 across with arrows 13 by 9, end
// pieces and gripper ends 2.
const char* const kSkin =
    "<ButtonPhases><Close>(9,8):(0,40)(10,40)(20,40)</Close><Maximize>(9,8):(30,40)(40,40)(50,40)</Maximize>"
    "<ArrowLeft>(13,9):(0,60)(14,60)(28,60)</ArrowLeft><ArrowRight>(13,9):(70,60)(84,60)(98,60)</ArrowRight>"
    "<GripperGradient>(1,13):(0,72)(2,72)(4,72)</GripperGradient><GripperLeft>(2,13):(20,72)(23,72)(26,72)"
    "</GripperLeft><GripperCenter>(6,13):(40,72)(47,72)(54,72)</GripperCenter>"
    "<GripperRight>(2,13):(80,72)(83,72)(86,72)</GripperRight></ButtonPhases>"
    "<BorderPhases><TopLeft>(6,22):(0,0)(0,24)</TopLeft><TopRight>(7,22):(8,0)(8,24)</TopRight>"
    "<ResizeGripper>(13,13):(100,0)(120,0)</ResizeGripper></BorderPhases>"
    "<Snippets><ScrollBarGradient>(140,0,141,13)</ScrollBarGradient><ScrollBarLeft>(142,0,144,13)</ScrollBarLeft>"
    "<ScrollBarRight>(145,0,147,13)</ScrollBarRight></Snippets>"
    "<BorderSize Left=\"3\" Top=\"4\" Right=\"5\" Bottom=\"2\"/><TitleBar Height=\"18\"/>"
    "<ScrollBar Size=\"13\" ButtonWidth=\"13\" ButtonHeight=\"9\" EndPartSize=\"2\" GripperEndSize=\"2\"/>";

// Sums of what kSkin says: 8 across for the borders, 24 down for borders and title, 13 for a bar.
// A 200 by 150 window without bars therefore has a client area of 192 by 126. Change these with
// the descriptor.
constexpr int kFw = 3 + 5;
constexpr int kFh = 4 + 2 + 18;
constexpr int kS = 13;

// The skin is declared last and so destroyed first, before the picture bytes and the loader it was
// built with.
struct Skins {
    LoaderSrv loader;
    std::vector<uint8_t> image = skinJpeg();
    std::unique_ptr<GFormSkin> form;
    Skins()
    {
        GSkinDescriptor descriptor(kSkin);
        GMemStream stream(image.data(), int(image.size()), GStream::AccessRead);
        form = std::make_unique<GFormSkin>(descriptor, stream, loader);
    }
};

// Owned by the test suite; the hook function below reads it, so no form may ask for a skin after
// TearDownTestSuite.
Skins* g_skins = nullptr;

GFormSkin* skinOf(int)
{
    return g_skins->form.get();
}

// Logs what the scrolling hooks see; the answer is the test's.
class LoggedScroll : public ResizeSkinForm {
public:
    LoggedScroll() : ResizeSkinForm(nullptr) {}
    // Receives how far the content's pixels move, which is the opposite of the change in position:
    // scrollBy(40, 25) arrives as (-40, -25). Returning true tells the form to leave the pixels
    // alone, and then scrolled() is not called.
    bool scrolling(int dx, int dy) override
    {
        amounts.push_back(GPoint(dx, dy));
        return keepPixels;
    }
    void scrolled() override { ++scrolledCalls; }
    std::vector<GPoint> amounts;
    int scrolledCalls = 0;
    bool keepPixels = false;
};

// A stand for frames that only supplies an area of 320 by 240, the size a maximized frame takes.
// The notifications do nothing, so all changes seen in the tests come from the form itself.
class Panel : public SkinFramePanel {
public:
    GSize getFrameAreaSize() const override { return GSize(320, 240); }
    void maximizeFrame(SkinForm*) override {}
    void restoreFrame(SkinForm*) override {}
    void removeFrame(SkinForm*) override {}
};

class SkinScrollTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { g_skins = new Skins(); }
    static void TearDownTestSuite()
    {
        delete g_skins;
        g_skins = nullptr;
    }
    // Makes no window: each test has its forms as locals, so they are gone before TearDown takes
    // the skin hook away.
    void SetUp() override
    {
        Application->Initialize();
        skinFormEnv().formSkin = skinOf;
    }
    void TearDown() override
    {
        skinFormEnv() = SkinFormEnv();
        Application->ProcessMessages();
    }

    // The content is set last, when size and permission are known, so the bars are decided from
    // the final values. Positions start at 0, and the messages are handled before a test looks at
    // the layout.
    static void showWithBars(SkinForm& f, int width, int height, GSize content)
    {
        f.show();
        f.setBounds(100, 100, width, height);
        f.getHorzScrollBar()->allowed = true;
        f.getVertScrollBar()->allowed = true;
        f.setScroll(content, GPoint(0, 0));
        Application->ProcessMessages();
    }

    // Takes screen coordinates and handles the event before returning, so a test can check its
    // effect on the next line. The growing time keeps the events in order.
    void post(plat::InputEvent::Type type, int x, int y)
    {
        m_time += 10;
        plat::InputEvent e;
        e.type = type;
        e.x = x;
        e.y = y;
        e.time = m_time;
        plat::postInput(e);
        Application->ProcessMessages();
    }
    void moveTo(SkinForm& f, int x, int y) { post(plat::InputEvent::Type::Move, f.getLeft() + x, f.getTop() + y); }
    // Moves first, because a real press also finds the pointer already on the spot. Coordinates
    // count from the window's outer corner.
    void pressAt(SkinForm& f, int x, int y)
    {
        moveTo(f, x, y);
        post(plat::InputEvent::Type::ButtonDown, f.getLeft() + x, f.getTop() + y);
    }
    void releaseAt(SkinForm& f, int x, int y) { post(plat::InputEvent::Type::ButtonUp, f.getLeft() + x, f.getTop() + y); }

    // Reads through the window DC, since the bars and the size box are parts of the frame that a
    // client DC would not reach. The mask leaves just the three colour bytes.
    static COLORREF windowPixel(SkinForm& f, int x, int y)
    {
        const HDC dc = GetWindowDC(f.GetHandle());
        const COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
        ReleaseDC(f.GetHandle(), dc);
        return c;
    }

    uint32_t m_time = 70000;
};

TEST_F(SkinScrollTest, HeldArrowStepsAtThePressThenAfter300AndEvery50WhileUnderThePointer)
{
    ResizeSkinForm f(nullptr);
    showWithBars(f, 200, 150, GSize(1000, 1000));
    NcGcButton* right = f.getRightArrowButton();
    // Stops here if the arrow is hidden, as the press point below would then mean nothing.
    ASSERT_TRUE(right->visible);
    GTimer* repeat = f.getRepeatTimer();
    const int ax = right->x + 3, ay = right->y + 3;
    // One step is 16 thousandths of the content's width, so 1000 wide content moves by 16.
    const int step = 1000 * 16 / 1000;

    pressAt(f, ax, ay);
    EXPECT_EQ(f.getHorzScrollBar()->position, step);
    EXPECT_TRUE(repeat->isRunning());
    EXPECT_EQ(repeat->interval(), 300);
    // Each tick while the arrow is pressed and under the pointer: a step
    // and 50 ms to the next.
    for (int n = 2; n <= 3; ++n) {
        // The tick is run by hand, so the test neither waits nor depends on the clock. The
        // positions go 16, 32, 48.
        repeat->fire();
        EXPECT_EQ(f.getHorzScrollBar()->position, n * step);
        EXPECT_TRUE(repeat->isRunning());
        EXPECT_EQ(repeat->interval(), 50);
    }
    // Off the arrow the tick stops the repeat; back on it, a step at once
    // and the repeat resumes at 50 ms.
    moveTo(f, 60, 60);
    // The mouse button is still down; leaving the arrow only changes its look, and the repeat ends
    // at the next tick.
    EXPECT_EQ(right->state, NcButton::Normal);
    repeat->fire();
    EXPECT_EQ(f.getHorzScrollBar()->position, 3 * step);
    EXPECT_FALSE(repeat->isRunning());
    // Coming back with the mouse button held makes the step at once, from 48 to 64, without a tick
    // in between.
    moveTo(f, ax, ay);
    EXPECT_EQ(right->state, NcButton::Pressed);
    EXPECT_EQ(f.getHorzScrollBar()->position, 4 * step);
    EXPECT_TRUE(repeat->isRunning());
    EXPECT_EQ(repeat->interval(), 50);
    releaseAt(f, ax, ay);
    EXPECT_FALSE(repeat->isRunning());
    // A tick after the release must neither move the bar nor start the repeat again.
    repeat->fire();
    EXPECT_EQ(f.getHorzScrollBar()->position, 4 * step);

    // A press on the track makes one page step and repeats nothing.
    const ScrollBarLayout& l = f.getHorzScrollBar()->layout;
    // Halfway between the thumb's end and the track's end, so the press hits the track and not the
    // thumb or the arrow. The layout is held by reference: after the page step the thumb has
    // moved, and the release below happens at another x, which still ends the drag.
    pressAt(f, (l.thumbEnd + l.trackEnd) / 2, l.rect.top + 5);
    EXPECT_EQ(f.getDragMode(), SkinForm::DragPageRight);
    EXPECT_EQ(f.getHorzScrollBar()->position, 4 * step + f.getClientWidth());
    EXPECT_FALSE(repeat->isRunning());
    releaseAt(f, (l.thumbEnd + l.trackEnd) / 2, l.rect.top + 5);
    EXPECT_EQ(f.getDragMode(), SkinForm::DragNone);
}

TEST_F(SkinScrollTest, ScrollingHookAnsweringTrueStillMovesTheBarsButNotThePixels)
{
    LoggedScroll f;
    showWithBars(f, 200, 150, GSize(600, 400));
    const int thumbBefore = f.getHorzScrollBar()->layout.thumbPos;
    f.keepPixels = true;
    f.scrollBy(40, 25);
    EXPECT_EQ(f.amounts, (std::vector<GPoint>{GPoint(-40, -25)}));
    EXPECT_EQ(f.scrolledCalls, 0);
    EXPECT_EQ(f.getHorzScrollBar()->position, 40);
    EXPECT_EQ(f.getVertScrollBar()->position, 25);
    EXPECT_GT(f.getHorzScrollBar()->layout.thumbPos, thumbBefore);

    // Answering false scrolls the client pixels and leaves the uncovered
    // strip to paint; the amounts are the clamped ones.
    f.keepPixels = false;
    Application->ProcessMessages();
    // Clears what was still waiting to be painted, so the update rectangle read below comes from
    // the scroll alone.
    ValidateRect(f.GetHandle(), nullptr);
    // Only 40 can be taken back from position 40, so the hook sees 40 and not 100.
    f.scrollBy(-100, 0);
    EXPECT_EQ(f.amounts.back(), GPoint(40, 0));
    EXPECT_EQ(f.scrolledCalls, 1);
    EXPECT_EQ(f.getHorzScrollBar()->position, 0);
    RECT update{};
    // Read before any messages are handled, as painting would empty it. The content moved right by
    // 40, which uncovers columns 0 to 40.
    ASSERT_TRUE(GetUpdateRect(f.GetHandle(), &update, FALSE));
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.right, 40);
    // Nothing to move: no hook at all.
    f.scrollBy(-5, -100);
    // The call before still had 25 to take back vertically and reported (0, 25). Now both
    // positions are 0, so this one does not reach the hook and the count stays at three.
    f.scrollBy(-5, 0);
    EXPECT_EQ(f.amounts.size(), 3u);
    EXPECT_EQ(f.amounts.back(), GPoint(0, 25));
}

TEST_F(SkinScrollTest, ExtentAndEnablingOnlyReachBarsTheyMayAndDecideTheBarsAnew)
{
    ResizeSkinForm f(nullptr);
    f.show();
    f.setBounds(100, 100, 200, 150);
    SkinScrollBar* h = f.getHorzScrollBar();
    SkinScrollBar* v = f.getVertScrollBar();
    h->setExtent(900, 50);
    // A bar that is not allowed ignores the call altogether and does not even remember the extent.
    EXPECT_EQ(h->extent, 0);
    EXPECT_FALSE(h->shown);
    // Allowed, the bar takes extent and position; the other keeps its own.
    h->setEnabled(true);
    EXPECT_TRUE(h->allowed);
    h->setExtent(900, 50);
    EXPECT_TRUE(h->shown);
    EXPECT_EQ(h->position, 50);
    // The bottom border of 2 and the bar's 13 make 15.
    EXPECT_EQ(f.getInsetBottom(), 2 + kS);
    h->setExtent(900, 5000);
    // The last position is content minus client width: 900 - 192 = 708, so 5000 is cut down to
    // that.
    EXPECT_EQ(h->position, 900 - (200 - kFw));
    // Content that fits: allowed stays, shown goes; false then changes
    // nothing, as the bar is not shown.
    h->setExtent(100, 0);
    EXPECT_FALSE(h->shown);
    h->setEnabled(false);
    EXPECT_TRUE(h->allowed);
    // The bar was still allowed, so content that is too wide brings it back. Only now, with the
    // bar shown, does switching it off take the permission away.
    h->setExtent(900, 0);
    h->setEnabled(false);
    EXPECT_FALSE(h->allowed);
    EXPECT_FALSE(h->shown);
    EXPECT_EQ(f.getInsetBottom(), 2);
    // None of the calls on the horizontal bar may touch the vertical one.
    EXPECT_FALSE(v->allowed);
}

TEST_F(SkinScrollTest, MaximizedPictureWindowDecidesItsBarsWithoutFrameWidths)
{
    Panel panel;
    PictureFrameSkinForm f(nullptr, &panel);
    // The framed client area is 312 by 216, too small for the content both ways.
    showWithBars(f, 320, 240, GSize(320, 240));
    // Framed, 320 wide content does not fit into 320 - 8.
    EXPECT_TRUE(f.getHorzScrollBar()->shown);
    EXPECT_TRUE(f.getVertScrollBar()->shown);
    // Takes the panel's 320 by 240. Without frame widths the content fits exactly, and a bar
    // appears only from one pixel more.
    f.maximize();
    Application->ProcessMessages();
    EXPECT_EQ(f.getSize(), GSize(320, 240));
    EXPECT_FALSE(f.getHorzScrollBar()->shown);
    EXPECT_FALSE(f.getVertScrollBar()->shown);
    EXPECT_EQ(f.getHorzScrollBar()->position, 0);
    // One column too wide, so the horizontal bar shows and takes 13 of the 240 rows.
    f.setScroll(GSize(321, 100), GPoint(0, 0));
    EXPECT_TRUE(f.getHorzScrollBar()->shown);
    EXPECT_FALSE(f.getVertScrollBar()->shown);
    // Content smaller than its room is centred by a negative position: (100 - 227) / 2 is -63, as
    // the division cuts towards zero.
    EXPECT_EQ(f.getVertScrollBar()->position, (100 - (240 - kS)) / 2);
    // The bar spans the whole width, with no room left for borders: (0, 227, 320, 240).
    EXPECT_EQ(f.getHorzScrollBar()->layout.rect, GRect(0, 240 - kS, 320, 240));
}

TEST_F(SkinScrollTest, ThumbTurnsHotUnderThePointerAndTheSizeBoxIsDrawnForTheFrame)
{
    Panel panel;
    PictureFrameSkinForm f(nullptr, &panel);
    showWithBars(f, 200, 150, GSize(600, 400));
    // The size box is compared with the gripper's active picture below, so the window has to be
    // active.
    f.setActive(true);
    f.repaint();
    const ScrollBarLayout& hl = f.getHorzScrollBar()->layout;
    const ScrollBarLayout& vl = f.getVertScrollBar()->layout;
    moveTo(f, hl.thumbPos + hl.thumbLength / 2, hl.rect.top + 4);
    EXPECT_EQ(f.getHotThumbBar(), f.getHorzScrollBar());
    moveTo(f, vl.rect.left + 4, vl.thumbPos + 3);
    EXPECT_EQ(f.getHotThumbBar(), f.getVertScrollBar());
    moveTo(f, 60, 60);
    EXPECT_EQ(f.getHotThumbBar(), nullptr);

    // The resize gripper at the bars' ends; frameless, the grey square.
    const GBitmap* gripper = g_skins->form->resizeGripper->active;
    // Address of column 6, row 5 in the gripper's picture, four bytes a pixel. The bytes are
    // stored blue first, hence the reversed order in RGB.
    const uint8_t* p = gripper->pixels() + (std::size_t(5) * std::size_t(gripper->getSize().width) + 6) * 4;
    EXPECT_EQ(windowPixel(f, hl.end + 6, vl.end + 5), RGB(p[2], p[1], p[0]));
    f.maximize();
    // 600 by 400 exceeds 320 by 240 both ways, so both bars show and leave a corner between them.
    f.setScroll(GSize(600, 400), GPoint(0, 0));
    f.repaint();
    // The corner starts at (307, 227), so this reads the point (313, 232) inside it.
    EXPECT_EQ(windowPixel(f, 320 - kS + 6, 240 - kS + 5), RGB(228, 228, 228));
}

TEST_F(SkinScrollTest, DraggedThumbShowsPressedAndFollowsThePointerAlongTheTrack)
{
    ResizeSkinForm f(nullptr);
    showWithBars(f, 200, 150, GSize(1000, 300));
    const ScrollBarLayout& l = f.getHorzScrollBar()->layout;
    const int y = l.rect.top + 6;
    // Distance from the thumb's start to the pointer. Adding it to a wanted thumb start gives the
    // pointer position that leads there.
    const int grab = l.thumbLength / 2;
    // A column of the thumb's gradient: normal, then pressed while dragged.
    const GButtonPhases* gradient = g_skins->form->gripperGradient;
    // Colour of the first column in row 6, the same row that y picks within the bar.
    const auto colour = [](const GBitmap* b) {
        const uint8_t* p = b->pixels() + std::size_t(6) * std::size_t(b->getSize().width) * 4;
        return RGB(p[2], p[1], p[0]);
    };
    f.repaint();
    EXPECT_EQ(windowPixel(f, l.grip1End + 1, y), colour(gradient->normal));
    pressAt(f, l.thumbPos + grab, y);
    ASSERT_EQ(f.getDragMode(), SkinForm::DragHorzThumb);
    EXPECT_EQ(windowPixel(f, l.grip1End + 1, y), colour(gradient->pressed));
    // The pixels over which the whole content is spread. With the thumb 40 pixels along, the
    // position is 1000 * 40 / run, rounded down; a run of 160, for instance, would give 250.
    const int run = l.trackEnd - l.trackStart - l.thumbEnlargement;
    moveTo(f, l.trackStart + 40 + grab, y);
    EXPECT_EQ(f.getHorzScrollBar()->position, 1000 * 40 / run);
    // Past the end of the track: the last position, content minus client.
    moveTo(f, l.trackEnd + 300, y);
    EXPECT_EQ(f.getHorzScrollBar()->position, 1000 - f.getClientWidth());
    releaseAt(f, l.trackEnd + 300, y);
    EXPECT_EQ(f.getDragMode(), SkinForm::DragNone);
    // The layout is a live reference, so this reads the thumb at its new place. It looks normal
    // again because the pointer was released far beyond it.
    EXPECT_EQ(windowPixel(f, l.grip1End + 1, y), colour(gradient->normal));
}

TEST_F(SkinScrollTest, ResizeByThePlatformDecidesTheBarsForTheNewSize)
{
    ResizeSkinForm f(nullptr);
    showWithBars(f, 200, 150, GSize(300, 100));
    EXPECT_TRUE(f.getHorzScrollBar()->shown);
    // Goes round the form's own setBounds, so the form learns its new size only from the platform.
    // 308 wide leaves 300 for the client, exactly the content's width.
    SetWindowPos(f.GetHandle(), 0, 0, 0, 300 + kFw, 150, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Application->ProcessMessages();
    EXPECT_FALSE(f.getHorzScrollBar()->shown);
    EXPECT_EQ(f.getHorzScrollBar()->position, 0);
    EXPECT_EQ(f.getInsetBottom(), 2);
    RECT client{};
    ::GetClientRect(f.GetHandle(), &client);
    // With the bar gone the client area has its 13 rows back: 150 - 24 = 126.
    EXPECT_EQ(client.bottom, 150 - kFh);
}

}  // namespace
