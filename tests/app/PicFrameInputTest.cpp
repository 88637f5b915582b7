// The picture window's input through the platform's input path: what the
// tool in charge is told, with the window point and its picture point; the
// drag threshold, the double click, the ignored presses, the capture, the
// scrolling near the border and the spraying brush's repeat on fake ticks
// and a fake clock, the space bar's hand, the wheel, the keypad's status
// text, the context menu, the rename and the drops.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BrushModel.h"
#include "Core.h"
#include "GModule.h"
#include "GTimer.h"
#include "GcButton.h"
#include "Layer.h"
#include "LoaderSrv.h"
#include "PicFrame.h"
#include "Picture.h"
#include "PictureFramePanel.h"
#include "PlatInput.h"
#include "PlatModal.h"
#include "PlatSystem.h"
#include "SkinForm.h"
#include "SkinFormEnv.h"
#include "SkinSrv.h"
#include "TEditDlg.h"
#include "ToolModeSrv.h"
#include "ToolModes.h"
#include "VclApplication.h"
#include "VclForm.h"
#include "VclMenu.h"
#include "VclStdCtrls.h"
#include "ViewTestSupport.h"

namespace {

// Gives "x,y" without a space. The recorder, the host's drops and the expected lines all build
// their text here, so comparing two strings compares the points exactly.
std::string pointText(const GPoint& p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// What the recording tool does; set before the tool service is made.
struct ToolSetup {
    // The three flags are read anew at each question to the tool, while spray below is read once,
    // when the tool is constructed.
    bool threshold = false;
    bool capture = false;
    bool autoScroll = false;
    // Zero and above make a brush with that spray value. Zero is therefore not the same as no
    // brush: the tool then has a brush and starts the repeat timer, but nothing is expected to
    // repeat.
    int spray = -1;  // no brush
};
// Shared by the tests because the tool factories take no arguments. open() fills it before it
// makes the tool service, and TearDown puts the defaults back so that no test inherits another's
// tool.
ToolSetup g_setup;
// One line per call, in the order the calls came. SetUp and open() empty it, and the tests clear
// it again just before the input they want to judge.
std::vector<std::string> g_calls;

// The current tool of the tests: it writes down every call.
class RecordingTool : public ToolMode {
public:
    // The brush is settled here for the tool's whole life. With a negative spray brush() has
    // nothing to give, and mouseDown and mouseUp leave the repeat timer alone.
    RecordingTool() : ToolMode(g_setup.spray >= 0 ? makeBrush(g_setup.spray) : nullptr) {}
    // Matches the key under which recordingTools() lists this class, the same one that open()
    // makes current.
    ToolModeID id() const override { return ToolPaintBrush; }
    uint8_t category() const override { return ToolCategoryPainting; }
    GString name() const override { return "Recorder"; }
    bool usesDragThreshold() const override { return g_setup.threshold; }
    bool capturesMouse() const override { return g_setup.capture; }
    // The argument narrows the flag: even with autoScroll set, the answer is no unless left is
    // true.
    bool autoScrolls(bool left) const override { return g_setup.autoScroll && left; }

    // The button and the shift state are noted as plain numbers. The tests expect button=0 shift=8
    // for a left press and button=1 shift=16 for a right one.
    void mouseDown(TPicFrame* w, const GPoint& p, const GPoint& q, uint8_t shift, int button) override
    {
        note("mouseDown " + pointText(p) + " " + pointText(q) + " button=" + std::to_string(button) +
             " shift=" + std::to_string(shift));
        // The tool itself switches the repeat on, and mouseUp switches it off again. The spraying
        // test relies on this pair when it checks that the timer runs after the press and stands
        // still after the release.
        if (brush())
            w->enableBrushRepeat(true);
    }
    void mouseMove(TPicFrame*, const GPoint& p, const GPoint& q, uint8_t) override
    {
        note("mouseMove " + pointText(p) + " " + pointText(q));
    }
    void mouseUp(TPicFrame* w, const GPoint& p, const GPoint& q, uint8_t, int button) override
    {
        note("mouseUp " + pointText(p) + " " + pointText(q) + " button=" + std::to_string(button));
        if (brush())
            w->enableBrushRepeat(false);
    }
    void doubleClick(TPicFrame*, const GPoint& p, const GPoint& q) override
    {
        note("doubleClick " + pointText(p) + " " + pointText(q));
    }
    bool keyDown(TPicFrame*, const FormKeyEvent& e) override
    {
        // Keys are noted by their decimal virtual key code, so VK_ADD is looked up as "keyDown
        // 107".
        note("keyDown " + std::to_string(e.keyCode));
        return false;
    }
    bool keyUp(TPicFrame*, const FormKeyEvent& e) override
    {
        note("keyUp " + std::to_string(e.keyCode));
        return false;
    }

private:
    static void note(const std::string& line) { g_calls.push_back(line); }
    // Builds the smallest brush there can be, a one by one tip of full value, so that spray is the
    // one setting that differs between the tests.
    static GH::Brush* makeBrush(int spray)
    {
        GH::BrushParams params;
        params.storedTipSize = 1;
        params.maskSize = 1;
        params.size = 1;
        params.spray = spray;
        const uint8_t tip = 255;
        return new GH::Brush(params, &tip, "Spray");
    }
};

// Hands out a list that lives as long as the program. ToolHand has to be in it because the space
// bar test expects a tool with that id as the override, and ToolPaintBrush leads to the recorder
// instead of a real brush tool.
const std::vector<ToolModeSrv::Factory>& recordingTools()
{
    static const std::vector<ToolModeSrv::Factory> tools = {
        {ToolDeformation, [] { return static_cast<ToolMode*>(new DeformationToolMode); }},
        {ToolHand, [] { return static_cast<ToolMode*>(new HandToolMode); }},
        {ToolPaintBrush, [] { return static_cast<ToolMode*>(new RecordingTool); }},
    };
    return tools;
}

// The main window as the picture window sees it.
class RecordingHost : public PictureFrameHost {
public:
    void setFramesMaximized(bool) override {}
    bool canClosePicture(TPicFrame*) override { return true; }
    // The command is kept as its name, which makes a failed comparison readable.
    void frameCommand(TPicFrame*, FrameCommand command) override { commands.push_back(frameCommandName(command)); }
    // Notes "format bytes x,y". The text is built from the given size and not up to a terminating
    // zero, so a wrong size shows up in the comparison.
    void dropOnFrame(TPicFrame*, int format, const void* data, std::size_t size, const GPoint& point) override
    {
        drops.push_back(std::to_string(format) + " " + std::string(static_cast<const char*>(data), size) + " " +
                        pointText(point));
    }
    void showStatusText(const GString& text) override { status = text.c_str(); }

    std::vector<std::string> commands;
    std::vector<std::string> drops;
    std::string status;
};

// The skins of the picture windows and the dialogs: without one a skinned
// form hears no keys.
SkinSrv* g_skins = nullptr;

// The time in milliseconds that fakeClock() returns. It stands still until the spraying test moves
// it, which makes the number of repeats exact.
uint64_t g_now = 0;
// A plain function reading a global, since setInputClock() is given a function's address.
uint64_t fakeClock()
{
    return g_now;
}

using T = plat::InputEvent::Type;

// SetUp builds what is alike for all tests: skins, views, a form and the panel in it. The tool
// setup differs, so the core and the picture window come later, from open(). A test calls open()
// once, or pairs each further call with closeWindow().
class PicFrameInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        initAppModule(plat::programInstance());
        Application->Initialize();
        skins = std::make_unique<SkinSrv>(GH_APP_FOLDER, loader);
        g_skins = skins.get();
        // Slot 2 gets the skin of the picture windows, any other slot the dialogs' skin. The
        // function looks g_skins up at each call, so the pointer must stay valid as long as this
        // function is installed.
        skinFormEnv().formSkin = [](int slot) { return slot == 2 ? g_skins->picWinSkin : g_skins->dialogSkin; };
        views = std::make_unique<viewtest::ScopedPictureViews>();
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        // Larger than the panel below. That leaves a strip at the right and the bottom where a
        // point such as (900, 700) lies on the form but on no picture window.
        form->SetBounds(0, 0, 1000, 800);
        form->Show();
        panel = std::make_unique<GcPictureFramePanel>(nullptr, &host);
        panel->setBounds(0, 0, 800, 600);
        panel->setNativeParent(form.get());
        Application->ProcessMessages();
    }
    void TearDown() override
    {
        // Null when the test never opened a window or has already used closeWindow(). The core is
        // checked below for the same reason.
        if (frame) {
            // Taken out of the panel first, so that the panel never lists a deleted window.
            panel->removeFrame(frame);
            delete frame;
        }
        Application->ProcessMessages();
        // The buttons and keys go up, so the next test starts without them.
        post(T::ButtonUp, GPoint(900, 700), 1);
        post(T::ButtonUp, GPoint(900, 700), 3);
        Application->ProcessMessages();
        // Detached while the form still exists; the panel goes next and the form after it.
        panel->setNativeParent(nullptr);
        panel.reset();
        form.reset();
        if (core) {
            // open() made the service with new, so it is deleted here, and the pointer is cleared
            // before the core goes. theCore is cleared too, so nothing can reach the freed core
            // through it.
            delete core->toolModeSrv;
            core->toolModeSrv = nullptr;
            theCore = nullptr;
            core.reset();
        }
        views.reset();
        // Uninstalled before g_skins is cleared and the skins are freed, because the function
        // reads through that pointer.
        skinFormEnv().formSkin = nullptr;
        g_skins = nullptr;
        skins.reset();
        // The clock setting belongs to the class and not to one window. Without this the fake
        // clock of the spraying test would stay in force for the tests after it.
        TPicFrame::setInputClock(nullptr);
        g_setup = ToolSetup();
    }

