/*
 * Runs a window whose frame is drawn and handled here instead of by the platform. applyFormSkin
 * makes the buttons, puts skinWndProc in front of the form's window procedure and works out the
 * insets that become the frame. hitTest stores the zone under the pointer, and the hover and press
 * handlers read it afterwards. framePress turns a press into a held button or a drag mode and
 * captures the mouse; dragHandling then follows the moves, and buttonUp ends the action and gives
 * capture and cursor back.
 */
#include "SkinForm.h"

#include <algorithm>

#include "GCanvas.h"
#include "GFormSkin.h"
#include "GTimer.h"
#include "PlatFocus.h"
#include "PlatInput.h"
#include "PlatPaint.h"
#include "PlatSystem.h"
#include "SkinFormEnv.h"
#include "SkinFramePanel.h"
#include "VclApplication.h"

// The object is built at the first call and shared from then on, so a hook set once serves all
// windows.
SkinFormEnv& skinFormEnv()
{
    static SkinFormEnv env;
    return env;
}

// An unset hook gives null, which applyFormSkin refuses.
GFormSkin* skinFormSkin(int slot)
{
    return skinFormEnv().formSkin ? skinFormEnv().formSkin(slot) : nullptr;
}

SkinForm* skinMainWindow()
{
    return skinFormEnv().mainWindow ? skinFormEnv().mainWindow() : nullptr;
}

// GetKeyState is negative while a key is down. It tells the state that belongs to the message
// being handled, not the one of this very moment.
TShiftState currentShiftState()
{
    TShiftState s;
    const std::pair<int, TShiftStateValue> keys[] = {{VK_SHIFT, ssShift},  {VK_CONTROL, ssCtrl},
                                                     {VK_MENU, ssAlt},     {VK_LBUTTON, ssLeft},
                                                     {VK_MBUTTON, ssMiddle}, {VK_RBUTTON, ssRight}};
    for (const auto& [vk, value] : keys)
        if (GetKeyState(vk) < 0)
            s << value;
    return s;
}

namespace {

using NcClick = GFunctor1_void<SkinForm, NcButton*>;
using TimerTick = GFunctor1_void<SkinForm, GTimer*>;

}  // namespace

// --- construction and destruction ------------------------------------------

SkinForm::SkinForm(TComponent* owner) : TForm(owner)
{
    init();
}

SkinForm::SkinForm(TComponent* owner, const char* resource) : TForm(owner, resource)
{
    init();
}

void SkinForm::init()
{
    // The handler set before is kept, because the next line puts the form's own in its place.
    previousShortCut = OnShortCut;
    OnShortCut = TShortCutEvent(this, &SkinForm::onShortCut);

    TControlStyle style = GetControlStyle();
    // Takes away the VCL's automatic capture on a click; captureMouse and takeFrameCapture do the
    // capturing and keep count of it in captured.
    style >> csCaptureMouse;
    SetControlStyle(style);
    SetCursor(crDefault);
    SetScaled(false);
    SetBorderIcons(TBorderIcons());
    // Without a platform border the frame consists of the insets that WM_NCCALCSIZE cuts off, and
    // of nothing else.
    SetBorderStyle(bsNone);
    SetBorderWidth(0);
    SetAlphaBlend(false);
    SetAutoScroll(false);
    GetHorzScrollBar()->SetVisible(false);
    GetVertScrollBar()->SetVisible(false);

    caption = GString(GetCaption().c_str());
    if (skinFormEnv().formColor)
        SetColor(TColor(skinFormEnv().formColor()));

    horzScrollBar = new SkinScrollBar(this, true);
    vertScrollBar = new SkinScrollBar(this, false);
    titleBitmap = new TBitmap();
    titleBitmap->SetPixelFormat(pf32bit);
    menuBarBitmap = new TBitmap();
    menuBarBitmap->SetPixelFormat(pf32bit);
    frameCanvas = new TCanvas();
    repeatTimer = new GTimer(new TimerTick(this, &SkinForm::onRepeatTick), 50);
    menuTimer = new GTimer(new TimerTick(this, &SkinForm::onMenuTick), 50);

    OnPaint = TNotifyEvent(this, &SkinForm::formPaint);
}

SkinForm::~SkinForm()
{
    // Set before anything is deleted, so that setCaption does nothing from here on.
    destroying = true;
    // The window owns its region and deletes it with itself.
    region = 0;
    delete horzScrollBar;
    horzScrollBar = nullptr;
    delete vertScrollBar;
    vertScrollBar = nullptr;
    // It may point to one of the two bars just deleted.
    hotThumbBar = nullptr;
    delete titleBitmap;
    titleBitmap = nullptr;
    delete menuBarBitmap;
    menuBarBitmap = nullptr;
    delete repeatTimer;
    repeatTimer = nullptr;
    delete menuTimer;
    menuTimer = nullptr;
    delete frameCanvas;
    frameCanvas = nullptr;
    // The hook must go before the base class destroys the window: the messages sent then would
    // reach skinWndProc, which uses the scroll bars deleted above. It is empty when no skin was
    // applied.
    if (previousWindowProc)
        SetWindowProc(previousWindowProc);
    // The confinement holds for the whole desktop, so a window destroyed in the middle of a drag
    // has to lift it.
    freeCursor();
    menuBarButtons.clear();
    hotButton = pressedButton = openMenuButton = nullptr;
    ncButtons.clear();
    OnPaint = TNotifyEvent();
}

void SkinForm::CreateParams(TCreateParams& params)
{
    TForm::CreateParams(params);
    // The window is created hidden, even when the form's parameters ask for a visible one.
    params.Style &= ~WS_VISIBLE;
    // A top-level window with an owner stays above it. Without one it can go behind the program's
    // other windows.
    if (!(params.Style & WS_CHILD) && hasNoOwnerWindow())
        params.WndParent = 0;
    // With a class cursor the platform would put that cursor back at mouse moves over the client
    // area.
    if (setsOwnCursor())
        params.WindowClass.hCursor = 0;
}

// --- hooks -----------------------------------------------------------------

void SkinForm::setEnabled(bool enabled)
{
    SetEnabled(enabled);
}

void SkinForm::disable()
{
    setEnabled(false);
}

void SkinForm::setCaption(const GString& text)
{
    if (destroying)
        return;
    caption = text;
    if (skinApplied)
        repaintTitleBar();
}

