// The list view: items, columns, layout in the four styles, drawing and input.

#include "VclListView.h"

#include <algorithm>
#include <climits>

#include "PlatAscii.h"
#include "PlatInput.h"
#include "PlatPaint.h"
#include "VclApplication.h"
#include "VclDrag.h"
#include "VclFlatDraw_p.h"
#include "VclLabelEdit_p.h"
#include "VclTimer.h"

namespace {

// Thickness of both scroll bars in pixels. The layout code subtracts it wherever a bar takes room,
// so it has to match the size updateScrollBar gives the bars.
constexpr int kBarWidth = 16;
constexpr int kPad = 2;            // text inset in labels and cells
constexpr int kSmallCellText = 100;  // label width of a small-icon or list cell


// The left and top edges belong to the rectangle, the right and bottom ones don't, so a point
// where two cells meet is in one of them: with Left 0 and Right 16, x = 15 is inside and x = 16 is
// not.
bool inside(const TRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

}  // namespace

// --- TListItem ---------------------------------------------------------------
TListItem::TListItem(TListItems* owner) : m_owner(owner) {}

TListItem::~TListItem() { delete m_subItems; }

TCustomListView* TListItem::GetListView() const { return m_owner->GetOwner(); }

// Repaints just this item's area. While OnData fills the passing item, invalidateItem returns at
// once, so the setters can be used there without asking for another paint.
void TListItem::changed() { GetListView()->invalidateItem(m_index); }

void TListItem::SetCaption(const AnsiString& text)
{
    if (text != m_caption) {
        m_caption = text;
        changed();
    }
}

// The string list is made on first access and belongs to the item. Drawing reads m_subItems
// directly instead, so that painting an item without sub-items doesn't create one.
TStrings* TListItem::GetSubItems()
{
    if (!m_subItems)
        m_subItems = new TStringList();
    return m_subItems;
}

void TListItem::SetImageIndex(int v)
{
    if (v != m_imageIndex) {
        m_imageIndex = v;
        changed();
    }
}

void TListItem::SetStateIndex(int v)
{
    if (v != m_stateIndex) {
        m_stateIndex = v;
        changed();
    }
}

// Goes through the view, because selecting one item may have to deselect another, and the view's
// events have to run.
void TListItem::SetSelected(bool v) { GetListView()->selectItem(this, v); }

bool TListItem::GetFocused() const { return GetListView()->m_focused == m_index; }

void TListItem::SetFocused(bool v)
{
    TCustomListView* view = GetListView();
    if (v)
        view->SetItemFocused(this);
    else if (view->m_focused == m_index)
        view->SetItemFocused(nullptr);
}

TPoint TListItem::GetPosition() const
{
    // With owner data there is no stored position to return, so it is worked out from the index.
    return GetListView()->m_ownerData ? GetListView()->gridCell(m_index) : m_position;
}

void TListItem::SetPosition(const TPoint& p)
{
    changed();
    // Kept in content coordinates, before scrolling; itemParts subtracts the scroll offsets when
    // it places the item.
    m_position = p;
    GetListView()->contentsChanged();
}

TRect TListItem::DisplayRect(TDisplayCode code) const
{
    // The result is in the view's client coordinates with scrolling already taken off, so it may
    // lie outside the visible area. An index without an item gives an empty rectangle.
    TCustomListView::Parts parts;
    if (!GetListView()->itemParts(m_index, parts))
        return TRect(0, 0, 0, 0);
    switch (code) {
    case drIcon: return parts.icon;
    case drLabel: return parts.label;
    case drSelectBounds: {
        if (GetListView()->m_viewStyle == vsReport && GetListView()->m_rowSelect)
            return parts.bounds;
        // The smallest rectangle around icon and label. In icon style an icon at (21, 2)-(53, 34)
        // and a label at (0, 36)-(75, 51) give (0, 2)-(75, 51).
        TRect r = parts.label;
        r.Left = std::min(r.Left, parts.icon.Left);
        r.Top = std::min(r.Top, parts.icon.Top);
        r.Right = std::max(r.Right, parts.icon.Right);
        r.Bottom = std::max(r.Bottom, parts.icon.Bottom);
        return r;
    }
    default: return parts.bounds;
    }
}

void TListItem::MakeVisible(bool partialOK)
{
    TCustomListView* view = GetListView();
    TCustomListView::Parts parts;
    if (!view->itemParts(m_index, parts))
        return;
    const TRect area = view->clientArea();
    const TRect& r = parts.bounds;
    // With partialOK one visible pixel row is enough to leave the view where it is.
    if (partialOK && r.Bottom > area.Top && r.Top < area.Bottom)
        return;
    // Report style scrolls by whole rows: down far enough for the bottom.
    const int unit = view->m_viewStyle == vsReport ? view->GetRowHeight() : 1;
    // Example in report style with rows of 15: an item that ends 4 pixels below the area scrolls
    // by (4 + 14) / 15 * 15 = 15. Adding just the 4 would not move anything, as scrollTo rounds
    // down to whole rows.
    if (r.Top < area.Top)
        view->scrollTo(view->m_scrollY - (area.Top - r.Top));
    else if (r.Bottom > area.Bottom)
        view->scrollTo(view->m_scrollY + (r.Bottom - area.Bottom + unit - 1) / unit * unit);
}

void TListItem::Delete() { m_owner->Delete(m_index); }

bool TListItem::EditCaption() { return GetListView()->startEdit(m_index); }

void TListItem::CancelEdit()
{
    // The view has one editor for all items, so an edit running on another item is left alone.
    if (GetListView()->IsEditing() && GetListView()->m_editIndex == m_index)
        GetListView()->cancelEdit();
}

// --- TListItems --------------------------------------------------------------
TListItems::TListItems(TCustomListView* owner) : m_owner(owner) {}

TListItems::~TListItems()
{
    // Clear calls back into the view, so the view's destructor deletes this object while the
    // members Clear touches still exist.
    Clear();
    delete m_passing;
}

int TListItems::GetCount() const { return m_owner->m_ownerData ? m_ownerCount : int(m_items.size()); }

void TListItems::SetCount(int count)
{
    if (!m_owner->m_ownerData)
        return;
    // The indexes may stand for other records after this call, so a running edit, the selection
    // and the focus are dropped even if the count stays the same. A negative count is taken as 0.
    m_owner->cancelEdit();
    m_ownerCount = std::max(0, count);
    m_ownerSelected.assign(size_t(m_ownerCount), false);
    m_owner->m_focused = -1;
    m_owner->contentsChanged();
}

// Without owner data this returns the stored item. With it, a single item is refilled on each
// call, so a pointer from an earlier call then describes the new index. Code that works on several
// items therefore keeps indexes and fetches the item again.
TListItem* TListItems::GetItem(int index)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    if (!m_owner->m_ownerData)
        return m_items[size_t(index)];
    if (!m_passing)
        m_passing = new TListItem(this);
    TListItem* item = m_passing;
    item->m_index = index;
    // Everything OnData may set is reset first; a property the handler leaves alone would
    // otherwise still show the value of the index asked for before.
    item->m_caption = AnsiString();
    if (item->m_subItems)
        item->m_subItems->Clear();
    item->m_data = nullptr;
    item->m_imageIndex = -1;
    item->m_stateIndex = -1;
    // Just a copy for the reader: the selection itself is kept in m_ownerSelected.
    item->m_selected = m_ownerSelected[size_t(index)];
    if (m_owner->OnData) {
        // Keeps invalidateItem quiet while the handler sets properties. Painting fetches items
        // through here, so each paint would otherwise request the next one. The flag is also
        // cleared when the handler throws, or changes to items would no longer be repainted.
        m_filling = true;
        try {
            m_owner->OnData(m_owner, item);
        } catch (...) {
            m_filling = false;
            throw;
        }
        m_filling = false;
    }
    return item;
}

// Restores the rule that m_index equals the item's place in m_items. It has to run after each
// insertion, removal in the middle or sort, starting at the first place that changed.
void TListItems::renumber(size_t from)
{
    for (size_t i = from; i < m_items.size(); ++i)
        m_items[i]->m_index = int(i);
}

TListItem* TListItems::Add() { return Insert(GetCount()); }

TListItem* TListItems::Insert(int index)
{
    if (m_owner->m_ownerData)
        return nullptr;
    // With 3 items, an index of 10 appends at 3 and an index of -1 inserts at 0.
    index = std::clamp(index, 0, int(m_items.size()));
    auto* item = new TListItem(this);
    m_items.insert(m_items.begin() + index, item);
    renumber(size_t(index));
    // Focus and edit are held as indexes and have to move along with their items: with the focus
    // at 4, inserting at 2 makes it 5. The value -1 for none is below any clamped index and stays.
    if (m_owner->m_focused >= index)
        ++m_owner->m_focused;
    if (m_owner->m_editIndex >= index)
        ++m_owner->m_editIndex;
    // The new item gets the grid cell of its index; the items after it keep their stored positions
    // until Arrange or a sort assigns new ones.
    item->m_position = m_owner->gridCell(index);
    m_owner->contentsChanged();
    return item;
}

