#pragma once
// The command actions that are compounds: each keeps its arguments, builds
// its picture operations and nested actions once, at its first preparation,
// and is named on the undo and redo menu items by a string-table text (the
// id beside each class). Undo, redo and roll-back are CompoundPictureAction's.
//
// Pointers are kept as given and not owned: the polygon, the warp form and
// the gradient panel are read at the first execution only; the brush of the
// selection painting at every toggle, so it must outlive the action.

#include <cstdint>
#include <memory>

#include "Action.h"
#include "BrushStroke.h"
#include "Deformation.h"
#include "GColor.h"
#include "GFileName.h"
#include "GGeometry.h"
#include "GResString.h"
#include "GString.h"
#include "MagicWand.h"
#include "MixOp.h"

class GParamSet;
class GradientToolModeDlg;
class TWarpForm;

class Brush;

namespace GH {


// A compound named by the string-table text of the id.
template <int NameId>
class NamedCompoundAction : public CompoundPictureAction {
public:
    using CompoundPictureAction::CompoundPictureAction;
    GString name() const override { return LoadRStrG(NameId); }
};

// A layer action named by the string-table text of the id.
template <int NameId>
class NamedLayerAction : public LayerAction {
public:
    using LayerAction::LayerAction;
    GString name() const override { return LoadRStrG(NameId); }
};

// The selection and the picture as a whole.

class ActnAllSelection : public NamedCompoundAction<50347> {  // "Alles auswählen"
public:
    using NamedCompoundAction::NamedCompoundAction;
    bool buildOps() override;
};

class ActnClearSelection : public NamedCompoundAction<49261> {  // "Auswahl entfernen"
public:
    using NamedCompoundAction::NamedCompoundAction;
    bool buildOps() override;
};

class ActnInvertSelection : public NamedCompoundAction<49262> {  // "Auswahl umkehren"
public:
    using NamedCompoundAction::NamedCompoundAction;
    bool buildOps() override;
};

class ActnVignetteSelection : public NamedCompoundAction<50159> {  // "Vignette um Maske"
public:
    ActnVignetteSelection(Picture* picture, int32_t radius) : NamedCompoundAction(picture), m_radius(radius) {}
    bool buildOps() override;

private:
    int32_t m_radius;
};

// A negative amount shrinks; named "Auswahl vergrößern" (49263) for 1 or
// more pixels, else "Auswahl verkleinern" (49264).
class ActnGrowSelection : public CompoundPictureAction {
public:
    ActnGrowSelection(Picture* picture, int32_t pixels) : CompoundPictureAction(picture), m_pixels(pixels) {}
    GString name() const override;
    bool buildOps() override;

private:
    int32_t m_pixels;
};

class ActnLoadSelection : public NamedCompoundAction<49730> {  // "Maske laden"
public:
    ActnLoadSelection(Picture* picture, const GString& path) : NamedCompoundAction(picture), m_path(path) {}
    bool buildOps() override;

private:
    GFileName m_path;
};

// Mode 0 replace, 1 add, 2 subtract.
class ActnSelectionRectangle : public NamedCompoundAction<49940> {  // "Rechteckmaske"
public:
    ActnSelectionRectangle(Picture* picture, uint8_t mode, const ClipRect& rect, int32_t feather)
        : NamedCompoundAction(picture), m_mode(mode), m_rect(rect), m_feather(feather)
    {
    }
    bool buildOps() override;

private:
    uint8_t m_mode;
    ClipRect m_rect;
    int32_t m_feather;
};

class ActnSelectionEllipse : public NamedCompoundAction<49971> {  // "Runde Maske"
public:
    ActnSelectionEllipse(Picture* picture, uint8_t mode, const ClipRect& rect, int32_t feather)
        : NamedCompoundAction(picture), m_mode(mode), m_rect(rect), m_feather(feather)
    {
    }
    bool buildOps() override;

private:
    uint8_t m_mode;
    ClipRect m_rect;
    int32_t m_feather;
};

class ActnSelectionPolygon : public NamedCompoundAction<49669> {  // "Lassomaske"
public:
    ActnSelectionPolygon(Picture* picture, uint8_t mode, GPolygon* polygon)
        : NamedCompoundAction(picture), m_mode(mode), m_polygon(polygon)
    {
    }
    bool buildOps() override;

private:
    uint8_t m_mode;
    GPolygon* m_polygon;
};

class ActnSelectionFloodFill : public NamedCompoundAction<50201> {  // "Zauberstab"
public:
    ActnSelectionFloodFill(Picture* picture, uint8_t mode, const GPoint& seed, const WandTolerance& tolerance)
        : NamedCompoundAction(picture), m_mode(mode), m_seed(seed), m_tolerance(tolerance)
    {
    }
    bool buildOps() override;

private:
    uint8_t m_mode;
    GPoint m_seed;
    WandTolerance m_tolerance;
};

class ActnScalePicture : public NamedCompoundAction<49307> {  // "Bild skalieren"
public:
    ActnScalePicture(Picture* picture, const GSize& size, uint8_t interpolation)
        : NamedCompoundAction(picture), m_size(size), m_interpolation(interpolation)
    {
    }
    bool buildOps() override;

private:
    GSize m_size;
    uint8_t m_interpolation;
};

// Anchor 0-8 places the old content on the new canvas.
class ActnResizePicture : public NamedCompoundAction<50005> {  // "Seitengröße"
public:
    ActnResizePicture(Picture* picture, const GSize& size, uint8_t anchor, const GColor& colour)
        : NamedCompoundAction(picture), m_size(size), m_anchor(anchor), m_colour(colour)
    {
    }
    bool buildOps() override;

private:
    GSize m_size;
    uint8_t m_anchor;
    GColor m_colour;
};

class ActnCropPicture : public NamedCompoundAction<49300> {  // "Bild beschneiden"
public:
    ActnCropPicture(Picture* picture, const ClipRect& rect) : NamedCompoundAction(picture), m_rect(rect) {}
    bool buildOps() override;

private:
    ClipRect m_rect;
};

// The angle in radians.
class ActnRotatePicture : public NamedCompoundAction<49301> {  // "Bild drehen"
public:
    ActnRotatePicture(Picture* picture, uint8_t crop, uint8_t quality, double angle)
        : NamedCompoundAction(picture), m_crop(crop), m_quality(quality), m_angle(angle)
    {
    }
    bool buildOps() override;

private:
    uint8_t m_crop;
    uint8_t m_quality;
    double m_angle;
};

// Direction 1 a quarter turn counter-clockwise, 0 clockwise.
class ActnRotatePicture90 : public NamedCompoundAction<49301> {  // "Bild drehen"
public:
    ActnRotatePicture90(Picture* picture, uint8_t direction) : NamedCompoundAction(picture), m_direction(direction) {}
    bool buildOps() override;

private:
    uint8_t m_direction;
};

class ActnRotatePicture180 : public NamedCompoundAction<49301> {  // "Bild drehen"
public:
    using NamedCompoundAction::NamedCompoundAction;
    bool buildOps() override;
};

// Horizontal 1 mirrors left to right, 0 top to bottom.
class ActnFlipPicture : public NamedCompoundAction<49308> {  // "Bild spiegeln"
public:
    ActnFlipPicture(Picture* picture, uint8_t horizontal) : NamedCompoundAction(picture), m_horizontal(horizontal) {}
    bool buildOps() override;

private:
    uint8_t m_horizontal;
};

// Every object merged into the background, the lowest first, then removed
// from the top down; true only when every add succeeded.
class ActnMergeAllLayers : public NamedCompoundAction<49213> {  // "Alle Objekte einbinden"
public:
    using NamedCompoundAction::NamedCompoundAction;
    bool buildOps() override;
};

// An active object is removed; without one the selection's bounds (or the
// whole background) are filled opaque black on the background.
class ActnCut : public NamedCompoundAction<49257> {  // "Ausschneiden"
public:
    using NamedCompoundAction::NamedCompoundAction;
    bool buildOps() override;
};

// The selected part of the background becomes a new object above the
// active layer, and the selection is cleared; refused for an empty
// selection.
class ActnCreateObjectFromSelection : public NamedCompoundAction<49844> {  // "Objekt verschieben"
public:
    ActnCreateObjectFromSelection(Picture* picture, int32_t activeIndex)
        : NamedCompoundAction(picture), m_activeIndex(activeIndex)
    {
    }
    bool buildOps() override;

private:
    int32_t m_activeIndex;
};

// The layer actions.

// The paint bucket; the first argument switches it on.
class ActnFloodFill : public NamedLayerAction<50353> {  // "Füllwerkzeug"
public:
    ActnFloodFill(Picture* picture, uint8_t enabled, int32_t layerIndex, const GPoint& seed,
                  const WandTolerance& tolerance, MixOp mixOp, int32_t transparency)
        : NamedLayerAction(picture, layerIndex), m_enabled(enabled), m_seed(seed), m_tolerance(tolerance),
          m_mixOp(mixOp), m_transparency(transparency)
    {
    }
    bool buildOps() override;

private:
    uint8_t m_enabled;
    GPoint m_seed;
    WandTolerance m_tolerance;
    MixOp m_mixOp;
    int32_t m_transparency;
};

// The quad set from before to after and the object moved from the
// top-left corner of the one's bounds to the other's (its quad left alone).
class ActnMoveObject : public NamedLayerAction<49844> {  // "Objekt verschieben"
public:
    ActnMoveObject(Picture* picture, int32_t layerIndex, const Deformation& before, const Deformation& after)
        : NamedLayerAction(picture, layerIndex), m_before(before), m_after(after)
    {
    }
    bool buildOps() override;

protected:
    Deformation m_before;
    Deformation m_after;
};

// As the move, then the object rendered through the deformation after at
// full quality; named by the given text.
class ActnObjectDeformation : public ActnMoveObject {
public:
    ActnObjectDeformation(Picture* picture, int32_t layerIndex, const GString& name, const Deformation& before,
                          const Deformation& after)
        : ActnMoveObject(picture, layerIndex, before, after), m_name(name)
    {
    }
    GString name() const override { return m_name; }
    bool buildOps() override;

private:
    GString m_name;
};

class ActnChangeLayerOrder : public NamedLayerAction<49847> {  // "Objektanordnung"
public:
    ActnChangeLayerOrder(Picture* picture, int32_t fromIndex, int32_t toIndex)
        : NamedLayerAction(picture, fromIndex), m_toIndex(toIndex)
    {
    }
    bool buildOps() override;

private:
    int32_t m_toIndex;
};

// The object at the layer index is laid onto the receiving layer and removed.
class ActnMergeLayer : public NamedLayerAction<49828> {  // "Objekt einbinden"
public:
    ActnMergeLayer(Picture* picture, int32_t objectIndex, int32_t receivingIndex)
        : NamedLayerAction(picture, objectIndex), m_receivingIndex(receivingIndex)
    {
    }
    bool buildOps() override;

private:
    int32_t m_receivingIndex;
};

// A copy of the layer inserted above it as a new, active object: of the
// whole background for index 0, else of the object moved 10 pixels toward
// the picture's centre. Made only as one of the two below.
class ActnCreateObjectFromLayer : public LayerAction {
public:
    bool buildOps() override;

protected:
    using LayerAction::LayerAction;
};

class ActnCreateObjectFromBackground : public ActnCreateObjectFromLayer {
public:
    explicit ActnCreateObjectFromBackground(Picture* picture) : ActnCreateObjectFromLayer(picture, 0) {}
    GString name() const override { return LoadRStrG(49820); }  // "Objekt aus Bild"
};

class ActnCreateObjectFromObject : public ActnCreateObjectFromLayer {
public:
    ActnCreateObjectFromObject(Picture* picture, int32_t layerIndex) : ActnCreateObjectFromLayer(picture, layerIndex)
    {
    }
    GString name() const override { return LoadRStrG(49826); }  // "Objekt duplizieren"
};

class ActnSelectionFromLayer : public NamedLayerAction<49724> {  // "Maske aus Objekt erzeugen"
public:
    using NamedLayerAction::NamedLayerAction;
    bool buildOps() override;
};

class ActnVignetteObject : public NamedLayerAction<50160> {  // "Vignette um Objekt"
public:
    ActnVignetteObject(Picture* picture, int32_t layerIndex, int32_t radius)
        : NamedLayerAction(picture, layerIndex), m_radius(radius)
    {
    }
    bool buildOps() override;

protected:
    int32_t m_radius;
};

// The vignette with the object first moved up and left by the margin the
// soft edge adds, so its content stays where it was.
class ActnVignetteObjectCentered : public ActnVignetteObject {
public:
    using ActnVignetteObject::ActnVignetteObject;
    bool buildOps() override;
};

// The plug-in filter of the number over the rectangle (layer coordinates);
// named by the plug-in's name, " (", "Plugin Filter" (49904) and ")".
class ActnApplyPSPlugin : public LayerAction {
public:
    ActnApplyPSPlugin(Picture* picture, int32_t layerIndex, const ClipRect& rect, int32_t plugin)
        : LayerAction(picture, layerIndex), m_rect(rect), m_plugin(plugin)
    {
    }
    GString name() const override;
    bool buildOps() override;

private:
    ClipRect m_rect;
    int32_t m_plugin;
};

class ActnWarp : public NamedLayerAction<49508> {  // "Flüssige Farbe"
public:
    ActnWarp(Picture* picture, int32_t layerIndex, TWarpForm* form) : NamedLayerAction(picture, layerIndex), m_form(form)
    {
    }
    bool buildOps() override;

private:
    TWarpForm* m_form;
};

class ActnAutoContrast : public NamedLayerAction<50294> {  // "Auto-Belichtung"
public:
    ActnAutoContrast(Picture* picture, int32_t layerIndex, const ClipRect& rect)
        : NamedLayerAction(picture, layerIndex), m_rect(rect)
    {
    }
    bool buildOps() override;

private:
    ClipRect m_rect;
};

class ActnAutoColor : public NamedLayerAction<50295> {  // "Auto-Farbe"
public:
    ActnAutoColor(Picture* picture, int32_t layerIndex, const ClipRect& rect)
        : NamedLayerAction(picture, layerIndex), m_rect(rect)
    {
    }
    bool buildOps() override;

private:
    ClipRect m_rect;
};

// Records strokes already painted into the selection. The path is copied;
// the layer index and the flag are kept and not used.
class ActnSelectionPaint : public NamedLayerAction<49733> {  // "Maske mit Pinsel"
public:
    ActnSelectionPaint(Picture* picture, int32_t layerIndex, const BrushStroke& path, ::Brush* brush, uint8_t flag)
        : NamedLayerAction(picture, layerIndex), m_path(path), m_brush(brush), m_flag(flag)
    {
    }
    bool buildOps() override;
    uint8_t flag() const { return m_flag; }

private:
    BrushStroke m_path;
    ::Brush* m_brush;
    uint8_t m_flag;
};

class ActnFillGradient : public NamedLayerAction<49752> {  // "Mit Farbverlauf füllen"
public:
    ActnFillGradient(Picture* picture, int32_t layerIndex, uint8_t effectId, uint8_t inEffectSession,
                     const GPoint& start, const GPoint& end, const GradientToolModeDlg* panel, MixOp effectMixOp,
                     int32_t effectTransparency)
        : NamedLayerAction(picture, layerIndex), m_effectId(effectId), m_inEffectSession(inEffectSession),
          m_start(start), m_end(end), m_panel(panel), m_effectMixOp(effectMixOp),
          m_effectTransparency(effectTransparency)
    {
    }
    bool buildOps() override;

private:
    uint8_t m_effectId;
    uint8_t m_inEffectSession;
    GPoint m_start;
    GPoint m_end;
    const GradientToolModeDlg* m_panel;
    MixOp m_effectMixOp;
    int32_t m_effectTransparency;
};

class ActnChangeLayerMixOp : public NamedLayerAction<50354> {  // "Objektverknüpfungsmethode ändern"
public:
    ActnChangeLayerMixOp(Picture* picture, int32_t layerIndex, MixOp before, MixOp after)
        : NamedLayerAction(picture, layerIndex), m_before(before), m_after(after)
    {
    }
    bool buildOps() override;

private:
    MixOp m_before;
    MixOp m_after;
};

class ActnChangeLayerMixTransp : public NamedLayerAction<50355> {  // "Objekttransparenz ändern"
public:
    ActnChangeLayerMixTransp(Picture* picture, int32_t layerIndex, int32_t before, int32_t after)
        : NamedLayerAction(picture, layerIndex), m_before(before), m_after(after)
    {
    }
    bool buildOps() override;

private:
    int32_t m_before;
    int32_t m_after;
};

class ActnChangeFxMixOp : public NamedLayerAction<50356> {  // "Effektverknüpfungsmethode ändern"
public:
    ActnChangeFxMixOp(Picture* picture, int32_t layerIndex, MixOp before, MixOp after)
        : NamedLayerAction(picture, layerIndex), m_before(before), m_after(after)
    {
    }
    bool buildOps() override;

private:
    MixOp m_before;
    MixOp m_after;
};

class ActnChangeFxMixTransp : public NamedLayerAction<50357> {  // "Effekttransparenz ändern"
public:
    ActnChangeFxMixTransp(Picture* picture, int32_t layerIndex, int32_t before, int32_t after)
        : NamedLayerAction(picture, layerIndex), m_before(before), m_after(after)
    {
    }
    bool buildOps() override;

private:
    int32_t m_before;
    int32_t m_after;
};

// Deep copies of both sets.
class ActnChangeFxParams : public NamedLayerAction<50358> {  // "Effektparameter ändern"
public:
    ActnChangeFxParams(Picture* picture, int32_t layerIndex, const GParamSet& before, const GParamSet& after);
    ~ActnChangeFxParams() override;
    bool buildOps() override;

private:
    std::unique_ptr<GParamSet> m_before;
    std::unique_ptr<GParamSet> m_after;
};

// Paint mode on (1) or off.
class ActnChangeFxPaintMode : public NamedLayerAction<50359> {  // "Effektauftragemodus ändern"
public:
    ActnChangeFxPaintMode(Picture* picture, int32_t layerIndex, uint8_t paintMode)
        : NamedLayerAction(picture, layerIndex), m_paintMode(paintMode)
    {
    }
    bool buildOps() override;

private:
    uint8_t m_paintMode;
};

}  // namespace GH
