#pragma once
// Actions: the undoable changes of a picture. Undo and redo are one and the
// same call, toggle, which flips an action between not done (0) and done (1).
// An operation that computes its reverse runs forwards or backwards; one that
// cannot is undone and redone by swapping its target's current state with a
// backup held in a temporary file.
//
// Every temporary stream of an action comes from newActionBackupStream, so a
// test or a tool can hand out streams that fail part-way.

#include <cstdint>
#include <map>

#include "GContainers.h"
#include "GGeometry.h"
#include "GString.h"
#include "PicOp.h"

class GStream;
class GTmpFileStream;

namespace GH {

class Picture;

// Besides the operation targets: an area whose overlays (object outlines,
// the deformation frame) are to be redrawn while no pixel changed.
constexpr OperationTarget kTargetOverlay = 3;

// The merge of a rectangle into an entry: an empty entry is replaced,
// otherwise both are united (an empty operand yields the other).
void mergeRect(ClipRect& into, const ClipRect& rect);

// What kinds of target a step changed and where, one rectangle a kind.
class OperationTargetRects : public std::map<OperationTarget, ClipRect> {
public:
    // Merges every entry of the other map into this one.
    void merge(const OperationTargetRects& other);
};

struct LayerChanges {
    ClipRect rect;
    bool pixelsChanged = false;
};

// Layer list index (0 the background; -1 a change of no layer) to what changed.
class LayersChanges : public std::map<int32_t, LayerChanges> {
public:
    // A present index gets the rectangle merged and pixelsChanged when either
    // has it; an absent one the entry as it stands.
    void merge(const LayersChanges& other);
    bool anyPixelsChanged() const;
};

class Action {
public:
    Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;
    virtual ~Action() = default;
    // The name on the undo and redo menu items.
    virtual GString name() const = 0;
    virtual bool reservedQuery() const = 0;
    // Builds what the action needs, once, before its first toggle.
    virtual bool prepare() = 0;
    // Does the action when not done, undoes it when done; flips the state on
    // success and leaves it on failure.
    virtual bool toggle() = 0;
    // Runs the change once without a backup.
    virtual bool run(bool reverse) = 0;

    uint8_t state() const { return m_state; }

protected:
    uint8_t m_state = 0;
};

class PictureAction : public Action {
public:
    explicit PictureAction(Picture* picture) : m_picture(picture) {}
    bool reservedQuery() const override { return false; }
    virtual OperationTargetRects operationTargetRects() const = 0;
    virtual LayersChanges layersChanges() const = 0;
    // The picture's size changed: the views rebuild instead of repainting.
    virtual bool changesPictureSize() const = 0;
    virtual bool touchesPaintMask() const = 0;
    // What the undo size counter adds: nothing for every action.
    virtual int32_t backupSize() const { return 0; }

    Picture* picture() const { return m_picture; }

protected:
    Picture* m_picture;
};

using PictureActionVector = GVector<PictureAction*>;

// One picture operation with the temporary file of its backup. Made by
// CompoundPictureAction::addOp only, which refuses a null operation.
class PicOpAction : public PictureAction {
public:
    explicit PicOpAction(PicOp* op);
    ~PicOpAction() override;
    GString name() const override { return "PicOpAction"; }
    bool prepare() override { return true; }
    // A computed reverse runs doOp or undoOp. Otherwise the first toggle
    // writes the backup and runs doOp; every later one writes the current
    // state into a new file and restores from the old one, and only when
    // both succeed does the new file replace the old. A failed restore is
    // taken back from the new file, so a failed toggle leaves the target,
    // the state and the backup file as they were.
    bool toggle() override;
    bool run(bool reverse) override;
    OperationTargetRects operationTargetRects() const override;
    LayersChanges layersChanges() const override;
    bool changesPictureSize() const override;
    bool touchesPaintMask() const override;

