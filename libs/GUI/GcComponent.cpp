/*
 * Joins each component to a native window of its own and translates that window's messages into
 * virtual calls such as paint, clicked and mouseEntered. Messages pass through windowProc first,
 * and what it does not consume goes on to the window's saved procedure, which raises the events
 * bound in the XCustomControl constructor. An owner deletes its components, while a parent only
 * determines where they are shown. Position and size are cached beside the native values, and
 * hover, capture and leave tracking share three flags that the mouse handlers must keep
 * consistent.
 */
#include "GcComponent.h"

#include <tinyxml.h>

#include "GBitmap.h"
#include "GCanvas.h"
#include "GDebug.h"
#include "GDragDrop.h"
#include "GcContainer.h"
#include "PlatInput.h"
#include "PlatMessageQueue.h"

// --- XCustomControl ------------------------------------------------------------

XCustomControl::XCustomControl(GcComponent* component) : TCustomControl(nullptr), m_component(component)
{
    SetDragMode(dmManual);
    TControlStyle style = GetControlStyle();
    // Without this style the VCL would capture the mouse on every press by itself; here capture is
    // taken only through captureMouse, which records it in m_mouseCaptured.
    style >> csCaptureMouse;
    SetControlStyle(style);
    SetCursor(crDefault);
    OnResize = TNotifyEvent(component, &GcComponent::nativeResized);
    OnMouseDown = TMouseEvent(component, &GcComponent::nativeMouseDown);
    OnMouseMove = TMouseMoveEvent(component, &GcComponent::nativeMouseMove);
    OnMouseUp = TMouseEvent(component, &GcComponent::nativeMouseUp);
    OnDblClick = TNotifyEvent(component, &GcComponent::nativeDoubleClick);
}

XCustomControl::~XCustomControl()
{
    clearBindings();
}

void XCustomControl::clearBindings()
{
    // Cuts each route from the window back to the component; Paint tests the pointer cleared here
    // and then draws nothing.
    OnResize = TNotifyEvent();
    OnMouseDown = TMouseEvent();
    OnMouseMove = TMouseMoveEvent();
    OnMouseUp = TMouseEvent();
    OnDblClick = TNotifyEvent();
    m_component = nullptr;
}

void XCustomControl::setText(const GString& text)
{
    SetCaption(AnsiString(text.c_str(), std::size_t(text.length())));
}

void XCustomControl::CreateParams(TCreateParams& params)
{
    inherited::CreateParams(params);
    // Keeps this window's painting out of the areas covered by its child windows, which would
    // otherwise be painted over and flicker.
    params.Style |= WS_CLIPCHILDREN;
    // The component sets the cursor itself on every move.
    params.WindowClass.hCursor = 0;
}

void XCustomControl::Paint()
{
    if (m_component)
        m_component->paintDriver(GetCanvas());
}

// --- construction, ownership and placement -----------------------------------------

GcComponent::GcComponent(GcContainer* owner)
{
    setOwner(owner);
    m_nativeWindow = new XCustomControl(this);
    // Starting from the native defaults gives setBounds true values to compare with, so its early
    // return is right from the first call.
    m_left = m_nativeWindow->GetLeft();
    m_top = m_nativeWindow->GetTop();
    m_width = m_nativeWindow->GetWidth();
    m_height = m_nativeWindow->GetHeight();
    // Saved before it is replaced: windowProc forwards unhandled messages to it, and the
    // destructor puts it back.
    m_oldWindowProc = m_nativeWindow->GetWindowProc();
    m_nativeWindow->SetWindowProc(TWndMethod(this, &GcComponent::windowProc));
}

GcComponent::~GcComponent()
{
    // Leaving the owner's set first keeps the owner from deleting this component a second time.
    if (m_owner)
        m_owner->removeOwned(this);
    delete m_doubleBuffer;
    m_doubleBuffer = nullptr;
    if (m_parent)
        m_parent->remove(this);
    if (m_nativeParent)
        m_nativeWindow->SetParent(nullptr);
    delete m_canvas;
    m_canvas = nullptr;
    // The window's last messages go to its own procedure, not to a
    // component being taken apart.
    m_nativeWindow->SetWindowProc(m_oldWindowProc);
    delete m_nativeWindow;
    m_nativeWindow = nullptr;
    // Each owned component leaves the set in its own destructor, so the set
    // is emptied one element at a time.
    while (!m_ownedComponents.empty()) {
        GcComponent* owned = *m_ownedComponents.begin();
        m_ownedComponents.take(owned);
        delete owned;
    }
}

