// The slider's value and pixel mapping, its gestures and their callbacks,
// its template attributes and its off-screen picture.

#include "GcTrackBar.h"

#include <gtest/gtest.h>

#include <string>
#include <tinyxml.h>
#include <vector>

#include "GModule.h"
#include "PlatResource.h"
#include "VclApplication.h"
#include "VclForm.h"

namespace {

// Records each callback as text, such as "127 tracking". The position is read from the slider
// inside the callback, so the log shows the value the slider already holds when it fires.
struct Changes {
    std::vector<std::string> log;
    void changed(GcTrackBar* t, bool tracking)
    {
        log.push_back(std::to_string(t->getPosition()) + (tracking ? " tracking" : " final"));
    }
    // The functor keeps this object's address, so the log has to outlive the slider's use of it.
    // As a fixture member it does: the sliders are locals of the tests.
    CbGcTrackBar* callback() { return new GFunctor2_void<Changes, GcTrackBar*, bool>(this, &Changes::changed); }
    // Hands out the log and leaves it empty, so each check sees only the callbacks since the
    // previous take.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
};

using Log = std::vector<std::string>;

// The shift state of a pressed left button, with ssDouble added for the press of a double click. A
// plain TShiftState() stands for no button held.
TShiftState held(bool doubleClick = false)
{
    TShiftState s;
    s << ssLeft;
    if (doubleClick)
        s << ssDouble;
    return s;
}

class TrackBarFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        initAppModule(plat::programInstance());
        Application->Initialize();
        form.SetBorderStyle(bsNone);
        form.SetBounds(50, 40, 300, 100);
        form.Show();
        Application->ProcessMessages();
    }
    // A slider of the width on the window, its range set in code.
    std::unique_ptr<GcTrackBar> make(int width, int minimum, int maximum)
    {
        auto t = std::make_unique<GcTrackBar>(nullptr);
        t->setBounds(10, 10, width, 18);
        t->setNativeParent(&form);
        // The range setters leave the initial position of 50 alone, even outside the range:
        // make(121, 0, 10) returns a slider still at 50, so tests that need another start set it
        // themselves.
        t->setMin(minimum);
        t->setMax(maximum);
        // Attached last, so nothing from the set-up reaches the log.
        t->setOnChange(changes.callback());
        return t;
    }
    // Calls the handler directly instead of going through the message queue. The result tells
    // whether the slider took the message.
    bool send(GcTrackBar& t, UINT msg, WPARAM w)
    {
        TMessage m;
        m.Msg = msg;
        m.WParam = w;
        return t.handleMessage(m);
    }
    TForm form{nullptr};
    Changes changes;
};

TEST_F(TrackBarFixture, MapsValuesAndPixelsOfAWholeRange)
{
    auto t = make(121, 0, 255);
    EXPECT_EQ(t->getThumbBitmap()->GetWidth(), 13);
    t->setPosition(0, false);
    EXPECT_EQ(t->getThumbX(), 0);
    t->setPosition(255, false);
    // The thumb's left edge can travel the width less the thumb: 121 - 13 = 108.
    EXPECT_EQ(t->getThumbX(), 108);
    EXPECT_EQ(t->getThumbY(), 2);
    t->setPosition(128, false);
    // 128 * 108 / 255 is 54.2, cut to 54.
    EXPECT_EQ(t->getThumbX(), 54);
    EXPECT_TRUE(changes.take().empty());

    // The thumb jumps to the press and follows the pointer pixel by pixel;
    // the value is quantised.
    t->mouseDown(held(), GPoint(60, 9));
    // The thumb centres on the press: 60 less half its width, 6, gives 54. Back to a value, 54 *
    // 255 / 108 is 127.5, cut to 127, so the pixel does not return the 128 that had led to it. One
    // pixel on, 55 gives 129.
    EXPECT_EQ(t->getThumbX(), 54);
    EXPECT_EQ(t->getPosition(), 127);
    // The press position is the value after the jump, not the 128 from before, and it stays put
    // for the rest of the gesture.
    EXPECT_EQ(t->getPressPosition(), 127);
    EXPECT_EQ(changes.take(), (Log{"127 tracking"}));
    t->mouseMove(held(), GPoint(61, 9));
    EXPECT_EQ(t->getThumbX(), 55);
    EXPECT_EQ(t->getPosition(), 129);
    // Without the button held, a move changes nothing.
    t->mouseMove(TShiftState(), GPoint(5, 9));
    EXPECT_EQ(t->getThumbX(), 55);
    // Past either end the thumb touches it.
    t->mouseMove(held(), GPoint(500, 9));
    EXPECT_EQ(t->getThumbX(), 108);
    EXPECT_EQ(t->getPosition(), 255);
    // 116 - 6 = 110 lies past the end and is held at 108. The value is still 255, so this move
    // adds no entry to the log below.
    t->mouseMove(held(), GPoint(116, 9));
    EXPECT_EQ(t->getThumbX(), 108);
    t->mouseMove(held(), GPoint(-40, 9));
    EXPECT_EQ(t->getThumbX(), 0);
    EXPECT_EQ(t->getPosition(), 0);
    EXPECT_EQ(changes.take(), (Log{"129 tracking", "255 tracking", "0 tracking"}));
    EXPECT_EQ(t->getPressPosition(), 127);
    // The release ends the gesture with one final callback, changed or not.
    t->mouseUp(TShiftState(), GPoint(-40, 9));
    EXPECT_EQ(changes.take(), (Log{"0 final"}));
    // 3 - 6 is held at 0, where the thumb already is, so the press itself reports nothing and only
    // the release does.
    t->mouseDown(held(), GPoint(3, 9));
    t->mouseUp(TShiftState(), GPoint(3, 9));
    EXPECT_EQ(changes.take(), (Log{"0 final"}));
    EXPECT_FALSE(t->isMouseCaptured());
}