void TListItems::Delete(int index)
{
    if (m_owner->m_ownerData || index < 0 || index >= int(m_items.size()))
        return;
    TListItem* item = m_items[size_t(index)];
    // An edit of this very item is cancelled while the item still exists; an edit of a later item
    // goes on under the index it will have after the removal.
    if (m_owner->m_editIndex == index)
        m_owner->cancelEdit();
    else if (m_owner->m_editIndex > index)
        --m_owner->m_editIndex;
    if (m_owner->m_tipIndex >= index)
        m_owner->hideTip();
    // The deletion event comes before the removal, so the handler still finds the item in the list
    // under its index.
    m_owner->itemDeleting(item);
    m_items.erase(m_items.begin() + index);
    renumber(size_t(index));
    // The focus is not passed on to a neighbour: deleting the focused item leaves none focused,
    // while a focus further down moves up by one.
    if (m_owner->m_focused == index)
        m_owner->m_focused = -1;
    else if (m_owner->m_focused > index)
        --m_owner->m_focused;
    delete item;
    m_owner->contentsChanged();
}

void TListItems::Clear()
{
    m_owner->cancelEdit();
    m_owner->hideTip();
    // The update keeps handlers and the steps below from laying out a half-emptied list; the
    // matching EndUpdate does it once, unless an outer update is still open.
    BeginUpdate();
    // Taken from the back, so that the items left in the list keep correct indexes without
    // renumbering while the deletion events run.
    while (!m_items.empty()) {
        TListItem* item = m_items.back();
        m_owner->itemDeleting(item);
        m_items.pop_back();
        delete item;
    }
    m_ownerCount = 0;
    m_ownerSelected.clear();
    m_owner->m_focused = -1;
    m_owner->m_anchor = -1;
    m_owner->m_scrollY = 0;
    m_owner->m_scrollX = 0;
    m_owner->contentsChanged();
    EndUpdate();
}

void TListItems::BeginUpdate() { ++m_updateCount; }

void TListItems::EndUpdate()
{
    // Updates nest, and the layout and repaint put off meanwhile are done when the outermost one
    // ends. A surplus call finds the count at 0 and does nothing.
    if (m_updateCount > 0 && --m_updateCount == 0)
        m_owner->contentsChanged();
}

// --- TListColumn(s) ----------------------------------------------------------
void TListColumn::SetCaption(const AnsiString& text)
{
    m_caption = text;
    m_view->contentsChanged();
}

void TListColumn::SetWidth(int v)
{
    m_width = std::max(0, v);
    m_view->contentsChanged();
}

void TListColumn::SetAlignment(TAlignment v)
{
    m_alignment = v;
    m_view->contentsChanged();
}

void TListColumn::SetImageIndex(int v)
{
    m_imageIndex = v;
    m_view->contentsChanged();
}

int TListColumn::GetIndex() const
{
    // Columns don't store their index, so it is searched for on each call. A column that is not in
    // the list would give the column count.
    const auto& c = m_view->m_columns->m_columns;
    return int(std::find(c.begin(), c.end(), this) - c.begin());
}

TListColumn* TListColumns::Add()
{
    auto* c = new TListColumn(m_view);
    m_columns.push_back(c);
    m_view->contentsChanged();
    return c;
}

void TListColumns::Delete(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    delete m_columns[size_t(index)];
    m_columns.erase(m_columns.begin() + index);
    m_view->contentsChanged();
}

void TListColumns::Clear()
{
    for (TListColumn* c : m_columns)
        delete c;
    m_columns.clear();
    // The view frees its items before its columns, so while it is being destroyed there is nothing
    // left to lay out.
    if (!m_view->m_destroying)
        m_view->contentsChanged();
}

TListColumn* TListColumns::GetItem(int index) const
{
    return index >= 0 && index < GetCount() ? m_columns[size_t(index)] : nullptr;
}

// --- TCustomListView ---------------------------------------------------------
TCustomListView::TCustomListView(TComponent* owner)
    : TCustomControl(owner), m_items(new TListItems(this)), m_columns(new TListColumns(this))
{
    m_controlStyle << csDoubleClicks;
    SetTabStop(true);
    SetColor(clWindow);
    setBoundsFields(0, 0, 250, 150);
    m_iconSpacing = TSize{75, 70};
    // Both bars are children of the view and start hidden. updateScrollBar shows and sizes them,
    // and their change events come back through barMoved and horzBarMoved.
    m_vertBar = new TScrollBar(this);
    m_vertBar->SetKind(sbVertical);
    m_vertBar->SetTabStop(false);
    m_vertBar->SetVisible(false);
    m_vertBar->SetParent(this);
    m_vertBar->OnChange = TNotifyEvent(this, &TCustomListView::barMoved);
    m_horzBar = new TScrollBar(this);
    m_horzBar->SetKind(sbHorizontal);
    m_horzBar->SetTabStop(false);
    m_horzBar->SetVisible(false);
    m_horzBar->SetParent(this);
    m_horzBar->OnChange = TNotifyEvent(this, &TCustomListView::horzBarMoved);
}

TCustomListView::~TCustomListView()
{
    // Unhooked first, because Clear below still sets up the bars, and a change of theirs must no
    // longer scroll the view.
    m_vertBar->OnChange = TNotifyEvent();
    m_horzBar->OnChange = TNotifyEvent();
    // The field is a child freed with the view: its edit ends unheard.
    m_editIndex = -1;
    if (m_editor)
        m_editor->Drop();
    hideTip();
    delete m_tipWindow;
    m_tipWindow = nullptr;
    // Cleared while m_destroying is still false and the view's members are intact, as the deletion
    // events run from here.
    m_items->Clear();
    // From now on contentsChanged and invalidateItem return before they touch m_items, which is
    // freed next. The image list setters below rely on this, since each of them still calls
    // contentsChanged.
    m_destroying = true;
    delete m_items;
    delete m_columns;
    SetLargeImages(nullptr);
    SetSmallImages(nullptr);
    SetStateImages(nullptr);
}

void TCustomListView::SetViewStyle(TViewStyle v)
{
    if (v == m_viewStyle)
        return;
    cancelEdit();
    hideTip();
    m_viewStyle = v;
    m_scrollY = 0;
    m_scrollX = 0;
    // Stored positions belong to the grid of the style they were made in, so the icon styles get
    // new ones. Report and list style compute places from the index and need none. The arDefault
    // code leaves the arrangement direction as it is.
    if (v == vsIcon || v == vsSmallIcon)
        Arrange(arDefault);
    contentsChanged();
}

void TCustomListView::SetOwnerData(bool v)
{
    // The mode can change only while the view is empty: stored items are not turned into virtual
    // ones or back.
    if (v == m_ownerData || m_items->GetCount() > 0)
        return;
    m_ownerData = v;
    contentsChanged();
}

namespace {
void swapList(TComponent* self, TImageList*& slot, TImageList* images, TImageList* other1, TImageList* other2)
{
    if (slot == images)
        return;
    // One image list may sit in several slots. The notification is withdrawn once no other slot
    // uses the list; if it went earlier, the list's destruction would go unnoticed and leave the
    // other slot with a dangling pointer.
    if (slot && slot != other1 && slot != other2)
        slot->RemoveFreeNotification(self);
    slot = images;
    if (images)
        images->FreeNotification(self);
}
}  // namespace

void TCustomListView::SetLargeImages(TImageList* images)
{
    swapList(this, m_largeImages, images, m_smallImages, m_stateImages);
    contentsChanged();
}

void TCustomListView::SetSmallImages(TImageList* images)
{
    swapList(this, m_smallImages, images, m_largeImages, m_stateImages);
    contentsChanged();
}

void TCustomListView::SetStateImages(TImageList* images)
{
    swapList(this, m_stateImages, images, m_largeImages, m_smallImages);
    contentsChanged();
}

void TCustomListView::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    if (operation != opRemove)
        return;
    // The same list can be in more than one slot, so the search goes on after a match.
    for (TImageList** slot : {&m_largeImages, &m_smallImages, &m_stateImages})
        if (*slot == component)
            *slot = nullptr;
    contentsChanged();
}

void TCustomListView::SetMultiSelect(bool v)
{
    if (v == m_multiSelect)
        return;
    m_multiSelect = v;
    if (!v) {
        // One selection stays: the first.
        TListItem* first = GetSelected();
        for (int i = 0; i < m_items->GetCount(); ++i)
            if (TListItem* item = itemAt(i); item && item->m_selected && (!first || item->m_index != first->m_index))
                selectItem(item, false);
    }
}

void TCustomListView::SetHideSelection(bool v)
{
    m_hideSelection = v;
    Invalidate();
}

void TCustomListView::SetRowSelect(bool v)
{
    m_rowSelect = v;
    Invalidate();
}

void TCustomListView::SetShowColumnHeaders(bool v)
{
    m_showHeaders = v;
    contentsChanged();
}