void GcComponent::setOwner(GcComponent* owner)
{
    // A component sits in one owner's set at a time, because each owner deletes whatever is left
    // in its set when it is destroyed. A null owner leaves the deletion to someone else.
    if (m_owner)
        m_owner->removeOwned(this);
    m_owner = owner;
    if (m_owner)
        m_owner->addOwned(this);
}

void GcComponent::setParent(GcContainer* parent)
{
    if (parent == m_parent)
        return;
    // Stored before the parent is told, so a setParent call for the same parent from within add
    // would return at once.
    m_parent = parent;
    if (parent) {
        parent->add(this);
        m_nativeWindow->SetParent(parent->getNativeWindow());
    } else {
        m_nativeWindow->Hide();
        m_nativeWindow->SetParent(nullptr);
    }
}

void GcComponent::setNativeParent(TWinControl* nativeParent)
{
    if (nativeParent == m_nativeParent)
        return;
    // Places the window under a plain VCL control instead of a GcContainer; the destructor uses
    // this pointer to know that it must detach the window.
    m_nativeParent = nativeParent;
    if (!nativeParent)
        m_nativeWindow->Hide();
    m_nativeWindow->SetParent(nativeParent);
}

void GcComponent::registerDropTarget(GDropTarget& target)
{
    target.registerWindow(m_nativeWindow->GetHandle());
}

// --- virtual operations ----------------------------------------------------

void GcComponent::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_nativeWindow->SetEnabled(enabled);
    // Read back from the window and stored before enabledChanged, so that overrides asking
    // isEnabled see the new state.
    m_enabled = m_nativeWindow->GetEnabled();
    enabledChanged();
}

void GcComponent::setText(const GString& text)
{
    m_nativeWindow->setText(text);
    m_text = text;
    invalidate();
}

bool GcComponent::loadFromXml(const TiXmlElement* element, GDlgCompPtrMap& names)
{
    if (const char* name = element->Attribute("name")) {
        m_name = name;
        // A name may occur once in the map. A duplicate ends the load before caption, hint or
        // bounds are applied, and the first holder keeps its entry. An element without a name is
        // loaded but not entered.
        if (names.contains(m_name)) {
            GH_DEBUG_MESSAGE("[GUIDialog] Doubled component name: " + m_name);
            return false;
        }
        names[m_name] = this;
    }
    if (const char* caption = element->Attribute("caption"))
        setText(caption);
    if (const char* hint = element->Attribute("hint"))
        setHint(hint);
    // Seeded with the present placement, so a missing attribute changes nothing: a component at
    // 10, 20 sized 50 x 30 whose element gives only width 120 becomes 120 x 30 at the same place.
    int left = m_left, top = m_top, width = m_width, height = m_height;
    readIntAttribute(element, "left", left);
    readIntAttribute(element, "top", top);
    readIntAttribute(element, "width", width);
    readIntAttribute(element, "height", height);
    readBoolAttribute(element, "ParentColor", m_parentColor);
    setBounds(left, top, width, height);
    // Both must be given and neither 0; their product would also be 0 for
    // pairs such as 65536 x 65536, whose 32-bit product wraps to 0.
    int prefWidth = 0, prefHeight = 0;
    readIntAttribute(element, "PrefWidth", prefWidth);
    readIntAttribute(element, "PrefHeight", prefHeight);
    if (prefWidth != 0 && prefHeight != 0)
        setPreferredSize(GSize(prefWidth, prefHeight));
    return true;
}

void GcComponent::setPreferredSize(const GSize& size)
{
    if (size == m_preferredSize)
        return;
    m_preferredSize = size;
    relayout();
}

void GcComponent::setSizeRange(const GcSizeRange& range)
{
    if (range == m_sizeRange)
        return;
    // The limits are given to the native window too, so sizing that does not pass through this
    // class's clamping also respects them.
    TSizeConstraints* c = m_nativeWindow->GetConstraints();
    c->SetMinWidth(range.minWidth);
    c->SetMinHeight(range.minHeight);
    c->SetMaxWidth(range.maxWidth);
    c->SetMaxHeight(range.maxHeight);
    m_sizeRange = range;
    relayout();
}

