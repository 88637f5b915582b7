#pragma once
// Picture operations: the smallest undoable changes of a picture, each on
// the picture as a whole, one layer or the selection. An operation is undone
// in one of two ways, chosen by the base it derives from:
//   - CalcReversePicOp: apply runs forwards or backwards from the stored
//     arguments; nothing is saved.
//   - BackupPicOp: the caller writes the target into a stream before doOp
//     and restores it to undo (see below); undoOp itself does nothing.
//
// The caller's protocol. When canCalcReverse: doOp, undoOp, doOp again to
// redo. Otherwise: writeBackup into stream A, doOp; to undo writeBackup into
// stream B and restoreBackup from A; to redo the same the other way round.
// Only the very first backup of a layer or selection operation may come from
// a snapshot: the first write sets the flag.
//
// doOp and undoOp answer apply's result and, only when it is true, add the
// target rectangle to the picture's dirty area, never for the selection.
//
// Layer backup (size-changing operations first write the layer's size as a
// big-endian size record and back up the whole layer): the image rows of the
// rectangle (4 bytes a pixel, B G R A), then the effect image's rows, then
// the paint mask's bytes, each only when its query says so; no header. An
// empty rectangle writes nothing and is a success. Selection backup: the
// selection's bounds (big-endian rectangle) and its bytes of the rectangle.
// Whole-picture backup: the picture snapshot.

#include <cstdint>

#include "GGeometry.h"

class GStream;

namespace GH {

class Picture;

// 0 the picture (background, size and all layers), 1 one layer, 2 the
// selection.
using OperationTarget = uint8_t;
constexpr OperationTarget kTargetPicture = 0;
constexpr OperationTarget kTargetLayer = 1;
constexpr OperationTarget kTargetSelection = 2;

class PicOp {
public:
    explicit PicOp(Picture* picture) : m_picture(picture) {}
    PicOp(const PicOp&) = delete;
    PicOp& operator=(const PicOp&) = delete;
    virtual ~PicOp() = default;

    virtual bool canCalcReverse() const = 0;
    virtual OperationTarget targetKind() const = 0;
    // The picture area that changes, in picture coordinates.
    virtual ClipRect targetRect() const = 0;
    virtual bool changesSize() const { return false; }
    virtual int layerIndex() const { return -1; }
    virtual bool backsUpImage() const { return false; }
    virtual bool backsUpAlpha() const { return false; }
    virtual bool backsUpEffectImage() const { return false; }
    virtual bool backsUpPaintMask() const { return false; }
    virtual bool doOp() = 0;
    virtual bool undoOp() = 0;
    virtual bool writeBackup(GStream& stream) = 0;
    virtual bool restoreBackup(GStream& stream) = 0;

    Picture* picture() const { return m_picture; }

protected:
    // apply's result; when true the target rectangle is marked dirty unless
    // the target is the selection.
    bool invalidateIf(bool applied) const;

