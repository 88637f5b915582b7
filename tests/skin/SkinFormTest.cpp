// Skinned windows on the headless desktop: hit test, drags, title buttons,
// window states, hooks, caption painting and the dialogs' placement.

#include "../support/PatternJpeg.h"
#include "SkinForm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GFormSkin.h"
#include "GSkinDescriptor.h"
#include "GStream.h"
#include "JpegMemory.h"
#include "LoaderSrv.h"
#include "PlatInput.h"
#include "PlatPaint.h"
#include "PlatSystem.h"
#include "SkinFormEnv.h"
#include "SkinFormKinds.h"
#include "SkinFramePanel.h"
#include "VclApplication.h"

namespace {

// The pieces named in kSkin have to lie inside this picture: the rightmost ends at 80 + 9 = 89 and
// the lowest at 50 + 8 = 58.
constexpr int kW = 96;
constexpr int kH = 64;

std::vector<uint8_t> skinJpeg()
{
    return ghtest::patternJpeg(kW, kH);
}

// Borders 3, 4, 5, 2; title 18; close buttons 9 wide, gap 3, right offset 4.
const char* const kSkin =
    "<ButtonPhases><Close>(9,8):(0,40)(10,40)(20,40)</Close><Maximize>(9,8):(30,40)(40,40)(50,40)</Maximize>"
    "<Restore>(9,8):(60,40)(70,40)(80,40)</Restore><Minimize>(9,8):(0,50)(10,50)(20,50)</Minimize></ButtonPhases>"
    "<BorderPhases><TopLeft>(6,22):(0,0)(0,24)</TopLeft><TopRight>(7,22):(8,0)(8,24)</TopRight>"
    "<BottomLeft>(5,4):(16,0)(16,24)</BottomLeft><BottomRight>(5,5):(24,0)(24,24)</BottomRight>"
    "<Left>(3,1):(32,0)(32,24)</Left><Right>(5,1):(40,0)(40,24)</Right><Top>(1,4):(48,0)(48,24)</Top>"
    "<Bottom>(1,2):(56,0)(56,24)</Bottom><GradientTitleBar>(1,18):(64,0)(64,24)</GradientTitleBar></BorderPhases>"
    "<BorderSize Left=\"3\" Top=\"4\" Right=\"5\" Bottom=\"2\"/>"
    "<TitleBar Height=\"18\" ButtonGap=\"3\" ButtonOffsetTop=\"5\" ButtonOffsetRight=\"4\"><Logo Show=\"FALSE\"/>"
    "<Caption OffsetY=\"2\"><Font Height=\"12\" Color=\"16777215\"/></Caption></TitleBar>";

// These repeat BorderSize and the TitleBar height from kSkin and must change with them. The client
// area starts at y = 4 + 18 = 22.
constexpr int kBl = 3, kBt = 4, kBr = 5, kBb = 2, kTitle = 18;

// The order of the members matters: make() reads loader and image, so both have to be initialized
// before form and bare.
struct Skins {
    LoaderSrv loader;
    std::vector<uint8_t> image = skinJpeg();
    std::unique_ptr<GFormSkin> form = make(kSkin);
    // A skin without pieces or sizes, for the tests of the default metrics.
    std::unique_ptr<GFormSkin> bare = make("<General/>");