void GcComponent::setFixedSize(const GSize& size)
{
    const GcSizeRange range(size.width, size.height, size.width, size.height);
    // Compared before the fields are overwritten. Both are then set directly, so one relayout
    // serves the two changes where the separate setters could cause two.
    const bool changed = size != m_preferredSize || range != m_sizeRange;
    m_preferredSize = size;
    m_sizeRange = range;
    if (changed)
        relayout();
}

void GcComponent::setBackgroundColor(const GColor& color)
{
    m_backgroundColor = color;
    // Otherwise getBackgroundColor would go on answering with the parent's colour and the new one
    // would never show.
    m_parentColor = false;
}

void GcComponent::paintBackground(TCanvas* canvas)
{
    canvas->GetBrush()->SetColor(TColor(getBackgroundColor().getColorRef()));
    canvas->FillRect(TRect(0, 0, m_nativeWindow->GetWidth(), m_nativeWindow->GetHeight()));
}

// --- geometry --------------------------------------------------------------

void GcComponent::setBounds(int left, int top, int width, int height)
{
    // Clamped before the comparison, so a request that the size range cuts back to the current
    // size counts as no change.
    width = m_sizeRange.clampWidth(width);
    height = m_sizeRange.clampHeight(height);
    if (left == m_left && top == m_top && width == m_width && height == m_height)
        return;
    // Stored ahead of the native call, so a resize handler running inside it finds the fields
    // already updated.
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    m_nativeWindow->SetBounds(left, top, width, height);
}

void GcComponent::setPosition(int x, int y)
{
    m_nativeWindow->SetBounds(x, y, m_width, m_height);
    // The window may settle on other values than those requested, so the cache takes what it
    // reports.
    m_left = m_nativeWindow->GetLeft();
    m_top = m_nativeWindow->GetTop();
}

void GcComponent::setSize(int width, int height)
{
    width = m_sizeRange.clampWidth(width);
    height = m_sizeRange.clampHeight(height);
    m_nativeWindow->SetBounds(m_left, m_top, width, height);
    m_width = m_nativeWindow->GetWidth();
    m_height = m_nativeWindow->GetHeight();
}

void GcComponent::setWidth(int width)
{
    m_nativeWindow->SetWidth(m_sizeRange.clampWidth(width));
    m_width = m_nativeWindow->GetWidth();
}

void GcComponent::moveUpBy(int n)
{
    // Screen coordinates grow downwards: from top 50, an n of 8 gives 42, and a negative n moves
    // the component down.
    m_nativeWindow->SetTop(m_nativeWindow->GetTop() - n);
    m_top = m_nativeWindow->GetTop();
}

GSize GcComponent::getSize() const
{
    return GSize(m_nativeWindow->GetWidth(), m_nativeWindow->GetHeight());
}

int GcComponent::getLeft() const
{
    return m_nativeWindow->GetLeft();
}

int GcComponent::getTop() const
{
    return m_nativeWindow->GetTop();
}

int GcComponent::getWidth() const
{
    return m_nativeWindow->GetWidth();
}

int GcComponent::getHeight() const
{
    return m_nativeWindow->GetHeight();
}

GRect GcComponent::getClientRect() const
{
    return GRect(0, 0, m_nativeWindow->GetWidth(), m_nativeWindow->GetHeight());
}

GPoint GcComponent::clientToScreen(const GPoint& p) const
{
    // The handle is needed for the conversion, and the VCL creates the window on request if it
    // does not exist yet.
    POINT point{p.x, p.y};
    ::ClientToScreen(m_nativeWindow->GetHandle(), &point);
    return GPoint(point.x, point.y);
}

// --- appearance and state --------------------------------------------------

void GcComponent::setHint(const GString& hint)
{
    m_hint = hint;
    m_nativeWindow->SetHint(AnsiString(hint.c_str(), std::size_t(hint.length())));
    m_nativeWindow->SetShowHint(true);
}

void GcComponent::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_nativeWindow->SetVisible(visible);
    // The actual state is stored before the hook and the layout run, so both work with the new
    // visibility.
    m_visible = m_nativeWindow->GetVisible();
    visibilityChanged();
    relayout();
}

void GcComponent::setLayoutRegion(BorderLayoutRegion region)
{
    if (region == m_layoutRegion)
        return;
    m_layoutRegion = region;
    relayout();
}

GColor GcComponent::getBackgroundColor() const
{
    // Climbs parent by parent until one has a colour of its own or has no parent, so a change
    // higher up is picked up at the next paint without being copied down.
    if (m_parentColor && m_parent)
        return m_parent->getBackgroundColor();
    return m_backgroundColor;
}

