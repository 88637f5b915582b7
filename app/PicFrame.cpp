/*
 * Shows one picture in a scrollable, zoomable window and owns that picture until the window goes.
 * Zoom changes set the zoom, tell the listeners, renew the caption, then set size and scroll
 * position together, and every coordinate conversion reads that shared zoom and scroll. Drawing
 * has two stages: the picture's view composes changed areas into its back buffer, and the pending
 * rectangle is then shown from it with outline and overlays. Changes therefore have to be composed
 * before updateNow runs. Activation starts the outline timer and deactivation stops it.
 */
#include "PicFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Config.h"
#include "Core.h"
#include "Effect.h"
#include "GResString.h"
#include "GSkin.h"
#include "GcButton.h"
#include "GCanvas.h"
#include "GSystem.h"
#include "GTimer.h"
#include "Layer.h"
#include "OverlayObject.h"
#include "PictureView.h"
#include "PlatPaint.h"
#include "Picture.h"
#include "PictureKinds.h"
#include "Selection.h"
#include "SkinSrv.h"
#include "ToolModeSrv.h"
#include "ViewRecords.h"

namespace {
using OutlineTick = GFunctor1_void<TPicFrame, GTimer*>;
constexpr int kOutlineInterval = 150;

// Cuts the fraction toward zero, so -0.7 and 0.7 both give 0; std::floor would move negative
// coordinates one pixel further left or up.
int truncToInt(double v)
{
    return int(std::trunc(v));
}
}  // namespace

// The picture may be null, and then caption and centre are left alone. The outline timer is only
// made here; activated starts it. The centre begins at the halved picture size in whole pixels, so
// a width of 101 gives 50.
TPicFrame::TPicFrame(TComponent* owner, GH::Picture* picture, GcPictureFramePanel* panel)
    : PictureFrameSkinForm(owner, panel), m_picture(picture), m_panel(panel), m_overlays(new OverlayObjectVector)
{
    m_outlineTimer = new GTimer(new OutlineTick(this, &TPicFrame::onOutlineTick), kOutlineInterval);
    if (m_picture && m_picture->kind() == pickind::DVDLayoutBackground) {
        m_foregroundButton = new GcButton(nullptr);
        SkinSrv* skins = theCore ? theCore->skinSrv : nullptr;
        if (skins && skins->iconsSkin)
            m_foregroundButton->setPhases(skins->iconsSkin->getButtonPhases("Foreground"));
        m_foregroundButton->setToggle(true);
        // Starts latched, so showsForeground answers true from the first paint.
        m_foregroundButton->setDown(true);
        m_foregroundButton->setHint(LoadRStr(50339));
        m_foregroundButton->setOnClick(new GFunctor1_void<TPicFrame, GcButton*>(this, &TPicFrame::foregroundClicked));
        const GButtonPhases* phases = m_foregroundButton->getPhases();
        const GBitmap* face = phases ? phases->normal : nullptr;
        // Without a skin or a normal phase there is no face to measure, and the button falls back
        // to 24 by 24.
        m_foregroundButton->setBounds(10, 10, face ? face->GetWidth() : 24, face ? face->GetHeight() : 24);
        m_foregroundButton->setNativeParent(this);
    }
    if (SkinScrollBar* bar = getHorzScrollBar())
        bar->setEnabled(true);
    if (SkinScrollBar* bar = getVertScrollBar())
        bar->setEnabled(true);
    OnClose = TCloseEvent(this, &TPicFrame::formClose);
    OnResize = TNotifyEvent(this, &TPicFrame::formResize);
    buildInput();
    if (m_picture)
        m_centre = GPoint(m_picture->width() / 2, m_picture->height() / 2);
    updateCaption();
}

TPicFrame::~TPicFrame()
{
    // Unhooked first, so that a resize during the teardown cannot reach formResize, which uses the
    // picture deleted below.
    OnResize = TNotifyEvent();
    freeInput();
    if (m_foregroundButton) {
        m_foregroundButton->setNativeParent(nullptr);
        delete m_foregroundButton;
        m_foregroundButton = nullptr;
    }
    delete m_picture;
    m_picture = nullptr;
    delete m_outlineTimer;
    m_outlineTimer = nullptr;
    m_listeners.clear();
    // The overlays are the tools'; only the list goes.
    delete m_overlays;
    m_overlays = nullptr;
}

