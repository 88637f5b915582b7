#pragma once
// The operations on one layer, or on the order of the layers. Setting
// changes compute their reverse (apply uses the value before when reversing,
// the value after otherwise); pixel rewrites back up the touched rectangle of
// the layer; a brush segment is not backed up, the paint session backs up
// its whole result.

#include <cstdint>
#include <memory>

#include "Deformation.h"
#include "GColor.h"
#include "MixOp.h"
#include "PicOp.h"

class GParamSet;
class GradientToolModeDlg;
class TWarpForm;

class Brush;

namespace GH {


// Moves the entry at from to to in the layer list; the reverse moves it back.
class PicOpChangeLayerOrder : public CalcReversePicOp {
public:
    PicOpChangeLayerOrder(Picture* picture, int from, int to) : CalcReversePicOp(picture), m_from(from), m_to(to) {}
    OperationTarget targetKind() const override { return kTargetPicture; }
    // The rectangle of the object at the from index when asked.
    ClipRect targetRect() const override;

protected:
    bool apply(bool reverse) override;

private:
    int32_t m_from;
    int32_t m_to;
};

// An object from one place to another; with moveQuad its quad moves along.
class PicOpMoveObject : public CalcReversePicOp {
public:
    PicOpMoveObject(Picture* picture, int layerIndex, uint8_t moveQuad, const GPoint& before, const GPoint& after)
        : CalcReversePicOp(picture), m_layerIndex(layerIndex), m_moveQuad(moveQuad), m_before(before), m_after(after)
    {
    }
    OperationTarget targetKind() const override { return kTargetLayer; }
    int layerIndex() const override { return m_layerIndex; }
    // Both places with the object's current size.
    ClipRect targetRect() const override;

protected:
    bool apply(bool reverse) override;

private:
    int32_t m_layerIndex;
    uint8_t m_moveQuad;
    GPoint m_before;
    GPoint m_after;
};

// Renders the object from a deformation (quick: nearest neighbour).
class PicOpObjectDeformation : public CalcReverseLayerPicOp {
public:
    PicOpObjectDeformation(Picture* picture, int layerIndex, uint8_t quick, const Deformation& before,
                           const Deformation& after)
        : CalcReverseLayerPicOp(picture, layerIndex), m_quick(quick), m_before(before), m_after(after)
    {
    }
    // At the origin, the larger width and height of the two quads' bounds.
    ClipRect layerRect() const override;

protected:
    bool apply(bool reverse) override;

private:
    uint8_t m_quick;
    Deformation m_before;
    Deformation m_after;
};

// Stores the quad only; nothing is rendered or marked dirty.
class PicOpChangeLayerDeformation : public CalcReverseLayerPicOp {
public:
    PicOpChangeLayerDeformation(Picture* picture, int layerIndex, const Deformation& before, const Deformation& after)
        : CalcReverseLayerPicOp(picture, layerIndex), m_before(before), m_after(after)
    {
    }
    ClipRect layerRect() const override { return ClipRect(); }

protected:
    bool apply(bool reverse) override;

private:
    Deformation m_before;
    Deformation m_after;
};

// The four setting changes whose rectangle is the layer's effect rectangle.
class EffectRectLayerPicOp : public CalcReverseLayerPicOp {
public:
    using CalcReverseLayerPicOp::CalcReverseLayerPicOp;
    ClipRect layerRect() const override;
};

class PicOpChangeLayerMixOp : public EffectRectLayerPicOp {
public:
    PicOpChangeLayerMixOp(Picture* picture, int layerIndex, MixOp before, MixOp after)
        : EffectRectLayerPicOp(picture, layerIndex), m_before(before), m_after(after)
    {
    }

protected:
    bool apply(bool reverse) override;

private:
    MixOp m_before;
    MixOp m_after;
};

class PicOpChangeLayerMixTransp : public EffectRectLayerPicOp {
public:
    PicOpChangeLayerMixTransp(Picture* picture, int layerIndex, int32_t before, int32_t after)
        : EffectRectLayerPicOp(picture, layerIndex), m_before(before), m_after(after)
    {
    }

protected:
    bool apply(bool reverse) override;

private:
    int32_t m_before;
    int32_t m_after;
};

class PicOpChangeFxMixOp : public EffectRectLayerPicOp {
public:
    PicOpChangeFxMixOp(Picture* picture, int layerIndex, MixOp before, MixOp after)
        : EffectRectLayerPicOp(picture, layerIndex), m_before(before), m_after(after)
    {
    }

protected:
    bool apply(bool reverse) override;

private:
    MixOp m_before;
    MixOp m_after;
};

class PicOpChangeFxMixTransp : public EffectRectLayerPicOp {
public:
    PicOpChangeFxMixTransp(Picture* picture, int layerIndex, int32_t before, int32_t after)
        : EffectRectLayerPicOp(picture, layerIndex), m_before(before), m_after(after)
    {
    }

protected:
    bool apply(bool reverse) override;

private:
    int32_t m_before;
    int32_t m_after;
};

// Deep copies of both sets. False when the layer's stored parameters
// already equal the set to take (or no effect is attached).
class PicOpChangeFxParams : public EffectRectLayerPicOp {
public:
    PicOpChangeFxParams(Picture* picture, int layerIndex, const GParamSet& before, const GParamSet& after);
    ~PicOpChangeFxParams() override;

protected:
    bool apply(bool reverse) override;

private:
    std::unique_ptr<GParamSet> m_before;
    std::unique_ptr<GParamSet> m_after;
};

// Paint mode on (1) or off; the reverse sets the opposite.
class PicOpChangeFxPaintMode : public CalcReverseLayerPicOp {
public:
    PicOpChangeFxPaintMode(Picture* picture, int layerIndex, uint8_t paintMode)
        : CalcReverseLayerPicOp(picture, layerIndex), m_paintMode(paintMode)
    {
    }
    ClipRect layerRect() const override;

protected:
    bool apply(bool reverse) override;

private:
    uint8_t m_paintMode;
};

// The object's soft edge (Object::extendEdges): grows the image by
// b = radius * 3 / 4 on every side; the backup holds its size and image.
class PicOpVignetteObject : public BackupLayerPicOp {
public:
    PicOpVignetteObject(Picture* picture, int layerIndex, int32_t radius)
        : BackupLayerPicOp(picture, layerIndex), m_radius(radius)
    {
    }
    bool changesSize() const override { return true; }
    bool backsUpImage() const override { return true; }
    ClipRect layerRect() const override;

protected:
    bool apply() override;

private:
    int32_t m_radius;
};

// The operations that rewrite a stored rectangle of the layer's image.
class ImageRectLayerPicOp : public BackupLayerPicOp {
public:
    ImageRectLayerPicOp(Picture* picture, int layerIndex, const ClipRect& rect)
        : BackupLayerPicOp(picture, layerIndex), m_rect(rect)
    {
    }
    bool backsUpImage() const override { return true; }
    ClipRect layerRect() const override { return m_rect; }

protected:
    ClipRect m_rect;
};

// The effect service's plug-in filter over the rectangle.
class PicOpApplyPSPlugin : public ImageRectLayerPicOp {
public:
    PicOpApplyPSPlugin(Picture* picture, int layerIndex, const ClipRect& rect, int32_t plugin)
        : ImageRectLayerPicOp(picture, layerIndex, rect), m_plugin(plugin)
    {
    }

protected:
    bool apply() override;

private:
    int32_t m_plugin;
};

// The colour laid over the rectangle through the layer's effect mask (on
// the background the selection) by a temporary paint effect. False when the
// effect cannot be made or attached (a layer with an effect already): then
// nothing was done, and nothing may be recorded.
class PicOpFillLayer : public ImageRectLayerPicOp {
public:
    PicOpFillLayer(Picture* picture, int layerIndex, const ClipRect& rect, const GColor& colour)
        : ImageRectLayerPicOp(picture, layerIndex, rect), m_colour(colour)
    {
    }

protected:
    bool apply() override;

private:
    GColor m_colour;
};

// The stored warp dialog renders into the layer; the whole layer is backed up.
class PicOpWarp : public BackupLayerPicOp {
public:
    PicOpWarp(Picture* picture, int layerIndex, TWarpForm* form) : BackupLayerPicOp(picture, layerIndex), m_form(form)
    {
    }
    bool backsUpImage() const override { return true; }
    ClipRect layerRect() const override;

protected:
    bool apply() override;

private:
    TWarpForm* m_form;
};

// On the layer's whole image; the rectangle only bounds the backup.
class PicOpAutoContrast : public ImageRectLayerPicOp {
public:
    using ImageRectLayerPicOp::ImageRectLayerPicOp;

protected:
    bool apply() override;
};

class PicOpAutoColor : public ImageRectLayerPicOp {
public:
    using ImageRectLayerPicOp::ImageRectLayerPicOp;

protected:
    bool apply() override;
};

// The source layer laid onto the target (the background); the backup holds
// the part of the target the source covered at construction.
class PicOpMergeLayer : public BackupLayerPicOp {
public:
    PicOpMergeLayer(Picture* picture, int targetIndex, int sourceIndex);
    bool backsUpImage() const override { return true; }
    ClipRect layerRect() const override;

protected:
    bool apply() override;

private:
    int32_t m_sourceIndex;
    ClipRect m_sourceRect;
};

// The current gradient from start to end (picture coordinates). Outside an
// effect session a fresh effect of the id is attached in paint mode, the
// gradient laid into its paint mask and the effect applied and detached
// keeping the result; inside one the gradient goes into the attached
// effect's paint mask (and for the paint effect into its effect image).
class PicOpFillGradient : public EffectSessionBackupLayerPicOp {
public:
    PicOpFillGradient(Picture* picture, int layerIndex, uint8_t effectId, uint8_t inEffectSession, const GPoint& start,
                      const GPoint& end, const GradientToolModeDlg* panel, MixOp effectMixOp,
                      int32_t effectTransparency)
        : EffectSessionBackupLayerPicOp(picture, layerIndex, effectId, inEffectSession), m_start(start), m_end(end),
          m_panel(panel), m_effectMixOp(effectMixOp), m_effectTransparency(effectTransparency)
    {
    }
    // An object: the whole layer; the background: the selection's bounds,
    // or the whole background without selection.
    ClipRect layerRect() const override;

protected:
    bool apply() override;

private:
    GPoint m_start;
    GPoint m_end;
    const GradientToolModeDlg* m_panel;
    MixOp m_effectMixOp;
    int32_t m_effectTransparency;
};

// One brush segment between two tip centres (picture coordinates). Modes 0
// and 1 paint into and erase from the paint mask, 2 and 3 add to and take
// from the selection; the effect is then applied over the segment.
class PicOpDrawLine : public NoBackupLayerPicOp {
public:
    PicOpDrawLine(Picture* picture, int layerIndex, const GPoint& from, const GPoint& to, ::Brush* brush, uint8_t mode)
        : NoBackupLayerPicOp(picture, layerIndex), m_from(from), m_to(to), m_brush(brush), m_mode(mode)
    {
    }
    // The brush's segment bounds with the layer's effect, in layer
    // coordinates; empty without layer or brush.
    ClipRect layerRect() const override;

protected:
    bool apply() override;

private:
    GPoint m_from;
    GPoint m_to;
    ::Brush* m_brush;
    uint8_t m_mode;
};

}  // namespace GH
