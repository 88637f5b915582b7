#include "ToolMode.h"

#include "BrushModel.h"
#include "BrushSrv.h"
#include "ToolHost.h"

ToolMode::~ToolMode() { delete m_brush; }

void ToolMode::activate(TPicFrame*) {}

void ToolMode::deactivate(TPicFrame*) {}

void ToolMode::pictureChanged(TPicFrame* window)
{
    if (ToolHost* host = toolHost())
        host->invalidateWindow(window);
}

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

GH::Brush* ToolMode::templateCopy(int index)
{
    ToolHost* host = toolHost();
    BrushSrv* library = host ? host->brushSrv() : nullptr;
    return library ? library->brushAt(index)->clone() : nullptr;
}

BrushToolMode::BrushToolMode(int templateIndex) : ToolMode(templateCopy(templateIndex)) {}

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
