// The picture window's input: every mouse and key event goes, with the
// pointer in picture coordinates, to the tool in charge, and the window then
// shows what the tool changed. Around that: the drag threshold, scrolling
// while the pointer is near the border, the repeat of a spraying brush, the
// space bar's hand, the wheel's zoom, dropped layers and bitmaps, the context
// menu of the layers under the pointer and the zoom menu.

#include <cstdio>

#include "Core.h"
#include "GClipboardFormat.h"
#include "GDragDrop.h"
#include "GResString.h"
#include "GSystem.h"
#include "GTimer.h"
#include "BrushModel.h"
#include "Layer.h"
#include "ObjectMgr.h"
#include "PicFrame.h"
#include "PictureFramePanel.h"
#include "Picture.h"
#include "PlatClock.h"
#include "PlatInput.h"
#include "Session.h"
#include "TEditDlg.h"
#include "ToolModeSrv.h"
#include "VclMenu.h"

namespace {

using InputTick = GFunctor1_void<TPicFrame, GTimer*>;
constexpr int kAutoScrollInterval = 50;
constexpr int kBrushRepeatInterval = 5;
// The width of the border zone in which the window scrolls by itself.
constexpr int kBorderZone = 30;
// The pointer must leave the square of this half side around the press
// before a threshold tool sees the drag (right and bottom edge excluded).
constexpr int kDragThreshold = 4;
// The two factors are reciprocals (1 / 1.3 = 0.76923...), so a step in followed by a step out
// brings the zoom back: 1.0 goes to 1.3 and then to 1.0 again, up to rounding.
constexpr double kWheelZoomIn = 1.3;
constexpr double kWheelZoomOut = 0.76923076923076923;

// A clock that never goes back: the wall clock's seconds and milliseconds
// would wrap at every minute and stop a spraying brush until the pointer
// moves.
TPicFrame::InputClock g_clock = &plat::monotonicMilliseconds;

// Tools take the shift and button state as one byte, so just the low eight bits of the set survive
// the cast.
uint8_t shiftByte(TShiftState shift)
{
    return uint8_t(shift.bits());
}

// What the fixed items of the context menu do.
enum ContextAction : int {
    // The value is stored as the Tag of its menu item, and fixedItemClick switches on it.
    ActionObjectFromMask,
    ActionCut,
    ActionCopy,
    ActionPasteAsObject,
    ActionPasteAsPicture,
    ActionPasteAsObjectInPicture,
    ActionRename,
    ActionToTop,
    ActionToBottom,
    ActionOneUp,
    ActionOneDown,
    ActionDelete,
    ActionMerge,
    ActionMergeAll,
    // Marks separators and the parents of submenus; such items get no click handler.
    ActionNone,
};

// The command ids the session stack enables the items by; none: always.
constexpr int kAlwaysEnabled = -1;

// Carries a drop of one format to the window. It holds the window's pointer without owning it:
// freeInput of that window deletes the handlers.
class PicFrameDropHandler : public GDropTargetTypeHandler {
public:
    PicFrameDropHandler(TPicFrame* frame, GClipboardFormat format) : m_frame(frame), m_format(format) {}
    GClipboardFormat format() const override { return m_format; }
    void drop(const void* data, SIZE_T size, const POINTL& point) override
    {
        // The point is in screen coordinates here; dropData turns it into a picture position. The
        // handler adds its own format, so that one dropData can serve both handlers.
        m_frame->dropData(m_format, data, std::size_t(size), GPoint(point.x, point.y));
    }

private:
    TPicFrame* m_frame;
    GClipboardFormat m_format;
};

// The private layer format "Glimmerhaus Layer 1.0".
class PicFrameDropGHLayer1Handler : public PicFrameDropHandler {
public:
    explicit PicFrameDropGHLayer1Handler(TPicFrame* frame) : PicFrameDropHandler(frame, cfGHLayer1) {}
};

// A device-independent bitmap.
class PicFrameDropDIBHandler : public PicFrameDropHandler {
public:
    explicit PicFrameDropDIBHandler(TPicFrame* frame) : PicFrameDropHandler(frame, cfDib) {}
};

}  // namespace

