#pragma once
// The tree view: TTreeNode, TTreeNodes and TCustomTreeView, drawn flat.
//
// Nodes are laid out one a row; a collapsed node hides its children. A node
// marked HasChildren without children gets them from OnExpanding the first
// time it is expanded. Every node's OnDeletion runs once, when it is deleted,
// at Clear and when the view is destroyed. Image lists are only referred to:
// the view never destroys them.
//
// Labels are edited in place (EditText, F2, or a second slow click on the
// selected node's label) unless ReadOnly: OnEditing may refuse, Enter or
// leaving the field ends the edit and OnEdited may change the text the
// node then takes; Escape drops it without OnEdited.
//
// While a drag passes over the view, DropTarget is the node under the
// pointer (when OnDragOver is asked, and still when OnDragDrop runs); it is
// cleared when the drag leaves or after the drop.

#include <vector>

#include "VclImageList.h"
#include "VclStdCtrls.h"

class TCustomTreeView;
class TTreeNodes;
class TLabelEditor;
class TTimer;

class TTreeNode : public TPersistent {
    VCL_CLASS(TTreeNode, TPersistent)

public:
    const AnsiString& GetText() const { return m_text; }
    void SetText(const AnsiString& text);
    void* GetData() const { return m_data; }
    void SetData(void* data) { m_data = data; }
    int GetImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int v);
    int GetSelectedIndex() const { return m_selectedIndex; }
    void SetSelectedIndex(int v);
    int GetStateIndex() const { return m_stateIndex; }
    void SetStateIndex(int v);
    // True while the node has children or is marked as having some.
    bool GetHasChildren() const { return m_hasChildren || !m_children.empty(); }
    void SetHasChildren(bool v);
    bool GetExpanded() const { return m_expanded; }
    void SetExpanded(bool v);
    // Asks OnExpanding (which may add the children) and shows the children.
    void Expand(bool recurse);
    void Collapse(bool recurse);
    bool GetSelected() const;
    void SetSelected(bool v);
    bool GetFocused() const { return GetSelected(); }

    TTreeNode* GetParent() const { return m_parent; }
    TTreeNodes* GetOwner() const { return m_owner; }
    TCustomTreeView* GetTreeView() const;
    int GetCount() const { return int(m_children.size()); }
    TTreeNode* GetItem(int index) const;
    TTreeNode* getFirstChild() const { return m_children.empty() ? nullptr : m_children.front(); }
    TTreeNode* GetLastChild() const { return m_children.empty() ? nullptr : m_children.back(); }
    TTreeNode* getNextSibling() const;
    TTreeNode* getPrevSibling() const;
    // The node after this one in the whole tree, children first.
    TTreeNode* GetNext() const;
    int GetIndex() const;
    // 0 for top-level nodes.
    int GetLevel() const;
    // True when every parent is expanded.
    bool IsVisible() const;

    // The label (textOnly) or the whole row, in client coordinates; empty
    // while the node is hidden under a collapsed parent.
    TRect DisplayRect(bool textOnly) const;
    // Expands the parents and scrolls the node into view.
    void MakeVisible();
    // Sorts the children by text (OnCompare when the view has one).
    bool AlphaSort(bool recurse = false);
    using TTVCompare = int (*)(TTreeNode* a, TTreeNode* b, long data);
    bool CustomSort(TTVCompare compare, long data, bool recurse = false);
    void Delete();
    void DeleteChildren();
    // Starts editing the label; false when ReadOnly, OnEditing refuses or
    // the view cannot take the focus.
    bool EditText();
    // Ends this node's running edit: dropped with cancel, else taken.
    void EndEdit(bool cancel);

private:
    friend class TTreeNodes;
    friend class TCustomTreeView;
    explicit TTreeNode(TTreeNodes* owner) : m_owner(owner) {}
    ~TTreeNode() override = default;
    void changed();

    TTreeNodes* m_owner;
    TTreeNode* m_parent = nullptr;
    std::vector<TTreeNode*> m_children;
    AnsiString m_text;
    void* m_data = nullptr;
    int m_imageIndex = -1, m_selectedIndex = -1, m_stateIndex = -1;
    bool m_hasChildren = false;
    bool m_expanded = false;
    mutable int m_textWidth = -1;  // cached label text width, -1 unknown
};

// The nodes of one view.
class TTreeNodes : public TPersistent {
    VCL_CLASS(TTreeNodes, TPersistent)

public:
    explicit TTreeNodes(TCustomTreeView* owner) : m_owner(owner) {}
    ~TTreeNodes() override;

