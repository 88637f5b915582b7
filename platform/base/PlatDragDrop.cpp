/*
 * Runs a drag as a series of steps around one process-wide manager, which holds the registered
 * targets, the last known pointer and key state, and the running session. DoDragDrop builds the
 * session on its stack, takes one step at once and then blocks in a nested loop; input that
 * arrives meanwhile goes through deliver, which updates the manager and steps the session. A step
 * asks the source first and follows the pointer only on S_OK; another answer ends the session, and
 * the loop sees the running flag turn false.
 */
#include "PlatDragDrop.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "PlatEventLoop.h"

namespace {

struct DragInput {
    POINTL point;
    DWORD keys;
    bool escape;
};

class DragSession;

struct DragManager {
    std::map<HWND, IDropTarget*> targets;  // each holds one reference
    std::vector<std::pair<HWND, plat::DragRect>> bounds;  // bottom first
    plat::DragWindowLayer layer;
    POINTL point{0, 0};
    DWORD keys = 0;
    DragSession* session = nullptr;  // the running drag
};

DragManager& manager()
{
    static DragManager m;
    return m;
}

bool contains(const plat::DragRect& r, POINTL p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

HWND windowAt(POINTL p)
{
    DragManager& m = manager();
    if (m.layer.windowAt)
        return m.layer.windowAt(p);
    for (auto it = m.bounds.rbegin(); it != m.bounds.rend(); ++it)
        if (contains(it->second, p))
            return it->first;
    return 0;
}

IDropTarget* targetOf(HWND window)
{
    DragManager& m = manager();
    auto it = m.targets.find(window);
    return it == m.targets.end() ? nullptr : it->second;
}

// One running drag: the target under the pointer and what it last answered.
class DragSession {
public:
    DragSession(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect)
        : m_data(data), m_source(source), m_okEffects(okEffects), m_effect(effect)
    {
        *m_effect = DROPEFFECT_NONE;
    }
    // A target still entered when the drag is over gets its DragLeave and loses the session's
    // reference here, which covers a cancel and a release it would not accept.
    ~DragSession() { leave(); }

    // One piece of input: the source decides, then the pointer is followed.
    void step(bool escape)
    {
        // Input can still arrive while a target's Drop runs a loop of its own; such steps must not
        // reach the source again.
        if (!m_running)
            return;
        const DragManager& m = manager();
        HRESULT answer = m_source->QueryContinueDrag(escape ? TRUE : FALSE, m.keys);
        if (answer == S_OK)
            track(m.point, m.keys);
        else
            end(answer);
    }

    // Stops the steps first: a target's Drop may run a loop of its own.
    void end(HRESULT answer)
    {
        m_running = false;
        m_result = finish(answer, manager().point, manager().keys, m_effect);
    }

    // Returned by reference because the nested loop watches the flag itself; a copy would never
    // change.
    const bool& running() const { return m_running; }
    HRESULT result() const { return m_result; }

private:

    // Follows the pointer: leave and enter when the target changes, else over.
    void track(POINTL point, DWORD keys)
    {
        HWND window = windowAt(point);
        IDropTarget* target = window ? targetOf(window) : nullptr;
        // The window is compared as well as the target, since one target may be registered for two
        // windows and must see a leave and an enter between them.
        if (target != m_target || window != m_window) {
            leave();
            m_window = window;
            if (target) {
                m_target = target;
                // The session's own reference keeps the target alive if its window is revoked
                // during the drag.
                m_target->AddRef();
                DWORD effect = m_okEffects;
                // A failed answer counts as no effect, but the target stays current and still gets
                // DragOver and DragLeave.
                m_lastEffect = FAILED(m_target->DragEnter(m_data, keys, point, &effect)) ? DROPEFFECT_NONE : effect;
            }
        } else if (m_target) {
            DWORD effect = m_okEffects;
            m_lastEffect = FAILED(m_target->DragOver(keys, point, &effect)) ? DROPEFFECT_NONE : effect;
        }
        m_source->GiveFeedback(m_lastEffect);
    }

    // Ends the drag with the source's answer.
    HRESULT finish(HRESULT answer, POINTL point, DWORD keys, DWORD* effect)
    {
        *effect = DROPEFFECT_NONE;
        if (answer != DRAGDROP_S_DROP)
            return answer;
        // The release may have happened over another window than the last move.
        if (windowAt(point) != m_window)
            track(point, keys);
        // With only copy (1) allowed, a target that last answered move (2) gives 2 & 1 = 0 and
        // receives no Drop; the effect then stays DROPEFFECT_NONE.
        if (!m_target || !(m_lastEffect & m_okEffects))
            return DRAGDROP_S_DROP;
        IDropTarget* target = m_target;
        // Cleared before the call so that the destructor's leave sends no DragLeave after a Drop;
        // the local pointer carries the reference until Release.
        m_target = nullptr;
        DWORD dropEffect = m_okEffects;
        HRESULT hr = target->Drop(m_data, keys, point, &dropEffect);
        target->Release();
        if (FAILED(hr))
            return hr;
        *effect = dropEffect;
        return DRAGDROP_S_DROP;
    }

    void leave()
    {
        if (m_target) {
            m_target->DragLeave();
            m_target->Release();
        }
        m_target = nullptr;
        m_window = 0;
        m_lastEffect = DROPEFFECT_NONE;
    }

    IDataObject* m_data;
    IDropSource* m_source;
    DWORD m_okEffects;
    DWORD* m_effect;
    bool m_running = true;
    HRESULT m_result = DRAGDROP_S_CANCEL;
    IDropTarget* m_target = nullptr;
    HWND m_window = 0;
    DWORD m_lastEffect = DROPEFFECT_NONE;
};

void deliver(const DragInput& input)
{
    DragManager& m = manager();
    // Escape carries no position, so its zeros must not overwrite the stored state.
    if (!input.escape) {
        m.point = input.point;
        m.keys = input.keys;
    }
    if (m.session)
        m.session->step(input.escape);
}

void post(const DragInput& input)
{
    // The input is copied into the queued call, as the caller's object may be gone by the time it
    // runs.
    plat::EventLoop::current().queue(plat::EventLoop::Kind::Input, [input] { deliver(input); });
}

}  // namespace

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect)
{
    if (!data || !source || !effect)
        return E_INVALIDARG;
    DragManager& m = manager();
    if (m.session)
        return E_UNEXPECTED;
    if (m.layer.startState)
        m.layer.startState(m.point, m.keys);
    DragSession session(data, source, okEffects, effect);
    m.session = &session;
    // Clears the session pointer on every way out, an exception included. Declared after the
    // session, it is destroyed first, so the manager never points at a dead session.
    struct Running {
        ~Running() { manager().session = nullptr; }
    } running;

    session.step(false);
    if (session.running()) {
        const bool ended = m.layer.runLoop ? m.layer.runLoop(session.running())
                                           : plat::EventLoop::current().runWhile(session.running());
        // A loop that stops on a quit request leaves the session open, so it is closed here as a
        // cancel.
        if (!ended && session.running())
            session.end(DRAGDROP_S_CANCEL);
    }
    return session.result();
}