    std::unique_ptr<GFormSkin> make(const char* xml)
    {
        GSkinDescriptor descriptor(xml);
        GMemStream stream(image.data(), int(image.size()), GStream::AccessRead);
        return std::make_unique<GFormSkin>(descriptor, stream, loader);
    }
};

// The environment takes plain functions, which cannot see the fixture, so the tests steer their
// answers through these globals.
Skins* g_skins = nullptr;
bool g_bareSkin = false;
SkinForm* g_main = nullptr;

GFormSkin* skinOf(int)
{
    return g_bareSkin ? g_skins->bare.get() : g_skins->form.get();
}

SkinForm* mainOf()
{
    return g_main;
}

// One log for all windows and panels, so a test can check the order of calls between a window and
// its panel.
std::vector<std::string>& hookLog()
{
    static std::vector<std::string> log;
    return log;
}

// Logs the hooks the frame calls; the answers are the test's to choose.
template <typename Base>
class Logged : public Base {
public:
    // Puts nullptr in front of the given arguments: Logged<PictureFrameSkinForm>(&panel) calls
    // Base(nullptr, &panel).
    template <typename... A>
    explicit Logged(A... a) : Base(nullptr, a...)
    {
    }
    void activated() override { hookLog().push_back("activated"); }
    void deactivated() override { hookLog().push_back("deactivated"); }
    // A false answer ends the close here: closing() is not called and the window stays visible.
    bool canClose() override
    {
        hookLog().push_back("canClose");
        return allowClose;
    }
    void closing() override { hookLog().push_back("closing"); }
    bool captionDoubleClicked(TMessage&) override
    {
        hookLog().push_back("captionDoubleClicked");
        return answerDoubleClick;
    }
    // Keeps a copy of the event, so the test can read it after the call. With answerKeys false the
    // message goes on to the VCL handlers.
    bool keyDown(const FormKeyEvent& e) override
    {
        lastKey = e;
        hookLog().push_back("keyDown");
        return answerKeys;
    }
    bool keyUp(const FormKeyEvent& e) override
    {
        lastKey = e;
        hookLog().push_back("keyUp");
        return answerKeys;
    }
    bool allowClose = true;
    bool answerDoubleClick = false;
    bool answerKeys = false;
    FormKeyEvent lastKey;
};

class Panel : public SkinFramePanel {
public:
    // The size a picture window takes when maximized, in place of the work area.
    GSize getFrameAreaSize() const override { return GSize(320, 240); }
    void maximizeFrame(SkinForm*) override { hookLog().push_back("maximizeFrame"); }
    void restoreFrame(SkinForm*) override { hookLog().push_back("restoreFrame"); }
    // Logs the visibility at the moment of the call, which shows that the panel is told before the
    // window hides.
    void removeFrame(SkinForm* f) override
    {
        hookLog().push_back(std::string("removeFrame visible=") + (f->isVisible() ? "1" : "0"));
    }
};

class SkinFormTest : public ::testing::Test {
protected:
    // One set of skins serves the whole suite. Windows keep pointers into it, so it is deleted
    // only after the last test.
    static void SetUpTestSuite() { g_skins = new Skins(); }
    static void TearDownTestSuite()
    {
        delete g_skins;
        g_skins = nullptr;
    }
    // The environment, the globals and the log outlive a single test, so each test starts by
    // setting them afresh.
    void SetUp() override
    {
        Application->Initialize();
        skinFormEnv().formSkin = skinOf;
        skinFormEnv().mainWindow = mainOf;
        g_bareSkin = false;
        g_main = nullptr;
        hookLog().clear();
    }
    void TearDown() override
    {
        // Also drops what a single test put in, such as formColor. The windows of the test body
        // are already destroyed here; the pump clears messages left in the queue before the next
        // test.
        skinFormEnv() = SkinFormEnv();
        Application->ProcessMessages();
    }

    // The bounds are set after show(), so they hold whatever place the window took on being shown.
    static void showAt(SkinForm& f, int left, int top, int width, int height)
    {
        f.show();
        f.setBounds(left, top, width, height);
        Application->ProcessMessages();
    }

    // Takes a window point and sends it as the message wants it: screen coordinates, x in the low
    // word and y in the high word. For a window at (50, 60) the point (60, 3) becomes (110, 63),
    // or 0x003F006E. The casts to uint16_t keep a negative coordinate from spilling into the other
    // half.
    LRESULT hit(SkinForm& f, int x, int y)
    {
        const int sx = f.getLeft() + x, sy = f.getTop() + y;
        return SendMessageA(f.GetHandle(), WM_NCHITTEST, 0, LPARAM((uint32_t(uint16_t(sy)) << 16) | uint16_t(sx)));
    }

    // Input at a window point (moves the pointer there first) or a screen point.
    void post(plat::InputEvent::Type type, int x, int y, uint32_t gap = 1000)
    {
        // The clock is the test's own. The default gap of 1000 keeps a press apart from the click
        // before it; presses 10 apart count as a double click.
        m_time += gap;
        plat::InputEvent e;
        e.type = type;
        e.x = x;
        e.y = y;
        e.time = m_time;
        plat::postInput(e);
    }
    // Takes a window point, whereas moveTo and release take screen points, because the window
    // itself may move during a drag. The move comes first, with the long gap, so that this press
    // never completes a double click.
    void pressAt(SkinForm& f, int x, int y)
    {
        post(plat::InputEvent::Type::Move, f.getLeft() + x, f.getTop() + y);
        post(plat::InputEvent::Type::ButtonDown, f.getLeft() + x, f.getTop() + y, 10);
        Application->ProcessMessages();
    }
    void moveTo(int sx, int sy)
    {
        post(plat::InputEvent::Type::Move, sx, sy, 10);
        Application->ProcessMessages();
    }
    void release(int sx, int sy)
    {
        post(plat::InputEvent::Type::ButtonUp, sx, sy, 10);
        Application->ProcessMessages();
    }

    // The window DC has its origin at the frame's corner, so x and y count as in hit(). The mask
    // clears the top byte to make the result comparable with RGB().
    static COLORREF windowPixel(SkinForm& f, int x, int y)
    {
        const HDC dc = GetWindowDC(f.GetHandle());
        const COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
        ReleaseDC(f.GetHandle(), dc);
        return c;
    }

