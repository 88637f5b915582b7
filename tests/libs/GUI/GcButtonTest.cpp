// The push button's pointer handling, latching and groups, driven through
// its hooks; its faces painted on a shown window of the headless desktop.

#include "GcButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "GBitmap.h"
#include "GSkin.h"
#include "GcEnv.h"
#include "GSkinDescriptor.h"
#include "GStream.h"
#include "JpegMemory.h"
#include "LoaderSrv.h"
#include "VclApplication.h"
#include "VclForm.h"

namespace {

// Collects callbacks in the order they come, as "click N" or "enter N" with the button's tag
// value, so one log shows which button fired and how often. The functors keep a raw pointer to
// this object; every test therefore declares it before its buttons, so that it is destroyed after
// them.
struct Clicks {
    std::vector<std::string> log;
    void clicked(GcButton* b) { log.push_back("click " + std::to_string(b->getTagValue())); }
    void entered(GcButton* b) { log.push_back("enter " + std::to_string(b->getTagValue())); }
    // Allocates a new functor on each call. A button frees the callback it holds, so buttons must
    // not share one; the group test calls this once per button.
    CbGcButton* onClick() { return new GFunctor1_void<Clicks, GcButton*>(this, &Clicks::clicked); }
    CbGcButton* onEnter() { return new GFunctor1_void<Clicks, GcButton*>(this, &Clicks::entered); }
};

// The shift state of a pointer event while the left button is held. A default TShiftState() stands
// for no button.
TShiftState held()
{
    TShiftState s;
    s << ssLeft;
    return s;
}

// A shown window for buttons whose repaints need one.
TForm& hostForm()
{
    // Built on the first call and then kept for the whole run, so a button of any test can use it.
    // At x = 300 it stays clear of the fixture's form, which covers x from 50 to 250.
    static TForm* form = [] {
        Application->Initialize();
        auto* f = new TForm(nullptr);
        f->SetBorderStyle(bsNone);
        f->SetBounds(300, 40, 200, 120);
        f->Show();
        return f;
    }();
    return *form;
}

// A 60 x 24 button on the host window.
struct Placed : GcButton {
    // No owner: the scope that declares the button destroys it.
    Placed() : GcButton(nullptr)
    {
        setBounds(0, 0, 60, 24);
        setNativeParent(&hostForm());
    }
    // Runs before the base destructor, so the button leaves the shared form while it is still
    // whole and the form keeps no child that is gone.
    ~Placed() override { setNativeParent(nullptr); }
};

// Chosen to fit every size used here: (5, 5) lies within even the 20 x 12 bitmap button, and x =
// 100 is past the widest one, 80.
const GPoint kInside(5, 5);
const GPoint kOutside(100, 5);

// One step of the pointer: move inside/outside without or with the left
// button, press, release inside/outside, leave.
void step(GcButton& b, const std::string& what)
{
    // The hooks are called directly, so no real pointer or window message takes part. A press
    // carries the left button in its shift state, while a release carries none, the button being
    // up by then. An unknown word ends in FAIL(), which needs a function returning void.
    if (what == "in")
        b.mouseMove(TShiftState(), kInside);
    else if (what == "drag-in")
        b.mouseMove(held(), kInside);
    else if (what == "drag-out")
        b.mouseMove(held(), kOutside);
    else if (what == "out")
        b.mouseMove(TShiftState(), kOutside);
    else if (what == "press")
        b.mouseDown(held(), kInside);
    else if (what == "up-in")
        b.mouseUp(TShiftState(), kInside);
    else if (what == "up-out")
        b.mouseUp(TShiftState(), kOutside);
    else if (what == "leave")
        b.mouseLeft();
    else if (what == "down")
        b.setDown(true);
    else
        FAIL() << what;
}

// One path from a fresh button: kind selects the setup, the steps run in order, and expected is
// the state after the last of them.
struct Row {
    const char* kind;  // plain, toggle, fire, grouped
    std::vector<std::string> steps;
    GcButtonState expected;
    // Callbacks over the whole row, not just the last step: a toggle clicked on and off again
    // counts 2.
    int clicks;
};

TEST(GcButton, FollowsTheTransitionTable)
{
    // A click needs a press and a release inside; the release then leaves a plain button hot,
    // since the pointer is still over it. Moving in with the button held presses even without an
    // earlier press. For "fire" the callback comes with the press, so the count is 1 wherever the
    // release happens. A grouped button that is down stays down through presses and releases, and
    // so does a plain one set down by code.
    const Row rows[] = {
        {"plain", {"in"}, btnHot, 0},
        {"plain", {"in", "in"}, btnHot, 0},
        {"plain", {"drag-in"}, btnPressed, 0},
        {"plain", {"in", "drag-in"}, btnPressed, 0},
        {"plain", {"in", "out"}, btnNormal, 0},
        {"plain", {"press", "drag-out"}, btnNormal, 0},
        {"plain", {"in", "leave"}, btnNormal, 0},
        {"plain", {"press", "leave"}, btnNormal, 0},
        {"plain", {"press"}, btnPressed, 0},
        {"plain", {"in", "press"}, btnPressed, 0},
        {"plain", {"press", "up-in"}, btnHot, 1},
        {"plain", {"press", "drag-out", "up-out"}, btnNormal, 0},
        // Dragged out and back in before the release: a click.
        {"plain", {"press", "drag-out", "drag-in", "up-in"}, btnHot, 1},
        {"plain", {"in", "up-out"}, btnNormal, 0},
        {"plain", {"up-out"}, btnNormal, 0},
        {"toggle", {"press", "up-in"}, btnDown, 1},
        {"toggle", {"press", "up-in", "press", "up-in"}, btnHot, 2},
        // A latched toggle pressed and released outside: normal, no click.
        {"toggle", {"press", "up-in", "press", "up-out"}, btnNormal, 1},
        // Down ignores moves and presses.
        {"toggle", {"press", "up-in", "out", "in", "press"}, btnDown, 1},
        {"grouped", {"press", "up-in"}, btnDown, 1},
        {"grouped", {"press", "up-in", "press", "drag-out", "leave", "up-in"}, btnDown, 1},
        {"grouped", {"press", "up-in", "press", "up-out"}, btnDown, 1},
        {"plain", {"down", "press", "drag-out", "leave", "up-in"}, btnDown, 0},
        {"plain", {"down", "press", "up-out"}, btnDown, 0},
        {"fire", {"press"}, btnPressed, 1},
        {"fire", {"press", "up-in"}, btnHot, 1},
        {"fire", {"press", "drag-out", "up-out"}, btnNormal, 1},
    };
    for (const Row& row : rows) {
        // The row spelled out, such as "toggle press up-in", so that a failure tells which path
        // broke.
        std::string name = row.kind;
        for (const std::string& s : row.steps)
            name += " " + s;
        Clicks clicks;
        Placed b;
        b.setBounds(0, 0, 60, 24);
        b.setOnClick(clicks.onClick());
        const std::string kind = row.kind;
        if (kind == "toggle")
            b.setToggle(true);
        if (kind == "fire")
            b.setFireOnPress(true);
        // Made for every row but joined only for "grouped", where the latching button needs a
        // second member beside it.
        Placed other;
        if (kind == "grouped") {
            // Not deleted here: the group goes with its last button. Locals are destroyed in
            // reverse order, so that is b, after other has left.
            auto* group = new GcButtonGroup;
            b.setGroup(group);
            other.setGroup(group);
        }
        for (const std::string& s : row.steps)
            step(b, s);
        EXPECT_EQ(int(b.getState()), int(row.expected)) << name;
        EXPECT_EQ(int(clicks.log.size()), row.clicks) << name;
    }
}

TEST(GcButton, DisabledIgnoresThePointerAndKeepsItsState)
{
    for (GcButtonState start : {btnNormal, btnHot, btnDown}) {
        Clicks clicks;
        Placed b;
        b.setBounds(0, 0, 60, 24);
        b.setOnClick(clicks.onClick());
        b.setOnMouseEnter(clicks.onEnter());
        // The starting state has to be reached before the button is disabled, because afterwards
        // the same step would be ignored.
        if (start == btnHot)
            step(b, "in");
        if (start == btnDown)
            b.setDown(true);
        b.setEnabled(false);
        // On an enabled button these would change the state: the press and the release inside make
        // a click, and the final move out would turn hot into normal.
        for (const char* s : {"in", "press", "drag-out", "up-in", "up-out", "out"})
            step(b, s);
        // Entering is a hook of its own which step() does not reach; a disabled button must not
        // report it either.
        b.mouseEntered();
        EXPECT_EQ(int(b.getState()), int(start));
        EXPECT_TRUE(clicks.log.empty());
        // The ignored press must not have taken the mouse capture, or later pointer messages would
        // still go to this button.
        EXPECT_FALSE(b.isMouseCaptured());
    }
}

// Entering only notifies. The hot state comes from mouseMove, as the "in" rows of the transition
// table show.
TEST(GcButton, EnteringCallsTheEnterCallbackWithoutChangingTheState)
{
    Clicks clicks;
    Placed b;
    b.setTagValue(7);
    b.setOnMouseEnter(clicks.onEnter());
    b.mouseEntered();
    EXPECT_EQ(clicks.log, std::vector<std::string>{"enter 7"});
    EXPECT_EQ(b.getState(), btnNormal);
    // A new callback replaces (and frees) the old one; null is allowed.
    b.setOnMouseEnter(nullptr);
    b.mouseEntered();
    EXPECT_EQ(clicks.log.size(), 1u);
}

TEST(GcButton, GroupLatchesOneAndReleasesTheOthers)
{
    Clicks clicks;
    auto* group = new GcButtonGroup;
    Placed a, b, c;
    int tag = 0;
    for (GcButton* x : {&a, &b, &c}) {
        x->setBounds(0, 0, 60, 24);
        // Tags 1, 2 and 3 for a, b and c, which the log entries below refer to.
        x->setTagValue(++tag);
        // Set before joining, so that there is a flag for the group to clear.
        x->setToggle(true);
        x->setGroup(group);
        x->setOnClick(clicks.onClick());
        // Joining a group clears the toggle flag.
        EXPECT_FALSE(x->isToggle());
    }
    step(a, "press");
    step(a, "up-in");
    EXPECT_TRUE(a.isDown());
    // Clicking the latched one again fires nothing.
    step(a, "press");
    step(a, "up-in");
    EXPECT_TRUE(a.isDown());
    EXPECT_EQ(clicks.log, std::vector<std::string>{"click 1"});
    step(b, "press");
    step(b, "up-in");
    // Latching b releases a through the group, without any pointer event reaching a.
    EXPECT_FALSE(a.isDown());
    EXPECT_TRUE(b.isDown());
    EXPECT_EQ(clicks.log.back(), "click 2");

    // press() latches and calls back; on a down button it does nothing.
    c.press();
    EXPECT_TRUE(c.isDown());
    EXPECT_EQ(b.getState(), btnNormal);
    EXPECT_EQ(clicks.log.back(), "click 3");
    c.press();
    // Three entries in all: the second press() added none, and neither did the releases of a and b
    // when another button latched.
    EXPECT_EQ(clicks.log.size(), 3u);

    // setDown: no callback; releasing one also releases all the others.
    a.setDown(true);
    EXPECT_EQ(c.getState(), btnNormal);
    b.setDown(true);
    // Brings a to hot, so the next release can be seen to reach members that are not down:
    // b.setDown(false) takes a from hot to normal as well.
    step(a, "in");
    EXPECT_EQ(a.getState(), btnHot);
    b.setDown(false);
    EXPECT_EQ(a.getState(), btnNormal);
    EXPECT_EQ(b.getState(), btnNormal);
    EXPECT_EQ(clicks.log.size(), 3u);
}

TEST(GcButton, LastButtonDeletesItsGroupAndADeletedGroupUngroups)
{
    // Deleting the buttons one by one: the last one takes the group along
    // (the sanitizer build sees a leak or a double free otherwise).
    {
        auto* group = new GcButtonGroup;
        auto* a = new Placed;
        auto* b = new Placed;
        a->setGroup(group);
        b->setGroup(group);
        delete a;
        // The destructor of a took it off the group's list, while the group lives on for b.
        ASSERT_EQ(group->getButtons().size(), 1u);
        EXPECT_EQ(group->getButtons()[0], b);
        // The group is gone after this line, so the pointer must not be used again.
        delete b;
    }
    // The group first: its buttons are left ungrouped and not toggles.
    {
        auto* group = new GcButtonGroup;
        Placed a, b;
        a.setGroup(group);
        b.setGroup(group);
        // Set while grouped. Only the state after the group's end is checked: the flag is off
        // then.
        a.setToggle(true);
        // The buttons outlive the group here, so it has to clear their pointers to it; otherwise
        // their own destructors would reach for a deleted group.
        delete group;
        EXPECT_EQ(a.getGroup(), nullptr);
        EXPECT_EQ(b.getGroup(), nullptr);
        EXPECT_FALSE(a.isToggle());
        // With a group still in place, setting b down would release a. That a stays down shows
        // that no link is left.
        a.setDown(true);
        b.setDown(true);
        EXPECT_TRUE(a.isDown());
    }
}

// Makes an opaque bitmap of one colour, which the caller must delete. Pixels are four bytes in the
// order blue, green, red, alpha, with no padding between rows, so one index runs over the whole
// picture.
GBitmap* solid(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    auto* bitmap = new GBitmap(w, h);
    for (int i = 0; i < w * h; ++i) {
        uint8_t* p = bitmap->pixels() + i * 4;
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = 255;
    }
    return bitmap;
}

// The five phases in five colours: normal red, hot green, pressed blue,
// disabled grey, down yellow.
struct FivePhases {
    FivePhases()
    {
        GBitmap* n = solid(20, 12, 255, 0, 0);
        GBitmap* h = solid(20, 12, 0, 255, 0);
        GBitmap* p = solid(20, 12, 0, 0, 255);
        GBitmap* d = solid(20, 12, 90, 90, 90);
        GBitmap* l = solid(20, 12, 255, 255, 0);
        // The order matters: disabled comes before down, unlike the order in which the states are
        // usually passed through.
        phases = std::make_unique<GButtonPhases>(n, h, p, d, l);
        // Only the phases object outlives the constructor; the five source bitmaps end here.
        for (GBitmap* x : {n, h, p, d, l})
            delete x;
    }
    std::unique_ptr<GButtonPhases> phases;
};

// Gives each test a form of its own on the screen. The form is a member, so it outlives the
// buttons local to the test body, which are detached from it before they go.
class ButtonWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        form.SetBorderStyle(bsNone);
        form.SetBounds(50, 40, 200, 120);
        form.Show();
        // Lets the messages caused by showing the form run first, so they do not mix with the
        // painting under test.
        Application->ProcessMessages();
    }
    // Reads a pixel of what the button really paints: it asks for a repaint, lets the messages run
    // and then samples the button's own window. Coordinates count from the button's top left
    // corner, not the form's.
    COLORREF pixel(GcButton& b, int x, int y)
    {
        b.repaint();
        Application->ProcessMessages();
        const HWND h = b.getNativeWindow()->GetHandle();
        const HDC dc = GetDC(h);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(h, dc);
        return c & 0xFFFFFF;
    }
    TForm form{nullptr};
};

