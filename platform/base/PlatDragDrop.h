#pragma once
// Drag and drop inside the process: the drop source and drop target
// interfaces, the key and effect flags, and DoDragDrop, RegisterDragDrop and
// RevokeDragDrop over an in-process drag manager. Our own declarations with
// the values the interfaces define; only what our code uses.
//
// The drag runs as a nested loop on the GUI thread: the window layer's modal
// loop, whose filter turns the mouse and key messages of the input path into
// steps, or without the window layer the event loop itself
// (EventLoop::runWhile), fed with postDragPointer and postDragEscape. Each
// piece of input (pointer position and key state, or Escape) makes one step:
// the drag asks the source whether to go on, finds the registered target under
// the pointer and calls its DragEnter, DragOver, DragLeave or Drop. A quit
// request of the loop cancels the drag.
// Everything here belongs to the GUI thread.

#include <functional>

#include "PlatDataObject.h"

constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;

constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100u);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101u);
constexpr HRESULT DRAGDROP_E_INVALIDHWND = static_cast<HRESULT>(0x80040102u);

inline constexpr IID IID_IDropSource = {0x00000121, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDropTarget = {0x00000122, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IDropSource : public IUnknown {
public:
    // S_OK to go on, DRAGDROP_S_DROP or DRAGDROP_S_CANCEL to end the drag.
    virtual HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keys) = 0;
    virtual HRESULT GiveFeedback(DWORD effect) = 0;

protected:
    ~IDropSource() = default;
};

class IDropTarget : public IUnknown {
public:
    // effect comes in as the effects the source allows and goes out as the
    // one the target would perform.
    virtual HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) = 0;
    virtual HRESULT DragOver(DWORD keys, POINTL point, DWORD* effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) = 0;

protected:
    ~IDropTarget() = default;
};

// Runs one drag. DRAGDROP_S_DROP with the target's effect when the button was
// released over a target that accepted (DROPEFFECT_NONE when released
// elsewhere), DRAGDROP_S_CANCEL when the source cancelled or the loop was
// asked to quit, E_INVALIDARG for a null argument, E_UNEXPECTED while another
// drag runs, or the failure the source or the dropping target answered.
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect);
// Makes the target the one of the window, holding a reference until revoked;
// DRAGDROP_E_INVALIDHWND for a handle that is no window.
HRESULT RegisterDragDrop(HWND window, IDropTarget* target);
HRESULT RevokeDragDrop(HWND window);

namespace plat {

// A screen rectangle; right and bottom are exclusive.
struct DragRect {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// Where a window lies, for finding the window under the pointer until the
// window layer answers that itself; the rectangle set last lies on top.
void setDropTargetBounds(HWND window, const DragRect& bounds);
void clearDropTargetBounds(HWND window);

// The window layer's part in drags, installed by the window layer itself.
// Without it (the base half's own tests) the rectangles above stand in for
// windows, any non-zero handle counts as one and the drag runs on the event
// loop alone.
struct DragWindowLayer {
    // The window whose target takes the drag at a screen point (0: none).
    std::function<HWND(POINTL)> windowAt;
    // Whether the handle is a window.
    std::function<bool(HWND)> isWindow;
    // The pointer and MK_ key state as the drag starts.
    std::function<void(POINTL& point, DWORD& keys)> startState;
    // Runs the drag's modal loop until running turns false; false when it
    // ended on a quit request.
    std::function<bool(const bool& running)> runLoop;
};
// Empty functions go back to the stand-ins.
void setDragWindowLayer(DragWindowLayer layer);
bool dragWindowLayerInstalled();
// Whether a target is registered for the window.
bool hasDropTarget(HWND window);

// The pointer and MK_ key state a drag starts from: where the button went down.
void setDragInputState(POINTL point, DWORD keys);
// Queues input as an input event of the calling thread's event loop: a new
// pointer position with the key state after the event (a move, a button
// released, Ctrl pressed), or the Escape key. A running drag takes each as one
// step; outside a drag a pointer event only sets the state the next drag
// starts from.
void postDragPointer(POINTL point, DWORD keys);
void postDragEscape();
// The same input taken at once: the window layer's drag loop feeds what its
// filter takes from the input path.
void stepDragPointer(POINTL point, DWORD keys);
void stepDragEscape();

// True while DoDragDrop runs.
bool dragInProgress();

}  // namespace plat
