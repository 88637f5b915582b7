#pragma once
// The common controls, drawn flat: track bars, up-down buttons, page
// controls with tab sheets, status bars, progress bars and tool bars.
//
// Every setter of a range control clamps its value into the range.

#include <algorithm>
#include <vector>

#include "VclImageList.h"
#include "VclStdCtrls.h"

constexpr DWORD WS_EX_STATICEDGE = 0x00020000;

// --- TTrackBar ---------------------------------------------------------------
enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickStyle { tsNone, tsAuto, tsManual };

// OnChange runs on every change of Position, whether the user or the
// program made it.
// The track bar's window style that lets it draw its selection range.
constexpr DWORD TBS_ENABLESELRANGE = 0x20;

class TTrackBar : public TCustomControl {
    VCL_CLASS(TTrackBar, TCustomControl)

public:
    explicit TTrackBar(TComponent* owner);

    int GetMin() const { return m_min; }
    int GetMax() const { return m_max; }
    int GetPosition() const { return m_position; }
    // Max below Min is raised to Min.
    void SetMin(int v) { setRange(v, std::max(v, m_max)); }
    void SetMax(int v) { setRange(m_min, std::max(v, m_min)); }
    void SetPosition(int v);
    int GetFrequency() const { return m_frequency; }
    void SetFrequency(int v);
    TTickStyle GetTickStyle() const { return m_tickStyle; }
    void SetTickStyle(TTickStyle v);
    TTrackBarOrientation GetOrientation() const { return m_orientation; }
    void SetOrientation(TTrackBarOrientation v);
    int GetSelStart() const { return m_selStart; }
    int GetSelEnd() const { return m_selEnd; }
    void SetSelStart(int v);
    void SetSelEnd(int v);
    int GetThumbLength() const { return m_thumbLength; }
    void SetThumbLength(int v);
    int GetLineSize() const { return m_lineSize; }
    void SetLineSize(int v) { m_lineSize = std::max(1, v); }
    int GetPageSize() const { return m_pageSize; }
    void SetPageSize(int v) { m_pageSize = std::max(1, v); }

    // The thumb in client coordinates.
    TRect GetThumbRect() const;
    // Whether the window has the selection-range style (TBS_ENABLESELRANGE,
    // on by default): only then the selection range is drawn. The style is
    // read and changed through GetWindowLong/SetWindowLong like any other.
    bool SelRangeEnabled() const;
    // The position whose thumb centre is nearest the client point.
    int PositionAt(int x, int y) const;

    void Dispatch(TMessage& message) override;

    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;

private:
    void setRange(int min, int max);
    // The pixel of a position's thumb centre along the channel.
    int pixelOf(int position) const;
    int channelStart() const;
    int channelLength() const;

    int m_min = 0, m_max = 10, m_position = 0;
    int m_frequency = 1;
    TTickStyle m_tickStyle = tsAuto;
    TTrackBarOrientation m_orientation = trHorizontal;
    int m_selStart = 0, m_selEnd = 0;
    int m_thumbLength = 20;
    int m_lineSize = 1, m_pageSize = 2;
    bool m_dragging = false;
    int m_dragOffset = 0;
};

// --- TUpDown -----------------------------------------------------------------
enum TUDBtnType { btNext, btPrev };
enum TUpDownDirection { updNone, updUp, updDown };
enum TUDOrientation { udVertical, udHorizontal };
using TUDClickEvent = Closure<void(TObject* Sender, TUDBtnType Button)>;
using TUDChangingEx = Closure<void(TObject* Sender, bool& AllowChange, short NewValue, TUpDownDirection Direction)>;

// Two arrow buttons. A press steps Position by Increment (round at the ends
// with Wrap), asked first of OnChangingEx, then tells OnClick. The
// associated control sits left of it and shows Position as its text.
class TUpDown : public TCustomControl {
    VCL_CLASS(TUpDown, TCustomControl)

public:
    explicit TUpDown(TComponent* owner);