TEST_F(ButtonWindow, PhaseFaceShowsTheStateOrTheDisabledBitmap)
{
    FivePhases five;
    GcButton b(nullptr);
    b.setBounds(10, 10, 60, 24);
    b.setNativeParent(&form);
    b.setPhases(nullptr);
    EXPECT_TRUE(b.isCaptionFace());
    b.setPhases(five.phases.get());
    EXPECT_FALSE(b.isCaptionFace());
    // The normal bitmap's size is the button's fixed size.
    EXPECT_EQ(b.getSize(), GSize(20, 12));
    EXPECT_EQ(b.getSizeRange(), GcSizeRange(20, 12, 20, 12));
    // The range now has equal minimum and maximum, so asking for 60 x 24 gives 20 x 12 again.
    b.setBounds(10, 10, 60, 24);
    EXPECT_EQ(b.getSize(), GSize(20, 12));
    // COLORREF is 0x00BBGGRR.
    EXPECT_EQ(pixel(b, 3, 3), 0x0000FFu);
    step(b, "in");
    EXPECT_EQ(pixel(b, 3, 3), 0x00FF00u);
    step(b, "press");
    // The last pixel of the 20 x 12 bitmap, which shows that the picture reaches the far corner.
    EXPECT_EQ(pixel(b, 19, 11), 0xFF0000u);
    b.setDown(true);
    EXPECT_EQ(pixel(b, 3, 3), 0x00FFFFu);
    // The disabled bitmap wins over both down and normal. Its grey of 90 is 0x5A in each channel.
    for (GcButtonState s : {btnDown, btnNormal}) {
        b.setDown(s == btnDown);
        b.setEnabled(false);
        EXPECT_EQ(pixel(b, 3, 3), 0x5A5A5Au) << int(s);
        // Enabled again so that the next round starts from an enabled button.
        b.setEnabled(true);
    }
    // Back to the caption face, without a repaint of its own; with no
    // controls skin the caption face draws nothing.
    b.setText("OK");
    // Setting the text is what switches the face back. The words then come from getCaption(),
    // while getText() stays empty.
    EXPECT_TRUE(b.isCaptionFace());
    EXPECT_EQ(b.getCaption(), GString("OK"));
    EXPECT_EQ(b.getText(), GString(""));
    b.setNativeParent(nullptr);
}