    // A 400 x 300 picture at zoom 2 in a 300 x 250 window, scrolled to
    // (100, 60), with the recording tool current.
    // The window and the core open() made go, for a loop that opens again.
    void closeWindow()
    {
        panel->removeFrame(frame);
        delete frame;
        // Tells TearDown that there is no window left to delete.
        frame = nullptr;
        delete core->toolModeSrv;
        core->toolModeSrv = nullptr;
        theCore = nullptr;
        core.reset();
    }
    // The counterpart of closeWindow(). It overwrites frame and core, so calling it twice without
    // closing in between would lose the first window.
    void open(const ToolSetup& setup)
    {
        // Has to come before the tool service is made, since the recorder's constructor reads
        // spray from it.
        g_setup = setup;
        core = std::make_unique<Core>();
        core->toolModeSrv = new ToolModeSrv(recordingTools());
        core->toolModeSrv->setCurrent(ToolPaintBrush);
        core->adaptWindowSize.setValue(false);
        theCore = core.get();
        auto* picture = new GH::Picture(GSize(400, 300));
        frame = new TPicFrame(nullptr, picture, panel.get());
        panel->addFrame(frame);
        frame->setBounds(0, 0, 300, 250);
        frame->show();
        frame->registerDrop();
        frame->setZoom(2.0, GPoint(0, 0), false);
        // From here on a window point maps to (point + scroll) / 2, rounded toward zero: (100,
        // 100) becomes (100, 80). The zoomed picture measures 800 x 600, so there is room to
        // scroll both ways.
        frame->scrollTo(GPoint(100, 60));
        Application->ProcessMessages();
        // Making, zooming and scrolling the window may already have told the tool something. The
        // tests should see their own input alone.
        g_calls.clear();
    }

