// The frame panel and the picture windows as the main window relies on them:
// activation order and the hand-over when a window closes, closing all with
// one refusal, maximising together, and the picture window's zoom, caption
// and pending update rectangle; the splash form and the news-feed component.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Config.h"
#include "GModule.h"
#include "NervDlg.h"
#include "NewsFeed.h"
#include "PicFrame.h"
#include "PlatPaint.h"
#include "PlatResource.h"
#include "Picture.h"
#include "PictureFramePanel.h"
#include "VclApplication.h"
#include "VclForm.h"

namespace {

// The main window as the panel and its windows see it.
class Host : public PictureFrameHost {
public:
    void setFramesMaximized(bool on) override { maximized = on; }
    // The question is logged before the answer is given, so a refused window shows up in asked
    // too. With refused empty, every window may close.
    bool canClosePicture(TPicFrame* frame) override
    {
        asked.push_back(frame);
        return refused.count(frame) == 0;
    }

    bool maximized = false;
    std::set<TPicFrame*> refused;
    std::vector<TPicFrame*> asked;
};

// Appends each activated window to a log owned by the fixture. Equality is identity, so two of
// these objects never compare equal even when they share a log.
struct Activations : CbPicFrame {
    explicit Activations(std::vector<TPicFrame*>& log) : log(log) {}
    void invoke(TPicFrame* frame) override { log.push_back(frame); }
    bool equals(const CbPicFrame* other) const override { return other == this; }
    std::vector<TPicFrame*>& log;
};

// Gives each test an 800 x 600 panel on a borderless form. The panel is given the address of host,
// so host is declared before it and outlives it. The host and the activations log are plain
// members that SetUp and TearDown do not reset.
class ShellParts : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 800, 600);
        form->Show();
        panel = std::make_unique<GcPictureFramePanel>(nullptr, &host);
        panel->setBounds(0, 0, 800, 600);
        panel->setNativeParent(form.get());
        panel->setActivationCallback(new Activations(activations));
        Application->ProcessMessages();
    }
    void TearDown() override
    {
        // This has to be a copy: removeFrame changes the panel's own list, which would upset a
        // loop running over it directly.
        const FrameVector open = panel->frames();
        for (TPicFrame* frame : open) {
            panel->removeFrame(frame);
            delete frame;
        }
        // Closed windows free themselves from the queue.
        Application->ProcessMessages();
        // Teardown runs from the inside out: the panel is detached from the form and destroyed
        // while the form still exists, and the form goes last.
        panel->setNativeParent(nullptr);
        panel.reset();
        form.reset();
    }

    // Puts a new picture window through the same steps each time and returns once the queued
    // messages are handled. The tests rely on the newest window being the active one by then. The
    // pointer is good only until the window closes, because a closed window frees itself from the
    // queue.
    TPicFrame* add(const char* name, GSize size = GSize(1, 1))
    {
        auto* picture = new GH::Picture(size);
        picture->setFileName(GFileName(name));
        auto* frame = new TPicFrame(nullptr, picture, panel.get());
        panel->addFrame(frame);
        frame->show();
        Application->ProcessMessages();
        return frame;
    }

    // The names of the windows, in the order given.
    static std::string names(const FrameVector& frames)
    {
        // The comma is written only once the text holds something, so three windows give "A,B,C"
        // and an empty list gives "".
        std::string text;
        for (const TPicFrame* f : frames)
            text += (text.empty() ? "" : ",") + std::string(f->getPicture()->title().c_str());
        return text;
    }
    std::string order() const { return names(panel->activationOrder()); }
    std::string frames() const { return names(panel->frames()); }
    // An empty string stands for no active window, which saves the callers a null check.
    std::string active() const
    {
        return panel->activeFrame() ? std::string(panel->activeFrame()->getPicture()->title().c_str()) : "";
    }

    Host host;
    std::vector<TPicFrame*> activations;
    std::unique_ptr<TForm> form;
    std::unique_ptr<GcPictureFramePanel> panel;
};