    uint32_t m_time = 50000;
};

TEST_F(SkinFormTest, HitTestAnswersTheZoneTableAndHtBorderWhereNoResizeIsAllowed)
{
    DialogSkinForm dialog(nullptr);
    ResizeSkinForm resize(nullptr);
    showAt(dialog, 50, 60, 120, 80);
    showAt(resize, 300, 60, 120, 80);
    EXPECT_EQ(dialog.getInsetTop(), kBt + kTitle);
    struct Case {
        int x, y;
        uint8_t zone;
        LRESULT resizable;  // the answer of the resizable window; the dialog answers HTBORDER for 1 to 8
    };
    // The points sit on both sides of each edge of a 120 x 80 window. The last client pixel is
    // (114, 77), from 120 - 5 - 1 and 80 - 2 - 1; y 3 is border, 4 to 21 title, 22 client. The
    // point (114, 10) lies right of the close button, which covers x 104 to 112, and so still
    // counts as title.
    const Case cases[] = {
        {0, 0, 1, HTTOPLEFT},         {2, 40, 2, HTLEFT},          {2, 10, 2, HTLEFT},
        {60, 3, 3, HTTOP},             {119, 0, 4, HTTOPRIGHT},     {115, 40, 5, HTRIGHT},
        {119, 79, 6, HTBOTTOMRIGHT},   {60, 78, 7, HTBOTTOM},       {0, 79, 8, HTBOTTOMLEFT},
        {3, 40, 9, HTCLIENT},          {114, 77, 9, HTCLIENT},      {60, 4, 18, HTCAPTION},
        {60, 21, 18, HTCAPTION},       {60, 22, 9, HTCLIENT},       {114, 10, 18, HTCAPTION},
    };
    for (const Case& c : cases) {
        // The dialog changes only the answer to HTBORDER; the zone it stores is the same as the
        // resizable window's.
        const bool sizing = c.zone >= 1 && c.zone <= 8;
        EXPECT_EQ(hit(dialog, c.x, c.y), sizing ? HTBORDER : c.resizable) << c.x << "," << c.y;
        EXPECT_EQ(dialog.getZone(), c.zone) << c.x << "," << c.y;
        EXPECT_EQ(hit(resize, c.x, c.y), c.resizable) << c.x << "," << c.y;
        EXPECT_EQ(resize.getZone(), c.zone) << c.x << "," << c.y;
    }
    // Maximized, the resizable window's sizing zones answer HTBORDER too.
    resize.maximize();
    Application->ProcessMessages();
    EXPECT_EQ(hit(resize, 0, 0), HTBORDER);
    EXPECT_EQ(resize.getZone(), 1);
    // The last column is the right border, zone 5, whatever the width of the work area.
    EXPECT_EQ(hit(resize, resize.getWidth() - 1, 40), HTBORDER);
    EXPECT_EQ(resize.getZone(), 5);
    // A press there starts nothing: the pointer moves, the window stays.
    const GRect before = resize.getBoundsRect();
    pressAt(resize, resize.getWidth() - 1, 40);
    moveTo(600, 300);
    release(600, 300);
    EXPECT_EQ(resize.getBoundsRect(), before);
}

TEST_F(SkinFormTest, EveryHitTestDuringADragAnswersNowhereAndKeepsTheZone)
{
    ResizeSkinForm f(nullptr);
    showAt(f, 100, 100, 150, 100);
    // A point in the title bar, which starts a move.
    pressAt(f, 40, 10);
    ASSERT_EQ(f.getDragMode(), SkinForm::DragMove);
    // Without a drag these points would give a corner, a border, the title, the client area and
    // the opposite corner.
    for (const auto& [x, y] : {std::pair{0, 0}, {2, 50}, {40, 10}, {75, 50}, {149, 99}}) {
        EXPECT_EQ(hit(f, x, y), HTNOWHERE) << x << "," << y;
        EXPECT_EQ(f.getZone(), SkinForm::ZoneTitle);
    }
    moveTo(100 + 40 + 25, 100 + 10 - 7);
    // The pointer went from (140, 110) to (165, 103), so the window moves by 25 and -7 and keeps
    // its size of 150 x 100.
    EXPECT_EQ(f.getBoundsRect(), GRect(125, 93, 275, 193));
    release(165, 103);
    EXPECT_EQ(f.getDragMode(), SkinForm::DragNone);
    EXPECT_EQ(hit(f, 75, 50), HTCLIENT);
}

TEST_F(SkinFormTest, ResizingFromTheLeftClampsTheWidthFirstAndTheLeftEdgeFollows)
{
    ResizeSkinForm f(nullptr);
    showAt(f, 200, 150, 100, 80);
    // x 1 is inside the left border, which is 3 wide.
    pressAt(f, 1, 40);
    ASSERT_EQ(f.getDragMode(), SkinForm::DragResize);
    moveTo(200 + 1 + 30, 190);
    // The pointer moved 30 to the right, so the left edge goes from 200 to 230 while the right
    // edge stays at 300.
    EXPECT_EQ(f.getBoundsRect(), GRect(230, 150, 300, 230));
    // Past the right edge: the width stops at 0 and the left edge with it.
    moveTo(500, 190);
    EXPECT_EQ(f.getBoundsRect(), GRect(300, 150, 300, 230));
    // Moving on past the limit changes nothing more; the window must not be pushed to the right.
    moveTo(700, 190);
    EXPECT_EQ(f.getBoundsRect(), GRect(300, 150, 300, 230));
    // The window narrower than its frame keeps a client area of 0 x h.
    RECT client{};
    ::GetClientRect(f.GetHandle(), &client);
    EXPECT_EQ(client.right, 0);
    // 80 - 4 - 18 - 2 = 56: the height is untouched by the clamped width.
    EXPECT_EQ(client.bottom, 80 - kBt - kTitle - kBb);
    EXPECT_TRUE(f.hasRegion());
    // Back left: the press point's distance from the edge (1) still counts.
    moveTo(250, 190);
    EXPECT_EQ(f.getBoundsRect(), GRect(249, 150, 300, 230));
    release(250, 190);
    EXPECT_EQ(f.getDragMode(), SkinForm::DragNone);
}

TEST_F(SkinFormTest, MaximizeAndRestoreGiveBackExactlyTheSavedBounds)
{
    ResizeSkinForm f(nullptr);
    showAt(f, 210, 130, 170, 90);
    const plat::ScreenMetrics m = plat::screenMetrics();
    f.setWindowState(SkinForm::StateMaximized);
    // The maximized window starts at (0, 0) and takes only its size from the work area.
    EXPECT_EQ(f.getBoundsRect(), GRect(0, 0, m.workRight - m.workLeft, m.workBottom - m.workTop));
    // The bounds from before, as edges: 210 + 170 = 380 and 130 + 90 = 220.
    EXPECT_EQ(f.getNormalBounds(), GRect(210, 130, 380, 220));
    // The same button now shows the restore pictures, and line by line the state and the picture
    // have to change together.
    EXPECT_EQ(f.getTitleMaximizeButton()->getPhases(), g_skins->form->restoreButton);
    // No move while maximized.
    pressAt(f, 60, 10);
    moveTo(400, 400);
    release(400, 400);
    EXPECT_EQ(f.getBoundsRect().left, 0);
    f.setWindowState(SkinForm::StateNormal);
    EXPECT_EQ(f.getBoundsRect(), GRect(210, 130, 380, 220));
    EXPECT_EQ(f.getTitleMaximizeButton()->getPhases(), g_skins->form->maximizeButton);
    // Minimized from normal, no rectangle is saved anew; maximizing is only
    // from normal; restoring keeps the bounds.
    f.setBounds(220, 140, 150, 80);
    f.setWindowState(SkinForm::StateMinimized);
    EXPECT_EQ(f.getWindowState(), SkinForm::StateMinimized);
    // Ignored, since the window is minimized and not normal.
    f.setWindowState(SkinForm::StateMaximized);
    EXPECT_EQ(f.getWindowState(), SkinForm::StateMinimized);
    SendMessageA(f.GetHandle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ(f.getWindowState(), SkinForm::StateNormal);
    // Still the rectangle of the earlier maximize: neither setBounds nor minimizing has replaced
    // it.
    EXPECT_EQ(f.getNormalBounds(), GRect(210, 130, 380, 220));
}

// No rectangle has ever been saved here, so a restore that applied the saved one would lose the
// window's place and size.
TEST_F(SkinFormTest, MinimizedWithoutAnEarlierMaximizeKeepsItsBoundsOnRestore)
{
    ResizeSkinForm f(nullptr);
    showAt(f, 210, 130, 170, 90);
    SendMessageA(f.GetHandle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(f.getWindowState(), SkinForm::StateMinimized);
    SendMessageA(f.GetHandle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ(f.getWindowState(), SkinForm::StateNormal);
    EXPECT_EQ(f.getBoundsRect(), GRect(210, 130, 380, 220));
}

TEST_F(SkinFormTest, FullScreenDropsTheFrameAndMaximizes)
{
    ResizeSkinForm f(nullptr);
    showAt(f, 210, 130, 170, 90);
    f.setFullScreen(true);
    Application->ProcessMessages();
    EXPECT_TRUE(f.isMaximized());
    // All four insets are 0, title bar included, so the client area covers the whole window.
    EXPECT_EQ(f.getInsetLeft() + f.getInsetTop() + f.getInsetRight() + f.getInsetBottom(), 0);
    EXPECT_FALSE(f.hasRegion());
    RECT client{};
    ::GetClientRect(f.GetHandle(), &client);
    EXPECT_EQ(client.right, f.getWidth());
    // Leaving it while maximized brings the frame back at the same bounds.
    f.setFullScreen(false);
    Application->ProcessMessages();
    EXPECT_TRUE(f.isMaximized());
    EXPECT_EQ(f.getInsetTop(), kBt + kTitle);
    ::GetClientRect(f.GetHandle(), &client);
    // The side borders are back inside unchanged outer bounds: the client is narrower by 3 + 5 =
    // 8.
    EXPECT_EQ(client.right, f.getWidth() - kBl - kBr);
}

TEST_F(SkinFormTest, TitleButtonsPressFollowAndRelease)
{
    Logged<ResizeSkinForm> f;
    showAt(f, 100, 100, 160, 90);
    // close at 160 - 4 - 12 = 144, maximize at 132.
    NcGcButton* close = f.getTitleCloseButton();
    NcGcButton* maxi = f.getTitleMaximizeButton();
    ASSERT_TRUE(close && maxi);
    EXPECT_EQ(f.getTitleMinimizeButton(), nullptr);
    // The 12 is the button's width of 9 and the gap of 3; maximize lies another 12 to the left.
    // The y of 5 is ButtonOffsetTop.
    EXPECT_EQ(GPoint(close->x, close->y), GPoint(144, 5));
    EXPECT_EQ(GPoint(maxi->x, maxi->y), GPoint(132, 5));
    EXPECT_EQ(close->width, 9);

    // x 136 is inside the maximize button, which covers 132 to 140.
    pressAt(f, 136, 8);
    EXPECT_EQ(f.getPressedButton(), maxi);
    EXPECT_EQ(maxi->state, NcButton::Pressed);
    // Over the other button: it does not become hot; the pressed one shows normal.
    moveTo(100 + 146, 108);
    EXPECT_EQ(close->state, NcButton::Normal);
    EXPECT_EQ(maxi->state, NcButton::Normal);
    // Released outside: nothing fires.
    release(100 + 146, 108);
    EXPECT_EQ(f.getWindowState(), SkinForm::StateNormal);
    EXPECT_EQ(f.getPressedButton(), nullptr);

    // Out and back before the release: pressed again, and the click fires.
    pressAt(f, 136, 8);
    moveTo(100 + 60, 100 + 50);
    EXPECT_EQ(maxi->state, NcButton::Normal);
    moveTo(100 + 136, 108);
    EXPECT_EQ(maxi->state, NcButton::Pressed);
    release(100 + 136, 108);
    EXPECT_EQ(f.getWindowState(), SkinForm::StateMaximized);

    // The close button asks canClose, then closing, and hides the form.
    const int closeX = f.getTitleCloseButton()->x + 2;
    f.allowClose = false;
    pressAt(f, closeX, 8);
    // The maximized window's top is 0, so the window's y of 8 is the screen's as well.
    release(f.getLeft() + closeX, 8);
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"canClose"}));
    EXPECT_TRUE(f.isVisible());
    f.allowClose = true;
    pressAt(f, closeX, 8);
    release(f.getLeft() + closeX, 8);
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"canClose", "canClose", "closing"}));
    EXPECT_FALSE(f.isVisible());
}

