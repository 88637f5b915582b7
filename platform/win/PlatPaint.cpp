// Surfaces of top-level windows, update and visible regions, window DCs,
// window regions and scrolling.

#include "PlatPaint.h"

#include <algorithm>

#include "PlatDesktop.h"
#include "PlatWin_p.h"

namespace plat::win {
namespace {

// The DCs GetDC and friends handed out, for ReleaseDC and WindowFromDC.
std::map<HDC, HWND>& windowDCs()
{
    // The map is allocated once and never freed, so it outlives static destruction. Each use in
    // this file happens while lockTree() is held.
    static auto* m = new std::map<HDC, HWND>;
    return *m;
}

// A real but empty region, needed because CombineRgn writes into an existing region and does not
// create one. The caller deletes it.
HRGN emptyRgn() { return CreateRectRgn(0, 0, 0, 0); }

LONG widthOf(const RECT& r) { return r.right - r.left; }
LONG heightOf(const RECT& r) { return r.bottom - r.top; }

// A window's own shape in surface coordinates: its rectangle, cut by its
// window region; `offset` is where its window rectangle lies on the surface.
HRGN shapeOnSurface(const Window& w, POINT offset)
{
    // The window region is in window coordinates, with 0,0 at the window's top left corner, so the
    // cut has to come before the move to the surface. The caller owns the result.
    HRGN r = CreateRectRgn(0, 0, widthOf(w.rect), heightOf(w.rect));
    if (w.region)
        CombineRgn(r, r, w.region, RGN_AND);
    OffsetRgn(r, offset.x, offset.y);
    return r;
}

// The visible region of a window in surface coordinates: its client area
// (or whole window), clipped by its ancestors, less clipped siblings and,
// with clipChildren, its children.
HRGN visibleOnSurface(Window& w, bool wholeWindow, bool clipChildren, POINT* windowOffset)
{
    // Filled by topLevelOf with the place of w's window rectangle on the surface of its top-level
    // window. It is handed out before the visibility test, so callers get a usable offset even
    // when the region is empty.
    POINT off{};
    Window* top = topLevelOf(w, &off);
    if (windowOffset)
        *windowOffset = off;
    if (!visibleChain(w))
        return emptyRgn();
    // w.client is relative to the window's own rectangle, not to the parent or the screen, so one
    // shift by off places either rectangle on the surface.
    HRGN vis = wholeWindow ? CreateRectRgn(0, 0, widthOf(w.rect), heightOf(w.rect))
                           : CreateRectRgn(w.client.left, w.client.top, w.client.right, w.client.bottom);
    OffsetRgn(vis, off.x, off.y);
    HRGN shape = shapeOnSurface(w, off);
    CombineRgn(vis, vis, shape, RGN_AND);
    DeleteObject(shape);

    if (clipChildren) {
        // Children are cut out by their whole shape, frame and window region included. Hidden
        // children cut nothing.
        for (HWND c : w.children) {
            Window* cw = find(c);
            if (!cw || !(cw->style & WS_VISIBLE))
                continue;
            // A child's rect is relative to its parent's client area, so both offsets add up. With
            // the parent at 10,10 on the surface, its client area at 4,20 and the child at 5,5,
            // the child lies at 19,35.
            POINT coff{off.x + w.client.left + cw->rect.left, off.y + w.client.top + cw->rect.top};
            HRGN cs = shapeOnSurface(*cw, coff);
            CombineRgn(vis, vis, cs, RGN_DIFF);
            DeleteObject(cs);
        }
    }
    // Up the tree: higher siblings of clipping windows, the parents' client areas.
    Window* cur = &w;
    POINT curOff = off;
    // Each round limits the region by one ancestor and then continues from that ancestor, so a
    // window that covers a grandparent's child also cuts the grandchildren below it.
    while (cur->parent) {
        Window* p = find(cur->parent);
        if (!p)
            break;
        // The reverse of the child offset above: from a child at 19,35 with rect at 5,5 and a
        // parent client area at 4,20, the parent comes out at 10,10.
        POINT pOff{curOff.x - cur->rect.left - p->client.left, curOff.y - cur->rect.top - p->client.top};
        // Higher siblings always cut the region: a window never draws over
        // one that lies above it.
        for (HWND s : p->children) {
            // The children list runs from top to bottom in z-order. Siblings before cur lie above
            // it and cut it; stopping here leaves out cur itself and those below.
            if (s == cur->hwnd)
                break;
            Window* sw = find(s);
            if (!sw || !(sw->style & WS_VISIBLE))
                continue;
            POINT soff{pOff.x + p->client.left + sw->rect.left, pOff.y + p->client.top + sw->rect.top};
            HRGN ss = shapeOnSurface(*sw, soff);
            CombineRgn(vis, vis, ss, RGN_DIFF);
            DeleteObject(ss);
        }
        // The parent's client rectangle keeps the child off the parent's frame; the parent's shape
        // below also applies its window region, which the rectangle does not know about.
        HRGN pc = CreateRectRgn(pOff.x + p->client.left, pOff.y + p->client.top, pOff.x + p->client.right,
                                pOff.y + p->client.bottom);
        CombineRgn(vis, vis, pc, RGN_AND);
        DeleteObject(pc);
        HRGN ps = shapeOnSurface(*p, pOff);
        CombineRgn(vis, vis, ps, RGN_AND);
        DeleteObject(ps);
        cur = p;
        curOff = pOff;
    }
    (void)top;
    return vis;
}

// The visible region in client (or window) coordinates of w.
HRGN visibleLocal(Window& w, bool wholeWindow, bool clipChildren)
{
    // The surface offset is subtracted again, and for client coordinates the client origin as
    // well, so that the result can be combined with update regions, which are kept in client
    // coordinates.
    POINT off{};
    HRGN vis = visibleOnSurface(w, wholeWindow, clipChildren, &off);
    if (wholeWindow)
        OffsetRgn(vis, -off.x, -off.y);
    else
        OffsetRgn(vis, -off.x - w.client.left, -off.y - w.client.top);
    return vis;
}

// Builds a DC on the top-level window's surface with its origin at w's client or window corner,
// and records it for ReleaseDC. The extra region must be in the same coordinates as the DC and
// stays the caller's to delete. Returns 0 while the top-level window has no surface.
HDC makeDC(Window& w, bool wholeWindow, bool clipChildren, HRGN extra, int extraMode)
{
    POINT off{};
    Window* top = topLevelOf(w, &off);
    if (!top->surface)
        return 0;
    HRGN vis = visibleLocal(w, wholeWindow, clipChildren);
    if (extra)
        CombineRgn(vis, vis, extra, extraMode);
    POINT origin = wholeWindow ? off : POINT{off.x + w.client.left, off.y + w.client.top};
    HDC dc = plat::createSurfaceDC(top->surface, origin, vis);
    DeleteObject(vis);
    if (dc)
        windowDCs()[dc] = w.hwnd;
    return dc;
}

// Succeeds only for an existing window of the calling thread; on failure *out is left untouched.
// Painting and scrolling use it, as their window procedure calls belong on the owning thread.
bool ownWindow(HWND hwnd, Window** out)
{
    Window* w = find(hwnd);
    if (!w || !isCurrentThread(*w))
        return false;
    *out = w;
    return true;
}

// Wakes the loop of a window owned by another thread, so that it notices paint work marked from
// here. It does nothing for the calling thread's own windows or once the loop is gone.
void wakeOwner(Window& w)
{
    if (w.thread && w.thread->loopAlive && !isCurrentThread(w))
        w.thread->loop->wake();
}

// The client rectangle in client coordinates.
RECT clientBox(const Window& w) { return RECT{0, 0, widthOf(w.client), heightOf(w.client)}; }

// Takes clientRgn out of the pending update region; 0 validates everything. The tree lock must be
// held, as for the other functions named Locked.
void validateLocked(Window& w, HRGN clientRgn)
{
    if (!w.update)
        return;
    if (clientRgn)
        CombineRgn(w.update, w.update, clientRgn, RGN_DIFF);
    RECT box{};
    // An emptied region is deleted and not kept, because UpdateWindow takes a nonzero handle as a
    // pending WM_PAINT. The erase request goes with it.
    if (!clientRgn || GetRgnBox(w.update, &box) == NULLREGION) {
        DeleteObject(w.update);
        w.update = 0;
        w.erase = false;
    }
}

}  // namespace

void ensureSurface(Window& w)
{
    // A window of zero width or height still gets a surface of at least one pixel each way, since
    // a bitmap cannot have a zero dimension.
    LONG width = std::max<LONG>(widthOf(w.rect), 1);
    LONG height = std::max<LONG>(heightOf(w.rect), 1);
    BITMAP bm{};
    // The query also leaves the old size in bm, which the copy below needs.
    if (w.surface && GetObjectA(w.surface, sizeof bm, &bm) && bm.bmWidth == width && bm.bmHeight == height)
        return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so row 0 is the top row, as in window
    // coordinates.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP surface = CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, 0, 0);
    if (!surface)
        return;  // memory refused: the old surface (if any) stays
    if (w.surface) {
        // What was drawn stays where it was.
        HDC from = plat::createSurfaceDC(w.surface, POINT{0, 0}, 0);
        HDC to = plat::createSurfaceDC(surface, POINT{0, 0}, 0);
        // Only the area common to both sizes is copied: going from 300x200 to 400x150 keeps
        // 300x150.
        BitBlt(to, 0, 0, std::min<LONG>(width, bm.bmWidth), std::min<LONG>(height, bm.bmHeight), from, 0, 0, SRCCOPY);
        DeleteDC(from);
        DeleteDC(to);
        DeleteObject(w.surface);
    }
    w.surface = surface;
}

// Releases the three GDI objects a window owns. Each handle is set to 0 afterwards, so a second
// call does nothing.
void freePaintState(Window& w)
{
    if (w.update)
        DeleteObject(w.update);
    w.update = 0;
    if (w.region)
        DeleteObject(w.region);
    w.region = 0;
    if (w.surface)
        DeleteObject(w.surface);
    w.surface = 0;
}

namespace {

// True when the client area does not fill the window rectangle. A 100x50 window with client area
// 0,0,100,50 has no frame; with 2,2,98,48 it has one.
bool hasFrame(const Window& w)
{
    return w.client.left != 0 || w.client.top != 0 || w.client.right != widthOf(w.rect) ||
           w.client.bottom != heightOf(w.rect);
}

// A child whose frame (the part of its window outside its client area)
// meets rgn, in its parent's client coordinates, draws its frame again
// before its next WM_PAINT.
void markFrameLocked(Window& c, HRGN rgn)
{
    // A frame already marked is drawn whole by the next WM_NCPAINT, so the region work can be
    // skipped.
    if (c.ncPaint || !hasFrame(c))
        return;
    // The frame is the window rectangle less the client area, built in the parent's client
    // coordinates because rgn comes in those.
    HRGN frame = CreateRectRgnIndirect(&c.rect);
    HRGN inner = CreateRectRgn(c.rect.left + c.client.left, c.rect.top + c.client.top, c.rect.left + c.client.right,
                               c.rect.top + c.client.bottom);
    CombineRgn(frame, frame, inner, RGN_DIFF);
    CombineRgn(frame, frame, rgn, RGN_AND);
    RECT box{};
    if (GetRgnBox(frame, &box) != NULLREGION) {
        c.ncPaint = true;
        wakeOwner(c);
    }
    DeleteObject(inner);
    DeleteObject(frame);
}

}  // namespace

// Marks the whole frame without testing a region. A window without a frame is left alone and gets
// no WM_NCPAINT from this.
void invalidateFrameLocked(Window& w)
{
    if (!hasFrame(w))
        return;
    w.ncPaint = true;
    wakeOwner(w);
}

namespace {

// Every visible child of p but skip that reaches into rgn (p's client
// coordinates) is painted again there, frame and children included.
void exposeChildrenLocked(Window& p, HRGN rgn, HWND skip)
{
    for (HWND c : p.children) {
        Window* cw = find(c);
        if (!cw || c == skip || !(cw->style & WS_VISIBLE))
            continue;
        markFrameLocked(*cw, rgn);
        // A copy is needed for each child, as OffsetRgn changes the region in place and rgn has to
        // stay as it is for the next one.
        HRGN part = emptyRgn();
        CombineRgn(part, rgn, 0, RGN_COPY);
        // From the parent's client coordinates to the child's: with the child at 50,20 and its
        // client area at 2,2, a region starting at 60,30 starts at 8,8.
        OffsetRgn(part, -(cw->rect.left + cw->client.left), -(cw->rect.top + cw->client.top));
        invalidateLocked(*cw, part, true, true, false);
        DeleteObject(part);
    }
}

}  // namespace

// Adds clientRgn, or the whole client area when it is 0, to the update region and carries it down
// to visible children. allChildren forces the descent and wins over noChildren; with neither set,
// WS_CLIPCHILDREN decides at each level. No message is sent here: the work waits for WM_PAINT or
// UpdateWindow.
void invalidateLocked(Window& w, HRGN clientRgn, bool erase, bool allChildren, bool noChildren)
{
    RECT box = clientBox(w);
    HRGN add = CreateRectRgnIndirect(&box);
    if (clientRgn)
        CombineRgn(add, add, clientRgn, RGN_AND);
    RECT addBox{};
    // The region was clipped to this window's client area, so a child it does not reach ends up
    // here with nothing to add. That stops the recursion and avoids a needless wake.
    if (GetRgnBox(add, &addBox) != NULLREGION) {
        if (!w.update)
            w.update = emptyRgn();
        CombineRgn(w.update, w.update, add, RGN_OR);
        // An erase request sticks until painting or full validation: a later invalidation without
        // erase does not cancel it.
        w.erase = w.erase || erase;
        bool children = allChildren || (!noChildren && !(w.style & WS_CLIPCHILDREN));
        if (children) {
            for (HWND c : w.children) {
                Window* cw = find(c);
                if (!cw || !(cw->style & WS_VISIBLE))
                    continue;
                markFrameLocked(*cw, add);
                HRGN part = emptyRgn();
                CombineRgn(part, add, 0, RGN_COPY);
                // Turns the copy into the child's client coordinates; the recursive call clips it
                // to the child's own client area.
                OffsetRgn(part, -(cw->rect.left + cw->client.left), -(cw->rect.top + cw->client.top));
                invalidateLocked(*cw, part, erase, allChildren, noChildren);
                DeleteObject(part);
            }
        }
        wakeOwner(w);
    }
    DeleteObject(add);
}

// Covers all visible descendants too, even below windows with WS_CLIPCHILDREN.
void invalidateWholeLocked(Window& w, bool erase) { invalidateLocked(w, 0, erase, true, false); }

// Repaints what w leaves behind after a move, hide or change of shape. The rectangle is in the
// parent's client coordinates; without a parent there is nothing to do.
void exposeParentLocked(Window& w, const RECT& oldRectInParent)
{
    Window* p = w.parent ? find(w.parent) : nullptr;
    if (!p)
        return;
    // The parent and every sibling that lay under w, whatever their z-order
    // now: none of them keeps the pixels w drew there.
    HRGN r = CreateRectRgnIndirect(&oldRectInParent);
    // The parent is invalidated without its children because the next call takes care of them and
    // leaves out w, whose own pixels are not stale through this.
    invalidateLocked(*p, r, true, false, true);
    exposeChildrenLocked(*p, r, w.hwnd);
    DeleteObject(r);
    // A child that reached out of its parent's client area (the parent's
    // frame moved in) leaves pixels on the parent's frame.
    const RECT inner = clientBox(*p);
    if (oldRectInParent.left < inner.left || oldRectInParent.top < inner.top ||
        oldRectInParent.right > inner.right || oldRectInParent.bottom > inner.bottom)
        invalidateFrameLocked(*p);
}

// Uses the current rectangle of w and leaves the parent alone, unlike exposeParentLocked, which
// works on the rectangle w had before.
void exposeSiblingsLocked(Window& w)
{
    Window* p = w.parent ? find(w.parent) : nullptr;
    if (!p)
        return;
    HRGN r = CreateRectRgnIndirect(&w.rect);
    exposeChildrenLocked(*p, r, w.hwnd);
    DeleteObject(r);
}

}  // namespace plat::win

