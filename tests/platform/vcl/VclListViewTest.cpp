#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "PlatInput.h"
#include "PlatModal.h"
#include "PlatPaint.h"
#include "VclApplication.h"
#include "VclListView.h"

namespace {

uint32_t g_time = 190000;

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
    const TPoint p = control->ClientToScreen(TPoint(x, y));
    if (modifierVk)
        feed(plat::InputEvent::Type::KeyDown, p, modifierVk);
    feed(plat::InputEvent::Type::Move, p);
    feed(plat::InputEvent::Type::ButtonDown, p);
    feed(plat::InputEvent::Type::ButtonUp, p);
    if (modifierVk)
        feed(plat::InputEvent::Type::KeyUp, p, modifierVk);
    Application->ProcessMessages();
}

void key(UINT vk)
{
    plat::performModalAction(plat::ModalLoop(), plat::ModalAction::key(vk, 0));
    Application->ProcessMessages();
}

TPoint centre(const TRect& r) { return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); }

AnsiString text(const std::string& s) { return AnsiString(s.c_str()); }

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

struct Events : TObject {
    std::vector<TListItem*> deleted;
    std::vector<int> selects;  // index, negative when unselected: -(index + 1)
    std::vector<TListColumn*> columnClicks;
    int dataCalls = 0;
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
        item->SetCaption(text("Bild " + std::to_string(7 * item->GetIndex() % count)));
    }
    void onDrawItem(TCustomListView* sender, TListItem* item, TCustomDrawState, bool& draw)
    {
        draw = defaultDraw;
        if (!draw) {
            // Only a green square in the item's top-left corner.
            const TRect r = item->DisplayRect(drBounds);
            sender->GetCanvas()->GetBrush()->SetColor(clLime);
            sender->GetCanvas()->FillRect(TRect(r.Left, r.Top, r.Left + 4, r.Top + 4));
        }
    }
};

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
        delete form;
        Application->ProcessMessages();
    }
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
    void show()
    {
        form->Show();
        Application->ProcessMessages();
    }
    COLORREF pixel(TWinControl* c, int x, int y)
    {
        HDC dc = GetDC(c->GetHandle());
        const COLORREF p = GetPixel(dc, x, y);
        ReleaseDC(c->GetHandle(), dc);
        return p;
    }
};

using VclListView = Fixture;

