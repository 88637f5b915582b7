#pragma once
// ToolHost: what the tools need of the program above them, installed by the
// core when it creates its services. The tools are made with their default
// constructors, so they reach the host through the one installed pointer:
// - the active picture window (null when none is active): the tool service
//   tells tools about a switch only while one is;
// - that the current tool's brush changed (the core then shows the brush in
//   the brush dialog and repaints the active window);
// - the brush library, whose templates the brush tools copy when made;
// - a picture window's whole client area invalidated (null, or a host
//   without windows: nothing).

class BrushSrv;
class TPicFrame;

class ToolHost {
public:
    virtual ~ToolHost() = default;
    virtual TPicFrame* activePictureFrame() = 0;
    virtual void brushChanged() = 0;
    virtual BrushSrv* brushSrv() = 0;
    virtual void invalidateWindow(TPicFrame* /*window*/) {}
};

// Installs the host (not owned; null for none) and returns the previous one.
// Without a host no window is active, brush changes go nowhere and the brush
// tools start without a brush.
ToolHost* setToolHost(ToolHost* host);
ToolHost* toolHost();