// The limits that dragHandling clamps a resize to: from 0 up to the size of the screen.
GcSizeRange SkinForm::getSizeRange()
{
    const plat::ScreenMetrics s = plat::screenMetrics();
    return GcSizeRange(0, 0, s.width, s.height);
}

// A false from moved, keyDown or keyUp lets the message go on to the previous window procedure,
// and one from captionDoubleClicked makes the double click an ordinary press. In canClose it is
// true that lets things take their course.
void SkinForm::paintClient(GCanvas&) {}
bool SkinForm::captionDoubleClicked(TMessage&) { return false; }
bool SkinForm::moved(TMessage&) { return false; }
bool SkinForm::keyDown(const FormKeyEvent&) { return false; }
bool SkinForm::keyUp(const FormKeyEvent&) { return false; }
bool SkinForm::scrolling(int, int) { return false; }
void SkinForm::scrolled() {}
void SkinForm::activated() {}
void SkinForm::deactivated() {}
void SkinForm::mouseEntered() {}
void SkinForm::mouseLeft() {}
void SkinForm::captureEnteredClient(TShiftState) {}
void SkinForm::captureLeftClient(TShiftState) {}
bool SkinForm::canClose() { return true; }
void SkinForm::closing() {}
void SkinForm::minimizeMaxChild() {}
void SkinForm::restoreMaxChild() {}
void SkinForm::closeMaxChild() {}
bool SkinForm::hasNoOwnerWindow() { return false; }

bool SkinForm::setsOwnCursor() { return false; }

// --- skin, insets, geometry -------------------------------------------------

bool SkinForm::isFrameless() const
{
    // Insets, hit test and button places all depend on this answer. When it changes, the insets
    // must be computed again before the platform asks for the frame, as setFullScreen does.
    return (windowState == StateMaximized && windowKind == 2) || fullScreen ||
           (!hasBorder && !hasTitleBar && !hasMenuBar);
}

// Replaces a hook in either of two places: as the window's current procedure, or as the one
// skinWndProc passes messages on to. A hook found in neither stays as it is.
void SkinForm::unhookWindowProc(const TWndMethod& hooked, const TWndMethod& replacement)
{
    if (GetWindowProc() == hooked)
        SetWindowProc(replacement);
    else if (previousWindowProc == hooked)
        previousWindowProc = replacement;
}

bool SkinForm::applyFormSkin(GFormSkin* skin)
{
    if (!skin)
        return false;
    formSkin = skin;
    createButtons();
    const TWndMethod own(this, &SkinForm::skinWndProc);
    // On a second call the hook is already in place. Saving it as its own predecessor would make
    // skinWndProc call itself without end.
    if (GetWindowProc() != own) {
        previousWindowProc = GetWindowProc();
        SetWindowProc(own);
    }
    // Must come before frameChanged, whose WM_NCCALCSIZE reads the insets.
    computeInsets();
    // Without a window yet, its creation asks for the frame and sends the
    // first size message itself.
    if (HandleAllocated())
        frameChanged();
    if (!region)
        sizeHandling();
    // Set last: until then WM_SIZE stops at skinWndProc and setCaption keeps the text without
    // repainting.
    skinApplied = true;
    return true;
}

// Goes through the whole application of the skin again, so the title buttons are new objects
// afterwards and a hot or pressed one is forgotten. Before the first skin it does nothing.
void SkinForm::refreshFrame()
{
    if (formSkin)
        applyFormSkin(formSkin);
}

// With a border of 4, a title bar of 24 and a menu bar of 20 the top inset is 48. Shown scroll
// bars lie outside the client area too, so they are added even when there is no frame: a bar of 16
// turns a right inset of 4 into 20. The result tells whether an inset changed.
bool SkinForm::computeInsets()
{
    int l = 0, t = 0, r = 0, b = 0;
    if (!isFrameless() && formSkin) {
        l = formSkin->borderLeft;
        t = formSkin->borderTop + (hasTitleBar ? formSkin->titleBarHeight : 0) +
            (hasMenuBar ? formSkin->menuBarHeight : 0);
        r = formSkin->borderRight;
        b = formSkin->borderBottom;
    }
    if (formSkin && vertScrollBar && vertScrollBar->shown)
        r += formSkin->scrollBarSize;
    if (formSkin && horzScrollBar && horzScrollBar->shown)
        b += formSkin->scrollBarSize;
    const bool changed = l != insetLeft || t != insetTop || r != insetRight || b != insetBottom;
    insetLeft = l;
    insetTop = t;
    insetRight = r;
    insetBottom = b;
    return changed;
}

void SkinForm::frameChanged()
{
    // SWP_FRAMECHANGED brings WM_NCCALCSIZE although place and size stay the same.
    // SWP_NOSENDCHANGING keeps WM_WINDOWPOSCHANGING away, so the scroll bars are not laid out
    // again.
    SetWindowPos(GetHandle(), 0, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER |
                     SWP_NOSENDCHANGING);
}

void SkinForm::setBounds(int left, int top, int width, int height)
{
    // The setters in init can bring a call before the scroll bars are made, and destruction one
    // after they are gone. Such calls go the plain VCL way.
    if (!horzScrollBar) {
        TForm::SetBounds(left, top, width, height);
        return;
    }
    geometry(left, top, width, height);
}

void SkinForm::SetBounds(int left, int top, int width, int height)
{
    setBounds(left, top, width, height);
}

// The insets already hold a shown scroll bar, and false takes it off again. With insets of 4 and
// 20, of which the bar is 16, true gives 24 and false 8.
int SkinForm::getNonClientWidth(bool withScrollBars) const
{
    int w = insetLeft + insetRight;
    if (!withScrollBars && formSkin && vertScrollBar && vertScrollBar->shown)
        w -= formSkin->scrollBarSize;
    return w;
}

int SkinForm::getNonClientHeight(bool withScrollBars) const
{
    int h = insetTop + insetBottom;
    if (!withScrollBars && formSkin && horzScrollBar && horzScrollBar->shown)
        h -= formSkin->scrollBarSize;
    return h;
}

int SkinForm::getClientWidth() const
{
    return GetWidth() - getNonClientWidth(true);
}

int SkinForm::getClientHeight() const
{
    return GetHeight() - getNonClientHeight(true);
}

