#pragma once
// ToolMode: the base of every tool that works on a picture in a picture
// window. Each tool exists once, made by the tool service at start-up and kept
// for the whole run. The intermediate classes group the tools that paint with
// a brush (BrushToolMode), paint through a paint effect (PaintToolMode), pick
// colours (PipetteToolMode) or move a deformation frame (DeformToolMode).

#include <cstdint>

#include "GString.h"
#include "OverlayObject.h"

class Effect;
namespace GH {
class Brush;
class Layer;
class Picture;
}  // namespace GH
struct FormKeyEvent;
class TPicFrame;
class ToolParamsDlg;
struct GPoint;

// The key of the tool registry and the value of the setting "StartupTool".
// A value read from a settings file may name no tool.
enum ToolModeID : uint8_t {
    ToolDeformation = 1,
    ToolHand = 2,
    ToolZoom = 3,
    ToolSelForm = 4,
    ToolSelLasso = 5,
    ToolSelPaint = 6,
    ToolSelMagicWand = 7,
    ToolCrop = 8,
    ToolText = 9,
    ToolGradient = 10,
    ToolPaintBrush = 11,
    ToolPaintPen = 12,
    ToolPipette = 13,
    ToolHorizon = 14,
    ToolFloodFill = 100,
    ToolRedEyes = 101,
    ToolSmooth = 102,
    ToolSharpen = 103,
    ToolClone = 104,
    ToolWhiteBalance = 200,
};

// The one-byte category of a tool.
enum ToolCategory : uint8_t {
    ToolCategoryView = 0,         // hand, zoom, text, pipette, white balance
    ToolCategoryGeometry = 1,     // deformation, crop, horizon
    ToolCategoryPainting = 2,     // gradient, brush, pen, flood fill
    ToolCategoryPaintEffect = 3,  // red eyes, smooth, sharpen, clone
    ToolCategorySelection = 4,    // the four selection tools
};

class ToolMode {
public:
    ToolMode() = default;
    // Deletes the brush.
    virtual ~ToolMode();
    ToolMode(const ToolMode&) = delete;
    ToolMode& operator=(const ToolMode&) = delete;

    virtual ToolModeID id() const = 0;
    virtual uint8_t category() const = 0;
    virtual bool usesBrush() const { return false; }
    // Whether a left-button drag starts only once the pointer left the
    // square of 4 pixels around the press.
    virtual bool usesDragThreshold() const { return false; }
    // Whether the window captures the mouse from a press to its release.
    virtual bool capturesMouse() const { return true; }
    // Whether the window scrolls while the pointer is near its border.
    virtual bool autoScrolls(bool leftButtonDown) const { return leftButtonDown; }
    // The icon key among the tool-bar button images; not shown to the user.
    virtual GString name() const = 0;
    // The tool's option panel; none until the panels exist.
    virtual ToolParamsDlg* optionPanel() { return nullptr; }
    // Null for tools that do not paint.
    virtual GH::Brush* brush() const { return m_brush; }

    // The pointer and key events of a picture window: window points in
    // client pixels, picture points in picture pixels; shift is the byte of
    // 1 Shift, 2 Alt, 4 Ctrl, 8 left, 16 right, 32 middle button, 64 double
    // click; button 0 left, 1 right, 2 middle. The key hooks answer whether
    // they handled the key.
    virtual void mouseDown(TPicFrame* window, const GPoint& windowPoint, const GPoint& picturePoint, uint8_t shift,
                           int button);
    virtual void mouseMove(TPicFrame* window, const GPoint& windowPoint, const GPoint& picturePoint, uint8_t shift);
    virtual void mouseUp(TPicFrame* window, const GPoint& windowPoint, const GPoint& picturePoint, uint8_t shift,
                         int button);
    virtual void doubleClick(TPicFrame* window, const GPoint& windowPoint, const GPoint& picturePoint);
    // The pointer entered or left the window while nothing is captured.
    virtual void mouseEnter(TPicFrame* window);
    virtual void mouseLeave(TPicFrame* window);
    // While the window holds the capture, the pointer came back into or
    // left the picture area.
    virtual void mouseEnterClient(TPicFrame* window);
    virtual void mouseLeaveClient(TPicFrame* window);
    virtual bool keyDown(TPicFrame* window, const FormKeyEvent& event);
    virtual bool keyUp(TPicFrame* window, const FormKeyEvent& event);
    virtual void keyPress(TPicFrame* window, char character);
    // Whether the space bar may lend the hand tool for a while.
    virtual bool allowsSpaceHand() const { return true; }
    // The window became active with this tool current, or this tool became
    // current while the window is active.
    virtual void activate(TPicFrame* window);
    virtual void deactivate(TPicFrame* window);
    // The picture of the active window changed its active layer: the whole
    // window is drawn again.
    virtual void pictureChanged(TPicFrame* window);
    // The tool's brush was replaced (by setBrush).
    virtual void brushChanged() {}

