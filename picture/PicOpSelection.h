#pragma once
// The operations on the picture's selection. All back up the selection's
// bounds and the bytes of their rectangle (picture coordinates); running
// them never marks the picture dirty.

#include <cstdint>

#include "GFileName.h"
#include "MagicWand.h"
#include "PicOp.h"

class BrushStroke;

class Brush;

namespace GH {


// The operations whose rectangle is the whole background.
class WholeSelectionPicOp : public BackupSelectionPicOp {
public:
    explicit WholeSelectionPicOp(Picture* picture) : BackupSelectionPicOp(picture) {}
    ClipRect selectionRect() const override;
};

class PicOpAllSelection : public WholeSelectionPicOp {
public:
    using WholeSelectionPicOp::WholeSelectionPicOp;

protected:
    bool apply() override;
};

class PicOpClearSelection : public WholeSelectionPicOp {
public:
    using WholeSelectionPicOp::WholeSelectionPicOp;

protected:
    bool apply() override;
};

class PicOpInvertSelection : public WholeSelectionPicOp {
public:
    using WholeSelectionPicOp::WholeSelectionPicOp;

protected:
    bool apply() override;
};

// Softens the selection by the radius, with progress.
class PicOpVignetteSelection : public WholeSelectionPicOp {
public:
    PicOpVignetteSelection(Picture* picture, int32_t radius) : WholeSelectionPicOp(picture), m_radius(radius) {}

protected:
    bool apply() override;

private:
    int32_t m_radius;
};

// A negative amount shrinks.
class PicOpGrowSelection : public WholeSelectionPicOp {
public:
    PicOpGrowSelection(Picture* picture, int32_t amount) : WholeSelectionPicOp(picture), m_amount(amount) {}

protected:
    bool apply() override;

private:
    int32_t m_amount;
};

// Through the installed selection loader (the mask file reader).
class PicOpLoadSelection : public WholeSelectionPicOp {
public:
    PicOpLoadSelection(Picture* picture, const GFileName& fileName) : WholeSelectionPicOp(picture), m_fileName(fileName)
    {
    }

protected:
    bool apply() override;

private:
    GFileName m_fileName;
};

// Mode 0 replace, 1 add, 2 subtract. Replace backs up the whole background;
// add and subtract only the rectangle grown by feather + 2 on every side,
// inside the background.
class PicOpSelectionRectangle : public BackupSelectionPicOp {
public:
    PicOpSelectionRectangle(Picture* picture, uint8_t mode, const ClipRect& rect, int32_t feather)
        : BackupSelectionPicOp(picture), m_mode(mode), m_rect(rect), m_feather(feather)
    {
    }
    ClipRect selectionRect() const override;

protected:
    bool apply() override;

    uint8_t m_mode;
    ClipRect m_rect;
    int32_t m_feather;
};

class PicOpSelectionEllipse : public PicOpSelectionRectangle {
public:
    using PicOpSelectionRectangle::PicOpSelectionRectangle;

protected:
    bool apply() override;
};

// The polygon is the caller's; the shape appends a copy of its first point.
class PicOpSelectionPolygon : public WholeSelectionPicOp {
public:
    PicOpSelectionPolygon(Picture* picture, uint8_t mode, GPolygon* polygon)
        : WholeSelectionPicOp(picture), m_mode(mode), m_polygon(polygon)
    {
    }

protected:
    bool apply() override;

private:
    uint8_t m_mode;
    GPolygon* m_polygon;
};

// The magic wand over the background.
class PicOpSelectionFloodFill : public WholeSelectionPicOp {
public:
    PicOpSelectionFloodFill(Picture* picture, uint8_t mode, const GPoint& seed, const WandTolerance& params)
        : WholeSelectionPicOp(picture), m_mode(mode), m_seed(seed), m_params(params)
    {
    }

protected:
    bool apply() override;

private:
    uint8_t m_mode;
    GPoint m_seed;
    WandTolerance m_params;
};

class PicOpSelectionFromLayer : public WholeSelectionPicOp {
public:
    PicOpSelectionFromLayer(Picture* picture, int32_t layerIndex) : WholeSelectionPicOp(picture), m_layerIndex(layerIndex)
    {
    }

protected:
    bool apply() override;

private:
    int32_t m_layerIndex;
};

// The strokes were painted into the selection while the user painted; this
// records them. The rectangle (the path's bounds with the brush, inside the
// background) is computed once, at construction, so a brush changed later
// cannot move it between do and undo. The first backup comes from the
// picture's selection snapshot (the selection before the strokes); without
// one the backup is refused, since an undo would bring back the painted
// state.
class PicOpPaintSelection : public BackupSelectionPicOp {
public:
    PicOpPaintSelection(Picture* picture, const BrushStroke* path, ::Brush* brush);
    ClipRect selectionRect() const override { return m_rect; }
    bool backupFromSnapshot() const override { return true; }
    bool writeBackup(GStream& stream) override;

protected:
    bool apply() override;

private:
    ClipRect m_rect;
};

}  // namespace GH