    TWinControl* GetAssociate() const { return m_associate; }
    void SetAssociate(TWinControl* control);
    int GetMin() const { return m_min; }
    int GetMax() const { return m_max; }
    void SetMin(int v);
    void SetMax(int v);
    int GetPosition() const { return m_position; }
    void SetPosition(int v);
    int GetIncrement() const { return m_increment; }
    void SetIncrement(int v) { m_increment = v; }
    bool GetWrap() const { return m_wrap; }
    void SetWrap(bool v) { m_wrap = v; }
    // The arrow keys step the up-down while it has the focus.
    bool GetArrowKeys() const { return m_arrowKeys; }
    void SetArrowKeys(bool v) { m_arrowKeys = v; }
    TUDOrientation GetOrientation() const { return m_orientation; }
    void SetOrientation(TUDOrientation v);

    // One step as a press of that button does.
    void Step(TUDBtnType button);

    void Notification(TComponent* component, TOperation operation) override;
    void Dispatch(TMessage& message) override;

    TUDClickEvent OnClick;
    TUDChangingEx OnChangingEx;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;

private:
    void showPosition();
    void placeBesideAssociate();

    TWinControl* m_associate = nullptr;
    int m_min = 0, m_max = 100, m_position = 0, m_increment = 1;
    bool m_wrap = false, m_arrowKeys = true;
    TUDOrientation m_orientation = udVertical;
    int m_pressed = -1;  // the button held, -1 none
};

// --- TPageControl and TTabSheet ----------------------------------------------
class TPageControl;

class TTabSheet : public TCustomControl {
    VCL_CLASS(TTabSheet, TCustomControl)

public:
    explicit TTabSheet(TComponent* owner);
    ~TTabSheet() override;

    TPageControl* GetPageControl() const { return m_pageControl; }
    // Adds the sheet to a page control (its parent too); null takes it out.
    void SetPageControl(TPageControl* control);
    int GetPageIndex() const;
    bool GetTabVisible() const { return m_tabVisible; }
    void SetTabVisible(bool v);
    void SetCaption(const AnsiString& text) override;

private:
    friend class TPageControl;
    TPageControl* m_pageControl = nullptr;
    bool m_tabVisible = true;
};

using TTabChangingEvent = Closure<void(TObject* Sender, bool& AllowChange)>;

// Tabs in one row along the top; the active sheet fills the rest. A click
// on a tab asks OnChanging, then shows the page and runs OnChange; setting
// ActivePage by code runs neither.
class TPageControl : public TCustomControl {
    VCL_CLASS(TPageControl, TCustomControl)

public:
    explicit TPageControl(TComponent* owner);
    ~TPageControl() override;

    int GetPageCount() const { return int(m_pages.size()); }
    TTabSheet* GetPage(int index) const;
    TTabSheet* GetActivePage() const { return m_active; }
    void SetActivePage(TTabSheet* page);
    int GetActivePageIndex() const;
    void SetActivePageIndex(int index);
    // The tab of a visible page, in client coordinates (empty when hidden).
    TRect TabRect(int pageIndex);
    // The sheets' area in client coordinates.
    TRect GetDisplayRect();
    // Moves to the next (or previous) visible page as a click would.
    void SelectNextPage(bool forward);

    void Dispatch(TMessage& message) override;

    TTabChangingEvent OnChanging;
    TNotifyEvent OnChange;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void BoundsChanged(bool moved, bool sized) override;

private:
    friend class TTabSheet;
    void insertPage(TTabSheet* page);
    void removePage(TTabSheet* page);
    void changeByUser(TTabSheet* page);
    void placeSheets();
    int tabHeight();

    std::vector<TTabSheet*> m_pages;
    TTabSheet* m_active = nullptr;
};

// --- TStatusBar --------------------------------------------------------------
class TStatusPanel : public TPersistent {
    VCL_CLASS(TStatusPanel, TPersistent)

public:
    explicit TStatusPanel(TControl* bar) : m_bar(bar) {}
    const AnsiString& GetText() const { return m_text; }
    void SetText(const AnsiString& text);
    int GetWidth() const { return m_width; }
    void SetWidth(int width);
    TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(TAlignment v);

private:
    TControl* m_bar;
    AnsiString m_text;
    int m_width = 50;
    TAlignment m_alignment = taLeftJustify;
};

class TStatusPanels : public TPersistent {
    VCL_CLASS(TStatusPanels, TPersistent)

public:
    explicit TStatusPanels(TControl* bar) : m_bar(bar) {}
    ~TStatusPanels() override { Clear(); }
    TStatusPanel* Add();
    int GetCount() const { return int(m_items.size()); }
    TStatusPanel* GetItem(int index) const;
    void Clear();

private:
    TControl* m_bar;
    std::vector<TStatusPanel*> m_items;
};