void TCustomListView::SetIconSpacing(int cx, int cy)
{
    // 16-bit values as the control keeps them; at least a large icon.
    const int minW = (m_largeImages ? m_largeImages->GetWidth() : 32) + 2 * kPad;
    const int minH = (m_largeImages ? m_largeImages->GetHeight() : 32) + textHeight() + 4 * kPad;
    // Without large images and with text 13 pixels high the minimum is 32 + 4 = 36 by 32 + 13 + 8
    // = 53, so a request for 10 by 60 gives 36 by 60.
    m_iconSpacing = TSize{std::clamp(cx & 0xFFFF, minW, 0x7FFF), std::clamp(cy & 0xFFFF, minH, 0x7FFF)};
    contentsChanged();
}

// --- layout ------------------------------------------------------------------
int TCustomListView::textHeight()
{
    // Zero means not measured yet; FontChanged sets it back to that. A memory device context is
    // used, so the height can be had before the view has a window. The result is at least 1, which
    // keeps row heights usable as divisors.
    if (m_textHeight == 0) {
        HDC dc = CreateCompatibleDC(0);
        HGDIOBJ old = SelectObject(dc, GetFont()->GetHandle());
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        DeleteDC(dc);
        m_textHeight = std::max(1, int(tm.tmHeight));
    }
    return m_textHeight;
}

void TCustomListView::FontChanged()
{
    m_textHeight = 0;
    contentsChanged();
}

int TCustomListView::GetRowHeight()
{
    // Text 13 pixels high gives 15, and small images 16 pixels high raise that to 17. The result
    // is at least 3, so the layout code can divide by it.
    int h = textHeight() + 2;
    if (m_smallImages)
        h = std::max(h, m_smallImages->GetHeight() + 1);
    if (m_stateImages)
        h = std::max(h, m_stateImages->GetHeight() + 1);
    return h;
}

int TCustomListView::GetHeaderHeight()
{
    // Doubles as the offset of the first row: outside report style, or with the headers off, it is
    // 0 and the items start at the top edge.
    return m_viewStyle == vsReport && m_showHeaders ? textHeight() + 6 : 0;
}

TRect TCustomListView::clientArea()
{
    // Depends on which bars are visible at the moment, so after a change it is right only once
    // updateScrollBar has settled them. The limits keep a view smaller than its bars or header
    // from giving a negative size.
    const int right = GetWidth() - (m_vertBar->GetVisible() ? kBarWidth : 0);
    const int bottom = GetHeight() - (m_horzBar->GetVisible() ? kBarWidth : 0);
    return TRect(0, GetHeaderHeight(), std::max(0, right), std::max(GetHeaderHeight(), bottom));
}

int TCustomListView::VisibleRowCount()
{
    const TRect a = clientArea();
    // Counts rows that fit completely: an area 100 pixels high with rows of 17 gives 5.
    return std::max(0, a.Height() / GetRowHeight());
}

int TCustomListView::columnsPerRow()
{
    // Room for the vertical bar is taken off whether it shows or not, so its appearance doesn't
    // change the number of columns and with it the content height. A view 250 wide with cells of
    // 75 gets (250 - 16) / 75 = 3 columns.
    const int width = GetWidth() - kBarWidth;
    switch (m_viewStyle) {
    case vsIcon: return std::max(1, width / m_iconSpacing.cx);
    case vsSmallIcon:
        return std::max(1, width / ((m_smallImages ? m_smallImages->GetWidth() : 16) + kSmallCellText));
    default: return 1;
    }
}

// Gives the top left corner of a cell in content coordinates, before scrolling. With cells of 75
// by 70 in a view of 250 by 150, index 4 lands in column 1, row 1 at (75, 70). With iaLeft the
// columns fill downwards, two cells each, and the same index lands at (150, 0).
TPoint TCustomListView::gridCell(int index)
{
    if (m_viewStyle == vsIcon || m_viewStyle == vsSmallIcon) {
        const int cw = m_viewStyle == vsIcon ? m_iconSpacing.cx : (m_smallImages ? m_smallImages->GetWidth() : 16) + kSmallCellText;
        const int ch = m_viewStyle == vsIcon ? m_iconSpacing.cy : GetRowHeight();
        if (m_iconArrangement == iaLeft) {
            const int rows = std::max(1, GetHeight() / ch);
            return TPoint(index / rows * cw, index % rows * ch);
        }
        const int cols = columnsPerRow();
        return TPoint(index % cols * cw, index / cols * ch);
    }
    if (m_viewStyle == vsList) {
        // Here the layout depends on the horizontal bar: showing it may cost a row and so widen
        // the content. updateScrollBar therefore sets the bar's visibility before it measures the
        // width.
        const int rows = std::max(1, (GetHeight() - (m_horzBar->GetVisible() ? kBarWidth : 0)) / GetRowHeight());
        return TPoint(index / rows * ((m_smallImages ? m_smallImages->GetWidth() : 16) + kSmallCellText),
                      index % rows * GetRowHeight());
    }
    return TPoint(0, index * GetRowHeight());
}

void TCustomListView::Arrange(TListArrangement code)
{
    if (code == arAlignLeft)
        m_iconArrangement = iaLeft;
    else if (code == arAlignTop)
        m_iconArrangement = iaTop;
    // Writes over positions set by hand. Owner data stores none; its next layout picks up the new
    // direction through gridCell.
    if (!m_ownerData)
        for (TListItem* item : m_items->m_items)
            item->m_position = gridCell(item->m_index);
    contentsChanged();
}

// The one place where an item's geometry is worked out; painting, hit testing, scrolling into view
// and the editor all use it, so they agree. The rectangles are in client coordinates with the
// scroll offsets taken off.
bool TCustomListView::itemParts(int index, Parts& p)
{
    if (index < 0 || index >= m_items->GetCount())
        return false;
    const int textH = textHeight();
    if (m_viewStyle == vsReport) {
        const int h = GetRowHeight();
        const int top = GetHeaderHeight() + index * h - m_scrollY;
        int width = 0;
        for (TListColumn* c : m_columns->m_columns)
            width += c->GetWidth();
        const int first = m_columns->GetCount() ? m_columns->GetItem(0)->GetWidth() : width;
        int x = -m_scrollX;
        p.bounds = TRect(x, top, x + width, top + h);
        p.state = TRect(x, top, x, top + h);
        // State picture and icon take their room from the first column, and the label gets the
        // rest: with a column 100 wide and both pictures 16 wide the label runs from 32 to 100. In
        // a column 20 wide it becomes empty at 32 instead of ending left of its start.
        if (m_stateImages) {
            p.state.Right = x + m_stateImages->GetWidth();
            x = p.state.Right;
        }
        p.icon = TRect(x, top, x, top + h);
        if (m_smallImages) {
            p.icon = TRect(x, top, x + m_smallImages->GetWidth(), top + m_smallImages->GetHeight());
            x = p.icon.Right;
        }
        p.label = TRect(x, top, std::max(x, first - m_scrollX), top + h);
        return true;
    }
    // The list style's columns always follow the item order.
    TPoint cell = m_ownerData || m_viewStyle == vsList ? gridCell(index) : m_items->m_items[size_t(index)]->m_position;
    cell.x -= m_scrollX;
    const int y0 = cell.y - m_scrollY;
    if (m_viewStyle == vsIcon) {
        const int iw = m_largeImages ? m_largeImages->GetWidth() : 32;
        const int ih = m_largeImages ? m_largeImages->GetHeight() : 32;
        p.bounds = TRect(cell.x, y0, cell.x + m_iconSpacing.cx, y0 + m_iconSpacing.cy);
        // Centres the icon in its cell: 32 pixels in a cell of 75 start at (75 - 32) / 2 = 21.
        const int ix = cell.x + (m_iconSpacing.cx - iw) / 2;
        p.icon = TRect(ix, y0 + kPad, ix + iw, y0 + kPad + ih);
        p.state = TRect(ix, p.icon.Top, ix, p.icon.Bottom);
        p.label = TRect(cell.x, p.icon.Bottom + kPad, cell.x + m_iconSpacing.cx, p.icon.Bottom + kPad + textH + 2);
        return true;
    }
    // Small icons and the list: an icon and a label on one line.
    const int sw = m_smallImages ? m_smallImages->GetWidth() : 16;
    const int h = GetRowHeight();
    // With icons 16 wide the cell is 116 wide, the same width that columnsPerRow and gridCell
    // count with.
    p.bounds = TRect(cell.x, y0, cell.x + sw + kSmallCellText, y0 + h);
    p.state = TRect(cell.x, y0, cell.x, y0 + h);
    p.icon = TRect(cell.x, y0, cell.x + sw, y0 + h);
    p.label = TRect(p.icon.Right, y0, p.bounds.Right, y0 + h);
    return true;
}