void GcComponent::setDoubleBuffered(bool on)
{
    m_doubleBuffered = on;
    // The old buffer is dropped in either case. The new bitmap receives its dimensions in
    // nativeResized.
    delete m_doubleBuffer;
    m_doubleBuffer = on ? new TBitmap() : nullptr;
}

void GcComponent::invalidate()
{
    m_nativeWindow->Invalidate();
}

void GcComponent::update()
{
    m_nativeWindow->Update();
}

void GcComponent::repaint()
{
    m_nativeWindow->Repaint();
}

bool GcComponent::hasFocus() const
{
    return m_nativeWindow->Focused();
}

void GcComponent::setFocus()
{
    m_nativeWindow->SetFocus();
}

bool GcComponent::setCursor(GMouseCursorIcon code)
{
    // Remembered even when setting it fails; only a success turns on the repeated setting in
    // nativeMouseMove.
    m_cursorCode = code;
    if (!setMouseCursor(code))
        return false;
    m_cursorActive = true;
    return true;
}

GCanvas& GcComponent::getCanvas()
{
    // The window's device context can differ from one call to the next, so the single GCanvas is
    // kept and pointed at the current one. Callers should fetch the canvas anew for each drawing
    // rather than keep its context.
    const HDC dc = m_nativeWindow->GetCanvas()->GetHandle();
    if (!m_canvas)
        m_canvas = new GCanvas(dc);
    else if (m_canvas->getDC() != dc)
        m_canvas->setDC(dc);
    return *m_canvas;
}

void GcComponent::drawStrips(bool horizontal, const GBitmap& line, int from, int to, int start)
{
    const GSize size = line.getSize();
    const uint8_t* pixels = line.pixels();
    if (!pixels)
        return;
    GCanvas& canvas = getCanvas();
    const int count = horizontal ? size.width : size.height;
    // Each pixel of the line becomes a strip one pixel thick. Horizontally, with start 10, from 0
    // and to 20, pixel 2 fills x 12 to 13 and y 0 to 20. In a bitmap 100 wide that pixel is read
    // at byte 8, whereas the vertical case reads its third row at byte 800.
    for (int i = 0; i < count; ++i) {
        // The first row's pixels lie side by side, the first column's a row apart.
        const uint8_t* p = pixels + (horizontal ? int64_t(i) * 4 : int64_t(i) * size.width * 4);
        const GColor color(p[2], p[1], p[0], p[3]);
        if (horizontal)
            canvas.fillRect(GRect(start + i, from, start + i + 1, to), color);
        else
            canvas.fillRect(GRect(from, start + i, to, start + i + 1), color);
    }
}

bool GcComponent::captureMouse()
{
    // False tells the caller that the capture was already held, so it did not begin with this
    // call.
    if (m_mouseCaptured)
        return false;
    SetCapture(m_nativeWindow->GetHandle());
    m_mouseCaptured = true;
    return true;
}

bool GcComponent::releaseMouse()
{
    // The flag falls only when the system really released the capture. The leave notification,
    // which nativeMouseMove cancelled during the capture, is then requested again; if the pointer
    // is already outside, Windows sends it at once.
    if (m_mouseCaptured && ReleaseCapture()) {
        m_mouseCaptured = false;
        requestLeave(false);
    }
    return true;
}

bool GcComponent::hasPendingLeftClick() const
{
    // A cheap test of the thread's input queue that spares the peek when no key or button message
    // waits.
    if (!GetInputState())
        return false;
    MSG msg{};
    // The message stays in the queue, so the click is still delivered normally afterwards.
    return PeekMessageA(&msg, m_nativeWindow->GetHandle(), WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE) != 0;
}

void GcComponent::requestLeave(bool cancel)
{
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    // A request is spent once its leave message has been sent, which is why each new entry of the
    // pointer has to make another.
    track.dwFlags = cancel ? (TME_CANCEL | TME_LEAVE) : TME_LEAVE;
    track.hwndTrack = m_nativeWindow->GetHandle();
    TrackMouseEvent(&track);
}

// --- template attribute readers --------------------------------------------

bool GcComponent::readBoolAttribute(const TiXmlElement* element, const char* name, bool& value)
{
    // The value is written only for exactly "true" or "false". Anything else, such as "True" or
    // "1", returns false and leaves the caller's default standing.
    const char* text = element->Attribute(name);
    if (!text)
        return false;
    const GString s(text);
    if (s == "true")
        value = true;
    else if (s == "false")
        value = false;
    else
        return false;
    return true;
}