// Aligned to the bottom. SimplePanel shows SimpleText across the bar, else
// the panels from the left, each its width (the last one the rest).
class TStatusBar : public TCustomControl {
    VCL_CLASS(TStatusBar, TCustomControl)

public:
    explicit TStatusBar(TComponent* owner);
    ~TStatusBar() override;

    bool GetSimplePanel() const { return m_simplePanel; }
    void SetSimplePanel(bool v);
    const AnsiString& GetSimpleText() const { return m_simpleText; }
    void SetSimpleText(const AnsiString& text);
    TStatusPanels* GetPanels() const { return m_panels; }

protected:
    void Paint() override;

private:
    bool m_simplePanel = false;
    AnsiString m_simpleText;
    TStatusPanels* m_panels;
};

// --- TProgressBar ------------------------------------------------------------
// The window has the static edge (WS_EX_STATICEDGE) unless that is taken
// off its extended style; the bar is drawn inside the edge. Smooth fills
// solidly, else in blocks.
class TProgressBar : public TWinControl {
    VCL_CLASS(TProgressBar, TWinControl)

public:
    explicit TProgressBar(TComponent* owner);

    int GetMin() const { return m_min; }
    int GetMax() const { return m_max; }
    void SetMin(int v);
    void SetMax(int v);
    int GetPosition() const { return m_position; }
    void SetPosition(int v);
    bool GetSmooth() const { return m_smooth; }
    void SetSmooth(bool v);
    int GetStep() const { return m_step; }
    void SetStep(int v) { m_step = v; }
    // Position plus Step, clamped.
    void StepIt() { SetPosition(m_position + m_step); }
    void StepBy(int delta) { SetPosition(m_position + delta); }

protected:
    void CreateParams(TCreateParams& params) override;
    void PaintWindow(HDC dc) override;

private:
    int m_min = 0, m_max = 100, m_position = 0, m_step = 10;
    bool m_smooth = false;
};

// --- TToolBar and TToolButton ------------------------------------------------
enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class TToolBar;

// A button of a tool bar: an image of the bar's image list and, with
// ShowCaptions, its caption below. tbsCheck buttons toggle Down; Grouped
// check buttons next to each other keep one of them down.
class TToolButton : public TGraphicControl {
    VCL_CLASS(TToolButton, TGraphicControl)

public:
    explicit TToolButton(TComponent* owner);

    TToolButtonStyle GetStyle() const { return m_style; }
    void SetStyle(TToolButtonStyle v);
    int GetImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int v);
    bool GetDown() const { return m_down; }
    void SetDown(bool v);
    bool GetGrouped() const { return m_grouped; }
    void SetGrouped(bool v) { m_grouped = v; }
    TToolBar* GetToolBar() const;
    void SetParent(TWinControl* parent) override;
    void SetCaption(const AnsiString& text) override;
    void Click() override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseEnter() override;
    void MouseLeave() override;

private:
    TToolButtonStyle m_style = tbsButton;
    int m_imageIndex = -1;
    bool m_down = false;
    bool m_grouped = false;
    bool m_pressed = false;
    bool m_mouseIn = false;
};

// Aligned to the top; its buttons stand in a row in the order they were
// added, separators 8 pixels wide.
class TToolBar : public TCustomControl {
    VCL_CLASS(TToolBar, TCustomControl)

public:
    explicit TToolBar(TComponent* owner);

    TImageList* GetImages() const { return m_images; }
    void SetImages(TImageList* images);
    bool GetFlat() const { return m_flat; }
    void SetFlat(bool v);
    bool GetShowCaptions() const { return m_showCaptions; }
    void SetShowCaptions(bool v);
    int GetButtonWidth() const { return m_buttonWidth; }
    void SetButtonWidth(int v);
    int GetButtonHeight() const { return m_buttonHeight; }
    void SetButtonHeight(int v);
    int GetButtonCount() const;
    TToolButton* GetButton(int index) const;
    // Lays the buttons out again.
    void Arrange();

    void Notification(TComponent* component, TOperation operation) override;

protected:
    void Paint() override;

private:
    TImageList* m_images = nullptr;
    bool m_flat = false;
    bool m_showCaptions = false;
    int m_buttonWidth = 23, m_buttonHeight = 22;
};
