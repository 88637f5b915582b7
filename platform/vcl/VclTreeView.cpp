// The tree view: nodes, their layout in rows, drawing, hit tests and input.

#include "VclTreeView.h"

#include <algorithm>

#include "PlatAscii.h"
#include "PlatInput.h"
#include "PlatPaint.h"
#include "VclDrag.h"
#include "VclLabelEdit_p.h"
#include "VclTimer.h"

namespace {

// The width of the vertical bar and the height of the horizontal one, taken off the client area
// while that bar shows.
constexpr int kBarWidth = 16;
constexpr int kLabelPad = 2;  // text inset in the label rectangle

// Without regard to case, then by the bytes, so that the order is fixed.
int compareText(const AnsiString& a, const AnsiString& b)
{
    // Texts that differ only in case, such as "abc" and "ABC", go on to the byte comparison, which
    // puts "ABC" first because 'A' is below 'a'.
    if (const int c = plat::compareNoCase(a.std(), b.std()))
        return c;
    return a.std().compare(b.std()) < 0 ? -1 : (a.std() == b.std() ? 0 : 1);
}

}  // namespace

// --- TTreeNode ---------------------------------------------------------------
TCustomTreeView* TTreeNode::GetTreeView() const { return m_owner->GetOwner(); }

// Goes through invalidateNode, which also drops the cached text width, and which does nothing
// while the view is being destroyed, is in an update or waits for a new layout.
void TTreeNode::changed() { GetTreeView()->invalidateNode(this); }

void TTreeNode::SetText(const AnsiString& text)
{
    if (text == m_text)
        return;
    GetTreeView()->invalidateNode(this);  // the old label's extent
    m_text = text;
    // The invalidateNode call above may just have measured and cached the old text, and it can
    // also return early, so the width is reset here in any case.
    m_textWidth = -1;
    changed();
    // A wider or narrower label may need or free the horizontal bar.
    TCustomTreeView* view = GetTreeView();
    // A node under a closed parent has no row and so no part in contentWidth. During an update
    // this is left to EndUpdate.
    if (!view->m_destroying && !m_owner->Updating() && IsVisible())
        view->updateScrollBar();
}

void TTreeNode::SetImageIndex(int v)
{
    if (v != m_imageIndex) {
        m_imageIndex = v;
        changed();
    }
}

void TTreeNode::SetSelectedIndex(int v)
{
    if (v != m_selectedIndex) {
        m_selectedIndex = v;
        changed();
    }
}

void TTreeNode::SetStateIndex(int v)
{
    if (v != m_stateIndex) {
        m_stateIndex = v;
        changed();
    }
}

void TTreeNode::SetHasChildren(bool v)
{
    if (v != m_hasChildren) {
        m_hasChildren = v;
        changed();
    }
}

void TTreeNode::SetExpanded(bool v)
{
    if (v)
        Expand(false);
    else
        Collapse(false);
}

// OnExpanding runs before the children are looked at, so a handler may add them at that moment to
// a node that was only marked as having some. The node opens only if it then has children, and
// OnExpanded comes after the change of layout.
void TTreeNode::Expand(bool recurse)
{
    TCustomTreeView* view = GetTreeView();
    if (!m_expanded && GetHasChildren() && view->CanExpand(this)) {
        if (!m_children.empty()) {
            m_expanded = true;
            view->structureChanged();
            view->Expand(this);
        } else {
            // Nothing was added: the node has no children after all.
            m_hasChildren = false;
            changed();
        }
    }
    // The children are visited by index, because handlers run by the nested calls may add to
    // m_children and an iterator would then become invalid.
    if (recurse)
        for (size_t i = 0; i < m_children.size(); ++i)
            m_children[i]->Expand(true);
}

// The selection is moved out of the branch before the layout changes, so OnChange comes ahead of
// OnCollapsed. With recurse the descendants are closed too, even if OnCollapsing refuses this
// node.
void TTreeNode::Collapse(bool recurse)
{
    TCustomTreeView* view = GetTreeView();
    if (m_expanded && view->CanCollapse(this)) {
        m_expanded = false;
        // A selection inside moves up to this node.
        for (TTreeNode* n = view->m_selected ? view->m_selected->m_parent : nullptr; n; n = n->m_parent)
            if (n == this) {
                view->SetSelected(this);
                break;
            }
        view->structureChanged();
        view->Collapse(this);
    }
    if (recurse)
        for (TTreeNode* child : m_children)
            child->Collapse(true);
}

bool TTreeNode::GetSelected() const { return GetTreeView()->GetSelected() == this; }

void TTreeNode::SetSelected(bool v)
{
    TCustomTreeView* view = GetTreeView();
    if (v)
        view->SetSelected(this);
    else if (view->GetSelected() == this)
        view->SetSelected(nullptr);
}

TTreeNode* TTreeNode::GetItem(int index) const
{
    return index >= 0 && index < int(m_children.size()) ? m_children[size_t(index)] : nullptr;
}

// GetIndex searches the sibling list, so a step costs time in proportion to the number of
// siblings. The last sibling gives null.
TTreeNode* TTreeNode::getNextSibling() const
{
    const std::vector<TTreeNode*>& s = m_owner->siblingsOf(const_cast<TTreeNode*>(this));
    const size_t i = size_t(GetIndex());
    return i + 1 < s.size() ? s[i + 1] : nullptr;
}

TTreeNode* TTreeNode::getPrevSibling() const
{
    const std::vector<TTreeNode*>& s = m_owner->siblingsOf(const_cast<TTreeNode*>(this));
    const int i = GetIndex();
    return i > 0 ? s[size_t(i - 1)] : nullptr;
}

// Walks the whole tree depth first, open or not: the first child, else the next sibling, else the
// next sibling of the nearest ancestor that has one. FontChanged counts on reaching hidden nodes
// this way.
TTreeNode* TTreeNode::GetNext() const
{
    if (!m_children.empty())
        return m_children.front();
    for (const TTreeNode* n = this; n; n = n->m_parent)
        if (TTreeNode* s = n->getNextSibling())
            return s;
    return nullptr;
}

// A node already taken out of its list gives the size of the list, which getNextSibling turns into
// null.
int TTreeNode::GetIndex() const
{
    const std::vector<TTreeNode*>& s = m_owner->siblingsOf(const_cast<TTreeNode*>(this));
    return int(std::find(s.begin(), s.end(), this) - s.begin());
}

int TTreeNode::GetLevel() const
{
    int level = 0;
    for (const TTreeNode* n = m_parent; n; n = n->m_parent)
        ++level;
    return level;
}

// Looks only at the ancestors: a node scrolled out of sight still counts as visible, and so does a
// top-level node.
bool TTreeNode::IsVisible() const
{
    for (const TTreeNode* n = m_parent; n; n = n->m_parent)
        if (!n->m_expanded)
            return false;
    return true;
}

// The rectangle is in client coordinates and is not cut to the client area, so a row above the top
// one has a negative Top. A node without a row gives an empty rectangle.
TRect TTreeNode::DisplayRect(bool textOnly) const
{
    TCustomTreeView::RowParts parts;
    if (!GetTreeView()->rowParts(this, parts))
        return TRect(0, 0, 0, 0);
    return textOnly ? parts.label : parts.row;
}

