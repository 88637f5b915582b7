#pragma once
// The standard controls: TLabel (windowless), TButton, TCheckBox and
// TRadioButton (wrappers of the dialog manager's BUTTON window class, which
// draws them), TGroupBox and TScrollBar. All draw flat from the system
// colours.
//
// A BUTTON window tells its parent of a click with WM_COMMAND/BN_CLICKED;
// the parent control hands it back as CN_COMMAND, and the wrapper turns it
// into its own state change and Click.

#include "VclForm.h"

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