    // A node after the last sibling of sibling (null: a top-level node).
    TTreeNode* Add(TTreeNode* sibling, const AnsiString& text);
    TTreeNode* AddObject(TTreeNode* sibling, const AnsiString& text, void* data);
    // A node after the last child of parent (null: a top-level node).
    TTreeNode* AddChild(TTreeNode* parent, const AnsiString& text);
    TTreeNode* AddChildObject(TTreeNode* parent, const AnsiString& text, void* data);
    // A node before sibling (null: the last top-level node).
    TTreeNode* Insert(TTreeNode* sibling, const AnsiString& text);
    TTreeNode* InsertObject(TTreeNode* sibling, const AnsiString& text, void* data);
    void Delete(TTreeNode* node);
    void Clear();
    // Changes in between repaint once, at the outermost EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return m_updateCount > 0; }

    TTreeNode* GetFirstNode() const { return m_roots.empty() ? nullptr : m_roots.front(); }
    int GetCount() const { return m_count; }
    TCustomTreeView* GetOwner() const { return m_owner; }
    const std::vector<TTreeNode*>& Roots() const { return m_roots; }

private:
    friend class TTreeNode;
    friend class TCustomTreeView;
    TTreeNode* insertAt(TTreeNode* parent, size_t position, const AnsiString& text, void* data);
    std::vector<TTreeNode*>& siblingsOf(TTreeNode* node) { return node->m_parent ? node->m_parent->m_children : m_roots; }
    void deleteTree(TTreeNode* node);

    TCustomTreeView* m_owner;
    std::vector<TTreeNode*> m_roots;
    int m_count = 0;
    int m_updateCount = 0;
};

enum TSortType { stNone, stData, stText, stBoth };

enum THitTest { htAbove, htBelow, htNowhere, htOnItem, htOnButton, htOnIcon, htOnIndent, htOnLabel, htOnRight,
                htOnStateIcon, htToLeft, htToRight };
using THitTests = Set<THitTest, htAbove, htToRight>;

using TTVChangingEvent = Closure<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVChangedEvent = Closure<void(TObject* Sender, TTreeNode* Node)>;
using TTVExpandingEvent = Closure<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;
using TTVCollapsingEvent = Closure<void(TObject* Sender, TTreeNode* Node, bool& AllowCollapse)>;
using TTVExpandedEvent = Closure<void(TObject* Sender, TTreeNode* Node)>;
using TTVEditingEvent = Closure<void(TObject* Sender, TTreeNode* Node, bool& AllowEdit)>;
using TTVEditedEvent = Closure<void(TObject* Sender, TTreeNode* Node, AnsiString& S)>;
using TTVCompareEvent = Closure<void(TObject* Sender, TTreeNode* Node1, TTreeNode* Node2, int Data, int& Compare)>;

class TCustomTreeView : public TCustomControl {
    VCL_CLASS(TCustomTreeView, TCustomControl)

public:
    explicit TCustomTreeView(TComponent* owner);
    ~TCustomTreeView() override;

    TTreeNodes* GetItems() const { return m_items; }
    TTreeNode* GetSelected() const { return m_selected; }
    // Asks OnChanging, selects, scrolls the node into view and tells
    // OnChange; null takes the selection away.
    void SetSelected(TTreeNode* node);
    TTreeNode* GetDropTarget() const { return m_dropTarget; }
    void SetDropTarget(TTreeNode* node);
    TTreeNode* GetTopItem();
    void SetTopItem(TTreeNode* node);

    TImageList* GetImages() const { return m_images; }
    void SetImages(TImageList* images);
    TImageList* GetStateImages() const { return m_stateImages; }
    void SetStateImages(TImageList* images);

    bool GetShowRoot() const { return m_showRoot; }
    void SetShowRoot(bool v);
    bool GetShowLines() const { return m_showLines; }
    void SetShowLines(bool v);
    bool GetShowButtons() const { return m_showButtons; }
    void SetShowButtons(bool v);
    bool GetHideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool v);
    bool GetReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v) { m_readOnly = v; }
    // stText keeps siblings sorted by text as they are added.
    TSortType GetSortType() const { return m_sortType; }
    void SetSortType(TSortType v);
    bool GetAutoExpand() const { return m_autoExpand; }
    void SetAutoExpand(bool v) { m_autoExpand = v; }
    bool GetRightClickSelect() const { return m_rightClickSelect; }
    void SetRightClickSelect(bool v) { m_rightClickSelect = v; }
    int GetIndent() const { return m_indent; }
    void SetIndent(int v);

    // Sorts the top-level nodes (and, with recurse, every node's children).
    bool AlphaSort(bool recurse = true);
    bool CustomSort(TTreeNode::TTVCompare compare, long data, bool recurse = true);
    void FullExpand();
    void FullCollapse();

    // True while a label is edited.
    bool IsEditing() const;
    // The field of the running edit, null when none runs.
    TEdit* GetEditControl() const;

    THitTests GetHitTestInfoAt(int x, int y);
    // The node of the row at the client point, null below the last row.
    TTreeNode* GetNodeAt(int x, int y);
    // The icon of a node in client coordinates (empty without images or
    // while the node is hidden).
    TRect GetIconRect(TTreeNode* node);
    int GetRowHeight();
    // The number of rows that fit the client area.
    int VisibleRowCount();
    // Pixels the rows are scrolled to the left, when labels are wider than
    // the view (the horizontal bar shows then).
    int GetScrollX() const { return m_scrollX; }

    void Notification(TComponent* component, TOperation operation) override;
    void Dispatch(TMessage& message) override;

    TTVExpandingEvent OnExpanding;
    TTVExpandedEvent OnExpanded;
    TTVCollapsingEvent OnCollapsing;
    TTVExpandedEvent OnCollapsed;
    TTVChangingEvent OnChanging;
    TTVChangedEvent OnChange;
    TTVExpandedEvent OnDeletion;
    TTVCompareEvent OnCompare;
    TTVEditingEvent OnEditing;
    TTVEditedEvent OnEdited;