// A controls skin over a JPEG whose every pixel differs from its neighbours;
// the expected pictures are read from the skin's own pieces, so the decoder's
// rounding does not matter.
std::unique_ptr<GSkin> makeSkin(bool withBottomLeft)
{
    // Each piece is given as its size and then one position per phase. All five positions are
    // equal, so the pieces look the same in every state and only the gradient tells the states
    // apart.
    constexpr int w = 64, h = 32;
    std::vector<uint8_t> bgra(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &bgra[(std::size_t(y) * w + x) * 4];
            // No channel wraps: blue reaches 63 * 4 = 252, green 31 * 8 = 248, and the exclusive
            // or of two values below 256 stays below 256. Blue alone tells columns apart, green
            // alone rows.
            p[0] = uint8_t(x * 4);
            p[1] = uint8_t(y * 8);
            p[2] = uint8_t(x * 3 ^ y * 5);
            p[3] = 255;
        }
    JpegEncodeParams params;
    params.quality = 95;
    std::size_t length = 0;
    // The encoder returns a block for the caller to release with free() and stores its size in
    // length; the bytes are copied to a vector first.
    uint8_t* block = encodeJpegToMemory(bgra.data(), w, h, params, length);
    std::vector<uint8_t> jpeg(block, block + length);
    std::free(block);
    std::string text = "<General><SkinImage>x.jpg</SkinImage></General><ButtonPhases>"
                       "<BtnTopLeft>(4,4):(0,0)(0,0)(0,0)(0,0)(0,0)</BtnTopLeft>"
                       "<BtnTopRight>(4,4):(8,0)(8,0)(8,0)(8,0)(8,0)</BtnTopRight>"
                       "<BtnBottomRight>(4,4):(24,0)(24,0)(24,0)(24,0)(24,0)</BtnBottomRight>"
                       "<BtnGrdLeft>(4,1):(0,8)(0,8)(0,8)(0,8)(0,8)</BtnGrdLeft>"
                       "<BtnGrdRight>(4,1):(8,8)(8,8)(8,8)(8,8)(8,8)</BtnGrdRight>"
                       "<BtnGrdTop>(1,2):(16,8)(16,8)(16,8)(16,8)(16,8)</BtnGrdTop>"
                       "<BtnGrdBottom>(1,2):(24,8)(24,8)(24,8)(24,8)(24,8)</BtnGrdBottom>";
    // Leaving this piece out gives a skin with three corners only, for the test of a face that
    // cannot be drawn.
    if (withBottomLeft)
        text += "<BtnBottomLeft>(4,4):(16,0)(16,0)(16,0)(16,0)(16,0)</BtnBottomLeft>";
    // The piece the template test asks for as "Test.Icon". Its 20 x 10 pixels end at (60, 26),
    // inside the 64 x 32 picture.
    text += "<Icon>(20,10):(40,16)(40,16)(40,16)(40,16)(40,16)</Icon></ButtonPhases>";
    GSkinDescriptor descriptor(text.c_str());
    GMemStream stream(jpeg.data(), int(jpeg.size()), GStream::AccessRead);
    LoaderSrv loader;
    return std::make_unique<GSkin>(descriptor, stream, loader);
}