// Gives the name that belongs to a command. The switch has no default; a value outside the enum
// falls through to the empty string.
const char* frameCommandName(FrameCommand command)
{
    switch (command) {
    case FrameCommand::Cut: return "CutItemClick";
    case FrameCommand::Copy: return "EditCopy1Execute";
    case FrameCommand::PasteAsObject: return "EditPaste1Execute";
    case FrameCommand::PasteAsPicture: return "PastePicItemClick";
    case FrameCommand::PasteAsObjectInPicture: return "PastePicObjItemClick";
    case FrameCommand::DeleteObject: return "DelObjItemClick";
    case FrameCommand::MergeObject: return "MergeObjItemClick";
    case FrameCommand::MergeAllObjects: return "MergeAllObjItemClick";
    case FrameCommand::ViewAll: return "ViewAllItemClick";
    case FrameCommand::Zoom100: return "Zoom100ButtonClick";
    case FrameCommand::ZoomIn: return "ZoomInItemClick";
    case FrameCommand::ZoomOut: return "ZoomOutItemClick";
    }
    return "";
}

// Swaps the clock that all picture windows share and returns the one in use before, so that a
// caller can put it back. Null selects the built-in monotonic clock, which keeps g_clock callable
// at any time.
TPicFrame::InputClock TPicFrame::setInputClock(InputClock clock)
{
    const InputClock previous = g_clock;
    g_clock = clock ? clock : &plat::monotonicMilliseconds;
    return previous;
}

// Sets up what the handlers below rely on: the timers, both menus and the drop handlers must exist
// before the events are connected at the end. The drop handlers are just created here;
// registerDrop adds them to the window.
void TPicFrame::buildInput()
{
    m_autoScrollTimer = new GTimer(new InputTick(this, &TPicFrame::onAutoScrollTick), kAutoScrollInterval);
    m_brushRepeatTimer = new GTimer(new InputTick(this, &TPicFrame::onBrushRepeatTick), kBrushRepeatInterval);
    // Without a start value, the first brush repeat would measure its pause from whatever the
    // field held.
    m_lastMoveTime = g_clock();
    buildContextMenu();
    buildZoomMenu();
    m_dropLayerHandler = new PicFrameDropGHLayer1Handler(this);
    m_dropDibHandler = new PicFrameDropDIBHandler(this);
    OnMouseDown = TMouseEvent(this, &TPicFrame::FormMouseDown);
    OnMouseMove = TMouseMoveEvent(this, &TPicFrame::FormMouseMove);
    OnMouseUp = TMouseEvent(this, &TPicFrame::FormMouseUp);
    OnDblClick = TNotifyEvent(this, &TPicFrame::FormDblClick);
    OnMouseWheel = TMouseWheelEvent(this, &TPicFrame::FormMouseWheel);
    OnKeyPress = TKeyPressEvent(this, &TPicFrame::FormKeyPress);
}

// Undoes buildInput. The events are disconnected first, because handlers such as FormMouseUp use
// the timers without a null check. The pointers are cleared after the deletes, which
// showContextMenu and showZoomMenu test for.
void TPicFrame::freeInput()
{
    OnMouseDown = TMouseEvent();
    OnMouseMove = TMouseMoveEvent();
    OnMouseUp = TMouseEvent();
    OnDblClick = TNotifyEvent();
    OnMouseWheel = TMouseWheelEvent();
    OnKeyPress = TKeyPressEvent();
    delete m_autoScrollTimer;
    m_autoScrollTimer = nullptr;
    delete m_brushRepeatTimer;
    m_brushRepeatTimer = nullptr;
    delete m_contextMenu;
    m_contextMenu = nullptr;
    // The item belongs to the context menu and went with it, so the pointer is cleared and not
    // deleted.
    m_firstFixedItem = nullptr;
    delete m_zoomMenu;
    m_zoomMenu = nullptr;
    // The drop target is revoked when the window closes or goes.
    revokeDropTarget();
    // The handlers may go only after the revoke above, or a drop could still reach a deleted one.
    delete m_dropLayerHandler;
    m_dropLayerHandler = nullptr;
    delete m_dropDibHandler;
    m_dropDibHandler = nullptr;
}

