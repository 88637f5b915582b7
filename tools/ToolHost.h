#pragma once
// ToolHost: what the tools need of the program above them, installed by the
// core when it creates its services. The tools are made with their default
// constructors, so they reach the host through the one installed pointer:
// - the active picture window (null when none is active): the tool service
//   tells tools about a switch only while one is;
// - that the current tool's brush changed (the core then shows the brush in
//   the brush dialog and repaints the active window);
// - the brush library, whose templates the brush tools copy when made;
// - a picture window's conversions, zoom, picture and pending update area
//   (with no window, or a host without windows: picture and window points
//   alike, nothing invalidated);
// - the main window's status bar and the current tool.
// A TPicFrame is only ever handed back to the host: the tools never look
// inside one.

#include <cmath>

#include "GGeometry.h"
#include "GString.h"

class BrushSrv;
class GSkin;
class TPicFrame;
class ToolMode;
namespace GH {
class Picture;
}

class ToolHost {
public:
    virtual ~ToolHost() = default;
    virtual TPicFrame* activePictureFrame() = 0;
    virtual void brushChanged() = 0;
    virtual BrushSrv* brushSrv() = 0;
    virtual void invalidateWindow(TPicFrame* /*window*/) {}
    // A rectangle of window coordinates added to the window's pending update
    // area, clipped to its client area.
    virtual void invalidate(TPicFrame* /*window*/, const GRect& /*rect*/) {}
    // (point × zoom − scroll position), each truncated toward zero.
    virtual GPoint pictureToClient(TPicFrame* /*window*/, const P2D& p)
    {
        return GPoint(int32_t(std::trunc(p.x)), int32_t(std::trunc(p.y)));
    }
    virtual double zoom(TPicFrame* /*window*/) { return 1.0; }
    virtual GH::Picture* picture(TPicFrame* /*window*/) { return nullptr; }
    // The main window's status bar text.
    virtual void showStatus(const GString& /*text*/) {}
    // The current tool, without the override; null when there is none.
    virtual ToolMode* currentTool() { return nullptr; }
    // The tool-parameter skin ("ToolParamsTb.skin") the option panels take
    // their images from; null without one.
    virtual GSkin* toolParamsSkin() { return nullptr; }
    // The main window lays its tool parameter bar out again.
    virtual void updateToolParamsBar() {}
};

// Installs the host (not owned; null for none) and returns the previous one.
// Without a host no window is active, brush changes go nowhere and the brush
// tools start without a brush.
ToolHost* setToolHost(ToolHost* host);
ToolHost* toolHost();