TEST_F(SkinFormTest, ActivationAndCloseCallTheHooksInOrder)
{
    // Declared before the window that points to it, and so destroyed after it.
    Panel panel;
    Logged<PictureFrameSkinForm> pic(&panel);
    showAt(pic, 100, 100, 160, 90);
    hookLog().clear();
    pic.setActive(false);
    // Repeating the current state calls no hook, which is why two pairs of calls leave just two
    // entries.
    pic.setActive(false);
    pic.setActive(true);
    pic.setActive(true);
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"deactivated", "activated"}));
    EXPECT_TRUE(pic.isActive());
    EXPECT_EQ(GetActiveWindow(), pic.GetHandle());

    // A picture window fills its panel, loses its frame and tells the panel.
    hookLog().clear();
    pic.maximize();
    Application->ProcessMessages();
    // Placed at the panel's origin with the size from getFrameAreaSize().
    EXPECT_EQ(pic.getBoundsRect(), GRect(0, 0, 320, 240));
    EXPECT_EQ(pic.getInsetLeft() + pic.getInsetTop() + pic.getInsetRight() + pic.getInsetBottom(), 0);
    EXPECT_FALSE(pic.hasRegion());
    // With a frame this point would be in the top left corner zone.
    EXPECT_EQ(hit(pic, 1, 1), HTCLIENT);
    pic.setWindowState(SkinForm::StateNormal);
    Application->ProcessMessages();
    EXPECT_EQ(pic.getBoundsRect(), GRect(100, 100, 260, 190));
    EXPECT_EQ(pic.getInsetTop(), kBt + kTitle);
    EXPECT_TRUE(pic.hasRegion());

    // The log still holds the entries of the maximize and restore above. The close adds its three:
    // ask, closing, then the panel while the window is still visible.
    EXPECT_TRUE(pic.requestClose());
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"maximizeFrame", "restoreFrame", "canClose", "closing",
                                                   "removeFrame visible=1"}));
    EXPECT_FALSE(pic.isVisible());
}