    PicOp* op() const { return m_op; }
    GTmpFileStream* backup() const { return m_backup; }

private:
    PicOp* m_op;
    GTmpFileStream* m_backup = nullptr;
};

// Sub-actions done, undone and redone as one, rolled back when one fails.
class CompoundPictureAction : public PictureAction {
public:
    explicit CompoundPictureAction(Picture* picture) : PictureAction(picture) {}
    ~CompoundPictureAction() override;
    // Builds the sub-actions once and prepares every one, also after one
    // failed; on failure none are kept.
    bool prepare() override;
    bool toggle() override;
    // No roll-back: the sub-actions before a failing one stay run.
    bool run(bool reverse) override;
    // Asked of the sub-actions whether or not the compound is built.
    OperationTargetRects operationTargetRects() const override;
    LayersChanges layersChanges() const override;
    // False while not built.
    bool changesPictureSize() const override;
    bool touchesPaintMask() const override;
    // Creates the sub-actions through addAction and addOp.
    virtual bool buildOps() = 0;

    // Appends the action (owned from now on); false for none.
    bool addAction(PictureAction* action);
    // Wraps the operation in a PicOpAction and appends it; false for none.
    bool addOp(PicOp* op);

    bool built() const { return m_built; }
    const PictureActionVector& subActions() const { return m_subActions; }

private:
    void deleteSubActions();

    PictureActionVector m_subActions;
    bool m_built = false;
};

// A compound bound to one layer, whose index its operations are given.
class LayerAction : public CompoundPictureAction {
public:
    LayerAction(Picture* picture, int32_t layerIndex) : CompoundPictureAction(picture), m_layerIndex(layerIndex) {}
    int32_t layerIndex() const { return m_layerIndex; }

protected:
    int32_t m_layerIndex;
};

// An action made after its change happened: prepare saves the state before
// the change and leaves the action done; every toggle swaps the current state
// with the saved one through a new temporary file (with the same care as
// PicOpAction's later toggles).
class BackupPictureAction : public PictureAction {
public:
    explicit BackupPictureAction(Picture* picture) : PictureAction(picture) {}
    ~BackupPictureAction() override;
    bool prepare() override;
    bool toggle() override;
    bool run(bool) override { return false; }
    // A stream that already holds the state before the change, taken over by
    // the action; none here.
    virtual GTmpFileStream* preparedBackup() { return nullptr; }
    // The state before the change.
    virtual bool writeInitialBackup(GStream* stream) = 0;
    // The current state.
    virtual bool writeBackup(GStream* stream) = 0;
    // Sets the state from a stream written by either of the two above.
    virtual bool restoreBackup(GStream* stream) = 0;

    bool prepared() const { return m_prepared; }
    GTmpFileStream* backup() const { return m_backup; }

private:
    GTmpFileStream* m_backup = nullptr;
    bool m_prepared = false;
};

// Handed to the picture's action listener to tell of a change with no undo
// entry of its own; it does nothing.
class ActnPictureChanged : public PictureAction {
public:
    ActnPictureChanged(Picture* picture, bool sizeChanged) : PictureAction(picture), m_sizeChanged(sizeChanged) {}
    GString name() const override { return GString(); }
    bool prepare() override { return false; }
    bool toggle() override { return false; }
    bool run(bool) override { return false; }
    // The background rectangle as the picture target.
    OperationTargetRects operationTargetRects() const override;
    LayersChanges layersChanges() const override { return LayersChanges(); }
    bool changesPictureSize() const override { return m_sizeChanged; }
    bool touchesPaintMask() const override { return false; }

private:
    bool m_sizeChanged;
};

// A new temporary stream for an action's backup, or none when no file can be
// made (nothing is thrown).
GTmpFileStream* newActionBackupStream();
// Where newActionBackupStream takes its streams (null restores the plain
// temporary file); returns the previous source. The source may throw
// GExFileStreamError or GExNoMemory.
using ActionBackupStreamSource = GTmpFileStream* (*)();
ActionBackupStreamSource setActionBackupStreamSource(ActionBackupStreamSource source);

}  // namespace GH