TEST_F(ShellParts, ActivationOrderPutsTheMostRecentFirstAndTellsTheCallbackOnce)
{
    TPicFrame* a = add("A");
    TPicFrame* b = add("B");
    TPicFrame* c = add("C");
    EXPECT_EQ(frames(), "A,B,C");
    EXPECT_EQ(order(), "C,B,A");
    EXPECT_EQ(active(), "C");
    EXPECT_EQ(panel->frameCount(), 3);

    // A moves from the end of C,B,A to the front and the others keep their relative order, giving
    // A,C,B. The list from frames() stays in the order of adding.
    panel->activate(a);
    EXPECT_EQ(order(), "A,C,B");
    EXPECT_EQ(frames(), "A,B,C");
    EXPECT_TRUE(a->isActive());
    EXPECT_FALSE(c->isActive());
    EXPECT_FALSE(b->isActive());
    // Activating the active window again changes nothing and tells nobody.
    panel->activate(a);
    // Three entries come from adding the windows and one from the first activate(a); the repeated
    // call has added none.
    EXPECT_EQ(activations, (std::vector<TPicFrame*>{a, b, c, a}));

    // A window activated by itself (a click) goes through the panel too.
    b->setActive(true);
    // B is taken out of A,C,B and put in front, the same result as a call to panel->activate(b).
    EXPECT_EQ(order(), "B,A,C");
    EXPECT_EQ(panel->activeFrame(), b);
    EXPECT_FALSE(a->isActive());
    EXPECT_EQ(activations.back(), b);
}

TEST_F(ShellParts, FindFrameGivesTheWindowOfThePictureOrNone)
{
    TPicFrame* a = add("A");
    TPicFrame* b = add("B");
    EXPECT_EQ(panel->findFrame(a->getPicture()), a);
    EXPECT_EQ(panel->findFrame(b->getPicture()), b);
    // Has the same size as the pictures in the windows but belongs to none of them, so a lookup
    // that compared sizes would be caught here.
    GH::Picture other(GSize(1, 1));
    EXPECT_EQ(panel->findFrame(&other), nullptr);
}

// Closes one of four windows from different places in the activation order. For the third case,
// adding gives D,C,B,A, activating B gives B,D,C,A, and closing A leaves B,D,C with B still
// active. In the fourth, activating A gives A,D,C,B, and closing it hands over to D.
TEST_F(ShellParts, ClosingHandsOverToThePreviouslyActiveWindowOnlyForTheActiveOne)
{
    struct Case {
        const char* activateFirst;  // made active after A, B, C, D were added
        const char* close;
        const char* order;
        const char* active;
    };
    // D, C, B, A was the order before each activation.
    const Case cases[] = {
        {"D", "D", "C,B,A", "C"},  // the active window: the previous one takes over
        {"D", "C", "D,B,A", "D"},  // the second entry: the active one stays
        {"B", "A", "B,D,C", "B"},  // the last entry
        {"A", "A", "D,C,B", "D"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("activate ") + k.activateFirst + ", close " + k.close);
        std::vector<TPicFrame*> made = {add("A"), add("B"), add("C"), add("D")};
        // The letter gives the index in order of adding, for example 'C' - 'A' = 2. The names in
        // the table must therefore stay within A to D.
        panel->activate(made[std::size_t(k.activateFirst[0] - 'A')]);
        TPicFrame* closing = made[std::size_t(k.close[0] - 'A')];
        EXPECT_TRUE(closing->requestClose());
        // The closed window is freed while the queue runs, so closing must not be used after this
        // line.
        Application->ProcessMessages();
        EXPECT_EQ(order(), k.order);
        EXPECT_EQ(active(), k.active);
        // The panel's record and the window's own flag are separate answers, and both must agree
        // after the hand-over.
        EXPECT_TRUE(panel->activeFrame() && panel->activeFrame()->isActive());
        EXPECT_EQ(panel->frameCount(), 3);
        // The next case needs an empty panel, so the fixture is rebuilt by hand. Ending on SetUp
        // leaves something for the framework's own TearDown after the test. The activations log
        // keeps pointers to windows already deleted, so it must not be followed here.
        TearDown();
        SetUp();
    }
}