TEST_F(SkinFormTest, TheDesktopsCloseTakesTheWayOfTheCloseButton)
{
    // WM_CLOSE (a display closing the program's window, the close command)
    // asks the hook, which may refuse.
    Logged<ResizeSkinForm> f;
    showAt(f, 100, 100, 160, 90);
    hookLog().clear();
    f.allowClose = false;
    // Sent, so the hook has answered by the time the call returns; the posted one below needs the
    // queue to be run.
    SendMessageA(f.GetHandle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"canClose"}));
    EXPECT_TRUE(f.isVisible());
    f.allowClose = true;
    PostMessageA(f.GetHandle(), WM_CLOSE, 0, 0);
    Application->ProcessMessages();
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"canClose", "canClose", "closing"}));
    EXPECT_FALSE(f.isVisible());

    // A picture window closed so leaves its panel.
    Panel panel;
    Logged<PictureFrameSkinForm> pic(&panel);
    showAt(pic, 100, 100, 160, 90);
    hookLog().clear();
    SendMessageA(pic.GetHandle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"canClose", "closing", "removeFrame visible=1"}));
    EXPECT_FALSE(pic.isVisible());
}

TEST_F(SkinFormTest, DialogDoubleClickGoesToTheHookAndElseActsAsATitlePress)
{
    // Two rounds: with the hook answering true the second press ends there, with false it begins a
    // move like any title press.
    Logged<DialogSkinForm> d;
    showAt(d, 100, 100, 160, 90);
    for (bool answer : {true, false}) {
        hookLog().clear();
        d.answerDoubleClick = answer;
        const int x = d.getLeft() + 40, y = d.getTop() + 10;
        // The move comes 1000 after the last input, then press, release and press follow 10 apart,
        // which makes the last press a double click. All are queued before the pump runs.
        post(plat::InputEvent::Type::Move, x, y);
        post(plat::InputEvent::Type::ButtonDown, x, y, 10);
        post(plat::InputEvent::Type::ButtonUp, x, y, 10);
        post(plat::InputEvent::Type::ButtonDown, x, y, 10);
        Application->ProcessMessages();
        EXPECT_EQ(hookLog(), (std::vector<std::string>{"captionDoubleClicked"})) << answer;
        EXPECT_EQ(d.getDragMode(), answer ? SkinForm::DragNone : SkinForm::DragMove) << answer;
        // Even when the hook declines, a double click does not maximize a dialog.
        EXPECT_EQ(d.getWindowState(), SkinForm::StateNormal);
        // The last press is still held; releasing it ends the drag before the next round.
        release(x, y);
    }
    // The frame press of the double click drags like a title press.
    const int x = d.getLeft() + 40, y = d.getTop() + 10;
    post(plat::InputEvent::Type::Move, x, y);
    post(plat::InputEvent::Type::ButtonDown, x, y, 10);
    post(plat::InputEvent::Type::ButtonUp, x, y, 10);
    post(plat::InputEvent::Type::ButtonDown, x, y, 10);
    Application->ProcessMessages();
    moveTo(x + 15, y + 5);
    release(x + 15, y + 5);
    // Moved by 15 and 5 with the size of 160 x 90 kept.
    EXPECT_EQ(d.getBoundsRect(), GRect(115, 105, 275, 195));
}

