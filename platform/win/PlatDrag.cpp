// Drags between windows: the drag manager of the base half finds targets
// through WindowFromPoint and runs its drag in the one modal loop, fed by the
// real input path.

#include <mutex>

#include "PlatDragDrop.h"
#include "PlatInput.h"
#include "PlatModal.h"
#include "PlatWin_p.h"
#include "PlatWindow.h"

namespace plat::win {
namespace {

// The window under the point, or its nearest ancestor with a registered
// target; the climb stops at the top-level window (owners are not parents).
HWND dropWindowAt(POINTL point)
{
    HWND w = WindowFromPoint(POINT{point.x, point.y});
    while (w && !plat::hasDropTarget(w))
        w = (GetWindowLongA(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : 0;
    return w;
}

bool down(int vk)
{
    return (GetKeyState(vk) & 0x8000) != 0;
}

// The MK_ flags of the key state as the thread sees it now.
DWORD currentKeys()
{
    DWORD keys = 0;
    if (down(VK_LBUTTON))
        keys |= MK_LBUTTON;
    if (down(VK_RBUTTON))
        keys |= MK_RBUTTON;
    if (down(VK_MBUTTON))
        keys |= MK_MBUTTON;
    if (down(VK_SHIFT))
        keys |= MK_SHIFT;
    if (down(VK_CONTROL))
        keys |= MK_CONTROL;
    return keys;
}

POINTL cursor()
{
    POINT p{};
    GetCursorPos(&p);
    return POINTL{p.x, p.y};
}

// Every mouse and key message of the drag becomes a step of the drag: the
// pointer with the key state after the message, or Escape; none reaches a
// window while the drag runs.
bool dragFilter(const MSG& m)
{
    switch (m.message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: {
        POINT p{static_cast<int16_t>(m.lParam & 0xFFFF), static_cast<int16_t>(m.lParam >> 16 & 0xFFFF)};
        ClientToScreen(m.hwnd, &p);
        plat::stepDragPointer(POINTL{p.x, p.y}, DWORD(m.wParam) & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT |
                                                                    MK_CONTROL));
        return true;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE)
            plat::stepDragEscape();
        else if (m.wParam == VK_CONTROL || m.wParam == VK_SHIFT)
            plat::stepDragPointer(cursor(), currentKeys());
        return true;
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_MOUSEWHEEL:
        return true;
    default:
        return false;
    }
}

// The drag's loop: the window the pointer pressed in keeps the capture, so
// every move and the release come to the loop wherever the pointer goes.
bool runDragLoop(const bool& running)
{
    HWND source = GetCapture();
    if (!source) {
        const DWORD pos = GetMessagePos();
        source = WindowFromPoint(POINT{int16_t(pos & 0xFFFF), int16_t(pos >> 16)});
        if (source)
            SetCapture(source);
    }
    plat::ModalLoop loop;
    loop.kind = plat::ModalKind::Drag;
    loop.filter = dragFilter;
    const bool ended = plat::runModal(loop, running);
    if (source && GetCapture() == source)
        ReleaseCapture();
    return ended;
}

}  // namespace

void installDragLayer()
{
    // Threads may make their first windows at once.
    static std::mutex installing;
    const std::lock_guard<std::mutex> lock(installing);
    if (plat::dragWindowLayerInstalled())
        return;
    plat::DragWindowLayer layer;
    layer.windowAt = dropWindowAt;
    layer.isWindow = [](HWND hwnd) { return IsWindow(hwnd) != FALSE; };
    // Where the message that starts the drag (the press) happened.
    layer.startState = [](POINTL& point, DWORD& keys) {
        const DWORD pos = GetMessagePos();
        point = POINTL{int16_t(pos & 0xFFFF), int16_t(pos >> 16)};
        keys = currentKeys();
    };
    layer.runLoop = runDragLoop;
    plat::setDragWindowLayer(std::move(layer));
}

}  // namespace plat::win
