/*
 * Drives a list view through simulated mouse and keyboard input and compares selection, layout,
 * events and painted pixels with values worked out from column widths and row heights. The fixture
 * creates a form for each test and deletes it afterwards, together with the controls it owns.
 * Input helpers post events and then run Application->ProcessMessages, since nothing reaches a
 * control before that. Small recorder objects collect the view's events, and they have to outlive
 * any view that may still call them. Hints, double clicks and delayed editing also depend on real
 * time, so those tests pump the event loop for a while.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "PlatEventLoop.h"
#include "PlatInput.h"
#include "PlatModal.h"
#include "PlatPaint.h"
#include "VclApplication.h"
#include "VclListView.h"

namespace {

// Time stamp of the simulated input, shared by all tests in the process. It just rises, so a click
// in one test cannot pair up with one from the test before.
uint32_t g_time = 190000;

// Posts one event at a screen position and returns without delivering it; the caller has to
// process messages.
void feed(plat::InputEvent::Type type, const TPoint& p, UINT vk = 0)
{
    plat::InputEvent e;
    e.type = type;
    e.x = p.x;
    e.y = p.y;
    e.vk = vk;
    e.time = (g_time += 700);  // apart enough that two presses are no double click
    plat::postInput(e);
}

// A click at a client point, with Ctrl or Shift held when asked.
void clickOn(TControl* control, int x, int y, UINT modifierVk = 0)
{
    // Input events carry screen positions, while the tests think in client coordinates.
    const TPoint p = control->ClientToScreen(TPoint(x, y));
    if (modifierVk)
        feed(plat::InputEvent::Type::KeyDown, p, modifierVk);
    // The modifier goes down before the press and comes up after the release, so it is held during
    // the whole click. The pointer is moved first, so that the press comes from a pointer already
    // over the control.
    feed(plat::InputEvent::Type::Move, p);
    feed(plat::InputEvent::Type::ButtonDown, p);
    feed(plat::InputEvent::Type::ButtonUp, p);
    if (modifierVk)
        feed(plat::InputEvent::Type::KeyUp, p, modifierVk);
    Application->ProcessMessages();
}

// Sends the key through plat::performModalAction with an empty loop object and not through feed,
// so g_time does not advance.
void key(UINT vk)
{
    plat::performModalAction(plat::ModalLoop(), plat::ModalAction::key(vk, 0));
    Application->ProcessMessages();
}

// Letters typed into the focused window.
void typeText(const std::string& letters)
{
    for (char ch : letters) {
        plat::InputEvent e;
        e.type = plat::InputEvent::Type::KeyDown;
        // The key code is the upper-case letter and the code point the character itself: 'n' is
        // sent as key 'N' with code point 'n'. The cast matters because toupper is undefined for
        // negative char values.
        e.vk = UINT(std::toupper(static_cast<unsigned char>(ch)));
        e.codePoint = static_cast<unsigned char>(ch);
        e.time = (g_time += 50);
        plat::postInput(e);
        // The same event is reused for the release, with the code point cleared so that the
        // release carries no character.
        e.type = plat::InputEvent::Type::KeyUp;
        e.codePoint = 0;
        plat::postInput(e);
    }
    Application->ProcessMessages();
}

// Returns a bitmap filled with one colour and passes the ownership to the caller.
std::unique_ptr<TBitmap> filledBitmap(int w, int h, TColor color)
{
    auto b = std::make_unique<TBitmap>();
    b->SetWidth(w);
    b->SetHeight(h);
    b->GetCanvas()->GetBrush()->SetColor(color);
    b->GetCanvas()->FillRect(TRect(0, 0, w, h));
    return b;
}

// The midpoint in whole pixels, rounded down for positive sums. The tests use it to aim clicks
// well inside a rectangle.
TPoint centre(const TRect& r) { return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); }

AnsiString text(const std::string& s) { return AnsiString(s.c_str()); }

// Counts paint messages before handing them on, so that a test can tell how often the view was
// redrawn.
class CountingList : public TListView {
public:
    explicit CountingList(TComponent* owner) : TListView(owner) {}
    int paints = 0;
    void WndProc(TMessage& m) override
    {
        if (m.Msg == WM_PAINT)
            ++paints;
        TListView::WndProc(m);
    }
};

// Collects the list view's events in the order in which they arrive. Connected handlers keep a
// pointer to this object.
struct Events : TObject {
    std::vector<TListItem*> deleted;
    // The extra 1 keeps index 0 distinct: selecting it records 0 and unselecting it records -1.
    std::vector<int> selects;  // index, negative when unselected: -(index + 1)
    std::vector<TListColumn*> columnClicks;
    int dataCalls = 0;
    // Divisor in onData, so it must be set to a value above 0 before the view can ask for an item.
    int count = 0;
    bool defaultDraw = true;
    void onDeletion(TObject*, TListItem* item) { deleted.push_back(item); }
    void onSelect(TObject*, TListItem* item, bool selected)
    {
        selects.push_back(selected ? item->GetIndex() : -(item->GetIndex() + 1));
    }
    void onColumn(TObject*, TListColumn* column) { columnClicks.push_back(column); }
    void onData(TObject*, TListItem* item)
    {
        ++dataCalls;
        // Derives the caption from the index alone, so the same item gets the same text however
        // often it is asked for. With a count of 2000, item 999 becomes "Bild 993".
        item->SetCaption(text("Bild " + std::to_string(7 * item->GetIndex() % count)));
    }
    void onDrawItem(TCustomListView* sender, TListItem* item, TCustomDrawState, bool& draw)
    {
        // The flag tells the view whether to draw the item itself as well. When it is false, the
        // square below should be all that appears.
        draw = defaultDraw;
        if (!draw) {
            // Only a green square in the item's top-left corner.
            const TRect r = item->DisplayRect(drBounds);
            sender->GetCanvas()->GetBrush()->SetColor(clLime);
            sender->GetCanvas()->FillRect(TRect(r.Left, r.Top, r.Left + 4, r.Top + 4));
        }
    }
};

// Creates a borderless form at a fixed position for each test. Views made with the form as their
// owner need no deletion of their own.
struct Fixture : ::testing::Test {
    TForm* form = nullptr;
    void SetUp() override
    {
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(30, 30, 460, 360);
    }
    void TearDown() override
    {
        // Deleting the form also destroys the controls it owns; messages still waiting are then
        // processed so that they do not spill into the next test.
        delete form;
        Application->ProcessMessages();
    }
    // Builds a report view with columns of 150, 80 and 100 pixels, 330 in all, and items "Datei
    // 0", "Datei 1" and so on, each with two further texts. The form owns the view. The type
    // parameter lets a test use a derived view that watches messages.
    template <class T = TListView>
    T* makeReport(int items, int w = 400, int h = 240)
    {
        auto* v = new T(form);
        v->SetParent(form);
        v->SetBounds(10, 10, w, h);
        v->SetViewStyle(vsReport);
        const char* captions[] = {"Dateiname", "Größe", "Typ"};
        const int widths[] = {150, 80, 100};
        for (int i = 0; i < 3; ++i) {
            TListColumn* c = v->GetColumns()->Add();
            c->SetCaption(captions[i]);
            c->SetWidth(widths[i]);
        }
        v->GetColumns()->GetItem(1)->SetAlignment(taRightJustify);
        // Items are added inside an update block, so the view is not refreshed for each one.
        v->GetItems()->BeginUpdate();
        for (int i = 0; i < items; ++i) {
            TListItem* it = v->GetItems()->Add();
            it->SetCaption(text("Datei " + std::to_string(i)));
            it->GetSubItems()->Add(text(std::to_string(i * 10) + " KB"));
            it->GetSubItems()->Add("JPEG");
        }
        v->GetItems()->EndUpdate();
        return v;
    }
    // Shows the form and processes the messages this causes, so that the first paint has taken
    // place before pixels or rectangles are read.
    void show()
    {
        form->Show();
        Application->ProcessMessages();
    }
    // Reads from the window's DC what has been painted so far. After a change the caller must
    // process messages first, or it sees the old picture.
    COLORREF pixel(TWinControl* c, int x, int y)
    {
        HDC dc = GetDC(c->GetHandle());
        const COLORREF p = GetPixel(dc, x, y);
        ReleaseDC(c->GetHandle(), dc);
        return p;
    }
};

using VclListView = Fixture;

// Compares three views of the same layout: the rectangles from DisplayRect, the hits from
// GetItemAt and the columns reported by header clicks.
TEST_F(VclListView, ReportRowsAgreeWithGetItemAtAndTheHeaderClicks)
{
    TListView* view = makeReport(40);
    Events ev;
    view->OnColumnClick = TLVColumnClickEvent(&ev, &Events::onColumn);
    show();
    const int header = view->GetHeaderHeight();
    const int h = view->GetRowHeight();
    ASSERT_GT(header, 0);
    // Takes the first rows, one in the middle and the last visible one, so that an error growing
    // from row to row would be noticed.
    for (int i : {0, 1, 5, view->VisibleRowCount() - 1}) {
        TListItem* item = view->GetItems()->GetItem(i);
        const TRect b = item->DisplayRect(drBounds);
        // Rows follow the header without gaps and span all the columns, 150 + 80 + 100 = 330
        // pixels.
        EXPECT_EQ(b, TRect(0, header + i * h, 330, header + (i + 1) * h)) << i;
        const TRect label = item->DisplayRect(drLabel);
        EXPECT_EQ(label.Right, 150);
        EXPECT_EQ(view->GetItemAt(centre(label).x, centre(label).y), item) << i;
        EXPECT_EQ(view->GetItemAt(label.Left, label.Top), item);
        // Rectangles leave out their bottom edge, so a point at label.Bottom already belongs to
        // the next row.
        EXPECT_EQ(view->GetItemAt(label.Left, label.Bottom), view->GetItems()->GetItem(i + 1));
        // Beside the first column only with RowSelect.
        EXPECT_EQ(view->GetItemAt(200, centre(b).y), nullptr);
        // With row selection the whole row reacts, including x = 200 in the second column. It is
        // switched off again so that the next round starts from the same state.
        view->SetRowSelect(true);
        EXPECT_EQ(view->GetItemAt(200, centre(b).y), item);
        EXPECT_EQ(item->DisplayRect(drSelectBounds), b);
        view->SetRowSelect(false);
    }
    EXPECT_EQ(view->GetItemAt(10, header / 2), nullptr) << "the header";
    EXPECT_EQ(view->GetTopItem(), view->GetItems()->GetItem(0));

    // The points lie on both sides of the column borders: 149 is the last pixel of the first
    // column and 150 the first of the second, and 229 is the last before the third.
    const struct {
        int x;
        int column;
    } clicks[] = {{5, 0}, {149, 0}, {150, 1}, {229, 1}, {300, 2}};
    for (const auto& c : clicks)
        clickOn(view, c.x, header / 2);
    clickOn(view, 380, header / 2);  // beyond the last column
    // Five clicks on columns give five events, and the sixth, beyond the columns, adds none. This
    // is an assertion so that the loop below does not read past the end.
    ASSERT_EQ(ev.columnClicks.size(), std::size(clicks));
    for (size_t i = 0; i < std::size(clicks); ++i)
        EXPECT_EQ(ev.columnClicks[i], view->GetColumns()->GetItem(clicks[i].column)) << clicks[i].x;

    // Scrolled, the rows move up by whole rows.
    view->Scroll(0, 3 * h + 2);
    // The two extra pixels are dropped: the offset is rounded down to three whole rows, and row 3
    // sits right under the header.
    EXPECT_EQ(view->GetTopItem(), view->GetItems()->GetItem(3));
    EXPECT_EQ(view->GetItems()->GetItem(3)->DisplayRect(drBounds).Top, header);
    TListItem* last = view->GetItems()->GetItem(39);
    // The argument refuses a partly visible row, so the last item must fit completely between the
    // header and the bottom of the view.
    last->MakeVisible(false);
    EXPECT_LE(last->DisplayRect(drBounds).Bottom, view->GetHeight());
    EXPECT_GE(last->DisplayRect(drBounds).Top, header);
}

// Compares the numbers behind "Bild ", which is five characters long, and turns the result round
// for a negative direction. For 3 and 7 it returns -1 with direction 1 and 1 with direction -1.
// Equal numbers return 0 either way. std::stoi throws if a caption has no number there.
int byCaptionNumber(TListItem* a, TListItem* b, long direction)
{
    const int x = std::stoi(a->GetCaption().std().substr(5)), y = std::stoi(b->GetCaption().std().substr(5));
    if (x == y)
        return 0;
    return (x < y) == (direction > 0) ? -1 : 1;
}

TEST_F(VclListView, CustomSortOrdersByTheCallbackWithItsParameter)
{
    const int n = 2000;
    TListView* view = makeReport(0);
    std::vector<int> numbers;
    view->GetItems()->BeginUpdate();
    for (int i = 0; i < n; ++i) {
        // The values repeat after 1500 items, so items 0 to 499 have the same numbers as items
        // 1500 to 1999.
        numbers.push_back(7 * i % 1500);  // duplicates too
        TListItem* it = view->GetItems()->Add();
        it->SetCaption(text("Bild " + std::to_string(numbers.back())));
        // The data holds the order of insertion, which later shows whether items with equal
        // captions have changed places.
        it->SetData(reinterpret_cast<void*>(intptr_t(i)));
    }
    view->GetItems()->EndUpdate();
    show();
    // Sorts downwards first and upwards second, so the ascending order is the one left for the
    // check of equal keys.
    for (long direction : {-1L, 1L}) {
        std::vector<int> expected = numbers;
        std::sort(expected.begin(), expected.end());
        if (direction < 0)
            std::reverse(expected.begin(), expected.end());
        ASSERT_TRUE(view->CustomSort(byCaptionNumber, direction));
        for (int i = 0; i < n; ++i) {
            TListItem* it = view->GetItems()->GetItem(i);
            ASSERT_EQ(it->GetCaption(), text("Bild " + std::to_string(expected[size_t(i)]))) << i;
            // The index of an item must follow its new position after the sort.
            ASSERT_EQ(it->GetIndex(), i);
        }
    }
    // Equal keys keep their order: the data of equal captions rises.
    for (int i = 1; i < n; ++i) {
        TListItem* a = view->GetItems()->GetItem(i - 1);
        TListItem* b = view->GetItems()->GetItem(i);
        if (a->GetCaption() == b->GetCaption()) {
            // The sort has to be stable in both passes: the callback returned 0 for these two, and
            // the item inserted first still comes first.
            EXPECT_LT(intptr_t(a->GetData()), intptr_t(b->GetData()));
        }
    }
    // AlphaSort compares captions as text: "Bild 10" before "Bild 9".
    std::vector<std::string> captions;
    for (int v : numbers)
        captions.push_back("Bild " + std::to_string(v));
    // std::string compares byte by byte, which serves as the model for what AlphaSort should
    // produce.
    std::sort(captions.begin(), captions.end());
    view->AlphaSort();
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(view->GetItems()->GetItem(i)->GetCaption().std(), captions[size_t(i)]) << i;
    EXPECT_LT(std::find(captions.begin(), captions.end(), "Bild 10"), std::find(captions.begin(), captions.end(), "Bild 9"));
}

TEST_F(VclListView, CustomDrawWithoutTheDefaultLeavesOnlyItsOwnPixels)
{
    TListView* view = makeReport(5);
    Events ev;
    view->OnCustomDrawItem = TLVCustomDrawItemEvent(&ev, &Events::onDrawItem);
    show();
    TListItem* item = view->GetItems()->GetItem(1);
    const TRect b = item->DisplayRect(drBounds);
    // Counts the pixels of one colour within the item's row by reading each of them from the
    // window, so it shows the state after the latest paint.
    auto count = [&](COLORREF colour) {
        int n = 0;
        for (int y = b.Top; y < b.Bottom; ++y)
            for (int x = b.Left; x < b.Right; ++x)
                n += pixel(view, x, y) == colour ? 1 : 0;
        return n;
    };
    const int area = b.Width() * b.Height();
    // Drawn by default: text pixels besides the window colour.
    EXPECT_LT(count(ColorToRGB(clWindow)), area);
    ev.defaultDraw = false;
    // Changing the flag alone paints nothing. The view has to be invalidated and the messages
    // processed before the pixels are counted again.
    view->Invalidate();
    Application->ProcessMessages();
    // The handler paints 4 x 4 = 16 pixels, and all the others must show the window colour, so the
    // earlier text has been erased as well.
    EXPECT_EQ(count(ColorToRGB(clLime)), 16);
    EXPECT_EQ(count(ColorToRGB(clWindow)), area - 16);
}

TEST_F(VclListView, ArrangePutsIconsOnTheSpacingGrid)
{
    auto* view = new TListView(form);
    view->SetParent(form);
    view->SetBounds(10, 10, 300, 260);
    view->SetViewStyle(vsIcon);
    view->SetIconSpacing(90, 80);
    EXPECT_EQ(view->GetIconSpacing().cx, 90);
    EXPECT_EQ(view->GetIconSpacing().cy, 80);
    for (int i = 0; i < 7; ++i)
        view->GetItems()->Add()->SetCaption(text("Bild " + std::to_string(i)));
    show();
    // Moved away, then put back on the grid.
    view->GetItems()->GetItem(2)->SetPosition(TPoint(13, 170));
    view->GetItems()->GetItem(5)->SetPosition(TPoint(200, 7));
    // The vertical scroll bar is allowed 16 pixels, so (300 - 16) / 90 gives 3 columns.
    const int cols = (300 - 16) / 90;
    view->Arrange(arAlignTop);
    for (int i = 0; i < 7; ++i) {
        TListItem* it = view->GetItems()->GetItem(i);
        // Filled row by row: item 5 goes to column 5 % 3 = 2 and row 5 / 3 = 1, which is (180,
        // 80).
        EXPECT_EQ(it->GetPosition().x, i % cols * 90) << i;
        EXPECT_EQ(it->GetPosition().y, i / cols * 80) << i;
        EXPECT_EQ(it->DisplayRect(drBounds), TRect(i % cols * 90, i / cols * 80, i % cols * 90 + 90, i / cols * 80 + 80));
        // The icon centred at the top of its cell, the label below it.
        const TRect icon = it->DisplayRect(drIcon);
        // The icon is 32 pixels wide, so it begins (90 - 32) / 2 = 29 pixels into its cell.
        EXPECT_EQ(icon.Left, i % cols * 90 + (90 - 32) / 2);
        EXPECT_GE(it->DisplayRect(drLabel).Top, icon.Bottom);
        EXPECT_EQ(view->GetItemAt(centre(icon).x, centre(icon).y), it);
        EXPECT_EQ(view->GetNearestItem(TPoint(icon.Left + 1, icon.Top + 1)), it);
    }
    // Aligned to the left, the items fill columns from top to bottom, with 260 / 80 = 3 rows. Item
    // 5 then goes to column 1 and row 2, which is (90, 160).
    const int rows = 260 / 80;
    view->Arrange(arAlignLeft);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(view->GetItems()->GetItem(i)->GetPosition().x, i / rows * 90) << i;
        EXPECT_EQ(view->GetItems()->GetItem(i)->GetPosition().y, i % rows * 80) << i;
    }
    // Too small a spacing is widened to hold an icon.
    view->SetIconSpacing(4, 4);
    EXPECT_GE(view->GetIconSpacing().cx, 32);
    EXPECT_GE(view->GetIconSpacing().cy, 32);
}

// The view stores a mere count and asks for captions when it needs them. The bound on the calls
// would be broken by a view that fetched all 2000 items.
TEST_F(VclListView, OwnerDataAsksForTheShownItemsOnly)
{
    auto* view = makeReport(0);
    Events ev;
    // Set before the event is connected, because onData divides by it.
    ev.count = 2000;
    view->SetOwnerData(true);
    view->OnData = TLVNotifyEvent(&ev, &Events::onData);
    view->GetItems()->SetCount(2000);
    EXPECT_EQ(view->GetItems()->GetCount(), 2000);
    // With owner data there are no stored items to add to, so Add returns null and the count comes
    // from SetCount alone.
    EXPECT_EQ(view->GetItems()->Add(), nullptr);
    show();
    EXPECT_GT(ev.dataCalls, 0);
    // Allows about four requests for each visible row and a few more, far below one for each of
    // the 2000 items.
    EXPECT_LT(ev.dataCalls, 4 * view->VisibleRowCount() + 10);
    // Items outside the visible rows are filled in when the caption is read: item 1999 gives 13993
    // % 2000 = 1993.
    for (int i : {0, 1, 999, 1999})
        EXPECT_EQ(view->GetItems()->GetItem(i)->GetCaption(), text("Bild " + std::to_string(7 * i % 2000)));
    // The selection is kept by index.
    view->SetSelected(view->GetItems()->GetItem(1500));
    EXPECT_EQ(view->GetSelected()->GetIndex(), 1500);
    EXPECT_EQ(view->GetSelCount(), 1);
    EXPECT_TRUE(view->GetItems()->GetItem(1500)->GetSelected());
    EXPECT_FALSE(view->GetItems()->GetItem(1499)->GetSelected());
}

// Follows one selection through clicks, modifiers, mode changes and keys. Every step builds on the
// state left by the one before, so their order cannot be changed.
TEST_F(VclListView, ClicksAndKeysSelectOneOrManyItems)
{
    TListView* view = makeReport(10);
    Events ev;
    view->OnSelectItem = TLVSelectItemEvent(&ev, &Events::onSelect);
    show();
    // Looks the rectangle up anew on each call, so it remains right if the view has scrolled in
    // the meantime.
    auto at = [&](int i) { return centre(view->GetItems()->GetItem(i)->DisplayRect(drLabel)); };
    auto selected = [&] {
        std::vector<int> s;
        for (int i = 0; i < view->GetItems()->GetCount(); ++i)
            if (view->GetItems()->GetItem(i)->GetSelected())
                s.push_back(i);
        return s;
    };
    clickOn(view, at(2).x, at(2).y);
    EXPECT_EQ(selected(), std::vector<int>{2});
    clickOn(view, at(4).x, at(4).y, VK_CONTROL);
    EXPECT_EQ(selected(), std::vector<int>{4}) << "one at a time without MultiSelect";
    // Item 2 is reported as unselected, -(2 + 1) = -3, before item 4 is reported as selected.
    EXPECT_EQ(ev.selects, (std::vector<int>{2, -3, 4}));

    view->SetMultiSelect(true);
    clickOn(view, at(6).x, at(6).y, VK_CONTROL);
    EXPECT_EQ(selected(), (std::vector<int>{4, 6}));
    // The range runs from item 6, the last one clicked with Ctrl, to item 8. Item 4 lies outside
    // and loses its selection.
    clickOn(view, at(8).x, at(8).y, VK_SHIFT);
    EXPECT_EQ(selected(), (std::vector<int>{6, 7, 8}));
    EXPECT_EQ(view->GetItemFocused(), view->GetItems()->GetItem(8));
    // Ctrl toggles a selected item off, but the focus still moves to it.
    clickOn(view, at(7).x, at(7).y, VK_CONTROL);
    EXPECT_EQ(selected(), (std::vector<int>{6, 8}));
    // Leaving multiple selection keeps one item, the first selected one.
    view->SetMultiSelect(false);
    EXPECT_EQ(selected(), std::vector<int>{6});

    // The arrow starts from the focused item and not from the selected one. The focus is on 7
    // after the last Ctrl click, so the selection moves from 6 to 8.
    key(VK_DOWN);
    EXPECT_EQ(selected(), std::vector<int>{8});
    key(VK_END);
    EXPECT_EQ(selected(), std::vector<int>{9});
    key(VK_HOME);
    EXPECT_EQ(selected(), std::vector<int>{0});
    // A click on empty space clears the selection.
    clickOn(view, 300, view->GetHeight() - 3);
    // The point lies below the ten rows, near the bottom edge of the view, so it hits no item.
    EXPECT_TRUE(selected().empty());

    // Drawn: the selected label in the highlight colour.
    view->SetSelected(view->GetItems()->GetItem(3));
    Application->ProcessMessages();
    const TRect l = view->GetItems()->GetItem(3)->DisplayRect(drLabel);
    // Three pixels inside the label's right edge there is background without text, so the pure
    // highlight colour is expected. Three pixels outside, the row is unselected because RowSelect
    // is off.
    EXPECT_EQ(pixel(view, l.Right - 3, l.Top + 1), ColorToRGB(clHighlight));
    EXPECT_EQ(pixel(view, l.Right + 3, l.Top + 1), ColorToRGB(clWindow));
}

TEST_F(VclListView, BatchUpdatesRepaintOnceAndDeletionRunsPerItem)
{
    auto* view = makeReport<CountingList>(20);
    Events ev;
    view->OnDeletion = TLVNotifyEvent(&ev, &Events::onDeletion);
    show();
    view->paints = 0;
    view->GetItems()->BeginUpdate();
    // The 250 even rounds insert an item and the 250 odd ones change a caption, so 20 items grow
    // to 270.
    for (int i = 0; i < 500; ++i) {
        TListItem* it = view->GetItems()->GetItem(i % 20);
        if (i % 2)
            it->SetCaption(text("Neu " + std::to_string(i)));
        else
            view->GetItems()->Insert(i % 7)->SetCaption("x");
        // Messages are processed inside the block on purpose. A view that invalidated itself on
        // every change would paint here and raise the count above 1.
        Application->ProcessMessages();
    }
    view->GetItems()->EndUpdate();
    Application->ProcessMessages();
    EXPECT_EQ(view->paints, 1);

    const int count = view->GetItems()->GetCount();
    EXPECT_EQ(count, 270);
    // The pointers are noted before the deletion and are later just compared, since the items
    // themselves are gone by then.
    std::set<TListItem*> all;
    for (int i = 0; i < count; ++i)
        all.insert(view->GetItems()->GetItem(i));
    // Delete reports one item and Clear the others, so the two together have to name all 270.
    view->GetItems()->Delete(0);
    EXPECT_EQ(ev.deleted.size(), 1u);
    view->GetItems()->Clear();
    EXPECT_EQ(std::set<TListItem*>(ev.deleted.begin(), ev.deleted.end()), all);
    // The sets above are equal even if an item is reported twice; the equal sizes rule that out.
    EXPECT_EQ(ev.deleted.size(), all.size());

    ev.deleted.clear();
    for (int i = 0; i < 3; ++i)
        view->GetItems()->Add();
    // Destroying the view reports its three remaining items too. It is deleted here, while ev
    // still exists, instead of being left to the fixture.
    delete view;
    EXPECT_EQ(ev.deleted.size(), 3u);
}

TEST_F(VclListView, SharedImageListsSurviveTheView)
{
    // The test creates this native list and stays its owner. ShareImages tells the component to
    // use the handle without destroying it.
    const HIMAGELIST system = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4);
    auto* small = new TImageList(form);
    small->SetShareImages(true);
    small->SetHandle(system);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetWidth(16);
    bitmap->SetHeight(16);
    bitmap->GetCanvas()->GetBrush()->SetColor(clRed);
    bitmap->GetCanvas()->FillRect(TRect(0, 0, 16, 16));
    ASSERT_EQ(small->Add(bitmap.get(), nullptr), 0);

    TListView* view = makeReport(3);
    view->SetSmallImages(small);
    view->GetItems()->GetItem(0)->SetImageIndex(0);
    show();
    const TRect icon = view->GetItems()->GetItem(0)->DisplayRect(drIcon);
    // The icon is as wide as the pictures of the attached list, which are 16 x 16.
    EXPECT_EQ(icon.Width(), 16);
    EXPECT_EQ(pixel(view, icon.Left + 4, icon.Top + 4), ColorToRGB(clRed));
    // Selected and focused, the icon is blended with the highlight colour.
    view->SetFocus();
    view->SetSelected(view->GetItems()->GetItem(0));
    Application->ProcessMessages();
    // Two adjacent pixels are read, since the blend may change just one of them if it is drawn as
    // a pattern.
    const COLORREF a = pixel(view, icon.Left + 4, icon.Top + 4), b = pixel(view, icon.Left + 5, icon.Top + 4);
    EXPECT_TRUE(a != ColorToRGB(clRed) || b != ColorToRGB(clRed));

    // The view goes first and the image list second, and the native list must survive both with
    // its picture before the test destroys it.
    delete view;
    delete small;
    EXPECT_EQ(ImageList_GetImageCount(system), 1);
    EXPECT_TRUE(ImageList_Destroy(system));
}

// Records label edits; OnEdited may hand back a text of its own.
struct EditLog : TObject {
    std::vector<std::string> edited;  // "old caption>new text"
    int editing = 0, clicks = 0;
    // Handed to the view as its permission to edit. The call is counted first, so refused attempts
    // are counted as well.
    bool allow = true;
    const char* answer = nullptr;  // the text OnEdited hands back
    bool deleteInHandler = false;
    void onEditing(TObject*, TListItem*, bool& allowEdit)
    {
        ++editing;
        allowEdit = allow;
    }
    // The entry is written before the text is replaced, so it holds what was typed and not the
    // answer. The deletion comes last because the item must not be touched after it.
    void onEdited(TObject*, TListItem* item, AnsiString& s)
    {
        edited.push_back(item->GetCaption().std() + ">" + s.std());
        if (answer)
            s = answer;
        if (deleteInHandler)
            item->Delete();
    }
    void onClick(TObject*) { ++clicks; }
};

TEST_F(VclListView, LabelEditingCommitsOnEnterAndDropsOnEscape)
{
    TListView* view = makeReport(6);
    EditLog log;
    view->OnEditing = TLVEditingEvent(&log, &EditLog::onEditing);
    view->OnEdited = TLVEditedEvent(&log, &EditLog::onEdited);
    // Enter in the field must not press the form's default button.
    auto* ok = new TButton(form);
    ok->SetParent(form);
    ok->SetBounds(10, 300, 80, 24);
    ok->SetDefault(true);
    // The button counts its clicks, so an Enter that gets past the edit field would be noticed.
    ok->OnClick = TNotifyEvent(&log, &EditLog::onClick);
    show();
    // Each case names the key that ends the edit, the text OnEdited hands back, the caption that
    // should result and the entries the log should then hold.
    const struct {
        UINT end;
        const char* answer;
        const char* caption;
        std::vector<std::string> edited;
    } cases[] = {
        {VK_RETURN, nullptr, "neu", {"Datei 2>neu"}},
        // The handler keeps the old name, as a view that renames elsewhere does.
        {VK_RETURN, "Datei 2", "Datei 2", {"Datei 2>neu"}},
        {VK_ESCAPE, nullptr, "Datei 2", {}},
    };
    for (const auto& c : cases) {
        log.edited.clear();
        log.answer = c.answer;
        TListItem* item = view->GetItems()->GetItem(2);
        // The first case has renamed the item, so the caption is restored before each round.
        item->SetCaption("Datei 2");
        ASSERT_TRUE(item->EditCaption());
        ASSERT_TRUE(view->IsEditing());
        TEdit* field = view->GetEditControl();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetText(), "Datei 2");
        EXPECT_TRUE(field->Focused());
        // Over the label, in the view.
        const TRect label = item->DisplayRect(drLabel);
        EXPECT_EQ(field->GetParent(), view);
        EXPECT_EQ(field->GetLeft(), label.Left);
        // The field may reach a little above and below the label, but it has to cover its full
        // height.
        EXPECT_LE(field->GetTop(), label.Top);
        EXPECT_GE(field->GetTop() + field->GetHeight(), label.Bottom);
        typeText("neu");  // replaces the selected text
        EXPECT_EQ(field->GetText(), "neu");
        key(c.end);
        EXPECT_FALSE(view->IsEditing()) << c.end;
        EXPECT_EQ(view->GetEditControl(), nullptr);
        // The field is still read after the edit has ended, so the view may hide it at this point
        // but must not have deleted it yet.
        EXPECT_FALSE(field->GetVisible());
        EXPECT_TRUE(view->Focused());
        EXPECT_EQ(item->GetCaption(), c.caption) << c.end;
        // Escape must leave the log empty: dropping an edit does not call OnEdited.
        EXPECT_EQ(log.edited, c.edited) << c.end;
    }
    EXPECT_EQ(log.editing, 3);
    EXPECT_EQ(log.clicks, 0);

    // Refused by OnEditing or by ReadOnly: no field.
    log.allow = false;
    EXPECT_FALSE(view->GetItems()->GetItem(1)->EditCaption());
    // The handler is asked and refuses, so the count rises to 4. A read-only view refuses before
    // asking, and the count stays there.
    EXPECT_EQ(log.editing, 4);
    log.allow = true;
    view->SetReadOnly(true);
    EXPECT_FALSE(view->GetItems()->GetItem(1)->EditCaption());
    EXPECT_EQ(log.editing, 4);
    EXPECT_FALSE(view->IsEditing());
    view->SetReadOnly(false);

    // Leaving the field for another control takes the text.
    log.edited.clear();
    log.answer = nullptr;
    ASSERT_TRUE(view->GetItems()->GetItem(4)->EditCaption());
    typeText("weg");
    // Losing the focus commits the edit like Enter. The view must not take the focus back
    // afterwards, because the user has chosen another control.
    ok->SetFocus();
    Application->ProcessMessages();
    EXPECT_FALSE(view->IsEditing());
    EXPECT_TRUE(ok->Focused()) << "the focus stays where it went";
    EXPECT_EQ(log.edited, std::vector<std::string>{"Datei 4>weg"});
    EXPECT_EQ(view->GetItems()->GetItem(4)->GetCaption(), "weg");
}

TEST_F(VclListView, EditingStartsByF2OrASlowSecondClickButNotByADoubleClick)
{
    TListView* view = makeReport(6);
    EditLog log;
    view->OnEdited = TLVEditedEvent(&log, &EditLog::onEdited);
    show();
    const TPoint at = centre(view->GetItems()->GetItem(3)->DisplayRect(drLabel));
    clickOn(view, at.x, at.y);
    ASSERT_EQ(view->GetSelected(), view->GetItems()->GetItem(3));
    EXPECT_FALSE(view->IsEditing()) << "the first click selects only";
    // F2 edits the selected item at once, without the delay of the second click.
    key(VK_F2);
    ASSERT_TRUE(view->IsEditing());
    EXPECT_EQ(view->GetEditControl()->GetText(), "Datei 3");
    key(VK_ESCAPE);

    // A slow second click edits once the double-click time has passed.
    clickOn(view, at.x, at.y);
    // Nothing happens yet, because the view cannot know whether another click will follow and make
    // this a double click.
    EXPECT_FALSE(view->IsEditing());
    EXPECT_TRUE(plat::EventLoop::current().pumpUntil([&] { return view->IsEditing(); }, 3000));
    key(VK_ESCAPE);

    // A double click does not.
    const TPoint p = view->ClientToScreen(at);
    // Two presses 120 units apart, built by hand because feed would put 700 between events and so
    // rule out a double click.
    for (auto type : {plat::InputEvent::Type::ButtonDown, plat::InputEvent::Type::ButtonUp,
                      plat::InputEvent::Type::ButtonDown, plat::InputEvent::Type::ButtonUp}) {
        plat::InputEvent e;
        e.type = type;
        e.x = p.x;
        e.y = p.y;
        e.time = (g_time += 60);
        plat::postInput(e);
    }
    // Moves the clock on, so that the next click is not counted together with these two.
    g_time += 1000;
    Application->ProcessMessages();
    // Waits in real time past the point where a pending edit would start, since a check right away
    // could pass too early.
    plat::EventLoop::current().pumpFor(int(GetDoubleClickTime()) + 200);
    EXPECT_FALSE(view->IsEditing());

    // A click on another item's label moves the selection, nothing else.
    const TPoint other = centre(view->GetItems()->GetItem(1)->DisplayRect(drLabel));
    // The item was not selected before, so this is a first click again and must not start the
    // delayed edit.
    clickOn(view, other.x, other.y);
    plat::EventLoop::current().pumpFor(int(GetDoubleClickTime()) + 200);
    EXPECT_FALSE(view->IsEditing());
    EXPECT_TRUE(log.edited.empty());
}

TEST_F(VclListView, AnEditFollowsItsItemAndEndsUnheardWhenTheItemGoes)
{
    TListView* view = makeReport(6);
    EditLog log;
    view->OnEdited = TLVEditedEvent(&log, &EditLog::onEdited);
    show();
    TListItem* item = view->GetItems()->GetItem(2);
    ASSERT_TRUE(item->EditCaption());
    // Items inserted before it and a sort move it; the edit stays with it.
    view->GetItems()->Insert(0)->SetCaption("Zuerst");
    // The insertion pushes the item from index 2 to 3. Sorting moves "Zuerst" behind all the
    // "Datei" captions, so the item returns to 2.
    view->AlphaSort();
    EXPECT_EQ(item->GetIndex(), 2);
    // The field starts two pixels above the label, and it has to be moved along whenever the item
    // moves.
    EXPECT_EQ(view->GetEditControl()->GetTop(), item->DisplayRect(drLabel).Top - 2);
    typeText("b");
    key(VK_RETURN);
    EXPECT_EQ(item->GetCaption(), "b");
    EXPECT_EQ(log.edited, std::vector<std::string>{"Datei 2>b"});

    // Deleted while edited: no OnEdited, the field goes.
    log.edited.clear();
    ASSERT_TRUE(view->GetItems()->GetItem(1)->EditCaption());
    // Removing the edited item ends the edit without OnEdited, because the handler would be given
    // an item that is going away.
    view->GetItems()->Delete(1);
    EXPECT_FALSE(view->IsEditing());
    ASSERT_TRUE(view->GetItems()->GetItem(1)->EditCaption());
    view->GetItems()->Clear();
    EXPECT_FALSE(view->IsEditing());
    EXPECT_TRUE(log.edited.empty());

    // OnEdited may delete the item itself.
    view->GetItems()->Add()->SetCaption("a");
    view->GetItems()->Add()->SetCaption("c");
    // The handler deletes the item during the commit, so the view must not use the item once
    // OnEdited has returned.
    log.deleteInHandler = true;
    ASSERT_TRUE(view->GetItems()->GetItem(0)->EditCaption());
    typeText("x");
    key(VK_RETURN);
    ASSERT_EQ(view->GetItems()->GetCount(), 1);
    EXPECT_EQ(view->GetItems()->GetItem(0)->GetCaption(), "c");
    EXPECT_EQ(log.edited, std::vector<std::string>{"a>x"});

    // A view destroyed while editing hears nothing more.
    ASSERT_TRUE(view->GetItems()->GetItem(0)->EditCaption());
    delete view;
    // The entry from the edit before is still the sole one: destroying the view neither commits
    // the open edit nor calls the handler.
    EXPECT_EQ(log.edited.size(), 1u);
}

struct TipLog : TObject {
    std::vector<int> asked;
    void onInfoTip(TObject*, TListItem* item, AnsiString& tip)
    {
        asked.push_back(item->GetIndex());
        // Item 1 gets no text, which stands for an item without a tip. The request is recorded all
        // the same.
        if (item->GetIndex() != 1)
            tip = "Tipp zu " + item->GetCaption();
    }
};

TEST_F(VclListView, InfoTipsShowTheHandlersTextOnceThePointerRestsOnAnItem)
{
    TListView* view = makeReport(6);
    TipLog log;
    view->OnInfoTip = TLVInfoTipEvent(&log, &TipLog::onInfoTip);
    // The pause applies to the whole application, so it is shortened for this test and set back to
    // 500 at the end.
    Application->SetHintPause(30);
    show();
    // Moves the pointer onto the middle of a label and delivers the event, without waiting for the
    // pause.
    auto rest = [&](int index) {
        const TPoint p = view->ClientToScreen(centre(view->GetItems()->GetItem(index)->DisplayRect(drLabel)));
        feed(plat::InputEvent::Type::Move, p);
        Application->ProcessMessages();
    };
    auto shown = [&] { return view->GetInfoTipWindow() ? view->GetInfoTipWindow()->GetCaption().std() : ""; };
    auto waitShown = [&] {
        // Returns as soon as the tip appears and gives up after three seconds, so a missing tip
        // fails the comparison and does not hang the test.
        plat::EventLoop::current().pumpUntil([&] { return view->GetInfoTipWindow() != nullptr; }, 3000);
        return shown();
    };
    rest(0);
    EXPECT_EQ(shown(), "") << "not before the pause";
    EXPECT_EQ(waitShown(), "Tipp zu Datei 0");
    RECT r{};
    GetWindowRect(view->GetInfoTipWindow()->GetHandle(), &r);
    POINT p{};
    GetCursorPos(&p);
    // The tip is lined up with the pointer horizontally and starts below it.
    EXPECT_EQ(r.left, p.x);
    EXPECT_GT(r.top, p.y);
    // An empty text shows nothing; the next item asks again.
    rest(1);
    EXPECT_EQ(shown(), "");
    // The wait of 120 is four times the pause, long enough for a tip to have appeared.
    plat::EventLoop::current().pumpFor(120);
    EXPECT_EQ(shown(), "");
    rest(2);
    EXPECT_EQ(waitShown(), "Tipp zu Datei 2");
    // Off the items and off the view it goes.
    feed(plat::InputEvent::Type::Move, view->ClientToScreen(TPoint(300, view->GetHeight() - 5)));
    Application->ProcessMessages();
    EXPECT_EQ(shown(), "");
    rest(3);
    EXPECT_EQ(waitShown(), "Tipp zu Datei 3");
    // The view covers x from 10 to 410 and y from 10 to 250 on the form, so (440, 340) is outside
    // it.
    feed(plat::InputEvent::Type::Move, form->ClientToScreen(TPoint(440, 340)));
    Application->ProcessMessages();
    EXPECT_EQ(shown(), "");
    // Each item was asked for once and in order, so resting on an item does not repeat the
    // request.
    EXPECT_EQ(log.asked, (std::vector<int>{0, 1, 2, 3}));
    Application->SetHintPause(500);
}

// A view that draws the owner-drawn header sections itself when told to.
class OwnerHeaderList : public TListView {
public:
    explicit OwnerHeaderList(TComponent* owner) : TListView(owner) {}
    // Switches between painting the section and declining to, which lets one test cover both
    // answers.
    bool draw = true;
    std::vector<std::string> calls;
    void WndProc(TMessage& m) override
    {
        // The message is handled here in full and not passed to the base class. The control type,
        // the item number and the item data are noted as one string for comparison.
        if (m.Msg == WM_DRAWITEM) {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam);
            calls.push_back(std::to_string(item->CtlType) + " " + std::to_string(item->itemID) + " " +
                            std::to_string(item->itemData));
            if (draw) {
                HBRUSH lime = CreateSolidBrush(RGB(0, 255, 0));
                FillRect(item->hDC, &item->rcItem, lime);
                DeleteObject(lime);
            }
            // A result of 1 tells the view that the section has been drawn; 0 makes it draw the
            // section as usual.
            m.Result = draw ? 1 : 0;
            return;
        }
        TListView::WndProc(m);
    }
};

TEST_F(VclListView, HeaderSectionsShowBitmapsBesideTheCaptionOrLeaveThemToTheOwner)
{
    auto* view = makeReport<OwnerHeaderList>(3);
    show();
    // A bitmap of its own, as one loaded from the resources (not held by a
    // canvas).
    const HBITMAP arrow = filledBitmap(7, 5, clRed)->ReleaseHandle();
    const int h = view->GetHeaderHeight();
    // The red and the text columns of a header section.
    struct Span {
        // Starts as an empty span, so the first column added sets both ends. A last of -1 means
        // that nothing was found.
        int first = INT_MAX, last = -1;
        void add(int x)
        {
            first = std::min(first, x);
            last = std::max(last, x);
        }
    };
    // Finds the columns with red pixels and those with any other colour than the button face,
    // which count as text. Two pixels are left out on every side so that the section's borders are
    // not taken for text.
    auto scan = [&](int left, int right, Span& red, Span& text) {
        red = Span();
        text = Span();
        for (int x = left + 2; x < right - 2; ++x)
            for (int y = 2; y < h - 2; ++y) {
                const COLORREF c = pixel(view, x, y);
                if (c == RGB(255, 0, 0))
                    red.add(x);
                else if (c != ColorToRGB(clBtnFace))
                    text.add(x);
            }
    };
    const struct {
        int column;
        int fmt;
        const char* where;
    } cases[] = {
        {0, HDF_STRING | HDF_BITMAP, "left"},
        {0, HDF_STRING | HDF_BITMAP | HDF_BITMAP_ON_RIGHT, "after the text"},
        {1, HDF_STRING | HDF_BITMAP | HDF_BITMAP_ON_RIGHT | HDF_RIGHT, "right edge"},
    };
    for (const auto& c : cases) {
        HDITEMA item{};
        item.mask = HDI_FORMAT | HDI_BITMAP;
        item.fmt = c.fmt;
        item.hbm = arrow;
        ASSERT_TRUE(view->SetHeaderItem(c.column, item));
        HDITEMA back{};
        back.mask = HDI_FORMAT | HDI_BITMAP | HDI_WIDTH;
        // The settings are read back unchanged, and the width obtained here gives the right end of
        // the section.
        ASSERT_TRUE(view->GetHeaderItem(c.column, back));
        EXPECT_EQ(back.fmt, c.fmt);
        EXPECT_EQ(back.hbm, arrow);
        Application->ProcessMessages();
        // The second column begins where the first one ends, at 150.
        const int left = c.column == 0 ? 0 : 150, right = left + back.cxy;
        Span red, text;
        scan(left, right, red, text);
        ASSERT_GE(red.last, 0) << c.where;
        // The bitmap is 7 pixels wide and must be shown unscaled and uncut.
        EXPECT_EQ(red.last - red.first + 1, 7) << c.where;
        ASSERT_GE(text.last, 0) << c.where;
        if (c.fmt & HDF_BITMAP_ON_RIGHT) {
            EXPECT_GT(red.first, text.last) << c.where;
            // In a right-aligned section the bitmap ends within 8 pixels of the edge, and the text
            // stands before it. Otherwise it follows the text within 5 pixels.
            if (c.fmt & HDF_RIGHT)
                EXPECT_GE(red.last, right - 8) << c.where;
            else
                EXPECT_LE(red.first, text.last + 5) << c.where;
        } else {
            EXPECT_LT(red.last, text.first) << c.where;
        }
        // Without the bitmap format the bitmap is kept but not shown.
        item.mask = HDI_FORMAT;
        item.fmt = c.fmt & ~HDF_BITMAP;
        view->SetHeaderItem(c.column, item);
        Application->ProcessMessages();
        scan(left, right, red, text);
        EXPECT_EQ(red.last, -1) << c.where;
    }
    EXPECT_EQ(view->GetColumns()->GetItem(1)->GetAlignment(), taRightJustify);

    // Owner-drawn: the owner's pixels fill the section, or, when it draws
    // nothing, the section is drawn as usual.
    HDITEMA item{};
    item.mask = HDI_FORMAT | HDI_LPARAM;
    item.fmt = HDF_STRING | HDF_OWNERDRAW;
    item.lParam = 77;
    view->SetHeaderItem(2, item);
    Application->ProcessMessages();
    int lime = 0, other = 0;
    // The third column runs from 150 + 80 = 230 to 330. The whole section is read, borders
    // included, because the owner's drawing has to cover it all.
    for (int x = 230; x < 330; ++x)
        for (int y = 0; y < h; ++y)
            (pixel(view, x, y) == RGB(0, 255, 0) ? lime : other)++;
    EXPECT_EQ(other, 0);
    EXPECT_GT(lime, 0);
    ASSERT_FALSE(view->calls.empty());
    // The last call carried the header's control type, column 2 and the 77 set as lParam.
    EXPECT_EQ(view->calls.back(), std::to_string(ODT_HEADER) + " 2 77");
    // The handler now answers 0, so the caption has to appear again in the default drawing.
    view->draw = false;
    view->Invalidate();
    Application->ProcessMessages();
    Span red, text;
    scan(230, 330, red, text);
    EXPECT_GE(text.last, 0);
    // Columns 0 to 2 exist; an index outside them returns false.
    EXPECT_FALSE(view->SetHeaderItem(3, item));
    EXPECT_FALSE(view->GetHeaderItem(-1, item));
    // The view never deletes the bitmap.
    delete view;
    // The deletion succeeds only if the handle is still valid, so the view has left the bitmap
    // alone.
    EXPECT_TRUE(DeleteObject(arrow));
}

TEST_F(VclListView, WideColumnsScrollHorizontallyWithTheHeader)
{
    TListView* view = makeReport(40, 300, 200);
    Events ev;
    view->OnColumnClick = TLVColumnClickEvent(&ev, &Events::onColumn);
    show();
    // 330 pixels of columns in 284 beside the vertical bar.
    const int page = 300 - 16, maxX = 330 - page;
    const int rowsWithout = (200 - view->GetHeaderHeight()) / view->GetRowHeight();
    // The horizontal bar takes another 16 pixels from the height available for rows.
    EXPECT_EQ(view->VisibleRowCount(), (200 - view->GetHeaderHeight() - 16) / view->GetRowHeight());
    EXPECT_LE(view->VisibleRowCount(), rowsWithout);
    TListItem* item = view->GetItems()->GetItem(1);
    // The steps add up: 16, then stopped at 46, back to 26 and finally stopped at 0.
    const struct {
        int dx;
        int scrollX;
    } steps[] = {{16, 16}, {1000, maxX}, {-20, maxX - 20}, {-1000, 0}};
    for (const auto& s : steps) {
        view->Scroll(s.dx, 0);
        EXPECT_EQ(view->GetScrollX(), s.scrollX) << s.dx;
        EXPECT_EQ(item->DisplayRect(drBounds).Left, -s.scrollX);
        EXPECT_EQ(item->DisplayRect(drLabel).Right, 150 - s.scrollX);
        const TPoint c = centre(item->DisplayRect(drLabel));
        // The middle of the label may have been scrolled off the left edge, and a point there
        // cannot be hit.
        if (c.x >= 0) {
            EXPECT_EQ(view->GetItemAt(c.x, c.y), item);
        }
    }
    // The header moves along: a click just right of the shifted first
    // column's edge hits the second.
    view->Scroll(30, 0);
    Application->ProcessMessages();
    // The first column now ends at 150 - 30 = 120, so x = 122 is already in the second one.
    clickOn(view, 150 - 30 + 2, view->GetHeaderHeight() / 2);
    ASSERT_EQ(ev.columnClicks.size(), 1u);
    EXPECT_EQ(ev.columnClicks[0], view->GetColumns()->GetItem(1));

    // Columns that fit take the bar and the scrolling away.
    view->GetColumns()->GetItem(2)->SetWidth(40);
    // The columns now need 150 + 80 + 40 = 270 pixels, which fit into 284. The offset returns to 0
    // by itself, and the rows get the bar's height back.
    EXPECT_EQ(view->GetScrollX(), 0);
    EXPECT_EQ(view->VisibleRowCount(), rowsWithout);
}

TEST_F(VclListView, TheListStyleRunsInColumnsAndScrollsSideways)
{
    TListView* view = makeReport(40, 300, 200);
    show();
    // The items were added in report style, so the switch has to lay them all out anew.
    view->SetViewStyle(vsList);
    const int rowH = view->GetRowHeight();
    // Column by column, whatever style the items were added in.
    const TRect first = view->GetItems()->GetItem(0)->DisplayRect(drBounds);
    const TRect second = view->GetItems()->GetItem(1)->DisplayRect(drBounds);
    EXPECT_EQ(second.Top, first.Top + rowH);
    int rows = 1;
    // Counts the items in the first column by their common left edge. The bound of 40 ends the
    // loop if all of them are in one column.
    while (rows < 40 && view->GetItems()->GetItem(rows)->DisplayRect(drBounds).Left == first.Left)
        ++rows;
    EXPECT_EQ(rows, (200 - 16) / rowH) << "the horizontal bar takes its room";
    const TRect next = view->GetItems()->GetItem(rows)->DisplayRect(drBounds);
    EXPECT_EQ(next.Left, first.Right);
    EXPECT_EQ(next.Top, first.Top);
    // Rounded up, so that a last column that is not full counts as well.
    const int columns = (40 + rows - 1) / rows;
    view->Scroll(50, 0);
    EXPECT_EQ(view->GetScrollX(), 50);
    EXPECT_EQ(view->GetItems()->GetItem(rows)->DisplayRect(drBounds).Left, next.Left - 50);
    view->Scroll(100000, 0);
    // Scrolling stops when the last column reaches the right edge. The full width of 300 counts,
    // because this style has no vertical bar.
    EXPECT_EQ(view->GetScrollX(), columns * first.Width() - 300);
    const TPoint c = centre(view->GetItems()->GetItem(39)->DisplayRect(drLabel));
    // Even the last item can be hit once the view is scrolled to its end.
    EXPECT_EQ(view->GetItemAt(c.x, c.y), view->GetItems()->GetItem(39));
}

}  // namespace
