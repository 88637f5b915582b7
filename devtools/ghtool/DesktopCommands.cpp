// ghtool desk-demo: two overlapping windows and a dialog on the desktop,
// headless or shown through the X11 backend, with an optional wallpaper.

#include <cstdio>
#include <map>
#include <string>

#include "GhTool.h"
#include "PlatDesktop.h"
#include "PlatDialog.h"
#include "PlatEventLoop.h"
#include "PlatFocus.h"
#include "PlatFont.h"
#include "PlatMessageQueue.h"
#include "PlatRegion.h"
#include "PlatRegistry.h"
#include "PlatText.h"

namespace ghtool {
namespace {

// What demoProc needs to know about one window: the name that starts its echo lines and appears in
// its text, the fill colour, and whether input is printed.
struct DemoWindow {
    std::string name;
    COLORREF background;
    bool echo = false;
};

// The window procedure is a plain function without a context pointer, so it finds its data by
// handle in this map. It is filled by makeWindow and cleared at the end of deskDemo.
std::map<HWND, DemoWindow>& demoWindows()
{
    static std::map<HWND, DemoWindow> windows;
    return windows;
}

void echo(const DemoWindow& w, const char* message, const std::string& detail)
{
    std::printf("%s %s %s\n", w.name.c_str(), message, detail.c_str());
    // Flushed line by line, so a program reading through a pipe sees each event at once and not
    // when the buffer fills.
    std::fflush(stdout);
}

// Both halves are read as signed 16-bit values, because a position left of or above the client
// area is negative: 0x0005FFFF gives "-1,5", not "65535,5".
std::string pointText(LPARAM l)
{
    return std::to_string(int16_t(l & 0xFFFF)) + "," + std::to_string(int16_t(l >> 16 & 0xFFFF));
}


LRESULT demoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto it = demoWindows().find(hwnd);
    // Messages sent while CreateWindowExA is still running arrive before makeWindow has entered
    // the handle, so they take this way out.
    if (it == demoWindows().end())
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    const DemoWindow& w = it->second;
    // Echoing does not consume a message: after the switch it goes on to the default handling as
    // it would without the echo.
    if (w.echo) {
        char vk[16];
        std::snprintf(vk, sizeof vk, "0x%02X", unsigned(wParam));
        switch (msg) {
        case WM_LBUTTONDOWN: echo(w, "WM_LBUTTONDOWN", pointText(lParam)); break;
        case WM_LBUTTONUP: echo(w, "WM_LBUTTONUP", pointText(lParam)); break;
        case WM_RBUTTONDOWN: echo(w, "WM_RBUTTONDOWN", pointText(lParam)); break;
        case WM_RBUTTONUP: echo(w, "WM_RBUTTONUP", pointText(lParam)); break;
        // The wheel distance is the signed high word, so one notch is 120 forward and -120 back.
        case WM_MOUSEWHEEL: echo(w, "WM_MOUSEWHEEL", std::to_string(int16_t(wParam >> 16 & 0xFFFF))); break;
        case WM_KEYDOWN: echo(w, "WM_KEYDOWN", vk); break;
        case WM_KEYUP: echo(w, "WM_KEYUP", vk); break;
        case WM_CHAR: echo(w, "WM_CHAR", std::to_string(unsigned(wParam))); break;
        default: break;
        }
    }
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint also validates the update region; a WM_PAINT answered without it would come
        // again and again.
        HDC dc = BeginPaint(hwnd, &ps);
        RECT client{};
        GetClientRect(hwnd, &client);
        HBRUSH back = CreateSolidBrush(w.background);
        FillRect(dc, &client, back);
        DeleteObject(back);
        // Rectangles in three colours, framed in black.
        const COLORREF colours[] = {RGB(200, 40, 40), RGB(40, 160, 60), RGB(40, 60, 200)};
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        for (int i = 0; i < 3; ++i) {
            HBRUSH b = CreateSolidBrush(colours[i]);
            HGDIOBJ old = SelectObject(dc, b);
            // Each rectangle lies 60 right of and 20 below the one before, and all are 70 x 60.
            // The first spans 20 to 90 and the second starts at 80, so neighbours overlap by 10
            // and the later one covers the earlier.
            Rectangle(dc, 20 + i * 60, 50 + i * 20, 90 + i * 60, 110 + i * 20);
            // The old brush goes back first, because a brush still selected into a DC must not be
            // deleted.
            SelectObject(dc, old);
            DeleteObject(b);
        }
        SelectObject(dc, oldPen);
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        const std::string text = "Fenster " + w.name + ": Rechtecke und eine Zeile Text";
        TextOutA(dc, 12, 14, text.c_str(), int(text.size()));
        SelectObject(dc, oldFont);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// TRUE for WM_INITDIALOG lets the dialog manager set the focus, and FALSE leaves every other
// message to it. Nothing here ends the dialog, so OK does not close it; deskDemo destroys it.
INT_PTR dialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

// The two values together choose the style: tile writes 1 and 0, stretch 0 and 2, center 0 and 0.
bool setWallpaper(const std::string& path, const std::string& style)
{
    // The style values the wallpaper command writes.
    const char* tile = style == "tile" ? "1" : "0";
    const char* stretch = style == "stretch" ? "2" : "0";
    HKEY key = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\desktop", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    // The size of 2 is the digit and its terminating zero, which REG_SZ data includes. The second
    // value is not written if the first fails, but the key is closed either way.
    bool ok = RegSetValueExA(key, "TileWallpaper", 0, REG_SZ, reinterpret_cast<const BYTE*>(tile), 2) ==
                  ERROR_SUCCESS &&
              RegSetValueExA(key, "WallpaperStyle", 0, REG_SZ, reinterpret_cast<const BYTE*>(stretch), 2) ==
                  ERROR_SUCCESS;
    RegCloseKey(key);
    // The style values are written first, so they are already in place when the new picture is
    // set.
    return ok && SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(path.c_str()),
                                       SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
}

// The class GhDeskDemo must be registered before. WS_POPUP without a border style gives a window
// that is all client area, so w and h are the painted size. It is created hidden and shown by
// deskDemo, after its data is in the map.
HWND makeWindow(const char* name, COLORREF background, bool echoInput, int x, int y, int w, int h)
{
    HWND hwnd = CreateWindowExA(0, "GhDeskDemo", (std::string("Fenster ") + name).c_str(), WS_POPUP, x, y, w, h,
                                0, 0, 0, nullptr);
    if (hwnd)
        demoWindows()[hwnd] = DemoWindow{name, background, echoInput};
    return hwnd;
}

int deskDemo(const Args& args)
{
    std::string shot, wallpaper, style = "center";
    long long hold = 0;
    bool echoInput = false, empty = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that stands last without its value matches no branch and ends in the usage
        // message.
        const bool more = i + 1 < args.size();
        if (a == "--shot" && more)
            shot = args[++i];
        else if (a == "--hold" && more) {
            if (!parseInt(args[++i], hold) || hold < 0)
                return usage("desk-demo");
        } else if (a == "--echo-input")
            echoInput = true;
        else if (a == "--empty")
            empty = true;
        else if (a == "--wallpaper" && more)
            wallpaper = args[++i];
        else if (a == "--style" && more) {
            style = args[++i];
            if (style != "tile" && style != "center" && style != "stretch")
                return usage("desk-demo");
        } else
            return usage("desk-demo");
    }
    // The desktop has to run before the wallpaper is set and the windows are made.
    plat::startDesktop();
    if (!wallpaper.empty() && !setWallpaper(wallpaper, style))
        return fail("desk-demo: cannot show " + wallpaper + " as the wallpaper");

    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = demoProc;
    wc.lpszClassName = "GhDeskDemo";
    wc.hCursor = LoadCursorA(0, IDC_ARROW);
    RegisterClassExA(&wc);

