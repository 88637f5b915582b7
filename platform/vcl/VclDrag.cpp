/*
 * Runs one drag at a time as a nested message loop on the stack of beginDragAt. The loop's filter
 * feeds mouse moves to DragLoop::moveTo, which tracks the control under the pointer and its latest
 * answer, and finish turns that answer into drop or cancel. g_drag points at the running DragLoop
 * so that Dragging, EndDrag and DragObject can reach it. Drop and end events go out after the loop
 * has ended and g_drag is null again.
 */
#include "VclDrag.h"

#include <cstdlib>

#include "PlatModal.h"

namespace {

constexpr int kDragThreshold = 5;

}  // namespace

struct DragLoop {
    TControl* source = nullptr;
    TDragObject* object = nullptr;
    bool ownObject = false;
    bool started = false;
    TPoint startPos;
    int threshold = kDragThreshold;
    bool running = false;
    bool dropped = false;

    // The source's drag object may be replaced by OnStartDrag's; either way
    // the loop reports the control that began it as the source.
    void moveTo(const TPoint& screen)
    {
        // Stored even below the threshold, since the final position is read from here after the
        // loop.
        object->m_pos = screen;
        if (!started) {
            // Either axis alone can start the drag: with a threshold of 5, a move of (4, 4) is
            // ignored and (5, 0) starts it.
            if (std::abs(screen.x - startPos.x) < threshold && std::abs(screen.y - startPos.y) < threshold)
                return;
            started = true;
        }
        TControl* over = vcl::FindDragTarget(screen, false);
        if (over != object->m_target) {
            // The old target hears its leave before the new one hears its enter, and acceptance is
            // reset so that empty ground counts as a refusal.
            if (object->m_target)
                ask(object->m_target, screen, dsDragLeave);
            object->m_target = over;
            object->m_accepted = false;
            if (over)
                object->m_accepted = ask(over, screen, dsDragEnter);
        } else if (over) {
            object->m_accepted = ask(over, screen, dsDragMove);
        }
        SetCursor(CursorHandle(object->GetDragCursor(object->m_accepted)));
    }

    bool ask(TControl* target, const TPoint& screen, TDragState state)
    {
        const TPoint p = target->ScreenToClient(screen);
        bool accept = false;
        target->DragOver(object->GetSource(), p.x, p.y, state, accept);
        return accept;
    }

    void finish(bool drop)
    {
        running = false;
        // A press and release without enough travel leaves started false, so it never counts as a
        // drop.
        dropped = drop && started && object->m_target && object->m_accepted;
    }
};

namespace {
DragLoop* g_drag = nullptr;
}  // namespace

TDragObject* DragObject() { return g_drag ? g_drag->object : nullptr; }

bool TControl::Dragging() const { return g_drag && g_drag->source == this; }

void TControl::DoStartDrag(TDragObject*& dragObject)
{
    if (OnStartDrag)
        OnStartDrag(this, dragObject);
}

void TControl::DoEndDrag(TObject* target, int x, int y)
{
    if (OnEndDrag)
        OnEndDrag(this, target, x, y);
}

void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept)
{
    accept = false;
    if (OnDragOver) {
        // A handler that leaves accept alone accepts; a control without a handler refuses.
        accept = true;
        OnDragOver(this, source, x, y, state, accept);
    }
}

void TControl::DragDrop(TObject* source, int x, int y)
{
    if (OnDragDrop)
        OnDragDrop(this, source, x, y);
}

void TControl::EndDrag(bool drop)
{
    if (Dragging())
        g_drag->finish(drop);
}

void TControl::BeginDrag(bool immediate, int threshold)
{
    POINT p{};
    GetCursorPos(&p);
    beginDragAt(immediate, threshold, TPoint(p.x, p.y));
}

void TControl::beginDragAt(bool immediate, int threshold, const TPoint& start)
{
    // A control without a window of its own borrows its parent's handle below, so a parent is
    // required.
    if (g_drag || !m_parent)
        return;
    DragLoop drag;
    drag.source = this;
    DoStartDrag(drag.object);
    if (!drag.object) {
        drag.object = new TDragObject();
        drag.object->SetSource(this);
        // Only the object made here is deleted at the end; one supplied by the handler stays with
        // its supplier.
        drag.ownObject = true;
    }
    drag.startPos = start;
    drag.object->m_pos = drag.startPos;
    // Negative picks the default; 0 starts the drag on the first mouse move, whatever its
    // distance.
    drag.threshold = threshold < 0 ? kDragThreshold : threshold;
    drag.started = immediate;
    drag.running = true;
    g_drag = &drag;

    // The pointer's messages come to the loop wherever it goes.
    auto* win = dynamic_cast<TWinControl*>(this);
    const HWND holder = win ? win->GetHandle() : m_parent->GetHandle();
    SetCapture(holder);
    if (immediate)
        drag.moveTo(drag.startPos);

    plat::ModalLoop loop;
    loop.kind = plat::ModalKind::Drag;
    loop.window = holder;
    loop.takeDefault = [&drag] { drag.finish(false); };
    loop.logText = std::string("Ziehen von ") + ClassName() + " abgebrochen";
    loop.filter = [&drag](const MSG& m) {
        switch (m.message) {
        case WM_MOUSEMOVE: drag.moveTo(TPoint(m.pt.x, m.pt.y)); return true;
        case WM_LBUTTONUP:
            // Moving first brings target and acceptance up to the release point, which finish then
            // judges.
            drag.moveTo(TPoint(m.pt.x, m.pt.y));
            drag.finish(true);
            return true;
        case WM_RBUTTONDOWN: drag.finish(false); return true;
        case WM_KEYDOWN:
            if (m.wParam == VK_ESCAPE)
                drag.finish(false);
            return true;
        case WM_KEYUP:
        case WM_CHAR:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONUP: return true;
        default: return false;
        }
    };
    plat::runModal(loop, drag.running);
    // Cleared before the drop and end handlers run, so Dragging is false for them and they may
    // begin another drag.
    g_drag = nullptr;
    if (GetCapture() == holder)
        ReleaseCapture();
    // The filter claimed the button release, so the pressed state is cleared by hand.
    m_controlState >> csLButtonDown >> csClicked;

    TControl* target = drag.dropped ? drag.object->m_target : nullptr;
    TPoint at;
    if (target) {
        at = target->ScreenToClient(drag.object->m_pos);
        target->DragDrop(drag.object->GetSource(), at.x, at.y);
    } else if (drag.object->m_target && drag.started) {
        // A cancelled or refused drag still owes its last target a leave.
        drag.ask(drag.object->m_target, drag.object->m_pos, dsDragLeave);
    }
    DoEndDrag(target, at.x, at.y);
    if (drag.ownObject)
        delete drag.object;
}