// Gives the tool that receives the input, or null while the core or its tool service does not
// exist. The handlers check for null on each event, so input that comes too early is dropped.
ToolMode* TPicFrame::inputTool() const
{
    ToolModeSrv* tools = theCore ? theCore->toolModeSrv : nullptr;
    return tools ? tools->current(true) : nullptr;
}

GPoint TPicFrame::cursorClientPoint()
{
    return screenToClient(getCursorPos());
}

// --- the mouse ---

void TPicFrame::FormMouseDown(TObject*, TMouseButton button, TShiftState shift, int x, int y)
{
    // Keys and the wheel go to the window with the focus, so a press in the picture has to claim
    // it.
    if (CanFocus())
        SetFocus();
    // A second button pressed while the other is held does not start a new press for the tool. The
    // press that belongs to a double click is left out as well, since FormDblClick reports that
    // one.
    if ((button == mbRight && shift.Contains(ssLeft)) || (button == mbLeft && shift.Contains(ssRight)) ||
        shift.Contains(ssDouble))
        return;
    ToolMode* tool = inputTool();
    if (!tool)
        return;
    // The capture comes before the tool hears of the press, so moves and the release reach this
    // window even when the pointer leaves it during the drag. FormMouseUp gives it back.
    if (tool->capturesMouse())
        captureMouse();
    const GPoint p(x, y);
    tool->mouseDown(this, p, clientToPicture(p), shiftByte(shift), int(button));
    // The centre of the threshold square that FormMouseMove tests.
    m_pressPoint = p;
    takePictureChanges();
}

void TPicFrame::FormMouseMove(TObject*, TShiftState shift, int x, int y)
{
    // A spraying brush repeats only after the pointer has rested for a while, and brushRepeatTick
    // counts that pause from here.
    m_lastMoveTime = g_clock();
    ToolMode* tool = inputTool();
    if (!tool)
        return;
    const GPoint p(x, y);
    const bool left = shift.Contains(ssLeft);
    if (tool->autoScrolls(left)) {
        const GRect client = getClientRect();
        // In the border zone means inside the client area but outside the area shrunk by 30 on
        // each side. With a client area of 400 by 300 the inner area runs from 30 to 370 and from
        // 30 to 270, so x = 385 starts the timer and x = 200, y = 150 stops it.
        if (client.contains(p) && !client.inflated(-kBorderZone).contains(p)) {
            m_autoScrollTimer->start();
            m_autoScrollPoint = p;
        } else {
            m_autoScrollTimer->stop();
        }
    }
    bool held = false;
    // Once the pointer has left the square, m_dragStarted stays set until the release, so coming
    // back near the press point does not hold the moves again. For a press at x = 100 the moves
    // from 96 to 103 are held back, while 95 and 104 start the drag.
    if (left && tool->usesDragThreshold() && !m_dragStarted) {
        const GRect square(m_pressPoint.x - kDragThreshold, m_pressPoint.y - kDragThreshold,
                           m_pressPoint.x + kDragThreshold, m_pressPoint.y + kDragThreshold);
        if (square.contains(p))
            held = true;
        else
            m_dragStarted = true;
    }
    if (!held)
        tool->mouseMove(this, p, clientToPicture(p), shiftByte(shift));
    takePictureChanges();
}

void TPicFrame::FormMouseUp(TObject*, TMouseButton button, TShiftState shift, int x, int y)
{
    // Stopped before the early returns below, so that a release of any button ends the scrolling.
    m_autoScrollTimer->stop();
    // The release that follows a double click is swallowed, because the tool never got the press
    // that goes with it. The flag covers one release and is then cleared.
    if (button == mbLeft && m_doubleClicked) {
        m_doubleClicked = false;
        return;
    }
    // While the left or right button is still down the gesture goes on. With both held, the first
    // release is ignored, and the tool gets one mouseUp, with the button that was let go last.
    if (shift.Contains(ssLeft) || shift.Contains(ssRight))
        return;
    ToolMode* tool = inputTool();
    if (!tool)
        return;
    const GPoint p(x, y);
    tool->mouseUp(this, p, clientToPicture(p), shiftByte(shift), int(button));
    takePictureChanges();
    // The capture is released after the tool has finished its mouseUp and the window has taken
    // over the changes.
    if (tool->capturesMouse())
        releaseMouse();
    m_dragStarted = false;
}