protected:
    void Paint() override;
    void WndProc(TMessage& message) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void DblClick() override;
    void DragOver(TObject* source, int x, int y, TDragState state, bool& accept) override;
    void DragDrop(TObject* source, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    bool DoMouseWheel(TShiftState shift, int delta, const TPoint& mousePos) override;
    void BoundsChanged(bool moved, bool sized) override;
    void DoEnter() override;
    void DoExit() override;
    void FontChanged() override;

    // Called before a node expands or collapses; false keeps it as it is.
    virtual bool CanExpand(TTreeNode* node);
    virtual void Expand(TTreeNode* node);
    virtual bool CanCollapse(TTreeNode* node);
    virtual void Collapse(TTreeNode* node);
    virtual bool CanChange(TTreeNode* node);
    virtual void Change(TTreeNode* node);
    virtual void Delete(TTreeNode* node);

private:
    friend class TTreeNode;
    friend class TTreeNodes;

    // The parts of a node's row, in client coordinates.
    struct RowParts {
        TRect row, button, state, icon, label;
        int lineX = 0;  // the centre of the button column
    };
    bool rowParts(const TTreeNode* node, RowParts& parts);
    int rowOf(const TTreeNode* node);
    void layoutNeeded();
    void structureChanged();
    void invalidateNode(const TTreeNode* node);
    void updateScrollBar();
    void scrollTo(int topRow);
    void scrollToX(int x);
    void barMoved(TObject* sender);
    void horzBarMoved(TObject* sender);
    int clientWidth() const;
    int clientHeight() const;
    int contentWidth();
    void nodeDeleting(TTreeNode* node);
    void sortSiblings(std::vector<TTreeNode*>& nodes, TTreeNode::TTVCompare compare, long data, bool recurse);
    int compareNodes(TTreeNode* a, TTreeNode* b);
    void insertSorted(TTreeNode* node);
    void paintRow(TCanvas* c, TTreeNode* node, const RowParts& parts);
    bool startEdit(TTreeNode* node);
    void editDone(bool accepted);
    void cancelEdit();
    void placeEditor();
    void editTimerTick(TObject* sender);
    int labelWidth(const TTreeNode* node);

    TTreeNodes* m_items;
    TScrollBar* m_vertBar;
    TScrollBar* m_horzBar;
    TLabelEditor* m_editor = nullptr;  // made on the first edit
    TTimer* m_editTimer = nullptr;     // a slow second click: edit when no double click follows
    TTreeNode* m_editNode = nullptr;   // the node whose label is edited
    TTreeNode* m_editClickNode = nullptr;
    bool m_inEditDone = false;         // OnEdited runs
    TTreeNode* m_selected = nullptr;
    TTreeNode* m_dropTarget = nullptr;
    TImageList* m_images = nullptr;
    TImageList* m_stateImages = nullptr;
    bool m_showRoot = true, m_showLines = true, m_showButtons = true;
    bool m_hideSelection = true, m_readOnly = false, m_autoExpand = false, m_rightClickSelect = false;
    TSortType m_sortType = stNone;
    int m_indent = 19;
    int m_topRow = 0;
    int m_scrollX = 0;
    bool m_destroying = false;
    // The shown nodes in row order; rebuilt when m_layoutDirty.
    std::vector<TTreeNode*> m_rows;
    bool m_layoutDirty = true;
    int m_rowHeight = 0;  // 0: not measured yet
    HDC m_measureDC = 0;
};

class TTreeView : public TCustomTreeView {
    VCL_CLASS(TTreeView, TCustomTreeView)

public:
    explicit TTreeView(TComponent* owner) : TCustomTreeView(owner) {}
};
