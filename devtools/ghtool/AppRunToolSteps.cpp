// The steps and print topics of ghtool app-run that every tool check drives
// the program with: pointer, key and typed input to a picture window through
// the platform's input path (so that the window routes it as it routes the
// user's: threshold, capture, shift state), a shot of a window's client
// pixels; and the current tool's overlays, the status bar text, the cursor a
// tool set last and a window's zoom, scroll position and client size.

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "AppRun.h"
#include "Core.h"
#include "GcSimple.h"
#include "GhTool.h"
#include "MainForm.h"
#include "OverlayObject.h"
#include "PicFrame.h"
#include "PictureFramePanel.h"
#include "PixelIO.h"
#include "PlatInput.h"
#include "PlatModal.h"
#include "PlatPaint.h"
#include "PlatEditEngine.h"
#include "ToolMode.h"
#include "ToolModeSrv.h"
#include "ToolBarPrint.h"
#include "ToolParamsTb.h"
#include "VclApplication.h"
#include "WindowShot.h"

namespace ghtool {
namespace {

using T = plat::InputEvent::Type;

// The event clock: a step's events are 20 ms apart on it.
uint32_t g_clock = 500000;

void feed(T type, const GPoint& screen, int button = 1, uint32_t vk = 0, uint32_t codePoint = 0)
{
    plat::InputEvent e;
    e.type = type;
    e.x = screen.x;
    e.y = screen.y;
    e.button = button;
    e.vk = vk;
    e.codePoint = codePoint;
    e.time = (g_clock += 20);
    plat::postInput(e);
    // Each event reaches the window before the next is posted (a queued move
    // would take the place of the one before).
    Application->ProcessMessages();
}

TPicFrame* frameAt(int index)
{
    const GcPictureFramePanel* panel = theMainForm->framePanel;
    if (!panel || index < 0 || index >= panel->frameCount())
        return nullptr;
    return panel->frames()[index];
}

std::vector<std::string> wordsOf(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// The window of the step's first word; prints "mouse: no window I" (with the
// step's name) when there is none.
TPicFrame* stepFrame(const char* step, const std::vector<std::string>& w, bool& ok)
{
    long long index = -1;
    ok = !w.empty() && parseInt(w[0], index);
    if (!ok)
        return nullptr;
    TPicFrame* frame = index >= 0 && index <= INT32_MAX ? frameAt(int(index)) : nullptr;
    if (!frame)
        std::printf("%s: no window %lld\n", step, index);
    return frame;
}

struct Buttons {
    int button = 1;  // 1 left, 2 middle, 3 right
    std::vector<uint32_t> modifiers;
};

// [right|middle] [shift] [ctrl] [alt] from w[from] on.
bool parseButtons(const std::vector<std::string>& w, std::size_t from, Buttons& b)
{
    for (std::size_t i = from; i < w.size(); ++i) {
        if (w[i] == "right")
            b.button = 3;
        else if (w[i] == "middle")
            b.button = 2;
        else if (w[i] == "shift")
            b.modifiers.push_back(VK_SHIFT);
        else if (w[i] == "ctrl")
            b.modifiers.push_back(VK_CONTROL);
        else if (w[i] == "alt")
            b.modifiers.push_back(VK_MENU);
        else
            return false;
    }
    return true;
}

void pressModifiers(const Buttons& b, bool down)
{
    for (uint32_t vk : b.modifiers)
        feed(down ? T::KeyDown : T::KeyUp, GPoint(), 1, vk);
}

// mouse I down|move|up|dbl X,Y [right|middle] [shift] [ctrl] [alt]
bool stepMouse(const std::string& argument)
{
    const std::vector<std::string> w = wordsOf(argument);
    bool ok = false;
    TPicFrame* frame = stepFrame("mouse", w, ok);
    if (!ok)
        return false;
    GPoint p;
    Buttons b;
    if (w.size() < 3 || !parsePoint(w[2], p) || !parseButtons(w, 3, b))
        return false;
    const std::string& kind = w[1];
    if (kind != "down" && kind != "move" && kind != "up" && kind != "dbl")
        return false;
    if (!frame)
        return true;
    const GPoint screen = frame->clientToScreen(p);
    pressModifiers(b, true);
    if (kind == "move") {
        feed(T::Move, screen, b.button);
    } else if (kind == "down") {
        feed(T::Move, screen, b.button);
        feed(T::ButtonDown, screen, b.button);
    } else if (kind == "up") {
        feed(T::ButtonUp, screen, b.button);
    } else {
        feed(T::Move, screen, b.button);
        feed(T::ButtonDown, screen, b.button);
        feed(T::ButtonUp, screen, b.button);
        feed(T::ButtonDown, screen, b.button);
        feed(T::ButtonUp, screen, b.button);
    }
    pressModifiers(b, false);
    return true;
}

// drag I X,Y X,Y... [right] [shift] [ctrl] [alt]
bool stepDrag(const std::string& argument)
{
    const std::vector<std::string> w = wordsOf(argument);
    bool ok = false;
    TPicFrame* frame = stepFrame("drag", w, ok);
    if (!ok)
        return false;
    std::vector<GPoint> points;
    std::size_t i = 1;
    for (GPoint p; i < w.size() && parsePoint(w[i], p); ++i)
        points.push_back(p);
    Buttons b;
    if (points.size() < 2 || !parseButtons(w, i, b))
        return false;
    if (!frame)
        return true;
    pressModifiers(b, true);
    feed(T::Move, frame->clientToScreen(points.front()), b.button);
    feed(T::ButtonDown, frame->clientToScreen(points.front()), b.button);
    for (std::size_t k = 1; k < points.size(); ++k)
        feed(T::Move, frame->clientToScreen(points[k]), b.button);
    feed(T::ButtonUp, frame->clientToScreen(points.back()), b.button);
    pressModifiers(b, false);
    return true;
}

// keydown I KEY / keyup I KEY
bool keyStep(const char* name, const std::string& argument, bool down)
{
    const std::vector<std::string> w = wordsOf(argument);
    bool ok = false;
    TPicFrame* frame = stepFrame(name, w, ok);
    UINT vk = 0, modifiers = 0;
    if (!ok || w.size() != 2 || !plat::parseKeyName(w[1], &vk, &modifiers) || modifiers)
        return false;
    if (!frame)
        return true;
    frame->SetFocus();
    feed(down ? T::KeyDown : T::KeyUp, GPoint(), 1, vk);
    return true;
}

bool stepKeyDown(const std::string& argument) { return keyStep("keydown", argument, true); }
bool stepKeyUp(const std::string& argument) { return keyStep("keyup", argument, false); }

// type I TEXT: the characters, each as a key that only types it.
bool stepType(const std::string& argument)
{
    const auto gap = argument.find(' ');
    const std::vector<std::string> w = wordsOf(argument.substr(0, gap));
    bool ok = false;
    TPicFrame* frame = stepFrame("type", w, ok);
    if (!ok || gap == std::string::npos)
        return false;
    if (!frame)
        return true;
    frame->SetFocus();
    for (char32_t c : plat::decodeUtf8(argument.substr(gap + 1))) {
        feed(T::KeyDown, GPoint(), 1, 0xE2, uint32_t(c));
        feed(T::KeyUp, GPoint(), 1, 0xE2, 0);
    }
    return true;
}

// winshot I FILE.ppm: the window's client pixels.
bool stepWinshot(const std::string& argument)
{
    const std::vector<std::string> w = wordsOf(argument);
    bool ok = false;
    TPicFrame* frame = stepFrame("winshot", w, ok);
    if (!ok || w.size() != 2)
        return false;
    if (!frame)
        return true;
    const HWND hwnd = frame->GetHandle();
    RedrawWindow(hwnd, nullptr, 0, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Application->ProcessMessages();
    GdiFlush();
    // The picture area's top-left, relative to the system client area.
    POINT systemClient{0, 0};
    ClientToScreen(hwnd, &systemClient);
    const GPoint area = frame->clientToScreen(GPoint(0, 0));
    std::string error;
    if (!writeSurfaceRectPpm(hwnd, area.x - systemClient.x, area.y - systemClient.y, frame->getClientWidth(),
                             frame->getClientHeight(), w[1], error))
        std::printf("winshot: %s\n", error.c_str());
    return true;
}

// bar-press I, bar-choose I N, bar-edit I V: the main window's tool bar
// component I clicked, set to item N as a user choice does, typed into.
bool barIndex(const std::vector<std::string>& w, std::size_t count, int& index)
{
    long long v = 0;
    if (w.size() != count || !parseInt(w[0], v) || v < 0 || v > 1000)
        return false;
    index = int(v);
    return theMainForm->toolParamsBar != nullptr;
}

bool stepBarPress(const std::string& argument)
{
    const std::vector<std::string> w = wordsOf(argument);
    int index = 0;
    return barIndex(w, 1, index) && pressBarItem(*theMainForm->toolParamsBar, index);
}

bool stepBarChoose(const std::string& argument)
{
    const std::vector<std::string> w = wordsOf(argument);
    int index = 0;
    long long item = 0;
    return barIndex(w, 2, index) && parseInt(w[1], item) && item >= 0 && item < 1000 &&
           chooseBarItem(*theMainForm->toolParamsBar, index, int(item));
}

bool stepBarEdit(const std::string& argument)
{
    const std::vector<std::string> w = wordsOf(argument);
    int index = 0;
    return barIndex(w, 2, index) && editBarItem(*theMainForm->toolParamsBar, index, w[1]);
}

const AppRunStep kSteps[] = {
    {"mouse", "I down|move|up|dbl X,Y [right|middle] [shift] [ctrl] [alt]", stepMouse},
    {"drag", "I X,Y X,Y... [right] [shift] [ctrl] [alt]", stepDrag},
    {"keydown", "I KEY", stepKeyDown},
    {"keyup", "I KEY", stepKeyUp},
    {"type", "I TEXT", stepType},
    {"winshot", "I FILE.ppm", stepWinshot},
    {"bar-press", "I", stepBarPress},
    {"bar-choose", "I N", stepBarChoose},
    {"bar-edit", "I V", stepBarEdit},
};

GHTOOL_APP_RUN_STEPS(kSteps);

// --- topics -----------------------------------------------------------------------------

const char* overlayClass(const OverlayObject* o)
{
    if (dynamic_cast<const CloneSrcOvOb*>(o))
        return "CloneSrcOvOb";
    if (dynamic_cast<const BrushOutlineOvOb*>(o))
        return "BrushOutlineOvOb";
    if (dynamic_cast<const LineOvOb*>(o))
        return "LineOvOb";
    if (dynamic_cast<const RectOvOb*>(o))
        return "RectOvOb";
    if (dynamic_cast<const PolygonOvOb*>(o))
        return "PolygonOvOb";
    return "OverlayObject";
}

void printOverlayList(const char* owner, const OverlayObjectVector& list)
{
    for (const OverlayObject* o : list) {
        const GRect b = o->bounds();
        std::printf("overlay %s %s visible=%d bounds=%d,%d,%d,%d\n", owner, overlayClass(o), o->isVisible() ? 1 : 0,
                    b.left, b.top, b.right, b.bottom);
    }
}

bool printOverlays(const std::string& argument)
{
    if (!argument.empty())
        return false;
    const ToolMode* tool = theCore && theCore->toolModeSrv ? theCore->toolModeSrv->current(false) : nullptr;
    if (tool)
        printOverlayList("tool", tool->overlays());
    if (const TPicFrame* frame = theMainForm->getActivePictureFrame())
        printOverlayList("window", frame->overlays());
    return true;
}

bool printStatus(const std::string& argument)
{
    if (!argument.empty())
        return false;
    const GString text = theMainForm->statusBar ? theMainForm->statusBar->getText() : GString();
    std::printf("status %s\n", appRunQuoted(text.c_str()).c_str());
    return true;
}

bool printToolbarTopic(const std::string& argument)
{
    if (!argument.empty() || !theMainForm->toolParamsBar)
        return false;
    printToolBar(*theMainForm->toolParamsBar);
    return true;
}

bool printCursor(const std::string& argument)
{
    if (!argument.empty())
        return false;
    std::printf("cursor %d\n", int(ToolMode::lastCursor()));
    return true;
}

bool printFrame(const std::string& argument)
{
    long long index = -1;
    if (!parseInt(argument, index))
        return false;
    const TPicFrame* frame = index >= 0 && index <= INT32_MAX ? frameAt(int(index)) : nullptr;
    if (!frame) {
        std::printf("frame: no window %lld\n", index);
        return true;
    }
    const GPoint s = frame->scrollPosition();
    std::printf("frame %lld zoom=%.17g scroll=%d,%d client=%d,%d\n", index, frame->getZoom(), s.x, s.y,
                frame->getClientWidth(), frame->getClientHeight());
    return true;
}

const AppRunTopic kTopics[] = {
    {"overlays", "", printOverlays},
    {"status", "", printStatus},
    {"cursor", "", printCursor},
    {"frame", "I", printFrame},
    {"toolbar", "", printToolbarTopic},
};

GHTOOL_APP_RUN_TOPICS(kTopics);

}  // namespace
}  // namespace ghtool