// The skin that both environment hooks hand out. Each test owns its skin and stores the plain
// pointer here; TearDown clears it, the owner being gone by then.
GSkin* g_skin = nullptr;

// Puts the test skin into the global GUI environment for the length of one test. The old
// environment is restored afterwards, because other tests count on there being no controls skin.
class SkinnedWindow : public ButtonWindow {
protected:
    void SetUp() override
    {
        ButtonWindow::SetUp();
        saved = gcEnv();
        // The hooks read g_skin when they are called, so a test can set it after SetUp has run.
        gcEnv().controlsSkin = [] { return g_skin; };
        gcEnv().skinByName = [](const GString& name) { return name == "Test" ? g_skin : nullptr; };
    }
    void TearDown() override
    {
        gcEnv() = saved;
        g_skin = nullptr;
    }
    // The piece's pixel as 0x00BBGGRR.
    static COLORREF at(const char* piece, int x, int y)
    {
        // The normal phase serves for every state, since all phases of a piece are cut from the
        // same place.
        const GBitmap* b = g_skin->getButtonPhases(piece)->normal;
        const uint8_t* p = b->pixels() + (y * b->getSize().width + x) * 4;
        return COLORREF(p[2] | p[1] << 8 | p[0] << 16);
    }
    GcEnv saved;
};

