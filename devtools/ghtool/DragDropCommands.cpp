// ghtool subcommands over clipboard formats and drag and drop.

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GDragDrop.h"
#include "GString.h"
#include "GhTool.h"
#include "PlatClipboard.h"
#include "PlatInput.h"
#include "PlatWindow.h"

namespace ghtool {
namespace {

// The source side: a block holding the format code as text.
class SimSourceHandler : public GDropSourceTypeHandler {
public:
    // The block holds the characters without a closing zero: for code 5 it is the 8 bytes of
    // "format 5". When the allocation fails, m_block stays null and cmdDndSim stops before the
    // handler is added to the source.
    explicit SimSourceHandler(GClipboardFormat format) : m_format(format)
    {
        std::string text = "format " + std::to_string(format);
        m_block = GlobalAlloc(GMEM_MOVEABLE, text.size());
        if (void* p = GlobalLock(m_block)) {
            std::memcpy(p, text.data(), text.size());
            GlobalUnlock(m_block);
        }
    }
    // The handler owns its block and frees it here, so data() is good only while the handler
    // lives.
    ~SimSourceHandler() override { GlobalFree(m_block); }
    GClipboardFormat format() const override { return m_format; }
    HGLOBAL data() const override { return m_block; }

private:
    GClipboardFormat m_format;
    HGLOBAL m_block;
};

class SimTargetHandler : public GDropTargetTypeHandler {
public:
    explicit SimTargetHandler(GClipboardFormat format) : m_format(format) {}
    GClipboardFormat format() const override { return m_format; }
    // Nothing is done with the dropped data, since the command reports only which handler was
    // chosen, and reads that from the target's wrapper afterwards.
    void drop(const void*, SIZE_T, const POINTL&) override {}

private:
    GClipboardFormat m_format;
};

// Two windows side by side for a drag between real windows: the source at
// 0..100 and the target at 200..300 on the screen; a press in the source
// runs the drag.
struct DragWindows {
    HWND source = 0;
    HWND target = 0;
    // Run by proc from inside the dispatch of the press, so the whole drag takes place before
    // DispatchMessageA returns to the loop in cmdDndSim.
    std::function<void()> onPress;
    // Set before onPress runs. It keeps a second press from starting another drag and tells the
    // message loop in cmdDndSim to stop.
    bool pressed = false;

