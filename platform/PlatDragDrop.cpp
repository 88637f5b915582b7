/*
 * Runs OLE drag and drop as a blocking loop over queued input. DoDragDrop asks the source whether
 * to go on, lets the session follow the pointer, then waits for the next input, running the pump
 * while the queue is empty. Registered targets, window bounds, pointer state and the queue sit in
 * one manager that every function shares without a lock, so all calls belong on one thread.
 */
#include "PlatDragDrop.h"

#include <algorithm>
#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace {

struct DragInput {
    POINTL point;
    DWORD keys;
    bool escape;
};

struct DragManager {
    std::map<HWND, IDropTarget*> targets;  // each holds one reference
    std::vector<std::pair<HWND, plat::DragRect>> bounds;  // bottom first
    plat::DragWindowFinder finder;
    plat::DragPump pump;
    POINTL point{0, 0};
    DWORD keys = 0;
    std::deque<DragInput> input;
    bool dragging = false;
};

DragManager& manager()
{
    static DragManager m;
    return m;
}

bool contains(const plat::DragRect& r, POINTL p)
{
    // Right and bottom are exclusive: with left 0 and right 10, x 9 is inside and x 10 is not, so
    // adjoining windows never both match.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

HWND windowAt(POINTL p)
{
    DragManager& m = manager();
    // An installed finder replaces the bounds list entirely, even when it answers 0.
    if (m.finder)
        return m.finder(p);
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
    DragSession(IDataObject* data, IDropSource* source, DWORD okEffects)
        : m_data(data), m_source(source), m_okEffects(okEffects)
    {
    }
    // A cancelled or refused drag still has its target set here, so this is where that target gets
    // its DragLeave.
    ~DragSession() { leave(); }

    // Follows the pointer: leave and enter when the target changes, else over.
    void track(POINTL point, DWORD keys)
    {
        HWND window = windowAt(point);
        IDropTarget* target = window ? targetOf(window) : nullptr;
        // The window is compared too, so one target registered for two windows gets a leave and an
        // enter when the pointer crosses between them.
        if (target != m_target || window != m_window) {
            leave();
            m_window = window;
            if (target) {
                m_target = target;
                // The session's own reference keeps the target alive if it is revoked during the
                // drag.
                m_target->AddRef();
                // Goes in as the allowed effects and comes back as the target's choice.
                DWORD effect = m_okEffects;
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
        // With only copy (1) allowed and a last answer of move (2), 2 & 1 is 0: no Drop is sent
        // and the effect stays none.
        if (!m_target || !(m_lastEffect & m_okEffects))
            return DRAGDROP_S_DROP;
        IDropTarget* target = m_target;
        // Cleared before Drop so that the destructor neither sends DragLeave nor releases the
        // reference a second time.
        m_target = nullptr;
        DWORD dropEffect = m_okEffects;
        HRESULT hr = target->Drop(m_data, keys, point, &dropEffect);
        target->Release();
        if (FAILED(hr))
            return hr;
        *effect = dropEffect;
        return DRAGDROP_S_DROP;
    }

private:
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
    IDropTarget* m_target = nullptr;
    HWND m_window = 0;
    DWORD m_lastEffect = DROPEFFECT_NONE;
};

// Takes the next piece of input, running the loop while none is queued;
// false when none can come.
bool nextInput(DragInput& next)
{
    DragManager& m = manager();
    // Input queued before the drag began is used first. A pump answering false ends the wait at
    // once, without another look at the queue.
    while (m.input.empty())
        if (!m.pump || !m.pump())
            return false;
    next = m.input.front();
    m.input.pop_front();
    return true;
}

}  // namespace

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect)
{
    if (!data || !source || !effect)
        return E_INVALIDARG;
    DragManager& m = manager();
    if (m.dragging)
        return E_UNEXPECTED;
    m.dragging = true;
    // Resets the flag on every return. Being declared before the session, it is destroyed after
    // it, so a drag started from the final DragLeave is still refused.
    struct Running {
        ~Running() { manager().dragging = false; }
    } running;

    DragSession session(data, source, okEffects);
    bool escape = false;
    for (;;) {
        // The first query comes before any input is read, so the key state must already be set
        // when the drag starts.
        HRESULT answer = source->QueryContinueDrag(escape ? TRUE : FALSE, m.keys);
        if (answer != S_OK)
            return session.finish(answer, m.point, m.keys, effect);
        session.track(m.point, m.keys);

        DragInput next;
        if (!nextInput(next))
            return session.finish(DRAGDROP_S_CANCEL, m.point, m.keys, effect);
        escape = next.escape;
        // An escape entry carries a zero point and no keys; skipping it keeps the last real
        // pointer state.
        if (!next.escape) {
            m.point = next.point;
            m.keys = next.keys;
        }
    }
}

HRESULT RegisterDragDrop(HWND window, IDropTarget* target)
{
    if (!window)
        return DRAGDROP_E_INVALIDHWND;
    if (!target)
        return E_INVALIDARG;
    DragManager& m = manager();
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
    IDropTarget* target = it->second;
    // Erased before the release, so code run by the target's destruction no longer finds the
    // entry.
    m.targets.erase(it);
    target->Release();
    return S_OK;
}

namespace plat {

void setDropTargetBounds(HWND window, const DragRect& bounds)
{
    // Removing first keeps one entry per window and puts it on top: with A, B listed, setting A
    // again gives B, A, and A wins where they overlap.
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

void setDragWindowFinder(DragWindowFinder finder)
{
    manager().finder = std::move(finder);
}

void setDragInputState(POINTL point, DWORD keys)
{
    manager().point = point;
    manager().keys = keys;
}

void postDragPointer(POINTL point, DWORD keys)
{
    manager().input.push_back(DragInput{point, keys, false});
}

void postDragEscape()
{
    manager().input.push_back(DragInput{POINTL{0, 0}, 0, true});
}

void clearDragInput()
{
    manager().input.clear();
}

void setDragPump(DragPump pump)
{
    manager().pump = std::move(pump);
}

bool dragInProgress()
{
    return manager().dragging;
}

}  // namespace plat
