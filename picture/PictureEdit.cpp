// The picture's immediate edits: whole-picture crops, canvas changes,
// scaling, turns and flips that carry the objects along, and the edits that
// make or fill a layer (selection from a layer, flood fill through the paint
// effect, copies and shadows). None records anything or marks the picture
// modified; the undoable operations run them.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "Effect.h"
#include "GException.h"
#include "GResString.h"
#include "Brush.h"
#include "MagicWand.h"
#include "PicOpLayer.h"
#include "PicOpSelection.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "ProgressListener.h"
#include "Selection.h"
#include "SubPixChannel.h"

namespace GH {

namespace {

constexpr int kShadowNameId = 49983;  // "Schatten"

// Places the layer at its deformation's bounding rectangle without moving
// the deformation.
void placeAtDeformation(Layer& layer)
{
    const ClipRect b = layer.deformation().boundingRect();
    layer.setPosition(GPoint(b.left, b.top), false);
}

}  // namespace

bool Picture::cropNoUndo(const ClipRect& rect)
{
    // The background crop clamps the rectangle into the picture: the objects
    // move by that clamped corner, so that they keep their place over it.
    const GSize old = size();
    const GPoint corner(std::clamp(rect.left, 0, old.width), std::clamp(rect.top, 0, old.height));
    std::unique_ptr<Selection> spare(m_selection->clone());
    if (!spare || !m_selection->crop(rect))
        return false;
    m_selection->recomputeBounds();
    if (!m_background->crop(rect)) {
        delete m_selection;
        m_selection = spare.release();
        return false;
    }
    for (int i = 1; i < layerCount(); ++i)
        m_layers[i]->setPosition(m_layers[i]->position() - corner, true);
    return true;
}

bool Picture::resizeCanvasNoUndo(const GSize& size, int anchor, const GColor& colour)
{
    const GSize old = this->size();
    GPoint offset(0, 0);
    if (anchor >= 0 && anchor <= 8) {
        const int column = anchor / 3, row = anchor % 3;
        offset.x = column == 0 ? 0 : column == 1 ? (size.width - old.width) / 2 : size.width - old.width;
        offset.y = row == 0 ? 0 : row == 1 ? (size.height - old.height) / 2 : size.height - old.height;
    }
    std::unique_ptr<Selection> spare(m_selection->clone());
    if (!spare || !m_selection->resizeCanvas(size, anchor, 0))
        return false;
    m_selection->recomputeBounds();
    if (!m_background->resizeCanvas(size, anchor, colour)) {
        delete m_selection;
        m_selection = spare.release();
        return false;
    }
    for (int i = 1; i < layerCount(); ++i)
        m_layers[i]->setPosition(m_layers[i]->position() + offset, true);
    return true;
}

bool Picture::scale(const GSize& size, int interpolation)
{
    const GSize old = this->size();
    if (size == old)
        return true;
    const double fx = double(size.width) / old.width, fy = double(size.height) / old.height;
    // The selection is scaled into a copy that replaces it only when the
    // background scaled too, so that a failure leaves both as they were.
    ProgressListener progress;
    progress.setRange(0, 50);
    std::unique_ptr<Selection> scaled(m_selection->clone());
    if (!scaled || !scaled->scale(size, interpolation, &progress))
        return false;
    progress.setRange(50, 100);
    if (!m_background->resample(size, interpolation, &progress) || m_background->size() != size)
        return false;
    scaled->recomputeBounds();
    delete m_selection;
    m_selection = scaled.release();
    progress.setRange(0, 100);
    for (int i = 1; i < layerCount(); ++i) {
        Layer& layer = *m_layers[i];
        const GSize s(std::max(1, int(std::trunc(layer.width() * fx))), std::max(1, int(std::trunc(layer.height() * fy))));
        const GPoint p(int(std::trunc(layer.position().x * fx)), int(std::trunc(layer.position().y * fy)));
        layer.resample(s, interpolation, &progress);
        layer.setPosition(p, true);
    }
    return true;
}

bool Picture::rotateNoUndo(bool crop, uint8_t interpolation, double angle)
{
    if (angle == 0.0)
        return true;
    if (!std::isfinite(angle))
        return false;
    const GSize old = size();
    // The selection turns with the background in one go: a failure leaves
    // both as they were.
    if (!m_background->rotate(crop, interpolation, angle, GColor(0, 0, 0, 255), m_selection))
        return false;
    m_selection->recomputeBounds();
    // The old centre lands on the centre of the background's real new size
    // (exclusive widths, halved in floating point): the objects' quads turn
    // about the one and move to the other exactly, so the only rounding is
    // the bounding rectangle the layer is placed at.
    const GSize now = size();
    const P2D from(old.width / 2.0, old.height / 2.0);
    const P2D to(now.width / 2.0, now.height / 2.0);
    for (int i = 1; i < layerCount(); ++i) {
        Layer& layer = *m_layers[i];
        Deformation d = layer.deformation();
        d.rotate(angle, from);
        d.translate(P2D(to.x - from.x, to.y - from.y));
        if (!layer.applyDeformation(d, false))
            continue;
        placeAtDeformation(layer);
    }
    return true;
}

// A quarter or half turn of the whole picture: the selection first (a turn
// that fails leaves a map as it was), then the background, the selection
// turned back when that fails; the objects only when both turned.
bool Picture::turnNoUndo(int quarters)
{
    const GSize old = size();
    auto turnSelection = [this](int q) {
        return q == 1 ? m_selection->rotateClockwise() : q == -1 ? m_selection->rotate90() : m_selection->rotate180();
    };
    if (!turnSelection(quarters))
        return false;
    m_selection->recomputeBounds();
    const bool ok = quarters == 1 ? m_background->rotateRight()
                    : quarters == -1 ? m_background->rotateLeft()
                                     : m_background->rotate180();
    if (!ok) {
        turnSelection(-quarters == -2 ? 2 : -quarters);
        m_selection->recomputeBounds();
        return false;
    }
    const double angle = quarters * M_PI / 2;
    const P2D centre(old.width / 2.0, old.height / 2.0);
    for (int i = 1; i < layerCount(); ++i) {
        Layer& layer = *m_layers[i];
        Deformation d = layer.deformation();
        d.rotate(angle, centre);
        if (quarters != 2)
            d.translate(P2D((old.height - old.width) / 2.0, (old.width - old.height) / 2.0));
        if (!(quarters == 1 ? layer.rotateRight() : quarters == -1 ? layer.rotateLeft() : layer.rotate180()))
            continue;
        layer.setDeformation(d);
        placeAtDeformation(layer);
    }
    return true;
}

bool Picture::rotateLeftNoUndo()
{
    return turnNoUndo(-1);
}

bool Picture::rotateRightNoUndo()
{
    return turnNoUndo(1);
}

bool Picture::rotate180NoUndo()
{
    return turnNoUndo(2);
}

bool Picture::flipNoUndo(bool vertical)
{
    const GSize old = size();
    if (!(vertical ? m_selection->flipVertical() : m_selection->flipHorizontal()))
        return false;
    m_selection->recomputeBounds();
    if (!(vertical ? m_background->flipVertical() : m_background->flipHorizontal())) {
        vertical ? m_selection->flipVertical() : m_selection->flipHorizontal();
        m_selection->recomputeBounds();
        return false;
    }
    for (int i = 1; i < layerCount(); ++i) {
        Layer& layer = *m_layers[i];
        const ClipRect r = layer.rect();
        Deformation d = layer.deformation();
        if (vertical) {
            d.mirrorVertically();
            d.translate(P2D(0, double(old.height) - (double(r.top) + r.bottom)));
        } else {
            d.mirrorHorizontally();
            d.translate(P2D(double(old.width) - (double(r.left) + r.right), 0));
        }
        if (!(vertical ? layer.flipVertical() : layer.flipHorizontal()))
            continue;
        layer.setDeformation(d);
        placeAtDeformation(layer);
    }
    return true;
}

bool Picture::flipHorizontallyNoUndo()
{
    return flipNoUndo(false);
}

bool Picture::flipVerticallyNoUndo()
{
    return flipNoUndo(true);
}

bool Picture::clearSelectionNoUndo()
{
    return PicOpClearSelection(this).doOp();
}

bool Picture::selectRectangleNoUndo(int mode, const ClipRect& rect, int feather)
{
    return PicOpSelectionRectangle(this, uint8_t(mode), rect, feather).doOp();
}

bool Picture::moveLayerNoUndo(int index, bool flag, const GPoint& position)
{
    const Layer* object = objectLayer(index);
    return object && PicOpMoveObject(this, index, flag ? 1 : 0, object->position(), position).doOp();
}

bool Picture::deformLayerNoUndo(int index, const Deformation& oldDef, const Deformation& newDef)
{
    return PicOpObjectDeformation(this, index, 1, oldDef, newDef).doOp();
}

bool Picture::paintLine(const GPoint& from, const GPoint& to, ::Brush* brush, uint8_t kind, int /*value*/)
{
    Layer* target = activeLayerOrBackground();
    if (isEffectSessionOpen() && !target->paintMode() && kind != 2 && kind != 3)
        return false;
    if (!brush)
        return false;
    const bool startsStroke = brush->hasNoLastPoint();
    if (!PicOpDrawLine(this, indexOf(target), from, to, brush, kind).doOp())
        return false;
    if (m_brushStroke.empty())
        m_brushStroke.append(BrushStrokePoint(from, true));
    m_brushStroke.append(BrushStrokePoint(to, startsStroke));
    return true;
}

bool Picture::setLayerDeformationNoUndo(int index, const Deformation& deformation, uint8_t quality)
{
    Layer* layer = objectLayer(index);
    return layer && layer->applyDeformation(deformation, quality == 0);
}

bool Picture::selectionFromLayerNoUndo(int index)
{
    Layer* layer = objectLayer(index);
    if (!layer)
        return false;
    m_selection->clear();
    m_selection->copyFromArgbLane(*layer->image()->channel(3), ClipRect(layer->size()), layer->position());
    m_selection->recomputeBounds();
    return true;
}

bool Picture::fillThroughMask(int index, const PixChannel* mask, MixOp mixOp, int32_t transparency)
{
    EffectSrv* service = effectSrv();
    Effect* effect = service ? service->createEffect(kFxPaintId, -1) : nullptr;
    if (!effect)
        return false;
    Layer* target = layer(index);
    if (!target) {
        delete effect;
        return false;
    }
    if (!target->attachEffect(effect, 0))
        return false;
    // The temporary effect's mix and transparency are not the layer's
    // settings: they go back once it is detached, so that an undo of the
    // pixels leaves nothing of the fill behind.
    const MixOp oldMixOp = target->effectMixOp();
    const int32_t oldTransparency = target->effectTransparency();
    target->setEffectMixOp(mixOp);
    target->setEffectTransparency(transparency);
    target->applyEffect(ClipRect(target->size()), mask);
    target->detachEffect(true, false, true);
    target->setEffectMixOp(oldMixOp);
    target->setEffectTransparency(oldTransparency);
    return true;
}

bool Picture::floodFillNoUndo(bool enabled, int index, const GPoint& point, const WandTolerance& params, MixOp mixOp,
                              int32_t transparency)
{
    if (!enabled)
        return false;
    if (index == 0) {
        if (!m_selection->isEmpty()) {
            if (!m_selection->bounds().contains(point) || m_selection->valueAt(point) == 0)
                return true;
            return fillThroughMask(0, m_selection, mixOp, transparency);
        }
        if (!m_selection->selectByColor(*m_background->image(), 0, point, params))
            return false;
        const bool ok = fillThroughMask(0, m_selection, mixOp, transparency);
        m_selection->clear();
        return ok;
    }
    Layer* target = objectLayer(index);
    if (!target)
        return false;
    try {
        Selection region(target->size());
        if (!region.selectByColor(*target->image(), 0, point, params))
            return false;
        return fillThroughMask(index, &region, mixOp, transparency);
    } catch (const GExNoMemory&) {
        return false;
    }
}

Object* Picture::copySelectionToObject()
{
    if (m_selection->isEmpty())
        return nullptr;
    const ClipRect r = m_selection->bounds();
    try {
        std::unique_ptr<Object> object(new Object(GPoint(r.left, r.top), r.size(), this));
        PixMapARGB32& image = *object->image();
        image.blit(*m_background->image(), r, GPoint(0, 0));
        image.channel(3)->copyFromChannel(*m_selection, r, GPoint(0, 0));
        return object.release();
    } catch (const GExNoMemory&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

Object* Picture::copyLayerToObject(int index)
{
    try {
        if (index == 0) {
            std::unique_ptr<Object> object(new Object(GPoint(0, 0), size(), this));
            object->image()->copyFrom(*m_background->image());
            return object.release();
        }
        Layer* source = objectLayer(index);
        if (!source)
            return nullptr;
        std::unique_ptr<Object> object(new Object(*source));
        // Visible before it belongs to the picture: the copy marks nothing.
        object->setVisible(true);
        object->setPicture(this);
        // Ten pixels towards the picture's centre on each axis.
        const GPoint p = source->position();
        object->setPosition(GPoint(p.x > width() / 2 ? p.x - 10 : p.x + 10, p.y > height() / 2 ? p.y - 10 : p.y + 10),
                            true);
        return object.release();
    } catch (const GExNoMemory&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

Object* Picture::createShadowLayer(const Layer* layer, int distance, int angle, int32_t transparency, uint32_t colour,
                                   int softness)
{
    if (!layer)
        return nullptr;
    try {
        std::unique_ptr<Object> shadow(new Object(*layer));
        shadow->setName(layer->name() + " (" + LoadRStr(kShadowNameId) + ")");
        // The colour opaque where the layer is, with the layer's alpha.
        const PixMapARGB32& from = *layer->image();
        PixMapARGB32& to = *shadow->image();
        const int64_t n = int64_t(to.width()) * to.height();
        for (int64_t i = 0; i < n; ++i)
            to.argb()[i] = (from.argb()[i] & 0xFF000000u) | (colour & 0x00FFFFFFu);
        shadow->setMixOp(mixop::Normal);
        shadow->setTransparency(transparency);
        if (!shadow->extendEdges(softness))
            return nullptr;
        const int edge = Object::edgeWidth(softness);
        const double a = angle * M_PI / 180;
        const int dx = int(std::trunc(distance * std::sin(a))) - edge;
        const int dy = -int(std::trunc(distance * std::cos(a))) - edge;
        shadow->setVisible(true);
        shadow->setPicture(layer->picture());
        shadow->setPosition(layer->position() + GPoint(dx, dy), true);
        return shadow.release();
    } catch (const GExNoMemory&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace GH
