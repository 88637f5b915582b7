/*
 * Manages the picture windows inside the panel: which one is active, how they are maximized
 * together and how they are laid out. Two lists hold the same windows, m_frames in the order they
 * were added and m_order with the one activated last in front; addFrame, activate and removeFrame
 * keep them and m_active in step. The layout methods first restore all windows and then set their
 * bounds. Calls into a window can come back to the panel and change the lists, so loops that make
 * such calls walk a copy.
 */
#include "PictureFramePanel.h"

#include <algorithm>

#include "Config.h"
#include "GCanvas.h"
#include "PicFrame.h"

GcPictureFramePanel::GcPictureFramePanel(GcContainer* owner, PictureFrameHost* host)
    : GcPanel(owner, nullptr), m_host(host)
{
}

GcPictureFramePanel::~GcPictureFramePanel()
{
    delete m_onActivate;
}

void GcPictureFramePanel::paint(GCanvas& canvas)
{
    canvas.fillRect(GRect(0, 0, getWidth(), getHeight()), theConfig.framePanelColor);
}

// The panel owns the callback: it deletes the old one here and the last one in its destructor.
// Null turns the notice off.
void GcPictureFramePanel::setActivationCallback(CbPicFrame* callback)
{
    delete m_onActivate;
    m_onActivate = callback;
}

// Ignores null and a window that is already listed. The window has to be in m_order before
// activate is called, which does nothing for windows it does not find there.
void GcPictureFramePanel::addFrame(TPicFrame* frame)
{
    if (!frame || std::find(m_frames.begin(), m_frames.end(), frame) != m_frames.end())
        return;
    m_frames.push_back(frame);
    m_order.insert(m_order.begin(), frame);
    addWinControl(frame);
    activate(frame);
}

void GcPictureFramePanel::activate(TPicFrame* frame)
{
    if (!frame || frame == m_active)
        return;
    const auto at = std::find(m_order.begin(), m_order.end(), frame);
    if (at == m_order.end())
        return;
    m_order.erase(at);
    m_order.insert(m_order.begin(), frame);
    TPicFrame* old = m_active;
    // The window is the active frame before it hears of it, so that its
    // activation hook finds nothing left to do here.
    m_active = frame;
    if (old)
        old->setActive(false);
    // The old window is switched off before the new one is switched on, and the callback comes
    // last, when both states are settled.
    frame->setActive(true);
    if (m_onActivate)
        m_onActivate->invoke(frame);
}

TPicFrame* GcPictureFramePanel::findFrame(const GH::Picture* picture) const
{
    for (TPicFrame* frame : m_frames)
        if (frame->getPicture() == picture)
            return frame;
    return nullptr;
}

// Does more than ask: it closes the windows one by one, the active one first, and stops at the
// first that refuses. Those closed before it stay closed.
bool GcPictureFramePanel::canCloseAll()
{
    // Each close takes its window out of the lists.
    const FrameVector order = m_order;
    for (TPicFrame* frame : order)
        if (!frame->requestClose())
            return false;
    return true;
}

GSize GcPictureFramePanel::getFrameAreaSize() const
{
    return getSize();
}

void GcPictureFramePanel::maximizeFrame(SkinForm*)
{
    setAllStates(true);
}

void GcPictureFramePanel::restoreFrame(SkinForm*)
{
    setAllStates(false);
}

void GcPictureFramePanel::setAllStates(bool maximized)
{
    // The host is told on nested calls too, since this stands before the check of m_busy.
    if (m_host)
        m_host->setFramesMaximized(maximized);
    // The windows set here call back; only the first call walks them.
    if (m_busy)
        return;
    m_busy = true;
    const FrameVector frames = m_frames;
    for (TPicFrame* frame : frames)
        frame->setWindowState(maximized ? SkinForm::StateMaximized : SkinForm::StateNormal);
    m_busy = false;
}

