// The selection operations: each forwards to the selection's own shape or
// mask function.

#include "PicOpSelection.h"

#include <algorithm>

#include "BrushStroke.h"
#include "Picture.h"
#include "PictureInterfaces.h"
#include "Selection.h"

namespace {
// One loader serves the whole process, not one picture. It is null until one is installed, and
// PicOpLoadSelection answers false until then.
SelectionLoader* g_selectionLoader = nullptr;
}  // namespace

// Hands back the previous loader so the caller can put it back later; neither loader is deleted
// here.
SelectionLoader* setSelectionLoader(SelectionLoader* loader)
{
    SelectionLoader* old = g_selectionLoader;
    g_selectionLoader = loader;
    return old;
}

SelectionLoader* selectionLoader()
{
    return g_selectionLoader;
}

namespace GH {

ClipRect WholeSelectionPicOp::selectionRect() const
{
    return m_picture->backgroundRect();
}

bool PicOpAllSelection::apply()
{
    return m_picture->selection()->selectAll();
}

bool PicOpClearSelection::apply()
{
    return m_picture->selection()->clear();
}

bool PicOpInvertSelection::apply()
{
    return m_picture->selection()->invert();
}

bool PicOpVignetteSelection::apply()
{
    return m_picture->selection()->blur(m_radius, true);
}

bool PicOpGrowSelection::apply()
{
    return m_picture->selection()->grow(m_amount);
}

bool PicOpLoadSelection::apply()
{
    SelectionLoader* loader = selectionLoader();
    return loader && loader->loadSelection(m_fileName, m_picture);
}

ClipRect PicOpSelectionRectangle::selectionRect() const
{
    const ClipRect whole = m_picture->backgroundRect();
    if (m_mode == 0)
        return whole;
    // The sum is made in 64 bits because a feather near the top of int32_t would overflow on the +
    // 2; it is then capped at 1 << 30 to fit an int again. A feather of 5 gives 7, so a side at 10
    // moves out to 3.
    const int64_t grow = int64_t(m_feather) + 2;
    return m_rect.inflated(int(std::min<int64_t>(grow, 1 << 30))).intersected(whole);
}

bool PicOpSelectionRectangle::apply()
{
    return m_picture->selection()->selectRectangle(m_mode, m_rect, m_feather);
}

// Only the shape differs: the backup rectangle is inherited, so the ellipse's bounding rectangle
// decides what is saved.
bool PicOpSelectionEllipse::apply()
{
    return m_picture->selection()->selectEllipse(m_mode, m_rect, m_feather);
}

bool PicOpSelectionPolygon::apply()
{
    // A null polygon fails before the selection is touched. Only the pointer is kept, so the
    // polygon must outlive every run of the operation.
    return m_polygon && m_picture->selection()->selectPolygon(m_mode, *m_polygon);
}

bool PicOpSelectionFloodFill::apply()
{
    // Colours come from layer 0 alone; objects lying above it do not influence the region.
    return m_picture->selection()->selectByColor(*m_picture->layer(0)->image(), m_mode, m_seed, m_params);
}

bool PicOpSelectionFromLayer::apply()
{
    return m_picture->selectionFromLayerNoUndo(m_layerIndex);
}

PicOpPaintSelection::PicOpPaintSelection(Picture* picture, const BrushStroke* path, ::Brush* brush)
    : BackupSelectionPicOp(picture)
{
    // Path and brush are used only here and not stored, so both may go away after construction.
    if (path && brush)
        m_rect = path->bounds(brush, nullptr).intersected(picture->backgroundRect());
}

bool PicOpPaintSelection::writeBackup(GStream& stream)
{
    // Only the first backup depends on the snapshot; once it has been taken, a dropped snapshot no
    // longer blocks a backup.
    if (!m_firstBackupTaken && !m_picture->selection(true))
        return false;
    return BackupSelectionPicOp::writeBackup(stream);
}

bool PicOpPaintSelection::apply()
{
    // The selection keeps its bounds exact: what the strokes painted inside
    // the rectangle is taken into them.
    m_picture->selection()->recomputeBounds();
    return true;
}

}  // namespace GH