using namespace plat::win;

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase)
{
    auto lock = lockTree();
    if (!hwnd) {
        // Without a window, every top-level window is invalidated whole with all its children, and
        // the region is not looked at.
        for (HWND top : topLevels())
            if (Window* w = find(top))
                invalidateLocked(*w, 0, erase, true, false);
        return TRUE;
    }
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    if (region && GetObjectType(region) != OBJ_REGION)
        return FALSE;
    invalidateLocked(*w, region, erase != 0, false, false);
    return TRUE;
}

// Without a rectangle the whole client area is meant, which InvalidateRgn expresses as region 0.
// The temporary region is deleted here whatever the result.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    if (!rect)
        return InvalidateRgn(hwnd, 0, erase);
    HRGN r = CreateRectRgnIndirect(rect);
    BOOL ok = InvalidateRgn(hwnd, r, erase);
    DeleteObject(r);
    return ok;
}

BOOL ValidateRgn(HWND hwnd, HRGN region)
{
    auto lock = lockTree();
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    validateLocked(*w, region);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    if (!rect)
        return ValidateRgn(hwnd, 0);
    HRGN r = CreateRectRgnIndirect(rect);
    BOOL ok = ValidateRgn(hwnd, r);
    DeleteObject(r);
    return ok;
}

// Reports the bounding box of the pending region in client coordinates. The unnamed last argument
// has no effect: no erase message is sent from here.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL)
{
    auto lock = lockTree();
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    RECT box{0, 0, 0, 0};
    bool any = w->update && GetRgnBox(w->update, &box) != NULLREGION;
    if (rect)
        *rect = any ? box : RECT{0, 0, 0, 0};
    return any ? TRUE : FALSE;
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL)
{
    auto lock = lockTree();
    Window* w = find(hwnd);
    if (!w || GetObjectType(region) != OBJ_REGION)
        return ERROR;
    // Nothing pending empties the caller's region, so it never keeps its former contents after a
    // successful call.
    if (!w->update) {
        SetRectRgn(region, 0, 0, 0, 0);
        return NULLREGION;
    }
    return CombineRgn(region, w->update, 0, RGN_COPY);
}