    // Input at a client point of the window; the events are far apart in
    // time unless gap says otherwise.
    void post(T type, const GPoint& screen, int button = 1, uint32_t gap = 600, int wheel = 0, UINT vk = 0)
    {
        plat::InputEvent e;
        e.type = type;
        e.x = screen.x;
        e.y = screen.y;
        e.button = button;
        e.wheelDelta = wheel;
        e.vk = vk;
        // The stamp grows with each event and never repeats. The default step of 600 lies above
        // the usual Windows double click time of 500 ms, so presses at one spot stay single
        // clicks.
        e.time = (time += gap);
        plat::postInput(e);
    }
    void at(T type, const GPoint& client, int button = 1, uint32_t gap = 600)
    {
        post(type, frame->clientToScreen(client), button, gap);
        Application->ProcessMessages();
    }
    // The event carries no useful position: keys go to the window with the focus, so a test calls
    // SetFocus() on the picture window first.
    void key(T type, UINT vk)
    {
        post(type, GPoint(), 1, 600, 0, vk);
        Application->ProcessMessages();
    }
    // Builds the line the recorder should have written, using the window's scroll and zoom at this
    // moment, so call it after any scrolling or zooming. Right after open(), call("mouseMove",
    // GPoint(45, 40)) gives "mouseMove 45,40 72,50".
    std::string call(const char* what, const GPoint& p)
    {
        return std::string(what) + " " + pointText(p) + " " + pointText(frame->clientToPicture(p));
    }
    // Compares the beginnings of the lines. "mouseMove" counts all moves, while a longer prefix
    // with the point in it counts the moves at that point.
    int count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& c : g_calls)
            n += c.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }

    RecordingHost host;
    LoaderSrv loader;
    std::unique_ptr<SkinSrv> skins;
    std::unique_ptr<viewtest::ScopedPictureViews> views;
    std::unique_ptr<TForm> form;
    std::unique_ptr<GcPictureFramePanel> panel;
    std::unique_ptr<Core> core;
    // Belongs to the fixture between open() and closeWindow() or TearDown, and is null otherwise.
    TPicFrame* frame = nullptr;
    uint32_t time = 100000;
};

