#include "ToolParamsTb.h"

#include "GCanvas.h"

ToolParamsTb::ToolParamsTb(GcContainer* owner) : GcContainer(owner, nullptr)
{
    setPreferredSize(GSize(0, 33));
}

ToolParamsTb::~ToolParamsTb() = default;

void ToolParamsTb::paint(GCanvas& canvas)
{
    canvas.fillRect(GRect(0, 0, getWidth(), getHeight()), GColor(230, 233, 240, 255));
}

void ToolParamsTb::setPanel(ToolMode* tool)
{
    m_tool = tool;
    repaint();
}
