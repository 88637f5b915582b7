#pragma once
// Controls of the class library: TControl (position, visibility, colour,
// font, cursor, mouse events and the replaceable window procedure),
// TWinControl (a window made on demand, children, focus, keys),
// TCustomControl (a windowed control with a canvas and Paint) and
// TGraphicControl (windowless, painted and hit-tested by its parent).
//
// Every message a control gets runs WindowProc (a closure, WndProc unless
// replaced) -> WndProc -> Dispatch -> DefaultHandler. A windowed control's
// window procedure hands its messages to WindowProc; DefaultHandler gives
// what the control leaves to the window's default procedure.
//
// The control-library messages (CM_) and the reflected ones (CN_, the
// window message plus CN_BASE) live above WM_APP's range of our own use.

#include <vector>

#include "PlatDialog.h"
#include "PlatFocus.h"
#include "PlatPaint.h"
#include "VclGraphics.h"
#include "VclObject.h"

// --- messages ----------------------------------------------------------------
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_ACTIVATE = CM_BASE + 0;
constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
constexpr UINT CM_DIALOGKEY = CM_BASE + 5;
constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;
constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
constexpr UINT CM_RELEASE = CM_BASE + 33;
constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 34;
constexpr UINT CM_ENTER = CM_BASE + 35;
constexpr UINT CM_EXIT = CM_BASE + 36;
// A control's value changed (an edit's text): sent to the control itself
// before its OnChange, with the control in lParam.
constexpr UINT CM_CHANGED = CM_BASE + 55;
constexpr UINT CM_MOUSEWHEEL = CM_BASE + 67;

constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;
constexpr UINT CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
constexpr UINT CN_KEYUP = CN_BASE + WM_KEYUP;
constexpr UINT CN_CHAR = CN_BASE + WM_CHAR;
constexpr UINT CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN;
constexpr UINT CN_SYSCHAR = CN_BASE + WM_SYSCHAR;

// WM_GETDLGCODE and its DLGC_ answers are in PlatWinMessages.h.

// The key messages read as a record: the key, and the key data of lParam.
struct TWMKey {
    UINT Msg;
    WORD CharCode;
    LPARAM KeyData;
    LRESULT Result;
};
inline TWMKey keyRecord(const TMessage& m) { return TWMKey{m.Msg, WORD(m.WParam), m.LParam, m.Result}; }

// The mouse messages read as a record (client coordinates, the MK_ keys).
struct TWMMouse {
    UINT Msg;
    WPARAM Keys;
    int XPos;
    int YPos;
};
inline TWMMouse mouseRecord(const TMessage& m)
{
    return TWMMouse{m.Msg, m.WParam, int(short(m.LParam & 0xFFFF)), int(short((m.LParam >> 16) & 0xFFFF))};
}

// The shift state of the MK_ keys of a mouse message (Alt from the key state).
TShiftState KeysToShiftState(WPARAM keys);
// The shift state from the keys held now (GetKeyState).
TShiftState KeyboardStateToShiftState();

using TWndMethod = Closure<void(TMessage& Message)>;

// --- properties' types -------------------------------------------------------
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = Set<TAnchorKind, akLeft, akBottom>;

enum TControlStyleValue {
    csAcceptsControls,
    csCaptureMouse,
    csDesignInteractive,
    csClickEvents,
    csFramed,
    csSetCaption,
    csOpaque,
    csDoubleClicks,
    csFixedWidth,
    csFixedHeight,
    csNoDesignVisible,
    csReplicatable,
    csNoStdEvents,
    csDisplayDragImage,
    csReflector,
    csActionClient,
    csMenuEvents
};
using TControlStyle = Set<TControlStyleValue, csAcceptsControls, csMenuEvents>;

enum TControlStateValue { csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing,
                          csCreating, csPaintCopy, csCustomPaint, csDestroyingHandle, csDocking };
