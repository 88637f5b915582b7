#pragma once
// The standard controls: TLabel (windowless), TButton, TCheckBox and
// TRadioButton (wrappers of the dialog manager's BUTTON window class, which
// draws them), TGroupBox and TScrollBar. All draw flat from the system
// colours.
//
// A BUTTON window tells its parent of a click with WM_COMMAND/BN_CLICKED;
// the parent control hands it back as CN_COMMAND, and the wrapper turns it
// into its own state change and Click.
//
// The text controls of the class library over the EDIT window class:
// TCustomEdit and TEdit (one line), TCustomMemo and TMemo (many lines, their
// Lines a TStrings over the text).
//
// The properties hold their values while there is no window and go to it
// when it is made; a style property set while the window exists changes
// that window in place (CharCase converts the text it holds). OnChange
// fires for every change of the text: the user's edits and Text set by code
// alike (EN_CHANGE from the window, or the text set while there is none),
// after CM_CHANGED has gone to the control itself.

#include "PlatEditControl.h"
#include "VclControl.h"
#include "VclForm.h"
#include "VclStrings.h"

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };
using TLeftRight = TAlignment;  // taLeftJustify or taRightJustify

// --- TLabel ------------------------------------------------------------------
class TCustomLabel : public TGraphicControl {
    VCL_CLASS(TCustomLabel, TGraphicControl)

public:
    explicit TCustomLabel(TComponent* owner);

    TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(TAlignment v);
    TTextLayout GetLayout() const { return m_layout; }
    void SetLayout(TTextLayout v);
    bool GetWordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool v);
    // With AutoSize the label takes the size of its text (the width stays
    // with WordWrap).
    bool GetAutoSize() const { return m_autoSize; }
    void SetAutoSize(bool v);
    bool GetTransparent() const { return m_transparent; }
    void SetTransparent(bool v);
    bool GetShowAccelChar() const { return m_showAccelChar; }
    void SetShowAccelChar(bool v);
    // The control the label's access key focuses.
    TWinControl* GetFocusControl() const { return m_focusControl; }
    void SetFocusControl(TWinControl* control) { m_focusControl = control; }

    void SetCaption(const AnsiString& text) override;
    void WndProc(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;

protected:
    void Paint() override;
    void FontChanged() override;

private:
    UINT textFormat() const;
    void adjustBounds();

    TAlignment m_alignment = taLeftJustify;
    TTextLayout m_layout = tlTop;
    bool m_wordWrap = false;
    bool m_autoSize = true;
    bool m_transparent = false;
    bool m_showAccelChar = true;
    TWinControl* m_focusControl = nullptr;
};

class TLabel : public TCustomLabel {
    VCL_CLASS(TLabel, TCustomLabel)

public:
    using TCustomLabel::TCustomLabel;
};

// --- BUTTON wrappers ---------------------------------------------------------
class TButtonControl : public TWinControl {
    VCL_CLASS(TButtonControl, TWinControl)

public:
    explicit TButtonControl(TComponent* owner);
    ~TButtonControl() override;

    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    // The low four bits of the BUTTON style and its flags.
    virtual DWORD buttonStyle() const = 0;
    // A BN_CLICKED of the window.
    virtual void buttonClicked() { Click(); }
    void ColorChanged() override;

private:
    TBrush* m_faceBrush;
};

class TButton : public TButtonControl {
    VCL_CLASS(TButton, TButtonControl)

public:
    explicit TButton(TComponent* owner);

    // The default button answers Enter, the cancel button Escape.
    bool GetDefault() const { return m_default; }
    void SetDefault(bool v);
    bool GetCancel() const { return m_cancel; }
    void SetCancel(bool v) { m_cancel = v; }
    // Clicking sets the form's ModalResult to it (mrNone: nothing).
    TModalResult GetModalResult() const { return m_modalResult; }
    void SetModalResult(TModalResult v) { m_modalResult = v; }