void TPicFrame::FormDblClick(TObject*)
{
    ToolMode* tool = inputTool();
    if (!tool)
        return;
    // The double click event brings no coordinates, so the position is read from the cursor.
    const GPoint p = cursorClientPoint();
    tool->doubleClick(this, p, clientToPicture(p));
    takePictureChanges();
    // Tells FormMouseUp to swallow the release that is still to come.
    m_doubleClicked = true;
}

void TPicFrame::FormMouseWheel(TObject*, TShiftState shift, int wheelDelta, TPoint mousePos, bool& handled)
{
    handled = true;
    // The wheel comes to the window with the focus; it zooms the picture
    // window under the pointer, which becomes the active one.
    TPicFrame* under = nullptr;
    // The window at the pointer may be a child of a picture window, so the search climbs through
    // the parents until a handle matches one of the panel's frames. HandleAllocated is asked
    // first, so a frame that has no window yet is passed over.
    for (HWND h = WindowFromPoint(POINT{mousePos.x, mousePos.y}); h && !under && m_panel; h = ::GetParent(h))
        for (TPicFrame* frame : m_panel->frames())
            if (frame->HandleAllocated() && frame->GetHandle() == h)
                under = frame;
    if (under && under != this) {
        m_panel->activate(under);
        // The other window runs the same handler itself, so that its own zoom and its own client
        // coordinates are used.
        under->FormMouseWheel(this, shift, wheelDelta, mousePos, handled);
        return;
    }
    const GPoint p = screenToClient(GPoint(mousePos.x, mousePos.y));
    // Only the sign of the delta counts: a large delta zooms by one step, like a small one. Two
    // events upwards take a zoom of 1.0 to 1.69.
    const double zoom = wheelDelta > 0 ? m_zoom * kWheelZoomIn : m_zoom * kWheelZoomOut;
    zoomAt(zoom, p, theCore ? theCore->adaptWindowSize.get() : false);
}

// Tells the tool where the pointer is now without a real mouse event, for cases where the picture,
// the tool or the time has changed under a resting pointer. It goes straight to the tool, so the
// drag threshold, the border zone and m_lastMoveTime are not touched.
void TPicFrame::resendMouseMove(bool takeChanges)
{
    ToolMode* tool = inputTool();
    if (!tool)
        return;
    const GPoint p = cursorClientPoint();
    tool->mouseMove(this, p, clientToPicture(p), shiftByte(currentShiftState()));
    if (takeChanges)
        takePictureChanges();
}

void TPicFrame::mouseEntered()
{
    if (ToolMode* tool = inputTool()) {
        tool->mouseEnter(this);
        takePictureChanges();
    }
}

void TPicFrame::mouseLeft()
{
    if (ToolMode* tool = inputTool()) {
        tool->mouseLeave(this);
        takePictureChanges();
    }
}

void TPicFrame::captureEnteredClient(TShiftState)
{
    if (ToolMode* tool = inputTool()) {
        tool->mouseEnterClient(this);
        takePictureChanges();
    }
}

void TPicFrame::captureLeftClient(TShiftState)
{
    // FormMouseMove starts the timer only inside the client area, so leaving it has to end the
    // scrolling here.
    m_autoScrollTimer->stop();
    if (ToolMode* tool = inputTool()) {
        tool->mouseLeaveClient(this);
        takePictureChanges();
    }
}

// --- the two input timers ---

void TPicFrame::onAutoScrollTick(GTimer*)
{
    autoScrollTick();
}

