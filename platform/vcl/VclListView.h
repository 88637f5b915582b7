#pragma once
// The list view: TListItem, TListItems, TListColumn, TListColumns and
// TCustomListView, drawn flat in four styles. Report style shows a header
// with the columns and one row an item; the icon styles lay items out on a
// grid of IconSpacing cells, kept where Arrange (or SetPosition) put them.
//
// With OwnerData the items are not stored: Items->SetCount gives their
// number and OnData fills a passing item whenever one is needed.
//
// Labels are edited in place (EditCaption, F2, or a second slow click on
// the focused item's label) unless ReadOnly: OnEditing may refuse, Enter or
// leaving the field ends the edit and OnEdited may change the text the
// item then takes; Escape drops it without OnEdited.
//
// The header keeps per column what a header item holds (HDITEMA): a bitmap
// beside the caption (HDF_BITMAP, on the right with HDF_BITMAP_ON_RIGHT),
// and HDF_OWNERDRAW, for which the view sends itself WM_DRAWITEM
// (ODT_HEADER); a nonzero answer means the section's contents were drawn.

#include <vector>

#include "VclHint.h"
#include "VclImageList.h"
#include "VclStdCtrls.h"
#include "VclStrings.h"

class TCustomListView;
class TListItems;
class TLabelEditor;
class TTimer;

// A header item's fields, as the header control's messages carry them.
constexpr UINT HDI_WIDTH = 0x0001;
constexpr UINT HDI_TEXT = 0x0002;
constexpr UINT HDI_FORMAT = 0x0004;
constexpr UINT HDI_LPARAM = 0x0008;
constexpr UINT HDI_BITMAP = 0x0010;
constexpr UINT HDI_IMAGE = 0x0020;
constexpr int HDF_LEFT = 0x0000;
constexpr int HDF_RIGHT = 0x0001;
constexpr int HDF_CENTER = 0x0002;
constexpr int HDF_JUSTIFYMASK = 0x0003;
constexpr int HDF_IMAGE = 0x0800;
constexpr int HDF_BITMAP_ON_RIGHT = 0x1000;
constexpr int HDF_BITMAP = 0x2000;
constexpr int HDF_STRING = 0x4000;
constexpr int HDF_OWNERDRAW = 0x8000;

struct HDITEMA {
    UINT mask;
    int cxy;
    char* pszText;
    HBITMAP hbm;
    int cchTextMax;
    int fmt;
    LPARAM lParam;
    int iImage;
    int iOrder;
};

enum TDisplayCode { drBounds, drIcon, drLabel, drSelectBounds };
enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TIconArrangement { iaTop, iaLeft };
enum TListArrangement { arAlignBottom, arAlignLeft, arAlignRight, arAlignTop, arDefault, arSnapToGrid };
enum TItemChange { ctText, ctImage, ctState };
enum TCustomDrawStateValue { cdsSelected, cdsGrayed, cdsDisabled, cdsChecked, cdsFocused, cdsDefault, cdsHot };
using TCustomDrawState = Set<TCustomDrawStateValue, cdsSelected, cdsHot>;

class TListItem : public TPersistent {
    VCL_CLASS(TListItem, TPersistent)

public:
    explicit TListItem(TListItems* owner);
    ~TListItem() override;

    const AnsiString& GetCaption() const { return m_caption; }
    void SetCaption(const AnsiString& text);
    TStrings* GetSubItems();
    void* GetData() const { return m_data; }
    void SetData(void* data) { m_data = data; }
    int GetImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int v);
    int GetStateIndex() const { return m_stateIndex; }
    void SetStateIndex(int v);
    bool GetSelected() const { return m_selected; }
    void SetSelected(bool v);
    bool GetFocused() const;
    void SetFocused(bool v);
    int GetIndex() const { return m_index; }
    TListItems* GetOwner() const { return m_owner; }
    TCustomListView* GetListView() const;
    // The cell's top-left corner in the icon styles.
    TPoint GetPosition() const;
    void SetPosition(const TPoint& p);

    TRect DisplayRect(TDisplayCode code) const;
    // Scrolls the item into view (whole, unless partialOK).
    void MakeVisible(bool partialOK);
    void Delete();
    // Starts editing the label; false when ReadOnly, OnEditing refuses or
    // the view cannot take the focus.
    bool EditCaption();
    // Drops a running edit of this item's label.
    void CancelEdit();

