#pragma once
// The operations on the picture as a whole. Each stores its arguments and
// calls the picture's immediate edit; the edits that are not exactly
// reversible back up the whole picture, the quarter and half turns and the
// flips compute their reverse. Target: the background rectangle when asked,
// that is after the change.

#include <cstdint>

#include "GColor.h"
#include "MagicWand.h"
#include "MixOp.h"
#include "PicOp.h"

namespace GH {

class PicOpScalePicture : public BackupAllPicOp {
public:
    PicOpScalePicture(Picture* picture, const GSize& size, uint8_t interpolation)
        : BackupAllPicOp(picture), m_size(size), m_interpolation(interpolation)
    {
    }

protected:
    bool apply() override;

private:
    GSize m_size;
    uint8_t m_interpolation;
};

class PicOpResizePicture : public BackupAllPicOp {
public:
    PicOpResizePicture(Picture* picture, const GSize& size, uint8_t anchor, const GColor& colour)
        : BackupAllPicOp(picture), m_size(size), m_anchor(anchor), m_colour(colour)
    {
    }

protected:
    bool apply() override;

private:
    GSize m_size;
    uint8_t m_anchor;
    GColor m_colour;
};

class PicOpCropPicture : public BackupAllPicOp {
public:
    PicOpCropPicture(Picture* picture, const ClipRect& rect) : BackupAllPicOp(picture), m_rect(rect) {}

protected:
    bool apply() override;

private:
    ClipRect m_rect;
};

class PicOpRotatePicture : public BackupAllPicOp {
public:
    PicOpRotatePicture(Picture* picture, uint8_t crop, uint8_t interpolation, double angle)
        : BackupAllPicOp(picture), m_crop(crop), m_interpolation(interpolation), m_angle(angle)
    {
    }

protected:
    bool apply() override;

private:
    uint8_t m_crop;
    uint8_t m_interpolation;
    double m_angle;
};

// The paint bucket (Picture::floodFillNoUndo): backs up the whole picture
// although its size stays.
class PicOpFloodFill : public BackupAllPicOp {
public:
    PicOpFloodFill(Picture* picture, uint8_t enabled, int layerIndex, const GPoint& seed, const WandTolerance& params,
                   MixOp mixOp, int32_t transparency)
        : BackupAllPicOp(picture), m_enabled(enabled), m_layerIndex(layerIndex), m_seed(seed), m_params(params),
          m_mixOp(mixOp), m_transparency(transparency)
    {
    }
    bool changesSize() const override { return false; }

protected:
    bool apply() override;

private:
    uint8_t m_enabled;
    int32_t m_layerIndex;
    GPoint m_seed;
    WandTolerance m_params;
    MixOp m_mixOp;
    int32_t m_transparency;
};

// Direction 0 turns clockwise (its undo counter-clockwise), 1 the other way.
class PicOpRotatePicture90 : public CalcReversePicOp {
public:
    PicOpRotatePicture90(Picture* picture, uint8_t direction) : CalcReversePicOp(picture), m_direction(direction) {}
    OperationTarget targetKind() const override { return kTargetPicture; }
    ClipRect targetRect() const override;
    bool changesSize() const override { return true; }

protected:
    bool apply(bool reverse) override;

private:
    uint8_t m_direction;
};

class PicOpRotatePicture180 : public CalcReversePicOp {
public:
    explicit PicOpRotatePicture180(Picture* picture) : CalcReversePicOp(picture) {}
    OperationTarget targetKind() const override { return kTargetPicture; }
    ClipRect targetRect() const override;

protected:
    bool apply(bool reverse) override;
};

// Horizontal 1 mirrors left to right, 0 top to bottom; its own inverse.
class PicOpFlipPicture : public CalcReversePicOp {
public:
    PicOpFlipPicture(Picture* picture, uint8_t horizontal) : CalcReversePicOp(picture), m_horizontal(horizontal) {}
    OperationTarget targetKind() const override { return kTargetPicture; }
    ClipRect targetRect() const override;

protected:
    bool apply(bool reverse) override;

private:
    uint8_t m_horizontal;
};

}  // namespace GH