// For h = 20 the divisor is 16: y = 2 gives the top colour, y = 10 the middle, and y = 17, the
// last row checked, is 15/16 of the way, so the bottom colour itself is not reached. Multiplying
// before dividing keeps the precision.
COLORREF expectedInterior(const GColor& top, const GColor& bottom, int h, int y)
{
    // Linear in 16-bit channels over [2, h - 2]; the fill takes the high byte.
    auto channel = [&](int a, int b) { return (a + (b - a) * (y - 2) / (h - 4)) >> 8; };
    return COLORREF(channel(top.red, bottom.red) | channel(top.green, bottom.green) << 8 |
                    channel(top.blue, bottom.blue) << 16);
}

TEST_F(SkinnedWindow, CaptionFaceDrawsCornersEdgesAndTheGradientOfTheState)
{
    auto skin = makeSkin(true);
    g_skin = skin.get();
    GcButton b(nullptr);
    b.setBounds(10, 10, 40, 20);
    b.setNativeParent(&form);
    const int w = 40, h = 20;
    // The steps run while the button is enabled and enabled is applied after them; top and bottom
    // are the ends of the gradient expected then.
    struct Case {
        const char* name;
        bool enabled;
        std::vector<std::string> steps;
        GColor top, bottom;
    };
    const GColor white(255, 255, 255, 255);
    const Case cases[] = {
        {"normal", true, {}, white, GColor(198, 202, 219, 255)},
        {"hot", true, {"in"}, white, GColor(218, 222, 239, 255)},
        {"pressed", true, {"press"}, GColor(168, 172, 189, 255), GColor(245, 245, 245, 255)},
        {"down", true, {"down"}, GColor(168, 172, 189, 255), GColor(245, 245, 245, 255)},
        {"disabled", false, {"press"}, white, white},
    };
    for (const Case& c : cases) {
        // A button that is down or disabled ignores pointer steps, so both are undone before the
        // next case.
        b.setDown(false);
        b.setEnabled(true);
        for (const std::string& s : c.steps)
            step(b, s);
        // Applied last, so the "disabled" case really is pressed first; its white fill shows that
        // disabled wins over pressed.
        b.setEnabled(c.enabled);
        // The corners are 4 x 4, so the right ones begin at x = 36 and the lower ones at y = 16.
        // Column 39 is thus column 3 of its piece, row 19 is row 3, and (36, 16) is (0, 0).
        EXPECT_EQ(pixel(b, 1, 2), at("BtnTopLeft", 1, 2)) << c.name;
        EXPECT_EQ(pixel(b, w - 1, 0), at("BtnTopRight", 3, 0)) << c.name;
        EXPECT_EQ(pixel(b, 2, h - 1), at("BtnBottomLeft", 2, 3)) << c.name;
        EXPECT_EQ(pixel(b, w - 4, h - 4), at("BtnBottomRight", 0, 0)) << c.name;
        // The side pieces are one pixel high and repeat from y = 4 to 15, between the corners; row
        // 0 is therefore expected at each height.
        for (int y : {4, 9, h - 5}) {
            EXPECT_EQ(pixel(b, 2, y), at("BtnGrdLeft", 2, 0)) << c.name << y;
            EXPECT_EQ(pixel(b, w - 1, y), at("BtnGrdRight", 3, 0)) << c.name << y;
        }
        // The top and bottom pieces are one pixel wide and two high. Row 1 is the second row of
        // the top one, row 18 the first of the bottom one.
        for (int x : {4, 20, w - 5}) {
            EXPECT_EQ(pixel(b, x, 1), at("BtnGrdTop", 0, 1)) << c.name << x;
            EXPECT_EQ(pixel(b, x, h - 2), at("BtnGrdBottom", 0, 0)) << c.name << x;
        }
        // Rows 2 to 17 and columns 4 to 35 are what the edges leave free, so both outer columns of
        // the gradient are checked.
        for (int y = 2; y <= h - 3; ++y)
            for (int x : {4, w - 5})
                EXPECT_EQ(pixel(b, x, y), expectedInterior(c.top, c.bottom, h, y)) << c.name << y;
    }
    b.setNativeParent(nullptr);
}