bool GcComponent::readIntAttribute(const TiXmlElement* element, const char* name, int& value)
{
    const char* text = element->Attribute(name);
    // The result tells whether a non-empty attribute was present; it does not report how the
    // conversion went.
    if (!text || !*text)
        return false;
    GString(text).toInt(value);
    return true;
}

bool GcComponent::readDoubleAttribute(const TiXmlElement* element, const char* name, double& value)
{
    const char* text = element->Attribute(name);
    // Follows the same rule as the integer reader: missing or empty text leaves the value alone
    // and returns false.
    if (!text || !*text)
        return false;
    GString(text).toDouble(value);
    return true;
}

// --- the native window's procedure and events ------------------------------

void GcComponent::windowProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_ERASEBKGND:
        // Every paint fills the whole component itself.
        message.Result = 1;
        return;
    case WM_MOUSELEAVE:
        // Both flags are cleared before the hook runs, so it sees the pointer as gone and the next
        // move counts as a fresh entry.
        m_leaveTracking = false;
        m_hovered = false;
        mouseLeft();
        message.Result = 1;
        return;
    default:
        // The component has first choice; returning true from handleMessage keeps the message from
        // the native procedure and thus from the events bound to it.
        if (!handleMessage(message))
            m_oldWindowProc(message);
        return;
    }
}

void GcComponent::paintDriver(TCanvas* nativeCanvas)
{
    if (m_doubleBuffered && m_doubleBuffer) {
        TCanvas* bufferCanvas = m_doubleBuffer->GetCanvas();
        // Background first, then content over it, both into the bitmap, which reaches the screen
        // in a single copy so that no half-drawn state is visible.
        paintBackground(bufferCanvas);
        GCanvas canvas(bufferCanvas->GetHandle());
        paint(canvas);
        nativeCanvas->Draw(0, 0, m_doubleBuffer);
    } else {
        GCanvas canvas(nativeCanvas->GetHandle());
        paintBackground(nativeCanvas);
        paint(canvas);
    }
}

void GcComponent::nativeResized(TObject*)
{
    // The native size, which setSize and setWidth read back only after the
    // native window has moved.
    if (m_doubleBuffered && m_doubleBuffer)
        m_doubleBuffer->SetSize(m_nativeWindow->GetWidth(), m_nativeWindow->GetHeight());
    resized();
}

void GcComponent::nativeMouseDown(TObject*, TMouseButton button, TShiftState shift, int x, int y)
{
    if (button != mbLeft)
        return;
    mouseDown(shift, GPoint(x, y));
}

void GcComponent::nativeMouseUp(TObject*, TMouseButton button, TShiftState shift, int x, int y)
{
    if (button != mbLeft)
        return;
    // Capture ends before the handlers run, so a click that opens another window does not leave
    // the mouse tied to this one. The hover flag then decides: a press dragged outside and
    // released there gives mouseUp without clicked.
    releaseMouse();
    const GPoint p(x, y);
    if (m_hovered)
        clicked(shift, p);
    mouseUp(shift, p);
}

void GcComponent::nativeDoubleClick(TObject*)
{
    doubleClicked();
}

void GcComponent::nativeMouseMove(TObject*, TShiftState shift, int x, int y)
{
    const GPoint p(x, y);
    if (m_mouseCaptured) {
        // While the button is held, enter and leave follow the pointer
        // without the window's leave notification.
        if (m_leaveTracking) {
            // Cancelled so that a leave message cannot compete with the position test below;
            // releaseMouse requests it again.
            m_leaveTracking = false;
            requestLeave(true);
        }
        // The event is relative to this window but the bounds are relative to its parent, hence
        // the offset: at left 100 and width 50, an x of 60 becomes 160 and lies outside.
        const bool inside = getBounds().contains(GPoint(x + m_left, y + m_top));
        if (inside != m_hovered) {
            m_hovered = inside;
            if (inside)
                mouseEntered();
            else
                mouseLeft();
        }
    } else if (!m_leaveTracking) {
        // Windows has no enter message, so the first move without tracking stands for one. Marking
        // it here keeps later moves from entering again until the pointer leaves.
        m_leaveTracking = true;
        m_hovered = true;
        mouseEntered();
        requestLeave(false);
    }
    // The window class has no cursor, so the chosen one is set again on each move.
    if (m_cursorActive)
        setCursor(m_cursorCode);
    mouseMove(shift, p);
}