// Null is dropped here, which lets notifyListeners invoke each entry unchecked.
void TPicFrame::addListener(CbPicFrame* listener)
{
    if (listener)
        m_listeners.push_back(listener);
}

void TPicFrame::notifyListeners()
{
    // Indexed, with the size read again on each pass: a listener that adds another one does not
    // upset the loop, and the new one is called in the same round.
    for (std::size_t i = 0; i < m_listeners.size(); ++i)
        m_listeners[i]->invoke(this);
}

namespace {

// The zoom kept within the window's range; a zoom that is no number is the
// smallest.
double clampedZoom(double zoom)
{
    // The negated test is deliberate: a comparison with NaN is false, so zoom < kMinZoom would let
    // NaN through to the scroll arithmetic.
    if (!(zoom >= TPicFrame::kMinZoom))
        return TPicFrame::kMinZoom;
    return zoom > TPicFrame::kMaxZoom ? TPicFrame::kMaxZoom : zoom;
}

}  // namespace

// Listeners run once m_zoom holds the clamped value but before the window is resized and scrolled,
// so a listener that asks for the scroll position still gets the old one.
void TPicFrame::setZoom(double zoom, const GPoint& c, bool resize)
{
    zoom = clampedZoom(zoom);
    m_zoom = zoom;
    notifyListeners();
    updateCaption();
    if (!m_picture)
        return;

    const int ncWidth = getNonClientWidth(false);
    const int ncHeight = getNonClientHeight(false);
    int w = getWidth();
    int h = getHeight();
    if (resize && !isMaximized()) {
        w = int(std::trunc(m_picture->width() * zoom + ncWidth));
        h = int(std::trunc(m_picture->height() * zoom + ncHeight));
        if (m_panel) {
            // Only the size is cut, the window is not moved: at left 300 in a panel 1000 wide, a
            // wanted width of 800 becomes 700.
            if (getLeft() + w > m_panel->getWidth())
                w = m_panel->getWidth() - getLeft();
            if (getTop() + h > m_panel->getHeight())
                h = m_panel->getHeight() - getTop();
        }
    }
    // Half the client area the window is about to have, not the present one, because size and
    // scroll are set in one call below. For c.x = 400, zoom 2 and a client width of 400, the
    // scroll is (400 - 200 / 2) * 2 = 600, which puts zoomed column 800 in the middle.
    const int halfWidth = (w - ncWidth) / 2;
    const int halfHeight = (h - ncHeight) / 2;
    const GPoint scroll(int(std::trunc((c.x - halfWidth / zoom) * zoom)),
                        int(std::trunc((c.y - halfHeight / zoom) * zoom)));
    setSizeAndScroll(GSize(w, h), contentSize(), scroll);
    m_centre = c;
    SkinForm::invalidate();
}

GSize TPicFrame::contentSize() const
{
    if (!m_picture)
        return GSize();
    return GSize(truncToInt(m_picture->width() * m_zoom), truncToInt(m_picture->height() * m_zoom));
}

// The scroll bar getters are not const, hence the casts; a missing bar counts as position 0.
GPoint TPicFrame::scrollPosition() const
{
    const SkinScrollBar* horz = const_cast<TPicFrame*>(this)->getHorzScrollBar();
    const SkinScrollBar* vert = const_cast<TPicFrame*>(this)->getVertScrollBar();
    return GPoint(horz ? horz->getPosition() : 0, vert ? vert->getPosition() : 0);
}

// With scroll 600 and zoom 2, window column 100 is picture column (600 + 100) / 2 = 350. The
// division is sound because m_zoom starts at 1.0 and both setZoom and zoomAt clamp it before
// storing.
GPoint TPicFrame::clientToPicture(const GPoint& p) const
{
    const GPoint s = scrollPosition();
    return GPoint(truncToInt((s.x + p.x) / m_zoom), truncToInt((s.y + p.y) / m_zoom));
}

GPoint TPicFrame::pictureToClient(const GPoint& p) const
{
    return pictureToClient(P2D(p.x, p.y));
}