// Paints the window at once instead of waiting for the loop, on its owning thread only. Children
// are not included; updateTree does that.
BOOL UpdateWindow(HWND hwnd)
{
    bool frame = false, paint = false;
    {
        auto lock = lockTree();
        Window* w = nullptr;
        if (!ownWindow(hwnd, &w))
            return FALSE;
        // A hidden window counts as success but keeps its pending work, which is then painted once
        // it is shown.
        if ((!w->update && !w->ncPaint) || !visibleChain(*w))
            return TRUE;
        frame = w->ncPaint;
        // Cleared before the message goes out, so that a frame marked again while it is being
        // drawn stays pending. The update region is left in place for BeginPaint to take.
        w->ncPaint = false;
        paint = w->update != 0;
    }
    // Both calls run after the lock is released, so other threads are not held up while the window
    // draws. The frame comes before the client area; wParam 1 stands for the entire frame.
    if (frame)
        callProc(hwnd, WM_NCPAINT, 1, 0);
    if (paint)
        callProc(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

namespace {

void updateTree(HWND hwnd)
{
    UpdateWindow(hwnd);
    std::vector<HWND> children;
    {
        // The child list is copied because window procedures called during the walk may create,
        // destroy or reorder children. A child gone by then makes UpdateWindow return FALSE.
        auto lock = lockTree();
        if (Window* w = find(hwnd))
            children = w->children;
    }
    for (HWND c : children)
        updateTree(c);
}

}  // namespace

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags)
{
    bool frame = false;
    {
        auto lock = lockTree();
        Window* w = find(hwnd);
        if (!w)
            return FALSE;
        // Stays 0 when neither region nor rect is given, which means the whole client area below.
        // A region takes precedence over a rectangle.
        HRGN area = 0;
        if (region)
            area = region;
        else if (rect)
            area = CreateRectRgnIndirect(rect);
        if (flags & RDW_INVALIDATE)
            invalidateLocked(*w, area, (flags & RDW_ERASE) != 0, (flags & RDW_ALLCHILDREN) != 0,
                             (flags & RDW_NOCHILDREN) != 0);
        if (flags & RDW_VALIDATE)
            validateLocked(*w, area);
        // Only the region made from rect is deleted; one passed in remains the caller's.
        if (area && area != region)
            DeleteObject(area);
        // Decided under the lock but sent after it. The frame is drawn at once, not left pending,
        // and only for a visible window of this thread that is also being invalidated.
        frame = (flags & RDW_FRAME) && (flags & RDW_INVALIDATE) && visibleChain(*w) && isCurrentThread(*w);
    }
    if (frame)
        SendMessageA(hwnd, WM_NCPAINT, 1, 0);
    if (flags & RDW_UPDATENOW) {
        if (flags & RDW_ALLCHILDREN)
            updateTree(hwnd);
        else
            UpdateWindow(hwnd);
    }
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps)
{
    if (!ps)
        return 0;
    *ps = PAINTSTRUCT{};
    bool erase = false;
    HDC dc = 0;
    {
        auto lock = lockTree();
        Window* w = nullptr;
        if (!ownWindow(hwnd, &w))
            return 0;
        // The update region moves out of the window before any drawing starts, so what is
        // invalidated during painting collects in a fresh region and leads to another WM_PAINT.
        // With nothing pending, an empty region makes a DC that draws nothing.
        HRGN update = w->update ? w->update : emptyRgn();
        w->update = 0;
        erase = w->erase;
        w->erase = false;
        RECT box{};
        GetRgnBox(update, &box);
        RECT client = clientBox(*w);
        ps->rcPaint = RECT{std::max(box.left, client.left), std::max(box.top, client.top),
                           std::min(box.right, client.right), std::min(box.bottom, client.bottom)};
        // An update box outside the client area leaves right below left or bottom below top after
        // the intersection; callers get a plain empty rectangle instead.
        if (ps->rcPaint.right < ps->rcPaint.left || ps->rcPaint.bottom < ps->rcPaint.top)
            ps->rcPaint = RECT{0, 0, 0, 0};
        // The DC draws only where the window is both visible and in need of painting. Both regions
        // are in client coordinates here.
        dc = makeDC(*w, false, (w->style & WS_CLIPCHILDREN) != 0, update, RGN_AND);
        DeleteObject(update);
    }
    if (!dc)
        return 0;
    ps->hdc = dc;
    ps->fErase = TRUE;
    // WM_ERASEBKGND is sent only if an invalidation asked for erasing, and after the lock is
    // released. A nonzero answer means the window erased the background itself.
    if (erase)
        ps->fErase = callProc(hwnd, WM_ERASEBKGND, WPARAM(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (!ps)
        return FALSE;
    return ReleaseDC(hwnd, ps->hdc) ? TRUE : FALSE;
}

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags)
{
    if (!hwnd) {
        // The desktop window: a DC over the composed screen image.
        plat::composeDesktop();
        auto lock = lockTree();
        HDC dc = desktopDCLocked();
        // Screen and surface coordinates coincide for the desktop, so the clip region is used
        // without a shift.
        if (dc && clip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
            HRGN area = CreateRectRgn(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
            CombineRgn(area, area, clip, (flags & DCX_EXCLUDERGN) ? RGN_DIFF : RGN_AND);
            plat::setSurfaceDCArea(dc, POINT{0, 0}, area);
            DeleteObject(area);
        }
        // The entry with window 0 lets ReleaseDC recognise the DC, while WindowFromDC answers 0
        // for it.
        if (dc)
            windowDCs()[dc] = 0;
        return dc;
    }
    auto lock = lockTree();
    Window* w = find(hwnd);
    if (!w)
        return 0;
    bool whole = (flags & DCX_WINDOW) != 0;
    bool clipChildren = (flags & DCX_CLIPCHILDREN) || (w->style & WS_CLIPCHILDREN);
    HRGN extra = 0;
    int mode = RGN_AND;
    if (clip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
        // The region comes in screen coordinates.
        extra = emptyRgn();
        // Works on a copy so that the caller's region is not moved. An invalid region handle makes
        // the copy fail, and no DC is handed out.
        if (CombineRgn(extra, clip, 0, RGN_COPY) == ERROR) {
            DeleteObject(extra);
            return 0;
        }
        POINT o = whole ? screenOrigin(*w) : clientScreenOrigin(*w);
        // With the client area at 100,50 on the screen, a region starting at 110,60 starts at
        // 10,10 in the DC's coordinates.
        OffsetRgn(extra, -o.x, -o.y);
        mode = (flags & DCX_EXCLUDERGN) ? RGN_DIFF : RGN_AND;
    }
    HDC dc = makeDC(*w, whole, clipChildren, extra, mode);
    if (extra)
        DeleteObject(extra);
    return dc;
}

HDC GetDC(HWND hwnd) { return GetDCEx(hwnd, 0, 0); }
HDC GetWindowDC(HWND hwnd) { return GetDCEx(hwnd, 0, DCX_WINDOW); }

// The DC alone decides; the window argument is ignored. A DC not in the map is refused with 0, and
// one whose window has been destroyed is still deleted.
int ReleaseDC(HWND, HDC hdc)
{
    auto lock = lockTree();
    auto it = windowDCs().find(hdc);
    if (it == windowDCs().end())
        return 0;
    // Release is the point where drawing through the DC has ended, so the desktop is told about it
    // here. This must come before the map entry is erased.
    if (Window* w = find(it->second))
        desktopDrawnLocked(*w);
    windowDCs().erase(it);
    return DeleteDC(hdc) ? 1 : 0;
}

// A DC that outlived its window gives 0, not a stale handle.
HWND WindowFromDC(HDC hdc)
{
    auto lock = lockTree();
    auto it = windowDCs().find(hdc);
    return (it == windowDCs().end() || !find(it->second)) ? 0 : it->second;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN updateOut,
                   RECT* updateRect, UINT flags)
{
    std::vector<HWND> movedChildren;
    int kind = ERROR;
    {
        auto lock = lockTree();
        Window* w = nullptr;
        if (!ownWindow(hwnd, &w))
            return ERROR;
        POINT off{};
        Window* top = topLevelOf(*w, &off);
        RECT client = clientBox(*w);
        RECT sr = scroll ? *scroll : client;
        RECT cr = clip ? *clip : client;
        HRGN scrollRgn = CreateRectRgnIndirect(&sr);
        HRGN clientRgn = CreateRectRgnIndirect(&client);
        HRGN clipRgn = CreateRectRgnIndirect(&cr);
        // Neither rectangle may reach beyond the client area, so callers can pass larger ones.
        CombineRgn(clipRgn, clipRgn, clientRgn, RGN_AND);
        CombineRgn(scrollRgn, scrollRgn, clientRgn, RGN_AND);

        // Pixels: what is visible in the scroll area moves to where it is
        // visible inside the clip area.
        HRGN vis = visibleLocal(*w, false, (w->style & WS_CLIPCHILDREN) != 0);
        HRGN dest = emptyRgn();
        // Source pixels must be visible before the move and their targets visible after it. With a
        // fully visible 100x100 client area and dy -10, the shifted region is 0,-10 to 100,90, and
        // 0,0 to 100,90 remains.
        CombineRgn(dest, scrollRgn, vis, RGN_AND);
        OffsetRgn(dest, dx, dy);
        CombineRgn(dest, dest, vis, RGN_AND);
        CombineRgn(dest, dest, clipRgn, RGN_AND);
        RECT db{};
        if (top->surface && GetRgnBox(dest, &db) != NULLREGION) {
            POINT origin{off.x + w->client.left, off.y + w->client.top};
            LONG bw = widthOf(db), bh = heightOf(db);
            HDC src = plat::createSurfaceDC(top->surface, origin, 0);
            HDC tmp = CreateCompatibleDC(0);
            // The pixels go through a separate bitmap because source and target overlap on the
            // same surface. The write is clipped to dest, which need not be a rectangle.
            HBITMAP copy = CreateBitmap(bw, bh, 1, 32, nullptr);
            HGDIOBJ old = SelectObject(tmp, copy);
            BitBlt(tmp, 0, 0, bw, bh, src, db.left - dx, db.top - dy, SRCCOPY);
            HDC dst = plat::createSurfaceDC(top->surface, origin, dest);
            BitBlt(dst, db.left, db.top, bw, bh, tmp, 0, 0, SRCCOPY);
            DeleteDC(dst);
            // The copy has to be deselected first, as a bitmap selected into a DC cannot be
            // deleted.
            SelectObject(tmp, old);
            DeleteObject(copy);
            DeleteDC(tmp);
            DeleteDC(src);
        }

        // The update region moves with the pixels.
        HRGN area = emptyRgn();
        CombineRgn(area, scrollRgn, clipRgn, RGN_AND);
        if (w->update) {
            // Pending areas inside the scroll area shift along: 0,50 to 100,60 becomes 0,40 to
            // 100,50 for dy -10. The old position is removed, or it would be repainted needlessly;
            // pending parts outside the area stay where they were.
            HRGN inside = emptyRgn();
            CombineRgn(inside, w->update, scrollRgn, RGN_AND);
            OffsetRgn(inside, dx, dy);
            CombineRgn(inside, inside, clipRgn, RGN_AND);
            CombineRgn(w->update, w->update, area, RGN_DIFF);
            CombineRgn(w->update, w->update, inside, RGN_OR);
            DeleteObject(inside);
        }
        // What the move did not cover is painted afresh.
        HRGN invalid = emptyRgn();
        // In the example above, this leaves the strip 0,90 to 100,100. Places whose source was
        // covered by another window are included too, since no valid pixels could be moved there.
        CombineRgn(invalid, area, dest, RGN_DIFF);
        RECT ib{};
        kind = GetRgnBox(invalid, &ib);
        if (updateOut && GetObjectType(updateOut) == OBJ_REGION)
            CombineRgn(updateOut, invalid, 0, RGN_COPY);
        if (updateRect)
            *updateRect = kind == NULLREGION ? RECT{0, 0, 0, 0} : ib;
        // Without SW_INVALIDATE the uncovered area is only reported through updateOut, updateRect
        // and the return value, and the caller has to repaint it.
        if (flags & SW_INVALIDATE)
            invalidateLocked(*w, invalid, (flags & SW_ERASE) != 0, false, false);
        if (flags & SW_SCROLLCHILDREN) {
            for (HWND c : w->children) {
                Window* cw = find(c);
                if (!cw)
                    continue;
                RECT inter{std::max(cw->rect.left, sr.left), std::max(cw->rect.top, sr.top),
                           std::min(cw->rect.right, sr.right), std::min(cw->rect.bottom, sr.bottom)};
                // With no scroll rectangle all children move; otherwise those that overlap it,
                // even partly, move as a whole.
                if (!scroll || (inter.left < inter.right && inter.top < inter.bottom))
                    movedChildren.push_back(c);
            }
        }
        desktopDrawnLocked(*w);
        DeleteObject(invalid);
        DeleteObject(area);
        DeleteObject(dest);
        DeleteObject(vis);
        DeleteObject(clipRgn);
        DeleteObject(clientRgn);
        DeleteObject(scrollRgn);
    }
    // The children move after the lock is released, because SetWindowPos sends messages to them.
    // Each position is read afresh, as an earlier child's handler may have moved or destroyed this
    // one.
    for (HWND c : movedChildren) {
        RECT r{};
        {
            auto lock = lockTree();
            Window* cw = find(c);
            if (!cw)
                continue;
            r = cw->rect;
        }
        SetWindowPos(c, 0, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return kind;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip)
{
    // Children move along only when the whole client area scrolls; with a scroll rectangle they
    // stay in place.
    UINT flags = SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN);
    return ScrollWindowEx(hwnd, dx, dy, scroll, clip, 0, nullptr, flags) != ERROR;
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw)
{
    auto lock = lockTree();
    Window* w = find(hwnd);
    if (!w || (region && GetObjectType(region) != OBJ_REGION))
        return 0;
    // The window owns its region: the former one is deleted here and the new one is kept until the
    // next call or freePaintState. The caller must not use or delete it after success. Region 0
    // gives the window its full rectangle back.
    if (w->region)
        DeleteObject(w->region);
    w->region = region;
    if (redraw && visibleChain(*w)) {
        invalidateWholeLocked(*w, true);
        // Parts cut off by the new region now show the parent and siblings, so these are painted
        // again as well.
        if (w->parent)
            exposeParentLocked(*w, w->rect);
    }
    return 1;
}

int GetWindowRgn(HWND hwnd, HRGN region)
{
    auto lock = lockTree();
    Window* w = find(hwnd);
    if (!w || !w->region || GetObjectType(region) != OBJ_REGION)
        return ERROR;
    // The caller gets a copy in its own region; the window's handle is never given out. A window
    // without a region answers ERROR.
    return CombineRgn(region, w->region, 0, RGN_COPY);
}

// Child windows have no surface of their own here: the result is the top-level window's, with
// clientOrigin telling where hwnd's client area lies on it. The surface still belongs to the
// window, and a resize may replace it.
HBITMAP plat::windowSurface(HWND hwnd, POINT* clientOrigin)
{
    auto lock = lockTree();
    Window* w = find(hwnd);
    if (!w)
        return 0;
    POINT off{};
    Window* top = topLevelOf(*w, &off);
    if (clientOrigin)
        *clientOrigin = POINT{off.x + w->client.left, off.y + w->client.top};
    return top->surface;
}

namespace {

// h and the windows below it, parents first and siblings bottom to top, so
// that higher ones paint last.
void paintOrder(HWND h, std::vector<HWND>& out)
{
    Window* w = find(h);
    if (!w)
        return;
    out.push_back(h);
    // The children list is top to bottom, so it is walked in reverse: with A above B, the order is
    // h, B, A.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        paintOrder(*it, out);
}

}  // namespace

void plat::repaintAllWindows()
{
    std::vector<HWND> order;
    {
        auto lock = lockTree();
        std::vector<HWND> tops;
        for (HWND h : topLevels())
            tops.insert(tops.begin(), h);  // bottom to top
        for (HWND top : tops) {
            Window* w = find(top);
            // Only this thread's windows are taken, since UpdateWindow at the end refuses those of
            // other threads.
            if (!w || !isCurrentThread(*w) || !visibleChain(*w) || w->iconic)
                continue;
            if (w->surface) {
                HDC dc = plat::createSurfaceDC(w->surface, POINT{0, 0}, 0);
                const RECT all{0, 0, widthOf(w->rect), heightOf(w->rect)};
                // Blacking out the surface first ensures that pixels which no window paints do not
                // survive from before.
                FillRect(dc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
                DeleteDC(dc);
                desktopDrawnLocked(*w);
            }
            std::vector<HWND> tree;
            paintOrder(top, tree);
            for (HWND h : tree) {
                Window* t = find(h);
                if (!t || !visibleChain(*t))
                    continue;
                // Children are left out because the loop visits each visible one itself, even
                // below windows with WS_CLIPCHILDREN.
                invalidateLocked(*t, 0, true, false, true);
                t->ncPaint = true;
                order.push_back(h);
            }
        }
    }
    // Painting starts only when everything is marked and the lock is released. A window destroyed
    // by an earlier handler just makes UpdateWindow return FALSE.
    for (HWND h : order)
        UpdateWindow(h);
}
