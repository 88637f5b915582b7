/*
 * Builds the tools from a table of factory rows and switches between them. The constructor hands
 * each new tool to the owning map; the current, previous and override pointers only point into
 * that map. A switch goes through setCurrent, which calls the tools' hooks only when the tool host
 * has an active picture window. An override covers the current tool without replacing it, so
 * clearing it brings that tool back.
 */
#include "ToolModeSrv.h"

#include <memory>

#include "ToolHost.h"
#include "ToolModes.h"

namespace {

template <class T>
ToolMode* make()
{
    return new T;
}

}  // namespace

const std::vector<ToolModeSrv::Factory>& ToolModeSrv::standardTools()
{
    static const std::vector<Factory> tools = {
        {ToolZoom, make<ZoomToolMode>},
        {ToolPaintBrush, make<PaintBrushToolMode>},
        {ToolPaintPen, make<PaintPenToolMode>},
        {ToolSelMagicWand, make<SelMagicWandToolMode>},
        {ToolPipette, make<PipetteToolMode>},
        {ToolSelForm, make<SelFormToolMode>},
        {ToolSelLasso, make<SelLassoToolMode>},
        {ToolText, make<TextToolMode>},
        {ToolGradient, make<GradientToolMode>},
        {ToolCrop, make<CropToolMode>},
        {ToolSelPaint, make<SelPaintToolMode>},
        {ToolDeformation, make<DeformationToolMode>},
        {ToolFloodFill, make<FloodFillToolMode>},
        {ToolRedEyes, make<RedEyesToolMode>},
        {ToolSmooth, make<SmoothToolMode>},
        {ToolSharpen, make<SharpenToolMode>},
        {ToolClone, make<CloneToolMode>},
        {ToolHorizon, make<HorizonToolMode>},
        {ToolWhiteBalance, make<WhiteBalanceToolMode>},
        {ToolHand, make<HandToolMode>},
    };
    return tools;
}

ToolModeSrv::ToolModeSrv(const std::vector<Factory>& tools)
{
    for (const Factory& row : tools) {
        // The unique_ptr holds the tool until the map has it, so a throwing set does not leak it;
        // release then leaves the map as the single owner.
        std::unique_ptr<ToolMode> tool(row.make());
        m_tools.set(row.id, tool.get());
        tool.release();
    }
}

ToolModeSrv::~ToolModeSrv()
{
    m_current = m_previous = m_override = nullptr;
    m_tools.clear();
}

ToolMode* ToolModeSrv::current(bool withOverride) const
{
    if (withOverride && m_override)
        return m_override;
    return m_current;
}

ToolMode* ToolModeSrv::toolMode(ToolModeID id) const { return m_tools.get(id); }

void ToolModeSrv::setCurrent(ToolModeID id)
{
    ToolMode* tool = toolMode(id);
    if (!tool)
        return;
    // Choosing the current tool again leaves previous equal to current; with a window, that one
    // tool is then deactivated and activated. Both pointers change before the hooks run, so a hook
    // that asks for current(false) gets the new tool.
    m_previous = m_current;
    m_current = tool;
    ToolHost* host = toolHost();
    TPicFrame* window = host ? host->activePictureFrame() : nullptr;
    if (!window)
        return;
    // Null on the first switch, when there is no tool to deactivate.
    if (m_previous)
        m_previous->deactivate(window);
    m_current->activate(window);
}

bool ToolModeSrv::isSelectionTool(ToolModeID id) const
{
    ToolMode* tool = toolMode(id);
    return tool && tool->category() == ToolCategorySelection;
}

void ToolModeSrv::setOverride(ToolModeID id)
{
    if (ToolMode* tool = toolMode(id))
        m_override = tool;
}