// The silent offsets run from -4 to 3 on either axis, so after a press at x = 100 the positions 96
// to 103 report no move and 95 and 104 do. The square is not symmetric, which is why the table
// tests each side separately.
TEST_F(PicFrameInput, TheDragThresholdHoldsMovesInsideItsSquare)
{
    ToolSetup setup;
    setup.threshold = true;
    open(setup);
    const GPoint press(100, 100);
    const struct {
        int dx, dy;
        bool passes;
    } cases[] = {{3, 0, false}, {4, 0, true}, {-4, 0, false}, {-5, 0, true},
                 {0, 3, false}, {0, 4, true}, {0, -4, false}, {0, -5, true}};
    for (const auto& c : cases) {
        at(T::Move, press);
        at(T::ButtonDown, press);
        // back() on an empty list is undefined, so the test stops here if the press was not heard.
        ASSERT_FALSE(g_calls.empty());
        EXPECT_EQ(g_calls.back(), call("mouseDown", press) + " button=0 shift=8") << c.dx << "," << c.dy;
        g_calls.clear();
        const GPoint to(press.x + c.dx, press.y + c.dy);
        at(T::Move, to);
        EXPECT_EQ(count("mouseMove"), c.passes ? 1 : 0) << c.dx << "," << c.dy;
        if (c.passes) {
            EXPECT_EQ(g_calls.back(), call("mouseMove", to));
        }
        at(T::ButtonUp, to);
        // The threshold holds back moves, not the release: for the offset (3, 0) the tool hears
        // nothing of the move but still gets mouseUp at (103, 100).
        EXPECT_EQ(g_calls.back(), call("mouseUp", to) + " button=0");
        g_calls.clear();
    }
    // Without a pressed button every move passes.
    at(T::Move, GPoint(101, 100));
    EXPECT_EQ(g_calls, std::vector<std::string>{call("mouseMove", GPoint(101, 100))});
}

// The second press comes 40 ms after the first and arrives as doubleClick instead of mouseDown.
// Four events therefore leave three lines, with no mouseUp for the last one.
TEST_F(PicFrameInput, ADoubleClickSwallowsTheReleaseAfterIt)
{
    open(ToolSetup());
    const GPoint p(50, 40);
    at(T::Move, p);
    g_calls.clear();
    at(T::ButtonDown, p, 1, 600);
    at(T::ButtonUp, p, 1, 20);
    at(T::ButtonDown, p, 1, 20);
    at(T::ButtonUp, p, 1, 20);
    const std::vector<std::string> want = {call("mouseDown", p) + " button=0 shift=8", call("mouseUp", p) + " button=0",
                                           call("doubleClick", p)};
    EXPECT_EQ(g_calls, want);
    // The next click is a plain one again.
    g_calls.clear();
    // The long pause keeps this press from pairing with the ones before it.
    at(T::ButtonDown, p, 1, 2000);
    at(T::ButtonUp, p, 1, 600);
    EXPECT_EQ(count("mouseDown"), 1);
    EXPECT_EQ(count("mouseUp"), 1);
}

TEST_F(PicFrameInput, TheOtherButtonDuringADragReachesNoTool)
{
    open(ToolSetup());
    at(T::Move, GPoint(60, 60));
    at(T::ButtonDown, GPoint(60, 60), 1);
    at(T::Move, GPoint(70, 60));
    g_calls.clear();
    at(T::ButtonDown, GPoint(70, 60), 3);
    at(T::ButtonUp, GPoint(70, 60), 3);
    // The message is evaluated only when the check fails, and then the list has a first element.
    EXPECT_TRUE(g_calls.empty()) << g_calls.front();
    at(T::ButtonUp, GPoint(70, 60), 1);
    EXPECT_EQ(g_calls, std::vector<std::string>{call("mouseUp", GPoint(70, 60)) + " button=0"});

    // And a left press while the right button is held.
    g_calls.clear();
    at(T::ButtonDown, GPoint(70, 60), 3);
    at(T::ButtonDown, GPoint(70, 60), 1);
    // The right button came first, so its press is the one the tool hears; the left press during
    // it leaves no second mouseDown.
    EXPECT_EQ(count("mouseDown"), 1);
    EXPECT_EQ(g_calls.front(), call("mouseDown", GPoint(70, 60)) + " button=1 shift=16");
    at(T::ButtonUp, GPoint(70, 60), 1);
    at(T::ButtonUp, GPoint(70, 60), 3);
}