TEST_F(SkinnedWindow, CaptionFaceDrawsNothingWithoutAllFourCorners)
{
    auto skin = makeSkin(false);
    g_skin = skin.get();
    // A colour unlike the corner and gradient pixels compared below, so that an unpainted button
    // cannot match them by chance.
    form.SetColor(TColor(0x123456));
    GcButton b(nullptr);
    b.setBounds(10, 10, 40, 20);
    b.setNativeParent(&form);
    // Whatever the window held stays; the fresh window shows the form's
    // erase, so one pixel of each piece's place must not be the piece's.
    EXPECT_NE(pixel(b, 1, 2), at("BtnTopLeft", 1, 2));
    // Not even the gradient is drawn: one missing corner stops the whole face, not just its own
    // piece.
    EXPECT_NE(pixel(b, 20, 10), expectedInterior(GColor(255, 255, 255, 255), GColor(198, 202, 219, 255), 20, 10));
    b.setNativeParent(nullptr);
}

// Builds a template element from name and value pairs. A pair with an empty value still sets the
// attribute, which differs from leaving it out.
TiXmlElement element(const std::vector<std::pair<const char*, const char*>>& attributes)
{
    TiXmlElement e("Component");
    for (const auto& a : attributes)
        e.SetAttribute(a.first, a.second);
    return e;
}