// The scroll is subtracted before truncating. This is no exact inverse of clientToPicture: at zoom
// 1.3 without scroll, picture column 5 goes to 6, and 6 goes back to 4.
GPoint TPicFrame::pictureToClient(const P2D& p) const
{
    const GPoint s = scrollPosition();
    return GPoint(truncToInt(p.x * m_zoom - s.x), truncToInt(p.y * m_zoom - s.y));
}

GRect TPicFrame::pictureToClient(const GRect& r, bool widen) const
{
    const GPoint a = pictureToClient(GPoint(r.left, r.top));
    const GPoint b = pictureToClient(GPoint(r.right, r.bottom));
    // Both corners must meet for the empty result; a rectangle flattened in one direction only is
    // still converted. Unscrolled at zoom 2, (10, 10, 20, 20) widens to (19, 19, 42, 42).
    if (a.x == b.x && a.y == b.y)
        return GRect(0, 0, 0, 0);
    if (widen)
        return GRect(a.x - 1, a.y - 1, b.x + 2, b.y + 2);
    return GRect(a.x, a.y, b.x, b.y);
}

GPoint TPicFrame::scrollOrigin() const
{
    const GPoint s = scrollPosition();
    return GPoint(truncToInt(s.x / m_zoom), truncToInt(s.y / m_zoom));
}

void TPicFrame::zoomAt(double zoom, const GPoint& p, bool resize)
{
    // Old zoom and scroll are kept before m_zoom changes, since the anchor's picture position can
    // only be worked out from the old pair.
    const double oldZoom = m_zoom;
    const GPoint old = scrollPosition();
    zoom = clampedZoom(zoom);
    m_zoom = zoom;
    notifyListeners();
    updateCaption();
    if (!m_picture)
        return;
    int w = getWidth();
    int h = getHeight();
    if (resize && !isMaximized()) {
        w = truncToInt(m_picture->width() * zoom + getNonClientWidth(false));
        h = truncToInt(m_picture->height() * zoom + getNonClientHeight(false));
        if (m_panel) {
            if (getLeft() + w > m_panel->getWidth())
                w = m_panel->getWidth() - getLeft();
            if (getTop() + h > m_panel->getHeight())
                h = m_panel->getHeight() - getTop();
        }
    }
    // From scroll 600 and zoom 2 to zoom 4 with p.x = 100: (600 + 100) / 2 * 4 - 100 = 1300.
    // Picture column 350 then lies at 350 * 4 - 1300 = 100, where it was.
    const GPoint scroll(truncToInt((old.x + p.x) / oldZoom * zoom - p.x),
                        truncToInt((old.y + p.y) / oldZoom * zoom - p.y));
    setSizeAndScroll(GSize(w, h), contentSize(), scroll);
    // The fixed point is p, not the middle, so the centre is read back from the new scroll
    // position for later setZoomKeepCentre calls.
    m_centre = clientToPicture(GPoint(getClientWidth() / 2, getClientHeight() / 2));
    resendMouseMove(false);
    SkinForm::invalidate();
}

void TPicFrame::setZoomKeepCentre(double zoom, bool resize)
{
    setZoom(zoom, m_centre, resize);
}

// Whole zooms are tested first, so 2 gives " 200%" and not "200.0%". The other tests run upward,
// and each needs only its upper bound.
GString TPicFrame::zoomText() const
{
    char text[32];
    const double percent = m_zoom * 100.0;
    // The '#' flag has no meaning for d, so the whole-number forms do
    // without it.
    if (m_zoom == std::floor(m_zoom))
        std::snprintf(text, sizeof text, "%4d%%", int(std::trunc(percent)));
    else if (m_zoom < 1.0)
        std::snprintf(text, sizeof text, "%#2.2f%%", percent);
    else if (m_zoom < 10.0)
        std::snprintf(text, sizeof text, "%#3.1f%%", percent);
    else
        std::snprintf(text, sizeof text, "%d%%", int(std::trunc(percent)));
    return GString(text);
}