int TCustomListView::contentHeight()
{
    const int n = m_items->GetCount();
    if (m_viewStyle == vsReport)
        return n * GetRowHeight();
    if (m_viewStyle == vsList)
        return 0;  // columns side by side, no vertical scrolling
    int bottom = 0;
    Parts p;
    // itemParts subtracts m_scrollY, so it is set to 0 for the measuring to get content
    // coordinates and has to be put back before returning.
    const int saved = m_scrollY;
    m_scrollY = 0;
    if (m_ownerData) {
        if (n > 0 && itemParts(n - 1, p))
            bottom = p.bounds.Bottom;
    } else {
        for (int i = 0; i < n; ++i)
            if (itemParts(i, p))
                bottom = std::max(bottom, int(p.bounds.Bottom));
    }
    m_scrollY = saved;
    return bottom;
}

int TCustomListView::contentWidth()
{
    const int n = m_items->GetCount();
    if (m_viewStyle == vsReport) {
        int width = 0;
        for (TListColumn* c : m_columns->m_columns)
            width += c->GetWidth();
        return width;
    }
    int right = 0;
    Parts p;
    // The horizontal offset is lifted for the measuring in the same way as the vertical one in
    // contentHeight.
    const int saved = m_scrollX;
    m_scrollX = 0;
    // In list style the columns fill one after another, so the last item lies in the rightmost one
    // and a single call is enough.
    if (m_ownerData || m_viewStyle == vsList) {
        if (n > 0 && itemParts(n - 1, p))
            right = p.bounds.Right;
    } else {
        for (int i = 0; i < n; ++i)
            if (itemParts(i, p))
                right = std::max(right, int(p.bounds.Right));
    }
    m_scrollX = saved;
    return right;
}

void TCustomListView::contentsChanged()
{
    // A pending slow click no longer knows its item.
    m_editClickIndex = -1;
    // Between BeginUpdate and EndUpdate the work is put off, so adding a thousand items within an
    // update lays the view out once.
    if (m_destroying || m_items->Updating())
        return;
    // The bars come first: settling them may pull the scroll offsets back and change the client
    // area, and the editor is placed by both.
    updateScrollBar();
    placeEditor();
    Invalidate();
}

void TCustomListView::invalidateItem(int index)
{
    // Changes made while the passing item is being filled, during an update or before there is a
    // window need no repaint of their own.
    if (m_destroying || m_items->m_filling || m_items->Updating() || !HandleAllocated())
        return;
    Parts p;
    if (!itemParts(index, p))
        return;
    TRect r = p.bounds;
    if (m_viewStyle == vsReport) {
        // Widened to the whole view, because paintItem fills a row beyond the last column up to
        // the edge of the area.
        r.Left = 0;
        r.Right = GetWidth();
    }
    const RECT rc = {r.Left, r.Top, r.Right, r.Bottom};
    // The background is not erased, as Paint fills the area itself.
    InvalidateRect(GetHandle(), &rc, FALSE);
}

void TCustomListView::updateScrollBar()
{
    const int header = GetHeaderHeight();
    const int total = contentHeight();
    // Each bar takes room from the other's page: the horizontal one is
    // settled first, and again once the vertical one is known.
    bool horz = m_horzBar->GetVisible(), vert = false;
    int totalWidth = 0;
    // Example without a header: a view of 200 by 100 with content of 210 by 95. The first pass
    // finds no vertical bar but needs the horizontal one. The second has 84 pixels of height left,
    // so the vertical bar is needed too, and the horizontal one stays. The limit on passes ends
    // the loop in any case.
    for (int pass = 0; pass < 3; ++pass) {
        m_horzBar->SetVisible(horz);
        const int pageH = GetHeight() - header - (horz ? kBarWidth : 0);
        vert = total > pageH && pageH > 0;
        totalWidth = contentWidth();
        const int pageW = GetWidth() - (vert ? kBarWidth : 0);
        const bool needHorz = totalWidth > pageW && pageW > 0;
        if (needHorz == horz)
            break;
        horz = needHorz;
    }
    m_horzBar->SetVisible(horz);
    const int page = GetHeight() - header - (horz ? kBarWidth : 0);
    const bool show = vert;
    m_vertBar->SetBounds(GetWidth() - kBarWidth, header, kBarWidth, std::max(0, page));
    // In report style the vertical bar counts rows, in the other styles pixels, while m_scrollY is
    // in pixels throughout. Each value passed to the bar is therefore divided by unit.
    const int unit = m_viewStyle == vsReport ? GetRowHeight() : 1;
    m_vertBar->SetPageSize(std::max(1, page / unit));
    m_vertBar->SetSmallChange(m_viewStyle == vsReport ? 1 : 16);
    m_vertBar->SetLargeChange(std::max(1, page / unit - 1));
    // The maximum is the last row or pixel, not the count: 150 pixels in rows of 15 give (150 +
    // 14) / 15 - 1 = 9, for rows 0 to 9.
    m_vertBar->SetParams(m_scrollY / unit, 0, show ? (total + unit - 1) / unit - 1 : 0);
    m_vertBar->SetVisible(show);
    const int maxY = std::max(0, total - page);
    // After items went away or the view grew, the offset may lie past the end. Report style rounds
    // up to a whole row: a limit of 50 with rows of 15 becomes 60, so m_scrollY stays a multiple
    // of the row height.
    if (m_scrollY > maxY) {
        m_scrollY = m_viewStyle == vsReport ? (maxY + unit - 1) / unit * unit : maxY;
        m_vertBar->SetPosition(m_scrollY / unit);
    }

    const int pageW = std::max(0, GetWidth() - (show ? kBarWidth : 0));
    m_horzBar->SetBounds(0, GetHeight() - kBarWidth, pageW, kBarWidth);
    m_horzBar->SetPageSize(std::max(1, pageW));
    m_horzBar->SetSmallChange(16);
    m_horzBar->SetLargeChange(std::max(1, pageW - 16));
    m_horzBar->SetParams(m_scrollX, 0, horz ? totalWidth - 1 : 0);
    const int maxX = std::max(0, totalWidth - pageW);
    if (m_scrollX > maxX) {
        m_scrollX = horz ? maxX : 0;
        m_horzBar->SetPosition(m_scrollX);
    }
}

void TCustomListView::scrollTo(int y)
{
    const int unit = m_viewStyle == vsReport ? GetRowHeight() : 1;
    const int page = GetHeight() - GetHeaderHeight();
    const int maxY = std::max(0, contentHeight() - page);
    // Report style scrolls by whole rows; the last row may stay cut off.
    y = std::clamp(y, 0, (maxY + unit - 1) / unit * unit);
    // Keeps m_scrollY on a row boundary in report style: 52 with rows of 15 becomes 45. GetTopItem
    // and the bar position depend on this.
    y = y / unit * unit;
    if (y == m_scrollY)
        return;
    const int dy = m_scrollY - y;
    // Stored before the bar is moved: if the bar's change event comes back through barMoved, the
    // nested call finds the offset already reached and returns.
    m_scrollY = y;
    if (m_vertBar->GetPosition() != y / unit)
        m_vertBar->SetPosition(y / unit);
    if (m_items->Updating() || !HandleAllocated())
        return;
    const TRect a = clientArea();
    const RECT area = {a.Left, a.Top, a.Right, a.Bottom};
    hideTip();
    // Moves the pixels already drawn and invalidates just the strip laid bare: going from 60 to 30
    // shifts them 30 pixels down. Child windows are not moved along, so the editor is placed again
    // afterwards.
    ScrollWindowEx(GetHandle(), 0, dy, &area, &area, 0, nullptr, SW_INVALIDATE);
    placeEditor();
}

void TCustomListView::scrollToX(int x)
{
    const int pageW = clientArea().Width();
    x = std::clamp(x, 0, std::max(0, contentWidth() - pageW));
    if (x == m_scrollX)
        return;
    const int dx = m_scrollX - x;
    // Stored before the bar moves, for the same reason as in scrollTo.
    m_scrollX = x;
    if (m_horzBar->GetPosition() != x)
        m_horzBar->SetPosition(x);
    if (m_items->Updating() || !HandleAllocated())
        return;
    // The header moves with the columns.
    const TRect a = clientArea();
    const RECT area = {a.Left, 0, a.Right, a.Bottom};
    hideTip();
    ScrollWindowEx(GetHandle(), dx, 0, &area, &area, 0, nullptr, SW_INVALIDATE);
    placeEditor();
}

void TCustomListView::horzBarMoved(TObject*) { scrollToX(m_horzBar->GetPosition()); }

void TCustomListView::barMoved(TObject*)
{
    const int unit = m_viewStyle == vsReport ? GetRowHeight() : 1;
    // Turns the bar's position back into pixels: position 3 with rows of 15 is an offset of 45.
    scrollTo(m_vertBar->GetPosition() * unit);
}

void TCustomListView::Scroll(int dx, int dy)
{
    if (dx)
        scrollToX(m_scrollX + dx);
    if (dy)
        scrollTo(m_scrollY + dy);
}

void TCustomListView::BoundsChanged(bool moved, bool sized)
{
    TCustomControl::BoundsChanged(moved, sized);
    if (sized)
        contentsChanged();
}