TEST_F(PicFrameInput, OnlyACapturingToolGetsTheMovesOutsideTheWindow)
{
    for (bool capture : {true, false}) {
        ToolSetup setup;
        setup.capture = capture;
        open(setup);
        at(T::Move, GPoint(100, 100));
        at(T::ButtonDown, GPoint(100, 100));
        g_calls.clear();
        // With the window 300 wide this is x = 450, still over the panel but beyond the window's
        // right edge.
        const GPoint outside(frame->getWidth() + 150, 100);
        at(T::Move, outside);
        EXPECT_EQ(count("mouseMove " + pointText(outside)), capture ? 1 : 0) << capture;
        at(T::ButtonUp, outside);
        EXPECT_EQ(count("mouseUp"), capture ? 1 : 0) << capture;
        closeWindow();
    }
}

// The expected step is how far the point lies beyond the inner edge of a 30 pixel border. At w -
// 10 that is 20, at y = 5 it is 5 - 30 = -25, and in the corner (0, h - 1) both axes move at once,
// by -30 and 29. At exactly w - 30 the depth is zero, so nothing scrolls.
TEST_F(PicFrameInput, TheBorderZoneScrollsByItsDepthPerTick)
{
    ToolSetup setup;
    setup.autoScroll = true;
    open(setup);
    const int w = frame->getClientWidth();
    const int h = frame->getClientHeight();
    const struct {
        GPoint p;
        int dx, dy;
    } cases[] = {
        {GPoint(w - 10, h / 2), 20, 0},  {GPoint(w - 29, h / 2), 1, 0},   {GPoint(w / 2, h / 2), 0, 0},
        {GPoint(w / 2, 5), 0, -25},      {GPoint(0, h - 1), -30, 29},     {GPoint(w - 30, h / 2), 0, 0},
    };
    for (const auto& c : cases) {
        // Far enough from all ends of the 800 x 600 content that two ticks of up to 30 pixels are
        // not cut short, which would spoil the sums below.
        frame->scrollTo(GPoint(200, 150));
        // The press happens in the middle, outside the border, so it is the following move that
        // has to start the timer.
        at(T::Move, GPoint(w / 2, h / 2));
        at(T::ButtonDown, GPoint(w / 2, h / 2));
        at(T::Move, c.p);
        const bool zone = !GRect(30, 30, w - 30, h - 30).contains(c.p);
        EXPECT_EQ(frame->autoScrollTimer()->isRunning(), zone) << pointText(c.p);
        g_calls.clear();
        const GPoint before = frame->scrollPosition();
        // Two ticks of the timer while it runs.
        for (int tick = 0; tick < 2 && frame->autoScrollTimer()->isRunning(); ++tick)
            frame->autoScrollTimer()->fire();
        EXPECT_EQ(pointText(frame->scrollPosition()), pointText(GPoint(before.x + 2 * c.dx, before.y + 2 * c.dy)))
            << pointText(c.p);
        // Each step tells the tool where the pointer now lies in the picture.
        EXPECT_EQ(count("mouseMove"), c.dx || c.dy ? 2 : 0) << pointText(c.p);
        if (c.dx || c.dy) {
            EXPECT_EQ(g_calls.back(), call("mouseMove", c.p));
        }
        at(T::ButtonUp, c.p);
        // The release ends the scrolling even though the pointer still lies in the border.
        EXPECT_FALSE(frame->autoScrollTimer()->isRunning());
    }
}

