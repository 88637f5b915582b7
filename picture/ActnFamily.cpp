/*
 * Turns the arguments kept by each command action into the operations and nested actions that
 * carry it out. A buildOps hands new steps to addOp or addAction in the order they depend on one
 * another, and its result tells whether the build succeeded. Many commands need a single
 * operation; the compound ones, such as merging, cutting or moving, combine several or reuse
 * another action like ActnRemoveLayer or ActnAddLayer. Values that depend on the picture, such as
 * the layer count, the active layer or an object's position, are read while building, not when the
 * action is constructed.
 */
#include "ActnFamily.h"

#include "ActnLayerList.h"
#include "Effect.h"
#include "GParamSet.h"
#include "Layer.h"
#include "PicOpLayer.h"
#include "PicOpPicture.h"
#include "PicOpSelection.h"
#include "Picture.h"
#include "Selection.h"

namespace GH {

namespace {

constexpr int kGrowNameId = 49263;          // "Auswahl vergrößern"
constexpr int kShrinkNameId = 49264;        // "Auswahl verkleinern"
constexpr int kPluginFilterNameId = 49904;  // "Plugin Filter"

// The top-left corner of the quad's bounds.
GPoint quadPlace(const Deformation& d)
{
    // A corner of the bounds need not be a corner of the quad: a tilted quad spanning x 30 to 90
    // and y 40 to 80 gives (30, 40) even if none of its points lies there.
    const ClipRect b = d.boundingRect();
    return GPoint(b.left, b.top);
}

}  // namespace

bool ActnAllSelection::buildOps()
{
    return addOp(new PicOpAllSelection(m_picture));
}

bool ActnClearSelection::buildOps()
{
    return addOp(new PicOpClearSelection(m_picture));
}

bool ActnInvertSelection::buildOps()
{
    return addOp(new PicOpInvertSelection(m_picture));
}

bool ActnVignetteSelection::buildOps()
{
    return addOp(new PicOpVignetteSelection(m_picture, m_radius));
}

GString ActnGrowSelection::name() const
{
    // Zero falls on the shrink side: 1 gives the grow text, 0 and -5 both give the shrink text.
    return LoadRStrG(m_pixels >= 1 ? kGrowNameId : kShrinkNameId);
}

bool ActnGrowSelection::buildOps()
{
    return addOp(new PicOpGrowSelection(m_picture, m_pixels));
}

bool ActnLoadSelection::buildOps()
{
    return addOp(new PicOpLoadSelection(m_picture, m_path));
}

bool ActnSelectionRectangle::buildOps()
{
    return addOp(new PicOpSelectionRectangle(m_picture, m_mode, m_rect, m_feather));
}

bool ActnSelectionEllipse::buildOps()
{
    return addOp(new PicOpSelectionEllipse(m_picture, m_mode, m_rect, m_feather));
}

bool ActnSelectionPolygon::buildOps()
{
    return addOp(new PicOpSelectionPolygon(m_picture, m_mode, m_polygon));
}

bool ActnSelectionFloodFill::buildOps()
{
    return addOp(new PicOpSelectionFloodFill(m_picture, m_mode, m_seed, m_tolerance));
}

bool ActnScalePicture::buildOps()
{
    return addOp(new PicOpScalePicture(m_picture, m_size, m_interpolation));
}

bool ActnResizePicture::buildOps()
{
    return addOp(new PicOpResizePicture(m_picture, m_size, m_anchor, m_colour));
}

bool ActnCropPicture::buildOps()
{
    return addOp(new PicOpCropPicture(m_picture, m_rect));
}

bool ActnRotatePicture::buildOps()
{
    return addOp(new PicOpRotatePicture(m_picture, m_crop, m_quality, m_angle));
}

bool ActnRotatePicture90::buildOps()
{
    return addOp(new PicOpRotatePicture90(m_picture, m_direction));
}

bool ActnRotatePicture180::buildOps()
{
    return addOp(new PicOpRotatePicture180(m_picture));
}

bool ActnFlipPicture::buildOps()
{
    return addOp(new PicOpFlipPicture(m_picture, m_horizontal));
}

bool ActnMergeAllLayers::buildOps()
{
    // With 4 layers this adds the merges of 1, 2 and 3 into 0, then the removals of 3, 2 and 1.
    // With the background alone both loops are empty and the result is true.
    const int n = m_picture->layerCount();
    // In both loops the add stands left of the &&, so the remaining steps are still added after
    // one has failed, while ok stays false.
    bool ok = true;
    for (int j = 1; j < n; ++j)
        ok = addOp(new PicOpMergeLayer(m_picture, 0, j)) && ok;
    // From the top, so that every index still names the layer it named.
    for (int i = n - 1; i >= 1; --i)
        ok = addAction(new ActnRemoveLayer(m_picture, i)) && ok;
    return ok;
}

bool ActnCut::buildOps()
{
    // Index 0 is the background, which is filled rather than removed; any other active layer goes
    // as a whole, whatever is selected.
    const int active = m_picture->activeLayerIndex();
    if (active != 0)
        return addAction(new ActnRemoveLayer(m_picture, active));
    const ClipRect area = m_picture->hasSelection() ? m_picture->selection()->bounds() : m_picture->backgroundRect();
    return addOp(new PicOpFillLayer(m_picture, 0, area, GColor(0, 0, 0, 255)));
}

bool ActnCreateObjectFromSelection::buildOps()
{
    // The copy is taken before the step that clears the selection is added, since it depends on
    // that selection. A null result ends the build with no step added.
    Object* object = m_picture->copySelectionToObject();
    if (!object)
        return false;
    // The new object goes directly above the active layer: with active index 2 it is inserted at
    // 3.
    addAction(new ActnAddLayer(m_picture, object, m_activeIndex + 1, m_activeIndex));
    addOp(new PicOpClearSelection(m_picture));
    return true;
}

bool ActnFloodFill::buildOps()
{
    // The enabled flag is passed on, not tested here, so a bucket that is switched off still
    // yields an operation.
    return addOp(new PicOpFloodFill(m_picture, m_enabled, m_layerIndex, m_seed, m_tolerance, m_mixOp, m_transparency));
}

bool ActnMoveObject::buildOps()
{
    // The first operation sets the quad, so the move is passed 0 to leave it alone. If the bounds
    // start at (10, 20) before and at (40, 25) after, the object moves between those two points.
    // The second operation is not added when the first add fails.
    return addOp(new PicOpChangeLayerDeformation(m_picture, m_layerIndex, m_before, m_after)) &&
           addOp(new PicOpMoveObject(m_picture, m_layerIndex, 0, quadPlace(m_before), quadPlace(m_after)));
}

bool ActnObjectDeformation::buildOps()
{
    // The qualified call runs the base class version; an unqualified one would call this method
    // again without end. The rendering step is added only after both move steps.
    return ActnMoveObject::buildOps() &&
           addOp(new PicOpObjectDeformation(m_picture, m_layerIndex, 0, m_before, m_after));
}

bool ActnChangeLayerOrder::buildOps()
{
    // The layer index of the base class serves as the starting position here, m_toIndex as the
    // target.
    return addOp(new PicOpChangeLayerOrder(m_picture, m_layerIndex, m_toIndex));
}

bool ActnMergeLayer::buildOps()
{
    // The merge has to come first because it needs the object that the second step removes. The
    // receiving layer is the first index passed, the object the second.
    return addOp(new PicOpMergeLayer(m_picture, m_receivingIndex, m_layerIndex)) &&
           addAction(new ActnRemoveLayer(m_picture, m_layerIndex));
}

bool ActnCreateObjectFromLayer::buildOps()
{
    // Layer 0 yields a new object at index 1, layer 3 one at index 4. Without a copy the build is
    // refused before any step is added.
    Object* object = m_picture->copyLayerToObject(m_layerIndex);
    if (!object)
        return false;
    return addAction(new ActnAddLayer(m_picture, object, m_layerIndex + 1, m_layerIndex));
}

bool ActnSelectionFromLayer::buildOps()
{
    return addOp(new PicOpSelectionFromLayer(m_picture, m_layerIndex));
}

bool ActnVignetteObject::buildOps()
{
    return addOp(new PicOpVignetteObject(m_picture, m_layerIndex, m_radius));
}

bool ActnVignetteObjectCentered::buildOps()
{
    // The position is needed to work out the move, so an index without an object is refused.
    const Layer* object = m_picture->objectLayer(m_layerIndex);
    if (!object)
        return false;
    const int m = Object::edgeWidth(m_radius);
    const GPoint before = object->position();
    // A margin of 6 takes an object at (50, 40) to (44, 34). The margin comes from the same radius
    // the nested vignette uses, and the two must match for the content to stay in place.
    const GPoint after(before.x - m, before.y - m);
    if (!addOp(new PicOpMoveObject(m_picture, m_layerIndex, 1, before, after)))
        return false;
    return addAction(new ActnVignetteObject(m_picture, m_layerIndex, m_radius));
}

GString ActnApplyPSPlugin::name() const
{
    const EffectSrv* service = effectSrv();
    // Without an effect service the plug-in part is empty and the name begins with the blank
    // before the bracket.
    const GString plugin = service ? service->pluginName(m_plugin) : GString();
    return plugin + " (" + LoadRStrG(kPluginFilterNameId) + ")";
}

bool ActnApplyPSPlugin::buildOps()
{
    return addOp(new PicOpApplyPSPlugin(m_picture, m_layerIndex, m_rect, m_plugin));
}

bool ActnWarp::buildOps()
{
    return addOp(new PicOpWarp(m_picture, m_layerIndex, m_form));
}

bool ActnAutoContrast::buildOps()
{
    return addOp(new PicOpAutoContrast(m_picture, m_layerIndex, m_rect));
}

bool ActnAutoColor::buildOps()
{
    return addOp(new PicOpAutoColor(m_picture, m_layerIndex, m_rect));
}

bool ActnSelectionPaint::buildOps()
{
    // The operation is given the address of this action's own copy of the path, so it does not
    // depend on the caller's stroke staying alive.
    return addOp(new PicOpPaintSelection(m_picture, &m_path, m_brush));
}

bool ActnFillGradient::buildOps()
{
    return addOp(new PicOpFillGradient(m_picture, m_layerIndex, m_effectId, m_inEffectSession, m_start, m_end,
                                       m_panel, m_effectMixOp, m_effectTransparency));
}

bool ActnChangeLayerMixOp::buildOps()
{
    // Both values come from the caller; the layer's current setting is not read here. The three
    // changes that follow work the same way.
    return addOp(new PicOpChangeLayerMixOp(m_picture, m_layerIndex, m_before, m_after));
}

bool ActnChangeLayerMixTransp::buildOps()
{
    return addOp(new PicOpChangeLayerMixTransp(m_picture, m_layerIndex, m_before, m_after));
}

bool ActnChangeFxMixOp::buildOps()
{
    return addOp(new PicOpChangeFxMixOp(m_picture, m_layerIndex, m_before, m_after));
}

bool ActnChangeFxMixTransp::buildOps()
{
    return addOp(new PicOpChangeFxMixTransp(m_picture, m_layerIndex, m_before, m_after));
}

// Cloning detaches the action from the caller's sets, which may be edited further without altering
// what this step recorded.
ActnChangeFxParams::ActnChangeFxParams(Picture* picture, int32_t layerIndex, const GParamSet& before,
                                       const GParamSet& after)
    : NamedLayerAction(picture, layerIndex), m_before(before.clone()), m_after(after.clone())
{
}

// Defined here because the header only declares GParamSet, and the unique_ptr members need the
// complete type to delete their sets.
ActnChangeFxParams::~ActnChangeFxParams() = default;

bool ActnChangeFxParams::buildOps()
{
    return addOp(new PicOpChangeFxParams(m_picture, m_layerIndex, *m_before, *m_after));
}

bool ActnChangeFxPaintMode::buildOps()
{
    // Unlike the other effect changes, this one passes only the new mode and no earlier value.
    return addOp(new PicOpChangeFxPaintMode(m_picture, m_layerIndex, m_paintMode));
}

}  // namespace GH