    // The overlays the tool shows: the active picture window draws them over
    // the picture while the tool is current. The list is the tool's; the
    // overlays in it are made and deleted by the tool itself.
    OverlayObjectVector& overlays() { return m_overlays; }
    const OverlayObjectVector& overlays() const { return m_overlays; }

    // Takes ownership of brush and deletes the one before (nothing when it
    // is the brush the tool holds), then tells the core through the tool
    // host that the current tool's brush changed.
    void setBrush(GH::Brush* brush);

    // A stroke or drag: beginPress starts a new stroke on the tool's brush
    // and sets the pressed flag, endPress clears it.
    void beginPress();
    void endPress() { m_pressed = false; }
    bool pressed() const { return m_pressed; }
    // Set while the tool's own modal session runs.
    void setSessionRunning() { m_sessionRunning = true; }
    void clearSessionRunning() { m_sessionRunning = false; }
    bool sessionRunning() const { return m_sessionRunning; }

    // The main window's status bar shows the text.
    void showStatus(const GString& text);
    // Shows the mouse cursor of the code (a GMouseCursorIcon) and keeps the
    // code as the last one a tool set.
    static void setCursor(int8_t code);
    static int8_t lastCursor();
    // "  (x,y)", which the tools append to their status texts.
    static GString positionText(const GPoint& p);
    // The picture pixel corner nearest the pointer at window point w over
    // picture point p (ties keep p), inside the window's picture.
    GPoint snapToPixel(TPicFrame* window, const GPoint& w, const GPoint& p) const;
    // The topmost layer under the point, made the active one (the
    // background when none is hit); null when none is hit.
    static GH::Layer* pickLayerAt(GH::Picture* picture, const GPoint& p);

protected:
    // The brush a tool starts with: a copy of the library's template at
    // index, or none without a host or library. A library too short throws
    // std::out_of_range "vector" (the core's start-up then fails).
    static GH::Brush* templateCopy(int index);
    // A tool that starts with a brush (owned; the core is not told: a tool
    // being made is nobody's current tool yet).
    explicit ToolMode(GH::Brush* brush) : m_brush(brush) {}

private:
    GH::Brush* m_brush = nullptr;
    bool m_pressed = false;
    bool m_sessionRunning = false;
    OverlayObjectVector m_overlays;
};

// A tool with a brush outline and a line overlay, both listed in its
// overlays; starts with a copy of template 0 (the pen: template 23).
class BrushToolMode : public ToolMode {
public:
    explicit BrushToolMode(int templateIndex = 0);
    ~BrushToolMode() override;
    bool usesBrush() const override { return true; }
    // A stroke never scrolls the window.
    bool autoScrolls(bool) const override { return false; }
    // The outline follows the tool's brush.
    void brushChanged() override;

    BrushOutlineOvOb* outline() const { return m_outline; }
    LineOvOb* lineOverlay() const { return m_line; }

private:
    BrushOutlineOvOb* m_outline;
    LineOvOb* m_line;
};

// A brush tool that paints through a paint session with a paint effect.
class PaintToolMode : public BrushToolMode {
public:
    using BrushToolMode::BrushToolMode;
    // The EffectId painted with.
    virtual uint8_t paintEffectId() const = 0;
    // The name of the stroke's session and undo step: "Buntstift" for the
    // pen, else "Malen".
    virtual GString displayName() const;
    // Fills the tool's values into the effect attached for a stroke; false
    // stops the stroke.
    virtual bool prepareEffectParams(Effect* /*effect*/) { return true; }
    // Whether a press may start a stroke.
    virtual bool isReady() const { return true; }
    // Shown in the status bar behind the position.
    virtual GString notReadyHint() const { return GString(); }
};

// The base of the crop and deformation tools: the slot of their deformation
// frame overlay, which the tools fill in.
class DeformToolMode : public ToolMode {
public:
    OverlayObject* frameOverlay() const { return m_frame; }

protected:
    void setFrameOverlay(OverlayObject* frame) { m_frame = frame; }

private:
    OverlayObject* m_frame = nullptr;
};