// Scrolls by the depth of the saved pointer position in the border zone, so the picture runs
// faster near the edge. With a client width of 400 the inner area runs from 30 to 370: x = 385
// scrolls by 15 per tick, x = 10 by -20.
void TPicFrame::autoScrollTick()
{
    const GRect inner = getClientRect().inflated(-kBorderZone);
    const GPoint& p = m_autoScrollPoint;
    const int dx = p.x < inner.left ? p.x - inner.left : p.x >= inner.right ? p.x - inner.right : 0;
    const int dy = p.y < inner.top ? p.y - inner.top : p.y >= inner.bottom ? p.y - inner.bottom : 0;
    // One axis in the zone is enough to scroll. A distance beyond 30 does not count as in the
    // zone; it can arise when the window has changed its size since the position was saved.
    const auto inZone = [](int d) { return (d >= 1 && d <= kBorderZone) || (d <= -1 && d >= -kBorderZone); };
    if (!inZone(dx) && !inZone(dy))
        return;
    const GPoint s = scrollPosition();
    scrollTo(GPoint(s.x + dx, s.y + dy));
    update();
    invalidateAll();
    updateNow();
    // After scrolling, a resting pointer lies over another picture point, so the tool needs a move
    // to carry on its stroke or selection to there.
    resendMouseMove(true);
}

void TPicFrame::enableBrushRepeat(bool on)
{
    m_brushRepeatTimer->setRunning(on);
}

void TPicFrame::onBrushRepeatTick(GTimer*)
{
    brushRepeatTick();
}

// Repeats the brush at a resting pointer while the left or right button is down. The timer ticks
// much more often than most brushes repeat; the time since the last move or repeat decides whether
// a tick does anything.
void TPicFrame::brushRepeatTick()
{
    ToolModeSrv* tools = theCore ? theCore->toolModeSrv : nullptr;
    ToolMode* tool = tools ? tools->current(false) : nullptr;
    GH::Brush* brush = tool ? tool->brush() : nullptr;
    if (!brush || !m_picture)
        return;
    const TShiftState shift = currentShiftState();
    if (!shift.Contains(ssLeft) && !shift.Contains(ssRight))
        return;
    const int64_t s = brush->spray();
    // A spray of 0 means no repeat, and it must not reach the division below.
    if (s == 0)
        return;
    // The pause in milliseconds falls with the square of the spray: 1 gives 10000, 10 gives 100
    // and 50 gives 4. Above 100 the integer division gives 0, and each tick repeats.
    const int64_t interval = 10000 / (s * s);
    const uint64_t now = g_clock();
    // The times are unsigned. After setInputClock the new clock may be behind the stored time, and
    // a plain subtraction would then wrap to a huge pause; such a case counts as 0.
    const uint64_t elapsed = now >= m_lastMoveTime ? now - m_lastMoveTime : 0;
    if (int64_t(elapsed) < interval)
        return;
    // resendMouseMove does not set this time, so it is set here; otherwise each following tick
    // would find the pause over.
    m_lastMoveTime = now;
    brush->resetLastPoint();
    resendMouseMove(true);
}

// --- the keys ---

bool TPicFrame::keyDown(const FormKeyEvent& event)
{
    ToolMode* tool = inputTool();
    if (!tool)
        return false;
    // The space bar is consumed here in any case. It brings up the hand only when the left button
    // is up, so a running drag keeps its tool, and only when no override is set, so the repeated
    // key events of a held bar do not set it again.
    if (tool->allowsSpaceHand() && event.keyCode == VK_SPACE) {
        // inputTool found a tool, so theCore and its tool service exist here.
        ToolModeSrv* tools = theCore->toolModeSrv;
        if (!event.shift.Contains(ssLeft) && !tools->overrideTool()) {
            if (tool->id() != ToolHand)
                tools->setOverride(ToolHand);
            // The pointer has not moved, but the tool in charge may have changed, so it is told
            // the position at once.
            resendMouseMove(true);
        }
        return true;
    }
    bool handled = tool->keyDown(this, event);
    takePictureChanges();
    // The key route asks the shortcuts of the top-level form only, so the
    // window's own look at the keypad's signs comes from here.
    if (!handled) {
        // FormShortCut expects a window message, so one is made up from the key code. It leaves
        // handled false, and the key remains available to the caller.
        TWMKey message{WM_KEYDOWN, WORD(event.keyCode), 0, 0};
        FormShortCut(message, handled);
    }
    return handled;
}

bool TPicFrame::keyUp(const FormKeyEvent& event)
{
    ToolMode* tool = inputTool();
    if (!tool)
        return false;
    if (tool->allowsSpaceHand() && event.keyCode == VK_SPACE) {
        // Cleared without asking whether an override was set; the move after it lets the tool now
        // in charge take over the resting pointer.
        theCore->toolModeSrv->clearOverride();
        resendMouseMove(true);
        return true;
    }
    const bool handled = tool->keyUp(this, event);
    takePictureChanges();
    return handled;
}