    void Click() override;
    void Dispatch(TMessage& message) override;

protected:
    DWORD buttonStyle() const override;

private:
    bool m_default = false;
    bool m_cancel = false;
    TModalResult m_modalResult = mrNone;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TButtonControl {
    VCL_CLASS(TCheckBox, TButtonControl)

public:
    explicit TCheckBox(TComponent* owner);

    // A change of the state, by the user or by code, runs Click (OnClick);
    // setting the state the box has runs nothing.
    TCheckBoxState GetState() const { return m_state; }
    void SetState(TCheckBoxState state);
    bool GetChecked() const { return m_state == cbChecked; }
    void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
    // With AllowGrayed a click steps unchecked, checked, grayed.
    bool GetAllowGrayed() const { return m_allowGrayed; }
    void SetAllowGrayed(bool v) { m_allowGrayed = v; }
    // taRightJustify: the text right of the box; taLeftJustify: left of it.
    TLeftRight GetAlignment() const { return m_alignment; }
    void SetAlignment(TLeftRight v);

protected:
    DWORD buttonStyle() const override;
    void buttonClicked() override;
    void CreateWnd() override;

private:
    TCheckBoxState m_state = cbUnchecked;
    bool m_allowGrayed = false;
    TLeftRight m_alignment = taRightJustify;
};

// The radio buttons of one parent keep at most one checked; checking one
// (by click, arrow key or code) unchecks the others and runs its Click.
class TRadioButton : public TButtonControl {
    VCL_CLASS(TRadioButton, TButtonControl)

public:
    explicit TRadioButton(TComponent* owner);

    bool GetChecked() const { return m_checked; }
    void SetChecked(bool v);
    TLeftRight GetAlignment() const { return m_alignment; }
    void SetAlignment(TLeftRight v);

    void Dispatch(TMessage& message) override;

protected:
    DWORD buttonStyle() const override;
    void buttonClicked() override;
    void CreateWnd() override;
    void KeyDown(WORD& key, TShiftState shift) override;

private:
    bool m_checked = false;
    TLeftRight m_alignment = taRightJustify;
};

// --- TGroupBox ---------------------------------------------------------------
class TCustomGroupBox : public TCustomControl {
    VCL_CLASS(TCustomGroupBox, TCustomControl)

public:
    explicit TCustomGroupBox(TComponent* owner);
    void SetCaption(const AnsiString& text) override;

protected:
    void Paint() override;
};

class TGroupBox : public TCustomGroupBox {
    VCL_CLASS(TGroupBox, TCustomGroupBox)

public:
    using TCustomGroupBox::TCustomGroupBox;
};

// --- TScrollBar --------------------------------------------------------------
enum TScrollBarKind { sbHorizontal, sbVertical };
enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };
using TScrollEvent = Closure<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

// Arrow buttons at both ends, the track between and the thumb, whose length
// follows PageSize. Position stays within Min ... Max - max(PageSize - 1, 0).
class TScrollBar : public TCustomControl {
    VCL_CLASS(TScrollBar, TCustomControl)

public:
    explicit TScrollBar(TComponent* owner);

    TScrollBarKind GetKind() const { return m_kind; }
    void SetKind(TScrollBarKind kind);
    int GetMin() const { return m_min; }
    int GetMax() const { return m_max; }
    int GetPosition() const { return m_position; }
    int GetPageSize() const { return m_pageSize; }
    void SetMin(int v) { SetParams(m_position, v, m_max); }
    void SetMax(int v) { SetParams(m_position, m_min, v); }
    void SetPosition(int v) { SetParams(v, m_min, m_max); }
    void SetPageSize(int v);
    // Max below Min is raised to Min; Position is clamped. OnChange runs
    // when the position changes.
    void SetParams(int position, int min, int max);
    int GetSmallChange() const { return m_smallChange; }
    void SetSmallChange(int v) { m_smallChange = v; }
    int GetLargeChange() const { return m_largeChange; }
    void SetLargeChange(int v) { m_largeChange = v; }

    // The thumb in client coordinates.
    TRect GetThumbRect();

    void Dispatch(TMessage& message) override;