using TControlState = Set<TControlStateValue, csLButtonDown, csDocking>;

enum TDragMode { dmManual, dmAutomatic };

// The cursors: the standard shapes of the window layer by their negative ids.
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
// The cursor handle shown for a cursor value; 0 for crNone, the arrow for
// values without a shape.
HCURSOR CursorHandle(TCursor cursor);

class TControl;
class TWinControl;
class TCustomForm;
class TPopupMenu;

// Minimum and maximum sizes; 0 means no limit.
class TSizeConstraints : public TPersistent {
    VCL_CLASS(TSizeConstraints, TPersistent)

public:
    explicit TSizeConstraints(TControl* control) : m_control(control) {}
    int GetMinWidth() const { return m_minWidth; }
    int GetMinHeight() const { return m_minHeight; }
    int GetMaxWidth() const { return m_maxWidth; }
    int GetMaxHeight() const { return m_maxHeight; }
    void SetMinWidth(int v);
    void SetMinHeight(int v);
    void SetMaxWidth(int v);
    void SetMaxHeight(int v);
    // Clamps a width and a height into the limits.
    void Apply(int& width, int& height) const;

private:
    void changed();

    TControl* m_control;
    int m_minWidth = 0, m_minHeight = 0, m_maxWidth = 0, m_maxHeight = 0;
};

using TMouseWheelEvent =
    Closure<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TCanResizeEvent = Closure<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)>;

// Drag inside the program (VclDrag.h has the drag object and the loop).
class TDragObject;
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
using TStartDragEvent = Closure<void(TObject* Sender, TDragObject*& DragObject)>;
using TDragOverEvent =
    Closure<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = Closure<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TEndDragEvent = Closure<void(TObject* Sender, TObject* Target, int X, int Y)>;


// A canvas over a control: on a windowed control's DC while it paints,
// else over a DC fetched on first drawing and given back by FreeHandle.
class TControlCanvas : public TCanvas {
    VCL_CLASS(TControlCanvas, TCanvas)

public:
    explicit TControlCanvas(TControl* control) : m_control(control) {}
    ~TControlCanvas() override;
    void FreeHandle();

protected:
    void CreateHandle() override;

private:
    TControl* m_control;
    HWND m_window = 0;
    HDC m_ownDC = 0;
};

// --- TControl ----------------------------------------------------------------
class TControl : public TComponent {
    VCL_CLASS(TControl, TComponent)

public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    TWinControl* GetParent() const { return m_parent; }
    virtual void SetParent(TWinControl* parent);