void TPicFrame::FormKeyPress(TObject*, char& key)
{
    if (ToolMode* tool = inputTool())
        tool->keyPress(this, key);
}

// Plus or minus on the keypad shows the picture position under the pointer, for example "120,45",
// as long as the pointer is over this window's client area and the panel has a host.
void TPicFrame::FormShortCut(TWMKey& message, bool& handled)
{
    const GPoint p = cursorClientPoint();
    PictureFrameHost* host = m_panel ? m_panel->host() : nullptr;
    if ((message.CharCode == VK_ADD || message.CharCode == VK_SUBTRACT) && host && getClientRect().contains(p)) {
        const GPoint q = clientToPicture(p);
        // Two ints of up to 11 characters, the comma and the closing zero need 24 bytes at most.
        char text[32];
        std::snprintf(text, sizeof text, "%d,%d", int(q.x), int(q.y));
        // Not consumed: the main window's zoom shortcuts still get the key.
        host->showStatusText(GString(text));
    }
    handled = false;
}

// --- dropping ---

void TPicFrame::registerDrop()
{
    // The handlers are added once per window, while the target itself is registered on each call.
    if (!m_dropRegistered) {
        addDropTargetHandler(m_dropLayerHandler);
        addDropTargetHandler(m_dropDibHandler);
        m_dropRegistered = true;
    }
    registerDropTarget();
}

void TPicFrame::dropData(int format, const void* data, std::size_t size, const GPoint& screenPoint)
{
    PictureFrameHost* host = m_panel ? m_panel->host() : nullptr;
    if (!host || !m_picture)
        return;
    // The host gets the raw data with its format and decides what to do with it; the window's part
    // is to turn the screen point into a picture position.
    host->dropOnFrame(this, format, data, size, clientToPicture(screenToClient(screenPoint)));
}

// --- the popup menus ---

namespace {

// Appends an item that the owner frees, as with any VCL component. The click handlers find out
// what was chosen from the tag.
TMenuItem* addItem(TMenuItem* parent, TComponent* owner, const AnsiString& caption, int tag, TNotifyEvent onClick)
{
    auto* item = new TMenuItem(owner);
    item->SetCaption(caption);
    item->SetTag(tag);
    item->OnClick = onClick;
    parent->Add(item);
    return item;
}

void addSeparator(TMenuItem* parent, TComponent* owner)
{
    auto* item = new TMenuItem(owner);
    item->SetCaption("-");
    parent->Add(item);
}

// One row of the context menu. buildContextMenu creates the items from the rows and
// contextMenuPopup walks the same rows again to enable them, so both depend on the same order.
struct FixedItem {
    int stringId;
    int controlId;
    ContextAction action;
    // Items of the submenu of the item before that has ActionNone.
    bool inSubmenu;
};

// The fixed items in menu order; a string id of 0 is a separator.
const FixedItem kFixedItems[] = {
    {49822, 74, ActionObjectFromMask, false},
    {0, kAlwaysEnabled, ActionNone, false},
    {49257, 61, ActionCut, false},
    {49654, 62, ActionCopy, false},
    {49436, 63, ActionNone, false},
    {49219, kAlwaysEnabled, ActionPasteAsObject, true},
    {49602, kAlwaysEnabled, ActionPasteAsPicture, true},
    {49221, kAlwaysEnabled, ActionPasteAsObjectInPicture, true},
    {0, kAlwaysEnabled, ActionNone, false},
    {50106, kAlwaysEnabled, ActionRename, false},
    {49227, 78, ActionNone, false},
    {49777, kAlwaysEnabled, ActionToTop, true},
    {49773, kAlwaysEnabled, ActionToBottom, true},
    {49451, kAlwaysEnabled, ActionOneUp, true},
    {49452, kAlwaysEnabled, ActionOneDown, true},
    {49700, 77, ActionDelete, false},
    {49432, 79, ActionMerge, false},
    {49209, 80, ActionMergeAll, false},
};

}  // namespace

