/*
 * Carries picture changes forwards and backwards through toggle, using either an operation's
 * computed reverse or a temporary file of saved state. A compound drives its sub-actions in list
 * order to do and in reverse order to undo, and merges their reports of changed rectangles and
 * layers for the caller. Backup streams come from one replaceable source function shared by the
 * whole program. prepare has to succeed before a compound or a backup action can toggle. m_state
 * flips only as the last step of a successful toggle, so it tells which direction comes next.
 */
#include "Action.h"

#include <memory>

#include "GException.h"
#include "GFileStream.h"
#include "GStream.h"
#include "Action_p.h"
#include "Picture.h"

namespace GH {

namespace {

GTmpFileStream* plainTmpFileStream()
{
    return new GTmpFileStream();
}

// Never null, because the setter replaces null with the plain source; newActionBackupStream relies
// on that and calls it unchecked.
ActionBackupStreamSource g_streamSource = plainTmpFileStream;

// A new stream that is good, or none.
std::unique_ptr<GTmpFileStream> goodBackupStream()
{
    // The source may yield null or a stream that did not open properly; both end as null here, so
    // callers need a single test.
    std::unique_ptr<GTmpFileStream> stream(newActionBackupStream());
    if (stream && !stream->good())
        stream.reset();
    return stream;
}


bool rewind(GStream& stream)
{
    return stream.seek(0, GStream::OriginBegin);
}

// The swap of a later toggle: the current state into a new file, then the
// state of the old file restored. Only when both succeed does the new file
// replace the old one; a restore that fails part-way is taken back from the
// new file. On failure the old file stays and the new one is deleted.
template <typename Write, typename Restore>
bool swapWithBackup(GTmpFileStream*& backup, Write write, Restore restore)
{
    // The current state must be on file before restore overwrites it, since it becomes the backup
    // for the next toggle in the other direction. Until the end fresh owns the new stream, so each
    // early return deletes it.
    std::unique_ptr<GTmpFileStream> fresh = goodBackupStream();
    if (!fresh || !guarded([&] { return write(*fresh); }))
        return false;
    // The old stream may stand anywhere, for instance at its end after being written, so it is
    // rewound before reading.
    if (!rewind(*backup) || !guarded([&] { return restore(*backup); })) {
        // Restore may have changed part of the target. The new file holds the state from just
        // before, so reading it back takes that part back; the result is still a failure.
        if (rewind(*fresh))
            guarded([&] { return restore(*fresh); });
        return false;
    }
    // backup is a reference to the action's own pointer, so this assignment hands the new stream
    // to the action, whose destructor deletes it.
    delete backup;
    backup = fresh.release();
    return true;
}

}  // namespace

GTmpFileStream* newActionBackupStream()
{
    // Only these three exception types turn into null; any other passes on to the caller.
    try {
        return g_streamSource();
    } catch (const GExFileStreamError&) {
    } catch (const GExNoMemory&) {
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
}

ActionBackupStreamSource setActionBackupStreamSource(ActionBackupStreamSource source)
{
    ActionBackupStreamSource old = g_streamSource;
    g_streamSource = source ? source : plainTmpFileStream;
    return old;
}

void mergeRect(ClipRect& into, const ClipRect& rect)
{
    if (into.isEmpty())
        into = rect;
    else if (!rect.isEmpty())
        into = into.united(rect);
}

void OperationTargetRects::merge(const OperationTargetRects& other)
{
    // A kind absent here is first created by operator[] with a default rectangle, then merged like
    // a present one.
    for (const auto& entry : other)
        mergeRect((*this)[entry.first], entry.second);
}

void LayersChanges::merge(const LayersChanges& other)
{
    for (const auto& entry : other) {
        auto found = find(entry.first);
        if (found == end()) {
            insert(entry);
            continue;
        }
        mergeRect(found->second.rect, entry.second.rect);
        found->second.pixelsChanged = found->second.pixelsChanged || entry.second.pixelsChanged;
    }
}

bool LayersChanges::anyPixelsChanged() const
{
    for (const auto& entry : *this)
        if (entry.second.pixelsChanged)
            return true;
    return false;
}

// PicOpAction

PicOpAction::PicOpAction(PicOp* op) : PictureAction(op->picture()), m_op(op) {}

PicOpAction::~PicOpAction()
{
    // The action owns both the operation and its backup stream.
    delete m_op;
    delete m_backup;
}

// Leaves m_state and the backup alone; toggle builds on it for operations with a computed reverse.
bool PicOpAction::run(bool reverse)
{
    return guarded([&] { return reverse ? m_op->undoOp() : m_op->doOp(); });
}

bool PicOpAction::toggle()
{
    // State 0 gives run(false) and so doOp; state 1 gives run(true) and so undoOp. No temporary
    // file is made on this path.
    if (m_op->canCalcReverse()) {
        if (!run(m_state != 0))
            return false;
    } else if (!m_backup) {
        // The backup is written before doOp changes the target, because a later undo has nothing
        // else to restore from.
        m_backup = newActionBackupStream();
        if (!m_backup || !m_backup->good() || !guarded([this] { return m_op->writeBackup(*m_backup); }) ||
            !guarded([this] { return m_op->doOp(); }))
            return false;
    } else if (!swapWithBackup(
                   m_backup, [this](GStream& s) { return m_op->writeBackup(s); },
                   [this](GStream& s) { return m_op->restoreBackup(s); })) {
        return false;
    }
    m_state = m_state ? 0 : 1;
    return true;
}

OperationTargetRects PicOpAction::operationTargetRects() const
{
    OperationTargetRects rects;
    rects[m_op->targetKind()] = m_op->targetRect();
    return rects;
}

LayersChanges PicOpAction::layersChanges() const
{
    // One operation reports exactly one entry, created by operator[] under its layer index.
    LayersChanges changes;
    LayerChanges& entry = changes[m_op->layerIndex()];
    entry.rect = m_op->targetRect();
    entry.pixelsChanged = m_op->backsUpImage();
    return changes;
}

bool PicOpAction::changesPictureSize() const
{
    return m_op->targetKind() == kTargetPicture && m_op->changesSize();
}

bool PicOpAction::touchesPaintMask() const
{
    return m_op->backsUpPaintMask();
}

// CompoundPictureAction

CompoundPictureAction::~CompoundPictureAction()
{
    deleteSubActions();
}

void CompoundPictureAction::deleteSubActions()
{
    for (PictureAction* action : m_subActions)
        delete action;
    // Clearing matters after a failed prepare: the destructor calls this again and would otherwise
    // delete the same pointers twice.
    m_subActions.clear();
}

bool CompoundPictureAction::addAction(PictureAction* action)
{
    if (!action)
        return false;
    m_subActions.append(action);
    return true;
}

bool CompoundPictureAction::addOp(PicOp* op)
{
    if (!op)
        return false;
    return addAction(new PicOpAction(op));
}

bool CompoundPictureAction::prepare()
{
    if (m_built)
        return true;
    bool ok = buildOps();
    if (ok)
        for (PictureAction* action : m_subActions)
            if (!action->prepare())
                ok = false;
    // m_built stays false here, so toggle and run refuse, and a later prepare starts building
    // again from an empty list.
    if (!ok) {
        deleteSubActions();
        return false;
    }
    m_built = true;
    return true;
}

bool CompoundPictureAction::toggle()
{
    if (!m_built)
        return false;
    const int n = m_subActions.count();
    if (m_state == 0) {
        for (int i = 0; i < n; ++i) {
            if (m_subActions[i]->toggle())
                continue;
            // Takes back what was already done, newest first. If sub-action 2 of 0..3 fails, 1 and
            // then 0 are toggled back, while 3 was never touched. The roll-back stops at the first
            // sub-action that cannot be toggled, since earlier ones may depend on the later ones
            // being undone first.
            for (int j = i - 1; j >= 0; --j)
                if (!m_subActions[j]->toggle())
                    break;
            return false;
        }
    } else {
        for (int i = n - 1; i >= 0; --i) {
            if (m_subActions[i]->toggle())
                continue;
            // The mirror case while undoing: if sub-action 1 of 0..3 fails, 3 and 2 are already
            // undone, so 2 and then 3 are done again in their original order.
            for (int j = i + 1; j < n; ++j)
                if (!m_subActions[j]->toggle())
                    break;
            return false;
        }
    }
    m_state = m_state ? 0 : 1;
    return true;
}

bool CompoundPictureAction::run(bool reverse)
{
    if (!m_built)
        return false;
    // Reverse order lets each sub-action meet the target as it left it. m_state is not changed
    // here.
    const int n = m_subActions.count();
    if (reverse) {
        for (int i = n - 1; i >= 0; --i)
            if (!m_subActions[i]->run(true))
                return false;
    } else {
        for (int i = 0; i < n; ++i)
            if (!m_subActions[i]->run(false))
                return false;
    }
    return true;
}

OperationTargetRects CompoundPictureAction::operationTargetRects() const
{
    OperationTargetRects rects;
    for (const PictureAction* action : m_subActions)
        rects.merge(action->operationTargetRects());
    return rects;
}

LayersChanges CompoundPictureAction::layersChanges() const
{
    LayersChanges changes;
    for (const PictureAction* action : m_subActions)
        changes.merge(action->layersChanges());
    return changes;
}

bool CompoundPictureAction::changesPictureSize() const
{
    if (!m_built)
        return false;
    for (const PictureAction* action : m_subActions)
        if (action->changesPictureSize())
            return true;
    return false;
}

bool CompoundPictureAction::touchesPaintMask() const
{
    if (!m_built)
        return false;
    for (const PictureAction* action : m_subActions)
        if (action->touchesPaintMask())
            return true;
    return false;
}

// BackupPictureAction

BackupPictureAction::~BackupPictureAction()
{
    delete m_backup;
}

bool BackupPictureAction::prepare()
{
    // A stream supplied by the subclass already holds the earlier state, so writeInitialBackup is
    // skipped. Its read position does not matter, as swapWithBackup rewinds it before restoring.
    m_backup = preparedBackup();
    if (!m_backup) {
        m_backup = newActionBackupStream();
        if (!m_backup || !guarded([this] { return writeInitialBackup(m_backup); }))
            return false;
    }
    m_prepared = true;
    // The change has already happened, so the first toggle is an undo and takes the state from 1
    // to 0.
    m_state = 1;
    return true;
}

bool BackupPictureAction::toggle()
{
    // Undo and redo are the same swap: each time the file receives the state being left, so the
    // direction never has to be told apart.
    if (!m_prepared ||
        !swapWithBackup(
            m_backup, [this](GStream& s) { return writeBackup(&s); }, [this](GStream& s) { return restoreBackup(&s); }))
        return false;
    m_state = m_state ? 0 : 1;
    return true;
}

// ActnPictureChanged

OperationTargetRects ActnPictureChanged::operationTargetRects() const
{
    // Reads the picture, so the action must have been made with a non-null one that still exists.
    OperationTargetRects rects;
    rects[kTargetPicture] = m_picture->backgroundRect();
    return rects;
}

}  // namespace GH