    HWND a = 0, b = 0, dialog = 0;
    if (!empty) {
        a = makeWindow("A", RGB(210, 225, 245), echoInput, 100, 100, 400, 300);
        b = makeWindow("B", RGB(250, 240, 200), echoInput, 300, 250, 300, 200);
        if (!a || !b)
            return fail("desk-demo: cannot make the windows");
        // The region's right and bottom edges are exclusive, hence 301 x 201 for a window of 300 x
        // 200. The system owns the region after this call, so it is not deleted here. No redraw is
        // asked for, as the window is still hidden.
        SetWindowRgn(b, CreateRoundRectRgn(0, 0, 301, 201, 5, 5), FALSE);
        plat::DialogTemplate t;
        t.caption = "Dialog von A";
        t.cx = 160;
        t.cy = 70;
        t.items = {
            plat::DialogItem{"STATIC", 100, "Ein Dialog, dessen Besitzer A ist.", SS_LEFT, 8, 8, 144, 10},
            plat::DialogItem{"BUTTON", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 55, 46, 50, 14},
        };
        dialog = CreateDialogIndirectParamA(0, &t, a, dialogProc, 0);
        // The dialog may be missing without ending the demo; each later use tests the handle.
        if (dialog)
            SetWindowPos(dialog, 0, 800, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(a, SW_SHOW);
        ShowWindow(b, SW_SHOW);
        if (dialog)
            ShowWindow(dialog, SW_SHOWNA);
    }
    // Everything painted and composed (and shown) before the shot.
    plat::EventLoop& loop = plat::EventLoop::current();
    // Runs until no event is left, so the painting caused by showing the windows is done before
    // the desktop is composed.
    while (loop.dispatchOne()) {
    }
    plat::composeDesktop();
    if (!shot.empty() && !plat::saveScreenshot(shot))
        return fail("desk-demo: cannot write " + shot);
    // Printed after the screenshot is written, so whoever waits for this line can open the file.
    // The flush matters because the process may stay in the loop below for the whole hold time.
    std::printf("ready\n");
    std::fflush(stdout);
    if (hold > 0) {
        // A message loop as a program runs it, so keys become WM_CHAR.
        loop.startTimer(int(hold * 1000), [](plat::TimerId) { PostQuitMessage(0); });
        MSG m{};
        // WM_QUIT from the timer makes GetMessageA return 0 and an error makes it return -1; both
        // end the loop.
        while (GetMessageA(&m, 0, 0, 0) > 0) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    // Destroying A also destroys the dialog it owns, so the dialog goes first and each handle is
    // tested before use. The map is cleared only afterwards, since demoProc still looks up the
    // handles while the windows go down.
    for (HWND h : {dialog, b, a})
        if (h && IsWindow(h))
            DestroyWindow(h);
    demoWindows().clear();
    return 0;
}

const Command kCommands[] = {
    {"desk-demo",
     "[--shot F.ppm] [--hold S] [--echo-input] [--empty] [--wallpaper F.bmp --style tile|center|stretch]",
     "two overlapping windows and a dialog on the desktop; prints ready once shown", deskDemo},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