private:
    friend class TListItems;
    friend class TCustomListView;
    void changed();

    TListItems* m_owner;
    AnsiString m_caption;
    TStringList* m_subItems = nullptr;
    void* m_data = nullptr;
    int m_imageIndex = -1, m_stateIndex = -1;
    int m_index = 0;
    bool m_selected = false;
    TPoint m_position;
};

class TListItems : public TPersistent {
    VCL_CLASS(TListItems, TPersistent)

public:
    explicit TListItems(TCustomListView* owner);
    ~TListItems() override;

    TListItem* Add();
    // An item before the one at index (index = Count: at the end).
    TListItem* Insert(int index);
    void Delete(int index);
    void Clear();
    // Changes in between repaint once, at the outermost EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return m_updateCount > 0; }

    int GetCount() const;
    // With OwnerData only: the number of items.
    void SetCount(int count);
    // With OwnerData the same passing item, filled by OnData for index.
    TListItem* GetItem(int index);
    TCustomListView* GetOwner() const { return m_owner; }

private:
    friend class TListItem;
    friend class TCustomListView;
    void renumber(size_t from);

    TCustomListView* m_owner;
    std::vector<TListItem*> m_items;
    TListItem* m_passing = nullptr;  // OwnerData's item
    std::vector<bool> m_ownerSelected;  // OwnerData's selection
    bool m_filling = false;  // OnData runs: its changes repaint nothing
    int m_ownerCount = 0;
    int m_updateCount = 0;
};

class TListColumn : public TPersistent {
    VCL_CLASS(TListColumn, TPersistent)

public:
    explicit TListColumn(TCustomListView* view) : m_view(view) {}
    const AnsiString& GetCaption() const { return m_caption; }
    void SetCaption(const AnsiString& text);
    int GetWidth() const { return m_width; }
    void SetWidth(int v);
    TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(TAlignment v);
    int GetImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int v);
    int GetIndex() const;

private:
    TCustomListView* m_view;
    AnsiString m_caption;
    int m_width = 50;
    TAlignment m_alignment = taLeftJustify;
    int m_imageIndex = -1;
    // What only the header shows: HDF_ flags besides the alignment, the
    // bitmap (never deleted here) and the item's value.
    friend class TCustomListView;
    int m_headerFormat = HDF_STRING;
    HBITMAP m_headerBitmap = 0;
    LPARAM m_headerParam = 0;
};

class TListColumns : public TPersistent {
    VCL_CLASS(TListColumns, TPersistent)

public:
    explicit TListColumns(TCustomListView* view) : m_view(view) {}
    ~TListColumns() override { Clear(); }
    TListColumn* Add();
    void Delete(int index);
    void Clear();
    int GetCount() const { return int(m_columns.size()); }
    TListColumn* GetItem(int index) const;

private:
    friend class TListColumn;
    friend class TCustomListView;
    TCustomListView* m_view;
    std::vector<TListColumn*> m_columns;
};

using TLVCompare = int (*)(TListItem* a, TListItem* b, long parameter);
using TLVNotifyEvent = Closure<void(TObject* Sender, TListItem* Item)>;
using TLVChangeEvent = Closure<void(TObject* Sender, TListItem* Item, TItemChange Change)>;
using TLVSelectItemEvent = Closure<void(TObject* Sender, TListItem* Item, bool Selected)>;
using TLVColumnClickEvent = Closure<void(TObject* Sender, TListColumn* Column)>;
using TLVCompareEvent = Closure<void(TObject* Sender, TListItem* Item1, TListItem* Item2, int Data, int& Compare)>;
using TLVEditingEvent = Closure<void(TObject* Sender, TListItem* Item, bool& AllowEdit)>;
using TLVEditedEvent = Closure<void(TObject* Sender, TListItem* Item, AnsiString& S)>;
using TLVInfoTipEvent = Closure<void(TObject* Sender, TListItem* Item, AnsiString& InfoTip)>;
using TLVCustomDrawEvent = Closure<void(TCustomListView* Sender, const TRect& ARect, bool& DefaultDraw)>;
using TLVCustomDrawItemEvent =
    Closure<void(TCustomListView* Sender, TListItem* Item, TCustomDrawState State, bool& DefaultDraw)>;
