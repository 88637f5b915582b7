/*
 * Keeps the program's stack of sessions and answers from it whether a control is enabled or
 * visible. Sessions enter through push, which begins them, or through pushStarted when their
 * picture has already done so, and leave through remove or detach; each of these ends by asking
 * the shell to refresh. The bottom session gives the first answer, which the sessions above may
 * veto or force on. The shell and the installed service are file-wide pointers that this code does
 * not own and that may be null.
 */
#include "Session.h"

#include <initializer_list>
#include <utility>

#include "ActnFamily.h"
#include "GDebug.h"
#include "Picture.h"


namespace GH {

namespace {

void deleteActions(PictureActionVector& list)
{
    for (PictureAction* a : list)
        delete a;
    // Emptying the list keeps dangling pointers out of it: clearRedoList leaves the session in
    // use, and the destructor walks the same list again.
    list.clear();
}

// From the newest action to the oldest.
ClipRect targetRect(const PictureActionVector& actions, OperationTarget target, bool skipPaintMode)
{
    ClipRect rect;
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        const PictureAction* a = *it;
        if (skipPaintMode && dynamic_cast<const ActnChangeFxPaintMode*>(a))
            continue;
        const OperationTargetRects rects = a->operationTargetRects();
        // An action without a rectangle for this target adds nothing, so a list with no match
        // returns the default ClipRect.
        const auto found = rects.find(target);
        if (found != rects.end())
            mergeRect(rect, found->second);
    }
    return rect;
}

SessionSrv* g_installed = nullptr;
SessionShell* g_shell = nullptr;

bool in(int id, std::initializer_list<std::pair<int, int>> ranges)
{
    // Both ends of a range count, so {54, 54} tests a single id.
    for (const auto& r : ranges)
        if (id >= r.first && id <= r.second)
            return true;
    return false;
}

}  // namespace

ModalSession::~ModalSession()
{
    deleteActions(m_undoList);
    deleteActions(m_redoList);
}

void ModalSession::clearRedoList()
{
    deleteActions(m_redoList);
}

ClipRect ModalSession::selectionChangeRect(const PictureActionVector& actions)
{
    return targetRect(actions, kTargetSelection, false);
}

ClipRect ModalSession::layerChangeRect(const PictureActionVector& actions)
{
    return targetRect(actions, kTargetLayer, true);
}

SessionSrv::~SessionSrv()
{
    // Modal sessions belong to their pictures, which close first.
    for (Session* s : m_stack) {
        if (s->isModal())
            debugMessage("SessionSrv: a modal session is still on the stack", __FILE__, __LINE__);
        else
            delete s;
    }
    m_stack.clear();
}

SessionSrv& SessionSrv::current()
{
    static SessionSrv fallback;
    return g_installed ? *g_installed : fallback;
}

SessionSrv* SessionSrv::install(SessionSrv* srv)
{
    SessionSrv* previous = g_installed;
    g_installed = srv;
    return previous;
}

bool SessionSrv::push(Session* session)
{
    // begin runs before the append, so a refusing session never appears on the stack.
    if (!session || !session->begin())
        return false;
    m_stack.append(session);
    if (session->typeId() == kSessionDefault)
        m_defaultSession = session;
    refreshControls();
    return true;
}

bool SessionSrv::remove(Session* session)
{
    if (!session)
        return false;
    if (session->isModal()) {
        // A modal session belongs to its picture and leaves through detach.
        debugMessage("SessionSrv::remove: a modal session is not the service's to delete", __FILE__, __LINE__);
        return false;
    }
    // end runs while the session is still on the stack. A plain session that was never pushed is
    // ended and deleted all the same.
    session->end();
    const int i = m_stack.indexOf(session);
    if (i >= 0)
        m_stack.eraseAt(static_cast<std::size_t>(i));
    // Dropped before the delete, so defaultSession() cannot return a dead pointer.
    if (m_defaultSession == session)
        m_defaultSession = nullptr;
    // The refresh queries the sessions left, so it has to follow the erase.
    refreshControls();
    delete session;
    return true;
}