TEST_F(SkinFormTest, KeyHooksAnsweringTrueStopTheMessage)
{
    Logged<DialogSkinForm> d;
    showAt(d, 100, 100, 160, 90);
    int vclKeyUps = 0;
    // A receiver of its own for OnKeyUp: its count tells whether the message got past the form's
    // hook.
    struct Counter : TObject {
        int* count;
        void up(TObject*, WORD&, TShiftState) { ++*count; }
    } counter;
    counter.count = &vclKeyUps;
    d.OnKeyUp = TKeyEvent(&counter, &Counter::up);
    for (bool answer : {false, true}) {
        d.answerKeys = answer;
        vclKeyUps = 0;
        // Bit 30 of the last argument tells that the key was down before. It is set here and in
        // 0x40000001, giving firstPress 0, and clear in 0x00000001, giving 1.
        const LRESULT up = d.Perform(WM_KEYUP, 'A', LPARAM(0xC0000001));
        EXPECT_EQ(d.lastKey.keyCode, uint32_t('A'));
        EXPECT_EQ(d.lastKey.firstPress, 0);
        // With false the VCL handler runs once, with true it is not reached.
        EXPECT_EQ(vclKeyUps, answer ? 0 : 1) << answer;
        if (answer) {
            EXPECT_EQ(up, 0);
        }
        const LRESULT first = d.Perform(CN_KEYDOWN, 'B', LPARAM(0x00000001));
        EXPECT_EQ(d.lastKey.keyCode, uint32_t('B'));
        EXPECT_EQ(d.lastKey.firstPress, 1);
        d.Perform(CN_KEYDOWN, 'B', LPARAM(0x40000001));
        EXPECT_EQ(d.lastKey.firstPress, 0);
        if (answer) {
            // A stopped key down answers 1, where a stopped key up answers 0.
            EXPECT_EQ(first, 1);
        }
    }
}