// Reads everything anew at each call, so call it after the title, the picture's size or the active
// layer's effect has changed.
void TPicFrame::updateCaption()
{
    if (!m_picture)
        return;
    char size[48];
    std::snprintf(size, sizeof size, ", [%dx%d] ", int(m_picture->width()), int(m_picture->height()));
    GString caption = m_picture->title() + size + zoomText();
    const GH::Layer* layer = m_picture->activeLayerOrBackground();
    if (const Effect* effect = layer ? layer->effect() : nullptr)
        caption += GString(" <") + effect->name() + ">";
    setCaption(caption);
}

void TPicFrame::UpdateScrollBars()
{
    if (!m_picture)
        return;
    setScroll(contentSize(), scrollPosition());
}

void TPicFrame::invalidateAll()
{
    m_pending.unite(GRect(0, 0, getWidth(), getHeight()));
}

// Only collects; nothing is drawn until updateNow. Parts outside the window are cut off, so (-5,
// -5, 10, 10) adds (0, 0, 10, 10).
void TPicFrame::invalidate(const GRect& rect)
{
    const GRect clipped = rect.normalized().intersected(GRect(0, 0, getWidth(), getHeight()));
    if (!clipped.isEmpty())
        m_pending.unite(clipped);
}

// Leaves overlayLists to the caller, whose local list has to outlive the render call.
void TPicFrame::fillRequest(FrameRenderRequest& request, GCanvas* canvas, const GRect& clip)
{
    request.picture = m_picture;
    request.canvas = canvas;
    request.clipRect = clip;
    request.clientSize = getClientSize();
    request.zoom = m_zoom;
    const GPoint s = scrollPosition();
    request.scrollX = s.x;
    request.scrollY = s.y;
    request.outlinePhase = m_outlinePhase;
    request.outlineFlag = m_outlineFlag;
    request.foregroundFlag = showsForeground() ? 1 : 0;
}

bool TPicFrame::showsForeground() const
{
    return m_picture && m_picture->kind() == pickind::DVDLayoutBackground && m_foregroundButton &&
           m_foregroundButton->isDown();
}

void TPicFrame::foregroundClicked(GcButton*)
{
    repaint();
}

// The null canvas makes this a compose without output. Only the window's own overlays are passed;
// the tool's join in overlayLists.
void TPicFrame::refreshBackBuffer(const GRect& r)
{
    GH::PictureView* view = GH::PictureView::of(m_picture);
    if (!view)
        return;
    OverlayObjectVectors lists;
    lists.push_back(m_overlays);
    FrameRenderRequest request;
    fillRequest(request, nullptr, r);
    request.overlayLists = &lists;
    view->renderFrame(request);
}

// The changed area is composed before it becomes pending, because updateNow draws from the back
// buffer. updateNow runs even with no picture change, to show what invalidate and the overlay
// calls have collected.
void TPicFrame::takePictureChanges()
{
    if (m_picture && !m_picture->dirtyRect().isEmpty()) {
        const GRect r = pictureToClient(GRect(m_picture->dirtyRect()), true);
        refreshBackBuffer(r);
        m_pending.unite(r);
        m_picture->clearDirtyRect();
    }
    updateNow();
}

// The result points at the window's and the tool's own lists, so build it for each draw and do not
// keep it.
OverlayObjectVectors TPicFrame::overlayLists() const
{
    OverlayObjectVectors lists;
    lists.push_back(m_overlays);
    ToolModeSrv* tools = theCore ? theCore->toolModeSrv : nullptr;
    if (ToolMode* tool = tools && isActive() ? tools->current(false) : nullptr)
        lists.push_back(&tool->overlays());
    return lists;
}

void TPicFrame::renderSelectionNow(GH::PictureView* view, const GRect& clip)
{
    // HandleAllocated is asked first because GetHandle would create a missing window handle as a
    // side effect.
    if (!view || !HandleAllocated())
        return;
    HDC dc = GetDC(GetHandle());
    if (!dc)
        return;
    GCanvas canvas(dc);
    OverlayObjectVectors lists = overlayLists();
    FrameRenderRequest request;
    fillRequest(request, &canvas, clip);
    request.overlayLists = &lists;
    view->renderSelection(request);
    ReleaseDC(GetHandle(), dc);
}

void TPicFrame::updateNow()
{
    if (!m_pending.isEmpty())
        renderSelectionNow(GH::PictureView::of(m_picture), m_pending);
    m_pending.clear();
}

