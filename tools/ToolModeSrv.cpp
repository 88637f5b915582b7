#include "ToolModeSrv.h"

#include <memory>

#include "ToolHost.h"
#include "ToolModes.h"

namespace {

struct ToolFactory {
    ToolModeID id;
    ToolMode* (*make)();
};

template <class T>
ToolMode* make()
{
    return new T;
}

// The registry: every tool once, in the order they are made.
const ToolFactory kTools[] = {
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
static_assert(sizeof kTools / sizeof kTools[0] == 20, "one row per tool");

}  // namespace

const ToolModeID ToolModeSrv::kCreationOrder[20] = {
    kTools[0].id,  kTools[1].id,  kTools[2].id,  kTools[3].id,  kTools[4].id,  kTools[5].id,  kTools[6].id,
    kTools[7].id,  kTools[8].id,  kTools[9].id,  kTools[10].id, kTools[11].id, kTools[12].id, kTools[13].id,
    kTools[14].id, kTools[15].id, kTools[16].id, kTools[17].id, kTools[18].id, kTools[19].id,
};

ToolModeSrv::ToolModeSrv()
{
    for (const ToolFactory& row : kTools) {
        std::unique_ptr<ToolMode> tool(row.make());
        m_tools[row.id] = tool.get();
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
    m_previous = m_current;
    m_current = tool;
    ToolHost* host = toolHost();
    TPicFrame* window = host ? host->activePictureFrame() : nullptr;
    if (!window)
        return;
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
