// The plain frame of windows with a caption.

#include "PlatFrame.h"

#include "PlatFocus.h"
#include "PlatFont.h"
#include "PlatGdi.h"
#include "PlatModal.h"
#include "PlatPaint.h"
#include "PlatText.h"

namespace plat {

// Measures, paints, hit-tests and drags a simple caption frame. adjustFrameRect grows a client
// rectangle by the same amounts by which the WM_NCCALCSIZE case of defFrameProc shrinks a window
// rectangle, so the two have to change together. Painting and hit testing share closeBox, which
// keeps the drawn box and the pressed one in the same place. A press on the caption activates the
// window and stays in moveLoop until the drag ends.
void adjustFrameRect(RECT* rect, DWORD style)
{
    if (!rect || (style & WS_CAPTION) != WS_CAPTION)
        return;
    rect->left -= kFrameBorder;
    rect->right += kFrameBorder;
    rect->top -= kFrameBorder + kCaptionHeight;
    rect->bottom += kFrameBorder;
}

}  // namespace plat

namespace plat::win {
namespace {

bool hasCaption(HWND hwnd)
{
    // WS_CAPTION is made of two style bits; a window with just a border has one of them, hence the
    // comparison with the full mask.
    return (DWORD(GetWindowLongA(hwnd, GWL_STYLE)) & WS_CAPTION) == WS_CAPTION;
}

// The close box in window coordinates.
RECT closeBox(const RECT& window)
{
    const int w = window.right - window.left;
    const int size = kCaptionHeight - 4;
    // A window 200 wide gets a 14-pixel box from (183, 3) to (197, 17), right and bottom excluded.
    return RECT{w - kFrameBorder - 2 - size, kFrameBorder + 2, w - kFrameBorder - 2, kFrameBorder + 2 + size};
}

void paintFrame(HWND hwnd, bool active)
{
    RECT wr{};
    GetWindowRect(hwnd, &wr);
    const int w = wr.right - wr.left;
    const int h = wr.bottom - wr.top;
    HDC dc = GetWindowDC(hwnd);
    if (!dc)
        return;
    RECT all{0, 0, w, h};
    FrameRect(dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
    RECT bar{kFrameBorder, kFrameBorder, w - kFrameBorder, kFrameBorder + kCaptionHeight};
    FillRect(dc, &bar, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    char text[256] = {};
    GetWindowTextA(hwnd, text, int(sizeof text));
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    // The text ends left of the close box: at 179 for a window 200 wide, where the box starts at
    // 183.
    RECT tr{bar.left + 4, bar.top, bar.right - kCaptionHeight - 2, bar.bottom};
    DrawTextA(dc, text, -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    SelectObject(dc, old);
    if (DWORD(GetWindowLongA(hwnd, GWL_STYLE)) & WS_SYSMENU) {
        RECT box = closeBox(wr);
        FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
        FrameRect(dc, &box, GetSysColorBrush(COLOR_3DDKSHADOW));
        // The cross: two diagonals three pixels in from the box's edges.
        HGDIOBJ pen = SelectObject(dc, CreatePen(0, 1, GetSysColor(COLOR_BTNTEXT)));
        // The second pass, one pixel to the right, thickens the lines. LineTo leaves out its end
        // point, so the two diagonals start and end at uneven offsets to look alike.
        for (int d = 0; d < 2; ++d) {
            MoveToEx(dc, box.left + 3 + d, box.top + 3, nullptr);
            LineTo(dc, box.right - 3 + d, box.bottom - 3);
            MoveToEx(dc, box.right - 4 + d, box.top + 3, nullptr);
            LineTo(dc, box.left + 2 + d, box.bottom - 3);
        }
        // Selecting the old pen hands back the created one, which can then be deleted.
        DeleteObject(SelectObject(dc, pen));
    }
    ReleaseDC(hwnd, dc);
}

// The window follows the pointer until the button is released.
void moveLoop(HWND hwnd)
{
    POINT start{};
    GetCursorPos(&start);
    RECT wr{};
    GetWindowRect(hwnd, &wr);
    bool running = true;
    SetCapture(hwnd);
    ModalLoop loop;
    loop.kind = ModalKind::Move;
    loop.window = hwnd;
    loop.filter = [&](const MSG& m) {
        if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
            POINT p = m.pt;
            // Reckoned from the starting rectangle and pointer, so steps do not add up errors:
            // left edge 100, press at 120, pointer at 150 gives 130.
            SetWindowPos(hwnd, 0, wr.left + p.x - start.x, wr.top + p.y - start.y, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            // The release has moved the window too, so it ends up at the release point.
            if (m.message == WM_LBUTTONUP)
                running = false;
            return true;
        }
        // Escape or a lost capture ends the drag where the window is; it does not go back.
        if (m.message == WM_CAPTURECHANGED || (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE)) {
            running = false;
            return true;
        }
        return false;
    };
    runModal(loop, running);
    // The capture may belong to another window by now, which must keep it.
    if (GetCapture() == hwnd)
        ReleaseCapture();
}

}  // namespace

bool defFrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg != WM_NCCALCSIZE && msg != WM_NCHITTEST && msg != WM_NCPAINT && msg != WM_NCACTIVATE &&
        msg != WM_NCLBUTTONDOWN)
        return false;
    if (!hasCaption(hwnd))
        return false;
    result = 0;
    switch (msg) {
    case WM_NCCALCSIZE: {
        RECT* r = reinterpret_cast<RECT*>(lParam);  // the first rectangle either way
        if (r) {
            r->left += kFrameBorder;
            r->right -= kFrameBorder;
            r->top += kFrameBorder + kCaptionHeight;
            r->bottom -= kFrameBorder;
            // A window smaller than its frame gets an empty client area, not a negative one.
            if (r->right < r->left)
                r->right = r->left;
            if (r->bottom < r->top)
                r->bottom = r->top;
        }
        return true;
    }
    case WM_NCHITTEST: {
        RECT wr{};
        GetWindowRect(hwnd, &wr);
        // The halves are signed: 0xFFF6 is -10, a point left of the screen origin.
        const int x = int16_t(uint16_t(uint32_t(lParam))) - wr.left;
        const int y = int16_t(uint16_t(uint32_t(lParam) >> 16)) - wr.top;
        const int w = wr.right - wr.left;
        const int h = wr.bottom - wr.top;
        if (x < 0 || y < 0 || x >= w || y >= h)
            result = HTNOWHERE;
        else if (x < kFrameBorder || y < kFrameBorder || x >= w - kFrameBorder || y >= h - kFrameBorder)
            result = HTBORDER;
        else if (y < kFrameBorder + kCaptionHeight) {
            RECT box = closeBox(wr);
            const bool inBox = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
            // Without WS_SYSMENU no box is painted, and its place counts as caption and drags the
            // window.
            result = inBox && (DWORD(GetWindowLongA(hwnd, GWL_STYLE)) & WS_SYSMENU) ? HTCLOSE : HTCAPTION;
        } else
            result = HTCLIENT;
        return true;
    }
    case WM_NCPAINT:
        paintFrame(hwnd, GetActiveWindow() == hwnd);
        return true;
    case WM_NCACTIVATE:
        // wParam names the state to show, whichever window is active at the moment.
        paintFrame(hwnd, wParam != 0);
        result = TRUE;
        return true;
    case WM_NCLBUTTONDOWN:
        if (wParam == WPARAM(HTCLOSE)) {
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
            return true;
        }
        if (wParam == WPARAM(HTCAPTION)) {
            // Comes first because the moves themselves use SWP_NOACTIVATE.
            SetActiveWindow(hwnd);
            moveLoop(hwnd);
            return true;
        }
        return false;
    default:
        return false;
    }
}

}  // namespace plat::win