HRESULT RegisterDragDrop(HWND window, IDropTarget* target)
{
    DragManager& m = manager();
    if (!window || (m.layer.isWindow && !m.layer.isWindow(window)))
        return DRAGDROP_E_INVALIDHWND;
    if (!target)
        return E_INVALIDARG;
    if (m.targets.count(window))
        return DRAGDROP_E_ALREADYREGISTERED;
    m.targets[window] = target;
    target->AddRef();
    return S_OK;
}

HRESULT RevokeDragDrop(HWND window)
{
    DragManager& m = manager();
    auto it = m.targets.find(window);
    if (it == m.targets.end())
        return DRAGDROP_E_NOTREGISTERED;
    // Release may destroy the target and run its code, so the map entry is gone before the
    // reference is given back.
    IDropTarget* target = it->second;
    m.targets.erase(it);
    target->Release();
    return S_OK;
}

namespace plat {

void setDropTargetBounds(HWND window, const DragRect& bounds)
{
    // Removing the old entry first keeps one rectangle per window and moves the window to the top.
    clearDropTargetBounds(window);
    manager().bounds.emplace_back(window, bounds);
}

void clearDropTargetBounds(HWND window)
{
    auto& bounds = manager().bounds;
    bounds.erase(std::remove_if(bounds.begin(), bounds.end(),
                                [window](const std::pair<HWND, DragRect>& b) { return b.first == window; }),
                 bounds.end());
}

void setDragWindowLayer(DragWindowLayer layer)
{
    manager().layer = std::move(layer);
}

bool dragWindowLayerInstalled()
{
    const DragWindowLayer& layer = manager().layer;
    return layer.windowAt || layer.isWindow || layer.startState || layer.runLoop;
}

bool hasDropTarget(HWND window)
{
    return targetOf(window) != nullptr;
}

void setDragInputState(POINTL point, DWORD keys)
{
    manager().point = point;
    manager().keys = keys;
}

void postDragPointer(POINTL point, DWORD keys)
{
    post(DragInput{point, keys, false});
}

void postDragEscape()
{
    post(DragInput{POINTL{0, 0}, 0, true});
}

void stepDragPointer(POINTL point, DWORD keys)
{
    deliver(DragInput{point, keys, false});
}

void stepDragEscape()
{
    deliver(DragInput{POINTL{0, 0}, 0, true});
}

bool dragInProgress()
{
    return manager().session != nullptr;
}

}  // namespace plat