    int GetLeft() const { return m_left; }
    int GetTop() const { return m_top; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    void SetLeft(int v) { SetBounds(v, m_top, m_width, m_height); }
    void SetTop(int v) { SetBounds(m_left, v, m_width, m_height); }
    void SetWidth(int v) { SetBounds(m_left, m_top, v, m_height); }
    void SetHeight(int v) { SetBounds(m_left, m_top, m_width, v); }
    // The size is clamped into Constraints; a windowed control moves its window.
    virtual void SetBounds(int left, int top, int width, int height);
    TRect GetBoundsRect() const { return TRect(m_left, m_top, m_left + m_width, m_top + m_height); }
    void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    virtual TRect GetClientRect();
    int GetClientWidth() { return GetClientRect().Width(); }
    int GetClientHeight() { return GetClientRect().Height(); }
    virtual void SetClientWidth(int v);
    virtual void SetClientHeight(int v);

    TAlign GetAlign() const { return m_align; }
    void SetAlign(TAlign align);
    TAnchors GetAnchors() const { return m_anchors; }
    void SetAnchors(TAnchors anchors) { m_anchors = anchors; }
    TSizeConstraints* GetConstraints() const { return m_constraints; }

    bool GetVisible() const { return m_visible; }
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible here and in every parent up to a shown window.
    virtual bool Showing() const;
    bool GetEnabled() const { return m_enabled; }
    virtual void SetEnabled(bool enabled);

    TColor GetColor() const { return m_color; }
    void SetColor(TColor color);
    bool GetParentColor() const { return m_parentColor; }
    void SetParentColor(bool v);
    TFont* GetFont() const { return m_font; }
    void SetFont(TFont* font) { m_font->Assign(font); }
    bool GetParentFont() const { return m_parentFont; }
    void SetParentFont(bool v);

    TCursor GetCursor() const { return m_cursor; }
    void SetCursor(TCursor cursor) { m_cursor = cursor; }
    const AnsiString& GetHint() const { return m_hint; }
    void SetHint(const AnsiString& hint) { m_hint = hint; }
    bool GetShowHint() const;
    void SetShowHint(bool v)
    {
        m_showHint = v;
        m_parentShowHint = false;
    }
    bool GetParentShowHint() const { return m_parentShowHint; }
    void SetParentShowHint(bool v) { m_parentShowHint = v; }

    const AnsiString& GetCaption() const { return m_text; }
    virtual void SetCaption(const AnsiString& text);
    const AnsiString& GetText() const { return m_text; }
    void SetText(const AnsiString& text) { SetCaption(text); }

    TControlStyle GetControlStyle() const { return m_controlStyle; }
    void SetControlStyle(TControlStyle style) { m_controlStyle = style; }
    TControlState GetControlState() const { return m_controlState; }
    TDragMode GetDragMode() const { return m_dragMode; }
    void SetDragMode(TDragMode mode) { m_dragMode = mode; }

    // The replaceable window procedure (WndProc unless replaced).
    const TWndMethod& GetWindowProc() const { return m_windowProc; }
    void SetWindowProc(const TWndMethod& proc) { m_windowProc = proc; }
    virtual void WndProc(TMessage& message);
    virtual void Dispatch(TMessage& message);
    virtual void DefaultHandler(TMessage& message);
    // Runs the message through WindowProc and answers its result.
    LRESULT Perform(UINT msg, WPARAM wParam, LPARAM lParam);

    virtual void Invalidate();
    virtual void Update();
    virtual void Repaint();
    virtual void Refresh() { Repaint(); }
    virtual void BringToFront();
    virtual void SendToBack();

    TPoint ClientToScreen(const TPoint& p);
    TPoint ScreenToClient(const TPoint& p);
    // The client origin in screen coordinates.
    virtual TPoint ClientOrigin();

    // Starts dragging this control: at once, or once the pointer has moved
    // threshold pixels (-1: the mouse's threshold) with the button held.
    void BeginDrag(bool immediate, int threshold = -1);
    // Ends the drag of this control; drop true drops on the current target.
    void EndDrag(bool drop);
    bool Dragging() const;
    // Asked while a drag passes over the control; OnDragOver answers.
    virtual void DragOver(TObject* source, int x, int y, TDragState state, bool& accept);
    virtual void DragDrop(TObject* source, int x, int y);
    virtual void DoStartDrag(TDragObject*& dragObject);
    virtual void DoEndDrag(TObject* target, int x, int y);

    // The form the control sits on, or null.
    TCustomForm* GetParentForm() const;

    // The menu a right click opens (when its AutoPopup is set) and whose
    // shortcuts the key route asks; cleared when the menu is freed.
    TPopupMenu* GetPopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(TPopupMenu* menu);

    // Events.
    TMouseEvent OnMouseDown, OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnClick, OnDblClick, OnResize;
    TMouseWheelEvent OnMouseWheel;
    TCanResizeEvent OnCanResize;
    TStartDragEvent OnStartDrag;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;

    // For the parent's routing of windowless children.
    bool GetMouseCapture() const;
    void SetMouseCapture(bool capture);
    // The visible area of the control within its parent, for hit tests.
    virtual bool HitTest(int x, int y) const;

protected:
    virtual void Click();
    virtual void DblClick();
    virtual void Resize();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual bool DoMouseWheel(TShiftState shift, int delta, const TPoint& mousePos);
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    virtual void VisibleChanged() {}
    virtual void EnabledChanged() {}
    virtual void ColorChanged() { Invalidate(); }
    virtual void FontChanged() { Invalidate(); }
    virtual void TextChanged() {}
    // Called on a changed size or position (bounds already stored).
    virtual void BoundsChanged(bool moved, bool sized);
    void Notification(TComponent* component, TOperation operation) override;
    void setParentField(TWinControl* parent) { m_parent = parent; }
    void setBoundsFields(int left, int top, int width, int height);
    // After the bounds changed: an aligned control has its parent lay out again.
    void alignedBoundsChanged();

    TControlStyle m_controlStyle;
    TControlState m_controlState;

private:
    friend class TWinControl;
    friend class TSizeConstraints;
    void fontChanged(TObject* sender);
    void mouseButton(const TMessage& m, bool down, TMouseButton button, bool dbl);
    // The drag's threshold counts from start (screen coordinates).
    void beginDragAt(bool immediate, int threshold, const TPoint& start);

    TWinControl* m_parent = nullptr;
    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    TAlign m_align = alNone;
    TAnchors m_anchors = TAnchors() << akLeft << akTop;
    TSizeConstraints* m_constraints;
    bool m_visible = true;
    bool m_enabled = true;
    TColor m_color = clWindow;
    bool m_parentColor = false;
    TFont* m_font;
    bool m_parentFont = true;
    TCursor m_cursor = crDefault;
    AnsiString m_hint;
    bool m_showHint = false;
    bool m_parentShowHint = true;
    AnsiString m_text;
    TDragMode m_dragMode = dmManual;
    TWndMethod m_windowProc;
    TPopupMenu* m_popupMenu = nullptr;
};

// --- TWinControl -------------------------------------------------------------
struct TCreateParams {
    AnsiString Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    HWND WndParent = 0;
    void* Param = nullptr;
    WNDCLASSEXA WindowClass{};
    AnsiString WinClassName;
};

class TWinControl : public TControl {
    VCL_CLASS(TWinControl, TControl)

public:
    explicit TWinControl(TComponent* owner);
    // Destroys the window and frees the children whose parent it is.
    ~TWinControl() override;