TEST_F(VclListView, ReportRowsAgreeWithGetItemAtAndTheHeaderClicks)
{
    TListView* view = makeReport(40);
    Events ev;
    view->OnColumnClick = TLVColumnClickEvent(&ev, &Events::onColumn);
    show();
    const int header = view->GetHeaderHeight();
    const int h = view->GetRowHeight();
    ASSERT_GT(header, 0);
    for (int i : {0, 1, 5, view->VisibleRowCount() - 1}) {
        TListItem* item = view->GetItems()->GetItem(i);
        const TRect b = item->DisplayRect(drBounds);
        EXPECT_EQ(b, TRect(0, header + i * h, 330, header + (i + 1) * h)) << i;
        const TRect label = item->DisplayRect(drLabel);
        EXPECT_EQ(label.Right, 150);
        EXPECT_EQ(view->GetItemAt(centre(label).x, centre(label).y), item) << i;
        EXPECT_EQ(view->GetItemAt(label.Left, label.Top), item);
        EXPECT_EQ(view->GetItemAt(label.Left, label.Bottom), view->GetItems()->GetItem(i + 1));
        // Beside the first column only with RowSelect.
        EXPECT_EQ(view->GetItemAt(200, centre(b).y), nullptr);
        view->SetRowSelect(true);
        EXPECT_EQ(view->GetItemAt(200, centre(b).y), item);
        EXPECT_EQ(item->DisplayRect(drSelectBounds), b);
        view->SetRowSelect(false);
    }
    EXPECT_EQ(view->GetItemAt(10, header / 2), nullptr) << "the header";
    EXPECT_EQ(view->GetTopItem(), view->GetItems()->GetItem(0));

    const struct {
        int x;
        int column;
    } clicks[] = {{5, 0}, {149, 0}, {150, 1}, {229, 1}, {300, 2}};
    for (const auto& c : clicks)
        clickOn(view, c.x, header / 2);
    clickOn(view, 380, header / 2);  // beyond the last column
    ASSERT_EQ(ev.columnClicks.size(), std::size(clicks));
    for (size_t i = 0; i < std::size(clicks); ++i)
        EXPECT_EQ(ev.columnClicks[i], view->GetColumns()->GetItem(clicks[i].column)) << clicks[i].x;

    // Scrolled, the rows move up by whole rows.
    view->Scroll(0, 3 * h + 2);
    EXPECT_EQ(view->GetTopItem(), view->GetItems()->GetItem(3));
    EXPECT_EQ(view->GetItems()->GetItem(3)->DisplayRect(drBounds).Top, header);
    TListItem* last = view->GetItems()->GetItem(39);
    last->MakeVisible(false);
    EXPECT_LE(last->DisplayRect(drBounds).Bottom, view->GetHeight());
    EXPECT_GE(last->DisplayRect(drBounds).Top, header);
}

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
        numbers.push_back(7 * i % 1500);  // duplicates too
        TListItem* it = view->GetItems()->Add();
        it->SetCaption(text("Bild " + std::to_string(numbers.back())));
        it->SetData(reinterpret_cast<void*>(intptr_t(i)));
    }
    view->GetItems()->EndUpdate();
    show();
    for (long direction : {-1L, 1L}) {
        std::vector<int> expected = numbers;
        std::sort(expected.begin(), expected.end());
        if (direction < 0)
            std::reverse(expected.begin(), expected.end());
        ASSERT_TRUE(view->CustomSort(byCaptionNumber, direction));
        for (int i = 0; i < n; ++i) {
            TListItem* it = view->GetItems()->GetItem(i);
            ASSERT_EQ(it->GetCaption(), text("Bild " + std::to_string(expected[size_t(i)]))) << i;
            ASSERT_EQ(it->GetIndex(), i);
        }
    }
    // Equal keys keep their order: the data of equal captions rises.
    for (int i = 1; i < n; ++i) {
        TListItem* a = view->GetItems()->GetItem(i - 1);
        TListItem* b = view->GetItems()->GetItem(i);
        if (a->GetCaption() == b->GetCaption()) {
            EXPECT_LT(intptr_t(a->GetData()), intptr_t(b->GetData()));
        }
    }
    // AlphaSort compares captions as text: "Bild 10" before "Bild 9".
    std::vector<std::string> captions;
    for (int v : numbers)
        captions.push_back("Bild " + std::to_string(v));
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
    view->Invalidate();
    Application->ProcessMessages();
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
    const int cols = (300 - 16) / 90;
    view->Arrange(arAlignTop);
    for (int i = 0; i < 7; ++i) {
        TListItem* it = view->GetItems()->GetItem(i);
        EXPECT_EQ(it->GetPosition().x, i % cols * 90) << i;
        EXPECT_EQ(it->GetPosition().y, i / cols * 80) << i;
        EXPECT_EQ(it->DisplayRect(drBounds), TRect(i % cols * 90, i / cols * 80, i % cols * 90 + 90, i / cols * 80 + 80));
        // The icon centred at the top of its cell, the label below it.
        const TRect icon = it->DisplayRect(drIcon);
        EXPECT_EQ(icon.Left, i % cols * 90 + (90 - 32) / 2);
        EXPECT_GE(it->DisplayRect(drLabel).Top, icon.Bottom);
        EXPECT_EQ(view->GetItemAt(centre(icon).x, centre(icon).y), it);
        EXPECT_EQ(view->GetNearestItem(TPoint(icon.Left + 1, icon.Top + 1)), it);
    }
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

TEST_F(VclListView, OwnerDataAsksForTheShownItemsOnly)
{
    auto* view = makeReport(0);
    Events ev;
    ev.count = 2000;
    view->SetOwnerData(true);
    view->OnData = TLVNotifyEvent(&ev, &Events::onData);
    view->GetItems()->SetCount(2000);
    EXPECT_EQ(view->GetItems()->GetCount(), 2000);
    EXPECT_EQ(view->GetItems()->Add(), nullptr);
    show();
    EXPECT_GT(ev.dataCalls, 0);
    EXPECT_LT(ev.dataCalls, 4 * view->VisibleRowCount() + 10);
    for (int i : {0, 1, 999, 1999})
        EXPECT_EQ(view->GetItems()->GetItem(i)->GetCaption(), text("Bild " + std::to_string(7 * i % 2000)));
    // The selection is kept by index.
    view->SetSelected(view->GetItems()->GetItem(1500));
    EXPECT_EQ(view->GetSelected()->GetIndex(), 1500);
    EXPECT_EQ(view->GetSelCount(), 1);
    EXPECT_TRUE(view->GetItems()->GetItem(1500)->GetSelected());
    EXPECT_FALSE(view->GetItems()->GetItem(1499)->GetSelected());
}