// Opens the ancestors, which OnExpanding may refuse; the node then has no row and nothing scrolls.
// Otherwise it scrolls by the least amount: with top row 0 and 5 visible rows, row 7 gives
// scrollTo(3), which shows rows 3 to 7.
void TTreeNode::MakeVisible()
{
    for (TTreeNode* n = m_parent; n; n = n->m_parent)
        if (!n->m_expanded)
            n->Expand(false);
    TCustomTreeView* view = GetTreeView();
    const int row = view->rowOf(this);
    if (row < 0)
        return;
    const int rows = std::max(1, view->VisibleRowCount());
    if (row < view->m_topRow)
        view->scrollTo(row);
    else if (row >= view->m_topRow + rows)
        view->scrollTo(row - rows + 1);
}

// The null compare function makes sortSiblings fall back on compareNodes, that is, on OnCompare or
// the text.
bool TTreeNode::AlphaSort(bool recurse)
{
    GetTreeView()->sortSiblings(m_children, nullptr, 0, recurse);
    return true;
}

bool TTreeNode::CustomSort(TTVCompare compare, long data, bool recurse)
{
    GetTreeView()->sortSiblings(m_children, compare, data, recurse);
    return true;
}

void TTreeNode::Delete() { m_owner->Delete(this); }

bool TTreeNode::EditText() { return GetTreeView()->startEdit(this); }

// Does nothing unless this very node is being edited, so a call on one node cannot close the
// editor of another.
void TTreeNode::EndEdit(bool cancel)
{
    TCustomTreeView* view = GetTreeView();
    if (!view->IsEditing() || view->m_editNode != this)
        return;
    if (cancel)
        view->cancelEdit();
    else
        view->m_editor->Finish(true);
}

// Each Delete may move the selection and fire events, but the update around them holds back layout
// and repainting until the last child is gone.
void TTreeNode::DeleteChildren()
{
    m_owner->BeginUpdate();
    while (!m_children.empty())
        m_owner->Delete(m_children.back());
    m_expanded = false;
    m_owner->EndUpdate();
}

// --- TTreeNodes --------------------------------------------------------------
TTreeNodes::~TTreeNodes() { Clear(); }

// The Add and Insert methods all end here. A position beyond the end, such as size_t(-1), is cut
// to the size of the list and so appends. The node is linked in before it is sorted, because
// insertSorted starts by taking it out of the list.
TTreeNode* TTreeNodes::insertAt(TTreeNode* parent, size_t position, const AnsiString& text, void* data)
{
    TTreeNode* node = new TTreeNode(this);
    node->m_parent = parent;
    node->m_text = text;
    node->m_data = data;
    std::vector<TTreeNode*>& s = parent ? parent->m_children : m_roots;
    s.insert(s.begin() + std::ptrdiff_t(std::min(position, s.size())), node);
    ++m_count;
    // In a view sorted by text the sort order overrides the position asked for.
    if (m_owner->m_sortType == stText || m_owner->m_sortType == stBoth)
        m_owner->insertSorted(node);
    // Under a closed parent no row is added and the layout stays valid; only a first child alters
    // the picture.
    if (!parent || parent->m_expanded)
        m_owner->structureChanged();
    else if (s.size() == 1)
        m_owner->invalidateNode(parent);  // its button appears
    return node;
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const AnsiString& text) { return AddObject(sibling, text, nullptr); }

// The sibling only names the parent: the new node goes to the end of that list, not next to the
// sibling.
TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, const AnsiString& text, void* data)
{
    TTreeNode* parent = sibling ? sibling->m_parent : nullptr;
    return insertAt(parent, size_t(-1), text, data);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const AnsiString& text) { return AddChildObject(parent, text, nullptr); }

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const AnsiString& text, void* data)
{
    return insertAt(parent, size_t(-1), text, data);
}

TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, const AnsiString& text) { return InsertObject(sibling, text, nullptr); }

// The new node takes the sibling's index and pushes the sibling down by one. Without a sibling it
// goes to the end of the top level.
TTreeNode* TTreeNodes::InsertObject(TTreeNode* sibling, const AnsiString& text, void* data)
{
    if (!sibling)
        return insertAt(nullptr, size_t(-1), text, data);
    return insertAt(sibling->m_parent, size_t(sibling->GetIndex()), text, data);
}

void TTreeNodes::deleteTree(TTreeNode* node)
{
    // Children go first, each told once; then the node itself.
    while (!node->m_children.empty()) {
        // The child leaves the list only after its whole subtree is gone, so m_children still
        // holds it while its OnDeletion runs.
        TTreeNode* child = node->m_children.back();
        deleteTree(child);
        node->m_children.pop_back();
    }
    // The view lets go of the node and fires OnDeletion while the node can still be read.
    m_owner->nodeDeleting(node);
    --m_count;
    delete node;
}

// Null and nodes of another tree are ignored. Whatever depends on the node's place, such as its
// visibility, siblings and parent, is read before deleteTree frees it.
void TTreeNodes::Delete(TTreeNode* node)
{
    if (!node || node->m_owner != this)
        return;
    TCustomTreeView* view = m_owner;
    const bool shown = node->IsVisible();
    // A selection inside the deleted part moves to the next sibling, else
    // the previous one, else the parent.
    bool selectedInside = false;
    for (TTreeNode* n = view->m_selected; n; n = n->m_parent)
        if (n == node)
            selectedInside = true;
    TTreeNode* successor = nullptr;
    if (selectedInside && !view->m_destroying) {
        successor = node->getNextSibling();
        if (!successor)
            successor = node->getPrevSibling();
        if (!successor)
            successor = node->m_parent;
    }
    std::vector<TTreeNode*>& s = siblingsOf(node);
    // The node is unlinked here because deleteTree takes children out of their lists, but not the
    // node it was first called with.
    s.erase(std::find(s.begin(), s.end(), node));
    TTreeNode* parent = node->m_parent;
    deleteTree(node);
    // If the empty parent stayed open, a child added later would show at once, without an
    // OnExpanding call.
    if (parent && parent->m_children.empty())
        parent->m_expanded = false;
    if (selectedInside && successor)
        view->SetSelected(successor);
    if (shown)
        view->structureChanged();
    else if (parent)
        view->invalidateNode(parent);
}

// Selection, drop target and edit are dropped up front, so no successor is looked for and OnChange
// is not fired; OnDeletion still comes for each node. Inside the update structureChanged only
// marks the layout, and EndUpdate refreshes once.
void TTreeNodes::Clear()
{
    if (m_roots.empty())
        return;
    BeginUpdate();
    m_owner->cancelEdit();
    m_owner->m_selected = nullptr;
    m_owner->m_dropTarget = nullptr;
    while (!m_roots.empty()) {
        TTreeNode* n = m_roots.back();
        deleteTree(n);
        m_roots.pop_back();
    }
    m_owner->m_topRow = 0;
    m_owner->structureChanged();
    EndUpdate();
}