using TLVCustomDrawSubItemEvent =
    Closure<void(TCustomListView* Sender, TListItem* Item, int SubItem, TCustomDrawState State, bool& DefaultDraw)>;

class TCustomListView : public TCustomControl {
    VCL_CLASS(TCustomListView, TCustomControl)

public:
    explicit TCustomListView(TComponent* owner);
    ~TCustomListView() override;

    TListItems* GetItems() const { return m_items; }
    TListColumns* GetColumns() const { return m_columns; }
    TViewStyle GetViewStyle() const { return m_viewStyle; }
    virtual void SetViewStyle(TViewStyle v);
    bool GetOwnerData() const { return m_ownerData; }
    // Only while there are no items.
    void SetOwnerData(bool v);
    TImageList* GetLargeImages() const { return m_largeImages; }
    void SetLargeImages(TImageList* images);
    TImageList* GetSmallImages() const { return m_smallImages; }
    void SetSmallImages(TImageList* images);
    TImageList* GetStateImages() const { return m_stateImages; }
    void SetStateImages(TImageList* images);
    bool GetMultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool v);
    bool GetHideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool v);
    bool GetReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v) { m_readOnly = v; }
    bool GetRowSelect() const { return m_rowSelect; }
    void SetRowSelect(bool v);
    bool GetShowColumnHeaders() const { return m_showHeaders; }
    void SetShowColumnHeaders(bool v);
    TIconArrangement GetIconArrangement() const { return m_iconArrangement; }
    void SetIconArrangement(TIconArrangement v) { m_iconArrangement = v; }
    // The cell size of the icon styles.
    TSize GetIconSpacing() const { return m_iconSpacing; }
    void SetIconSpacing(int cx, int cy);

    // Puts the icon styles' items on the grid, row by row (arAlignTop,
    // arDefault) or column by column (arAlignLeft).
    void Arrange(TListArrangement code);
    TListItem* GetItemAt(int x, int y);
    // The item whose cell is nearest the point.
    TListItem* GetNearestItem(const TPoint& p);
    // Scrolls the contents by dx, dy pixels (report style: whole rows
    // vertically).
    void Scroll(int dx, int dy);
    int GetScrollX() const { return m_scrollX; }
    TListItem* GetSelected();
    void SetSelected(TListItem* item);
    int GetSelCount();
    TListItem* GetItemFocused();
    void SetItemFocused(TListItem* item);
    TListItem* GetTopItem();
    int VisibleRowCount();
    int GetRowHeight();
    int GetHeaderHeight();
    // Sorts with the callback (its parameter passed on) or, AlphaSort, with
    // OnCompare or else the captions.
    bool CustomSort(TLVCompare compare, long parameter);
    bool AlphaSort();

    // True while a label is edited.
    bool IsEditing() const;
    // The field of the running edit, null when none runs.
    TEdit* GetEditControl() const;
    // The info tip while it shows, else null.
    THintWindow* GetInfoTipWindow() const;

    // The header item of a column, the fields in item.mask (HDI_WIDTH,
    // HDI_TEXT, HDI_FORMAT, HDI_LPARAM, HDI_BITMAP, HDI_IMAGE); width, text,
    // alignment and image are the column's. False for no such column.
    bool GetHeaderItem(int index, HDITEMA& item) const;
    bool SetHeaderItem(int index, const HDITEMA& item);

    void Notification(TComponent* component, TOperation operation) override;
    void Dispatch(TMessage& message) override;

    TLVNotifyEvent OnData;
    TLVNotifyEvent OnDeletion;
    TLVChangeEvent OnChange;
    TLVSelectItemEvent OnSelectItem;
    TLVColumnClickEvent OnColumnClick;
    TLVCompareEvent OnCompare;
    TLVCustomDrawEvent OnCustomDraw;
    TLVCustomDrawItemEvent OnCustomDrawItem;
    TLVCustomDrawSubItemEvent OnCustomDrawSubItem;
    TLVEditingEvent OnEditing;
    TLVEditedEvent OnEdited;
    // Asked when the pointer has rested on an item for Application's
    // HintPause; a text shows as a tip below the pointer until it moves off
    // the item.
    TLVInfoTipEvent OnInfoTip;

