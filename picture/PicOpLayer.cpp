// The layer operations.

#include "PicOpLayer.h"

#include <algorithm>

#include "Brush.h"
#include "Effect.h"
#include "GParamSet.h"
#include "Picture.h"
#include "PictureInterfaces.h"
#include "PixMapARGB32.h"
#include "Selection.h"

namespace GH {

namespace {

// Stands in for the settings' paint colour while a fill runs.
class FixedPaintColor : public PaintColorSource {
public:
    // Installs this object as the colour source and keeps the one it replaces, which the
    // destructor puts back. Nested instances must therefore end in reverse order, as block scope
    // ensures.
    explicit FixedPaintColor(const GColor& colour) : m_colour(colour) { m_old = setPaintColorSource(this); }
    ~FixedPaintColor() override { setPaintColorSource(m_old); }
    GColor paintColor() const override { return m_colour; }

private:
    GColor m_colour;
    PaintColorSource* m_old = nullptr;
};

}  // namespace

ClipRect PicOpChangeLayerOrder::targetRect() const
{
    const Layer* layer = m_picture->objectLayer(m_from);
    return layer ? layer->rect() : ClipRect();
}

bool PicOpChangeLayerOrder::apply(bool reverse)
{
    // The reverse only swaps the two indices: a move from 1 to 3 is undone by moving the entry at
    // 3 back to 1. This holds only while the list is as doOp left it.
    return reverse ? m_picture->moveLayerInList(m_to, m_from) : m_picture->moveLayerInList(m_from, m_to);
}

ClipRect PicOpMoveObject::targetRect() const
{
    const Layer* layer = m_picture->objectLayer(m_layerIndex);
    if (!layer)
        return ClipRect();
    // One rectangle has to cover both the place left and the place entered, in either direction. A
    // 20 by 20 object moved from (10, 10) to (30, 10) gives x 10 to 50 and y 10 to 30.
    return ClipRect(m_before, layer->size()).united(ClipRect(m_after, layer->size()));
}

bool PicOpMoveObject::apply(bool reverse)
{
    Layer* layer = m_picture->objectLayer(m_layerIndex);
    if (!layer)
        return false;
    layer->setPosition(reverse ? m_before : m_after, m_moveQuad != 0);
    return true;
}

ClipRect PicOpObjectDeformation::layerRect() const
{
    const ClipRect a = m_before.boundingRect(), b = m_after.boundingRect();
    // Width and height are maximised separately, so the result can exceed both bounds: 100 by 40
    // and 60 by 80 give 100 by 80. It is the same for doing and undoing.
    return ClipRect(0, 0, std::max(a.size().width, b.size().width), std::max(a.size().height, b.size().height));
}

bool PicOpObjectDeformation::apply(bool reverse)
{
    return m_picture->setLayerDeformationNoUndo(m_layerIndex, reverse ? m_before : m_after, m_quick ? 0 : 1);
}

bool PicOpChangeLayerDeformation::apply(bool reverse)
{
    Layer* layer = m_picture->layer(m_layerIndex);
    if (!layer)
        return false;
    // Success is reported although layerRect is empty; the caller still has to record the change.
    layer->setDeformation(reverse ? m_before : m_after);
    return true;
}

ClipRect EffectRectLayerPicOp::layerRect() const
{
    const Layer* layer = m_picture->layer(m_layerIndex);
    return layer ? layer->effectRect() : ClipRect();
}

bool PicOpChangeLayerMixOp::apply(bool reverse)
{
    Layer* layer = m_picture->layer(m_layerIndex);
    if (!layer)
        return false;
    // The setter's outcome is not looked at: once the layer exists the operation counts as done,
    // unlike the effect setters below, whose answer becomes the result.
    layer->setMixOp(reverse ? m_before : m_after);
    return true;
}

bool PicOpChangeLayerMixTransp::apply(bool reverse)
{
    Layer* layer = m_picture->layer(m_layerIndex);
    if (!layer)
        return false;
    layer->setTransparency(reverse ? m_before : m_after);
    return true;
}

bool PicOpChangeFxMixOp::apply(bool reverse)
{
    Layer* layer = m_picture->layer(m_layerIndex);
    // A refusal by the layer makes the operation fail, and doOp then leaves the dirty area alone.
    return layer && layer->setEffectMixOp(reverse ? m_before : m_after);
}

bool PicOpChangeFxMixTransp::apply(bool reverse)
{
    Layer* layer = m_picture->layer(m_layerIndex);
    return layer && layer->setEffectTransparency(reverse ? m_before : m_after);
}

PicOpChangeFxParams::PicOpChangeFxParams(Picture* picture, int layerIndex, const GParamSet& before,
                                         const GParamSet& after)
    : EffectRectLayerPicOp(picture, layerIndex), m_before(before.clone()), m_after(after.clone())
{
}

// Defined here because the header only forward-declares GParamSet, and deleting through the
// unique_ptr members needs the complete type.
PicOpChangeFxParams::~PicOpChangeFxParams() = default;

bool PicOpChangeFxParams::apply(bool reverse)
{
    Layer* layer = m_picture->layer(m_layerIndex);
    const GParamSet* params = reverse ? m_before.get() : m_after.get();
    return layer && params && layer->setEffectParams(*params);
}

ClipRect PicOpChangeFxPaintMode::layerRect() const
{
    const Layer* layer = m_picture->layer(m_layerIndex);
    return layer ? layer->paintModeRect() : ClipRect();
}

bool PicOpChangeFxPaintMode::apply(bool reverse)
{
    Layer* layer = m_picture->layer(m_layerIndex);
    if (!layer)
        return false;
    // The old mode is derived, not stored, so the operation must stand for a real change. Recorded
    // with 1 on a layer already in paint mode, its undo would switch the mode off.
    layer->setPaintMode(reverse ? !m_paintMode : m_paintMode);
    return true;
}

ClipRect PicOpVignetteObject::layerRect() const
{
    const Layer* layer = m_picture->objectLayer(m_layerIndex);
    if (!layer)
        return ClipRect();
    // The edge is added on both sides, hence twice b, to the size the layer has when asked. With b
    // = 6, a layer of 100 by 50 gives 112 by 62.
    const int b = Object::edgeWidth(m_radius);
    return ClipRect(0, 0, layer->width() + 2 * b, layer->height() + 2 * b);
}

bool PicOpVignetteObject::apply()
{
    // The cast gives null both for a missing layer and for one that is not an Object, so a single
    // test covers both.
    Object* object = dynamic_cast<Object*>(m_picture->objectLayer(m_layerIndex));
    return object && object->extendEdges(m_radius);
}

bool PicOpApplyPSPlugin::apply()
{
    Layer* layer = m_picture->layer(m_layerIndex);
    EffectSrv* service = effectSrv();
    return layer && service && service->runPlugin(layer, m_rect, m_plugin);
}

bool PicOpFillLayer::apply()
{
    Layer* layer = m_picture->layer(m_layerIndex);
    if (!layer)
        return true;
    EffectSrv* service = effectSrv();
    Effect* effect = service ? service->createEffect(kFxPaintId, -1) : nullptr;
    // The attach deletes an effect it refuses.
    if (!effect || !layer->attachEffect(effect, 0))
        return false;
    {
        // Lives in its own block so that the fill colour stays installed through both the apply
        // and the detach, and the previous source returns right after.
        const FixedPaintColor colour(m_colour);
        layer->applyEffect(m_rect);
        // The first argument true keeps the applied pixels; PicOpFillGradient passes false there
        // to drop them.
        layer->detachEffect(true, false, true);
    }
    return true;
}

ClipRect PicOpWarp::layerRect() const
{
    const Layer* layer = m_picture->layer(m_layerIndex);
    return layer ? ClipRect(layer->size()) : ClipRect();
}

bool PicOpWarp::apply()
{
    if (!m_form || !m_picture->layer(m_layerIndex))
        return false;
    // The form is a borrowed pointer used again on redo, so it must outlive this operation's place
    // in the undo history.
    m_form->apply();
    return true;
}

bool PicOpAutoContrast::apply()
{
    Layer* layer = m_picture->layer(m_layerIndex);
    // Works on the whole image, not on m_rect. Pixels altered outside m_rect would not come back
    // on undo, so the rectangle given must cover all that can change.
    return layer && layer->image()->autoContrast();
}

bool PicOpAutoColor::apply()
{
    Layer* layer = m_picture->layer(m_layerIndex);
    return layer && layer->image()->autoColor();
}

PicOpMergeLayer::PicOpMergeLayer(Picture* picture, int targetIndex, int sourceIndex)
    : BackupLayerPicOp(picture, targetIndex), m_sourceIndex(sourceIndex)
{
    // Taken now so that the backup rectangle stays the same even if the source layer later moves
    // or leaves the list. Without a source the default rectangle remains.
    if (const Layer* source = picture->layer(sourceIndex))
        m_sourceRect = source->rect();
}

ClipRect PicOpMergeLayer::layerRect() const
{
    // Both rectangles are in picture coordinates, yet the result serves as layer coordinates,
    // which fits a target at the picture's origin. A source spanning x 80 to 130 on a background
    // 100 wide leaves 80 to 100.
    return m_picture->backgroundRect().intersected(m_sourceRect);
}

bool PicOpMergeLayer::apply()
{
    Layer* target = m_picture->layer(m_layerIndex);
    const Layer* source = m_picture->layer(m_sourceIndex);
    return target && source && source != target && target->mergeFrom(*source);
}

ClipRect PicOpFillGradient::layerRect() const
{
    const Layer* layer = m_picture->layer(m_layerIndex);
    if (!layer)
        return ClipRect();
    // Index 0 is the background, the one layer whose fill is limited by the selection.
    if (m_layerIndex != 0)
        return ClipRect(layer->size());
    const Selection* selection = m_picture->selection();
    return selection->isEmpty() ? m_picture->backgroundRect() : selection->bounds();
}

bool PicOpFillGradient::apply()
{
    Layer* layer = m_picture->layer(m_layerIndex);
    if (!layer || !m_panel)
        return false;
    // The points arrive in picture coordinates and the layer wants its own: with the layer at (30,
    // 20), a start of (50, 60) becomes (20, 40).
    const GPoint start = m_start - layer->position(), end = m_end - layer->position();
    const bool paintEffect = m_effectId == kFxPaintId;
    // The session owns the attached effect, so nothing is attached, applied or detached here; only
    // the mask, and for the paint effect its image, is filled.
    if (m_inEffectSession)
        return layer->fillGradient(start, end, *m_panel, paintEffect);
    EffectSrv* service = effectSrv();
    Effect* effect = service ? service->createEffect(m_effectId, -1) : nullptr;
    // Must be read before the attach, which turns paint mode on; afterwards the old value would be
    // lost.
    const uint8_t oldPaintMode = layer->paintMode();
    if (!effect || !layer->attachEffect(effect, 1))
        return false;
    if (!layer->fillGradient(start, end, *m_panel, paintEffect)) {
        // The unaltered pixels back, the effect released once, by the detach.
        layer->detachEffect(false, false, true);
        layer->setPaintMode(oldPaintMode);
        return false;
    }
    // The temporary effect's settings and paint mode go back with it (see
    // fillThroughMask).
    const MixOp oldMixOp = layer->effectMixOp();
    const int32_t oldTransparency = layer->effectTransparency();
    // Set after the gradient is in the mask and before applyEffect, so that the effect is blended
    // with this operation's settings. They are put back only after the detach.
    layer->setEffectMixOp(m_effectMixOp);
    layer->setEffectTransparency(m_effectTransparency);
    layer->applyEffect(layerRect());
    layer->detachEffect(true, false, true);
    layer->setEffectMixOp(oldMixOp);
    layer->setEffectTransparency(oldTransparency);
    layer->setPaintMode(oldPaintMode);
    return true;
}

ClipRect PicOpDrawLine::layerRect() const
{
    const Layer* layer = m_picture->layer(m_layerIndex);
    if (!layer || !m_brush)
        return ClipRect();
    // The brush computes in picture coordinates; subtracting the position gives layer coordinates,
    // to which targetRect adds the position again.
    return m_brush->segmentBounds(m_from, m_to, layer->effect()) - layer->position();
}

bool PicOpDrawLine::apply()
{
    Layer* layer = m_picture->layer(m_layerIndex);
    if (!layer || !layer->drawLine(m_from, m_to, m_brush, m_mode))
        return false;
    const ClipRect rect = layerRect();
    if (m_mode == 0 || m_mode == 1) {
        layer->applyEffect(rect);
        // The paint mask keeps its bounds exact: take in what was painted.
        if (m_mode == 0 && layer->paintMask())
            layer->paintMask()->recomputeBounds();
    } else if (m_mode == 2 || m_mode == 3) {
        // Likewise the selection's bounds take in what the brush added.
        m_picture->selection()->recomputeBounds();
        // Comes after the bounds are recomputed, so the effect is applied with the selection
        // already up to date. In mode 0 the order is the other way round.
        layer->applyEffect(rect);
    }
    return true;
}

}  // namespace GH