void TTreeNodes::BeginUpdate() { ++m_updateCount; }

// Calls nest: only the outermost one refreshes, and a surplus call is ignored. The layout is
// marked out of date because changes made meanwhile skipped their own refresh.
void TTreeNodes::EndUpdate()
{
    if (m_updateCount > 0 && --m_updateCount == 0 && !m_owner->m_destroying) {
        m_owner->m_layoutDirty = true;
        m_owner->updateScrollBar();
        m_owner->placeEditor();
        m_owner->Invalidate();
    }
}

// --- TCustomTreeView ---------------------------------------------------------
TCustomTreeView::TCustomTreeView(TComponent* owner) : TCustomControl(owner), m_items(new TTreeNodes(this))
{
    m_controlStyle >> csClickEvents;
    m_controlStyle << csDoubleClicks;
    SetTabStop(true);
    SetColor(clWindow);
    // The bars are made only below, and a size change through BoundsChanged would already use both
    // of them in updateScrollBar.
    setBoundsFields(0, 0, 121, 97);
    m_vertBar = new TScrollBar(this);
    m_vertBar->SetKind(sbVertical);
    m_vertBar->SetTabStop(false);
    m_vertBar->SetVisible(false);
    m_vertBar->SetParent(this);
    // Connected last, so that setting up this bar cannot reach barMoved, which by way of
    // clientHeight needs the horizontal bar as well.
    m_vertBar->OnChange = TNotifyEvent(this, &TCustomTreeView::barMoved);
    m_horzBar = new TScrollBar(this);
    m_horzBar->SetKind(sbHorizontal);
    m_horzBar->SetTabStop(false);
    m_horzBar->SetVisible(false);
    m_horzBar->SetParent(this);
    m_horzBar->OnChange = TNotifyEvent(this, &TCustomTreeView::horzBarMoved);
}

// The order matters. The bars are disconnected and m_destroying is set first, so that
// structureChanged and invalidateNode stop short from here on. The nodes go while the view is
// still whole, because nodeDeleting and OnDeletion work on it.
TCustomTreeView::~TCustomTreeView()
{
    m_vertBar->OnChange = TNotifyEvent();
    m_horzBar->OnChange = TNotifyEvent();
    m_destroying = true;
    // The field is a child freed with the view: its edit ends unheard.
    m_editNode = m_editClickNode = nullptr;
    if (m_editor)
        m_editor->Drop();
    m_items->Clear();
    delete m_items;
    // Takes back the free notification if a list is set. The structureChanged call inside returns
    // on m_destroying before it would touch the freed m_items.
    SetImages(nullptr);
    SetStateImages(nullptr);
    if (m_measureDC)
        DeleteDC(m_measureDC);
}

// The row height and the cached text widths depend on the font. Hidden nodes are reset as well,
// since they keep a width from the time they were shown.
void TCustomTreeView::FontChanged()
{
    m_rowHeight = 0;
    for (TTreeNode* n = m_items->GetFirstNode(); n; n = n->GetNext())
        n->m_textWidth = -1;
    structureChanged();
}

// Selecting the same node again only scrolls to it and fires no events. Otherwise OnChanging may
// refuse the change, and OnChange comes last, when m_selected and the scroll position are settled.
// Null clears the selection.
void TCustomTreeView::SetSelected(TTreeNode* node)
{
    if (node == m_selected) {
        if (node)
            node->MakeVisible();
        return;
    }
    if (!CanChange(node))
        return;
    TTreeNode* old = m_selected;
    m_selected = node;
    if (old)
        invalidateNode(old);
    if (node) {
        node->MakeVisible();
        invalidateNode(node);
    }
    Change(node);
}

void TCustomTreeView::SetDropTarget(TTreeNode* node)
{
    if (node == m_dropTarget)
        return;
    if (m_dropTarget)
        invalidateNode(m_dropTarget);
    m_dropTarget = node;
    if (node)
        invalidateNode(node);
}

TTreeNode* TCustomTreeView::GetTopItem()
{
    layoutNeeded();
    return m_topRow < int(m_rows.size()) ? m_rows[size_t(m_topRow)] : nullptr;
}

// scrollTo limits the row, so a node near the end may stay below the top: with 20 rows and 6
// visible ones, asking for row 18 stops at 14.
void TCustomTreeView::SetTopItem(TTreeNode* node)
{
    if (!node)
        return;
    const int row = rowOf(node);
    if (row >= 0)
        scrollTo(row);
}

void TCustomTreeView::SetImages(TImageList* images)
{
    if (images == m_images)
        return;
    // One list may serve for both kinds of pictures; the notification must then stay for the other
    // one.
    if (m_images && m_images != m_stateImages)
        m_images->RemoveFreeNotification(this);
    m_images = images;
    if (images)
        images->FreeNotification(this);
    m_rowHeight = 0;
    structureChanged();
}

void TCustomTreeView::SetStateImages(TImageList* images)
{
    if (images == m_stateImages)
        return;
    if (m_stateImages && m_stateImages != m_images)
        m_stateImages->RemoveFreeNotification(this);
    m_stateImages = images;
    if (images)
        images->FreeNotification(this);
    m_rowHeight = 0;
    structureChanged();
}

void TCustomTreeView::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    if (operation != opRemove)
        return;
    // The two fields are tested separately, since the same list may be in both. The row height is
    // measured again because the list may have been what set it.
    if (component == m_images) {
        m_images = nullptr;
        m_rowHeight = 0;
        structureChanged();
    }
    if (component == m_stateImages) {
        m_stateImages = nullptr;
        m_rowHeight = 0;
        structureChanged();
    }
}

// Root lines add a column at the left, which shifts the labels and so changes the content width; a
// repaint alone would not do.
void TCustomTreeView::SetShowRoot(bool v)
{
    if (v != m_showRoot) {
        m_showRoot = v;
        structureChanged();
    }
}

void TCustomTreeView::SetShowLines(bool v)
{
    if (v != m_showLines) {
        m_showLines = v;
        Invalidate();
    }
}

void TCustomTreeView::SetShowButtons(bool v)
{
    if (v != m_showButtons) {
        m_showButtons = v;
        Invalidate();
    }
}

void TCustomTreeView::SetHideSelection(bool v)
{
    if (v != m_hideSelection) {
        m_hideSelection = v;
        if (m_selected)
            invalidateNode(m_selected);
    }
}

// Switching to a sort by text sorts the nodes already there. Other values leave the present order
// alone and matter only for later inserts.
void TCustomTreeView::SetSortType(TSortType v)
{
    if (v == m_sortType)
        return;
    m_sortType = v;
    if (v == stText || v == stBoth)
        AlphaSort(true);
}

// Negative values become 0. With 0 the button column has no width, and paintRow then draws neither
// lines nor buttons.
void TCustomTreeView::SetIndent(int v)
{
    v = std::max(0, v);
    if (v != m_indent) {
        m_indent = v;
        structureChanged();
    }
}

