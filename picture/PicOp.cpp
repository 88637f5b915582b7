// The bases of the picture operations and their two undo strategies.

#include "PicOp.h"

#include "Effect.h"
#include "GStream.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "Selection.h"

namespace GH {

// Hands the operation's result back unchanged, so a caller can return it directly. A repaint is
// requested only after success, and not for operations that target the selection.
bool PicOp::invalidateIf(bool applied) const
{
    if (applied && targetKind() != kTargetSelection)
        m_picture->invalidate(targetRect());
    return applied;
}

// layerRect() is relative to the layer; adding the layer's position turns it into picture
// coordinates. A missing layer gives a default ClipRect.
ClipRect CalcReverseLayerPicOp::targetRect() const
{
    const Layer* layer = m_picture->layer(m_layerIndex);
    return layer ? layerRect() + layer->position() : ClipRect();
}

ClipRect BackupAllPicOp::targetRect() const
{
    return m_picture->backgroundRect();
}

bool BackupAllPicOp::writeBackup(GStream& stream)
{
    return m_picture->writeSnapshot(stream);
}

bool BackupAllPicOp::restoreBackup(GStream& stream)
{
    return m_picture->restoreSnapshot(stream);
}

BackupLayerPicOp::BackupLayerPicOp(Picture* picture, int layerIndex) : BackupPicOp(picture), m_layerIndex(layerIndex)
{
    if (const Layer* layer = picture->layer(layerIndex))
        m_position = layer->position();
}

// The stream holds the size (only if the operation changes it), then image, effect image and paint
// mask, each only if backed up. restoreBackup reads without any tags, so both methods must keep
// the same order and conditions.
bool BackupLayerPicOp::writeBackup(GStream& stream)
{
    const Layer* layer = m_picture->layer(m_layerIndex);
    if (!layer)
        return false;
    ClipRect rect = layerRect();
    if (changesSize()) {
        if (!layer->size().writeBE(stream))
            return false;
        // A size change can touch every pixel, so the whole layer is saved instead of layerRect().
        rect = ClipRect(layer->size());
    }
    if (rect.isEmpty())
        return true;
    // Only the first backup reads the snapshot; later ones read the live layer. The flag is set
    // before writing, so a failed write uses up the first turn too.
    const bool fromSnapshot = backupFromSnapshot() && !m_firstBackupTaken;
    if (fromSnapshot)
        m_firstBackupTaken = 1;
    // Both image writers the alpha query chooses between move the same
    // bytes: one writer serves.
    if (backsUpImage()) {
        const PixMapARGB32* image = fromSnapshot ? layer->image(true) : layer->image();
        if (!image || !image->writeRect(stream, rect))
            return false;
    }
    if (backsUpEffectImage()) {
        const PixMapARGB32* effect = layer->effectImage(fromSnapshot);
        if (!effect || !effect->writeRect(stream, rect))
            return false;
    }
    if (backsUpPaintMask()) {
        const Selection* mask = layer->paintMask(fromSnapshot);
        if (!mask || !mask->writeRect(stream, rect))
            return false;
    }
    return true;
}

bool BackupLayerPicOp::restoreBackup(GStream& stream)
{
    Layer* layer = m_picture->layer(m_layerIndex);
    if (!layer)
        return false;
    ClipRect rect = layerRect();
    if (changesSize()) {
        GSize size;
        // The size is checked before the layer is resized. Dividing avoids overflow in width *
        // height * 4: with 4000 bytes left and width 100, 4000 / 4 / 100 = 10, so height 11 is
        // refused. A negative bytesLeft() skips this test.
        if (!size.readBE(stream) || size.width < 1 || size.height < 1 ||
            (stream.bytesLeft() >= 0 && backsUpImage() && stream.bytesLeft() / 4 / size.width < size.height) ||
            !layer->setSize(size))
            return false;
        rect = ClipRect(size);
    }
    if (rect.isEmpty())
        return true;
    if (backsUpImage() && !layer->image()->readRect(stream, rect))
        return false;
    if (backsUpEffectImage()) {
        PixMapARGB32* effect = layer->effectImage();
        if (!effect || !effect->readRect(stream, rect))
            return false;
    }
    if (backsUpPaintMask()) {
        Selection* mask = layer->paintMask();
        if (!mask || !mask->readRect(stream, rect))
            return false;
        // The bounds must follow the mask bytes just read.
        mask->recomputeBounds();
    }
    return true;
}

bool EffectSessionBackupLayerPicOp::backsUpEffectImage() const
{
    return m_inEffectSession && m_effectId == kFxPaintId;
}

ClipRect NoBackupLayerPicOp::targetRect() const
{
    const Layer* layer = m_picture->layer(m_layerIndex);
    return layer ? layerRect() + layer->position() : ClipRect();
}

bool BackupSelectionPicOp::writeBackup(GStream& stream)
{
    // Same first-time snapshot rule as in BackupLayerPicOp::writeBackup.
    const bool fromSnapshot = backupFromSnapshot() && !m_firstBackupTaken;
    if (fromSnapshot)
        m_firstBackupTaken = 1;
    return m_picture->writeSelectionRect(stream, selectionRect(), fromSnapshot);
}

bool BackupSelectionPicOp::restoreBackup(GStream& stream)
{
    return m_picture->readSelectionRect(stream, selectionRect());
}

}  // namespace GH
