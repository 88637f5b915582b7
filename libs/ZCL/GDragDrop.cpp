/*
 * Runs both ends of a drag. On the giving side doDragDrop turns the handlers into formats and
 * blocks, wraps them in a data object, hands that to the system's DoDragDrop and translates the
 * outcome. On the receiving side the system calls the registered wrapper: DragEnter picks a
 * handler from the owner's list, and DragOver and Drop rely on that choice through
 * m_chosenHandler. GDropTarget makes the wrapper at its first registration and pairs the
 * registration with an external COM lock.
 */
#include "GDragDrop.h"

#include <new>
#include <vector>

#include "GDataObject.h"

GDropSourceWrapper* GDropSourceWrapper::create()
{
    return new (std::nothrow) GDropSourceWrapper;
}

HRESULT GDropSourceWrapper::QueryContinueDrag(BOOL escapePressed, DWORD keys)
{
    // Escape is tested first, so it cancels even when the button is released at the same moment.
    if (escapePressed)
        return DRAGDROP_S_CANCEL;
    return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
}

HRESULT GDropSourceWrapper::GiveFeedback(DWORD)
{
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

bool GDropSource::addHandler(GDropSourceTypeHandler* handler)
{
    if (!handler)
        return false;
    m_handlers.append(handler);
    return true;
}

bool GDropSource::removeHandler(GDropSourceTypeHandler* handler)
{
    int i = m_handlers.indexOf(handler);
    if (i < 0)
        return false;
    m_handlers.eraseAt(static_cast<std::size_t>(i));
    return true;
}

uint8_t GDropSource::doDragDrop(uint8_t& effect, DWORD allowedEffects) const
{
    // Set before the first return, so a failed or cancelled drag reports EffectNone.
    effect = EffectNone;
    GDropSourceWrapper* source = GDropSourceWrapper::create();
    if (!source)
        return Error;
    if (m_handlers.empty()) {
        source->Release();
        return Error;
    }

    GDataObjectWrapper* data = nullptr;
    // The two vectors stay parallel: entry i of media holds the block for entry i of formats.
    // Growing them may throw, and catching that here lets the one null check below cover both this
    // case and a failed create.
    try {
        std::vector<FORMATETC> formats;
        std::vector<STGMEDIUM> media;
        for (const GDropSourceTypeHandler* handler : m_handlers) {
            formats.push_back(formatEtcFor(handler->format()));
            media.push_back(STGMEDIUM{TYMED_HGLOBAL, handler->data(), nullptr});
        }
        data = GDataObjectWrapper::create(formats.data(), media.data(), static_cast<int>(formats.size()));
    } catch (const std::bad_alloc&) {
        data = nullptr;
    }
    if (!data) {
        source->Release();
        return Error;
    }

    DWORD finalEffect = DROPEFFECT_NONE;
    // The call returns only when the drag is over, and the system uses both objects until then, so
    // they are released afterwards.
    HRESULT hr = DoDragDrop(data, source, allowedEffects, &finalEffect);
    uint8_t result = Error;
    if (hr == DRAGDROP_S_DROP) {
        result = Dropped;
        // A drop that ends with another effect, such as none, still counts as Dropped but leaves
        // effect at EffectNone.
        if (finalEffect == DROPEFFECT_COPY)
            effect = EffectCopy;
        else if (finalEffect == DROPEFFECT_MOVE)
            effect = EffectMove;
    } else if (hr == DRAGDROP_S_CANCEL) {
        result = Cancelled;
    }
    data->Release();
    source->Release();
    return result;
}

GDropTargetWrapper* GDropTargetWrapper::create(GDropTarget* owner)
{
    return new (std::nothrow) GDropTargetWrapper(owner);
}

DWORD GDropTargetWrapper::chooseEffect(DWORD keys, DWORD allowed)
{
    DWORD wanted = DROPEFFECT_NONE;
    if (keys & MK_CONTROL)
        wanted = allowed & DROPEFFECT_COPY;
    else if (keys & MK_SHIFT)
        wanted = allowed & DROPEFFECT_MOVE;
    // With Ctrl held and only move allowed, wanted is 0 and the choice falls through to move. Ctrl
    // and Shift together ask for copy, since Ctrl is tested first.
    if (wanted != DROPEFFECT_NONE)
        return wanted;
    if (allowed & DROPEFFECT_MOVE)
        return DROPEFFECT_MOVE;
    if (allowed & DROPEFFECT_COPY)
        return DROPEFFECT_COPY;
    return DROPEFFECT_NONE;
}

HRESULT GDropTargetWrapper::DragEnter(IDataObject* data, DWORD keys, POINTL, DWORD* effect)
{
    if (!effect)
        return E_INVALIDARG;
    // Cleared first, so that a handler chosen for an earlier drag cannot receive this one.
    m_chosenHandler = nullptr;
    if (data) {
        for (GDropTargetTypeHandler* handler : m_owner->handlers()) {
            FORMATETC format = formatEtcFor(handler->format());
            if (data->QueryGetData(&format) == S_OK) {
                m_chosenHandler = handler;
                break;
            }
        }
    }
    *effect = m_chosenHandler ? chooseEffect(keys, *effect) : DROPEFFECT_NONE;
    return S_OK;
}

HRESULT GDropTargetWrapper::DragOver(DWORD keys, POINTL, DWORD* effect)
{
    if (!effect)
        return E_INVALIDARG;
    *effect = m_chosenHandler ? chooseEffect(keys, *effect) : DROPEFFECT_NONE;
    return S_OK;
}

HRESULT GDropTargetWrapper::DragLeave()
{
    return S_OK;
}

HRESULT GDropTargetWrapper::Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect)
{
    if (!effect)
        return E_INVALIDARG;
    // The parameter carries the allowed effects in and the answer out. The allowed set is saved
    // before the answer is preset to none, which the early returns then leave in place.
    DWORD allowed = *effect;
    *effect = DROPEFFECT_NONE;
    if (!m_chosenHandler || !data)
        return S_OK;
    FORMATETC format = formatEtcFor(m_chosenHandler->format());
    STGMEDIUM medium{TYMED_NULL, 0, nullptr};
    if (data->QueryGetData(&format) != S_OK || data->GetData(&format, &medium) != S_OK)
        return S_OK;
    bool delivered = false;
    if (medium.tymed == TYMED_HGLOBAL) {
        if (const void* bytes = GlobalLock(medium.hGlobal)) {
            m_chosenHandler->drop(bytes, GlobalSize(medium.hGlobal), point);
            GlobalUnlock(medium.hGlobal);
            delivered = true;
        }
    }
    // After a successful GetData the medium is this method's to free, whether or not the handler
    // was reached.
    ReleaseStgMedium(&medium);
    if (delivered)
        *effect = chooseEffect(keys, allowed);
    return S_OK;
}