bool TCustomTreeView::AlphaSort(bool recurse)
{
    sortSiblings(m_items->m_roots, nullptr, 0, recurse);
    return true;
}

bool TCustomTreeView::CustomSort(TTreeNode::TTVCompare compare, long data, bool recurse)
{
    sortSiblings(m_items->m_roots, compare, data, recurse);
    return true;
}

// A handler replaces the comparison by text completely. If it leaves result alone, the nodes count
// as equal.
int TCustomTreeView::compareNodes(TTreeNode* a, TTreeNode* b)
{
    if (OnCompare) {
        int result = 0;
        OnCompare(this, a, b, 0, result);
        return result;
    }
    return compareText(a->m_text, b->m_text);
}

// A given compare function gets data passed through; a null one means compareNodes. The sort is
// stable, so equal nodes keep their relative order. With recurse the same rule is applied at every
// level below, under closed nodes too.
void TCustomTreeView::sortSiblings(std::vector<TTreeNode*>& nodes, TTreeNode::TTVCompare compare, long data, bool recurse)
{
    if (compare)
        std::stable_sort(nodes.begin(), nodes.end(),
                         [&](TTreeNode* a, TTreeNode* b) { return compare(a, b, data) < 0; });
    else
        std::stable_sort(nodes.begin(), nodes.end(), [&](TTreeNode* a, TTreeNode* b) { return compareNodes(a, b) < 0; });
    if (recurse)
        for (TTreeNode* n : nodes)
            sortSiblings(n->m_children, compare, data, true);
    structureChanged();
}

// Expects the other siblings to be in order already, as the binary search depends on it.
// upper_bound puts the node behind its equals, so equal nodes stay in the order in which they were
// added.
void TCustomTreeView::insertSorted(TTreeNode* node)
{
    std::vector<TTreeNode*>& s = m_items->siblingsOf(node);
    s.erase(std::find(s.begin(), s.end(), node));
    auto at = std::upper_bound(s.begin(), s.end(), node,
                               [&](TTreeNode* a, TTreeNode* b) { return compareNodes(a, b) < 0; });
    s.insert(at, node);
}

// The top level is visited by index because OnExpanding handlers may add nodes to it. The update
// leaves one layout and one repaint for the end.
void TCustomTreeView::FullExpand()
{
    m_items->BeginUpdate();
    for (size_t i = 0; i < m_items->m_roots.size(); ++i)
        m_items->m_roots[i]->Expand(true);
    m_items->EndUpdate();
}

void TCustomTreeView::FullCollapse()
{
    m_items->BeginUpdate();
    for (TTreeNode* n : m_items->m_roots)
        n->Collapse(true);
    m_items->EndUpdate();
}

// allow starts as true, so a view without a handler, or a handler that leaves it alone, permits
// the step. CanCollapse and CanChange follow the same rule.
bool TCustomTreeView::CanExpand(TTreeNode* node)
{
    bool allow = true;
    if (OnExpanding)
        OnExpanding(this, node, allow);
    return allow;
}

void TCustomTreeView::Expand(TTreeNode* node)
{
    if (OnExpanded)
        OnExpanded(this, node);
}

bool TCustomTreeView::CanCollapse(TTreeNode* node)
{
    bool allow = true;
    if (OnCollapsing)
        OnCollapsing(this, node, allow);
    return allow;
}

void TCustomTreeView::Collapse(TTreeNode* node)
{
    if (OnCollapsed)
        OnCollapsed(this, node);
}

bool TCustomTreeView::CanChange(TTreeNode* node)
{
    bool allow = true;
    if (OnChanging)
        OnChanging(this, node, allow);
    return allow;
}

void TCustomTreeView::Change(TTreeNode* node)
{
    if (OnChange)
        OnChange(this, node);
}

void TCustomTreeView::Delete(TTreeNode* node)
{
    if (OnDeletion)
        OnDeletion(this, node);
}

// Runs for each node of a deleted subtree. The view's pointers are cleared before OnDeletion, so
// the handler no longer finds the node as selected, edited or drop target. startEdit relies on
// m_editClickNode becoming null here.
void TCustomTreeView::nodeDeleting(TTreeNode* node)
{
    if (node == m_editNode)
        cancelEdit();
    if (node == m_editClickNode)
        m_editClickNode = nullptr;
    if (node == m_selected)
        m_selected = nullptr;
    if (node == m_dropTarget)
        m_dropTarget = nullptr;
    Delete(node);
}

// --- layout ------------------------------------------------------------------
void TCustomTreeView::structureChanged()
{
    m_layoutDirty = true;
    // m_destroying must be tested first, since the destructor frees m_items before its last calls
    // get here. In an update the mark above is enough, because EndUpdate does the rest.
    if (m_destroying || m_items->Updating())
        return;
    updateScrollBar();
    placeEditor();
    Invalidate();
}

// Rebuilds m_rows, the nodes that take up a row, from top to bottom. Code that reads m_rows calls
// this first, so several changes in succession cost only one rebuild.
void TCustomTreeView::layoutNeeded()
{
    if (!m_layoutDirty)
        return;
    m_layoutDirty = false;
    m_rows.clear();
    // With A open and holding B and C, and D after A, the rows are A, B, C, D: after C the walk
    // climbs to A, whose next sibling is D. When no ancestor has one, n becomes null and the walk
    // ends.
    for (TTreeNode* n = m_items->GetFirstNode(); n;) {
        m_rows.push_back(n);
        if (n->m_expanded && !n->m_children.empty()) {
            n = n->m_children.front();
            continue;
        }
        // Up to the next sibling of this node or of a parent.
        while (n && !n->getNextSibling())
            n = n->m_parent;
        if (n)
            n = n->getNextSibling();
    }
    // Fewer rows may leave the top row too far down: with 8 rows and 6 visible ones, a top row of
    // 5 becomes 2.
    m_topRow = std::clamp(m_topRow, 0, std::max(0, int(m_rows.size()) - VisibleRowCount()));
}

// A stored 0 means not measured yet. The tallest of text and pictures decides: a font height of 13
// gives 15, and pictures 16 high raise that to 16. The result is at least 1, because callers
// divide by it.
int TCustomTreeView::GetRowHeight()
{
    if (m_rowHeight == 0) {
        HDC dc = CreateCompatibleDC(0);
        HGDIOBJ old = SelectObject(dc, GetFont()->GetHandle());
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        DeleteDC(dc);
        int h = tm.tmHeight + 2;
        if (m_images)
            h = std::max(h, m_images->GetHeight());
        if (m_stateImages)
            h = std::max(h, m_stateImages->GetHeight());
        m_rowHeight = std::max(1, h);
    }
    return m_rowHeight;
}

// Counts whole rows only: a height of 97 with rows of 16 gives 6, and the seventh, cut off at the
// bottom, is left out.
int TCustomTreeView::VisibleRowCount() { return std::max(0, clientHeight() / GetRowHeight()); }

// Depends on whether the bar is visible at this moment, so updateScrollBar must settle that before
// it uses the result.
int TCustomTreeView::clientWidth() const
{
    return std::max(0, GetWidth() - (m_vertBar->GetVisible() ? kBarWidth : 0));
}