TEST_F(TrackBarFixture, SettersClampCompareAndStoreBoundsOnly)
{
    auto t = make(121, 0, 100);
    EXPECT_EQ(t->getPosition(), 50);
    t->setPosition(50, true);
    EXPECT_TRUE(changes.take().empty());
    // The setter reports a change as final; tracking is kept for drags.
    t->setPosition(300, true);
    EXPECT_EQ(t->getPosition(), 100);
    EXPECT_EQ(changes.take(), (Log{"100 final"}));
    // Clamped first, then compared: still 100, nothing.
    t->setPosition(101, true);
    EXPECT_TRUE(changes.take().empty());
    // With false the value changes silently.
    t->setPosition(-5, false);
    EXPECT_EQ(t->getPosition(), 0);
    EXPECT_TRUE(changes.take().empty());
    // The range alone moves neither the value nor the thumb.
    t->setPosition(40, false);
    // The thumb stands at 43 for 40 in 0 to 100. In 20 to 60 the same value would belong at 54, so
    // an equal x shows that the setters did not lay the thumb out again.
    const int x = t->getThumbX();
    t->setMin(20);
    t->setMax(60);
    EXPECT_EQ(t->getPosition(), 40);
    EXPECT_EQ(t->getThumbX(), x);
    // The position may now lie below the minimum; it is not pulled in.
    t->setMin(50);
    EXPECT_EQ(t->getPosition(), 40);
}

TEST_F(TrackBarFixture, KeysWheelAndDoubleClickFireOnlyWhenTheValueChanges)
{
    auto t = make(121, 0, 10);
    // Brings the initial 50 into the range of 0 to 10 without a callback.
    t->setPosition(0, false);
    struct Step {
        UINT msg;
        WPARAM w;
        bool handled;
        int position;
        Log calls;
    };
    // The steps build on each other, so their order matters. At an end, a key is still handled but
    // stays silent. Arrows count only as CN_KEYDOWN; WM_KEYDOWN is left unhandled. The wheel delta
    // is the signed high word: 0xFF88 is -120 and steps down by one.
    const Step steps[] = {
        {CN_KEYDOWN, VK_LEFT, true, 0, {}},
        {CN_KEYDOWN, VK_DOWN, true, 0, {}},
        {CN_KEYDOWN, VK_RIGHT, true, 1, {"1 final"}},
        {CN_KEYDOWN, VK_UP, true, 2, {"2 final"}},
        {CN_KEYDOWN, VK_LEFT, true, 1, {"1 final"}},
        {CN_KEYDOWN, VK_HOME, false, 1, {}},
        {WM_KEYDOWN, VK_RIGHT, false, 1, {}},
        {WM_MOUSEWHEEL, WPARAM(120) << 16, true, 2, {"2 final"}},
        {WM_MOUSEWHEEL, WPARAM(0xFF88) << 16, true, 1, {"1 final"}},
        // A delta of 0 steps down.
        {WM_MOUSEWHEEL, 0, true, 0, {"0 final"}},
        {WM_MOUSEWHEEL, 0, true, 0, {}},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(send(*t, s.msg, s.w), s.handled) << s.msg << " " << s.w;
        EXPECT_EQ(t->getPosition(), s.position) << s.msg << " " << s.w;
        EXPECT_EQ(changes.take(), s.calls) << s.msg << " " << s.w;
    }
    t->setPosition(10, false);
    send(*t, CN_KEYDOWN, VK_RIGHT);
    EXPECT_TRUE(changes.take().empty());

    // A slider built in code resets to 50, clamped to its range.
    t->doubleClicked();
    // 50 is clamped to 10, where the slider already stands, so nothing fires. Once the maximum is
    // 100, the same double click reaches 50.
    EXPECT_EQ(changes.take(), (Log{}));
    t->setMax(100);
    t->doubleClicked();
    EXPECT_EQ(changes.take(), (Log{"50 final"}));
    t->doubleClicked();
    EXPECT_EQ(changes.take(), (Log{}));
    // The press of a double click is not a drag.
    t->mouseDown(held(true), GPoint(110, 9));
    // An ordinary press at 110 would have put the thumb at 104 and the value at 96.
    EXPECT_EQ(t->getPosition(), 50);
    EXPECT_FALSE(t->isMouseCaptured());
    EXPECT_TRUE(changes.take().empty());
}