TListItem* TCustomListView::GetTopItem()
{
    if (m_viewStyle != vsReport)
        return nullptr;
    // The offset is a multiple of the row height, so the division gives the first row below the
    // header.
    return itemAt(m_scrollY / GetRowHeight());
}

TListItem* TCustomListView::GetItemAt(int x, int y)
{
    if (y < GetHeaderHeight())
        return nullptr;
    if (m_viewStyle == vsReport) {
        // With a header of 19, an offset of 30 and rows of 15, y = 50 gives (50 - 19 + 30) / 15 =
        // 4.
        const int index = (y - GetHeaderHeight() + m_scrollY) / GetRowHeight();
        Parts p;
        if (!itemParts(index, p))
            return nullptr;
        // Without row selection an item ends with its first column, and a click on its sub-items
        // counts as beside it.
        const int right = m_rowSelect ? p.bounds.Right : p.label.Right;
        return x >= p.bounds.Left && x < right ? itemAt(index) : nullptr;
    }
    Parts p;
    // Here the empty parts of a cell don't count, only icon and label. Where items placed by hand
    // overlap, the one with the lower index is found.
    for (int i = 0; i < m_items->GetCount(); ++i)
        if (itemParts(i, p) && (inside(p.icon, x, y) || inside(p.label, x, y)))
            return itemAt(i);
    return nullptr;
}

TListItem* TCustomListView::GetNearestItem(const TPoint& pt)
{
    Parts p;
    int best = -1;
    long long bestDistance = LLONG_MAX;
    for (int i = 0; i < m_items->GetCount(); ++i) {
        if (!itemParts(i, p))
            continue;
        const long long dx = (p.bounds.Left + p.bounds.Right) / 2 - pt.x;
        const long long dy = (p.bounds.Top + p.bounds.Bottom) / 2 - pt.y;
        // Compares squared distances between the point and the middle of each cell, in 64 bits so
        // that large coordinates don't overflow. On a tie the lower index stays.
        if (dx * dx + dy * dy < bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = i;
        }
    }
    return itemAt(best);
}

// --- selection ---------------------------------------------------------------
namespace {
bool isSelected(TListItems* items, const std::vector<bool>& ownerSelected, bool ownerData, int index)
{
    // Owner data is answered from the flags alone. Asking GetItem would refill the passing item
    // and run OnData for each index that a loop looks at.
    if (ownerData)
        return index >= 0 && index < int(ownerSelected.size()) && ownerSelected[size_t(index)];
    TListItem* item = items->GetItem(index);
    return item && item->GetSelected();
}
}  // namespace

void TCustomListView::selectItem(TListItem* item, bool selected)
{
    if (!item)
        return;
    const int index = item->m_index;
    // Setting the state an item already has runs no events and repaints nothing.
    if (isSelected(m_items, m_items->m_ownerSelected, m_ownerData, index) == selected)
        return;
    // In single selection the others are deselected first, each with its own events. The nested
    // call passes false and so doesn't enter this loop again.
    if (selected && !m_multiSelect)
        for (int i = 0; i < m_items->GetCount(); ++i)
            if (i != index && isSelected(m_items, m_items->m_ownerSelected, m_ownerData, i)) {
                TListItem* other = itemAt(i);
                selectItem(other, false);
                item = itemAt(index);  // the passing item may have been refilled
            }
    // The flag array is what counts with owner data; the passing item's own flag below is set so
    // that the handlers see the new state.
    if (m_ownerData)
        m_items->m_ownerSelected[size_t(index)] = selected;
    item->m_selected = selected;
    invalidateItem(index);
    // Both events come after the state is stored, so a handler that asks for the selection gets
    // the new one.
    if (OnChange)
        OnChange(this, item, ctState);
    if (OnSelectItem)
        OnSelectItem(this, item, selected);
}

// With several items selected this is the one with the lowest index.
TListItem* TCustomListView::GetSelected()
{
    for (int i = 0; i < m_items->GetCount(); ++i)
        if (isSelected(m_items, m_items->m_ownerSelected, m_ownerData, i))
            return itemAt(i);
    return nullptr;
}

void TCustomListView::SetSelected(TListItem* item)
{
    // By index: with OwnerData every itemAt refills the one passing item.
    const int index = item ? item->m_index : -1;
    for (int i = 0; i < m_items->GetCount(); ++i)
        if (isSelected(m_items, m_items->m_ownerSelected, m_ownerData, i) && i != index)
            selectItem(itemAt(i), false);
    // Null clears the selection but leaves the focus where it was; an item gets both.
    if (item) {
        selectItem(itemAt(index), true);
        SetItemFocused(itemAt(index));
    }
}

int TCustomListView::GetSelCount()
{
    int n = 0;
    for (int i = 0; i < m_items->GetCount(); ++i)
        n += isSelected(m_items, m_items->m_ownerSelected, m_ownerData, i) ? 1 : 0;
    return n;
}

TListItem* TCustomListView::GetItemFocused() { return itemAt(m_focused); }

void TCustomListView::SetItemFocused(TListItem* item)
{
    const int index = item ? item->m_index : -1;
    if (index == m_focused)
        return;
    // The old and the new place are both repainted, since the focus frame leaves one and appears
    // on the other. An index of -1 is ignored by invalidateItem.
    invalidateItem(m_focused);
    m_focused = index;
    invalidateItem(index);
}

void TCustomListView::itemDeleting(TListItem* item)
{
    // With owner data there are no stored items whose deletion could be reported.
    if (OnDeletion && !m_ownerData)
        OnDeletion(this, item);
}

// --- sorting -----------------------------------------------------------------
void TCustomListView::sortWith(TLVCompare compare, long parameter)
{
    if (m_ownerData)
        return;
    // Sorting changes the indexes but not the item objects, so the focused and the edited item are
    // held as pointers meanwhile and turned back into indexes after renumbering.
    TListItem* focused = itemAt(m_focused);
    TListItem* edited = itemAt(m_editIndex);
    hideTip();
    std::vector<TListItem*>& v = m_items->m_items;
    // A negative result puts a before b, and items that compare equal keep their order. The sort
    // works directly on the item vector, so a comparison must not add or delete items.
    if (compare)
        std::stable_sort(v.begin(), v.end(), [&](TListItem* a, TListItem* b) { return compare(a, b, parameter) < 0; });
    else if (OnCompare)
        std::stable_sort(v.begin(), v.end(), [&](TListItem* a, TListItem* b) {
            // A handler that leaves the result alone declares the two items equal.
            int result = 0;
            OnCompare(this, a, b, int(parameter), result);
            return result < 0;
        });
    else
        std::stable_sort(v.begin(), v.end(),
                         [](TListItem* a, TListItem* b) { return plat::compareNoCase(a->m_caption.std(), b->m_caption.std()) < 0; });
    m_items->renumber(0);
    m_focused = focused ? focused->m_index : -1;
    m_editIndex = edited ? edited->m_index : -1;
    // Items in the icon styles show where m_position puts them, so the new order becomes visible
    // only with new positions; places set by hand are lost.
    if (m_viewStyle == vsIcon || m_viewStyle == vsSmallIcon)
        for (TListItem* item : v)
            item->m_position = gridCell(item->m_index);
    contentsChanged();
}

bool TCustomListView::CustomSort(TLVCompare compare, long parameter)
{
    if (m_ownerData || !compare)
        return false;
    sortWith(compare, parameter);
    return true;
}

bool TCustomListView::AlphaSort()
{
    if (m_ownerData)
        return false;
    // Without a comparison function sortWith uses OnCompare if it is assigned, and otherwise the
    // captions without regard to case.
    sortWith(nullptr, 0);
    return true;
}