int TCustomTreeView::clientHeight() const
{
    return std::max(0, GetHeight() - (m_horzBar->GetVisible() ? kBarWidth : 0));
}

// The label edges come from rowParts, which subtracts m_scrollX. With the offset at 0 for the time
// of the loop they count from the left edge of the content, whatever the scroll position.
int TCustomTreeView::contentWidth()
{
    layoutNeeded();
    const int saved = m_scrollX;
    m_scrollX = 0;
    int right = 0;
    RowParts parts;
    for (TTreeNode* node : m_rows)
        if (rowParts(node, parts))
            right = std::max(right, int(parts.label.Right));
    m_scrollX = saved;
    return right;
}

// The result is -1 for null and for a node under a closed parent. The search goes through m_rows,
// so a call costs time in proportion to the number of rows.
int TCustomTreeView::rowOf(const TTreeNode* node)
{
    if (!node || !node->IsVisible())
        return -1;
    layoutNeeded();
    auto it = std::find(m_rows.begin(), m_rows.end(), node);
    return it == m_rows.end() ? -1 : int(it - m_rows.begin());
}

// m_textWidth holds the bare width of the text, with -1 for unknown; the padding of both sides is
// added on each call. A text 40 pixels wide gives 44.
int TCustomTreeView::labelWidth(const TTreeNode* node)
{
    if (node->m_textWidth < 0) {
        // Measured on a memory DC: the window may not exist yet.
        if (!m_measureDC)
            m_measureDC = CreateCompatibleDC(0);
        HGDIOBJ old = SelectObject(m_measureDC, GetFont()->GetHandle());
        SIZE size{};
        GetTextExtentPoint32A(m_measureDC, node->m_text.c_str(), node->m_text.Length(), &size);
        SelectObject(m_measureDC, old);
        node->m_textWidth = int(size.cx);
    }
    return node->m_textWidth + 2 * kLabelPad;
}

// Lays out the parts from left to right, each starting where the one before ends; drawing, hit
// tests and the editor share the result. With an indent of 19, root lines and no scrolling, a node
// of level 1 has 2 columns: the button from 19 to 38, lineX at 29, and without state pictures a
// 16-pixel icon from 38 to 54, then the label.
bool TCustomTreeView::rowParts(const TTreeNode* node, RowParts& parts)
{
    const int row = rowOf(node);
    if (row < 0)
        return false;
    const int h = GetRowHeight();
    const int top = (row - m_topRow) * h;
    parts.row = TRect(0, top, clientWidth(), top + h);
    // The button column of the node's level; without root lines the top
    // level has none.
    const int columns = node->GetLevel() + (m_showRoot ? 1 : 0);
    int x = columns * m_indent - m_scrollX;
    // A part that is absent gets no width, so that GetHitTestInfoAt passes over it.
    parts.button = columns > 0 ? TRect(x - m_indent, top, x, top + h) : TRect(x, top, x, top + h);
    parts.lineX = x - m_indent / 2;
    parts.state = TRect(x, top, x, top + h);
    if (m_stateImages && node->m_stateIndex >= 0) {
        parts.state.Right = x + m_stateImages->GetWidth();
        x = parts.state.Right;
    }
    parts.icon = TRect(x, top, x, top + h);
    // Every node keeps room for an icon once there is an image list, even if its own index is
    // negative. Room for a state picture is kept only for nodes that have one.
    if (m_images) {
        const int iy = top + (h - m_images->GetHeight()) / 2;
        parts.icon = TRect(x, iy, x + m_images->GetWidth(), iy + m_images->GetHeight());
        x = parts.icon.Right;
    }
    parts.label = TRect(x, top, x + labelWidth(node), top + h);
    return true;
}

TRect TCustomTreeView::GetIconRect(TTreeNode* node)
{
    RowParts parts;
    if (!m_images || !rowParts(node, parts))
        return TRect(0, 0, 0, 0);
    return parts.icon;
}

// Any x from 0 up counts, also beside the label; GetHitTestInfoAt tells the parts apart. A
// negative y needs its own test, since -5 / 16 is 0 and would give the top row.
TTreeNode* TCustomTreeView::GetNodeAt(int x, int y)
{
    layoutNeeded();
    if (y < 0 || x < 0)
        return nullptr;
    const int row = m_topRow + y / GetRowHeight();
    return row < int(m_rows.size()) ? m_rows[size_t(row)] : nullptr;
}

// Outside the client area a sideways and a vertical result may come together, such as htToLeft
// with htAbove. Inside it exactly one value is returned.
THitTests TCustomTreeView::GetHitTestInfoAt(int x, int y)
{
    THitTests result;
    if (x < 0)
        result << htToLeft;
    else if (x >= clientWidth())
        result << htToRight;
    if (y < 0)
        result << htAbove;
    else if (y >= clientHeight())
        result << htBelow;
    if (!result.Empty())
        return result;
    TTreeNode* node = GetNodeAt(x, y);
    RowParts parts;
    if (!node || !rowParts(node, parts))
        return result << htNowhere;
    // The parts border on one another, so the first right edge beyond x decides which one was hit.
    if (x < parts.button.Left)
        result << htOnIndent;
    else if (x < parts.button.Right)
        result << (m_showButtons && node->GetHasChildren() ? htOnButton : htOnIndent);
    else if (x < parts.state.Right)
        result << htOnStateIcon;
    else if (x < parts.icon.Right)
        result << htOnIcon;
    else if (x < parts.label.Right)
        result << htOnLabel;
    else
        result << htOnRight;
    return result;
}

// With the layout out of date the row positions no longer hold, and the refresh that follows such
// a mark repaints the whole view anyway.
void TCustomTreeView::invalidateNode(const TTreeNode* node)
{
    if (m_destroying || m_items->Updating() || !HandleAllocated() || m_layoutDirty)
        return;
    node->m_textWidth = -1;
    RowParts parts;
    if (!rowParts(node, parts))
        return;
    const RECT r = {parts.row.Left, parts.row.Top, parts.row.Right, parts.row.Bottom};
    // No erasing is asked for, because paintRow fills the entire row itself.
    InvalidateRect(GetHandle(), &r, FALSE);
}