TEST_F(ShellParts, ClosingTheLastWindowLeavesNoneActiveAndNothingMaximized)
{
    TPicFrame* a = add("A");
    a->setWindowState(SkinForm::StateMaximized);
    EXPECT_TRUE(host.maximized);
    EXPECT_TRUE(a->requestClose());
    Application->ProcessMessages();
    EXPECT_EQ(panel->frameCount(), 0);
    EXPECT_EQ(panel->activeFrame(), nullptr);
    // The maximised state was reported through the only window, so the host has to be told that it
    // ended when that window goes.
    EXPECT_FALSE(host.maximized);
}

TEST_F(ShellParts, CanCloseAllStopsAtTheFirstRefusal)
{
    TPicFrame* a = add("A");
    TPicFrame* b = add("B");
    TPicFrame* c = add("C");
    TPicFrame* d = add("D");
    panel->activate(b);  // order B, D, C, A
    host.refused.insert(c);
    // Windows are asked in activation order and closed as they agree, so a refusal does not bring
    // back those already gone.
    EXPECT_FALSE(panel->canCloseAll());
    Application->ProcessMessages();
    // B and D were asked and closed, C refused, A was not asked.
    EXPECT_EQ(host.asked, (std::vector<TPicFrame*>{b, d, c}));
    EXPECT_EQ(frames(), "A,C");
    EXPECT_EQ(order(), "C,A");
    // The active role passed from B to D and then to C as each closed, and stayed with C when it
    // refused.
    EXPECT_EQ(active(), "C");

    host.refused.clear();
    // The log still holds the pointers of B and D, which are closed by now. Emptying it also lets
    // the second round be compared on its own.
    host.asked.clear();
    EXPECT_TRUE(panel->canCloseAll());
    Application->ProcessMessages();
    EXPECT_EQ(host.asked, (std::vector<TPicFrame*>{c, a}));
    EXPECT_EQ(panel->frameCount(), 0);
    EXPECT_EQ(panel->activeFrame(), nullptr);
}

TEST_F(ShellParts, MaximizingOneMaximizesAllAndRestoringOneRestoresAll)
{
    TPicFrame* a = add("A");
    TPicFrame* b = add("B");
    TPicFrame* c = add("C");
    // A and B get different bounds, so a mix-up between the saved ones would show after restoring.
    a->setBounds(10, 20, 200, 150);
    b->setBounds(30, 40, 250, 140);
    b->setWindowState(SkinForm::StateMaximized);
    EXPECT_TRUE(host.maximized);
    for (TPicFrame* f : {a, b, c}) {
        EXPECT_TRUE(f->isMaximized());
        EXPECT_EQ(f->getSize(), GSize(800, 600));
    }
    // Restoring goes through C although B was the one maximised: any window of the group can end
    // the shared state.
    c->setWindowState(SkinForm::StateNormal);
    EXPECT_FALSE(host.maximized);
    for (TPicFrame* f : {a, b, c})
        EXPECT_FALSE(f->isMaximized());
    // Each window gets back the bounds it had.
    EXPECT_EQ(a->getPosition(), GPoint(10, 20));
    EXPECT_EQ(a->getSize(), GSize(200, 150));
    EXPECT_EQ(b->getPosition(), GPoint(30, 40));
    EXPECT_EQ(b->getSize(), GSize(250, 140));
}

