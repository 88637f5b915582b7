// The picture's undoable commands: each builds one action from its
// arguments and hands it to executeAction, which owns it from then on.

#include <cmath>
#include <cstdint>
#include <new>

#include "ActnFamily.h"
#include "ActnLayerList.h"
#include "Deformation.h"
#include "GResString.h"
#include "Layer.h"
#include "Picture.h"

namespace GH {

namespace {

// The five layer turns and flips all go through deformLayer, so the name is what tells their undo
// steps apart; these ids select it.
constexpr int kRotateLayerLeftNameId = 49175;    // "90° links drehen"
constexpr int kRotateLayerRightNameId = 49177;   // "90° rechts drehen"
constexpr int kRotateLayer180NameId = 49179;     // "180° drehen"
constexpr int kFlipLayerHNameId = 50312;         // "Objekt horizontal spiegeln"
constexpr int kFlipLayerVNameId = 50313;         // "Objekt vertikal spiegeln"

// The object's rectangle's centre, the halves truncated.
P2D layerCentre(const Layer& layer)
{
    // The truncation keeps the centre on whole coordinates: a rectangle with left 10 and width 25
    // gives 10 + 12 = 22, not 22.5.
    const ClipRect r = layer.rect();
    return P2D(r.left + std::trunc(r.size().width * 0.5), r.top + std::trunc(r.size().height * 0.5));
}

}  // namespace

// The layer is placed directly, before the action exists, so the action receives it already at its
// final position. The active layer's index is read before the insertion, while it still describes
// the old layer stack.
bool Picture::addLayer(Layer* layer, bool clamp, const GPoint& position, int32_t index)
{
    if (!layer)
        return false;
    GPoint place = position;
    // Each axis is clamped by itself so that the layer lies inside the picture. With a picture 100
    // wide and a layer 30 wide, x = -5 becomes 0 and x = 90 becomes 70.
    if (clamp) {
        const GSize own = layer->size();
        if (place.x < 0)
            place.x = 0;
        else if (place.x > width() - own.width)
            place.x = width() - own.width;
        if (place.y < 0)
            place.y = 0;
        else if (place.y > height() - own.height)
            place.y = height() - own.height;
    }
    // With true the layer's deformation moves along with the position; placeAtDeformation in
    // PictureEdit.cpp passes false where the deformation has to stay.
    layer->setPosition(place, true);
    // -1 asks for the top of the stack. Index 0 is the background, so a picture with two objects
    // has a layerCount of 3 and the new layer gets index 3.
    if (index == -1)
        index = layerCount();
    // The nothrow form yields null when memory runs out, so the pointer is tested before it is
    // used. The call on the action has to come before executeAction, which owns the action
    // afterwards.
    auto* action = new (std::nothrow) ActnAddLayer(this, layer, index, activeLayerIndex());
    if (action)
        action->giveLayerBackUntilDone();
    return executeAction(action);
}

// Unlike addLayer, this neither places the layer nor translates an index of -1: the shadow must
// arrive in position, as createShadowLayer leaves it, and with the index it is to have.
bool Picture::addShadow(Layer* shadow, int32_t index)
{
    if (!shadow)
        return false;
    auto* action = new (std::nothrow) ActnAddShadow(this, shadow, index);
    if (action)
        action->giveLayerBackUntilDone();
    return executeAction(action);
}

// The action is given the layer's index in the stack, not the pointer, so the layer must already
// belong to this picture.
bool Picture::changeTextLayer(Layer* layer, const TextTag* oldText, const TextTag* newText)
{
    return executeAction(new (std::nothrow) ActnChangeTextLayer(this, indexOf(layer), oldText, newText));
}

bool Picture::warp(int32_t index, TWarpForm* warpForm)
{
    return executeAction(new (std::nothrow) ActnWarp(this, index, warpForm));
}

// The action takes the rectangle before the plugin number, the reverse of the order here.
bool Picture::applyPlugin(int32_t index, int32_t plugin, const ClipRect& rect)
{
    return executeAction(new (std::nothrow) ActnApplyPSPlugin(this, index, rect, plugin));
}

// The plain scale changes the picture at once and records nothing; this is the variant that goes
// through an action.
bool Picture::scaleWithUndo(const GSize& size, uint8_t interpolation)
{
    return executeAction(new (std::nothrow) ActnScalePicture(this, size, interpolation));
}

// resizeCanvasNoUndo reads an anchor from 0 to 8 as column anchor / 3 and row anchor % 3. Anchor 5
// is column 1, row 2: the old content ends up centred horizontally at the bottom edge. Outside
// that range the objects get no offset.
bool Picture::resizeCanvas(const GSize& size, uint8_t anchor, const GColor& colour)
{
    return executeAction(new (std::nothrow) ActnResizePicture(this, size, anchor, colour));
}

bool Picture::crop(const ClipRect& rect)
{
    return executeAction(new (std::nothrow) ActnCropPicture(this, rect));
}

// The angle is in radians. rotateNoUndo treats 0 as done without any work and refuses an infinite
// or NaN angle.
bool Picture::rotate(bool crop, uint8_t interpolation, double angle)
{
    return executeAction(new (std::nothrow) ActnRotatePicture(this, crop ? 1 : 0, interpolation, angle));
}

bool Picture::rotateLeft()
{
    // In this action 1 means left and 0 means right. turnNoUndo counts quarters instead, -1 for
    // left and 1 for right, so the two values must not be mixed up.
    return executeAction(new (std::nothrow) ActnRotatePicture90(this, 1));
}

bool Picture::rotateRight()
{
    return executeAction(new (std::nothrow) ActnRotatePicture90(this, 0));
}

bool Picture::rotate180()
{
    return executeAction(new (std::nothrow) ActnRotatePicture180(this));
}

bool Picture::flipHorizontally()
{
    // Here 1 means horizontal and 0 vertical, the opposite sense of flipNoUndo, whose argument is
    // true for vertical.
    return executeAction(new (std::nothrow) ActnFlipPicture(this, 1));
}

bool Picture::flipVertically()
{
    return executeAction(new (std::nothrow) ActnFlipPicture(this, 0));
}

bool Picture::autoContrast()
{
    const Layer* target = activeLayerOrBackground();
    // The rectangle covers the whole target in the target's own coordinates: a 200 x 100 layer
    // placed at (40, 30) still gives a rectangle starting at (0, 0). The target is used without a
    // null test, so a background must exist.
    return executeAction(new (std::nothrow) ActnAutoContrast(this, activeLayerIndex(),
                                                             ClipRect(GPoint(0, 0), target->size())));
}

bool Picture::autoColor()
{
    const Layer* target = activeLayerOrBackground();
    return executeAction(
        new (std::nothrow) ActnAutoColor(this, activeLayerIndex(), ClipRect(GPoint(0, 0), target->size())));
}

bool Picture::selectAll()
{
    return executeAction(new (std::nothrow) ActnAllSelection(this));
}

bool Picture::clearSelection()
{
    return executeAction(new (std::nothrow) ActnClearSelection(this));
}

bool Picture::invertSelection()
{
    return executeAction(new (std::nothrow) ActnInvertSelection(this));
}

bool Picture::vignetteSelection(int32_t size)
{
    return executeAction(new (std::nothrow) ActnVignetteSelection(this, size));
}

bool Picture::growSelection(int32_t pixels)
{
    return executeAction(new (std::nothrow) ActnGrowSelection(this, pixels));
}

bool Picture::loadSelection(const GString& fileName)
{
    return executeAction(new (std::nothrow) ActnLoadSelection(this, fileName));
}

bool Picture::selectRectangle(uint8_t mode, const ClipRect& rect, int32_t feather)
{
    return executeAction(new (std::nothrow) ActnSelectionRectangle(this, mode, rect, feather));
}

bool Picture::selectEllipse(uint8_t mode, const ClipRect& rect, int32_t feather)
{
    return executeAction(new (std::nothrow) ActnSelectionEllipse(this, mode, rect, feather));
}

bool Picture::selectByColor(uint8_t mode, const GPoint& point, const WandTolerance& params)
{
    return executeAction(new (std::nothrow) ActnSelectionFloodFill(this, mode, point, params));
}

bool Picture::paintSelection(int32_t layerIndex, const BrushStroke& strokePath, ::Brush* brush, uint8_t flag)
{
    return executeAction(new (std::nothrow) ActnSelectionPaint(this, layerIndex, strokePath, brush, flag));
}

bool Picture::selectionFromLayer(int32_t index)
{
    return executeAction(new (std::nothrow) ActnSelectionFromLayer(this, index));
}

// Old and new state both come from the caller and nothing is read from the overlay here, so the
// old values must be kept from before the point was moved.
bool Picture::moveRefPoint(DeformationOvOb* overlay, uint8_t oldSnap, const P2D& oldPoint, uint8_t newSnap,
                           const P2D& newPoint)
{
    return executeAction(new (std::nothrow)
                             ActnObjDefMoveRefPoint(this, overlay, oldSnap, oldPoint, newSnap, newPoint));
}

// The common route of the layer turns and flips. The index is not checked here; those callers look
// the object up first and return false when there is none.
bool Picture::deformLayer(int32_t index, const GString& name, const Deformation& oldDef, const Deformation& newDef)
{
    return executeAction(new (std::nothrow) ActnObjectDeformation(this, index, name, oldDef, newDef));
}

bool Picture::rotateLayerLeft(int32_t index)
{
    const Layer* object = objectLayer(index);
    if (!object)
        return false;
    // Only this copy is turned. The layer keeps its deformation until the action runs, so
    // object->deformation() below still supplies the old state for undo.
    Deformation turned = object->deformation();
    // A negative angle turns left. Turning about the rectangle's centre keeps the layer in place:
    // a 200 x 100 layer at (0, 0) turns about (100, 50) and then spans x from 50 to 150 and y from
    // -50 to 150.
    turned.rotate(-M_PI / 2, layerCentre(*object));
    return deformLayer(index, LoadRStrG(kRotateLayerLeftNameId), object->deformation(), turned);
}

bool Picture::rotateLayerRight(int32_t index)
{
    const Layer* object = objectLayer(index);
    if (!object)
        return false;
    Deformation turned = object->deformation();
    turned.rotate(M_PI / 2, layerCentre(*object));
    return deformLayer(index, LoadRStrG(kRotateLayerRightNameId), object->deformation(), turned);
}

bool Picture::rotateLayer180(int32_t index)
{
    const Layer* object = objectLayer(index);
    if (!object)
        return false;
    Deformation turned = object->deformation();
    turned.rotate(M_PI, layerCentre(*object));
    return deformLayer(index, LoadRStrG(kRotateLayer180NameId), object->deformation(), turned);
}

bool Picture::flipLayerHorizontally(int32_t index)
{
    const Layer* object = objectLayer(index);
    if (!object)
        return false;
    Deformation mirrored = object->deformation();
    // The mirroring happens about the layer's own middle, so no shift follows. flipNoUndo adds one
    // because there the object has to change sides within the picture.
    mirrored.mirrorHorizontally();
    return deformLayer(index, LoadRStrG(kFlipLayerHNameId), object->deformation(), mirrored);
}

bool Picture::flipLayerVertically(int32_t index)
{
    const Layer* object = objectLayer(index);
    if (!object)
        return false;
    Deformation mirrored = object->deformation();
    mirrored.mirrorVertically();
    return deformLayer(index, LoadRStrG(kFlipLayerVNameId), object->deformation(), mirrored);
}

bool Picture::createObjectFromSelection()
{
    return executeAction(new (std::nothrow) ActnCreateObjectFromSelection(this, activeLayerIndex()));
}

bool Picture::createObjectFromBackground()
{
    return executeAction(new (std::nothrow) ActnCreateObjectFromBackground(this));
}

bool Picture::duplicateLayer(int32_t index)
{
    return executeAction(new (std::nothrow) ActnCreateObjectFromObject(this, index));
}

bool Picture::moveLayer(int32_t index, const GPoint& from, const GPoint& to)
{
    const Layer* moved = layer(index);
    if (!moved)
        return false;
    Deformation after = moved->deformation();
    // Only the difference of the two points counts, not where the layer stands: from (10, 10) to
    // (25, 5) shifts the deformation by (15, -5).
    after.translate(P2D(to.x - from.x, to.y - from.y));
    return executeAction(new (std::nothrow) ActnMoveObject(this, index, moved->deformation(), after));
}

bool Picture::vignetteLayerCentered(int32_t index, int32_t size)
{
    return executeAction(new (std::nothrow) ActnVignetteObjectCentered(this, index, size));
}

// The old mode is read from the layer, so this must be called while the layer still has it.
bool Picture::setLayerMixOp(int32_t index, MixOp mixOp)
{
    const Layer* target = layer(index);
    if (!target)
        return false;
    return executeAction(new (std::nothrow) ActnChangeLayerMixOp(this, index, target->mixOp(), mixOp));
}

// The old value comes from the caller, not from the layer, so the undo step is right even if the
// layer already shows the new transparency.
bool Picture::setLayerTransparency(int32_t index, int32_t oldTransparency, int32_t newTransparency)
{
    return executeAction(new (std::nothrow) ActnChangeLayerMixTransp(this, index, oldTransparency, newTransparency));
}

// The effect's mode is kept apart from the layer's own; fillThroughMask also borrows it for a
// while and puts it back.
bool Picture::setEffectMixOp(int32_t index, MixOp mixOp)
{
    const Layer* target = layer(index);
    if (!target)
        return false;
    return executeAction(new (std::nothrow) ActnChangeFxMixOp(this, index, target->effectMixOp(), mixOp));
}

bool Picture::setEffectTransparency(int32_t index, int32_t oldTransparency, int32_t newTransparency)
{
    return executeAction(new (std::nothrow) ActnChangeFxMixTransp(this, index, oldTransparency, newTransparency));
}

bool Picture::setEffectPaintMode(int32_t index, uint8_t mode)
{
    return executeAction(new (std::nothrow) ActnChangeFxPaintMode(this, index, mode));
}

bool Picture::removeLayerWithUndo(Layer* layer)
{
    return executeAction(new (std::nothrow) ActnRemoveLayer(this, indexOf(layer)));
}

bool Picture::cut()
{
    return executeAction(new (std::nothrow) ActnCut(this));
}

// The values of how are 0 for the top, 1 for the bottom, 2 for one step up and 3 for one step
// down.
bool Picture::changeLayerOrder(int32_t index, int how)
{
    const int32_t count = layerCount();
    int32_t target = index;
    switch (how) {
    case 0:
        target = count - 1;
        break;
    case 1:
        // The lowest place an object can take is 1, because index 0 belongs to the background.
        target = 1;
        break;
    case 2:
        target = index + 1;
        break;
    case 3:
        target = index - 1;
        break;
    default:
        break;
    }
    // A move past either end counts as success but creates no undo step. With four layers the
    // valid targets are 1 to 3, so raising layer 3 or lowering layer 1 ends here, as does every
    // request when only the background exists.
    if (target < 1 || target > count - 1)
        return true;
    return executeAction(new (std::nothrow) ActnChangeLayerOrder(this, index, target));
}

bool Picture::mergeLayer(Layer* layer)
{
    return executeAction(new (std::nothrow) ActnMergeLayer(this, indexOf(layer), 0));
}

bool Picture::mergeAllLayers()
{
    return executeAction(new (std::nothrow) ActnMergeAllLayers(this));
}

bool Picture::floodFill(bool enabled, const GPoint& point, const WandTolerance& params, MixOp mixOp,
                        int32_t transparency)
{
    // The fill goes to the layer found under the point, whichever layer is active, and to the
    // background where there is none.
    const Layer* target = layerAt(point);
    if (!target)
        target = m_background;
    // The point arrives in picture coordinates, while the fill searches the layer's own pixels:
    // with a layer at (40, 30), the point (100, 50) becomes (60, 20).
    const GPoint inLayer(point.x - target->position().x, point.y - target->position().y);
    // The index decides how floodFillNoUndo works: on index 0 an existing selection limits the
    // fill, on an object the selection is ignored. With enabled false it returns false without
    // filling.
    return executeAction(new (std::nothrow) ActnFloodFill(this, enabled ? 1 : 0, indexOf(target), inLayer, params,
                                                          mixOp, transparency));
}

// The points are passed on as given, without the conversion to layer coordinates that floodFill
// makes, and the layer index is not checked here.
bool Picture::fillGradient(int32_t layerIndex, uint8_t effectId, uint8_t inEffectSession, const GPoint& start,
                           const GPoint& end, const GradientToolModeDlg* panel, MixOp effectMixOp,
                           int32_t effectTransparency)
{
    return executeAction(new (std::nothrow) ActnFillGradient(this, layerIndex, effectId, inEffectSession, start, end,
                                                             panel, effectMixOp, effectTransparency));
}

}  // namespace GH
