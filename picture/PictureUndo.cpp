// Executing actions, undo and redo, the history limits and the picture's
// side of its modal sessions.
#include <memory>

#include "ActnDeformationBase.h"
#include "GSystem.h"
#include "PlatMessage.h"
#include "Picture.h"
#include "Session.h"

namespace GH {

namespace {

// Takes the action off the list without deleting it, so the caller must store or delete it. The
// list must not be empty.
PictureAction* takeLast(PictureActionVector& list)
{
    PictureAction* a = list.back();
    list.pop_back();
    return a;
}

}  // namespace

// Counts the undo lists of every session on the stack. Redo lists are left out, so the history
// limits do not see them.
void Picture::recountUndoSteps()
{
    int32_t steps = 0;
    int32_t bytes = 0;
    for (ModalSession* s : m_sessions) {
        steps += s->undoList().count();
        for (const PictureAction* a : s->undoList())
            bytes += a->backupSize();
    }
    m_undoSteps = steps;
    m_undoBytes = bytes;
}

ModalSession* Picture::currentModalSession() const
{
    return m_sessions.empty() ? nullptr : m_sessions.back();
}

// beginModalSession uses this to refuse a second session of a type already on the stack.
ModalSession* Picture::findModalSession(uint8_t typeId) const
{
    for (ModalSession* s : m_sessions)
        if (s->typeId() == typeId)
            return s;
    return nullptr;
}

bool Picture::wrapDeformationBaseBackup(PictureAction*& action)
{
    return GH::wrapDeformationBaseBackup(this, action);
}

// Takes over the action whatever the result: it ends in the undo list of the top session or is
// deleted.
bool Picture::executeAction(PictureAction* action)
{
    GTmpWaitCursor wait;
    if (!action)
        return false;
    std::unique_ptr<PictureAction> owned(action);
    ModalSession* session = currentModalSession();
    if (!session || !action->prepare())
        return false;
    if (m_undoSettings.allowUndo) {
        if (!action->toggle())
            return false;
        // The wrapper takes the pointer by reference and may put another action in its place, so
        // from here on the recorded pointer is the one to store and announce.
        PictureAction* recorded = action;
        if (!wrapDeformationBaseBackup(recorded))
            return false;
        owned.release();
        session->undoList().append(recorded);
        // A new action makes the undone ones stale, as they no longer follow from the picture's
        // state.
        if (m_undoSettings.allowRedo)
            session->clearRedoList();
        recountUndoSteps();
        action = recorded;
    } else if (!action->run(false)) {
        return false;
    }
    setModified(true);
    // The listener is told before the trimming, which may delete the very action just recorded
    // when the limits are tight.
    notifyAction(action);
    trimHistory();
    // Without undo the action is deleted here by owned.
    return true;
}

bool Picture::undo()
{
    GTmpWaitCursor wait;
    ModalSession* session = currentModalSession();
    if (!session || !m_undoSettings.allowUndo || session->undoList().empty())
        return false;
    PictureAction* action = takeLast(session->undoList());
    if (!action->toggle()) {
        // The action is still done: it stays where it was.
        session->undoList().append(action);
        return false;
    }
    if (m_undoSettings.allowRedo)
        session->redoList().append(action);
    recountUndoSteps();
    notifyAction(action);
    trimHistory();
    // Without redo no list holds the action, so it is deleted here, after the listener has seen
    // it.
    if (!m_undoSettings.allowRedo)
        delete action;
    return true;
}

bool Picture::redo()
{
    GTmpWaitCursor wait;
    ModalSession* session = currentModalSession();
    if (!session || !m_undoSettings.allowRedo || session->redoList().empty())
        return false;
    PictureAction* action = takeLast(session->redoList());
    if (!action->toggle()) {
        // Still undone: back on the redo list.
        session->redoList().append(action);
        return false;
    }
    // Unlike executeAction this leaves the redo list alone, so further steps can still be redone.
    session->undoList().append(action);
    recountUndoSteps();
    notifyAction(action);
    trimHistory();
    return true;
}

// Looks at the top session only; steps of the sessions below stay out of reach until it ends.
bool Picture::canUndo() const
{
    const ModalSession* s = currentModalSession();
    return s && !s->undoList().empty();
}

bool Picture::canRedo() const
{
    const ModalSession* s = currentModalSession();
    return s && !s->redoList().empty();
}

GString Picture::undoName() const
{
    return canUndo() ? currentModalSession()->undoList().back()->name() : GString();
}

GString Picture::redoName() const
{
    return canRedo() ? currentModalSession()->redoList().back()->name() : GString();
}

bool Picture::setUndoSettings(const UndoSettings& settings)
{
    m_undoSettings = settings;
    // Lowered limits take effect at once, not with the next action.
    trimHistory();
    return true;
}

// Deletes the oldest steps first, starting with the bottom session, and stops as soon as both
// limits hold.
void Picture::trimHistory()
{
    recountUndoSteps();
    for (ModalSession* s : m_sessions) {
        PictureActionVector& list = s->undoList();
        while (!list.empty()) {
            const bool overSteps = m_undoSettings.stepLimitOn && m_undoSteps > m_undoSettings.maxSteps;
            // Compares whole megabytes, rounded down: with a limit of 10, a total of 10.9 MB
            // passes and trimming starts at 11.
            const bool overBytes = m_undoSettings.sizeLimitOn && (m_undoBytes >> 20) > m_undoSettings.maxMB;
            if (!overSteps && !overBytes)
                return;
            PictureAction* oldest = list.front();
            list.eraseAt(0);
            m_undoSteps -= 1;
            m_undoBytes -= oldest->backupSize();
            delete oldest;
        }
    }
}

// Takes over the session: a refused one is deleted, so the caller must not use it after a false
// return.
bool Picture::beginModalSession(ModalSession* session)
{
    if (!session)
        return false;
    if (!session->isModal() || findModalSession(session->typeId())) {
        delete session;
        return false;
    }
    // endModalSession compares against this size to tell whether the picture was resized.
    session->setStartSize(size());
    // The session is on the stack before it begins, so an action executed during begin would be
    // recorded in it.
    m_sessions.append(session);
    if (session->begin()) {
        SessionSrv::current().pushStarted(session);
        return true;
    }
    SessionSrv::current().detach(session);
    m_sessions.erase(static_cast<std::size_t>(m_sessions.count() - 1));
    return false;
}

bool Picture::beginDefaultSession()
{
    return beginModalSession(new DefaultModalSession(this));
}

// Mode 1 keeps the changes, mode 0 asks the user, and other values discard them. Only Cancel
// returns false, and the session then stays open.
bool Picture::endModalSession(int mode)
{
    if (m_sessions.empty())
        return true;
    ModalSession* session = m_sessions.back();
    bool keep = mode == 1;
    if (mode == 0) {
        const GString question = session->endQuestion();
        // A session without a question to ask is kept silently.
        keep = true;
        if (!question.isEmpty()) {
            const plat::MessageAnswer answer =
                plat::askMessage(question.c_str(), "Glimmerhaus", plat::MessageIcon::Warning,
                                 plat::MessageButtons::YesNoCancel);
            if (answer == plat::MessageAnswer::Cancel)
                return false;
            keep = answer == plat::MessageAnswer::Yes;
        }
    }
    PictureAction* result = session->makeResultAction(keep, m_undoSettings.allowUndo != 0);
    if (keep)
        setModified(true);
    // Off the stack but not yet deleted: the current session is now the one below, which receives
    // the result as a single undo step, while this one is still needed for its start size.
    m_sessions.take(static_cast<std::size_t>(m_sessions.count() - 1));
    ModalSession* below = currentModalSession();
    if (result && below) {
        if (wrapDeformationBaseBackup(result)) {
            below->undoList().append(result);
            if (m_undoSettings.allowRedo)
                below->clearRedoList();
            notifyAction(result);
        } else {
            delete result;
        }
    } else if (result) {
        // The last session has none below whose history could hold the result.
        delete result;
    } else if (below) {
        // With no action to announce, the whole picture is redrawn and the listener learns only
        // whether the size changed.
        invalidate(backgroundRect());
        notifyPictureChanged(size() != session->startSize());
    }
    // The service lets go of the session while the pointer is still valid, so the delete must come
    // second.
    SessionSrv::current().detach(session);
    delete session;
    // The ended session's entries leave the count, a result entry joins it.
    recountUndoSteps();
    return true;
}

}  // namespace GH