    TNotifyEvent OnChange;
    TScrollEvent OnScroll;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;

private:
    int topPosition() const;
    int arrowSize();
    int along(int x, int y) const { return m_kind == sbHorizontal ? x : y; }
    int length() { return m_kind == sbHorizontal ? GetWidth() : GetHeight(); }
    void scroll(TScrollCode code, int position);

    TScrollBarKind m_kind = sbHorizontal;
    int m_min = 0, m_max = 100, m_position = 0, m_pageSize = 0;
    int m_smallChange = 1, m_largeChange = 1;
    bool m_dragging = false;
    int m_dragOffset = 0;
};


enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TCustomEdit : public TWinControl {
    VCL_CLASS(TCustomEdit, TWinControl)

public:
    explicit TCustomEdit(TComponent* owner);

    // The text: the window's while it exists.
    AnsiString GetText();
    void SetText(const AnsiString& text);

    int GetMaxLength() const { return m_maxLength; }
    void SetMaxLength(int chars);
    bool GetReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on);
    bool GetModified();
    void SetModified(bool on);
    char GetPasswordChar() const { return m_passwordChar; }
    void SetPasswordChar(char c);
    TFormBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle style);  // bsNone or bsSingle
    TEditCharCase GetCharCase() const { return m_charCase; }
    void SetCharCase(TEditCharCase c);
    bool GetAutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool on) { m_autoSelect = on; }
    bool GetHideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool on);

    // The selection in characters.
    int GetSelStart();
    void SetSelStart(int start);
    int GetSelLength();
    void SetSelLength(int length);
    AnsiString GetSelText();
    void SetSelText(const AnsiString& text);
    void SelectAll();
    void ClearSelection();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void Undo();
    void Clear() { SetText(""); }

    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;
    void DoEnter() override;
    virtual void Change();
    // The styles of the derived control (multi-line, return keys).
    virtual DWORD EditStyle() const { return ES_AUTOHSCROLL; }
    // Gives the window the styles the properties now ask for.
    void UpdateEditStyle();

private:
    DWORD editBits() const;

    int m_maxLength = 0;
    bool m_readOnly = false;
    bool m_modified = false;
    char m_passwordChar = 0;
    TFormBorderStyle m_borderStyle = bsSingle;
    TEditCharCase m_charCase = ecNormal;
    bool m_autoSelect = true;
    bool m_hideSelection = true;
    int m_selStart = 0;
    int m_selLength = 0;
};

class TEdit : public TCustomEdit {
    VCL_CLASS(TEdit, TCustomEdit)

public:
    explicit TEdit(TComponent* owner) : TCustomEdit(owner) {}
};

class TCustomMemo;

// A memo's lines: each read and write goes to the memo's text, lines
// separated by CR LF.
class TMemoStrings : public TStrings {
public:
    explicit TMemoStrings(TCustomMemo* memo) : m_memo(memo) {}
    int GetCount() const override;
    AnsiString Get(int index) const override;
    void Put(int index, const AnsiString& text) override;
    TObject* GetObject(int) const override { return nullptr; }
    void PutObject(int, TObject*) override {}
    void Insert(int index, const AnsiString& text) override;
    void Delete(int index) override;
    void Clear() override;

private:
    std::vector<std::string> lines() const;
    void setLines(const std::vector<std::string>& lines);
    TCustomMemo* m_memo;
};

class TCustomMemo : public TCustomEdit {
    VCL_CLASS(TCustomMemo, TCustomEdit)

public:
    explicit TCustomMemo(TComponent* owner);
    ~TCustomMemo() override;

    TStrings* GetLines() { return m_lines; }
    void SetLines(TStrings* lines);
    bool GetWordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool on);
    TScrollStyle GetScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TScrollStyle s);
    // Without WantReturns Enter goes to the form (its default button).
    bool GetWantReturns() const { return m_wantReturns; }
    void SetWantReturns(bool on);
    bool GetWantTabs() const { return m_wantTabs; }
    void SetWantTabs(bool on) { m_wantTabs = on; }
    TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(TAlignment a);

protected:
    DWORD EditStyle() const override;
    void Dispatch(TMessage& message) override;

