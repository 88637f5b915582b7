/*
 * Gives each tool its fixed answers, while the base class decides what it can do: a brush outline,
 * a paint effect, a frame overlay or none of these. The tool service makes each class through its
 * default constructor and stores it under the id of its table row, so that id and the one the
 * class reports must agree. The tool parameter bar uses name() to look up the icon it draws.
 */
#pragma once
// The twenty tools. Each answers its id, category and icon name; their
// option panels, overlays and pointer handling come with each tool's own
// work.

#include "ToolMode.h"

// Expects an unqualified ToolModeID and a public section at the place of use. It is undefined
// again at the end, so it does not reach files that include this one.
#define GH_TOOL_IDENTITY(ID, CATEGORY)                              \
    ToolModeID id() const override { return ID; }                  \
    uint8_t category() const override { return CATEGORY; }

// The frame overlay slot comes from DeformToolMode and stays null until something calls
// setFrameOverlay.
class DeformationToolMode : public DeformToolMode {
public:
    GH_TOOL_IDENTITY(ToolDeformation, ToolCategoryGeometry)
    GString name() const override { return "Mover"; }
    // A click that wobbles by a pixel or two therefore does not count as a drag; the other tools
    // here keep the default, without a threshold.
    bool usesDragThreshold() const override { return true; }
    // The deformation kind (2 = skew).
    void setMode(int mode) { m_mode = mode; }
    int mode() const { return m_mode; }

private:
    int m_mode = 0;
};

// The empty name makes the tool parameter bar skip the icon lookup, so its divider moves left to x
// = 3.
class HandToolMode : public ToolMode {
public:
    GH_TOOL_IDENTITY(ToolHand, ToolCategoryView)
    GString name() const override { return ""; }
};

class ZoomToolMode : public ToolMode {
public:
    GH_TOOL_IDENTITY(ToolZoom, ToolCategoryView)
    GString name() const override { return "Zoom"; }
};

class SelFormToolMode : public ToolMode {
public:
    GH_TOOL_IDENTITY(ToolSelForm, ToolCategorySelection)
    // "SelEllipse" while the ellipse shape is chosen, once the shapes exist.
    GString name() const override { return "SelRect"; }
};

// name() depends on m_magnetic and the bar asks for it at each paint. setMagnetic itself repaints
// nothing, so a caller that changes the mode must have the bar drawn again for the icon to follow.
class SelLassoToolMode : public ToolMode {
public:
    GH_TOOL_IDENTITY(ToolSelLasso, ToolCategorySelection)
    GString name() const override { return m_magnetic ? "SelMagnLasso" : "SelLasso"; }
    // The lasso's points come one press at a time.
    bool capturesMouse() const override { return false; }
    // Free (false) or magnetic lasso.
    void setMagnetic(bool on) { m_magnetic = on; }
    bool magnetic() const { return m_magnetic; }

private:
    bool m_magnetic = false;
};

// Derives from BrushToolMode and not PaintToolMode: it has the outline, the line overlay and a
// copy of template 0, but no paint effect. Its category makes ToolModeSrv::isSelectionTool answer
// true for it.
class SelPaintToolMode : public BrushToolMode {
public:
    GH_TOOL_IDENTITY(ToolSelPaint, ToolCategorySelection)
    GString name() const override { return "SelPaint"; }
};

class SelMagicWandToolMode : public ToolMode {
public:
    GH_TOOL_IDENTITY(ToolSelMagicWand, ToolCategorySelection)
    GString name() const override { return "MagicWand"; }
};

class CropToolMode : public DeformToolMode {
public:
    GH_TOOL_IDENTITY(ToolCrop, ToolCategoryGeometry)
    GString name() const override { return "Crop"; }
};

class TextToolMode : public ToolMode {
public:
    GH_TOOL_IDENTITY(ToolText, ToolCategoryView)
    GString name() const override { return "Text"; }
};

// The painting category does not imply a brush: this tool derives from ToolMode directly, so
// usesBrush() is false and brush() is null unless setBrush gives it one. The flood fill is the
// same.
class GradientToolMode : public ToolMode {
public:
    GH_TOOL_IDENTITY(ToolGradient, ToolCategoryPainting)
    GString name() const override { return "Gradient"; }
};

// Starts with template 0, the default argument of the BrushToolMode constructor.
class PaintBrushToolMode : public PaintToolMode {
public:
    GH_TOOL_IDENTITY(ToolPaintBrush, ToolCategoryPainting)
    GString name() const override { return "Paint"; }
    uint8_t paintEffectId() const override { return 36; }
};

// Paints with the same effect id as the brush, 36; what sets the two apart here is the starting
// brush. Index 23 needs a library of at least 24 templates. With a shorter one the constructor
// throws, and the tool service, which makes the pen third in its standard table, deletes the zoom
// and brush tools again.
class PaintPenToolMode : public PaintToolMode {
public:
    // The pen starts with the one-pixel template.
    PaintPenToolMode() : PaintToolMode(23) {}
    GH_TOOL_IDENTITY(ToolPaintPen, ToolCategoryPainting)
    GString name() const override { return "Pen"; }
    uint8_t paintEffectId() const override { return 36; }
};

// The cursor and hint are virtual so that a derived picker can replace them without repeating the
// rest.
class PipetteToolMode : public ToolMode {
public:
    GH_TOOL_IDENTITY(ToolPipette, ToolCategoryView)
    GString name() const override { return "Pipette"; }
    // The cursor over a picture ("CUR_COLORPICKER") and the status text
    // behind the position.
    virtual int8_t cursorIcon() const { return 5; }
    virtual GString hintText() const { return GString(); }
};

class HorizonToolMode : public ToolMode {
public:
    GH_TOOL_IDENTITY(ToolHorizon, ToolCategoryGeometry)
    GString name() const override { return "Horizon"; }
};

class FloodFillToolMode : public ToolMode {
public:
    GH_TOOL_IDENTITY(ToolFloodFill, ToolCategoryPainting)
    GString name() const override { return "FloodFill"; }
};

// This and the three effect tools below are brush tools that differ in id, icon and effect id; the
// stroke behaviour comes from PaintToolMode.
class RedEyesToolMode : public PaintToolMode {
public:
    GH_TOOL_IDENTITY(ToolRedEyes, ToolCategoryPaintEffect)
    GString name() const override { return "RedEyes"; }
    uint8_t paintEffectId() const override { return 38; }
};

class SmoothToolMode : public PaintToolMode {
public:
    GH_TOOL_IDENTITY(ToolSmooth, ToolCategoryPaintEffect)
    GString name() const override { return "Smooth"; }
    uint8_t paintEffectId() const override { return 15; }
};

class SharpenToolMode : public PaintToolMode {
public:
    GH_TOOL_IDENTITY(ToolSharpen, ToolCategoryPaintEffect)
    GString name() const override { return "Sharpen"; }
    uint8_t paintEffectId() const override { return 13; }
};

class CloneToolMode : public PaintToolMode {
public:
    GH_TOOL_IDENTITY(ToolClone, ToolCategoryPaintEffect)
    GString name() const override { return "Clone"; }
    uint8_t paintEffectId() const override { return 34; }
};

// The white-balance picker: a pipette of its own id and name.
class WhiteBalanceToolMode : public PipetteToolMode {
public:
    // Overrides the pipette's identity a second time. The cursor code 5 and the empty hint are
    // inherited unchanged.
    GH_TOOL_IDENTITY(ToolWhiteBalance, ToolCategoryView)
    GString name() const override { return "WhiteBalance"; }
};

#undef GH_TOOL_IDENTITY