TEST_F(VclListView, ClicksAndKeysSelectOneOrManyItems)
{
    TListView* view = makeReport(10);
    Events ev;
    view->OnSelectItem = TLVSelectItemEvent(&ev, &Events::onSelect);
    show();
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
    EXPECT_EQ(ev.selects, (std::vector<int>{2, -3, 4}));

    view->SetMultiSelect(true);
    clickOn(view, at(6).x, at(6).y, VK_CONTROL);
    EXPECT_EQ(selected(), (std::vector<int>{4, 6}));
    clickOn(view, at(8).x, at(8).y, VK_SHIFT);
    EXPECT_EQ(selected(), (std::vector<int>{6, 7, 8}));
    EXPECT_EQ(view->GetItemFocused(), view->GetItems()->GetItem(8));
    clickOn(view, at(7).x, at(7).y, VK_CONTROL);
    EXPECT_EQ(selected(), (std::vector<int>{6, 8}));
    view->SetMultiSelect(false);
    EXPECT_EQ(selected(), std::vector<int>{6});

    key(VK_DOWN);
    EXPECT_EQ(selected(), std::vector<int>{8});
    key(VK_END);
    EXPECT_EQ(selected(), std::vector<int>{9});
    key(VK_HOME);
    EXPECT_EQ(selected(), std::vector<int>{0});
    // A click on empty space clears the selection.
    clickOn(view, 300, view->GetHeight() - 3);
    EXPECT_TRUE(selected().empty());

    // Drawn: the selected label in the highlight colour.
    view->SetSelected(view->GetItems()->GetItem(3));
    Application->ProcessMessages();
    const TRect l = view->GetItems()->GetItem(3)->DisplayRect(drLabel);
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
    for (int i = 0; i < 500; ++i) {
        TListItem* it = view->GetItems()->GetItem(i % 20);
        if (i % 2)
            it->SetCaption(text("Neu " + std::to_string(i)));
        else
            view->GetItems()->Insert(i % 7)->SetCaption("x");
        Application->ProcessMessages();
    }
    view->GetItems()->EndUpdate();
    Application->ProcessMessages();
    EXPECT_EQ(view->paints, 1);

    const int count = view->GetItems()->GetCount();
    EXPECT_EQ(count, 270);
    std::set<TListItem*> all;
    for (int i = 0; i < count; ++i)
        all.insert(view->GetItems()->GetItem(i));
    view->GetItems()->Delete(0);
    EXPECT_EQ(ev.deleted.size(), 1u);
    view->GetItems()->Clear();
    EXPECT_EQ(std::set<TListItem*>(ev.deleted.begin(), ev.deleted.end()), all);
    EXPECT_EQ(ev.deleted.size(), all.size());

    ev.deleted.clear();
    for (int i = 0; i < 3; ++i)
        view->GetItems()->Add();
    delete view;
    EXPECT_EQ(ev.deleted.size(), 3u);
}

TEST_F(VclListView, SharedImageListsSurviveTheView)
{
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
    EXPECT_EQ(icon.Width(), 16);
    EXPECT_EQ(pixel(view, icon.Left + 4, icon.Top + 4), ColorToRGB(clRed));
    // Selected and focused, the icon is blended with the highlight colour.
    view->SetFocus();
    view->SetSelected(view->GetItems()->GetItem(0));
    Application->ProcessMessages();
    const COLORREF a = pixel(view, icon.Left + 4, icon.Top + 4), b = pixel(view, icon.Left + 5, icon.Top + 4);
    EXPECT_TRUE(a != ColorToRGB(clRed) || b != ColorToRGB(clRed));

    delete view;
    delete small;
    EXPECT_EQ(ImageList_GetImageCount(system), 1);
    EXPECT_TRUE(ImageList_Destroy(system));
}

}  // namespace