private:
    TMemoStrings* m_lines;
    bool m_wordWrap = true;
    TScrollStyle m_scrollBars = ssNone;
    bool m_wantReturns = true;
    bool m_wantTabs = false;
    TAlignment m_alignment = taLeftJustify;
};

class TMemo : public TCustomMemo {
    VCL_CLASS(TMemo, TCustomMemo)

public:
    explicit TMemo(TComponent* owner) : TCustomMemo(owner) {}
};

// --- combo box -------------------------------------------------------------------
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

// A drop-down list of items, drawn flat from the system colours. Clicking it
// or Alt+Down opens the list below it (a popup window); a click on an item
// chooses it and closes the list, Up and Down choose the neighbours. OnSelect
// and then OnChange fire for the user's choice only, never for ItemIndex or
// Text set by code.
//
// csDropDown adds an edit field (an EDIT window, so the one edit engine) left
// of the arrow button: the text typed there is the box's Text, and OnChange
// fires for each of the user's edits. ItemIndex follows the text: the item
// spelled exactly so, else -1. With AutoComplete a character typed at the
// end completes the text to the first item it begins (letter case aside),
// the completion selected so typing on replaces it; with AutoDropDown typing
// opens the list. The other styles draw as csDropDownList, where with
// AutoComplete the characters typed within half a second of each other
// choose the first item they begin (as the user's choice), and AutoDropDown
// opens the list on typing too.
class TCustomComboBox : public TWinControl {
    VCL_CLASS(TCustomComboBox, TWinControl)

public:
    explicit TCustomComboBox(TComponent* owner);
    ~TCustomComboBox() override;

    // With Sorted, the items are kept in order as they are added.
    TStrings* GetItems() { return m_items; }
    void SetItems(TStrings* items);
    int GetItemIndex() const;
    void SetItemIndex(int index);
    // The chosen item's text (empty with none); setting it chooses the item
    // with that text, or none.
    AnsiString GetText() const;
    void SetText(const AnsiString& text);
    bool GetSorted() const { return m_items->GetSorted(); }
    void SetSorted(bool on) { m_items->SetSorted(on); }
    TComboBoxStyle GetStyle() const { return m_style; }
    void SetStyle(TComboBoxStyle style);
    // The edit field's window (csDropDown), 0 without one.
    HWND EditHandle() const { return m_edit; }
    bool Focused() const override;
    int GetDropDownCount() const { return m_dropDownCount; }
    void SetDropDownCount(int n) { m_dropDownCount = n < 1 ? 1 : n; }
    int GetItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int h) { m_itemHeight = h < 1 ? 1 : h; }
    bool GetAutoComplete() const { return m_autoComplete; }
    void SetAutoComplete(bool on) { m_autoComplete = on; }
    bool GetAutoDropDown() const { return m_autoDropDown; }
    void SetAutoDropDown(bool on) { m_autoDropDown = on; }

    bool GetDroppedDown() const { return m_list != 0; }
    void SetDroppedDown(bool open);
    // The open list's window, 0 while it is closed.
    HWND ListHandle() const { return m_list; }

    TNotifyEvent OnChange, OnSelect, OnDropDown, OnCloseUp;

protected:
    void CreateWnd() override;
    void PaintWindow(HDC dc) override;
    void Dispatch(TMessage& message) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void BoundsChanged(bool moved, bool sized) override;
    void EnabledChanged() override;
    virtual void Change();
    virtual void Select();

private:
    friend struct ComboListAccess;
    void userChoose(int index);
    void listClosed();
    bool editable() const { return m_style == csDropDown; }
    RECT editRect() const;
    void setEditText(const AnsiString& text);
    void editChanged();
    void listTyped(char32_t c);

    TStringList* m_items;
    int m_itemIndex = -1;
    TComboBoxStyle m_style = csDropDown;
    int m_dropDownCount = 8;
    int m_itemHeight = 16;
    bool m_autoComplete = true;
    bool m_autoDropDown = false;
    HWND m_list = 0;
    // csDropDown: the edit field, its class's procedure, the text it holds
    // (kept while there is no window), and what the text is changing by.
    HWND m_edit = 0;
    WNDPROC m_editProc = nullptr;
    AnsiString m_text;
    bool m_settingText = false;
    bool m_typedChar = false;
    // The list styles' search: what was typed and when, by the message time.
    std::u32string m_search;
    LONG m_searchTime = 0;
};