TEST_F(SkinnedWindow, TemplatePhasesTakeTheSkinsPhasesOrFallBackToTheCaptionFace)
{
    auto skin = makeSkin(true);
    g_skin = skin.get();
    {
        GcButton b(nullptr);
        GDlgCompPtrMap names;
        // The template asks for 30 x 18, but the phases are 20 x 10 and their size wins.
        const TiXmlElement e = element({{"caption", "Go"}, {"width", "30"}, {"height", "18"}, {"phases", "Test.Icon"}});
        EXPECT_TRUE(b.loadFromXml(&e, names));
        EXPECT_FALSE(b.isCaptionFace());
        EXPECT_EQ(b.getSize(), GSize(20, 10));
    }
    // In turn: no piece name, one part too many, an unknown skin, an unknown piece, no skin name,
    // and nothing at all. Loading succeeds each time, and the template's 30 x 18 becomes the fixed
    // size of the caption face.
    for (const char* bad : {"Test", "Test.Icon.More", "Other.Icon", "Test.Missing", ".Icon", ""}) {
        GcButton b(nullptr);
        GDlgCompPtrMap names;
        const TiXmlElement e = element({{"caption", "Go"}, {"width", "30"}, {"height", "18"}, {"phases", bad}});
        EXPECT_TRUE(b.loadFromXml(&e, names)) << bad;
        EXPECT_TRUE(b.isCaptionFace()) << bad;
        EXPECT_EQ(b.getCaption(), GString("Go")) << bad;
        EXPECT_EQ(b.getSizeRange(), GcSizeRange(30, 18, 30, 18)) << bad;
        EXPECT_EQ(b.getPreferredSize(), GSize(30, 18)) << bad;
    }
    {
        GcButton b(nullptr);
        GDlgCompPtrMap names;
        const TiXmlElement e = element({{"width", "30"}, {"height", "18"}});
        EXPECT_TRUE(b.loadFromXml(&e, names));
        EXPECT_EQ(b.getSizeRange(), GcSizeRange(30, 18, 30, 18));
    }
}