    bool HandleAllocated() const { return m_handle != 0; }
    // The window, made with the parent's first when none is there.
    HWND GetHandle();
    void HandleNeeded() { GetHandle(); }
    // Destroys the window and makes a new one; the children get theirs anew.
    void RecreateWnd();
    // The control of a window made by this library, or null.
    static TWinControl* FindControl(HWND hwnd);

    int GetControlCount() const { return int(m_controls.size()); }
    // The children in z-order, bottom first.
    TControl* GetControl(int index) const;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    // The topmost visible (and, with allowDisabled false, enabled) child
    // under a client point, or null.
    TControl* ControlAtPos(const TPoint& p, bool allowDisabled, bool allowWinControls = false) const;

    int GetTabOrder() const;
    void SetTabOrder(int order);
    bool GetTabStop() const { return m_tabStop; }
    void SetTabStop(bool v) { m_tabStop = v; }
    // The windowed children in tab order.
    void GetTabOrderList(std::vector<TWinControl*>& list);
    // Focuses the next (or previous) child of the form's tab order after
    // current; false when there is none.
    bool SelectNext(TWinControl* current, bool forward, bool checkTabStop);

    virtual bool CanFocus() const;
    virtual void SetFocus();
    // A control made of several windows has the focus in any of them.
    virtual bool Focused() const;

    int GetBorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int width);

    // Lays out the aligned children in the client area (alTop, alBottom,
    // alLeft, alRight, then alClient, each group in its order of position)
    // and moves the other children by their anchors as far as the client
    // area changed since the last layout. Runs by itself when the control is
    // sized and when a child's alignment, visibility or bounds change.
    void Realign();
    bool GetDoubleBuffered() const { return m_doubleBuffered; }
    void SetDoubleBuffered(bool v) { m_doubleBuffered = v; }

