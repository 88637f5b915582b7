// The whole-picture operations: thin calls of the picture's immediate edits.

#include "PicOpPicture.h"

#include "Picture.h"

namespace GH {

bool PicOpScalePicture::apply()
{
    return m_picture->scale(m_size, m_interpolation);
}

bool PicOpResizePicture::apply()
{
    return m_picture->resizeCanvasNoUndo(m_size, m_anchor, m_colour);
}

bool PicOpCropPicture::apply()
{
    return m_picture->cropNoUndo(m_rect);
}

bool PicOpRotatePicture::apply()
{
    return m_picture->rotateNoUndo(m_crop != 0, m_interpolation, m_angle);
}

bool PicOpFloodFill::apply()
{
    return m_picture->floodFillNoUndo(m_enabled != 0, m_layerIndex, m_seed, m_params, m_mixOp, m_transparency);
}

ClipRect PicOpRotatePicture90::targetRect() const
{
    // Asked by doOp after the turn, so a picture of 400 by 300 marks 300 by 400 as dirty.
    return m_picture->backgroundRect();
}

bool PicOpRotatePicture90::apply(bool reverse)
{
    // Equality picks the right turn. Direction 0 compares 0 with 0 going forwards, so right, and 1
    // with 0 in reverse, so left; direction 1 gives left, then right.
    return (reverse ? 1 : 0) == m_direction ? m_picture->rotateRightNoUndo() : m_picture->rotateLeftNoUndo();
}

ClipRect PicOpRotatePicture180::targetRect() const
{
    return m_picture->backgroundRect();
}

bool PicOpRotatePicture180::apply(bool)
{
    // The flag is ignored because two half turns make a full one.
    return m_picture->rotate180NoUndo();
}

ClipRect PicOpFlipPicture::targetRect() const
{
    return m_picture->backgroundRect();
}

bool PicOpFlipPicture::apply(bool)
{
    // Any value other than 1 flips vertically. Repeating the same flip restores the picture, so
    // undo needs no case of its own.
    return m_horizontal == 1 ? m_picture->flipHorizontallyNoUndo() : m_picture->flipVerticallyNoUndo();
}

}  // namespace GH