GDropTarget::~GDropTarget()
{
    // A successful revoke releases the wrapper and clears m_wrapper, so the delete that follows
    // then does nothing.
    revoke();
    delete m_wrapper;
}

bool GDropTarget::addHandler(GDropTargetTypeHandler* handler)
{
    if (!handler)
        return false;
    m_handlers.append(handler);
    return true;
}

bool GDropTarget::registerWindow(HWND window)
{
    if (!window)
        return false;
    if (!m_wrapper)
        m_wrapper = GDropTargetWrapper::create(this);
    if (!m_wrapper)
        return false;
    // Moving to another window gives up the old registration first, so that
    // no registration outlives the target that revoke and the destructor see.
    if (m_registeredWindow && m_registeredWindow != window && RevokeDragDrop(m_registeredWindow) == S_OK) {
        CoLockObjectExternal(m_wrapper, FALSE, TRUE);
        m_registeredWindow = 0;
    }
    m_wrapper->setWindow(window);
    // This lock keeps the wrapper alive while the window is registered. It is undone when the
    // registration fails, in revoke, and when the target moves to another window.
    if (FAILED(CoLockObjectExternal(m_wrapper, TRUE, FALSE)))
        return false;
    if (RegisterDragDrop(window, m_wrapper) == S_OK) {
        m_registeredWindow = window;
        return true;
    }
    CoLockObjectExternal(m_wrapper, FALSE, TRUE);
    return false;
}

bool GDropTarget::revoke()
{
    // Only a registration this target made is revoked: after a failed
    // registration the window may belong to another target.
    if (!m_wrapper || !m_registeredWindow)
        return false;
    if (RevokeDragDrop(m_registeredWindow) != S_OK)
        return false;
    CoLockObjectExternal(m_wrapper, FALSE, TRUE);
    m_wrapper->Release();
    m_wrapper = nullptr;
    m_registeredWindow = 0;
    return true;
}
