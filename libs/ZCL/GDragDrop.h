#pragma once
// Drag and drop by format: a window that can be dragged from holds a
// GDropSource with one handler per offered format, a window that accepts
// drops a GDropTarget with one handler per accepted format. The COM objects
// that the system talks to are made here. GUI thread.
//
// Who owns the data: a source handler makes its global memory block when it
// is made, owns it and frees it when it is destroyed. The drag only lends the
// block: the data object gives every receiver a copy on request (GetData), and
// the receiver frees that copy. So a handler stays alive until doDragDrop has
// returned, and may go (with its block) any time after.

#include <cstdint>

#include "GClipboardFormat.h"
#include "GComObject.h"
#include "GContainers.h"
#include "PlatDragDrop.h"

class GDropSourceTypeHandler {
public:
    virtual GClipboardFormat format() const = 0;
    // The block with the rendered data, owned by the handler.
    virtual HGLOBAL data() const = 0;
    virtual ~GDropSourceTypeHandler() = default;
};

class GDropTargetTypeHandler {
public:
    virtual GClipboardFormat format() const = 0;
    // The dropped bytes, valid during the call only, and their count: the
    // handler checks what it reads against size. The point is in screen
    // coordinates.
    virtual void drop(const void* data, SIZE_T size, const POINTL& point) = 0;
    virtual ~GDropTargetTypeHandler() = default;
};

class GDropSourceWrapper : public GComObject<IDropSource, IID_IDropSource> {
public:
    // Null when memory runs out.
    static GDropSourceWrapper* create();

    // Escape cancels; the drag goes on while the left button is down and
    // drops when it is released.
    HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keys) override;
    HRESULT GiveFeedback(DWORD effect) override;

private:
    GDropSourceWrapper() = default;
};

class GDropSource {
public:
    // doDragDrop's answers.
    static constexpr uint8_t Dropped = 0;
    static constexpr uint8_t Cancelled = 1;
    static constexpr uint8_t Error = 2;
    // The effect after a drop.
    static constexpr uint8_t EffectNone = 0;
    static constexpr uint8_t EffectCopy = 1;
    static constexpr uint8_t EffectMove = 2;

    GDropSource() = default;
    GDropSource(const GDropSource&) = delete;
    GDropSource& operator=(const GDropSource&) = delete;

    // The handlers are not owned; they are offered in the order added.
    bool addHandler(GDropSourceTypeHandler* handler);
    // Removes the first occurrence; false when the handler is not held.
    bool removeHandler(GDropSourceTypeHandler* handler);
    const GVector<GDropSourceTypeHandler*>& handlers() const { return m_handlers; }

    // Runs the drag with every handler's format; Error without handlers.
    // allowedEffects is copy and move for every drag of the program; tools
    // that simulate drags narrow it.
    uint8_t doDragDrop(uint8_t& effect, DWORD allowedEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE) const;

private:
    GVector<GDropSourceTypeHandler*> m_handlers;
};

class GDropTarget;

class GDropTargetWrapper : public GComObject<IDropTarget, IID_IDropTarget> {
public:
    // Null when memory runs out.
    static GDropTargetWrapper* create(GDropTarget* owner);

    HWND window() const { return m_window; }
    void setWindow(HWND window) { m_window = window; }
    // The handler DragEnter chose; it stays until the next DragEnter.
    GDropTargetTypeHandler* chosenHandler() const { return m_chosenHandler; }

    // Ctrl asks for copy and Shift for move when allowed; otherwise move,
    // else copy, else nothing, by what is allowed.
    static DWORD chooseEffect(DWORD keys, DWORD allowed);

    HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT DragOver(DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT DragLeave() override;
    // Hands the data to the chosen handler. When the data cannot be had the
    // handler is not called and the answer is no effect.
    HRESULT Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;

private:
    explicit GDropTargetWrapper(GDropTarget* owner) : m_owner(owner) {}

    GDropTarget* m_owner;
    HWND m_window = 0;
    GDropTargetTypeHandler* m_chosenHandler = nullptr;
};

class GDropTarget {
public:
    GDropTarget() = default;
    // Revokes, then deletes a wrapper still held; the handlers are not deleted.
    virtual ~GDropTarget();
    GDropTarget(const GDropTarget&) = delete;
    GDropTarget& operator=(const GDropTarget&) = delete;

    // The handlers are not owned; the first one whose format the dragged data
    // has is chosen. There is no removal.
    bool addHandler(GDropTargetTypeHandler* handler);
    const GVector<GDropTargetTypeHandler*>& handlers() const { return m_handlers; }

    // Accepts drops on the window. Registering again moves the target to the
    // new window.
    bool registerWindow(HWND window);
    // Gives up the registration; false when the target holds none.
    bool revoke();

    GDropTargetWrapper* wrapper() const { return m_wrapper; }

private:
    GDropTargetWrapper* m_wrapper = nullptr;
    GVector<GDropTargetTypeHandler*> m_handlers;
    HWND m_registeredWindow = 0;
};