class TComboBox : public TCustomComboBox {
    VCL_CLASS(TComboBox, TCustomComboBox)

public:
    explicit TComboBox(TComponent* owner) : TCustomComboBox(owner) {}
};

// --- list box --------------------------------------------------------------------
enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
enum TOwnerDrawStateItem { odSelected, odFocused, odDisabled };
using TOwnerDrawState = Set<TOwnerDrawStateItem, odSelected, odDisabled>;
class TCustomListBox;
using TDrawItemEvent =
    Closure<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;

// A list box's items: a string list whose changes move the selection marks
// with the lines they belong to.
class TListBoxStrings : public TStrings {
public:
    explicit TListBoxStrings(TCustomListBox* box) : m_box(box) {}
    int GetCount() const override { return m_list.GetCount(); }
    AnsiString Get(int index) const override { return m_list.Get(index); }
    void Put(int index, const AnsiString& text) override;
    TObject* GetObject(int index) const override { return m_list.GetObject(index); }
    void PutObject(int index, TObject* object) override { m_list.PutObject(index, object); }
    void Insert(int index, const AnsiString& text) override;
    int Add(const AnsiString& text) override;
    void Delete(int index) override;
    void Clear() override;
    bool GetSorted() const { return m_list.GetSorted(); }
    void SetSorted(bool on);

private:
    friend class TCustomListBox;
    TStringList m_list;
    std::vector<bool> m_selected;
    TCustomListBox* m_box;
};

// A list of lines, one chosen (ItemIndex) or, with MultiSelect, any set of
// them (Selected[]). A click chooses the line under the pointer (with
// MultiSelect, Ctrl+click toggles it); Up and Down move the choice.
class TCustomListBox : public TWinControl {
    VCL_CLASS(TCustomListBox, TWinControl)

public:
    explicit TCustomListBox(TComponent* owner);
    ~TCustomListBox() override;

    TStrings* GetItems() { return m_items; }
    int GetItemIndex() const { return m_itemIndex < m_items->GetCount() ? m_itemIndex : -1; }
    void SetItemIndex(int index);
    bool GetMultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool on);
    bool GetSelected(int index) const;
    void SetSelected(int index, bool on);
    int GetSelCount() const;
    bool GetSorted() const { return m_items->GetSorted(); }
    void SetSorted(bool on) { m_items->SetSorted(on); }
    int GetItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int h);
    int GetTopIndex() const { return m_topIndex; }
    void SetTopIndex(int index);
    TListBoxStyle GetStyle() const { return m_style; }
    void SetStyle(TListBoxStyle style);
    // The line under a client point, -1 for none.
    int ItemAtPos(const TPoint& p) const;
    TRect ItemRect(int index) const;

    // The canvas OnDrawItem draws on, over the window's DC while painting.
    TCanvas* GetCanvas() { return m_canvas; }

    TDrawItemEvent OnDrawItem;

protected:
    void PaintWindow(HDC dc) override;
    void Dispatch(TMessage& message) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    virtual void DrawItem(HDC dc, int index, const TRect& rect, TOwnerDrawState state);

private:
    friend class TListBoxStrings;
    void itemInserted(int index);
    void itemDeleted(int index);

    TListBoxStrings* m_items;
    int m_itemIndex = -1;
    bool m_multiSelect = false;
    int m_itemHeight = 13;
    int m_topIndex = 0;
    TListBoxStyle m_style = lbStandard;
    TControlCanvas* m_canvas;
};

class TListBox : public TCustomListBox {
    VCL_CLASS(TListBox, TCustomListBox)

public:
    explicit TListBox(TComponent* owner) : TCustomListBox(owner) {}
};
