/*
 * Runs an interactive lasso, free-hand or magnetic, and turns its outline into a selection action
 * when the session ends. m_path holds the committed outline, m_segment the piece still following
 * the mouse, and m_anchors the path index where each committed piece ends, so that removeLastPoint
 * can step back. start has to come before the point methods, which use the overlays it takes from
 * the tool. Traces from m_liveWire go through takePath into the segment or, when fixed, straight
 * into the path.
 */
#include "LassoSession.h"

#include <utility>

#include "ActnFamily.h"
#include "GResString.h"
#include "Picture.h"

namespace GH {

namespace {

constexpr int kLassoNameId = 49669;  // "Lassomaske"

// The selection step keeps its own copy of the outline: the operation
// reads it through a pointer, and the session's overlays are cleared when
// the session ends.
struct OutlineHolder {
    explicit OutlineHolder(const GPolygon& polygon) : outline(polygon) {}
    GPolygon outline;
};

// OutlineHolder must stay the first base: bases are constructed in the order declared, and the
// copied polygon has to exist before its address goes to ActnSelectionPolygon. It is also
// destroyed last.
class LassoSelectionAction : private OutlineHolder, public ActnSelectionPolygon {
public:
    LassoSelectionAction(Picture* picture, uint8_t mode, const GPolygon& polygon)
        : OutlineHolder(polygon), ActnSelectionPolygon(picture, mode, &outline)
    {
    }
};

}  // namespace

LassoToolModalSession::LassoToolModalSession(LassoWindow* window, Picture* picture)
    : ToolModalSession(picture, LoadRStrG(kLassoNameId)), m_liveWire(new LiveWire), m_window(window)
{
}

bool LassoToolModalSession::begin()
{
    if (m_window)
        m_window->captureMouse();
    return true;
}

void LassoToolModalSession::start(SelLassoToolMode* tool, const GPoint& point, bool magnetic)
{
    m_tool = tool;
    m_path = tool->pathOverlay();
    m_segment = tool->segmentOverlay();
    m_magnetic = magnetic ? 1 : 0;
    // Index 0 stands for the starting point; removeLastPoint ends the session rather than pop it.
    m_anchors.append(0);
    m_path->addPoint(point);
    m_segment->clear();
    // Without a grid the magnetic lasso has nothing to trace with.
    if (m_magnetic && !m_liveWire->attach(*picture()))
        m_magnetic = 0;
}

void LassoToolModalSession::appendToPath(const GPolygon& points)
{
    if (points.size() < 2 || points.front() == points.back())
        return;
    // The first point is skipped because it repeats the path's last one. A path of 5 points and a
    // piece of 4 give 8 points and the anchor 7.
    m_path->addPoints(points.data() + 1, points.data() + points.size());
    m_anchors.append(unsigned(m_path->pointCount() - 1));
}

void LassoToolModalSession::commitSegment()
{
    const GPolygon segment = m_segment->polygon();
    appendToPath(segment);
    m_segment->clear();
}

GPoint LassoToolModalSession::segmentEnd() const
{
    return m_segment->pointCount() ? m_segment->polygon().back() : m_path->polygon().back();
}

void LassoToolModalSession::takePath(std::unique_ptr<LiveWirePath> path)
{
    if (!path || !path->points || path->points->empty())
        return;
    const GPolygon& points = *path->points;
    if (path->fixed) {
        // Read before the append: with an empty segment the end is the path's last point, which
        // the append moves.
        const GPoint end = segmentEnd();
        appendToPath(points);
        // The rest is traced afresh from the end of the fixed part.
        std::unique_ptr<LiveWirePath> rest = m_liveWire->pathBetween(points.back(), end);
        if (rest && rest->points)
            m_segment->setPolygon(*rest->points);
        return;
    }
    // Only the changed tail of the segment is replaced.
    const GPolygon& segment = m_segment->polygon();
    size_t same = 0;
    while (same < points.size() && same < segment.size() && points[same] == segment[same])
        ++same;
    // Steps back one point so the last common one is written again. Going from A B C D to A B X Y,
    // same is 2 and from is 1: the segment is cut to A, then B X Y follow.
    const size_t from = same > 0 ? same - 1 : 0;
    m_segment->truncate(int(from));
    m_segment->addPoints(points.data() + from, points.data() + points.size());
}

bool LassoToolModalSession::addPoint(const GPoint& point)
{
    const GPoint first = m_path->polygon().front();
    const double zoom = m_window ? m_window->zoom() : 1.0;
    // The closing box around the first point shrinks in picture points as the zoom grows: n is 11
    // at zoom 1 and 6 at zoom 2.
    const int n = int(10.0 / zoom + 1.0);
    if (point.x >= first.x - n && point.x < first.x + n && point.y >= first.y - n && point.y < first.y + n) {
        picture()->endModalSession(1);
        return false;
    }
    if (m_magnetic) {
        takePath(m_liveWire->currentPath());
        commitSegment();
    }
    return true;
}

void LassoToolModalSession::moveTo(const GPoint& point, bool leftButtonHeld)
{
    if (leftButtonHeld) {
        // The segment must begin on the path's end, since appendToPath drops its first point.
        if (m_segment->pointCount() == 0)
            m_segment->addPoint(m_path->polygon().back());
        m_segment->addPoint(point);
    } else if (m_magnetic) {
        takePath(m_liveWire->moveTo(point));
        takePath(m_liveWire->resume());
    } else if (m_segment->pointCount() > 0) {
        m_segment->setLastPoint(point);
    }
}

void LassoToolModalSession::fixSegment(const GPoint& point)
{
    commitSegment();
    if (m_magnetic) {
        m_liveWire->setSeed(point);
    } else {
        // The first copy is the joint with the path, the second the free end that moveTo shifts.
        // If it never moves, both stay equal and committing adds nothing.
        m_segment->addPoint(point);
        m_segment->addPoint(point);
    }
}

void LassoToolModalSession::resumeTrace()
{
    takePath(m_liveWire->resume());
}

bool LassoToolModalSession::removeLastPoint()
{
    if (m_anchors.size() < 2) {
        picture()->endModalSession(2);
        return false;
    }
    m_anchors.pop_back();
    // After the pop, k is where the previous piece ended. Everything beyond it is replaced by a
    // new segment from there to the current end, so the mouse position is kept.
    const unsigned k = m_anchors.back();
    const GPoint q = m_path->polygon()[k];
    // An empty segment ends where the path does.
    const GPoint end = segmentEnd();
    if (m_magnetic) {
        std::unique_ptr<LiveWirePath> path = m_liveWire->pathBetween(q, end);
        if (!path || !path->points)
            return true;
        m_path->truncate(int(k) + 1);
        m_segment->setPolygon(*path->points);
    } else {
        m_path->truncate(int(k) + 1);
        m_segment->clear();
        m_segment->addPoint(q);
        m_segment->addPoint(end);
    }
    return true;
}

bool LassoToolModalSession::setMagnetic(bool magnetic)
{
    if (magnetic == (m_magnetic != 0))
        return true;
    m_magnetic = magnetic ? 1 : 0;
    picture()->endModalSession(2);
    return false;
}

PictureAction* LassoToolModalSession::makeResultAction(bool keep, bool)
{
    PictureAction* result = nullptr;
    if (m_tool)
        m_tool->forgetSession();
    if (keep && m_path && m_path->pointCount() > 0) {
        if (m_magnetic) {
            // The pending trace is committed first, because the closing trace has to start from
            // the final end of the path and run back to its first point.
            takePath(m_liveWire->currentPath());
            commitSegment();
            takePath(m_liveWire->pathBetween(m_path->polygon().back(), m_path->polygon().front()));
            commitSegment();
        } else if (m_segment->pointCount() > 0) {
            m_path->addPoint(m_segment->polygon().back());
        }
        auto* action = new LassoSelectionAction(picture(), m_tool->selectionOperation(), m_path->polygon());
        // An action that fails either step is deleted and null is returned; the cleanup below runs
        // in both cases.
        if (action->prepare() && action->toggle())
            result = action;
        else
            delete action;
    }
    if (m_magnetic)
        m_liveWire->detach();
    if (m_path)
        m_path->clear();
    if (m_segment)
        m_segment->clear();
    m_anchors.clear();
    if (m_window)
        m_window->releaseMouse();
    return result;
}

}  // namespace GH