TEST_F(PicFrameInput, ASprayingBrushRepeatsAfterItsIntervalAlsoAcrossAMinute)
{
    TPicFrame::setInputClock(&fakeClock);
    // The starts lie just before a full minute: from 59950 the clock passes 60000 after 50 ms,
    // from 119999 it passes 120000 on the first tick. The count of repeats must not change there.
    const struct {
        int spray;
        uint64_t start;
    } brushes[] = {{10, 1000}, {10, 59950}, {0, 59950}, {100, 119999}};
    for (const auto& b : brushes) {
        ToolSetup setup;
        setup.spray = b.spray;
        // Set before the window opens and the button goes down, so that the waiting time is
        // counted from this start.
        g_now = b.start;
        open(setup);
        // The interval falls with the square of the spray value: 10 gives 100 ms and 100 gives 1
        // ms. Zero is kept apart because it would divide by zero, and it stands for no repeat.
        const int interval = b.spray ? 10000 / (b.spray * b.spray) : 0;
        at(T::Move, GPoint(80, 80));
        at(T::ButtonDown, GPoint(80, 80));
        ASSERT_TRUE(frame->brushRepeatTimer()->isRunning());
        g_calls.clear();
        int repeats = 0;
        // 550 ms in ticks of 5 ms.
        for (int t = 5; t <= 550; t += 5) {
            g_now = b.start + uint64_t(t);
            const int before = count("mouseMove");
            frame->brushRepeatTimer()->fire();
            if (count("mouseMove") > before) {
                ++repeats;
                EXPECT_EQ(g_calls.back(), call("mouseMove", GPoint(80, 80)));
                EXPECT_TRUE(core->toolModeSrv->current(false)->brush()->hasNoLastPoint());
            }
        }
        // A repeat can come at most once per 5 ms tick. Spray 10 gives 550 / 100 = 5 repeats, and
        // spray 100 gives 550 / 5 = 110 instead of 550.
        EXPECT_EQ(repeats, interval ? 550 / std::max(interval, 5) : 0) << b.spray << " from " << b.start;
        at(T::ButtonUp, GPoint(80, 80));
        EXPECT_FALSE(frame->brushRepeatTimer()->isRunning());
        // Without a button held nothing repeats.
        g_calls.clear();
        // Longer than any interval in the table, so it is the released button and not the waiting
        // time that keeps the brush quiet.
        g_now += 1000;
        frame->brushRepeatTimer()->fire();
        EXPECT_EQ(count("mouseMove"), 0);
        closeWindow();
    }
}

TEST_F(PicFrameInput, TheSpaceBarLendsTheHandUnlessTheLeftButtonIsDown)
{
    open(ToolSetup());
    ToolModeSrv* tools = theCore->toolModeSrv;
    at(T::Move, GPoint(40, 40));
    frame->SetFocus();
    key(T::KeyDown, VK_SPACE);
    // Stops the test before the next line would read through a null pointer.
    ASSERT_NE(tools->overrideTool(), nullptr);
    EXPECT_EQ(tools->overrideTool()->id(), ToolHand);
    // The hand has the events now; the tool in use hears nothing of them.
    g_calls.clear();
    at(T::Move, GPoint(45, 40));
    EXPECT_TRUE(g_calls.empty());
    key(T::KeyUp, VK_SPACE);
    EXPECT_EQ(tools->overrideTool(), nullptr);
    // No move was posted after the release of the key. The tool is told by itself where the
    // pointer was left under the hand, and it hears nothing of the space key going up.
    EXPECT_EQ(g_calls, std::vector<std::string>{call("mouseMove", GPoint(45, 40))});

    at(T::ButtonDown, GPoint(45, 40));
    key(T::KeyDown, VK_SPACE);
    EXPECT_EQ(tools->overrideTool(), nullptr);
    key(T::KeyUp, VK_SPACE);
    at(T::ButtonUp, GPoint(45, 40));
    // Counted since the list was last cleared, so this covers the press during the drag: the tool
    // is not given that space key, although no hand was lent.
    EXPECT_EQ(count("keyDown"), 0);
}

// One notch of 120 multiplies the zoom by 1.3, from 2.0 to 2.6, and a notch back divides by it.
// Window point (120, 90) shows picture point (110, 75) and has to go on showing it.
TEST_F(PicFrameInput, TheWheelZoomsAboutThePointer)
{
    open(ToolSetup());
    const GPoint p(120, 90);
    at(T::Move, p);
    const GPoint under = frame->clientToPicture(p);
    g_calls.clear();
    post(T::Wheel, frame->clientToScreen(p), 1, 600, 120);
    Application->ProcessMessages();
    EXPECT_DOUBLE_EQ(frame->getZoom(), 2.6);
    EXPECT_EQ(pointText(frame->clientToPicture(p)), pointText(under));
    // The tool hears where the pointer now lies.
    EXPECT_EQ(g_calls, std::vector<std::string>{call("mouseMove", p)});
    post(T::Wheel, frame->clientToScreen(p), 1, 600, -120);
    Application->ProcessMessages();
    // Multiplying and dividing by 1.3 need not give exactly 2 again in floating point, hence the
    // tolerance.
    EXPECT_NEAR(frame->getZoom(), 2.0, 1e-12);
    EXPECT_EQ(pointText(frame->clientToPicture(p)), pointText(under));
}

