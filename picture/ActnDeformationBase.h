#pragma once
// Painting into a deformed layer's visible pixels bakes the deformation in:
// the base is dropped and the quad reset to the layer's rectangle. To undo
// that with the step, the step is wrapped in a compound whose first
// sub-action saves every painted layer's base and quad and bakes them.

#include "Action.h"

namespace GH {

// Saves, bakes and restores the deformation bases of the layers whose pixels
// the wrapped action changes. Its backup holds one record per such layer in
// ascending index order: a has-base byte, and when it is 1 the base's pixel
// map record and the Deformation record. It describes nothing.
class ActnBackupDeformationBase : public PictureAction {
public:
    ActnBackupDeformationBase(Picture* picture, PictureAction* wrapped)
        : PictureAction(picture), m_wrappedAction(wrapped)
    {
    }
    ~ActnBackupDeformationBase() override;
    GString name() const override { return GString(); }
    // Writes the records.
    bool prepare() override;
    // Bakes every flagged layer when not done; restores them when done. The
    // size concerned goes to the diagnostic console as "(W, H)".
    bool toggle() override;
    bool run(bool) override { return false; }
    OperationTargetRects operationTargetRects() const override { return OperationTargetRects(); }
    LayersChanges layersChanges() const override { return LayersChanges(); }
    bool changesPictureSize() const override { return false; }
    bool touchesPaintMask() const override { return false; }

    GTmpFileStream* backup() const { return m_backup; }

private:
    PictureAction* m_wrappedAction;  // not owned
    GTmpFileStream* m_backup = nullptr;
};

// Sub-action 0 the ActnBackupDeformationBase, sub-action 1 the wrapped action
// once addWrapped gave it; the wrapper owns the wrapped action from then on.
class ActnBackupDeformationBaseWrapper : public CompoundPictureAction {
public:
    ActnBackupDeformationBaseWrapper(Picture* picture, PictureAction* wrapped)
        : CompoundPictureAction(picture), m_wrappedAction(wrapped)
    {
    }
    GString name() const override;
    bool buildOps() override;
    bool addWrapped() { return addAction(m_wrappedAction); }

    PictureAction* wrappedAction() const { return m_wrappedAction; }

private:
    PictureAction* m_wrappedAction;
};

// For an action just executed (done): when it changes pixels of some layer,
// wraps it (prepare, toggle, addWrapped) and puts the wrapper in its place.
// False when wrapping failed: the action is then unchanged and not owned by
// anything new.
bool wrapDeformationBaseBackup(Picture* picture, PictureAction*& action);

}  // namespace GH