    Picture* m_picture;
};

class CalcReversePicOp : public PicOp {
public:
    explicit CalcReversePicOp(Picture* picture) : PicOp(picture) {}
    bool canCalcReverse() const override { return true; }
    bool doOp() override { return invalidateIf(apply(false)); }
    bool undoOp() override { return invalidateIf(apply(true)); }
    bool writeBackup(GStream&) override { return false; }
    bool restoreBackup(GStream&) override { return false; }

protected:
    virtual bool apply(bool reverse) = 0;
};

// Target: the layer rectangle moved by the layer's current position.
class CalcReverseLayerPicOp : public CalcReversePicOp {
public:
    CalcReverseLayerPicOp(Picture* picture, int layerIndex) : CalcReversePicOp(picture), m_layerIndex(layerIndex) {}
    OperationTarget targetKind() const override { return kTargetLayer; }
    ClipRect targetRect() const override;
    int layerIndex() const override { return m_layerIndex; }
    // Layer coordinates.
    virtual ClipRect layerRect() const = 0;

protected:
    int32_t m_layerIndex;
};

class BackupPicOp : public PicOp {
public:
    explicit BackupPicOp(Picture* picture) : PicOp(picture) {}
    bool canCalcReverse() const override { return false; }
    bool doOp() override { return invalidateIf(apply()); }
    // A backed-up operation is undone by restoring its backup.
    bool undoOp() override { return false; }

protected:
    virtual bool apply() = 0;
};

// The picture snapshot: size, selection and every layer.
class BackupAllPicOp : public BackupPicOp {
public:
    explicit BackupAllPicOp(Picture* picture) : BackupPicOp(picture) {}
    OperationTarget targetKind() const override { return kTargetPicture; }
    // The background rectangle when asked, that is after the change.
    ClipRect targetRect() const override;
    bool changesSize() const override { return true; }
    bool writeBackup(GStream& stream) override;
    bool restoreBackup(GStream& stream) override;
};

// A rectangle of one layer; its position is taken at construction.
class BackupLayerPicOp : public BackupPicOp {
public:
    BackupLayerPicOp(Picture* picture, int layerIndex);
    OperationTarget targetKind() const override { return kTargetLayer; }
    ClipRect targetRect() const override { return layerRect() + m_position; }
    int layerIndex() const override { return m_layerIndex; }
    bool writeBackup(GStream& stream) override;
    bool restoreBackup(GStream& stream) override;
    virtual ClipRect layerRect() const = 0;
    // With true the first backup reads the snapshots: the unaltered copy
    // for the image, the stroke snapshots for effect image and paint mask.
    virtual bool backupFromSnapshot() const { return false; }

protected:
    int32_t m_layerIndex;
    uint8_t m_firstBackupTaken = 0;
    GPoint m_position;
};

// Outside an effect session the image is backed up; inside it the paint
// mask, and the effect image too for the paint effect.
class EffectSessionBackupLayerPicOp : public BackupLayerPicOp {
public:
    EffectSessionBackupLayerPicOp(Picture* picture, int layerIndex, uint8_t effectId, uint8_t inEffectSession)
        : BackupLayerPicOp(picture, layerIndex), m_effectId(effectId), m_inEffectSession(inEffectSession)
    {
    }
    bool backsUpImage() const override { return !m_inEffectSession; }
    bool backsUpAlpha() const override { return !m_inEffectSession; }
    bool backsUpEffectImage() const override;
    bool backsUpPaintMask() const override { return m_inEffectSession != 0; }

protected:
    uint8_t m_effectId;
    uint8_t m_inEffectSession;
};

// Run directly (inside a paint session, which backs up its whole result):
// no backup. Target: the layer rectangle moved by the current position.
class NoBackupLayerPicOp : public BackupPicOp {
public:
    NoBackupLayerPicOp(Picture* picture, int layerIndex) : BackupPicOp(picture), m_layerIndex(layerIndex) {}
    OperationTarget targetKind() const override { return kTargetLayer; }
    ClipRect targetRect() const override;
    int layerIndex() const override { return m_layerIndex; }
    bool writeBackup(GStream&) override { return false; }
    bool restoreBackup(GStream&) override { return false; }
    virtual ClipRect layerRect() const = 0;

protected:
    int32_t m_layerIndex;
};

class BackupSelectionPicOp : public BackupPicOp {
public:
    explicit BackupSelectionPicOp(Picture* picture) : BackupPicOp(picture) {}
    OperationTarget targetKind() const override { return kTargetSelection; }
    ClipRect targetRect() const override { return selectionRect(); }
    bool writeBackup(GStream& stream) override;
    bool restoreBackup(GStream& stream) override;
    // Picture coordinates.
    virtual ClipRect selectionRect() const = 0;
    virtual bool backupFromSnapshot() const { return false; }

protected:
    uint8_t m_firstBackupTaken = 0;
};

}  // namespace GH