// Window point (31, 17) is picture point (65, 38), from 131 / 2 and 77 / 2 with the fractions
// dropped. The keys also reach the tool, unlike the space bar.
TEST_F(PicFrameInput, TheKeypadSignsShowThePicturePointAndGoOn)
{
    open(ToolSetup());
    const GPoint p(31, 17);
    at(T::Move, p);
    frame->SetFocus();
    g_calls.clear();
    key(T::KeyDown, VK_ADD);
    key(T::KeyUp, VK_ADD);
    EXPECT_EQ(host.status, pointText(frame->clientToPicture(p)));
    EXPECT_EQ(count("keyDown 107"), 1);
    // Emptied between the keys, so that the text of one key cannot pass for that of the next.
    host.status.clear();
    key(T::KeyDown, VK_SUBTRACT);
    EXPECT_EQ(host.status, pointText(frame->clientToPicture(p)));
    key(T::KeyUp, VK_SUBTRACT);
    host.status.clear();
    key(T::KeyDown, 'A');
    key(T::KeyUp, 'A');
    EXPECT_EQ(host.status, "");
}

// Lists the items in menu order; a separating line shows as "-".
std::vector<std::string> captions(const TMenuItem* root)
{
    std::vector<std::string> list;
    for (int i = 0; i < root->GetCount(); ++i)
        list.push_back(root->GetItem(i)->GetCaption().c_str());
    return list;
}

// Runs the step in each modal loop entered while it lives.
class OnEveryLoop {
public:
    // The installed hook holds this object's address, so the object must stay where it was made
    // until it is destroyed.
    explicit OnEveryLoop(std::function<void(plat::ModalLoop&)> step) : m_step(std::move(step))
    {
        m_previous = plat::setModalHook([this](plat::ModalLoop& loop) { m_step(loop); });
    }
    // Puts back the hook found at construction, so that objects of this kind can follow one
    // another or nest.
    ~OnEveryLoop() { plat::setModalHook(std::move(m_previous)); }

private:
    std::function<void(plat::ModalLoop&)> m_step;
    plat::ModalHook m_previous;
};

TEST_F(PicFrameInput, TheContextMenuListsTheLayersUnderThePointTopmostFirst)
{
    open(ToolSetup());
    GH::Picture* picture = frame->getPicture();
    auto* lower = new GH::Object(GPoint(50, 30), GSize(100, 80), picture);
    lower->setName("Unten");
    // Each new layer goes on top of the ones before it, so the object inserted second is listed
    // first in the menu.
    picture->insertLayer(lower, -1);
    auto* upper = new GH::Object(GPoint(90, 60), GSize(100, 80), picture);
    upper->setName("Oben");
    picture->insertLayer(upper, -1);
    const std::vector<std::string> fixed = {"Objekt aus Maske", "-", "Ausschneiden", "Kopieren", "Einfügen", "-",
                                            "Umbenennen", "Anordnen", "Löschen", "Einbinden", "Alle einbinden"};
    std::vector<std::string> shown;
    int choose = -1;
    // Runs while the menu is open, when its items can be read. With choose below zero the menu
    // gets its default answer; otherwise the command of the item at that position is picked.
    OnEveryLoop onPopup([&](plat::ModalLoop& loop) {
        const TMenuItem* root = frame->contextMenu()->GetItems();
        shown = captions(root);
        if (choose >= 0)
            plat::scheduleModalAnswer(loop, {plat::ModalAction::pick(root->GetItem(choose)->GetCommand())});
        else
            plat::takeModalDefault(loop);
    });

    // Picture point (100, 70) lies in both objects, (60, 35) in the lower
    // only, (300, 250) on the background alone, (-75, 50) outside the
    // picture; the menu is given screen points.
    const struct {
        GPoint picturePoint;
        std::vector<std::string> layers;
    } cases[] = {{GPoint(100, 70), {"Oben", "Unten", "Hintergrund", "-"}},
                 {GPoint(60, 35), {"Unten", "Hintergrund", "-"}},
                 {GPoint(300, 250), {"Hintergrund", "-"}},
                 {GPoint(-75, 50), {}},
                 {GPoint(100, 70), {"Oben", "Unten", "Hintergrund", "-"}}};
    for (const auto& c : cases) {
        // At zoom 2 a picture pixel covers two window pixels, and the added (1, 1) takes the
        // second: (100, 70) becomes (101, 81) and maps back to (100, 70). The menu is called
        // directly, so points beyond the window's edges can be asked for too.
        frame->showContextMenu(frame->clientToScreen(frame->pictureToClient(c.picturePoint) + GPoint(1, 1)), true);
        Application->ProcessMessages();
        std::vector<std::string> want = c.layers;
        // The commands after the layers are the same at every point. The first case comes again as
        // the last, after a menu without layers, to show that items neither pile up nor go
        // missing.
        want.insert(want.end(), fixed.begin(), fixed.end());
        EXPECT_EQ(shown, want) << pointText(c.picturePoint);
    }
    // Choosing a layer's item makes it active; a window point works alike.
    picture->setActiveLayer(0);
    // Position 0 is "Oben", so this picks "Unten".
    choose = 1;
    frame->showContextMenu(frame->pictureToClient(GPoint(100, 70)) + GPoint(1, 1), false);
    Application->ProcessMessages();
    EXPECT_EQ(shown[1], "Unten");
    EXPECT_EQ(picture->activeLayerIndex(), lower->index());
}