// Builds an element with just the given attributes, so that a missing one exercises the slider's
// defaults.
TiXmlElement element(const std::vector<std::pair<const char*, const char*>>& attributes)
{
    TiXmlElement e("Component");
    for (const auto& a : attributes)
        e.SetAttribute(a.first, a.second);
    return e;
}

TEST_F(TrackBarFixture, TemplateValuesAreTakenUnclampedAndDefPosFallsBackToPos)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> attributes;
        int minimum, maximum, position, defaultPosition;
    };
    // Numbers are read up to the first character that does not fit: "7x" is 7 and "abc" is 0.
    // Position and default are kept even outside the range, as 99 and -3 in 10 to 20. Without
    // "Pos" both are 50.
    const Case cases[] = {
        {{{"Min", "10"}, {"Max", "20"}, {"Pos", "99"}, {"DefPos", "-3"}}, 10, 20, 99, -3},
        {{{"Min", "10"}, {"Max", "20"}, {"Pos", "15"}}, 10, 20, 15, 15},
        {{{"Max", "7x"}}, 0, 7, 50, 50},
        {{{"Pos", "abc"}}, 0, 100, 0, 0},
        {{}, 0, 100, 50, 50},
    };
    for (const Case& c : cases) {
        // A fresh slider for each case, so no value carries over from the one before.
        GcTrackBar t(nullptr);
        GDlgCompPtrMap names;
        const TiXmlElement e = element(c.attributes);
        EXPECT_TRUE(t.loadFromXml(&e, names));
        EXPECT_EQ(t.getMin(), c.minimum);
        EXPECT_EQ(t.getMax(), c.maximum);
        EXPECT_EQ(t.getPosition(), c.position);
        EXPECT_EQ(t.getDefaultPosition(), c.defaultPosition);
    }
    // A double click then goes to the loaded "Pos".
    auto t = make(121, 0, 100);
    GDlgCompPtrMap names;
    const TiXmlElement e = element({{"Pos", "30"}});
    t->loadFromXml(&e, names);
    // Moves away from 30 silently, so the double click has a change to report.
    t->setPosition(80, false);
    t->doubleClicked();
    EXPECT_EQ(changes.take(), (Log{"30 final"}));
}

TEST_F(TrackBarFixture, EmptyRangeOrNoRoomForTheThumbKeepItAtTheStart)
{
    struct Case {
        int width, minimum, maximum;
    };
    // An empty range, a reversed one, a slider exactly as wide as the thumb and two narrower ones.
    // In these the range or the thumb's travel is zero or negative, so neither can serve as a
    // divisor.
    for (const Case& c : {Case{121, 5, 5}, Case{121, 9, 3}, Case{13, 0, 100}, Case{0, 0, 100}, Case{8, 0, 100}}) {
        auto t = make(c.width, c.minimum, c.maximum);
        const std::string name = std::to_string(c.width) + " " + std::to_string(c.minimum);
        // Setting the range does not move the thumb. Two real size changes make the slider place
        // it again for the range it now has.
        t->setSize(c.width + 1, 18);
        t->setSize(c.width, 18);
        EXPECT_EQ(t->getThumbX(), 0) << name;
        // Called directly, so the press arrives even where x = 60 lies outside a narrow slider. It
        // moves the value from 50 to the minimum, also when the minimum is above the maximum.
        t->mouseDown(held(), GPoint(60, 9));
        EXPECT_EQ(t->getPosition(), c.minimum) << name;
        t->mouseMove(held(), GPoint(90, 9));
        EXPECT_EQ(t->getPosition(), c.minimum) << name;
        t->mouseUp(TShiftState(), GPoint(90, 9));
        EXPECT_EQ(t->getThumbX(), 0) << name;
        t->repaint();
        Application->ProcessMessages();
        // Takes this slider off the form before the next one is put there.
        t->setNativeParent(nullptr);
    }
}

