#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "CurveEdit.h"
#include "PointerFeed.h"

namespace {

std::pair<int, int> xy(const TPoint& p) { return {p.x, p.y}; }

struct Changes : TObject {
    int count = 0;
    void onChange(TObject*) { ++count; }
};

// An editor of the given size alone on a form, driven through the input path.
struct CurveEdit : ::testing::Test {
    TForm* form = nullptr;
    TCurveEdit* edit = nullptr;
    CurveChannel channel;
    Changes changes;

    void open(int mode, const std::vector<GPoint>& points = {}, int size = 258)
    {
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(60, 50, size, size);
        edit = new TCurveEdit(form);
        edit->SetParent(form);
        edit->SetBounds(0, 0, size, size);
        edit->OnChange = TNotifyEvent(&changes, &Changes::onChange);
        if (!points.empty()) {
            channel.points.assign(points.begin(), points.end());
            channel.recompute(mode == 0 ? CurveChannel::Linear : mode);
        }
        edit->setChannel(&channel);
        edit->setMode(mode);
        form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override
    {
        // No button stays held for the next test.
        if (form)
            feed(plat::InputEvent::Type::ButtonUp, TPoint(0, 0));
        delete form;
        Application->ProcessMessages();
    }

    // The pixel whose curve position is (x, y).
    TPoint pixel(int x, int y) const
    {
        const double s = edit->GetWidth() / 256.0;
        return TPoint(int(std::ceil((x + 1) * s)), int(std::ceil((256 - y) * s)));
    }
    void feed(plat::InputEvent::Type type, const TPoint& p) { feedPointer(form, type, p); }
    void press(int x, int y)
    {
        feed(plat::InputEvent::Type::Move, pixel(x, y));
        feed(plat::InputEvent::Type::ButtonDown, pixel(x, y));
    }
    void move(int x, int y) { feed(plat::InputEvent::Type::Move, pixel(x, y)); }
    void release() { feed(plat::InputEvent::Type::ButtonUp, pixel(edit->lastPosition().x, edit->lastPosition().y)); }

    std::vector<GPoint> points() const { return std::vector<GPoint>(channel.points.begin(), channel.points.end()); }
};

TEST_F(CurveEdit, PositionsFollowTheControlsScale)
{
    open(1, {}, 400);
    // s = 400 / 256: pixel 0 lies before level 0, the bottom row at level 0.
    EXPECT_EQ(xy(edit->curvePosition(0, 399)), std::make_pair(-1, 1));
    EXPECT_EQ(xy(edit->curvePosition(399, 0)), std::make_pair(254, 256));
    EXPECT_EQ(xy(edit->curvePosition(200, 200)), std::make_pair(127, 128));
}

TEST_F(CurveEdit, APressAwayFromThePointsAddsOneUpToTwenty)
{
    open(1);
    press(100, 60);
    EXPECT_EQ(points(), (std::vector<GPoint>{{0, 0}, {100, 60}, {255, 255}}));
    EXPECT_EQ(edit->grabbedIndex(), 1);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(edit->GetCursor(), crCross);
    release();
    EXPECT_EQ(edit->grabbedIndex(), -1);
    EXPECT_EQ(channel.table[100], 60);

    std::vector<GPoint> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(GPoint(i * 13, i * 13));
    channel = CurveChannel();
    edit->setChannel(&channel);
    channel.points.assign(twenty.begin(), twenty.end());
    press(30, 200);
    EXPECT_EQ(points(), twenty);
    EXPECT_EQ(edit->grabbedIndex(), -1);
    EXPECT_EQ(changes.count, 2);  // the press reports even when it changes nothing
}

TEST_F(CurveEdit, APointDraggedPastItsNeighbourLeavesAndComesBack)
{
    open(1, {{0, 0}, {128, 128}, {255, 255}});
    press(128, 128);
    move(200, 150);
    EXPECT_EQ(edit->grabbedIndex(), 1);
    move(255, 150);  // onto the last point's x
    EXPECT_EQ(points(), (std::vector<GPoint>{{0, 0}, {255, 255}}));
    EXPECT_EQ(edit->grabbedIndex(), -1);
    EXPECT_EQ(edit->removedIndex(), 1);
    move(100, 90);  // back between the neighbours
    EXPECT_EQ(points(), (std::vector<GPoint>{{0, 0}, {100, 90}, {255, 255}}));
    EXPECT_EQ(edit->grabbedIndex(), 1);
    move(255, 90);
    release();
    EXPECT_EQ(points(), (std::vector<GPoint>{{0, 0}, {255, 255}}));
    EXPECT_EQ(changes.count, 5);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(channel.table[i], i) << i;
}

TEST_F(CurveEdit, TwoPointsSwapAndTheDragKeepsItsPoint)
{
    open(2, {{50, 50}, {200, 200}});
    press(50, 50);
    move(230, 120);
    EXPECT_EQ(points(), (std::vector<GPoint>{{200, 200}, {230, 120}}));
    EXPECT_EQ(edit->grabbedIndex(), 1);
    move(240, 100);
    EXPECT_EQ(points(), (std::vector<GPoint>{{200, 200}, {240, 100}}));
    // Onto the other point's x: the dragged one steps left of it.
    move(200, 100);
    EXPECT_EQ(points(), (std::vector<GPoint>{{199, 100}, {200, 200}}));
    EXPECT_EQ(edit->grabbedIndex(), 0);
    release();
}

TEST_F(CurveEdit, APressAtAPointsXThatMissesItGrabsTheNewPoint)
{
    open(2, {{0, 0}, {128, 200}, {255, 255}});
    press(128, 100);
    // The new point shares its neighbour's x and leaves the list at once:
    // the list never holds two points of one x, and the table follows it.
    EXPECT_EQ(points(), (std::vector<GPoint>{{0, 0}, {128, 200}, {255, 255}}));
    EXPECT_EQ(edit->removedIndex(), 2);
    move(170, 100);
    EXPECT_EQ(points(), (std::vector<GPoint>{{0, 0}, {128, 200}, {170, 100}, {255, 255}}));
    EXPECT_EQ(edit->grabbedIndex(), 2);
    EXPECT_EQ(channel.table[170], 100);
}

TEST_F(CurveEdit, ManualModeDrawsStraightLinesIntoTheTable)
{
    open(0);
    press(10, 100);
    EXPECT_EQ(channel.table[10], 100);
    EXPECT_EQ(edit->GetCursor(), crDefault);
    move(20, 150);
    // Slope (100 - 150) * 65536 / 10 from x = 10: 105 at 11, 125 at 15.
    EXPECT_EQ(channel.table[11], 105);
    EXPECT_EQ(channel.table[15], 125);
    EXPECT_EQ(channel.table[20], 150);
    EXPECT_EQ(channel.table[21], 21);
    // Far outside the control: levels clamped, entries 0..255 only.
    feed(plat::InputEvent::Type::Move, TPoint(0, -750));
    EXPECT_EQ(xy(edit->lastPosition()), std::make_pair(-1, 1000));
    EXPECT_EQ(channel.table[0], 255);
    EXPECT_EQ(channel.table[21], 21);
    feed(plat::InputEvent::Type::Move, TPoint(128, 30000));
    EXPECT_EQ(xy(edit->lastPosition()), std::make_pair(126, -29511));
    EXPECT_EQ(channel.table[0], 255);
    EXPECT_EQ(channel.table[126], 0);
    EXPECT_EQ(channel.table[127], 127);
    EXPECT_EQ(changes.count, 4);
    release();
}

TEST_F(CurveEdit, ManualModeGetsBackTheFirstEntryAfterTheLastReset)
{
    edit = nullptr;
    TCurveEdit loose(nullptr);
    loose.setMode(2);  // no channel: not even the mode is stored
    EXPECT_EQ(loose.getMode(), 0);

    open(1, {{30, 200}, {128, 128}, {255, 255}});
    EXPECT_EQ(channel.table[0], 200);
    uint8_t before[256];
    std::copy(channel.table, channel.table + 256, before);
    edit->setMode(0);
    EXPECT_EQ(channel.table[0], 0);
    for (int i = 1; i < 256; ++i)
        ASSERT_EQ(channel.table[i], before[i]) << i;
}

// The editor's pixels as the display holds them.
COLORREF pixelAt(TCurveEdit* edit, int x, int y)
{
    HDC dc = GetDC(edit->GetHandle());
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(edit->GetHandle(), dc);
    return c;
}

TEST_F(CurveEdit, AWideEditorsFirstColumnShowsLevelZero)
{
    open(1, {}, 400);
    int32_t red[256] = {}, green[256] = {}, blue[256] = {};
    red[0] = 1000;  // only level 0: index -1 would have read before the table
    green[255] = 10;
    edit->setHistogram(red, green, blue);
    Application->ProcessMessages();
    EXPECT_EQ(pixelAt(edit, 1, 200), RGB(110, 110, 110));
    EXPECT_EQ(pixelAt(edit, 1, 2), RGB(110, 110, 110));
    EXPECT_EQ(pixelAt(edit, 300, 397), RGB(221, 221, 221));

    // Narrower than two pixels: no columns, and no division by zero.
    edit->SetBounds(0, 0, 1, 1);
    edit->Repaint();
    Application->ProcessMessages();
    edit->SetBounds(0, 0, 2, 2);
    edit->Repaint();
    Application->ProcessMessages();
}

}  // namespace