    // A window procedure is a plain function with no object, so it finds the instance through this
    // one pointer. Only one DragWindows can be in use at a time, as a second create() would take
    // the pointer over.
    static DragWindows*& current()
    {
        static DragWindows* windows = nullptr;
        return windows;
    }
    static LRESULT proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        DragWindows* w = current();
        // While create() is still running, source is 0, so the messages sent during creation go on
        // to DefWindowProcA. The flag goes up before onPress because a drag may dispatch messages
        // itself, and a press among them must not start a nested drag.
        if (w && hwnd == w->source && msg == WM_LBUTTONDOWN && !w->pressed) {
            w->pressed = true;
            w->onPress();
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    bool create()
    {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = proc;
        wc.lpszClassName = "GhToolDragWindow";
        RegisterClassExA(&wc);
        // Set before the windows are made, since CreateWindowExA already calls proc.
        current() = this;
        source = CreateWindowExA(0, wc.lpszClassName, "Quelle", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0,
                                 nullptr);
        target = CreateWindowExA(0, wc.lpszClassName, "Ziel", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, 0, 0, 0,
                                 nullptr);
        // If only one window could be made, it is left to the destructor, which destroys whichever
        // handle is not 0.
        return source && target;
    }
    ~DragWindows()
    {
        // The windows go before the pointer is cleared, so proc still finds the instance for the
        // messages sent during their destruction.
        for (HWND h : {source, target})
            if (h)
                DestroyWindow(h);
        current() = nullptr;
    }
};

// Queues one event and returns at once; the event is handled only when something later takes
// messages from the queue. Mouse events leave vk at 0.
void feedInput(plat::InputEvent::Type type, int x, int y, UINT vk = 0)
{
    plat::InputEvent e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.vk = vk;
    plat::postInput(e);
}

struct Choice {
    const char* name;
    DWORD value;
};

// The values are MK_ flags. The drag without windows passes them on as pointer state, while the
// one with windows turns each flag into a key press.
const Choice kKeys[] = {{"none", 0}, {"ctrl", MK_CONTROL}, {"shift", MK_SHIFT}, {"ctrl+shift", MK_CONTROL | MK_SHIFT}};
const Choice kAllowed[] = {{"none", DROPEFFECT_NONE},
                           {"copy", DROPEFFECT_COPY},
                           {"move", DROPEFFECT_MOVE},
                           {"both", DROPEFFECT_COPY | DROPEFFECT_MOVE}};

// The array's length is deduced, so a table can grow without a change here. The match is exact,
// and value is left as it was when no name fits.
template <std::size_t N>
bool pick(const Choice (&choices)[N], const std::string& name, DWORD& value)
{
    for (const Choice& c : choices)
        if (name == c.name) {
            value = c.value;
            return true;
        }
    return false;
}

// "F,F..." into codes; a code from 0 up is registered under a name of its own
// (1 under the private layer format's name).
bool parseFormats(const std::string& list, std::vector<GClipboardFormat>& codes)
{
    // For "-1,5", -1 is taken as it is because negative codes need no registration, and 5 is first
    // registered as "ghtool format 5". A bad piece ends the walk with the earlier codes already in
    // the list, so the caller must give up on false. Codes are appended, so a repeated option adds
    // to the former ones.
    for (const GString& piece : GString(list.c_str()).split(",")) {
        long long n = 0;
        if (!parseInt(piece.c_str(), n) || n < cfDib || n > 127)
            return false;
        auto code = static_cast<GClipboardFormat>(n);
        if (code >= 0) {
            std::string name = code == cfGHLayer1 ? "Glimmerhaus Layer 1.0" : "ghtool format " + std::to_string(n);
            if (!registerClipboardFormat(code, name.c_str()))
                return false;
        }
        codes.push_back(code);
    }
    return !codes.empty();
}

// Reads the options, builds a source and a target with one handler per code in the order given,
// queues the pointer's path, runs the drag and prints the outcome.
int cmdDndSim(const Args& args)
{
    std::vector<GClipboardFormat> offer, accept;
    DWORD keys = 0;
    DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    bool getDataFails = false, escape = false, windows = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that is the last word has no value, fails its test below and ends in the usage
        // text.
        bool hasValue = i + 1 < args.size();
        if (a == "--offer" && hasValue) {
            // The index is advanced in the condition, so args[i] in the message is already the
            // rejected value and not the option's name.
            if (!parseFormats(args[++i], offer))
                return fail("--offer: a list of format codes from -3 to 127 expected, got " + args[i]);
        } else if (a == "--accept" && hasValue) {
            if (!parseFormats(args[++i], accept))
                return fail("--accept: a list of format codes from -3 to 127 expected, got " + args[i]);
        } else if (a == "--keys" && hasValue) {
            if (!pick(kKeys, args[++i], keys))
                return fail("--keys: none, ctrl, shift or ctrl+shift expected, got " + args[i]);
        } else if (a == "--allowed" && hasValue) {
            if (!pick(kAllowed, args[++i], allowed))
                return fail("--allowed: none, copy, move or both expected, got " + args[i]);
        } else if (a == "--getdata-fails") {
            getDataFails = true;
        } else if (a == "--escape") {
            escape = true;
        } else if (a == "--windows") {
            windows = true;
        } else {
            return usage("dnd-sim");
        }
    }
    if (offer.empty() || accept.empty())
        return usage("dnd-sim");