TEST_F(SkinFormTest, CaptionChangesRepaintOnlyTheTitleBar)
{
    DialogSkinForm d(nullptr);
    showAt(d, 100, 100, 160, 90);
    d.setActive(true);
    Application->ProcessMessages();
    // Marks on the border and in the title bar's text area.
    const HDC dc = GetWindowDC(d.GetHandle());
    const RECT border{0, 40, kBl, 50};
    // y from 6 up to but not including 20, inside the title bar's 4 to 21.
    const RECT title{20, kBt + 2, 80, kBt + 16};
    const HBRUSH mark = CreateSolidBrush(RGB(1, 2, 3));
    FillRect(dc, &border, mark);
    FillRect(dc, &title, mark);
    DeleteObject(mark);
    ReleaseDC(d.GetHandle(), dc);

    d.setCaption("Bildgröße");
    EXPECT_EQ(d.getCaption(), "Bildgröße");
    char text[64] = {};
    GetWindowTextA(d.GetHandle(), text, sizeof text);
    EXPECT_STRNE(text, "Bildgröße");  // the platform's text stays
    EXPECT_EQ(windowPixel(d, 1, 45), RGB(1, 2, 3));
    // The skin's caption font is white (16777215 is 0xFFFFFF), so white pixels in the text area
    // are the drawn letters.
    int whiteText = 0;
    for (int x = 20; x < 80; ++x)
        for (int y = kBt + 2; y < kBt + 16; ++y)
            whiteText += windowPixel(d, x, y) == RGB(255, 255, 255);
    EXPECT_GT(whiteText, 10);
    EXPECT_NE(windowPixel(d, 21, kBt + 3), RGB(1, 2, 3));

    // The other direction: text set through the platform changes both the platform's text and the
    // form's caption, and again leaves the border mark standing.
    SetWindowTextA(d.GetHandle(), "Neu");
    EXPECT_EQ(d.getCaption(), "Neu");
    GetWindowTextA(d.GetHandle(), text, sizeof text);
    EXPECT_STREQ(text, "Neu");
    EXPECT_EQ(windowPixel(d, 1, 45), RGB(1, 2, 3));
}

// The dialogs set their caption before their window exists; making the
// window (and making it again) must neither empty it nor leave it undrawn.
TEST_F(SkinFormTest, ACaptionSetBeforeTheWindowIsMadeStaysAndIsDrawn)
{
    // Counts white pixels in the same text area as the test above, as a measure of drawn letters.
    const auto whiteTextIn = [](SkinForm& f) {
        int white = 0;
        for (int x = 20; x < 80; ++x)
            for (int y = kBt + 2; y < kBt + 16; ++y)
                white += windowPixel(f, x, y) == RGB(255, 255, 255);
        return white;
    };
    // The control case: without a caption the area has no white pixel, so a count above 10 further
    // down can come only from the text.
    DialogSkinForm plain(nullptr);
    showAt(plain, 100, 100, 160, 90);
    plain.repaint();
    EXPECT_EQ(whiteTextIn(plain), 0);

    DialogSkinForm d(nullptr);
    d.setCaption("Objekt umbenennen");
    // Makes sure the caption really was set before a window handle existed.
    ASSERT_FALSE(d.HandleAllocated());
    // The first round makes the window, the second makes it again.
    for (bool again : {false, true}) {
        if (again)
            d.RecreateWnd();
        showAt(d, 100, 100, 160, 90);
        d.repaint();
        EXPECT_EQ(std::string(d.getCaption().c_str()), "Objekt umbenennen") << again;
        EXPECT_GT(whiteTextIn(d), 10) << again;
    }
}

// Deleted with the buttons while the window is destroyed.
struct CaptionOnDelete : CbNcButton {
    explicit CaptionOnDelete(SkinForm* f) : form(f) {}
    // Runs while the form is being torn down, and calls back into it at that moment.
    ~CaptionOnDelete() override { form->setCaption("spät"); }
    void invoke(NcButton*) override {}
    bool equals(const CbNcButton*) const override { return false; }
    SkinForm* form;
};

// There is nothing to compare at the end: the test passes by getting through the deletion and the
// messages after it.
TEST_F(SkinFormTest, SetCaptionDuringDestructionIsIgnored)
{
    auto* d = new DialogSkinForm(nullptr);
    showAt(*d, 100, 100, 160, 90);
    d->setCaption("vorher");
    // The button owns the callback from here on, so deleting the form also runs the callback's
    // destructor.
    d->getTitleCloseButton()->setOnClick(new CaptionOnDelete(d));
    delete d;  // painting the title bar here would read freed bitmaps
    Application->ProcessMessages();
}

TEST_F(SkinFormTest, ClientAreaTakesTheSettingsFormColour)
{
    // Set before the form is constructed; TearDown removes it again.
    skinFormEnv().formColor = [] { return int(RGB(10, 20, 30)); };
    DialogSkinForm d(nullptr);
    showAt(d, 100, 100, 160, 90);
    d.repaint();
    EXPECT_EQ(d.GetColor(), TColor(RGB(10, 20, 30)));
    // The point (80, 50) is in the client area, clear of frame and title.
    EXPECT_EQ(windowPixel(d, 80, 50), RGB(10, 20, 30));
}