void TCustomTreeView::updateScrollBar()
{
    if (m_destroying)
        return;
    layoutNeeded();
    const int total = int(m_rows.size());
    const int totalWidth = contentWidth();
    // Each bar takes room from the other's page.
    bool horz = false, vert = false;
    // The second pass sees the room taken by the horizontal bar. In a view of 121 by 97 with 6
    // rows of 16 and content 130 wide, the first pass finds the rows fitting and the width not;
    // the second has 81 pixels of height, room for 5 rows, and so needs both bars.
    for (int pass = 0; pass < 2; ++pass) {
        const int rows = std::max(0, (GetHeight() - (horz ? kBarWidth : 0)) / GetRowHeight());
        vert = total > rows && rows > 0;
        const int pageW = GetWidth() - (vert ? kBarWidth : 0);
        horz = totalWidth > pageW && pageW > 0;
    }
    // Visibility goes first, because VisibleRowCount and clientHeight read it. The same holds for
    // the vertical bar and the clientWidth call below.
    m_horzBar->SetVisible(horz);
    const int rows = VisibleRowCount();
    const bool show = vert;
    m_vertBar->SetBounds(GetWidth() - kBarWidth, 0, kBarWidth, clientHeight());
    m_vertBar->SetPageSize(std::max(1, rows));
    m_vertBar->SetLargeChange(std::max(1, rows - 1));
    // The range runs to the last row, not to the last possible top row: 20 rows with 5 visible
    // give 0 to 19 with a page of 5, while scrollTo stops at 15.
    m_vertBar->SetParams(m_topRow, 0, show ? total - 1 : 0);
    m_vertBar->SetVisible(show);

    const int pageW = clientWidth();
    m_horzBar->SetBounds(0, GetHeight() - kBarWidth, pageW, kBarWidth);
    m_horzBar->SetPageSize(std::max(1, pageW));
    m_horzBar->SetSmallChange(m_indent);
    m_horzBar->SetLargeChange(std::max(1, pageW - m_indent));
    const int maxX = horz ? totalWidth - pageW : 0;
    // Narrower content or a wider view pulls the offset back: content of 130 in a page of 105
    // allows 25 at most.
    if (m_scrollX > maxX)
        m_scrollX = std::max(0, maxX);
    m_horzBar->SetParams(m_scrollX, 0, horz ? totalWidth - 1 : 0);
}

void TCustomTreeView::scrollTo(int topRow)
{
    layoutNeeded();
    topRow = std::clamp(topRow, 0, std::max(0, int(m_rows.size()) - VisibleRowCount()));
    if (topRow == m_topRow)
        return;
    // Going from row 2 to row 5 with rows of 16 gives -48, which moves the picture up.
    const int dy = (m_topRow - topRow) * GetRowHeight();
    m_topRow = topRow;
    // m_topRow is already set, so if this leads to barMoved, the nested scrollTo finds nothing to
    // change and returns.
    if (m_vertBar->GetPosition() != topRow)
        m_vertBar->SetPosition(topRow);
    if (m_items->Updating() || !HandleAllocated())
        return;
    // The rows still in view move; only the uncovered strip repaints.
    const RECT area = {0, 0, clientWidth(), clientHeight()};
    ScrollWindowEx(GetHandle(), 0, dy, &area, &area, 0, nullptr, SW_INVALIDATE);
    placeEditor();
}

// Works like scrollTo, but in pixels. Here too the field is set before the bar, so that a nested
// call from horzBarMoved ends at once.
void TCustomTreeView::scrollToX(int x)
{
    x = std::clamp(x, 0, std::max(0, contentWidth() - clientWidth()));
    if (x == m_scrollX)
        return;
    const int dx = m_scrollX - x;
    m_scrollX = x;
    if (m_horzBar->GetPosition() != x)
        m_horzBar->SetPosition(x);
    if (m_items->Updating() || !HandleAllocated())
        return;
    const RECT area = {0, 0, clientWidth(), clientHeight()};
    ScrollWindowEx(GetHandle(), dx, 0, &area, &area, 0, nullptr, SW_INVALIDATE);
    placeEditor();
}

void TCustomTreeView::horzBarMoved(TObject*) { scrollToX(m_horzBar->GetPosition()); }

void TCustomTreeView::barMoved(TObject*) { scrollTo(m_vertBar->GetPosition()); }

// The rows stay the same, but a new height changes how many fit, and layoutNeeded limits m_topRow
// only when the layout is marked out of date.
void TCustomTreeView::BoundsChanged(bool moved, bool sized)
{
    TCustomControl::BoundsChanged(moved, sized);
    if (sized) {
        m_layoutDirty = true;
        updateScrollBar();
        Invalidate();
    }
}

// --- drawing -----------------------------------------------------------------
void TCustomTreeView::paintRow(TCanvas* c, TTreeNode* node, const RowParts& p)
{
    // The whole row is filled first, so that nothing of an earlier label, line or highlight
    // remains.
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(GetColor());
    c->FillRect(p.row);
    const int midY = (p.row.Top + p.row.Bottom) / 2;
    const bool hasButton = p.button.Width() > 0;
    if (m_showLines && hasButton) {
        // A stub from the button column to the item, and the line down to
        // the next sibling; parents' columns continue where they have more.
        c->GetBrush()->SetColor(clBtnShadow);
        // With a button the stub begins at the right edge of its box, otherwise on the vertical
        // line itself.
        const int stubLeft = node->GetHasChildren() && m_showButtons ? p.lineX + 5 : p.lineX;
        c->FillRect(TRect(stubLeft, midY, p.button.Right, midY + 1));
        // Nothing lies above the very first node, so its line begins at mid-height. The line of a
        // last sibling ends there.
        const bool first = !node->m_parent && node->GetIndex() == 0;
        const int top = first ? midY : p.row.Top;
        const int bottom = node->getNextSibling() ? p.row.Bottom : midY;
        if (!(node->GetHasChildren() && m_showButtons))
            c->FillRect(TRect(p.lineX, top, p.lineX + 1, bottom));
        else {
            // The line is split around the button box, which reaches from midY - 4 up to, but not
            // including, midY + 5.
            if (top < midY - 4)
                c->FillRect(TRect(p.lineX, top, p.lineX + 1, midY - 4));
            if (bottom > midY + 5)
                c->FillRect(TRect(p.lineX, midY + 5, p.lineX + 1, bottom));
        }
        // Each step goes up one ancestor and one indent to the left. With lineX at 29 and an
        // indent of 19 the parent's line is at 10, and it is drawn only if that parent has a
        // further sibling below.
        int x = p.lineX - m_indent;
        for (TTreeNode* a = node->m_parent; a && x >= 0; a = a->m_parent, x -= m_indent)
            if (a->getNextSibling() && (a->m_parent || m_showRoot))
                c->FillRect(TRect(x, p.row.Top, x + 1, p.row.Bottom));
    }
    if (m_showButtons && hasButton && node->GetHasChildren()) {
        // A box of 9 by 9 pixels around lineX and midY. The horizontal stroke is 5 pixels long,
        // and a closed node gets a vertical one of the same length, which turns the minus into a
        // plus.
        const TRect box(p.lineX - 4, midY - 4, p.lineX + 5, midY + 5);
        c->GetBrush()->SetColor(clBtnShadow);
        c->FrameRect(box);
        c->GetBrush()->SetColor(GetColor());
        c->FillRect(TRect(box.Left + 1, box.Top + 1, box.Right - 1, box.Bottom - 1));
        c->GetBrush()->SetColor(clWindowText);
        c->FillRect(TRect(box.Left + 2, midY, box.Right - 2, midY + 1));
        if (!node->m_expanded)
            c->FillRect(TRect(p.lineX, box.Top + 2, p.lineX + 1, box.Bottom - 2));
    }
    if (m_stateImages && node->m_stateIndex >= 0)
        m_stateImages->Draw(c, p.state.Left, p.row.Top + (p.row.Height() - m_stateImages->GetHeight()) / 2,
                            node->m_stateIndex);
    const bool focused = Focused();
    // A drop target takes the highlight away from the selection, so that only one node has it.
    // Hiding the selection without focus does not affect the drop target.
    const bool highlighted = node == m_dropTarget || (node == m_selected && !m_dropTarget);
    const bool showSelection = highlighted && (focused || !m_hideSelection || node == m_dropTarget);
    if (m_images) {
        const int index = node == m_selected && node->m_selectedIndex >= 0 ? node->m_selectedIndex : node->m_imageIndex;
        if (index >= 0)
            m_images->Draw(c, p.icon.Left, p.icon.Top, index);
    }
    TColor back = GetColor(), text = GetFont()->GetColor();
    if (showSelection) {
        back = focused || node == m_dropTarget ? clHighlight : clBtnFace;
        text = focused || node == m_dropTarget ? clHighlightText : clWindowText;
    }
    c->GetBrush()->SetColor(back);
    c->FillRect(p.label);
    c->GetFont()->SetColor(text);
    // The label's background is painted already, and the clear brush lets the text go on top of
    // it.
    c->GetBrush()->SetStyle(bsClear);
    c->TextOut(p.label.Left + kLabelPad, p.label.Top + (p.label.Height() - c->TextHeight(node->m_text)) / 2,
               node->m_text);
    if (focused && node == m_selected)
        c->DrawFocusRect(p.label);
}