    // The sources and targets get raw pointers to the handlers. Each vector is declared before the
    // object using it, so it is destroyed after that object; swapping the declarations would leave
    // the object with dangling pointers during its destruction.
    std::vector<std::unique_ptr<SimSourceHandler>> sourceHandlers;
    GDropSource source;
    for (GClipboardFormat f : offer) {
        sourceHandlers.push_back(std::make_unique<SimSourceHandler>(f));
        if (!sourceHandlers.back()->data())
            return fail("no memory for the offered data");
        source.addHandler(sourceHandlers.back().get());
    }
    std::vector<std::unique_ptr<SimTargetHandler>> targetHandlers;
    GDropTarget target;
    for (GClipboardFormat f : accept) {
        targetHandlers.push_back(std::make_unique<SimTargetHandler>(f));
        target.addHandler(targetHandlers.back().get());
    }
    // Filled in by the drag lambda through its reference capture, and printed at the end for both
    // kinds of drag.
    uint8_t effect = 0;
    uint8_t result = 0;
    // The receiver's copy of the data cannot be made, so GetData fails.
    auto drag = [&] {
        // The pointer makes the failure optional, yet lets it last until the lambda returns, past
        // doDragDrop. The offered blocks were allocated earlier and are not touched by it.
        std::unique_ptr<plat::ScopedGlobalAllocFailure> failing;
        if (getDataFails)
            failing = std::make_unique<plat::ScopedGlobalAllocFailure>();
        result = source.doDragDrop(effect, allowed);
    };
    if (windows) {
        DragWindows pair;
        if (!pair.create())
            return fail("the two windows could not be made");
        if (!target.registerWindow(pair.target))
            return fail("the target window could not be registered");
        pair.onPress = drag;
        // Press in the source with the keys held, move onto the target, then
        // release or press Escape there.
        using T = plat::InputEvent::Type;
        // The whole gesture is queued before any message is dispatched, because the press starts a
        // drag that does not return until it is over. The events after the press have to be
        // waiting for it by then. The points are the middles of the windows: 50 in 0..100 and 250
        // in 200..300.
        feedInput(T::Move, 50, 50);
        if (keys & MK_CONTROL)
            feedInput(T::KeyDown, 50, 50, VK_CONTROL);
        if (keys & MK_SHIFT)
            feedInput(T::KeyDown, 50, 50, VK_SHIFT);
        feedInput(T::ButtonDown, 50, 50);
        feedInput(T::Move, 250, 50);
        if (escape)
            feedInput(T::KeyDown, 250, 50, VK_ESCAPE);
        feedInput(T::ButtonUp, 250, 50);
        MSG m{};
        // The flag is tested first, so the loop takes no more messages once the press has run the
        // drag. It also ends when the queue runs empty, and the check below tells the two cases
        // apart.
        while (!pair.pressed && PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        if (!pair.pressed)
            return fail("the press did not reach the source window");
    } else {
        // No window is made here: the number serves only as the handle under which the target is
        // registered and its bounds are set.
        const HWND window = 1;
        if (!target.registerWindow(window))
            return fail("the target window could not be registered");
        plat::setDropTargetBounds(window, {0, 0, 100, 100});

        // Press outside the target, move onto it, then release or press Escape.
        plat::setDragInputState({200, 200}, MK_LBUTTON | keys);
        // The two steps differ only in MK_LBUTTON: with ctrl, the first carries MK_LBUTTON and
        // MK_CONTROL, the second MK_CONTROL alone, which is the release. They are queued ahead
        // because drag() returns only when the drag has ended.
        plat::postDragPointer({50, 50}, MK_LBUTTON | keys);
        if (escape)
            plat::postDragEscape();
        else
            plat::postDragPointer({50, 50}, keys);
        drag();
    }
    // Both the wrapper and the chosen handler can be null; either way "none" is printed.
    GDropTargetTypeHandler* chosen = target.wrapper() ? target.wrapper()->chosenHandler() : nullptr;
    std::string handler = chosen ? std::to_string(chosen->format()) : "none";
    std::printf("handler=%s result=%d effect=%d\n", handler.c_str(), result, effect);
    return 0;
}

int cmdCfRegister(const Args& args)
{
    if (args.empty())
        return usage("cf-register");
    bool refused = false;
    for (const std::string& name : args) {
        UINT id = RegisterClipboardFormatA(name.c_str());
        std::printf("%u\n", id);
        // A refused name prints 0 and the loop goes on, so there is one output line per argument;
        // the failure is reported after the last one.
        refused = refused || id == 0;
    }
    return refused ? fail("a name was refused (empty or longer than 255 bytes)") : 0;
}

// The usage() calls above repeat these names, so a command has to be renamed in both places.
const Command kCommands[] = {
    {"dnd-sim",
     "--offer F,F... --accept F,F... [--keys none|ctrl|shift|ctrl+shift] [--allowed none|copy|move|both] "
     "[--getdata-fails] [--escape] [--windows]",
     "run one simulated drag from a source offering the format codes to a target accepting them; print "
     "handler=F result=R effect=E; --windows: between two real windows, by a press in the source and the "
     "release over the target",
     cmdDndSim},
    {"cf-register", "NAME...", "print the clipboard format id registered for each name, one a line", cmdCfRegister},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