// The overlay gets its view before its bounds are asked for. Duplicates are not filtered: an
// overlay added twice is listed twice, and removeOverlay takes out one entry.
void TPicFrame::addOverlay(OverlayObject* overlay)
{
    if (!overlay)
        return;
    overlay->setView(this);
    m_pending.unite(overlay->bounds());
    m_overlays->push_back(overlay);
}

void TPicFrame::removeOverlay(OverlayObject* overlay)
{
    const auto at = std::find(m_overlays->begin(), m_overlays->end(), overlay);
    if (at == m_overlays->end())
        return;
    m_overlays->erase(at);
    // The bounds are taken while the overlay still has its view, so the place it covered is
    // redrawn without it at the next update.
    m_pending.unite(overlay->bounds());
    overlay->setView(nullptr);
}

// The active layer's rectangle goes before the selection's; with neither, the phase stands still.
// The step draws with the present phase and then advances it, without composing the picture again.
void TPicFrame::stepOutline()
{
    if (!m_picture)
        return;
    const GH::Layer* layer = m_picture->activeLayer();
    const Selection* selection = m_picture->selection();
    GRect area;
    if (layer)
        area = GRect(layer->rect());
    else if (selection && !selection->bounds().isEmpty())
        area = GRect(selection->bounds());
    else
        return;
    renderSelectionNow(GH::PictureView::of(m_picture), pictureToClient(area, true));
    ++m_outlinePhase;
}

void TPicFrame::onOutlineTick(GTimer*)
{
    stepOutline();
}

GcSizeRange TPicFrame::getSizeRange()
{
    const GSize screen = getScreenSize();
    // The lower limit also bounds the upper one, so the range stays valid on a screen smaller than
    // 128.
    return GcSizeRange(128, 128, std::max(128, screen.width), std::max(128, screen.height));
}

void TPicFrame::paintClient(GCanvas& canvas)
{
    GH::PictureView* view = GH::PictureView::of(m_picture);
    if (!view) {
        canvas.fillRect(getClientRect(), theConfig.surroundColor);
        return;
    }
    OverlayObjectVectors lists = overlayLists();
    FrameRenderRequest request;
    fillRequest(request, &canvas, canvas.getClipBox());
    request.overlayLists = &lists;
    view->renderFrame(request);
}

void TPicFrame::formResize(TObject*)
{
    if (GH::PictureView* view = GH::PictureView::of(m_picture))
        view->setBackBufferSize(getClientSize());
    // Asks the skin form for a repaint; the window's own invalidate would only add to the pending
    // rectangle.
    SkinForm::invalidate();
}

// Keeps the centre in step with the scroll bars, so that the next setZoomKeepCentre zooms around
// what the user has scrolled to, and shifts the back buffer along.
bool TPicFrame::scrolling(int dx, int dy)
{
    m_centre = clientToPicture(GPoint(getClientWidth() / 2, getClientHeight() / 2));
    if (GH::PictureView* view = GH::PictureView::of(m_picture))
        view->scrollBackBuffer(dx, dy);
    return false;
}

void TPicFrame::activated()
{
    if (!m_picture)
        return;
    if (m_panel) {
        m_panel->activate(this);
        if (PictureFrameHost* host = m_panel->host())
            host->pictureWindowActivated(this);
    }
    m_outlineTimer->start();
}

// The timer stops in any case; modal sessions are ended only when there is both a host and a
// picture.
void TPicFrame::deactivated()
{
    m_outlineTimer->stop();
    PictureFrameHost* host = m_panel ? m_panel->host() : nullptr;
    if (host && m_picture)
        host->endModalSessions(this);
}

// Without a panel or host nobody can object, and the window may close.
bool TPicFrame::canClose()
{
    PictureFrameHost* host = m_panel ? m_panel->host() : nullptr;
    return !host || host->canClosePicture(this);
}

void TPicFrame::closing()
{
    revokeDropTarget();
    if (PictureFrameHost* host = m_panel ? m_panel->host() : nullptr)
        host->pictureWindowClosing(this);
}

void TPicFrame::formClose(TObject*, TCloseAction& action)
{
    // caFree has the form freed after closing, and the destructor deletes the picture; pointers to
    // either must be given up by then, at the latest in pictureWindowClosing.
    action = caFree;
}