TEST_F(ShellParts, ZoomTextsAndCaption)
{
    TPicFrame* f = add("Bild.jpg", GSize(640, 480));
    // The gap before 100% is two spaces: one belongs to the caption, the other pads the zoom text.
    EXPECT_EQ(std::string(f->getCaption().c_str()), "Bild.jpg, [640x480]  100%");
    const struct {
        // The zoom is a factor, so 0.5 reads as 50%. The expected texts show four digits: two
        // decimals below 100%, one from there up to 1000%, none above. The whole factors 1 and 2
        // drop the decimals and are padded with a space instead.
        double zoom;
        const char* text;
    } cases[] = {{1.0, " 100%"}, {0.5, "50.00%"}, {1.3, "130.0%"}, {12.5, "1250%"}, {2.0, " 200%"},
                 {0.333, "33.30%"}, {9.99, "999.0%"}, {10.0, "1000%"}, {20.0, "2000%"},
                 // Clamped into 0.1 .. 20.0.
                 {25.0, "2000%"}, {0.05, "10.00%"}, {0.0, "10.00%"}, {-3.0, "10.00%"}};
    for (const auto& k : cases) {
        f->setZoomKeepCentre(k.zoom, false);
        EXPECT_EQ(std::string(f->zoomText().c_str()), k.text) << k.zoom;
        EXPECT_EQ(std::string(f->getCaption().c_str()), std::string("Bild.jpg, [640x480] ") + k.text) << k.zoom;
    }
}

TEST_F(ShellParts, ZoomCallsTheListenersEvenWhenUnchangedAndFitsTheWindowOnlyWhenAsked)
{
    int calls = 0;
    struct Count : CbPicFrame {
        explicit Count(int& n) : n(n) {}
        void invoke(TPicFrame*) override { ++n; }
        bool equals(const CbPicFrame* other) const override { return other == this; }
        int& n;
    };
    TPicFrame* f = add("P", GSize(100, 80));
    // The listener is added after the window is set up, so the count starts at zero whatever
    // adding the window sent out.
    f->addListener(new Count(calls));
    f->setBounds(10, 10, 300, 200);
    f->setZoomKeepCentre(1.0, false);
    f->setZoomKeepCentre(1.0, false);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(f->getSize(), GSize(300, 200));

    // The frame around the client area is measured rather than assumed, so the expected size holds
    // for any skin dimensions.
    const int ncw = f->getNonClientWidth(false), nch = f->getNonClientHeight(false);
    f->setZoomKeepCentre(2.0, true);
    // The 100 x 80 picture at factor 2 needs 200 x 160, plus the frame on each axis.
    EXPECT_EQ(f->getSize(), GSize(200 + ncw, 160 + nch));
    // Cut at the panel's right and bottom edge.
    f->setBounds(600, 400, 150, 150);
    f->setZoomKeepCentre(3.0, true);
    // At factor 3 the picture alone needs 300 x 240, but from (600, 400) the 800 x 600 panel has
    // only 200 left in each direction.
    EXPECT_EQ(f->getSize(), GSize(200, 200));
    // A maximised window keeps its size.
    f->setWindowState(SkinForm::StateMaximized);
    f->setZoomKeepCentre(0.5, true);
    EXPECT_EQ(f->getSize(), GSize(800, 600));
    // One call for each of the five zoom settings; moving and maximising the window added none.
    EXPECT_EQ(calls, 5);
    // Half of 100 x 80: the centre is given in picture pixels, so the zoom factor does not scale
    // it.
    EXPECT_EQ(f->getCentre(), GPoint(50, 40));
}

TEST_F(ShellParts, PendingUpdateIsClippedToTheWindowAndClearedByUpdateNow)
{
    TPicFrame* f = add("P", GSize(10, 10));
    f->setBounds(0, 0, 200, 140);
    f->invalidate(GRect(150, 50, 400, 300));
    // Right is cut from 400 to 200 and bottom from 300 to 140, the window's own limits.
    EXPECT_EQ(f->pendingUpdate(), GRect(150, 50, 200, 140));
    f->invalidate(GRect(300, 300, 400, 400));
    // The second rectangle lies wholly outside the window, so clipping leaves nothing to add.
    EXPECT_EQ(f->pendingUpdate(), GRect(150, 50, 200, 140));
    f->invalidate(GRect(10, 10, 20, 20));
    // The pending area is a single bounding rectangle: the smaller left and top are joined with
    // the larger right and bottom. It therefore also covers ground between the two parts that was
    // never invalidated.
    EXPECT_EQ(f->pendingUpdate(), GRect(10, 10, 200, 140));
    f->updateNow();
    EXPECT_TRUE(f->pendingUpdate().isEmpty());
    f->invalidateAll();
    EXPECT_EQ(f->pendingUpdate(), GRect(0, 0, 200, 140));
}

