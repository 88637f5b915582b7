/*
 * Gives the tools their common behaviour: owning a brush, announcing its changes, setting the
 * cursor and converting pointer positions. Window and picture matters go through toolHost(), and
 * most of these calls are skipped when no host is installed. BrushToolMode adds two overlays to
 * the tool's list and keeps the outline's brush pointer in step through brushChanged.
 */
#include "ToolMode.h"

#include <algorithm>

#include "BrushModel.h"
#include "BrushSrv.h"
#include "GMouseCursor.h"
#include "Layer.h"
#include "Picture.h"
#include "ToolHost.h"

ToolMode::~ToolMode() { delete m_brush; }

void ToolMode::activate(TPicFrame*) {}

void ToolMode::deactivate(TPicFrame*) {}

void ToolMode::pictureChanged(TPicFrame* window)
{
    if (ToolHost* host = toolHost())
        host->invalidateWindow(window);
}

// Takes ownership of the brush. The early return matters because setting the same pointer again
// would delete the brush being kept. The new pointer is stored before brushChanged runs, since
// overrides read it through brush().
void ToolMode::setBrush(GH::Brush* brush)
{
    if (brush == m_brush)
        return;
    delete m_brush;
    m_brush = brush;
    brushChanged();
    if (ToolHost* host = toolHost())
        host->brushChanged();
}

// The clone belongs to the caller, so strokes and edits leave the library's template alone. The
// index must name an existing brush, as the result is used at once.
GH::Brush* ToolMode::templateCopy(int index)
{
    ToolHost* host = toolHost();
    BrushSrv* library = host ? host->brushSrv() : nullptr;
    return library ? library->brushAt(index)->clone() : nullptr;
}

void ToolMode::beginPress()
{
    if (m_brush)
        m_brush->beginStroke();
    m_pressed = true;
}

void ToolMode::showStatus(const GString& text)
{
    if (ToolHost* host = toolHost())
        host->showStatus(text);
}

namespace {
int8_t g_lastCursor = 0;
}

void ToolMode::setCursor(int8_t code)
{
    g_lastCursor = code;
    setMouseCursor(code);
}

int8_t ToolMode::lastCursor() { return g_lastCursor; }

GString ToolMode::positionText(const GPoint& p) { return GString("  (") + GString(p.x) + "," + GString(p.y) + ")"; }

// Moves to the next pixel corner on an axis when the pointer is nearer to it. At zoom 8 without
// scrolling, p.x = 3 spans window x 24 to 32: w.x = 29 gives 4, while the tie at 28 stays 3.
GPoint ToolMode::snapToPixel(TPicFrame* window, const GPoint& w, const GPoint& p) const
{
    ToolHost* host = toolHost();
    GPoint a(p.x, p.y), b(p.x + 1, p.y + 1);
    GH::Picture* picture = nullptr;
    if (host) {
        a = host->pictureToClient(window, P2D(p.x, p.y));
        b = host->pictureToClient(window, P2D(p.x + 1.0, p.y + 1.0));
        picture = host->picture(window);
    }
    GPoint r = p;
    if (int64_t(b.x) - w.x < int64_t(w.x) - a.x)
        r.x = p.x + 1;
    if (int64_t(b.y) - w.y < int64_t(w.y) - a.y)
        r.y = p.y + 1;
    if (picture) {
        // The inner max keeps the upper limit at 0 for an empty picture, because std::clamp
        // requires ordered limits.
        r.x = std::clamp<int32_t>(r.x, 0, std::max<int32_t>(picture->width() - 1, 0));
        r.y = std::clamp<int32_t>(r.y, 0, std::max<int32_t>(picture->size().height - 1, 0));
    }
    return r;
}

// A miss selects layer 0 but still returns null, so callers can tell it from a hit.
GH::Layer* ToolMode::pickLayerAt(GH::Picture* picture, const GPoint& p)
{
    if (!picture)
        return nullptr;
    GH::Layer* hit = picture->layerAt(p);
    if (hit != picture->activeLayer())
        picture->setActiveLayer(hit ? hit->index() : 0);
    return hit;
}

BrushToolMode::BrushToolMode(int templateIndex)
    : ToolMode(templateCopy(templateIndex)), m_outline(new BrushOutlineOvOb), m_line(new LineOvOb)
{
    // While the base is constructed, virtual calls do not reach this class's brushChanged, so the
    // outline gets its first brush here.
    m_outline->setBrush(brush());
    overlays().push_back(m_outline);
    overlays().push_back(m_line);
}

BrushToolMode::~BrushToolMode()
{
    // The list does not own the overlays and outlives this destructor body, so it is emptied
    // before they are deleted.
    overlays().clear();
    delete m_outline;
    delete m_line;
}

void BrushToolMode::brushChanged() { m_outline->setBrush(brush()); }

GString PaintToolMode::displayName() const { return id() == ToolPaintPen ? "Buntstift" : "Malen"; }

void ToolMode::mouseDown(TPicFrame*, const GPoint&, const GPoint&, uint8_t, int) {}
void ToolMode::mouseMove(TPicFrame*, const GPoint&, const GPoint&, uint8_t) {}
void ToolMode::mouseUp(TPicFrame*, const GPoint&, const GPoint&, uint8_t, int) {}
void ToolMode::doubleClick(TPicFrame*, const GPoint&, const GPoint&) {}
void ToolMode::mouseEnter(TPicFrame*) {}
void ToolMode::mouseLeave(TPicFrame*) {}
void ToolMode::mouseEnterClient(TPicFrame*) {}
void ToolMode::mouseLeaveClient(TPicFrame*) {}
bool ToolMode::keyDown(TPicFrame*, const FormKeyEvent&) { return false; }
bool ToolMode::keyUp(TPicFrame*, const FormKeyEvent&) { return false; }
void ToolMode::keyPress(TPicFrame*, char) {}