// --- drawing -----------------------------------------------------------------
void TCustomListView::paintHeaderSection(TCanvas* c, TListColumn* col, const TRect& r)
{
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(clBtnFace);
    c->FillRect(r);
    TRect edge = r;
    vcl::RaisedEdge(c, edge);
    // An owner-drawn section is offered to the view as a WM_DRAWITEM message, with background and
    // edge already painted. The device context is saved around it, so the handler's settings don't
    // reach the next section. A result of 0 falls through to the normal drawing.
    if (col->m_headerFormat & HDF_OWNERDRAW) {
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_HEADER;
        item.itemID = UINT(col->GetIndex());
        item.itemAction = ODA_DRAWENTIRE;
        item.hwndItem = GetHandle();
        item.hDC = c->GetHandle();
        item.rcItem = RECT{r.Left, r.Top, r.Right, r.Bottom};
        item.itemData = ULONG_PTR(col->m_headerParam);
        const int saved = SaveDC(c->GetHandle());
        const LRESULT drawn = Perform(WM_DRAWITEM, 0, LPARAM(&item));
        RestoreDC(c->GetHandle(), saved);
        if (drawn)
            return;
    }
    int left = edge.Left + 4;
    int right = edge.Right - 4;
    const int h = r.Height();
    if (col->GetImageIndex() >= 0 && m_smallImages) {
        m_smallImages->Draw(c, left, r.Top + (h - m_smallImages->GetHeight()) / 2, col->GetImageIndex());
        left += m_smallImages->GetWidth() + kPad;
    }
    const TAlignment alignment = col->GetAlignment();
    const UINT align = alignment == taRightJustify ? DT_RIGHT : alignment == taCenter ? DT_CENTER : DT_LEFT;
    BITMAP bm{};
    const HBITMAP bitmap = col->m_headerFormat & HDF_BITMAP ? col->m_headerBitmap : HBITMAP(0);
    // A handle that is not a bitmap makes GetObjectA return 0, and the section is then drawn
    // without one.
    const bool hasBitmap = bitmap && GetObjectA(bitmap, sizeof bm, &bm) != 0 && bm.bmWidth > 0;
    const bool onRight = hasBitmap && (col->m_headerFormat & HDF_BITMAP_ON_RIGHT);
    int bitmapX = left;
    if (hasBitmap && !onRight)
        left += bm.bmWidth + kPad;
    else if (onRight)
        right = std::max(left, right - bm.bmWidth - kPad);
    const AnsiString& caption = col->GetCaption();
    if (onRight) {
        // Right behind the text as drawn, which gives up room to it first.
        const int textWidth = std::min(c->TextWidth(caption), right - left);
        // Example with left 4, a bitmap 10 wide, right reduced from 96 to 84 and text 40 wide:
        // left-aligned the bitmap starts at 4 + 40 + 2 = 46, centred at (4 + 84 + 40) / 2 + 2 =
        // 66, right-aligned at 84 + 2 = 86.
        bitmapX = alignment == taRightJustify ? right + kPad
                  : alignment == taCenter    ? (left + right + textWidth) / 2 + kPad
                                             : left + textWidth + kPad;
    }
    vcl::DrawCaption(c, this, TRect(left, edge.Top, right, edge.Bottom), caption,
                     align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (hasBitmap) {
        const int width = std::min(int(bm.bmWidth), std::max(0, int(edge.Right) - bitmapX));
        const int top = r.Top + (h - int(bm.bmHeight)) / 2;
        HDC source = CreateCompatibleDC(c->GetHandle());
        HGDIOBJ old = SelectObject(source, bitmap);
        // A bitmap taller than the section loses its top and bottom. At 25 pixels in a section of
        // 19 with edges at 1 and 18, top is -3, so 4 source rows are skipped and 17 are drawn.
        const int srcTop = std::max(0, edge.Top - top);
        const int height = std::min(int(bm.bmHeight) - srcTop, int(edge.Bottom) - std::max(top, int(edge.Top)));
        if (width > 0 && height > 0)
            BitBlt(c->GetHandle(), bitmapX, std::max(top, int(edge.Top)), width, height, source, 0, srcTop, SRCCOPY);
        // The bitmap has to leave the device context before that is deleted. It is not deleted
        // itself, as the column just holds its handle.
        SelectObject(source, old);
        DeleteDC(source);
    }
}

void TCustomListView::paintHeader(TCanvas* c)
{
    const int h = GetHeaderHeight();
    int x = -m_scrollX;
    for (TListColumn* col : m_columns->m_columns) {
        const TRect r(x, 0, x + col->GetWidth(), h);
        // Sections scrolled out of view are skipped, though their widths still count towards x.
        if (r.Right > 0 && r.Left < GetWidth())
            paintHeaderSection(c, col, r);
        x = r.Right;
    }
    // The space right of the last column is drawn as one more, empty section.
    if (x < GetWidth()) {
        c->GetBrush()->SetStyle(bsSolid);
        c->GetBrush()->SetColor(clBtnFace);
        c->FillRect(TRect(x, 0, GetWidth(), h));
        TRect rest(x, 0, GetWidth(), h);
        vcl::RaisedEdge(c, rest);
    }
}

bool TCustomListView::GetHeaderItem(int index, HDITEMA& item) const
{
    const TListColumn* col = m_columns->GetItem(index);
    if (!col)
        return false;
    if (item.mask & HDI_WIDTH)
        item.cxy = col->GetWidth();
    if ((item.mask & HDI_TEXT) && item.pszText && item.cchTextMax > 0) {
        // cchTextMax includes the closing zero: with 10, up to 9 characters are copied and the
        // zero follows them.
        const size_t n = std::min(size_t(item.cchTextMax - 1), size_t(col->GetCaption().Length()));
        std::copy_n(col->GetCaption().c_str(), n, item.pszText);
        item.pszText[n] = 0;
    }
    if (item.mask & HDI_FORMAT) {
        const TAlignment a = col->GetAlignment();
        // The justification comes from the column's alignment, and the other bits from
        // m_headerFormat, which SetHeaderItem stores without them.
        item.fmt = col->m_headerFormat | (a == taRightJustify ? HDF_RIGHT : a == taCenter ? HDF_CENTER : HDF_LEFT);
    }
    if (item.mask & HDI_LPARAM)
        item.lParam = col->m_headerParam;
    if (item.mask & HDI_BITMAP)
        item.hbm = col->m_headerBitmap;
    if (item.mask & HDI_IMAGE)
        item.iImage = col->GetImageIndex();
    return true;
}

bool TCustomListView::SetHeaderItem(int index, const HDITEMA& item)
{
    TListColumn* col = m_columns->GetItem(index);
    if (!col)
        return false;
    // The fields are written directly instead of through the column's setters, so the view is laid
    // out once for the whole call. Fields whose mask bit is not set keep their values.
    if (item.mask & HDI_WIDTH)
        col->m_width = std::max(0, item.cxy);
    if (item.mask & HDI_TEXT)
        col->m_caption = AnsiString(item.pszText ? item.pszText : "");
    if (item.mask & HDI_FORMAT) {
        // The header's justification is the column's alignment.
        const int justify = item.fmt & HDF_JUSTIFYMASK;
        col->m_alignment = justify == HDF_RIGHT ? taRightJustify : justify == HDF_CENTER ? taCenter : taLeftJustify;
        // The justification bits are taken out, so that a later change of the alignment is not
        // mixed with old bits when the format is read back.
        col->m_headerFormat = item.fmt & ~HDF_JUSTIFYMASK;
    }
    if (item.mask & HDI_LPARAM)
        col->m_headerParam = item.lParam;
    if (item.mask & HDI_BITMAP)
        col->m_headerBitmap = item.hbm;
    if (item.mask & HDI_IMAGE)
        col->m_imageIndex = item.iImage;
    contentsChanged();
    return true;
}

void TCustomListView::paintItem(TCanvas* c, TListItem* item, const Parts& p)
{
    const bool focusedView = Focused();
    TCustomDrawState state;
    if (item->m_selected)
        state << cdsSelected;
    if (item->m_index == m_focused)
        state << cdsFocused;
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(GetColor());
    bool defaultDraw = true;
    if (OnCustomDrawItem) {
        // Each item starts from the view's font and colour again.
        c->GetFont()->Assign(GetFont());
        // The handler may change the canvas font and brush; their colours are read below and used
        // for an item not shown as selected. If it clears defaultDraw, it has drawn the item
        // itself, sub-items included.
        OnCustomDrawItem(this, item, state, defaultDraw);
    } else {
        c->GetFont()->SetColor(GetFont()->GetColor());
    }
    if (!defaultDraw)
        return;

    const bool showSelection = item->m_selected && (focusedView || !m_hideSelection);
    // A selected item is highlighted while the view has the focus. Without the focus it gets the
    // button colour and ordinary text, or no mark at all with m_hideSelection.
    const TColor back = showSelection ? (focusedView ? clHighlight : clBtnFace) : c->GetBrush()->GetColor();
    const TColor text = showSelection && focusedView ? clHighlightText : c->GetFont()->GetColor();
    TRect row = p.bounds;
    // Fills the row to the edge of the area even if the columns end earlier.
    if (m_viewStyle == vsReport)
        row.Right = std::max(row.Right, clientArea().Right);
    // Set again, since the handler may have left another colour in the brush; the one it chose is
    // kept in back for the label.
    c->GetBrush()->SetColor(GetColor());
    c->FillRect(row);

    TImageList* images = m_viewStyle == vsIcon ? m_largeImages : m_smallImages;
    if (m_stateImages && item->m_stateIndex >= 0)
        m_stateImages->Draw(c, p.state.Left, p.state.Top, item->m_stateIndex);
    if (images && item->m_imageIndex >= 0) {
        // The focused item's icon is blended with the highlight colour.
        if (showSelection && focusedView)
            ImageList_Draw(images->GetHandle(), item->m_imageIndex, c->GetHandle(), p.icon.Left, p.icon.Top,
                           ILD_BLEND25 | ILD_TRANSPARENT);
        else
            images->Draw(c, p.icon.Left, p.icon.Top, item->m_imageIndex);
    }
    TRect label = p.label;
    if (m_viewStyle == vsReport && m_rowSelect)
        label.Right = p.bounds.Right;
    c->GetBrush()->SetColor(back);
    c->FillRect(label);
    c->GetFont()->SetColor(text);
    c->GetBrush()->SetStyle(bsClear);
    const UINT centred = m_viewStyle == vsIcon ? DT_CENTER : DT_LEFT;
    // The text stays within the first column even if the highlight covers the whole row.
    RECT tr = {p.label.Left + kPad, p.label.Top, p.label.Right - kPad, p.label.Bottom};
    DrawTextA(c->GetHandle(), item->m_caption.c_str(), item->m_caption.Length(), &tr,
              centred | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);

    if (m_viewStyle == vsReport) {
        // Sub-items start at the right edge of the first column, and column k shows sub-item k -
        // 1. Items with fewer sub-items than columns leave the rest blank.
        int x = (m_columns->GetCount() ? m_columns->GetItem(0)->GetWidth() : 0) - m_scrollX;
        for (int k = 1; k < m_columns->GetCount(); ++k) {
            TListColumn* col = m_columns->GetItem(k);
            bool defaultSub = true;
            if (OnCustomDrawSubItem)
                OnCustomDrawSubItem(this, item, k, state, defaultSub);
            if (defaultSub && item->m_subItems && k - 1 < item->m_subItems->GetCount()) {
                const AnsiString sub = item->m_subItems->Get(k - 1);
                const bool selectedRow = showSelection && m_rowSelect;
                c->GetFont()->SetColor(selectedRow ? text : GetFont()->GetColor());
                const UINT align = col->GetAlignment() == taRightJustify ? DT_RIGHT
                                   : col->GetAlignment() == taCenter    ? DT_CENTER
                                                                        : DT_LEFT;
                // Each side is inset by 2 + 4 pixels: a column 80 wide at x = 100 has its text
                // between 106 and 174.
                RECT sr = {x + kPad + 4, p.bounds.Top, x + col->GetWidth() - kPad - 4, p.bounds.Bottom};
                DrawTextA(c->GetHandle(), sub.c_str(), sub.Length(), &sr,
                          align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
            }
            x += col->GetWidth();
        }
    }
    if (focusedView && item->m_index == m_focused)
        c->DrawFocusRect(label);
}

void TCustomListView::Paint()
{
    TCanvas* c = GetCanvas();
    c->SetFont(GetFont());
    const TRect area = clientArea();
    bool defaultDraw = true;
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(GetColor());
    c->FillRect(area);
    if (OnCustomDraw)
        OnCustomDraw(this, area, defaultDraw);
    // Drawn before defaultDraw is looked at, so a handler that takes over the items still gets the
    // header.
    if (GetHeaderHeight() > 0)
        paintHeader(c);
    if (!defaultDraw)
        return;
    RECT clip = {area.Left, area.Top, area.Right, area.Bottom};
    // Narrows the work to the part that needs repainting; clip is preset to the whole area.
    GetClipBox(c->GetHandle(), &clip);
    // Items stay out of the header.
    SaveDC(c->GetHandle());
    IntersectClipRect(c->GetHandle(), area.Left, area.Top, area.Right, area.Bottom);
    Parts p;
    const int n = m_items->GetCount();
    int first = 0, last = n;
    if (m_viewStyle == vsReport) {
        const int h = GetRowHeight();
        // With a header of 19, an offset of 30, rows of 15 and a clip from 50 to 80, first is 61 /
        // 15 = 4 and last is 105 / 15 = 7, so rows 4 to 6 are drawn.
        first = std::max(0, (int(clip.top) - area.Top + m_scrollY) / h);
        last = std::min(n, (int(clip.bottom) - area.Top + m_scrollY + h - 1) / h);
    }
    for (int i = first; i < last; ++i) {
        if (!itemParts(i, p) || p.bounds.Bottom <= clip.top || p.bounds.Top >= clip.bottom)
            continue;
        // Fetched only after the visibility test, so with owner data painting asks OnData just for
        // items that show.
        if (TListItem* item = itemAt(i))
            paintItem(c, item, p);
    }
    // Undoes the latest SaveDC and with it the clipping to the item area.
    RestoreDC(c->GetHandle(), -1);
}

// --- input -------------------------------------------------------------------
void TCustomListView::Dispatch(TMessage& m)
{
    if (m.Msg == WM_GETDLGCODE) {
        // Asks a dialog to pass the arrow keys on to the view instead of using them to move the
        // focus.
        m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    }
    TCustomControl::Dispatch(m);
}

void TCustomListView::WndProc(TMessage& m)
{
    if (m.Msg == WM_LBUTTONDOWN && GetDragMode() == dmAutomatic && !Dragging()) {
        // The press selects first, so that a drag carries what it started
        // on; a press beside the items has nothing to drag.
        const int x = short(m.LParam & 0xFFFF), y = short((m.LParam >> 16) & 0xFFFF);
        // Found out before the press is handled, as the handlers it runs may change the items or
        // scroll the view.
        const bool onItem = y >= GetHeaderHeight() && GetItemAt(x, y);
        Dispatch(m);
        if (!onItem)
            return;
        POINT before{};
        GetCursorPos(&before);
        TCustomControl::WndProc(m);
        // A drag that went somewhere is no slow click.
        POINT after{};
        GetCursorPos(&after);
        if ((after.x != before.x || after.y != before.y) && m_editTimer)
            m_editTimer->SetEnabled(false);
        return;
    }
    TCustomControl::WndProc(m);
}

void TCustomListView::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    hideTip();
    if (m_editTimer)
        m_editTimer->SetEnabled(false);
    // Focus, focused item and its selection are noted before this press changes them. The test for
    // a slow second click further down needs the state from before the press.
    const bool hadFocus = Focused();
    const int focusedBefore = m_focused;
    const bool focusedWasSelected = isSelected(m_items, m_items->m_ownerSelected, m_ownerData, focusedBefore);
    if (CanFocus() && !Focused())
        SetFocus();
    // A press on the header reports the column hit by a left click and leaves selection and
    // focused item alone.
    if (y < GetHeaderHeight()) {
        int left = -m_scrollX;
        for (TListColumn* col : m_columns->m_columns) {
            if (x >= left && x < left + col->GetWidth()) {
                if (button == mbLeft && OnColumnClick)
                    OnColumnClick(this, col);
                break;
            }
            left += col->GetWidth();
        }
        TCustomControl::MouseDown(button, shift, x, y);
        return;
    }
    TListItem* item = GetItemAt(x, y);
    // A right press on an item already selected changes nothing, so a multiple selection survives
    // it.
    if (button == mbLeft || (button == mbRight && item && !item->m_selected)) {
        if (!item) {
            // A left press beside the items clears the selection, unless Ctrl is held.
            if (!shift.Contains(ssCtrl))
                SetSelected(nullptr);
        } else if (m_multiSelect && shift.Contains(ssCtrl)) {
            // Kept as a number, since the event handlers may cause the passing item to be refilled
            // for another index.
            const int index = item->m_index;
            selectItem(item, !item->m_selected);
            SetItemFocused(itemAt(index));
            m_anchor = index;
        } else if (m_multiSelect && shift.Contains(ssShift) && m_anchor >= 0) {
            const int index = item->m_index;
            // The range runs from the anchor to the clicked item in either direction: anchor 5 and
            // a click on 2 select 2 to 5 and deselect the rest. The anchor stays, so the next
            // Shift click starts from it again.
            const int lo = std::min(m_anchor, index), hi = std::max(m_anchor, index);
            for (int i = 0; i < m_items->GetCount(); ++i) {
                const bool inside = i >= lo && i <= hi;
                if (isSelected(m_items, m_items->m_ownerSelected, m_ownerData, i) != inside)
                    selectItem(itemAt(i), inside);
            }
            SetItemFocused(itemAt(index));
        } else {
            const int index = item->m_index;
            // Tested before SetSelected, whose handlers may move the item or refill the passing
            // one.
            const bool onLabel = inside(item->DisplayRect(drLabel), x, y);
            m_anchor = index;
            SetSelected(item);
            // A second, slow click on the focused item's label edits it,
            // unless a double click follows.
            if (button == mbLeft && hadFocus && !m_readOnly && onLabel && index == focusedBefore &&
                focusedWasSelected && !shift.Contains(ssDouble) && !shift.Contains(ssShift)) {
                if (!m_editTimer) {
                    m_editTimer = new TTimer(this);
                    m_editTimer->SetEnabled(false);
                    m_editTimer->SetOnTimer(TNotifyEvent(this, &TCustomListView::editTimerTick));
                }
                // Waits for the double-click time, so that a second click can still arrive and
                // stop the timer through DblClick.
                m_editTimer->SetInterval(GetDoubleClickTime());
                m_editClickIndex = index;
                m_editTimer->SetEnabled(true);
            }
        }
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomListView::DblClick()
{
    if (m_editTimer)
        m_editTimer->SetEnabled(false);
    TCustomControl::DblClick();
}

void TCustomListView::editTimerTick(TObject*)
{
    if (Dragging())
        return;  // asked again once the pointer is let go
    m_editTimer->SetEnabled(false);
    // contentsChanged resets m_editClickIndex, so nothing is edited if the items changed in the
    // meantime; nor is it if the focus has moved on.
    if (m_editClickIndex >= 0 && m_editClickIndex == m_focused && Focused())
        startEdit(m_editClickIndex);
    m_editClickIndex = -1;
}

void TCustomListView::DoExit()
{
    TCustomControl::DoExit();
    if (m_editTimer)
        m_editTimer->SetEnabled(false);
    // The colours of selected items and the focus frame depend on the focus.
    Invalidate();
}

// --- label editing -----------------------------------------------------------
bool TCustomListView::IsEditing() const { return m_editIndex >= 0 && m_editor && m_editor->Editing(); }

TEdit* TCustomListView::GetEditControl() const { return IsEditing() ? m_editor : nullptr; }

bool TCustomListView::startEdit(int index)
{
    // m_inEditDone refuses a new edit from within OnEdited, as editDone still needs m_editIndex
    // and the editor for the old one.
    if (m_readOnly || m_inEditDone || !itemAt(index) || !CanFocus())
        return false;
    if (IsEditing()) {
        if (m_editIndex == index)
            return true;
        // Accepts the edit on the other item first. This runs OnEdited, which may change the
        // items, so the new one is looked up afterwards.
        m_editor->Finish(true);
    }
    hideTip();
    bool allow = true;
    if (OnEditing)
        OnEditing(this, itemAt(index), allow);
    // The handler may have changed the items.
    TListItem* item = itemAt(index);
    if (!allow || !item || !CanFocus())
        return false;
    // A copy, because scrolling the item into view and starting the editor may touch the item it
    // comes from.
    const AnsiString text = item->m_caption;
    item->MakeVisible(false);
    if (!m_editor)
        m_editor = new TLabelEditor(this);
    // Set before the editor starts, because IsEditing needs both the index and a running editor,
    // and placeEditor does nothing until it is true. The empty bounds passed to Start are replaced
    // right after.
    m_editIndex = index;
    m_editor->Start(TRect(0, 0, 0, 0), text, [this](bool accepted) { editDone(accepted); });
    placeEditor();
    return true;
}

void TCustomListView::placeEditor()
{
    if (!IsEditing())
        return;
    Parts p;
    if (!itemParts(m_editIndex, p))
        return;
    const int h = textHeight() + 6;
    TRect r = p.label;
    if (m_viewStyle == vsIcon)
        r = TRect(p.bounds.Left, p.label.Top, p.bounds.Right, p.label.Top + h);
    else {
        // The field is taller than a row and is centred on it: a label from 30 to 45 and a field
        // of 19 give (75 - 19) / 2 = 28 to 47. A narrow column still gets a field 40 wide.
        r.Top = (p.label.Top + p.label.Bottom - h) / 2;
        r.Bottom = r.Top + h;
        r.Right = std::max(r.Right, r.Left + 40);
    }
    m_editor->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TCustomListView::editDone(bool accepted)
{
    // A dropped edit ends here without OnEdited. cancelEdit takes this way too, having cleared the
    // index before.
    if (!accepted || m_editIndex < 0 || m_destroying) {
        m_editIndex = -1;
        return;
    }
    // m_editIndex follows the item through what OnEdited does to the items
    // (-1 once it is deleted).
    AnsiString text = m_editor->GetText();
    m_inEditDone = true;
    if (OnEdited) {
        try {
            OnEdited(this, itemAt(m_editIndex), text);
        } catch (...) {
            m_inEditDone = false;
            // If the handler throws, the edit is over all the same; both members are reset so that
            // later edits can start.
            m_editIndex = -1;
            throw;
        }
    }
    m_inEditDone = false;
    // With OwnerData the passing item is filled anew.
    if (TListItem* item = itemAt(m_editIndex))
        item->SetCaption(text);
    m_editIndex = -1;
}

void TCustomListView::cancelEdit()
{
    // Cleared first, so the view no longer counts as editing while the field hides and hands back
    // the focus.
    m_editIndex = -1;
    if (m_editor && m_editor->Editing())
        m_editor->Finish(false);
}

// --- info tips ---------------------------------------------------------------
void TCustomListView::MouseMove(TShiftState shift, int x, int y)
{
    TCustomControl::MouseMove(shift, x, y);
    if (!OnInfoTip)
        return;
    TListItem* item = y >= GetHeaderHeight() ? GetItemAt(x, y) : nullptr;
    const int index = item ? item->m_index : -1;
    // Moving within the same item neither restarts the timer nor hides a tip already shown.
    if (index == m_tipIndex)
        return;
    hideTip();
    m_tipIndex = index;
    if (index < 0 || DragObject())
        return;
    if (!m_tipTimer) {
        m_tipTimer = new TTimer(this);
        m_tipTimer->SetEnabled(false);
        m_tipTimer->SetOnTimer(TNotifyEvent(this, &TCustomListView::tipTimerTick));
    }
    m_tipTimer->SetInterval(unsigned(std::max(1, Application->GetHintPause())));
    m_tipTimer->SetEnabled(true);
}

void TCustomListView::MouseLeave()
{
    TCustomControl::MouseLeave();
    hideTip();
    // Forgotten, so that coming back to the same item starts the wait again.
    m_tipIndex = -1;
}

void TCustomListView::tipTimerTick(TObject*)
{
    m_tipTimer->SetEnabled(false);
    if (!OnInfoTip || !HandleAllocated() || DragObject() || IsEditing())
        return;
    // The pointer is asked for anew, as the view may have scrolled under it since the timer
    // started. The tip appears only if the same item is still there.
    POINT screen{};
    GetCursorPos(&screen);
    const TPoint p = ScreenToClient(TPoint(screen.x, screen.y));
    const TRect area = clientArea();
    if (!inside(area, p.x, p.y))
        return;
    TListItem* item = GetItemAt(p.x, p.y);
    if (!item || item->m_index != m_tipIndex)
        return;
    AnsiString text;
    OnInfoTip(this, item, text);
    if (text.IsEmpty())
        return;
    // Made without an owner, so the view's destructor deletes it.
    if (!m_tipWindow)
        m_tipWindow = new THintWindow(nullptr);
    // Below the pointer, as the application's hints.
    const TRect size = m_tipWindow->CalcHintRect(Screen->GetWidth(), text);
    const int top = screen.y + 20;
    m_tipWindow->ActivateHint(TRect(screen.x, top, screen.x + size.Width(), top + size.Height()), text);
}

void TCustomListView::hideTip()
{
    // m_tipIndex is left as it is: after a key or click hid the tip, it doesn't come back until
    // the pointer leaves the item.
    if (m_tipTimer)
        m_tipTimer->SetEnabled(false);
    if (m_tipWindow)
        m_tipWindow->HideHint();
}

THintWindow* TCustomListView::GetInfoTipWindow() const
{
    return m_tipWindow && m_tipWindow->IsHintShown() ? m_tipWindow : nullptr;
}

bool TCustomListView::DoMouseWheel(TShiftState shift, int delta, const TPoint& mousePos)
{
    if (TCustomControl::DoMouseWheel(shift, delta, mousePos))
        return true;
    const int step = m_viewStyle == vsReport ? 3 * GetRowHeight() : m_iconSpacing.cy / 2;
    // One notch is 120, and a positive delta scrolls up: with rows of 15 it moves 45 pixels, with
    // icon cells 70 high 35.
    scrollTo(m_scrollY - delta / 120 * step);
    return true;
}

void TCustomListView::KeyDown(WORD& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    hideTip();
    const int n = m_items->GetCount();
    if (n == 0)
        return;
    if (key == VK_F2) {
        // The key is used up only if an edit started; otherwise its value is left for the caller
        // to see.
        if (m_focused >= 0 && startEdit(m_focused))
            key = 0;
        return;
    }
    const int cur = m_focused;
    int next;
    // The step for up and down. With three icons to a row, going down from item 1 leads to 4; with
    // a step of 1, left and right keep the current item.
    const int across = m_viewStyle == vsReport || m_viewStyle == vsList ? 1 : columnsPerRow();
    switch (key) {
    case VK_UP: next = cur < 0 ? 0 : cur - across; break;
    case VK_DOWN: next = cur + across; break;
    case VK_LEFT: next = across > 1 ? cur - 1 : cur; break;
    case VK_RIGHT: next = across > 1 ? cur + 1 : cur; break;
    case VK_HOME: next = 0; break;
    case VK_END: next = n - 1; break;
    case VK_PRIOR: next = cur - std::max(1, VisibleRowCount() - 1); break;
    case VK_NEXT: next = cur + std::max(1, VisibleRowCount() - 1); break;
    default: return;
    }
    // Steps past either end stop at the first or last item: of 10 items, going down three from 8
    // ends at 9. With no focus, where cur is -1, this also yields a valid index.
    next = std::clamp(next, 0, n - 1);
    // The anchor follows the keyboard, so a later Shift click extends from the item reached here.
    m_anchor = next;
    SetSelected(itemAt(next));
    if (TListItem* item = itemAt(next))
        item->MakeVisible(false);
    key = 0;
}