void GcPictureFramePanel::removeFrame(SkinForm* form)
{
    TPicFrame* frame = frameOf(form);
    if (!frame)
        return;
    if (m_frames.size() < 2) {
        m_active = nullptr;
        if (m_host)
            m_host->setFramesMaximized(false);
    } else if (frame == m_active) {
        // Only the closing active window hands over: activating the next
        // entry for any other window would make the closing one active again.
        activate(m_order[1]);
    }
    m_order.erase(std::find(m_order.begin(), m_order.end(), frame));
    m_frames.erase(std::find(m_frames.begin(), m_frames.end(), frame));
    if (m_active == frame)
        m_active = nullptr;
    removeWinControl(frame);
}

void GcPictureFramePanel::resized()
{
    const FrameVector frames = m_frames;
    for (TPicFrame* frame : frames)
        if (frame->isMaximized())
            frame->setSize(getSize());
}

void GcPictureFramePanel::restoreAll()
{
    const FrameVector frames = m_frames;
    for (TPicFrame* frame : frames)
        frame->setWindowState(SkinForm::StateNormal);
}

// Each window is one step further right and down than the one before. All are smaller than the
// panel by d, so the last step just fits. With 3 windows d is 2 steps; from 10 windows on it stays
// at 9, and the eleventh starts at the corner again.
void GcPictureFramePanel::cascade()
{
    if (m_frames.empty())
        return;
    restoreAll();
    const int n = int(m_frames.size());
    const int d = kCascadeStep * (std::min(n, 10) - 1);
    int e = 0;
    // The active window takes the last place, on top of the others, so that
    // it stays in front and every caption shows.
    FrameVector frames = m_frames;
    const auto active = std::find(frames.begin(), frames.end(), m_active);
    // Moves the active window to the end and keeps the order of the others.
    if (active != frames.end())
        std::rotate(active, active + 1, frames.end());
    for (TPicFrame* frame : frames) {
        frame->setBounds(e, e, getWidth() - d, getHeight() - d);
        frame->bringToTop();
        frame->invalidate();
        e += kCascadeStep;
        if (e > d)
            e = 0;
    }
}

void GcPictureFramePanel::tile()
{
    if (m_frames.empty())
        return;
    const int n = int(m_frames.size());
    const int w = getWidth();
    const int h = getHeight();
    int columns = 0;
    int rows = 0;
    // Looks for the fewest rows whose cells are still at least as wide as high. For 4 windows in
    // 800 by 600, 4, 3 and 2 rows give ratios of 5.33, 2 and 1.33, while 1 row gives 0.33; the
    // result is 2 by 2.
    for (int r = n; r >= 1; --r) {
        const int c = (n + r - 1) / r;
        const double aspect = double(w * r) / double(h * c);
        if (aspect >= 1.0) {
            columns = c;
            rows = r;
            continue;
        }
        // Even one window per row is too narrow here, so the single column is kept.
        if (rows == 0) {
            columns = c;
            rows = r;
        }
        break;
    }
    restoreAll();
    arrangeGrid(columns, rows);
}

void GcPictureFramePanel::tileHorizontally()
{
    if (m_frames.empty())
        return;
    restoreAll();
    arrangeGrid(int(m_frames.size()), 1);
}

void GcPictureFramePanel::tileVertically()
{
    if (m_frames.empty())
        return;
    restoreAll();
    arrangeGrid(1, int(m_frames.size()));
}

// Fills the grid row by row: with 3 columns, window 4 (counted from 0) goes to column 1 of row 1.
// Both counts must be at least 1, which the callers ensure by returning early without windows. The
// division drops the remainder, so a width of 1000 in 3 columns leaves one pixel free at the
// right.
void GcPictureFramePanel::arrangeGrid(int columns, int rows)
{
    const int cellWidth = getWidth() / columns;
    const int cellHeight = getHeight() / rows;
    const FrameVector frames = m_frames;
    for (int k = 0; k < int(frames.size()); ++k) {
        frames[k]->setBounds(cellWidth * (k % columns), cellHeight * (k / columns), cellWidth, cellHeight);
        frames[k]->invalidate();
    }
}

TPicFrame* GcPictureFramePanel::frameOf(const SkinForm* form) const
{
    for (TPicFrame* frame : m_frames)
        if (static_cast<const SkinForm*>(frame) == form)
            return frame;
    return nullptr;
}
