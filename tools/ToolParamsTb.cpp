#include "ToolParamsTb.h"

#include "GCanvas.h"
#include "GSkin.h"
#include "ToolMode.h"

ToolParamsTb::ToolParamsTb(GcContainer* owner) : GcContainer(owner, nullptr)
{
    setPreferredSize(GSize(0, 33));
}

ToolParamsTb::~ToolParamsTb() = default;

void ToolParamsTb::paint(GCanvas& canvas)
{
    canvas.fillRect(GRect(0, 0, getWidth(), getHeight()), GColor(230, 233, 240, 255));
    int iconWidth = 0;
    // The hand tool has no icon (its name is empty).
    if (m_tool && m_toolButtonsSkin && !m_tool->name().isEmpty())
        if (const GButtonPhases* phases = m_toolButtonsSkin->getButtonPhases(m_tool->name()))
            if (const GBitmap* icon = phases->normal) {
                canvas.drawBitmap(GPoint(1, (getHeight() - icon->GetHeight()) / 2), *icon);
                iconWidth = icon->GetWidth();
            }
    if (m_barSkin)
        if (const GBitmap* divider = m_barSkin->getSnippet("HorzDivider"))
            canvas.drawBitmap(GPoint(iconWidth + 3, 0), *divider);
}

void ToolParamsTb::setSkins(GSkin* barSkin, GSkin* toolButtonsSkin)
{
    m_barSkin = barSkin;
    m_toolButtonsSkin = toolButtonsSkin;
    repaint();
}

void ToolParamsTb::setPanel(ToolMode* tool)
{
    m_tool = tool;
    repaint();
}