void TCustomTreeView::Paint()
{
    layoutNeeded();
    TCanvas* c = GetCanvas();
    c->SetFont(GetFont());
    const int h = GetRowHeight();
    const int width = clientWidth(), height = clientHeight();
    RECT clip = {0, 0, width, height};
    GetClipBox(c->GetHandle(), &clip);
    // Only rows touched by the clip are drawn, with the lower end rounded up. With top row 3, rows
    // of 16 and a clip from 20 to 50, first is 4 and last is 7, so rows 4 to 6 are drawn.
    const int first = m_topRow + std::max(0, int(clip.top) / h);
    const int last = std::min(int(m_rows.size()), m_topRow + (int(clip.bottom) + h - 1) / h);
    RowParts parts;
    for (int row = first; row < last; ++row) {
        TTreeNode* node = m_rows[size_t(row)];
        if (rowParts(node, parts))
            paintRow(c, node, parts);
    }
    // The space below the last row.
    const int bottom = std::max(0, (last - m_topRow) * h);
    // If the clip ended the loop early, this strip begins at or below the clip's lower edge and
    // nothing of it shows.
    if (bottom < height) {
        c->GetBrush()->SetStyle(bsSolid);
        c->GetBrush()->SetColor(GetColor());
        c->FillRect(TRect(0, bottom, width, height));
    }
}

// --- input -------------------------------------------------------------------
void TCustomTreeView::Dispatch(TMessage& m)
{
    // Asks for the arrow keys and characters, which a dialog's keyboard handling would otherwise
    // use for moving between controls.
    if (m.Msg == WM_GETDLGCODE) {
        m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    }
    TCustomControl::Dispatch(m);
}