TEST_F(PicFrameInput, TheZoomMenusItemsReachTheMainWindow)
{
    open(ToolSetup());
    const TMenuItem* root = frame->zoomMenu()->GetItems();
    EXPECT_EQ(captions(root),
              (std::vector<std::string>{"Ganzes Bild", "Tatsächliche Pixel", "Heranzoomen", "Herauszoomen"}));
    for (int i = 0; i < root->GetCount(); ++i) {
        TMenuItem* item = root->GetItem(i);
        // Made anew for each item and gone at the end of the round, so a single answer is in force
        // per menu.
        OnEveryLoop onPopup(
            [&](plat::ModalLoop& loop) { plat::scheduleModalAnswer(loop, {plat::ModalAction::pick(item->GetCommand())}); });
        frame->showZoomMenu(GPoint(20, 20));
        Application->ProcessMessages();
    }
    EXPECT_EQ(host.commands, (std::vector<std::string>{"ViewAllItemClick", "Zoom100ButtonClick", "ZoomInItemClick",
                                                       "ZoomOutItemClick"}));
}

TEST_F(PicFrameInput, RenameStoresTheNameWithOkOnly)
{
    open(ToolSetup());
    GH::Picture* picture = frame->getPicture();
    auto* object = new GH::Object(GPoint(0, 0), GSize(10, 10), picture);
    object->setName("Ebene 1");
    picture->insertLayer(object, -1);
    picture->setActiveLayer(object->index());
    // Cancel has to come first: after OK the object is called "Himmel", and the check of the
    // dialog's first text would fail in the second round.
    for (bool ok : {false, true}) {
        OnEveryLoop answer([&](plat::ModalLoop& loop) {
            auto* dialog = dynamic_cast<TEditDlg*>(TWinControl::FindControl(loop.window));
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(std::string(dialog->getText().c_str()), "Ebene 1");
            EXPECT_EQ(std::string(dialog->getCaption().c_str()), "Objekt umbenennen");
            EXPECT_EQ(std::string(dialog->getLabel()->GetCaption().c_str()), "Name:");
            dialog->setText("Himmel");
            GcButton* button = ok ? dialog->getOkButton() : dialog->getCancelButton();
            const GRect b = button->getBounds();
            const GPoint c = dialog->clientToScreen(GPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2));
            // The clicks are only queued here, and the dialog's own loop takes them once this step
            // has returned.
            post(T::Move, c);
            post(T::ButtonDown, c);
            post(T::ButtonUp, c);
        });
        frame->RenameObjectClick(frame);
        EXPECT_EQ(std::string(object->name().c_str()), ok ? "Himmel" : "Ebene 1") << ok;
    }
}

// Window point (77, 33) is picture point (88, 46). The format numbers, one positive and one
// negative, and the bytes have to arrive unchanged.
TEST_F(PicFrameInput, DropsReachTheMainWindowAtThePicturePoint)
{
    open(ToolSetup());
    const GPoint p(77, 33);
    const GPoint screen = frame->clientToScreen(p);
    const std::string block = "layer bytes";
    frame->dropData(1, block.data(), block.size(), screen);
    frame->dropData(-3, "dib", 3, screen);
    EXPECT_EQ(host.drops, (std::vector<std::string>{"1 layer bytes " + pointText(frame->clientToPicture(p)),
                                                    "-3 dib " + pointText(frame->clientToPicture(p))}));
}

}  // namespace