void TPicFrame::buildContextMenu()
{
    m_contextMenu = new TPopupMenu(nullptr);
    // The menu must not open by itself on a right click; showContextMenu has to put in the layers
    // first.
    m_contextMenu->SetAutoPopup(false);
    m_contextMenu->OnPopup = TNotifyEvent(this, &TPicFrame::contextMenuPopup);
    TMenuItem* root = m_contextMenu->GetItems();
    TMenuItem* submenu = nullptr;
    for (const FixedItem& f : kFixedItems) {
        if (f.stringId == 0) {
            addSeparator(root, m_contextMenu);
            continue;
        }
        // A row with ActionNone and a string becomes the parent for the inSubmenu rows after it,
        // until the next such row takes its place. Separators always go to the top level.
        TMenuItem* parent = f.inSubmenu && submenu ? submenu : root;
        TMenuItem* item = addItem(parent, m_contextMenu, LoadRStr(f.stringId).c_str(), f.action,
                                  f.action == ActionNone ? TNotifyEvent()
                                                         : TNotifyEvent(this, &TPicFrame::fixedItemClick));
        // The border between the layer items, which change at each opening, and the fixed ones.
        // The first row of the table must therefore not be a separator: it would lie before this
        // item and be deleted with the layers.
        if (!m_firstFixedItem)
            m_firstFixedItem = item;
        if (f.action == ActionNone)
            submenu = item;
    }
}

// Enables the fixed items by the state of the session stack just before the menu shows.
void TPicFrame::contextMenuPopup(TObject*)
{
    TMenuItem* root = m_contextMenu->GetItems();
    const GH::SessionSrv& sessions = GH::SessionSrv::current();
    // Skips the layer items above. With two layers and their separator, k starts at 3: the first
    // row is at 3, its separator at 4 and the next item at 5.
    int k = root->IndexOf(m_firstFixedItem);
    for (const FixedItem& f : kFixedItems) {
        // Submenu rows have no place at the top level, so they must not advance k; separators do
        // have one and are counted.
        if (f.inSubmenu)
            continue;
        TMenuItem* item = k < root->GetCount() ? root->GetItem(k++) : nullptr;
        if (item && f.controlId != kAlwaysEnabled)
            item->SetEnabled(sessions.isEnabled(GH::ControlID(f.controlId)));
    }
}

void TPicFrame::showContextMenu(const GPoint& point, bool screenPoint)
{
    if (!m_contextMenu)
        return;
    const GPoint screen = screenPoint ? point : clientToScreen(point);
    TMenuItem* root = m_contextMenu->GetItems();
    // Removes the layers of the last opening. Deleting a menu item also takes it out of its
    // parent, so the next one moves to place 0 until the first fixed item is reached.
    while (root->GetCount() > 0 && root->GetItem(0) != m_firstFixedItem)
        delete root->GetItem(0);
    if (m_picture) {
        const GH::LayerVector layers = m_picture->layersAt(clientToPicture(screenToClient(screen)));
        int at = 0;
        for (GH::Layer* layer : layers) {
            auto* item = new TMenuItem(m_contextMenu);
            item->SetCaption(layer->name().c_str());
            // layerItemClick takes the index from here. The items are made anew at each opening,
            // so the index fits the layer order of that moment.
            item->SetTag(layer->index());
            item->OnClick = TNotifyEvent(this, &TPicFrame::layerItemClick);
            root->Insert(at++, item);
        }
        // The separator is added only below at least one layer, so the menu does not begin with a
        // line.
        if (at > 0) {
            auto* separator = new TMenuItem(m_contextMenu);
            separator->SetCaption("-");
            root->Insert(at, separator);
        }
    }
    // Popup fires OnPopup, so contextMenuPopup runs when the layer items are already in place.
    m_contextMenu->Popup(screen.x, screen.y);
}

void TPicFrame::layerItemClick(TObject* sender)
{
    if (auto* item = dynamic_cast<TMenuItem*>(sender); item && m_picture)
        m_picture->setActiveLayer(item->GetTag());
}

