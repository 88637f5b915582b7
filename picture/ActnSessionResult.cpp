/*
 * Turns the outcome of a modal session into actions that swap saved and current state. The picture
 * already holds the result, so the first record comes from elsewhere: the session's own stream,
 * the layer's unaltered copy or the selection record from the start. Later swaps save the current
 * state with writeBackup() and bring back the other with restoreBackup(), so within a class both
 * writers and the reader must agree on order and size.
 */
#include "ActnSessionResult.h"

#include <memory>

#include "Effect.h"
#include "GFileStream.h"
#include "GResString.h"
#include "Layer.h"
#include "PicOp.h"
#include "Picture.h"
#include "Selection.h"
#include "Session.h"

namespace GH {

namespace {

constexpr int kEffectNameId = 49420;  // "Effekt"

LayersChanges pixelsChangedIn(int32_t layerIndex, const ClipRect& rect)
{
    LayersChanges changes;
    LayerChanges& entry = changes[layerIndex];
    entry.rect = rect;
    entry.pixelsChanged = true;
    return changes;
}

}  // namespace

// ActnModalSessionResult

OperationTargetRects ActnModalSessionResult::operationTargetRects() const
{
    OperationTargetRects rects;
    rects[kTargetPicture] = ClipRect();
    return rects;
}

GTmpFileStream* ActnModalSessionResult::preparedBackup()
{
    // The member is cleared as the stream is handed over, so a second call yields null and the
    // stream never gets two owners.
    GTmpFileStream* stream = m_sessionBackup;
    m_sessionBackup = nullptr;
    return stream;
}

bool ActnModalSessionResult::writeBackup(GStream* stream)
{
    return m_picture->write(*stream);
}

bool ActnModalSessionResult::restoreBackup(GStream* stream)
{
    return m_picture->read(*stream);
}

// ActnPaintModalSessionResult

OperationTargetRects ActnPaintModalSessionResult::operationTargetRects() const
{
    OperationTargetRects rects;
    rects[kTargetLayer] = m_rect;
    return rects;
}

LayersChanges ActnPaintModalSessionResult::layersChanges() const
{
    return pixelsChangedIn(m_layerIndex, m_rect);
}

bool ActnPaintModalSessionResult::writeInitialBackup(GStream* stream)
{
    // Image 1 is the unaltered copy, while writeBackup() passes 0 for the current pixels. With 0
    // here the first undo would put back what is already there.
    return m_picture->writeLayerRect(*stream, m_layerIndex, m_rect, false, 1);
}

bool ActnPaintModalSessionResult::writeBackup(GStream* stream)
{
    return m_picture->writeLayerRect(*stream, m_layerIndex, m_rect, false, 0);
}

bool ActnPaintModalSessionResult::restoreBackup(GStream* stream)
{
    // The rectangle is not passed through the stream by this class, so m_rect must stay the one
    // the rows were written for.
    return m_picture->readLayerRect(*stream, m_layerIndex, m_rect, false);
}

// ActnEffectModalSessionResult

ActnEffectModalSessionResult::ActnEffectModalSessionResult(Picture* picture, int32_t layerIndex,
                                                           const ModalSession& session, GStream* selectionAtStart)
    : BackupPictureAction(picture), m_layerIndex(layerIndex), m_selectionAtStart(selectionAtStart)
{
    const Layer* layer = picture->layer(layerIndex);
    const Effect* effect = layer ? layer->effect() : nullptr;
    // An effect named X gives "X(Effekt)"; without a layer or effect only "(Effekt)" remains.
    m_name = (effect ? effect->name() : GString()) + "(" + LoadRStrG(kEffectNameId) + ")";
    m_selectionRect = ModalSession::selectionChangeRect(session.undoList());
    // The order of the cases matters: paint mode wins even at index 0, and a missing layer falls
    // through to the selection or the background. Layer 2 without paint mode gives its own
    // rectangle.
    if (layer && layer->paintMode())
        m_layerRect = ModalSession::layerChangeRect(session.undoList());
    else if (layer && layerIndex != 0)
        m_layerRect = layer->rect();
    else if (!picture->selection()->bounds().isEmpty())
        m_layerRect = picture->selection()->bounds();
    else
        m_layerRect = picture->backgroundRect();
}

OperationTargetRects ActnEffectModalSessionResult::operationTargetRects() const
{
    OperationTargetRects rects;
    rects[kTargetPicture] = m_layerRect.united(m_selectionRect);
    return rects;
}

LayersChanges ActnEffectModalSessionResult::layersChanges() const
{
    return pixelsChangedIn(m_layerIndex, m_layerRect);
}

bool ActnEffectModalSessionResult::writeHeadAndLayer(GStream& stream, int image) const
{
    // Both rectangles go out even when empty, 32 bytes together, because restoreBackup() learns
    // from them which parts follow. A 10 by 5 layer rectangle then adds 200 bytes of rows.
    if (!m_layerRect.writeBE(stream) || !m_selectionRect.writeBE(stream))
        return false;
    return m_layerRect.isEmpty() || m_picture->writeLayerRect(stream, m_layerIndex, m_layerRect, false, image);
}

bool ActnEffectModalSessionResult::writeInitialBackup(GStream* stream)
{
    if (!writeHeadAndLayer(*stream, 1))
        return false;
    // Without a selection change the start record is not needed, so a null m_selectionAtStart is a
    // failure only past this point.
    if (m_selectionRect.isEmpty())
        return true;
    if (!m_selectionAtStart || !m_selectionAtStart->seek(0, GStream::OriginBegin))
        return false;
    bool ok = false;
    // The old selection is rebuilt as a temporary object, leaving the picture's own selection
    // alone; ok must be tested before the object is used.
    const auto atStart = std::make_unique<Selection>(*m_selectionAtStart, ok);
    return ok && atStart->bounds().writeBE(*stream) && atStart->writeRect(*stream, m_selectionRect);
}

bool ActnEffectModalSessionResult::writeBackup(GStream* stream)
{
    if (!writeHeadAndLayer(*stream, 0))
        return false;
    return m_selectionRect.isEmpty() || m_picture->writeSelectionRect(*stream, m_selectionRect, false);
}

bool ActnEffectModalSessionResult::restoreBackup(GStream* stream)
{
    // The rectangles read replace the members, and their emptiness decides which of the reads
    // below take place, in the writers' order.
    if (!m_layerRect.readBE(*stream) || !m_selectionRect.readBE(*stream))
        return false;
    if (!m_layerRect.isEmpty() && !m_picture->readLayerRect(*stream, m_layerIndex, m_layerRect, false))
        return false;
    return m_selectionRect.isEmpty() || m_picture->readSelectionRect(*stream, m_selectionRect);
}

}  // namespace GH