    void SetBounds(int left, int top, int width, int height) override;
    TRect GetClientRect() override;
    void SetVisible(bool visible) override;
    void SetEnabled(bool enabled) override;
    bool Showing() const override;
    void SetCaption(const AnsiString& text) override;
    void Invalidate() override;
    void Update() override;
    void Repaint() override;
    void BringToFront() override;
    void SendToBack() override;
    TPoint ClientOrigin() override;

    // Paints the windowless children in z-order on dc (client coordinates).
    void PaintControls(HDC dc, TControl* first);

    void WndProc(TMessage& message) override;
    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

    TKeyEvent OnKeyDown, OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter, OnExit;

protected:
    virtual void CreateParams(TCreateParams& params);
    virtual void CreateWnd();
    virtual void CreateWindowHandle(const TCreateParams& params);
    virtual void DestroyWnd();
    virtual void CreateHandle();
    virtual void DestroyHandle();
    // The window exists: children's windows follow.
    virtual void CreateChildHandles();

    // Painting: PaintWindow draws the control itself, then the windowless children are drawn.
    virtual void PaintWindow(HDC dc);
    void PaintHandler(TMessage& message);
    virtual void EraseBackground(HDC dc);

    // Key handling; true when the key was handled.
    virtual bool DoKeyDown(TWMKey& message);
    virtual bool DoKeyUp(TWMKey& message);
    virtual bool DoKeyPress(TWMKey& message);
    virtual void KeyDown(WORD& key, TShiftState shift);
    virtual void KeyUp(WORD& key, TShiftState shift);
    virtual void KeyPress(char& key);
    virtual void DoEnter();
    virtual void DoExit();

    void BoundsChanged(bool moved, bool sized) override;
    void VisibleChanged() override;

private:
    friend class TControl;
    static LRESULT windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void updateShowing();
    void mouseRouting(TMessage& message);
    void trackMouse(TControl* over);
    void windowDestroyed();
    // CM_DIALOGCHAR to parent's visible, enabled controls, depth first,
    // until one takes the character.
    static bool askDialogChar(TWinControl* parent, WPARAM ch);

    HWND m_handle = 0;
    std::vector<TControl*> m_controls;    // z-order, bottom first
    std::vector<TWinControl*> m_tabList;  // tab order
    bool m_tabStop = false;
    int m_borderWidth = 0;
    bool m_doubleBuffered = false;
    bool m_aligning = false;
    int m_alignedWidth = -1, m_alignedHeight = -1;  // the client area at the last layout
};

// --- TCustomControl and TGraphicControl --------------------------------------
class TCustomControl : public TWinControl {
    VCL_CLASS(TCustomControl, TWinControl)

public:
    explicit TCustomControl(TComponent* owner);
    ~TCustomControl() override;
    TCanvas* GetCanvas() const { return m_canvas; }

protected:
    virtual void Paint() {}
    void PaintWindow(HDC dc) override;

private:
    TControlCanvas* m_canvas;
};

class TGraphicControl : public TControl {
    VCL_CLASS(TGraphicControl, TControl)

public:
    explicit TGraphicControl(TComponent* owner);
    ~TGraphicControl() override;
    TCanvas* GetCanvas() const { return m_canvas; }

    void WndProc(TMessage& message) override;

protected:
    virtual void Paint() {}

private:
    TControlCanvas* m_canvas;
};

namespace vcl {
// The control under a screen point, windowless children included; null
// when no control of this library is there.
TControl* FindDragTarget(const TPoint& screenPos, bool allowDisabled);
// The control the pointer is over, for CM_MOUSEENTER and CM_MOUSELEAVE.
TControl* mouseControl();
}  // namespace vcl