void SessionSrv::pushStarted(Session* session)
{
    if (!session)
        return;
    m_stack.append(session);
    refreshControls();
}

void SessionSrv::detach(Session* session)
{
    const int i = m_stack.indexOf(session);
    if (i >= 0)
        m_stack.eraseAt(static_cast<std::size_t>(i));
    if (m_defaultSession == session)
        m_defaultSession = nullptr;
    refreshControls();
}

Session* SessionSrv::find(SessionType type) const
{
    // Searched from the bottom, so the lowest of several sessions of one type is found.
    for (Session* s : m_stack)
        if (s->typeId() == type)
            return s;
    return nullptr;
}

bool SessionSrv::isEnabled(ControlID id) const
{
    if (m_stack.empty())
        return true;
    // A veto by the bottom session is only a starting value, while one from higher up is final. If
    // the bottom disables 63 and the next session enables it, the answer is true, unless a third
    // session disables it.
    bool result = !m_stack[0]->disablesControl(id);
    for (std::size_t i = 1; i < m_stack.size(); ++i) {
        if (m_stack[i]->disablesControl(id))
            return false;
        result = result || m_stack[i]->enablesControl(id);
    }
    return result;
}

bool SessionSrv::isVisible(ControlID id) const
{
    if (m_stack.empty())
        return true;
    // Same rule as isEnabled, with hiding as the veto and showing as the override.
    bool result = !m_stack[0]->hidesControl(id);
    for (std::size_t i = 1; i < m_stack.size(); ++i) {
        if (m_stack[i]->hidesControl(id))
            return false;
        result = result || m_stack[i]->showsControl(id);
    }
    return result;
}

SessionShell* setSessionShell(SessionShell* shell)
{
    SessionShell* previous = g_shell;
    g_shell = shell;
    return previous;
}

SessionShell* sessionShell()
{
    return g_shell;
}

bool DefaultSession::disablesControl(ControlID id) const
{
    const Picture* p = g_shell ? g_shell->activePicture() : nullptr;
    if (in(id, {{3, 4}, {7, 8}, {28, 33}, {47, 48}, {54, 54}, {61, 62}, {64, 64}, {66, 73}, {75, 75}, {86, 86},
                {88, 88}, {93, 93}, {95, 105}, {117, 117}, {119, 120}}))
        return !p;
    if (in(id, {{49, 50}}))
        return !p || p->kind() == 1 || p->kind() == 2;
    if (id == 63)
        return !g_shell || g_shell->clipboardIsEmpty();
    if (in(id, {{65, 65}, {74, 74}, {87, 87}, {90, 92}, {94, 94}}))
        return !p || !p->hasSelection();
    if (in(id, {{76, 77}, {79, 79}, {81, 85}, {89, 89}}))
        return !p || !p->activeLayer();
    // With two layers 78 is disabled while 80 below is not; with three both are available.
    if (id == 78)
        return !p || !p->activeLayer() || p->layerCount() < 3;
    if (id == 80)
        return !p || p->layerCount() < 2;
    return false;
}

bool DefaultSession::hidesControl(ControlID id) const
{
    // A recorded state wins over the fixed rules below: setControlState(36, true) shows 36, which
    // is otherwise hidden.
    const auto it = m_visibility.find(id);
    if (it != m_visibility.end())
        return !it->second;
    if (id == 36 || id == 40)
        return true;
    if (id == 37)
        return !(g_shell && g_shell->activePicture());
    return false;
}

bool FullScreenSession::begin()
{
    if (g_shell) {
        // Saved before the switch, because end sets this state again after leaving full screen.
        m_savedWindowState = g_shell->windowState();
        g_shell->setFullScreen(true);
    }
    return true;
}

void FullScreenSession::end()
{
    if (g_shell) {
        g_shell->setFullScreen(false);
        g_shell->setWindowState(m_savedWindowState);
    }
}

void SessionSrv::refreshControls()
{
    // Only the installed service's stack is the main window's.
    if (g_shell && g_installed == this)
        g_shell->refreshControlStates();
}

}  // namespace GH