TEST_F(SkinFormTest, FramesWithoutPiecesOrNarrowerThanThemPaintNothingAmiss)
{
    g_bareSkin = true;
    MainSkinForm m(nullptr);
    ASSERT_TRUE(m.applyFormSkin(skinOf(1)));
    showAt(m, 100, 100, 120, 70);
    EXPECT_EQ(m.getInsetTop(), 4 + 18 + 16);  // the default metrics
    // All three sizes are smaller than the insets, as the height of 3 is against a top inset of
    // 38. The client area must stop at 0 and not go negative.
    for (int w : {40, 6, 1})
        m.setBounds(100, 100, w, 3);
    Application->ProcessMessages();
    RECT client{};
    ::GetClientRect(m.GetHandle(), &client);
    EXPECT_EQ(client.right, 0);
    EXPECT_EQ(client.bottom, 0);
    m.repaint();
    // A null skin is refused and the one in use stays.
    EXPECT_FALSE(m.applyFormSkin(nullptr));
    EXPECT_EQ(m.getFormSkin(), skinOf(1));
}

// A dialog whose form resource gives it its size.
GSize g_dialogSize;
// The builder receives only the form, so the wanted size has to come through the global, which
// must be set before the dialog is constructed.
void buildSizedDialog(TCustomForm* f)
{
    f->SetBounds(0, 0, g_dialogSize.width, g_dialogSize.height);
}
// Registered during static initialization, under the same name that SizedDialog passes to its
// base.
const TFormBuilderRegistration g_sizedDialog("TSKINTESTDIALOG", buildSizedDialog, nullptr);
struct SizedDialog : DialogSkinForm {
    SizedDialog() : DialogSkinForm(nullptr, "TSKINTESTDIALOG") {}
};

TEST_F(SkinFormTest, DialogIsCentredOnTheMainWindowAndClampedByTheWorkAreaSize)
{
    const plat::ScreenMetrics m = plat::screenMetrics();
    const int workW = m.workRight - m.workLeft, workH = m.workBottom - m.workTop;
    struct Case {
        GRect main;  // empty: no main window
        int width, height;
        GPoint want;
    };
    // In the first case the main window's centre is (400, 300); less half of 200 x 100 that gives
    // (300, 250). The fourth shows the order of the clamps: the left edge is first raised to 0,
    // then moved to workW - (workW + 50) = -50, so the right edge wins.
    const Case cases[] = {
        {GRect(100, 100, 700, 500), 200, 100, GPoint(300, 250)},
        // At the right edge: moved left to end at the work area's width.
        {GRect(workW - 200, 100, workW + 400, 500), 300, 100, GPoint(workW - 300, 250)},
        // Above and left of the work area: the left and top clamps.
        {GRect(-500, -300, -100, -100), 200, 100, GPoint(0, 0)},
        // Wider than the work area: left of it, after the left clamp.
        {GRect(0, 0, 600, 400), workW + 50, 100, GPoint(-50, 150)},
        {GRect(), 200, 100, GPoint((workW - 200) / 2, (workH - 100) / 2)},
    };
    for (const Case& c : cases) {
        std::unique_ptr<MainSkinForm> main;
        // An empty rectangle has equal edges and selects the case without a main window, where the
        // dialog is centred in the work area.
        if (c.main.right > c.main.left) {
            main = std::make_unique<MainSkinForm>(nullptr);
            main->setBoundsRect(c.main);
            g_main = main.get();
        } else {
            g_main = nullptr;
        }
        g_dialogSize = GSize(c.width, c.height);
        SizedDialog d;
        // The place is already right after construction, and the first show below must not shift
        // it.
        EXPECT_EQ(d.getPosition(), c.want) << c.main.left << " " << c.width;
        d.show();
        Application->ProcessMessages();
        EXPECT_EQ(d.getPosition(), c.want) << "after the first show";
    }
}
}  // namespace

// A tool window docked into a window that is shown only afterwards gets no
// frame message of its own; its frame is drawn all the same.
TEST_F(SkinFormTest, ADockedWindowShownWithItsParentDrawsItsFrame)
{
    TForm host(nullptr);
    host.SetBorderStyle(bsNone);
    host.SetBounds(40, 40, 400, 300);
    ScrollSkinForm docked(nullptr);
    docked.SetParent(&host);
    docked.setBounds(0, 0, 300, 200);
    // The host is still hidden, so the docked window does not appear on the desktop yet.
    docked.show();
    Application->ProcessMessages();
    host.Show();
    Application->ProcessMessages();
    // Title bar and border as a frame message draws them, never left black.
    const COLORREF title = windowPixel(docked, 150, kBt + 8), border = windowPixel(docked, 1, 100);
    // A wParam of 1 asks for the whole frame. If the pixels stay the same, the frame had been
    // drawn before this message.
    SendMessageA(docked.GetHandle(), WM_NCPAINT, 1, 0);
    EXPECT_EQ(title, windowPixel(docked, 150, kBt + 8));
    EXPECT_EQ(border, windowPixel(docked, 1, 100));
    EXPECT_NE(title, RGB(0, 0, 0));
    docked.SetParent(nullptr);
}