// --- plain operations ---------------------------------------------------------

void SkinForm::invalidate()
{
    // The test comes first because GetHandle would create the window. The frame is marked along
    // with the client area and the children, and all of it is painted later.
    if (HandleAllocated())
        RedrawWindow(GetHandle(), nullptr, 0, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN);
}

void SkinForm::invalidateRect(const GRect& rect)
{
    if (!HandleAllocated())
        return;
    // The rectangle is in client coordinates, and its background is not erased first.
    const RECT r{rect.left, rect.top, rect.right, rect.bottom};
    InvalidateRect(GetHandle(), &r, FALSE);
}

void SkinForm::update()
{
    Update();
}

void SkinForm::repaint()
{
    // Unlike invalidate, this paints before it returns.
    if (HandleAllocated())
        RedrawWindow(GetHandle(), nullptr, 0,
                     RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW);
}

void SkinForm::setFocus()
{
    ::SetFocus(GetHandle());
}

void SkinForm::bringToTop()
{
    SetWindowPos(GetHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

GPoint SkinForm::clientToScreen(const GPoint& p)
{
    POINT q{p.x, p.y};
    ::ClientToScreen(GetHandle(), &q);
    return GPoint(q.x, q.y);
}

GPoint SkinForm::screenToClient(const GPoint& p)
{
    POINT q{p.x, p.y};
    ::ScreenToClient(GetHandle(), &q);
    return GPoint(q.x, q.y);
}

bool SkinForm::addComponent(GcComponent* component)
{
    component->setNativeParent(this);
    return true;
}

uint8_t SkinForm::dragOut(uint8_t& effect)
{
    // Given up first, since a drag and drop operation follows the mouse by itself.
    releaseMouse();
    return dropSource.doDragDrop(effect);
}

// Capture for the client area's own use. With ncCapture false, dragHandling reports when the
// pointer crosses the client area's edge. Captures do not nest: a second request returns false and
// changes nothing.
bool SkinForm::captureMouse()
{
    if (captured)
        return false;
    SetMouseCapture(true);
    captured = true;
    captureInsideClient = true;
    ncCapture = false;
    return true;
}

// Harmless without a capture, which buttonUp relies on when it calls this twice.
bool SkinForm::releaseMouse()
{
    if (!captured)
        return false;
    SetMouseCapture(false);
    captured = false;
    return true;
}

bool SkinForm::takeFrameCapture()
{
    if (captured)
        return false;
    SetMouseCapture(true);
    captured = true;
    // Marks the capture as the frame's, so that dragHandling leaves out the notices about entering
    // and leaving the client area.
    ncCapture = true;
    captureInsideClient = true;
    return true;
}

// --- window state, activation, closing --------------------------------------

void SkinForm::setWindowState(uint8_t state)
{
    if (state == windowState)
        return;
    switch (state) {
    case StateMaximized: {
        // Maximizing starts from the normal state alone, so normalBounds cannot be overwritten
        // with the place of a minimized window.
        if (windowState != StateNormal)
            return;
        normalBounds = getBoundsRect();
        hasNormalBounds = true;
        windowState = StateMaximized;
        GSize size;
        if (windowKind == 2 && framePanel) {
            size = framePanel->getFrameAreaSize();
        } else {
            const plat::ScreenMetrics s = plat::screenMetrics();
            size = GSize(s.workRight - s.workLeft, s.workBottom - s.workTop);
        }
        setBoundsRect(GRect(GPoint(0, 0), size));
        if (windowKind == 2 && framePanel)
            framePanel->maximizeFrame(this);
        break;
    }
    case StateMinimized:
        // The state must be set before the message is sent. skinWndProc receives SC_MINIMIZE and
        // calls this method again, which then returns at its first test, and the message goes on
        // to the previous procedure for the actual minimizing.
        windowState = StateMinimized;
        if (HandleAllocated())
            SendMessageA(GetHandle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        break;
    case StateNormal:
        if (windowState != StateMaximized && windowState != StateMinimized)
            return;
        windowState = StateNormal;
        // A window minimized without a maximize before has nothing saved:
        // it keeps where it is.
        setBoundsRect(hasNormalBounds ? normalBounds : getBoundsRect());
        if (windowKind == 2) {
            if (titleMaximizeButton)
                titleMaximizeButton->visible = true;
            if (framePanel)
                framePanel->restoreFrame(this);
        }
        break;
    default: break;
    }
}

void SkinForm::toggleMaximize()
{
    if (windowState == StateNormal)
        setWindowState(StateMaximized);
    else if (windowState == StateMaximized)
        setWindowState(StateNormal);
    // A maximized window of kind 2 has no frame, so its button drops the hot or pressed look here
    // and does not come back with it.
    if (windowKind == 2 && titleMaximizeButton)
        titleMaximizeButton->state = NcButton::Normal;
    updateMaximizePhases();
}

void SkinForm::setFullScreen(bool on)
{
    if (on == fullScreen)
        return;
    fullScreen = on;
    if (windowState == StateMaximized) {
        // The window keeps its size and its frame alone comes or goes, so the new insets have to
        // be there before frameChanged asks for them.
        computeInsets();
        if (HandleAllocated()) {
            frameChanged();
            // The frame's region and pieces follow at once: the size does
            // not change, so no WM_SIZE brings them.
            if (skinApplied)
                sizeHandling();
            redrawFrame();
            invalidate();
        }
    } else {
        maximize();
    }
}

void SkinForm::setActive(bool on)
{
    if (on && !active) {
        // Set before the window is raised and focused: both send messages that can lead back here,
        // and the changed flag ends such a call at once.
        active = true;
        bringToTop();
        setFocus();
        redrawFrame();
        activated();
    } else if (!on && active) {
        active = false;
        redrawFrame();
        deactivated();
    }
}

bool SkinForm::requestClose()
{
    // The refusal comes before anything has changed. After it the order counts: closing runs while
    // the window is still in its panel, and the panel lets go of the window before Close.
    if (!canClose())
        return false;
    closing();
    if (windowKind == 2 && framePanel)
        framePanel->removeFrame(this);
    Close();
    return true;
}

void SkinForm::redrawFrame()
{
    // The 1 stands for the whole frame instead of a region. The message is sent and not posted, so
    // the frame is drawn on return.
    if (HandleAllocated())
        SendMessageA(GetHandle(), WM_NCPAINT, 1, 0);
}

void SkinForm::formPaint(TObject*)
{
    GCanvas canvas(GetCanvas()->GetHandle());
    paintClient(canvas);
}

// --- the window procedure ----------------------------------------------------

// While the platform sizes the window its bounds are ahead of the VCL's.
GSize SkinForm::windowSize() const
{
    if (!HandleAllocated())
        return GSize(GetWidth(), GetHeight());
    RECT r{};
    // The handle getter is not const, hence the cast; the window itself is not changed.
    GetWindowRect(const_cast<SkinForm*>(this)->GetHandle(), &r);
    return GSize(r.right - r.left, r.bottom - r.top);
}

GPoint SkinForm::windowPointOfScreen(LPARAM lParam) const
{
    RECT r{};
    GetWindowRect(const_cast<SkinForm*>(this)->GetHandle(), &r);
    // The coordinates are signed, because a monitor left of or above the main one has negative
    // ones. The low word 0xFFF6 is -10, and in a window whose left edge is at -100 that gives x =
    // 90.
    return GPoint(int(short(lParam & 0xFFFF)) - r.left, int(short((lParam >> 16) & 0xFFFF)) - r.top);
}

void SkinForm::mouseLeftNotice()
{
    // Several messages can tell that the mouse has gone. The flag lets one mouseLeft follow each
    // mouseEntered.
    if (!mouseInside)
        return;
    mouseInside = false;
    mouseLeft();
}

void SkinForm::skinWndProc(TMessage& m)
{
    // A case that clears this keeps the message from the previous window procedure, and with it
    // from the VCL and the platform's default handling.
    bool goesOn = true;
    switch (m.Msg) {
    case WM_MOVE: goesOn = !moved(m); break;
    case WM_SIZE:
        sizeHandling();
        goesOn = skinApplied;
        break;
    case WM_KILLFOCUS: mouseLeftNotice(); break;
    case WM_SETTEXT:
        caption = GString(reinterpret_cast<const char*>(m.LParam));
        repaintTitleBar();
        // The message still goes on, so the form's own text changes along with the copy.
        m.Result = 1;
        break;
    case WM_PAINT:
        // Draws the frame with the first paint if no WM_NCPAINT has done so yet.
        if (!framePainted) {
            const HDC dc = GetWindowDC(GetHandle());
            paintFrame(dc);
            ReleaseDC(GetHandle(), dc);
            framePainted = true;
        }
        break;
    case WM_ERASEBKGND:
        if (!eraseBackground) {
            // Reports the background as erased without touching it, which leaves the whole picture
            // to the painting and avoids flicker.
            m.Result = 1;
            goesOn = false;
        }
        break;
    case WM_ACTIVATEAPP:
        if (m.WParam && windowState == StateMinimized)
            windowState = StateNormal;
        goesOn = false;
        break;
    case WM_MOUSEACTIVATE:
        setActive(true);
        m.Result = MA_ACTIVATE;
        break;
    case WM_CLOSE:
        // The desktop's close (its close command, a display closing the
        // program's window) takes the way of the close button, so the hook
        // can refuse and the window leaves its panel.
        requestClose();
        m.Result = 0;
        goesOn = false;
        break;
    case WM_WINDOWPOSCHANGING: {
        // Lays the bars out for the size the window is about to take, while it still has the old
        // one.
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(m.LParam);
        if (pos && !(pos->flags & SWP_NOSIZE))
            layoutScrollBars(pos->cx, pos->cy, horzScrollBar->position, vertScrollBar->position);
        break;
    }
    case WM_NCCALCSIZE: {
        // Both forms of the message carry the window's rectangle in the same place and take the
        // client's back there. A width of 100 with insets of 4 and 20 leaves 76 for the client; a
        // width of 20 gives left and right both 4, an empty area.
        RECT* r = m.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(m.LParam)->rgrc[0]
                           : reinterpret_cast<RECT*>(m.LParam);
        // A window smaller than its frame keeps an empty client area
        // inside the window instead of a turned-over rectangle.
        const RECT outer = *r;
        r->left = outer.left + insetLeft;
        r->top = outer.top + insetTop;
        r->right = std::max(r->left, outer.right - insetRight);
        r->bottom = std::max(r->top, outer.bottom - insetBottom);
        m.Result = 0;
        goesOn = false;
        break;
    }
    case WM_NCHITTEST:
        m.Result = hitTest(int(short(m.LParam & 0xFFFF)), int(short((m.LParam >> 16) & 0xFFFF)));
        goesOn = false;
        break;
    case WM_NCPAINT: {
        const HDC dc = GetWindowDC(GetHandle());
        paintFrame(dc);
        ReleaseDC(GetHandle(), dc);
        framePainted = true;
        m.Result = 0;
        goesOn = false;
        break;
    }
    case WM_NCACTIVATE:
        // Not passed on, since the default handling would draw the platform's caption over the
        // skin. When the window loses activation the result must be 1, because 0 would forbid the
        // change.
        if (m.WParam) {
            active = true;
            bringToTop();
            redrawFrame();
            m.Result = 0;
        } else {
            active = false;
            redrawFrame();
            m.Result = 1;
        }
        goesOn = false;
        break;
    case WM_NCMOUSEMOVE:
        // A pointer on the frame is no longer in the client area. The zone that hoverTracking uses
        // comes from the hit test the platform makes before it sends the move.
        mouseLeftNotice();
        hoverTracking(windowPointOfScreen(m.LParam));
        m.Result = 0;
        goesOn = false;
        break;
    case WM_NCLBUTTONDOWN:
        // Kept from the default handling, which would start a moving or sizing loop of its own.
        framePress(windowPointOfScreen(m.LParam));
        m.Result = 0;
        goesOn = false;
        break;
    case WM_NCLBUTTONUP:
        // A press on the frame captures the mouse, so its release arrives as WM_LBUTTONUP and is
        // dealt with there.
        m.Result = 0;
        goesOn = false;
        break;
    case WM_NCLBUTTONDBLCLK:
        frameDoubleClick(m);
        m.Result = 0;
        goesOn = false;
        break;
    case WM_KEYUP: {
        FormKeyEvent e;
        e.keyCode = uint32_t(m.WParam);
        e.firstPress = 0;
        e.shift = currentShiftState();
        if (keyUp(e)) {
            m.Result = 0;
            goesOn = false;
        }
        break;
    }
    case WM_SYSCOMMAND: systemCommand(m, goesOn); break;
    // Under capture the moves of a frame drag come as client messages too, with coordinates that
    // may lie outside the client area.
    case WM_MOUSEMOVE: goesOn = !dragHandling(m); break;
    case WM_LBUTTONUP: goesOn = !buttonUp(m); break;
    case WM_NCMOUSELEAVE:
        ncLeave();
        m.Result = 0;
        goesOn = false;
        break;
    case CM_MOUSELEAVE:
        // While the window has the capture, the mouse still counts as inside.
        if (GetCapture() != GetHandle())
            mouseLeftNotice();
        break;
    case CN_KEYDOWN: {
        FormKeyEvent e;
        e.keyCode = uint32_t(m.WParam & 0xFFFF);
        // Bit 30 tells whether the key was down before, so it is set for the repeats of a held
        // key.
        e.firstPress = (m.LParam & (LPARAM(1) << 30)) == 0;
        e.shift = currentShiftState();
        if (keyDown(e)) {
            m.Result = 1;
            goesOn = false;
        }
        break;
    }
    default: break;
    }
    if (goesOn && previousWindowProc)
        previousWindowProc(m);
}

void SkinForm::systemCommand(TMessage& m, bool& goesOn)
{
    // Maximizing and restoring are complete after setWindowState, so the message ends here.
    // Minimizing goes on, because the platform has to carry it out.
    switch (m.WParam) {
    case SC_MINIMIZE:
        setWindowState(StateMinimized);
        m.Result = 0;
        break;
    case SC_MAXIMIZE:
        setWindowState(StateMaximized);
        m.Result = 0;
        goesOn = false;
        break;
    case SC_RESTORE:
        setWindowState(StateNormal);
        m.Result = 0;
        goesOn = false;
        break;
    default: break;
    }
}

// --- hit test ------------------------------------------------------------------

LRESULT SkinForm::hitTest(int screenX, int screenY)
{
    // A drag keeps the zone it began in, since dragHandling reads it to know which edges move.
    if (dragMode != DragNone)
        return HTNOWHERE;
    RECT wr{};
    GetWindowRect(GetHandle(), &wr);
    const int x = screenX - wr.left;
    const int y = screenY - wr.top;
    const int width = wr.right - wr.left;
    const int height = wr.bottom - wr.top;
    const bool framed = !isFrameless() && formSkin;
    const int bl = framed ? formSkin->borderLeft : 0;
    const int bt = framed ? formSkin->borderTop : 0;
    const int br = framed ? formSkin->borderRight : 0;
    const int bb = framed ? formSkin->borderBottom : 0;
    const int s = formSkin ? formSkin->scrollBarSize : 0;
    const bool hShown = horzScrollBar && horzScrollBar->shown;
    const bool vShown = vertScrollBar && vertScrollBar->shown;
    const ScrollBarLayout& hl = horzScrollBar->layout;
    const ScrollBarLayout& vl = vertScrollBar->layout;

    // The window is cut into columns and rows, and the pair gives the zone. The tests run from
    // left to right and the first match wins. In a width of 200 with a right border of 4 and a
    // shown bar of 16, C ends before 180, V covers 180 to 195 and R starts at 196. H1 to H3 divide
    // the horizontal bar at its thumb and count as client columns in the rows above it.
    enum Col { L, H1, H2, H3, C, V, R } col;
    if (framed && x < bl)
        col = L;
    else if (hShown && x < hl.thumbStart)
        col = H1;
    else if (hShown && x < hl.thumbEnd)
        col = H2;
    else if (hShown && x < hl.end)
        col = H3;
    else if (x < width - br - (vShown ? s : 0))
        col = C;
    else if (x < width - br)
        col = V;
    else
        col = R;

    enum Row { T, Ti, M, V1, V2, V3, Cr, Hr, B } row;
    // Without a title bar its row takes no height: the client area starts
    // right below the border (or the menu bar).
    const int titleEnd = bt + (hasTitleBar && formSkin ? formSkin->titleBarHeight : 0);
    // The same from top to bottom. V1 to V3 divide the vertical bar at its thumb and matter in
    // column V; in the columns left of it they are client area.
    if (framed && y < bt)
        row = T;
    else if (framed && y < titleEnd)
        row = Ti;
    else if (framed && hasMenuBar && y < insetTop)
        row = M;
    else if (vShown && y < vl.thumbStart)
        row = V1;
    else if (vShown && y < vl.thumbEnd)
        row = V2;
    else if (vShown && y < vl.end)
        row = V3;
    else if (y < height - bb - (hShown ? s : 0))
        row = Cr;
    else if (y < height - bb)
        row = Hr;
    else
        row = B;

    uint8_t z = ZoneClient;
    switch (col) {
    case L: z = row == T ? ZoneTopLeft : row == B ? ZoneBottomLeft : ZoneLeft; break;
    case R: z = row == T ? ZoneTopRight : row == B ? ZoneBottomRight : ZoneRight; break;
    case V:
        switch (row) {
        case T: z = ZoneTop; break;
        case Ti: z = ZoneTitle; break;
        case M: z = ZoneMenu; break;
        case V1: z = ZoneVScrollBefore; break;
        case V2: z = ZoneVScrollThumb; break;
        case V3: z = ZoneVScrollAfter; break;
        case Cr: z = ZoneClient; break;
        // The square where the two bars meet sizes the window like its bottom right corner when
        // there is a frame.
        case Hr: z = framed ? ZoneBottomRight : ZoneSizeSquare; break;
        case B: z = ZoneBottom; break;
        }
        break;
    default:
        switch (row) {
        case T: z = ZoneTop; break;
        case Ti: z = ZoneTitle; break;
        case M: z = ZoneMenu; break;
        case Hr:
            z = col == H1 ? ZoneHScrollBefore : col == H2 ? ZoneHScrollThumb : col == H3 ? ZoneHScrollAfter : ZoneClient;
            break;
        case B: z = ZoneBottom; break;
        default: z = ZoneClient; break;
        }
        break;
    }
    // Stored before the code is chosen: the mouse handlers work with the zone, and the code
    // returned is for the platform.
    zone = z;

    // Indexed by the zone's number, so the order has to follow the zones' values.
    static const LRESULT codes[20] = {HTNOWHERE,   HTTOPLEFT,  HTLEFT,     HTTOP,      HTTOPRIGHT,
                                      HTRIGHT,     HTBOTTOMRIGHT, HTBOTTOM, HTBOTTOMLEFT, HTCLIENT,
                                      HTHSCROLL,   HTHSCROLL,  HTHSCROLL,  HTVSCROLL,  HTVSCROLL,
                                      HTVSCROLL,   HTNOWHERE,  HTNOWHERE,  HTCAPTION,  HTMENU};
    // HTBORDER gives an edge without sizing arrows, for a window that cannot be sized now.
    if (z >= ZoneTopLeft && z <= ZoneBottomLeft && (!resizable || windowState == StateMaximized))
        return HTBORDER;
    return codes[z];
}

// --- frame mouse handling ------------------------------------------------------

void SkinForm::hoverTracking(const GPoint& p)
{
    buttonHitTest(p);
    setHotThumbBar(zone == ZoneHScrollThumb ? horzScrollBar : zone == ZoneVScrollThumb ? vertScrollBar : nullptr);
    // One request brings a single leave message. ncLeave clears the flag, so the next move over
    // the frame asks again.
    if (!trackingNcLeave) {
        TRACKMOUSEEVENT t{};
        t.cbSize = sizeof t;
        t.dwFlags = TME_LEAVE | TME_NONCLIENT;
        t.hwndTrack = GetHandle();
        TrackMouseEvent(&t);
        trackingNcLeave = true;
    }
}

void SkinForm::ncLeave()
{
    trackingNcLeave = false;
    // A drag or a held button keeps its zone and look although the pointer leaves the frame;
    // buttonUp ends them.
    if (dragMode != DragNone || pressedButton)
        return;
    zone = ZoneNone;
    if (hotButton) {
        hotButton->state = NcButton::Normal;
        drawButton(hotButton);
        hotButton = nullptr;
    }
    setHotThumbBar(nullptr);
}

void SkinForm::confineCursor()
{
    if (windowKind != 2)
        return;
    // The cursor is held inside the parent's window, so the form cannot be dragged out of reach. A
    // form without a parent is not confined.
    TWinControl* parent = GetParent();
    if (!parent)
        return;
    RECT r{};
    GetWindowRect(parent->GetHandle(), &r);
    ClipCursor(&r);
    cursorClipped = true;
}

void SkinForm::freeCursor()
{
    // Lifts the confinement just when this window has set it, as another program may have one of
    // its own.
    if (!cursorClipped)
        return;
    ClipCursor(nullptr);
    cursorClipped = false;
}

void SkinForm::framePress(const GPoint& p)
{
    setFocus();
    if (hotButton) {
        pressButton();
    } else if (zone >= ZoneTopLeft && zone <= ZoneBottomLeft) {
        if (resizable && formSkin) {
            dragMode = DragResize;
            confineCursor();
            // Keeps the pointer's distance to the edge it grips, so the edge does not jump at the
            // first move. At the left and top this is the window point itself. At the right, a
            // width of 200, a border of 4 and a press at 198 give -2, and dragHandling gets 4 +
            // 198 - 2 = 200 back, the width unchanged.
            const int w = GetWidth();
            const int h = GetHeight();
            if (zone == ZoneTopLeft || zone == ZoneLeft || zone == ZoneBottomLeft)
                grabX = p.x;
            else if (zone == ZoneTopRight || zone == ZoneRight || zone == ZoneBottomRight)
                grabX = w - formSkin->borderRight - p.x;
            if (zone == ZoneTopLeft || zone == ZoneTop || zone == ZoneTopRight)
                grabY = p.y;
            else if (zone == ZoneBottomRight || zone == ZoneBottom || zone == ZoneBottomLeft)
                grabY = h - formSkin->borderBottom - p.y;
        }
    } else if (zone == ZoneTitle) {
        if (movable) {
            grabX = p.x + GetLeft();
            grabY = p.y + GetTop();
            dragMode = DragMove;
            confineCursor();
        }
    } else if (zone == ZoneHScrollThumb || zone == ZoneVScrollThumb) {
        const bool horizontal = zone == ZoneHScrollThumb;
        SkinScrollBar* bar = horizontal ? horzScrollBar : vertScrollBar;
        // The distance from the thumb's start to the pointer, which tells where the thumb was
        // gripped.
        thumbGrab = (horizontal ? p.x : p.y) - bar->layout.thumbPos;
        dragMode = horizontal ? DragHorzThumb : DragVertThumb;
        drawScrollBars();
    } else if (zone >= ZoneHScrollBefore && zone <= ZoneVScrollAfter) {
        // A page a press; nothing repeats while the button is held.
        const GSize client(GetWidth() - insetLeft - insetRight, GetHeight() - insetTop - insetBottom);
        // A page is the size of the client area: with a width of 300 the view is asked to go 300
        // to the left or right. The drag mode set here moves nothing; it marks the press until
        // buttonUp clears it.
        switch (zone) {
        case ZoneHScrollBefore: dragMode = DragPageLeft; scrollBy(-client.width, 0); break;
        case ZoneHScrollAfter: dragMode = DragPageRight; scrollBy(client.width, 0); break;
        case ZoneVScrollBefore: dragMode = DragPageUp; scrollBy(0, -client.height); break;
        default: dragMode = DragPageDown; scrollBy(0, client.height); break;
        }
    }
    // Captures after any press on the frame, so the release arrives even when it happens outside
    // the window. The flag makes buttonUp give the capture back.
    takeFrameCapture();
    releaseOnButtonUp = true;
}

void SkinForm::frameDoubleClick(TMessage& m)
{
    // Maximizing goes first, then the hook is asked. What neither takes counts as another press,
    // so quick clicks on an arrow or a scroll bar are not lost.
    if (captionDblClickMaximizes && zone == ZoneTitle) {
        toggleMaximize();
        return;
    }
    if (zone == ZoneTitle && captionDoubleClicked(m))
        return;
    framePress(windowPointOfScreen(m.LParam));
}

bool SkinForm::dragHandling(TMessage& m)
{
    const TWMMouse mouse = mouseRecord(m);
    const GPoint client(mouse.XPos, mouse.YPos);
    // The first move without capture after the mouse was away counts as entering.
    if (!captured && !mouseInside) {
        mouseInside = true;
        mouseEntered();
    }
    // Reports a crossing of the client area's edge once, not at every move beyond it.
    if (captured && !ncCapture) {
        const bool inside = getClientRect().contains(client);
        if (inside && !captureInsideClient) {
            captureInsideClient = true;
            captureEnteredClient(TShiftState());
        } else if (!inside && captureInsideClient) {
            captureInsideClient = false;
            captureLeftClient(TShiftState());
        }
    }
    // Frame positions count from the window's corner: with insets of 4 and 28 the client point
    // (-4, 10) becomes (0, 38).
    const GPoint p(client.x + insetLeft, client.y + insetTop);
    if (pressedButton) {
        followButton(p);
        return true;
    }
    // A page press has nothing to follow, so the move goes on to the previous procedure.
    if (dragMode >= DragPageLeft)
        return false;
    if (dragMode == DragHorzThumb || dragMode == DragVertThumb) {
        followThumb(p);
        m.Result = 0;
        return true;
    }
    if (dragMode == DragNone || windowState == StateMaximized)
        return false;
    if (dragMode == DragMove) {
        // Works in screen coordinates, since client ones shift with the window. The window moves
        // by the step since the last message: from 500 to 510 takes it 10 to the right, and 510 is
        // the next start.
        const GPoint screen = clientToScreen(client);
        const int dx = screen.x - grabX;
        const int dy = screen.y - grabY;
        grabX = screen.x;
        grabY = screen.y;
        setPosition(GPoint(GetLeft() + dx, GetTop() + dy));
        m.Result = 0;
        return true;
    }
    if (dragMode == DragResize && formSkin) {
        const GcSizeRange range = getSizeRange();
        int left = GetLeft(), top = GetTop();
        const int width = GetWidth(), height = GetHeight();
        int newWidth = width, newHeight = height;
        // The left edge moves and the right one stays. In a width of 200 a pull of 10 to the right
        // gives 190 and moves left by 10; if the range allows no less than 195, left moves by 5.
        // Taking left from the clamped width keeps the window from sliding once the limit is
        // reached.
        if (zone == ZoneTopLeft || zone == ZoneLeft || zone == ZoneBottomLeft) {
            newWidth = range.clampWidth(width - (p.x - grabX));
            left += width - newWidth;
        } else if (zone == ZoneTopRight || zone == ZoneRight || zone == ZoneBottomRight) {
            newWidth = range.clampWidth(formSkin->borderRight + p.x + grabX);
        }
        // The same for the heights: the top edge follows the clamped height, and the bottom edge
        // leaves top alone.
        if (zone == ZoneTopLeft || zone == ZoneTop || zone == ZoneTopRight) {
            newHeight = range.clampHeight(height - (p.y - grabY));
            top += height - newHeight;
        } else if (zone == ZoneBottomRight || zone == ZoneBottom || zone == ZoneBottomLeft) {
            newHeight = range.clampHeight(formSkin->borderBottom + p.y + grabY);
        }
        setBounds(left, top, newWidth, newHeight);
        m.Result = 0;
        return true;
    }
    return false;
}

bool SkinForm::buttonUp(TMessage& m)
{
    // The capture goes back first, so a button's click handler runs with the mouse free.
    if (releaseOnButtonUp) {
        releaseOnButtonUp = false;
        releaseMouse();
    }
    if (pressedButton) {
        releaseButton();
        pressedButton = nullptr;
        m.Result = 0;
        return true;
    }
    if (dragMode == DragNone)
        return false;
    // Noted before the mode is cleared, because the bars are to be redrawn without a drag.
    const bool thumb = dragMode == DragHorzThumb || dragMode == DragVertThumb;
    hotThumbBar = nullptr;
    dragMode = DragNone;
    if (thumb)
        drawScrollBars();
    releaseMouse();
    freeCursor();
    m.Result = 0;
    return true;
}

// --- the title buttons ---------------------------------------------------------

void SkinForm::createButtons()
{
    menuBarButtons.clear();
    menuBarItems.clear();
    // These point to buttons of the lists, so they are emptied along with them.
    hotButton = pressedButton = openMenuButton = nullptr;
    ncButtons.clear();
    titleIconButton = titleMinimizeButton = titleMaximizeButton = titleCloseButton = nullptr;
    childMinimizeButton = childRestoreButton = childCloseButton = nullptr;

    // Enters a button in ncButtons, through which it is hit-tested. Null phases leave it without
    // picture or size, so it cannot be hit.
    auto make = [this](GButtonPhases* phases, bool visible, void (SkinForm::*click)(NcButton*)) {
        auto* b = new NcGcButton();
        ncButtons.push_back(b);
        b->setPhases(phases);
        b->visible = visible;
        if (click)
            b->setOnClick(new NcClick(this, click));
        return b;
    };
    // The arrows start hidden and have no callback: pressButton and followButton step them through
    // arrowStep.
    leftArrowButton = make(formSkin->arrowLeft, false, nullptr);
    rightArrowButton = make(formSkin->arrowRight, false, nullptr);
    upArrowButton = make(formSkin->arrowUp, false, nullptr);
    downArrowButton = make(formSkin->arrowDown, false, nullptr);
    if (hasIconButton)
        titleIconButton = make(formSkin->iconButton, true, &SkinForm::onIconClick);
    if (hasMinimizeButton)
        titleMinimizeButton = make(formSkin->minimizeButton, true, &SkinForm::onMinimizeClick);
    if (hasMaximizeButton) {
        titleMaximizeButton = make(formSkin->maximizeButton, true, &SkinForm::onMaximizeClick);
        updateMaximizePhases();
    }
    if (hasCloseButton)
        titleCloseButton = make(formSkin->closeButton, true, &SkinForm::onCloseClick);
    // Hidden at first as well; their clicks end in the hooks for a maximized child.
    if (windowKind == 1) {
        childMinimizeButton = make(formSkin->maxChildMinimizeButton, false, &SkinForm::onChildMinimizeClick);
        childRestoreButton = make(formSkin->maxChildRestoreButton, false, &SkinForm::onChildRestoreClick);
        childCloseButton = make(formSkin->maxChildCloseButton, false, &SkinForm::onChildCloseClick);
    }
}

void SkinForm::placeButtons()
{
    if (!formSkin)
        return;
    // Asks for the real size, as the VCL's width lags behind while the platform sizes the window.
    const int width = windowSize().width;
    if (hasTitleBar && !isFrameless()) {
        const int tb = formSkin->getCloseButtonWidth();
        const int step = tb + formSkin->titleButtonGap;
        // Places count from the right. A width of 400, an offset of 5, buttons of 20 and a gap of
        // 2 give 373 for close, 351 for maximize and 329 for minimize. A button that does not
        // exist leaves its place empty.
        const int x0 = width - formSkin->titleButtonOffsetRight - step;
        const int y = formSkin->titleButtonOffsetTop;
        if (titleIconButton) {
            titleIconButton->x = 10;
            titleIconButton->y = formSkin->iconOffsetY;
        }
        const std::pair<NcGcButton*, int> places[] = {
            {titleCloseButton, x0}, {titleMaximizeButton, x0 - step}, {titleMinimizeButton, x0 - 2 * step}};
        for (const auto& [b, x] : places)
            if (b) {
                b->x = x;
                b->y = y;
            }
    }
    if (hasMenuBar) {
        const GBitmap* n = formSkin->maxChildMinimizeButton ? formSkin->maxChildMinimizeButton->normal : nullptr;
        const int h = n ? n->getSize().height : 0;
        // Centres the pictures in the menu bar: a bar of 20 and a picture of 14 leave 3 above it.
        const int y = (formSkin->menuBarHeight - h) / 2 + formSkin->borderTop + formSkin->titleBarHeight;
        const std::pair<NcGcButton*, int> places[] = {
            {childCloseButton, width - 27}, {childRestoreButton, width - 44}, {childMinimizeButton, width - 61}};
        for (const auto& [b, x] : places)
            if (b) {
                b->x = x;
                b->y = y;
            }
    }
}

// A maximized window shows the restore picture, and setPhases takes over its size too. A minimized
// one keeps what it has.
void SkinForm::updateMaximizePhases()
{
    if (isFrameless() || !titleMaximizeButton || !formSkin)
        return;
    if (windowState == StateNormal)
        titleMaximizeButton->setPhases(formSkin->maximizeButton);
    else if (windowState == StateMaximized)
        titleMaximizeButton->setPhases(formSkin->restoreButton);
}

bool SkinForm::isTitleButton(const NcButton* b) const
{
    return b && (b == titleIconButton || b == titleMinimizeButton || b == titleMaximizeButton || b == titleCloseButton);
}

void SkinForm::drawButton(NcButton* button)
{
    if (!button || !HandleAllocated())
        return;
    // The window's device context starts at the window's corner, as the buttons' coordinates do,
    // and reaches the frame. The button is drawn at once, without a paint message.
    const HDC dc = GetWindowDC(GetHandle());
    GCanvas canvas(dc);
    button->draw(canvas, activeLook(), GPoint(0, 0));
    ReleaseDC(GetHandle(), dc);
}

void SkinForm::buttonHitTest(const GPoint& p)
{
    hotButton = nullptr;
    // Goes through all buttons without stopping at a hit, so that one the pointer has left returns
    // to its normal look. Where two overlap, the later one becomes hot.
    for (NcButton* b : ncButtons) {
        if (b->visible && b->contains(p)) {
            hotButton = b;
            // While a button is held the others do not light up, and the held one turns hot here
            // before followButton presses it again.
            if (b->state == NcButton::Normal && (!pressedButton || pressedButton == b)) {
                b->state = NcButton::Hot;
                drawButton(b);
            }
        } else if (b->state != NcButton::Normal) {
            b->state = NcButton::Normal;
            drawButton(b);
        }
    }
}

// Needs a hot button, which framePress has tested. An arrow steps at once and starts repeating
// after 300 ms, so a short click makes a single step.
void SkinForm::pressButton()
{
    dragMode = DragButton;
    pressedButton = hotButton;
    pressedButton->state = NcButton::Pressed;
    drawButton(pressedButton);
    if (isArrow(pressedButton)) {
        arrowStep(pressedButton);
        repeatTimer->setInterval(300);
        repeatTimer->start();
    }
}

// A held button loses its pressed look when the pointer leaves it and gets it back on return. An
// arrow then steps at once and repeats after 50 ms, without the longer wait of the first press.
void SkinForm::followButton(const GPoint& p)
{
    buttonHitTest(p);
    if (pressedButton != hotButton) {
        if (pressedButton->state != NcButton::Normal) {
            pressedButton->state = NcButton::Normal;
            drawButton(pressedButton);
        }
    } else if (pressedButton->state != NcButton::Pressed) {
        pressedButton->state = NcButton::Pressed;
        drawButton(pressedButton);
        if (isArrow(pressedButton)) {
            arrowStep(pressedButton);
            repeatTimer->setInterval(50);
            repeatTimer->start();
        }
    }
}

void SkinForm::releaseButton()
{
    dragMode = DragNone;
    repeatTimer->stop();
    NcButton* b = pressedButton;
    // A click counts when the pointer is still on the button pressed. Letting go elsewhere cancels
    // it.
    if (b == hotButton && b->onClick) {
        // Asked before the callback, which may replace the buttons. After a title button the
        // window may have moved or closed, so no new hit test follows; after the others it shows
        // what now lies under the pointer.
        const bool title = isTitleButton(b);
        b->onClick->invoke(b);
        if (!title) {
            POINT c{};
            GetCursorPos(&c);
            RECT r{};
            GetWindowRect(GetHandle(), &r);
            buttonHitTest(GPoint(c.x - r.left, c.y - r.top));
        }
    }
    pressedButton = nullptr;
}

void SkinForm::onIconClick(NcButton*) {}

void SkinForm::onMinimizeClick(NcButton*)
{
    setWindowState(StateMinimized);
}

void SkinForm::onMaximizeClick(NcButton*)
{
    toggleMaximize();
}

void SkinForm::onCloseClick(NcButton*)
{
    requestClose();
}

void SkinForm::onChildMinimizeClick(NcButton*)
{
    minimizeMaxChild();
}

void SkinForm::onChildRestoreClick(NcButton*)
{
    restoreMaxChild();
}

void SkinForm::onChildCloseClick(NcButton*)
{
    closeMaxChild();
}