protected:
    void Paint() override;
    void WndProc(TMessage& message) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseLeave() override;
    void DblClick() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    bool DoMouseWheel(TShiftState shift, int delta, const TPoint& mousePos) override;
    void BoundsChanged(bool moved, bool sized) override;
    void FontChanged() override;
    void DoEnter() override { TCustomControl::DoEnter(); Invalidate(); }
    void DoExit() override;

private:
    friend class TListItem;
    friend class TListItems;
    friend class TListColumn;
    friend class TListColumns;

    struct Parts {
        TRect bounds, state, icon, label;
    };
    bool itemParts(int index, Parts& parts);
    TListItem* itemAt(int index) { return m_items->GetItem(index); }
    TRect clientArea();
    int contentHeight();
    int columnsPerRow();
    TPoint gridCell(int index);
    void contentsChanged();
    void invalidateItem(int index);
    void updateScrollBar();
    void scrollTo(int y);
    void scrollToX(int x);
    void barMoved(TObject* sender);
    void horzBarMoved(TObject* sender);
    int contentWidth();
    bool startEdit(int index);
    void editDone(bool accepted);
    void cancelEdit();
    void placeEditor();
    void editTimerTick(TObject* sender);
    void tipTimerTick(TObject* sender);
    void hideTip();
    void selectItem(TListItem* item, bool selected);
    void itemDeleting(TListItem* item);
    void sortWith(TLVCompare compare, long parameter);
    void paintHeader(TCanvas* c);
    void paintHeaderSection(TCanvas* c, TListColumn* col, const TRect& r);
    void paintItem(TCanvas* c, TListItem* item, const Parts& parts);
    int textHeight();

    TListItems* m_items;
    TListColumns* m_columns;
    TScrollBar* m_vertBar;
    TScrollBar* m_horzBar;
    TLabelEditor* m_editor = nullptr;  // made on the first edit
    TTimer* m_editTimer = nullptr;     // a slow second click: edit when no double click follows
    TTimer* m_tipTimer = nullptr;
    THintWindow* m_tipWindow = nullptr;
    TViewStyle m_viewStyle = vsIcon;
    TIconArrangement m_iconArrangement = iaTop;
    TImageList* m_largeImages = nullptr;
    TImageList* m_smallImages = nullptr;
    TImageList* m_stateImages = nullptr;
    bool m_ownerData = false, m_multiSelect = false, m_hideSelection = true, m_readOnly = false;
    bool m_rowSelect = false, m_showHeaders = true;
    bool m_destroying = false;
    TSize m_iconSpacing;
    int m_focused = -1;  // index of the focused item
    int m_scrollY = 0;   // pixels scrolled
    int m_scrollX = 0;
    int m_editIndex = -1;     // the item whose label is edited
    int m_editClickIndex = -1;  // the item a slow click would edit
    bool m_inEditDone = false;   // OnEdited runs
    int m_tipIndex = -1;      // the item the pointer rests on
    int m_textHeight = 0;
    int m_anchor = -1;   // where a shift-click range starts
};

class TListView : public TCustomListView {
    VCL_CLASS(TListView, TCustomListView)

public:
    explicit TListView(TComponent* owner) : TCustomListView(owner) {}
};