// The colour a window's device context shows at a point, 0x00BBGGRR.
COLORREF pixelAt(HWND window, int x, int y)
{
    const HDC dc = GetDC(window);
    // The mask keeps the three colour bytes. A failed read, CLR_INVALID, comes out as 0xFFFFFF.
    const COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
    ReleaseDC(window, dc);
    return c;
}

TEST_F(ShellParts, PanelAndWindowPaintInTheirConfiguredColours)
{
    TPicFrame* f = add("P", GSize(10, 10));
    f->setBounds(0, 0, 200, 150);
    // The base class is named because TPicFrame has an invalidate of its own that takes a
    // rectangle.
    f->SkinForm::invalidate();
    panel->repaint();
    Application->ProcessMessages();
    // The point (600, 400) lies well outside the 200 x 150 window, so the bare panel shows there.
    EXPECT_EQ(pixelAt(panel->getNativeWindow()->GetHandle(), 600, 400), theConfig.framePanelColor.getColorRef());
    EXPECT_EQ(pixelAt(f->GetHandle(), f->getClientWidth() / 2, f->getClientHeight() / 2),
              theConfig.surroundColor.getColorRef());
}

TEST(ShellPartsForms, SplashFormFollowsItsResourceAndHidesTheHostPanel)
{
    // The splash bitmap comes from the program's resources.
    initAppModule(plat::programInstance());
    Application->Initialize();
    TNervDialog splash(nullptr);
    EXPECT_EQ(splash.GetBorderStyle(), bsNone);
    EXPECT_TRUE(splash.GetBorderIcons() == TBorderIcons());
    EXPECT_EQ(splash.GetBorderWidth(), 1);
    EXPECT_EQ(splash.GetColor(), clWhite);
    EXPECT_EQ(splash.GetFormStyle(), fsStayOnTop);
    // Centred on the screen, not on the work area above the task strip.
    EXPECT_EQ(splash.GetLeft(), (Screen->GetWidth() - splash.GetWidth()) / 2);
    EXPECT_EQ(splash.GetTop(), (Screen->GetHeight() - splash.GetHeight()) / 2);
    splash.Show();
    // Checked again because showing the form must not move it.
    EXPECT_EQ(splash.GetTop(), (Screen->GetHeight() - splash.GetHeight()) / 2);
    // Guards the test's own premise: if the work area were as high as the screen, the two ways of
    // centring could not be told apart by the top position.
    EXPECT_NE(Screen->GetHeight(), Screen->GetWorkAreaRect().Height());
    EXPECT_FALSE(splash.GetScaled());
    // ASSERT rather than EXPECT, since the next lines follow the pointer and the test must stop if
    // it is null.
    ASSERT_NE(splash.hostPanel, nullptr);
    EXPECT_FALSE(splash.hostPanel->GetVisible());
    EXPECT_EQ(splash.hostPanel->GetParent(), &splash);
    ASSERT_NE(splash.image, nullptr);
}

TEST(ShellPartsForms, NewsFeedHasItsFixedSizeAndWithoutTheLibraryNoStates)
{
    Application->Initialize();
    GcNFC feed(nullptr, "http://feed", "2026-01-01", "/foto/gm/std", nullptr);
    EXPECT_EQ(feed.getPreferredSize(), GSize(86, 17));
    EXPECT_FALSE(feed.start("1,2;3,4"));
    EXPECT_EQ(std::string(feed.getItemStates().c_str()), "");  // nothing without a feed
    // The channel is the fourth constructor argument and stays readable although start returned
    // false.
    EXPECT_EQ(std::string(feed.channel().c_str()), "/foto/gm/std");
}

}  // namespace
