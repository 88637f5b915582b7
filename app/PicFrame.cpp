#include "PicFrame.h"

#include <cmath>
#include <cstdio>

#include "Config.h"
#include "Effect.h"
#include "GCanvas.h"
#include "Layer.h"
#include "Picture.h"

TPicFrame::TPicFrame(TComponent* owner, GH::Picture* picture, GcPictureFramePanel* panel)
    : PictureFrameSkinForm(owner, panel), m_picture(picture), m_panel(panel)
{
    if (SkinScrollBar* bar = getHorzScrollBar())
        bar->setEnabled(true);
    if (SkinScrollBar* bar = getVertScrollBar())
        bar->setEnabled(true);
    OnClose = TCloseEvent(this, &TPicFrame::formClose);
    if (m_picture)
        m_centre = GPoint(m_picture->width() / 2, m_picture->height() / 2);
    updateCaption();
}

TPicFrame::~TPicFrame()
{
    delete m_picture;
    m_picture = nullptr;
}

void TPicFrame::addListener(CbPicFrame* listener)
{
    if (listener)
        m_listeners.push_back(listener);
}

void TPicFrame::notifyListeners()
{
    for (std::size_t i = 0; i < m_listeners.size(); ++i)
        m_listeners[i]->invoke(this);
}

void TPicFrame::setZoom(double zoom, const GPoint& c, bool resize)
{
    if (!(zoom >= kMinZoom))
        zoom = kMinZoom;
    else if (zoom > kMaxZoom)
        zoom = kMaxZoom;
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
            if (getLeft() + w > m_panel->getWidth())
                w = m_panel->getWidth() - getLeft();
            if (getTop() + h > m_panel->getHeight())
                h = m_panel->getHeight() - getTop();
        }
    }
    const int halfWidth = (w - ncWidth) / 2;
    const int halfHeight = (h - ncHeight) / 2;
    const GPoint scroll(int(std::trunc((c.x - halfWidth / zoom) * zoom)),
                        int(std::trunc((c.y - halfHeight / zoom) * zoom)));
    const GSize content(int(std::trunc(m_picture->width() * zoom)), int(std::trunc(m_picture->height() * zoom)));
    setSizeAndScroll(GSize(w, h), content, scroll);
    m_centre = c;
    SkinForm::invalidate();
}

void TPicFrame::setZoomKeepCentre(double zoom, bool resize)
{
    setZoom(zoom, m_centre, resize);
}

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
    const GSize content(int(std::trunc(m_picture->width() * m_zoom)), int(std::trunc(m_picture->height() * m_zoom)));
    const SkinScrollBar* horz = getHorzScrollBar();
    const SkinScrollBar* vert = getVertScrollBar();
    setScroll(content, GPoint(horz ? horz->getPosition() : 0, vert ? vert->getPosition() : 0));
}

void TPicFrame::invalidateAll()
{
    m_pending.unite(GRect(0, 0, getWidth(), getHeight()));
}

void TPicFrame::invalidate(const GRect& rect)
{
    const GRect clipped = rect.normalized().intersected(GRect(0, 0, getWidth(), getHeight()));
    if (!clipped.isEmpty())
        m_pending.unite(clipped);
}

void TPicFrame::updateNow()
{
    m_pending.clear();
}

void TPicFrame::paintClient(GCanvas& canvas)
{
    canvas.fillRect(GRect(0, 0, getClientWidth(), getClientHeight()), theConfig.surroundColor);
}

void TPicFrame::activated()
{
    if (m_picture && m_panel)
        m_panel->activate(this);
}

bool TPicFrame::canClose()
{
    PictureFrameHost* host = m_panel ? m_panel->host() : nullptr;
    return !host || host->canClosePicture(this);
}

void TPicFrame::formClose(TObject*, TCloseAction& action)
{
    action = caFree;
}