void TCustomTreeView::WndProc(TMessage& m)
{
    if (m.Msg == WM_LBUTTONDOWN && GetDragMode() == dmAutomatic && !Dragging()) {
        // The press selects first, so that a drag carries the node it
        // started on; a press beside the nodes has nothing to drag.
        const int x = short(m.LParam & 0xFFFF), y = short((m.LParam >> 16) & 0xFFFF);
        // Taken before Dispatch, because the press can open a node or scroll and so bring another
        // row under the pointer.
        const THitTests hit = GetHitTestInfoAt(x, y);
        const bool onNode = hit.Contains(htOnIcon) || hit.Contains(htOnLabel) || hit.Contains(htOnStateIcon);
        Dispatch(m);
        if (!onNode)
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

void TCustomTreeView::DragOver(TObject* source, int x, int y, TDragState state, bool& accept)
{
    // The target follows the pointer before the inherited call, and leaving the view clears it.
    SetDropTarget(state == dsDragLeave ? nullptr : GetNodeAt(x, y));
    TCustomControl::DragOver(source, x, y, state, accept);
}

void TCustomTreeView::DragDrop(TObject* source, int x, int y)
{
    // The target stays set during the inherited call and is cleared once that returns.
    SetDropTarget(GetNodeAt(x, y));
    TCustomControl::DragDrop(source, x, y);
    SetDropTarget(nullptr);
}

// Focus and selection are noted before the press changes them, since a slow click counts only if
// the view had the focus and the node was selected beforehand. A press also calls off an edit
// still waiting for its timer.
void TCustomTreeView::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (m_editTimer)
        m_editTimer->SetEnabled(false);
    m_editClickNode = nullptr;
    const bool hadFocus = Focused();
    TTreeNode* selectedBefore = m_selected;
    if (CanFocus() && !Focused())
        SetFocus();
    const THitTests hit = GetHitTestInfoAt(x, y);
    TTreeNode* node = GetNodeAt(x, y);
    if (node && button == mbLeft) {
        if (hit.Contains(htOnButton)) {
            node->SetExpanded(!node->m_expanded);
        } else if (hit.Contains(htOnIcon) || hit.Contains(htOnLabel) || hit.Contains(htOnStateIcon)) {
            SetSelected(node);
            // A second, slow click on the selected node's label edits it,
            // unless a double click follows.
            if (hit.Contains(htOnLabel) && hadFocus && !m_readOnly && node == selectedBefore && m_selected == node &&
                !shift.Contains(ssDouble)) {
                if (!m_editTimer) {
                    m_editTimer = new TTimer(this);
                    m_editTimer->SetEnabled(false);
                    m_editTimer->SetOnTimer(TNotifyEvent(this, &TCustomTreeView::editTimerTick));
                }
                // The edit waits for the double-click time, so that the second press of a double
                // click still arrives before it and stops the timer.
                m_editTimer->SetInterval(GetDoubleClickTime());
                m_editClickNode = node;
                m_editTimer->SetEnabled(true);
            }
            // A double click switches the node between open and closed. With m_autoExpand the
            // argument is true in either case, so the press opens a closed node and leaves an open
            // one as it is.
            if (shift.Contains(ssDouble) || (m_autoExpand && node == m_selected))
                node->SetExpanded(!node->m_expanded || m_autoExpand);
        }
    } else if (node && button == mbRight && m_rightClickSelect &&
               (hit.Contains(htOnIcon) || hit.Contains(htOnLabel) || hit.Contains(htOnStateIcon))) {
        SetSelected(node);
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomTreeView::DblClick()
{
    if (m_editTimer)
        m_editTimer->SetEnabled(false);
    TCustomControl::DblClick();
}

// The timer is stopped at its first tick, except during a drag, when it goes on and asks again.
// The selection and focus may have changed while it ran, so both are checked before the edit
// starts.
void TCustomTreeView::editTimerTick(TObject*)
{
    if (Dragging())
        return;  // asked again once the pointer is let go
    m_editTimer->SetEnabled(false);
    TTreeNode* node = m_editClickNode;
    m_editClickNode = nullptr;
    if (node && node == m_selected && Focused())
        startEdit(node);
}

// --- label editing -----------------------------------------------------------
bool TCustomTreeView::IsEditing() const { return m_editNode && m_editor && m_editor->Editing(); }

TEdit* TCustomTreeView::GetEditControl() const { return IsEditing() ? m_editor : nullptr; }

bool TCustomTreeView::startEdit(TTreeNode* node)
{
    // m_inEditDone refuses an edit begun from an OnEdited handler, because the edit before it is
    // not wound up yet.
    if (m_readOnly || m_inEditDone || !node || node->m_owner != m_items || !CanFocus())
        return false;
    if (IsEditing()) {
        if (m_editNode == node)
            return true;
        m_editor->Finish(true);
    }
    bool allow = true;
    // The handler may delete the node: it is followed like the edited one.
    m_editClickNode = node;
    if (OnEditing)
        OnEditing(this, node, allow);
    // If the handler deleted the node, nodeDeleting has set m_editClickNode to null. Only the
    // pointers are compared, so the freed node is not read.
    if (!allow || m_editClickNode != node || !CanFocus()) {
        m_editClickNode = nullptr;
        return false;
    }
    m_editClickNode = nullptr;
    node->MakeVisible();
    if (!m_editor)
        m_editor = new TLabelEditor(this);
    m_editNode = node;
    // Started with an empty rectangle, because placeEditor works only once IsEditing is true; it
    // then sets the real bounds.
    m_editor->Start(TRect(0, 0, 0, 0), node->m_text, [this](bool accepted) { editDone(accepted); });
    placeEditor();
    return true;
}

void TCustomTreeView::placeEditor()
{
    if (!IsEditing())
        return;
    RowParts p;
    if (!m_editNode->IsVisible() || !rowParts(m_editNode, p)) {
        // Hidden under a collapsed parent.
        cancelEdit();
        return;
    }
    // Room for the text and the field's border.
    const int h = p.label.Height() + 4;
    // The field is 24 wider than the label and at least 60, but is cut at the right edge of the
    // view, down to 20. A label 50 wide at Left 40 in a client width of 121 gives 74; at Left 90
    // it gives 31.
    const int width = std::min(std::max(p.label.Width() + 24, 60), std::max(20, clientWidth() - int(p.label.Left)));
    const int top = (p.label.Top + p.label.Bottom - h) / 2;
    m_editor->SetBounds(p.label.Left, top, width, h);
}

// A cancelled edit, or one whose node was already let go, changes nothing. Otherwise OnEdited runs
// before the node gets its new text, and m_editNode stays set until both are done.
void TCustomTreeView::editDone(bool accepted)
{
    if (!accepted || !m_editNode || m_destroying) {
        m_editNode = nullptr;
        return;
    }
    // m_editNode becomes null when OnEdited deletes the node.
    AnsiString text = m_editor->GetText();
    m_inEditDone = true;
    if (OnEdited) {
        try {
            OnEdited(this, m_editNode, text);
        } catch (...) {
            // The state is reset before the exception goes on; with the flag left true, startEdit
            // would refuse every later edit.
            m_inEditDone = false;
            m_editNode = nullptr;
            throw;
        }
    }
    m_inEditDone = false;
    if (m_editNode)
        m_editNode->SetText(text);
    m_editNode = nullptr;
}

// The node is cleared first, so that a call of editDone from Finish finds none and OnEdited is not
// fired.
void TCustomTreeView::cancelEdit()
{
    m_editNode = nullptr;
    if (m_editor && m_editor->Editing())
        m_editor->Finish(false);
}

bool TCustomTreeView::DoMouseWheel(TShiftState shift, int delta, const TPoint& mousePos)
{
    if (TCustomControl::DoMouseWheel(shift, delta, mousePos))
        return true;
    // A delta of 120 goes 3 rows up and one of -240 goes 6 rows down; scrollTo stops at either
    // end.
    scrollTo(m_topRow - delta / 120 * 3);
    return true;
}

// The inherited call comes first, so a key it sets to 0 matches no case and is left alone. Keys
// handled here are set to 0 at the end, F2 only if an edit starts.
void TCustomTreeView::KeyDown(WORD& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    layoutNeeded();
    if (m_rows.empty())
        return;
    if (key == VK_F2) {
        if (m_selected && startEdit(m_selected))
            key = 0;
        return;
    }
    const int row = m_selected ? rowOf(m_selected) : -1;
    // The row is limited to the list, so Up on the first row stays there. The limits need at least
    // one row, which the test above ensures.
    auto selectRow = [&](int r) { SetSelected(m_rows[size_t(std::clamp(r, 0, int(m_rows.size()) - 1))]); };
    // Without a selected row, row is -1: Down then reaches row 0, and Up is sent there explicitly.
    // Page moves keep one row in common, so with 6 visible rows they go 5 rows.
    switch (key) {
    case VK_UP: selectRow(row < 0 ? 0 : row - 1); break;
    case VK_DOWN: selectRow(row + 1); break;
    case VK_HOME: selectRow(0); break;
    case VK_END: selectRow(int(m_rows.size()) - 1); break;
    case VK_PRIOR: selectRow(row - std::max(1, VisibleRowCount() - 1)); break;
    case VK_NEXT: selectRow(row + std::max(1, VisibleRowCount() - 1)); break;
    // Left closes an open node first and goes to the parent only from a closed one. Right opens a
    // closed node first and then goes to its first child.
    case VK_LEFT:
        if (!m_selected)
            selectRow(0);
        else if (m_selected->m_expanded)
            m_selected->Collapse(false);
        else if (m_selected->m_parent)
            SetSelected(m_selected->m_parent);
        break;
    case VK_RIGHT:
        if (!m_selected)
            selectRow(0);
        else if (!m_selected->m_expanded && m_selected->GetHasChildren())
            m_selected->Expand(false);
        else if (m_selected->m_expanded && m_selected->getFirstChild())
            SetSelected(m_selected->getFirstChild());
        break;
    default: return;
    }
    key = 0;
}

// With a node selected, both characters are used up even if it cannot be opened or closed.
void TCustomTreeView::KeyPress(char& key)
{
    TCustomControl::KeyPress(key);
    if (!m_selected)
        return;
    if (key == '+') {
        m_selected->Expand(false);
        key = 0;
    } else if (key == '-') {
        m_selected->Collapse(false);
        key = 0;
    }
}

// The colours and the focus frame of the selected row depend on the focus, so entering and leaving
// both repaint it.
void TCustomTreeView::DoEnter()
{
    TCustomControl::DoEnter();
    if (m_selected)
        invalidateNode(m_selected);
}

void TCustomTreeView::DoExit()
{
    TCustomControl::DoExit();
    // A slow click still waiting is dropped together with the focus.
    if (m_editTimer)
        m_editTimer->SetEnabled(false);
    if (m_selected)
        invalidateNode(m_selected);
}