void TPicFrame::fixedItemClick(TObject* sender)
{
    auto* item = dynamic_cast<TMenuItem*>(sender);
    PictureFrameHost* host = m_panel ? m_panel->host() : nullptr;
    if (!item || !m_picture)
        return;
    // Commands that need more than this picture go to the host; without one they do nothing. The
    // layer order and the object from the mask are handled by the picture directly.
    const auto run = [&](FrameCommand command) {
        if (host)
            host->frameCommand(this, command);
    };
    switch (ContextAction(item->GetTag())) {
    case ActionObjectFromMask:
        // The deformation tool is chosen only when an object was really created.
        if (m_picture->createObjectFromSelection() && theCore)
            theCore->selectToolMode(ToolDeformation, false);
        break;
    case ActionCut: run(FrameCommand::Cut); break;
    case ActionCopy: run(FrameCommand::Copy); break;
    case ActionPasteAsObject: run(FrameCommand::PasteAsObject); break;
    case ActionPasteAsPicture: run(FrameCommand::PasteAsPicture); break;
    case ActionPasteAsObjectInPicture: run(FrameCommand::PasteAsObjectInPicture); break;
    case ActionRename: RenameObjectClick(this); break;
    case ActionToTop: m_picture->changeLayerOrder(m_picture->activeLayerIndex(), 0); break;
    case ActionToBottom: m_picture->changeLayerOrder(m_picture->activeLayerIndex(), 1); break;
    case ActionOneUp: m_picture->changeLayerOrder(m_picture->activeLayerIndex(), 2); break;
    case ActionOneDown: m_picture->changeLayerOrder(m_picture->activeLayerIndex(), 3); break;
    case ActionDelete: run(FrameCommand::DeleteObject); break;
    case ActionMerge: run(FrameCommand::MergeObject); break;
    case ActionMergeAll: run(FrameCommand::MergeAllObjects); break;
    case ActionNone: break;
    }
}

// Asks for a new name for the active layer, or for the background when no layer is active. Any
// dialog result other than 1 keeps the old name.
void TPicFrame::RenameObjectClick(TObject*)
{
    GH::Layer* layer = m_picture ? m_picture->activeLayerOrBackground() : nullptr;
    if (!layer)
        return;
    auto* dialog = new TEditDlg(nullptr, LoadRStr(49781) + ":", LoadRStr(50299));
    dialog->setText(layer->name());
    if (dialog->showModal() == 1)
        layer->setName(dialog->getText());
    if (TObjectManager* manager = theCore ? theCore->objectManager : nullptr)
        manager->refresh();
    // The dialog has no owner, so it is deleted here.
    delete dialog;
}

// Builds the zoom menu once. The tag of each item is the FrameCommand itself, which zoomItemClick
// casts back and hands to the host; a hint id of 0 means no hint.
void TPicFrame::buildZoomMenu()
{
    m_zoomMenu = new TPopupMenu(nullptr);
    m_zoomMenu->SetAutoPopup(false);
    TMenuItem* root = m_zoomMenu->GetItems();
    const struct {
        int stringId;
        int hintId;
        FrameCommand command;
    } items[] = {
        {49529, 0, FrameCommand::ViewAll},
        {50277, 0, FrameCommand::Zoom100},
        {49443, 49444, FrameCommand::ZoomIn},
        {49266, 49267, FrameCommand::ZoomOut},
    };
    for (const auto& z : items) {
        TMenuItem* item = addItem(root, m_zoomMenu, LoadRStr(z.stringId).c_str(), int(z.command),
                                  TNotifyEvent(this, &TPicFrame::zoomItemClick));
        if (z.hintId)
            item->SetHint(LoadRStr(z.hintId).c_str());
    }
}

// The point is in client coordinates, while Popup wants screen coordinates.
void TPicFrame::showZoomMenu(const GPoint& point)
{
    if (!m_zoomMenu)
        return;
    const GPoint screen = clientToScreen(point);
    m_zoomMenu->Popup(screen.x, screen.y);
}

void TPicFrame::zoomItemClick(TObject* sender)
{
    auto* item = dynamic_cast<TMenuItem*>(sender);
    PictureFrameHost* host = m_panel ? m_panel->host() : nullptr;
    if (item && host)
        host->frameCommand(this, FrameCommand(item->GetTag()));
}