// Reads from the window itself, so it sees what was copied to the screen. Process messages first,
// or the pixel may be from before the last change.
COLORREF windowPixel(GcTrackBar& t, int x, int y)
{
    const HWND h = t.getNativeWindow()->GetHandle();
    const HDC dc = GetDC(h);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(h, dc);
    return c & 0xFFFFFF;
}

TEST_F(TrackBarFixture, PaintsGradientRailAndThumbInOneCopy)
{
    // Height 1 is the edge case of the gradient: its span h - 1 would be 0, so the expected
    // colours divide by 1 instead.
    for (int height : {18, 1}) {
        auto t = make(60, 0, 100);
        t->setSize(60, height);
        t->setGradientThumb(true);
        EXPECT_TRUE(t->isGradient());
        // Half way the thumb (x 23 to 35) leaves the rail's caps free.
        t->setPosition(50, false);
        t->repaint();
        Application->ProcessMessages();
        const int h = height;
        for (int y : {0, 5, 17}) {
            if (y >= h)
                continue;
            // integer steps from (254,254,254) to (219,222,229) over h - 1.
            const int span = h > 1 ? h - 1 : 1;
            // The division cuts towards zero. In row 5 of 18, red is 254 - 175 / 17 = 244, green
            // 245 and blue 247; row 17 reaches the end colour exactly.
            const int r = 254 + y * (219 - 254) / span, g = 254 + y * (222 - 254) / span,
                      b = 254 + y * (229 - 254) / span;
            // Column 40 is right of the thumb, and these rows lie outside the rail, so only the
            // gradient shows.
            EXPECT_EQ(windowPixel(*t, 40, y), COLORREF(r | g << 8 | b << 16)) << h << " " << y;
        }
        if (h < 18) {
            t->setNativeParent(nullptr);
            continue;
        }
        // The rail begins at window row 7, so row 9 shows its row 2. The right cap is shifted by
        // 46 columns: 53 shows column 7 and 59 shows column 13. Columns 7 to 52 between the caps
        // repeat column 6.
        TCanvas* rail = t->getRailBitmap()->GetCanvas();
        // The left cap, the stretched column 6 and the right cap.
        EXPECT_EQ(windowPixel(*t, 0, 9), COLORREF(rail->GetPixel(0, 2)) & 0xFFFFFF);
        EXPECT_EQ(windowPixel(*t, 2, 8), COLORREF(rail->GetPixel(2, 1)) & 0xFFFFFF);
        for (int x : {7, 20, 45, 52})
            EXPECT_EQ(windowPixel(*t, x, 9), COLORREF(rail->GetPixel(6, 2)) & 0xFFFFFF) << x;
        EXPECT_EQ(windowPixel(*t, 53, 7), COLORREF(rail->GetPixel(7, 0)) & 0xFFFFFF);
        EXPECT_EQ(windowPixel(*t, 59, 11), COLORREF(rail->GetPixel(13, 4)) & 0xFFFFFF);
        // No repaint call here: the position change has to bring the new picture to the window by
        // itself.
        t->setPosition(100, false);
        Application->ProcessMessages();
        // The gradient thumb at the end: x 47.
        EXPECT_EQ(t->getThumbX(), 47);
        TCanvas* thumb = t->getThumbBitmap()->GetCanvas();
        // Compares the thumb's middle column at its top, middle and a low row, offset by its place
        // at (47, 2).
        for (int y : {0, 6, 13})
            EXPECT_EQ(windowPixel(*t, 47 + 6, 2 + y), COLORREF(thumb->GetPixel(6, y)) & 0xFFFFFF) << y;
        t->setNativeParent(nullptr);
    }
}

}  // namespace