TEST_F(SkinnedWindow, IconFramedAtTheLeftMovesDownAndRightWhenSunkButTheCaptionOnlyDown)
{
    auto skin = makeSkin(true);
    g_skin = skin.get();
    // Owned by the test and declared before the button, so it lasts longer than the button showing
    // it.
    std::unique_ptr<GBitmap> icon(solid(8, 8, 0, 200, 0));
    GcButton b(nullptr);
    b.setBounds(10, 10, 80, 24);
    b.setNativeParent(&form);
    b.setText("II");
    b.setIcon(icon.get());
    const COLORREF green = 0x00C800, shade = 169 | 170 << 8 | 188 << 16, white = 0xFFFFFF;
    // The caption's ink: its darkest pixels, right of the icon.
    auto inkCorner = [&b] {
        b.repaint();
        Application->ProcessMessages();
        const HWND h = b.getNativeWindow()->GetHandle();
        const HDC dc = GetDC(h);
        // Starting values beyond any pixel: a result of 1000 means that no ink was found. The two
        // minimums are taken separately, so they need not belong to one pixel.
        int left = 1000, top = 1000;
        // The area avoids everything else that is painted: the sunk frame ends at x = 17, the
        // right edge piece begins at 76, and the top and bottom pieces take two rows each.
        for (int y = 2; y < 22; ++y)
            for (int x = 18; x < 76; ++x) {
                const COLORREF c = GetPixel(dc, x, y);
                if (GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                }
            }
        ReleaseDC(h, dc);
        return std::make_pair(left, top);
    };
    // Normal: the icon at (7, (24 - 8) / 2), its frame one pixel around it.
    EXPECT_EQ(pixel(b, 7, 8), green);
    EXPECT_EQ(pixel(b, 14, 15), green);
    EXPECT_EQ(pixel(b, 6, 7), shade);
    EXPECT_EQ(pixel(b, 6, 17), shade);
    // Each line leaves out its end point, where the next begins.
    EXPECT_EQ(pixel(b, 15, 7), shade);
    // The frame runs from (6, 7) to (16, 17) in two tones: shade on the left and top, white on the
    // right and bottom. Corner (16, 7) starts the right line and so is white, while (6, 17) starts
    // the left one and is shade.
    EXPECT_EQ(pixel(b, 16, 7), white);
    EXPECT_EQ(pixel(b, 16, 17), white);
    EXPECT_EQ(pixel(b, 10, 17), white);
    const auto normalInk = inkCorner();
    // Without this check a caption that was not drawn could pass the comparison of the left edges,
    // as 1000 equals 1000.
    ASSERT_LT(normalInk.first, 1000);
    step(b, "press");
    // One pixel right and down from (7, 8); the frame moves along, from (6, 7) to (7, 8).
    EXPECT_EQ(pixel(b, 8, 9), green);
    EXPECT_EQ(pixel(b, 15, 16), green);
    EXPECT_EQ(pixel(b, 7, 8), shade);
    const auto sunkInk = inkCorner();
    EXPECT_EQ(sunkInk.first, normalInk.first);
    EXPECT_EQ(sunkInk.second, normalInk.second + 1);
    b.setNativeParent(nullptr);
}

TEST(GcButton, AnswersEraseItselfAndLetsEnableThrough)
{
    Placed b;
    TMessage erase;
    erase.Msg = WM_ERASEBKGND;
    // Answered with 1, which tells the system that the background needs no erasing.
    EXPECT_TRUE(b.handleMessage(erase));
    EXPECT_EQ(erase.Result, 1);
    TMessage enable;
    enable.Msg = WM_ENABLE;
    // Declining leaves the message to the native window procedure, which still has its own work to
    // do for it.
    EXPECT_FALSE(b.handleMessage(enable));
    TMessage other;
    other.Msg = WM_SIZE;
    EXPECT_FALSE(b.handleMessage(other));
}

}  // namespace
