// frame-panel's recording tool and input steps (ShellFrameInput.h).

#include "ShellFrameInput.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "BrushModel.h"
#include "Core.h"
#include "GClipboardFormat.h"
#include "GDragDrop.h"
#include "GModule.h"
#include "GcButton.h"
#include "GhTool.h"
#include "Layer.h"
#include "LoaderSrv.h"
#include "PicFrame.h"
#include "Picture.h"
#include "PixelIO.h"
#include "PlatInput.h"
#include "PlatModal.h"
#include "PlatSystem.h"
#include "SkinFormEnv.h"
#include "SkinSrv.h"
#include "TEditDlg.h"
#include "ToolModeSrv.h"
#include "ToolModes.h"
#include "VclApplication.h"
#include "VclMenu.h"
#include "VclStdCtrls.h"

namespace ghtool {
namespace {

// Drives picture windows from worded steps and prints what comes of them. FrameToolRig::make turns
// a flag list into g_flags, loads the skins, and sets up a core whose paint brush is the
// RecordingTool; theCore points to it until the rig goes. runFrameInputStep then carries out one
// step: mouse, wheel and key steps go through feed, which stamps events from one shared clock,
// while menu and rename steps hold an OnModal hook that answers the loop they open. Steps return
// an empty text or a reason, and their findings go to stdout through say.
struct RecorderFlags {
    bool threshold = false;
    bool capture = false;
    bool autoScroll = false;
    bool space = false;
    int spray = -1;  // no brush
};
// Shared by make, which resets and fills it, and RecordingTool, which reads it. The spray counts
// only when a tool is constructed; the other flags are read again at each query.
RecorderFlags g_flags;

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    // Flushed per line, so a reader on a pipe sees each call at once and the lines printed so far
    // survive if the process dies.
    std::fflush(stdout);
}

std::string xy(const GPoint& p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// Prints every call as "tool CALL ..."; with a spray it has a brush and
// switches the window's brush repeat on at a press and off at the release,
// as the brush tools do.
class RecordingTool : public ToolMode {
public:
    // sprayBrush has to be static, since it runs before the base class is constructed. Spray 0
    // still makes a brush; only a negative value, the default, leaves the tool without one and so
    // without brush repeat.
    RecordingTool() : ToolMode(g_flags.spray >= 0 ? sprayBrush(g_flags.spray) : nullptr) {}
    // Takes the paint brush's id, which is how rigTools lists it and how make selects it with
    // setCurrent.
    ToolModeID id() const override { return ToolPaintBrush; }
    uint8_t category() const override { return ToolCategoryPainting; }
    GString name() const override { return "Recorder"; }
    bool usesDragThreshold() const override { return g_flags.threshold; }
    bool capturesMouse() const override { return g_flags.capture; }
    bool autoScrolls(bool left) const override { return g_flags.autoScroll && left; }
    bool allowsSpaceHand() const override { return g_flags.space; }

    void mouseDown(TPicFrame* w, const GPoint& p, const GPoint& q, uint8_t shift, int button) override
    {
        say("tool mouseDown " + xy(p) + " " + xy(q) + " shift=" + std::to_string(shift) +
            " button=" + std::to_string(button));
        if (brush())
            w->enableBrushRepeat(true);
    }
    void mouseMove(TPicFrame*, const GPoint& p, const GPoint& q, uint8_t shift) override
    {
        say("tool mouseMove " + xy(p) + " " + xy(q) + " shift=" + std::to_string(shift));
    }
    void mouseUp(TPicFrame* w, const GPoint& p, const GPoint& q, uint8_t shift, int button) override
    {
        say("tool mouseUp " + xy(p) + " " + xy(q) + " shift=" + std::to_string(shift) +
            " button=" + std::to_string(button));
        if (brush())
            w->enableBrushRepeat(false);
    }
    void doubleClick(TPicFrame*, const GPoint& p, const GPoint& q) override
    {
        say("tool doubleClick " + xy(p) + " " + xy(q));
    }
    void mouseEnter(TPicFrame*) override { say("tool mouseEnter"); }
    void mouseLeave(TPicFrame*) override { say("tool mouseLeave"); }
    void mouseEnterClient(TPicFrame*) override { say("tool mouseEnterClient"); }
    void mouseLeaveClient(TPicFrame*) override { say("tool mouseLeaveClient"); }
    bool keyDown(TPicFrame*, const FormKeyEvent& e) override
    {
        say("tool keyDown " + std::to_string(e.keyCode));
        return false;
    }
    bool keyUp(TPicFrame*, const FormKeyEvent& e) override
    {
        say("tool keyUp " + std::to_string(e.keyCode));
        return false;
    }
    void keyPress(TPicFrame*, char c) override { say(std::string("tool keyPress ") + c); }

private:
    // Builds the smallest brush there is: a tip of one pixel at full value, size 1, so that the
    // spray is the one setting that varies between runs.
    static GH::Brush* sprayBrush(int spray)
    {
        GH::BrushParams params;
        params.storedTipSize = 1;
        params.maskSize = 1;
        params.size = 1;
        params.spray = spray;
        const uint8_t tip = 255;
        return new GH::Brush(params, &tip, "Spray");
    }
};

// Built once on first use and handed out by reference. Each entry pairs an id with a function that
// makes a new tool, so no tool exists until a factory is called.
const std::vector<ToolModeSrv::Factory>& rigTools()
{
    static const std::vector<ToolModeSrv::Factory> tools = {
        {ToolDeformation, [] { return static_cast<ToolMode*>(new DeformationToolMode); }},
        {ToolHand, [] { return static_cast<ToolMode*>(new HandToolMode); }},
        {ToolPaintBrush, [] { return static_cast<ToolMode*>(new RecordingTool); }},
    };
    return tools;
}

// Lets the captureless formSkin function set in make reach the loaded skins. It borrows from the
// rig's Parts and is valid only while the rig lives.
SkinSrv* g_skins = nullptr;

// The input path's own clock: events 50 ms apart, so two clicks in a row on
// one spot make a double click.
uint32_t g_inputTime = 100000;

void feed(plat::InputEvent::Type type, const GPoint& screen, int button = 1, int wheel = 0, UINT vk = 0)
{
    plat::InputEvent e;
    e.type = type;
    e.x = screen.x;
    e.y = screen.y;
    e.button = button;
    e.wheelDelta = wheel;
    e.vk = vk;
    // The clock moves before the stamp is taken, so the first event carries 100050. Two click
    // steps in a row give down, up, down, up at 100050, 100100, 100150 and 100200: presses 100 ms
    // apart.
    e.time = (g_inputTime += 50);
    plat::postInput(e);
}

// Unlike the click verb, this moves the pointer to the spot first, so the press lands on a control
// the pointer has already reached.
void clickScreen(const GPoint& at)
{
    feed(plat::InputEvent::Type::Move, at);
    feed(plat::InputEvent::Type::ButtonDown, at);
    feed(plat::InputEvent::Type::ButtonUp, at);
}

// Drops each ampersand, the mark for a menu's access key: "&Open" becomes "Open". Only the item's
// caption is treated so, hence a step has to name its item without ampersands.
std::string stripped(const AnsiString& caption)
{
    std::string text;
    for (char c : std::string(caption.c_str()))
        if (c != '&')
            text += c;
    return text;
}

// Searches depth first and returns the first match: an item is tested before its own submenu, and
// that submenu before the next sibling. With equal captions, the earlier one in this order wins.
// Separators never match.
TMenuItem* findItem(TMenuItem* root, const std::string& caption)
{
    for (int i = 0; i < root->GetCount(); ++i) {
        TMenuItem* item = root->GetItem(i);
        if (!item->IsLine() && stripped(item->GetCaption()) == caption)
            return item;
        if (TMenuItem* inner = findItem(item, caption))
            return inner;
    }
    return nullptr;
}

// Answers the loops entered while it lives with the step.
class OnModal {
public:
    explicit OnModal(std::function<void(plat::ModalLoop&)> step) : m_step(std::move(step))
    {
        // The hook holds this object's address, so an OnModal has to stay where it was built, as
        // the local variables here do. m_step is already set when the hook goes in.
        m_previous = plat::setModalHook([this](plat::ModalLoop& loop) { m_step(loop); });
    }
    // Puts the earlier hook back, so nested objects have to end in the reverse order of their
    // making; scoped locals do that by themselves.
    ~OnModal() { plat::setModalHook(std::move(m_previous)); }

private:
    std::function<void(plat::ModalLoop&)> m_step;
    plat::ModalHook m_previous;
};

// Prints the popup's top-level items when it opens and picks the one with
// the caption (at any depth), or none.
std::string popUp(TPopupMenu* menu, const std::string& caption, const std::function<void()>& open)
{
    std::string problem;
    OnModal answer([&](plat::ModalLoop& loop) {
        TMenuItem* root = menu->GetItems();
        for (int i = 0; i < root->GetCount(); ++i) {
            const TMenuItem* item = root->GetItem(i);
            say(item->IsLine() ? std::string("item -")
                               : "item " + stripped(item->GetCaption()) +
                                     " enabled=" + std::to_string(item->GetEnabled() ? 1 : 0));
        }
        TMenuItem* chosen = caption.empty() ? nullptr : findItem(root, caption);
        // A caption that is not found still falls through to the loop's default answer below, so
        // the menu does not stay open waiting; the reason is returned once open() is back.
        if (!caption.empty() && !chosen)
            problem = "no item " + caption;
        if (chosen)
            plat::scheduleModalAnswer(loop, {plat::ModalAction::pick(chosen->GetCommand())});
        else
            plat::takeModalDefault(loop);
    });
    open();
    // Handles messages still pending after the menu has closed, so that their effects are in place
    // before the step returns.
    Application->ProcessMessages();
    return problem;
}

// Joins the words from the given index with single spaces, so a caption or name split into words
// comes back whole: "Zoom", "In" gives "Zoom In". An index past the end gives an empty text, which
// popUp takes as no choice.
std::string restOf(const std::vector<std::string>& w, std::size_t from)
{
    std::string text;
    for (std::size_t i = from; i < w.size(); ++i)
        text += (i > from ? " " : "") + w[i];
    return text;
}

// The file's bytes offered to a drag in one format.
class BytesSource : public GDropSourceTypeHandler {
public:
    BytesSource(GClipboardFormat format, const std::string& bytes) : m_format(format)
    {
        // This object owns the block and frees it in its destructor, so it has to outlive the drag
        // that offers it. If the allocation fails, data() returns null, which dropStep checks
        // before it starts.
        m_block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        if (void* p = m_block ? GlobalLock(m_block) : nullptr) {
            std::memcpy(p, bytes.data(), bytes.size());
            GlobalUnlock(m_block);
        }
    }
    ~BytesSource() override
    {
        if (m_block)
            GlobalFree(m_block);
    }
    GClipboardFormat format() const override { return m_format; }
    HGLOBAL data() const override { return m_block; }

private:
    GClipboardFormat m_format;
    HGLOBAL m_block = 0;
};

// A small window in the screen's corner from which the drags start: the
// press on it runs the drag, whose own loop then takes the move onto the
// picture window and the release there.
struct DragOrigin {
    // Static because the window procedure has no object to ask. It is empty except between
    // dropStep's setting it and the press, so other presses go to the default procedure.
    static std::function<void()>& onPress()
    {
        static std::function<void()> run;
        return run;
    }
    static LRESULT proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_LBUTTONDOWN && onPress()) {
            // The function is taken out and the slot cleared before it runs: the drag has its own
            // message loop, and a further press arriving there must not start a second drag. A
            // moved-from std::function has no specified content, hence the explicit null.
            const std::function<void()> run = std::move(onPress());
            onPress() = nullptr;
            run();
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    DragOrigin()
    {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = proc;
        wc.lpszClassName = "GhToolDragOrigin";
        // The result is not needed: from the second drop on, the class is already registered, the
        // call fails, and the window is created from the first registration.
        RegisterClassExA(&wc);
        window = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 4, 4, 0, 0, 0, nullptr);
    }
    ~DragOrigin()
    {
        // The stored function refers to dropStep's local variables, so it must not stay behind
        // when the press never came.
        onPress() = nullptr;
        if (window)
            DestroyWindow(window);
    }
    HWND window = 0;
};

// Reads the file, offers its bytes as a layer or a DIB and plays a whole drag from the small
// window to the point, given in the picture window's client coordinates. The handler is declared
// before the source that refers to it, so it is destroyed after it.
std::string dropStep(TPicFrame* frame, const std::vector<std::string>& w)
{
    GPoint p;
    if (w.size() != 5 || (w[2] != "layer" && w[2] != "dib") || !parsePoint(w[4], p))
        return "drop wants NAME layer|dib FILE X,Y";
    std::ifstream in(w[3], std::ios::binary);
    if (!in)
        return "cannot read " + w[3];
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    BytesSource offered(w[2] == "layer" ? cfGHLayer1 : cfDib, bytes);
    if (!offered.data())
        return "no memory for the dropped bytes";
    GDropSource source;
    source.addHandler(&offered);
    DragOrigin origin;
    if (!origin.window)
        return "the window the drag starts from could not be made";
    bool ran = false;
    uint8_t effect = 0;
    uint8_t result = 0;
    DragOrigin::onPress() = [&] {
        ran = true;
        result = source.doDragDrop(effect);
    };
    const GPoint screen = frame->clientToScreen(p);
    // Inside the origin window, which covers 0 to 3 in both directions.
    const GPoint start(1, 1);
    // All four events are posted before any message is handled. The press enters doDragDrop, which
    // does not return to this function until the drag ends, so the move and the release must
    // already be waiting for its loop.
    feed(plat::InputEvent::Type::Move, start);
    feed(plat::InputEvent::Type::ButtonDown, start);
    feed(plat::InputEvent::Type::Move, screen);
    feed(plat::InputEvent::Type::ButtonUp, screen);
    // Stops once the press has run the drag, which happens inside one ProcessMessages call. The
    // limit of 100 passes keeps a press that goes elsewhere from hanging the step.
    for (int i = 0; i < 100 && !ran; ++i)
        Application->ProcessMessages();
    if (!ran)
        return "the press did not reach the window the drag starts from";
    say("drop result=" + std::to_string(result) + " effect=" + std::to_string(effect));
    return "";
}

// Opens the rename dialog and answers it from the modal hook: prints its caption, label and text,
// then clicks OK or Cancel with the mouse. The word "cancel" alone is the signal to cancel, so it
// cannot be given as a new name.
std::string renameStep(TPicFrame* frame, const std::vector<std::string>& w)
{
    if (w.size() < 3)
        return "rename wants NAME TEXT|cancel";
    const std::string text = restOf(w, 2);
    std::string problem;
    OnModal answer([&](plat::ModalLoop& loop) {
        auto* dialog = dynamic_cast<TEditDlg*>(TWinControl::FindControl(loop.window));
        if (!dialog) {
            problem = "the rename dialog did not open";
            plat::takeModalDefault(loop);
            return;
        }
        say("dialog \"" + std::string(dialog->getCaption().c_str()) + "\" label=\"" +
            dialog->getLabel()->GetCaption().c_str() + "\" text=" + dialog->getText().c_str());
        GcButton* button = dialog->getCancelButton();
        if (text != "cancel") {
            dialog->setText(GString(text.c_str()));
            button = dialog->getOkButton();
        }
        const GRect b = button->getBounds();
        // The middle of the button's bounds, converted as a point in the dialog's client area;
        // bounds from 10 to 85 give x = 47. The click is only posted here and is handled by the
        // dialog's loop after this step function returns.
        clickScreen(dialog->clientToScreen(GPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2)));
    });
    frame->RenameObjectClick(frame);
    // Printed whether or not the dialog was answered, so the output shows the name that holds
    // after a cancel too. Index -1 with an empty name means there is no such layer.
    const GH::Layer* layer = frame->getPicture()->activeLayerOrBackground();
    say("layer " + std::to_string(layer ? layer->index() : -1) + " " + (layer ? layer->name().c_str() : ""));
    return problem;
}

}  // namespace

// The order matters: skins is built with loader, so it is declared after it and destroyed before
// it.
struct FrameToolRig::Parts {
    LoaderSrv loader;
    std::unique_ptr<SkinSrv> skins;
    SkinFormEnv savedForms;
    Core core;
};

FrameToolRig::FrameToolRig() : m_parts(new Parts) {}

FrameToolRig::~FrameToolRig()
{
    // The tools go while theCore still points to the core. The form settings come back before
    // g_skins is cleared, because the formSkin function set in make reads g_skins; the skins
    // themselves are destroyed with m_parts after this body.
    delete m_parts->core.toolModeSrv;
    m_parts->core.toolModeSrv = nullptr;
    theCore = nullptr;
    skinFormEnv() = m_parts->savedForms;
    g_skins = nullptr;
}

std::unique_ptr<FrameToolRig> FrameToolRig::make(const std::string& flags, std::string& error)
{
    // Starts from the defaults, so flags of an earlier rig do not carry over.
    g_flags = RecorderFlags();
    if (flags != "none")
        for (const std::string& flag : splitText(flags, ',')) {
            long long spray = 0;
            if (flag == "threshold")
                g_flags.threshold = true;
            else if (flag == "capture")
                g_flags.capture = true;
            else if (flag == "autoscroll")
                g_flags.autoScroll = true;
            else if (flag == "space")
                g_flags.space = true;
            else if (flag.compare(0, 6, "spray=") == 0 && parseInt(flag.substr(6), spray) && spray >= 0 &&
                     spray <= 100)
                g_flags.spray = int(spray);
            else {
                // substr(6) above is reached only when the "spray=" prefix matched, so short words
                // cannot make it throw. A bad flag ends here, before a rig is made.
                error = "--tool: threshold, capture, autoscroll, space or spray=0..100 expected, got " + flag;
                return nullptr;
            }
        }
    initAppModule(plat::programInstance());
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<FrameToolRig> rig(new FrameToolRig);
    Parts& parts = *rig->m_parts;
    try {
        parts.skins = std::make_unique<SkinSrv>(getModuleFileName().getPath(), parts.loader);
    } catch (const std::exception& e) {
        error = std::string("the skins do not load: ") + e.what();
        return nullptr;
    }
    g_skins = parts.skins.get();
    // Copied before formSkin is replaced, since the destructor restores exactly this state.
    parts.savedForms = skinFormEnv();
    skinFormEnv().formSkin = [](int slot) {
        return slot == 1 ? g_skins->mainSkin : slot == 2 ? g_skins->picWinSkin : g_skins->dialogSkin;
    };
    // Done before any step can run, as a layer drop offers its bytes under this format.
    registerClipboardFormat(cfGHLayer1, "Glimmerhaus Layer 1.0");
    // The tools read g_flags, so this has to follow the parsing above.
    parts.core.toolModeSrv = new ToolModeSrv(rigTools());
    parts.core.toolModeSrv->setCurrent(ToolPaintBrush);
    // The windows keep their size when the wheel zooms, so the picture
    // point under the pointer stays there also near the content's edge.
    parts.core.adaptWindowSize.setValue(false);
    // Set last, so that code finding theCore here gets a core with its tools and settings in
    // place.
    theCore = &parts.core;
    return rig;
}

// The override is the tool standing in for the current one, if there is one. Without a rig,
// theCore is null and "none" is printed.
std::string frameInputState(const TPicFrame* frame)
{
    const ToolModeSrv* tools = theCore ? theCore->toolModeSrv : nullptr;
    const ToolMode* over = tools ? tools->overrideTool() : nullptr;
    return " override=" + (over ? std::to_string(int(over->id())) : std::string("none")) +
           " layer=" + std::to_string(frame->getPicture()->activeLayerIndex());
}

// The first word is the verb, the second the window's name, already resolved to frame. An unknown
// verb also returns an empty text, so the caller has to look at known before taking that as
// success. The list of words must not be empty.
std::string runFrameInputStep(TPicFrame* frame, const std::vector<std::string>& w, bool& known)
{
    using T = plat::InputEvent::Type;
    known = true;
    const std::string& verb = w[0];
    GPoint p;
    const bool hasPoint = w.size() > 2 && parsePoint(w[2], p);
    if (verb == "move" || verb == "down" || verb == "up" || verb == "click") {
        const bool right = w.size() == 4 && w[3] == "right";
        if (!hasPoint || w.size() > 4 || (w.size() == 4 && !right) || (verb == "move" && w.size() != 3))
            return verb + " wants NAME X,Y" + (verb == "move" ? "" : " [right]");
        const GPoint screen = frame->clientToScreen(p);
        // Button numbers as feed passes them on: 1 is left, 3 is right.
        const int button = right ? 3 : 1;
        // A press or release carries its own position.
        if (verb == "move")
            feed(T::Move, screen);
        if (verb == "down" || verb == "click")
            feed(T::ButtonDown, screen, button);
        if (verb == "up" || verb == "click")
            feed(T::ButtonUp, screen, button);
    } else if (verb == "wheel") {
        long long delta = 0;
        // The delta is held to the signed 16-bit range, which is what a Windows wheel message can
        // carry.
        if (!hasPoint || w.size() != 4 || !parseInt(w[3], delta) || delta < -32768 || delta > 32767)
            return "wheel wants NAME X,Y DELTA";
        const GPoint screen = frame->clientToScreen(p);
        feed(T::Move, screen);
        feed(T::Wheel, screen, 1, int(delta));
    } else if (verb == "key" || verb == "keyup") {
        UINT vk = 0, modifiers = 0;
        // A name with modifiers is refused, because the event posted below carries a single key
        // code.
        if (w.size() != 3 || !plat::parseKeyName(w[2], &vk, &modifiers) || modifiers)
            return verb + " wants NAME KEY";
        // Key input goes to the window with the focus, so this one has to have it before the event
        // is handled.
        frame->SetFocus();
        feed(verb == "key" ? T::KeyDown : T::KeyUp, GPoint(), 1, 0, vk);
    } else if (verb == "hold") {
        long long ms = 0;
        if (w.size() != 3 || !parseInt(w[2], ms) || ms < 0 || ms > 60000)
            return "hold wants NAME MS (0 to 60000)";
        // Both clocks advance: the stamps jump at once and the loop below lets the same real time
        // pass, so timers can fire while messages are handled. After a stamp of 100200, "hold
        // 1000" makes the next event 101250. With 0 the loop does not run and no messages are
        // handled.
        g_inputTime += uint32_t(ms);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            Application->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } else if (verb == "context" || verb == "zoommenu") {
        if (!hasPoint)
            return verb + " wants NAME X,Y [CAPTION]";
        // Without a caption this is empty, and popUp then lists the items without picking one.
        const std::string caption = restOf(w, 3);
        if (verb == "context")
            return popUp(frame->contextMenu(), caption, [&] { frame->showContextMenu(p, false); });
        return popUp(frame->zoomMenu(), caption, [&] { frame->showZoomMenu(p); });
    } else if (verb == "rename") {
        return renameStep(frame, w);
    } else if (verb == "drop") {
        return dropStep(frame, w);
    } else if (verb == "print") {
        const GPoint s = frame->scrollPosition();
        char zoom[40];
        // 17 significant digits bring a double back exactly, so 0.1 prints as 0.10000000000000001.
        // The longest such text is 24 characters, well within the buffer.
        std::snprintf(zoom, sizeof zoom, "%.17g", frame->getZoom());
        say("frame " + std::string(frame->getPicture()->title().c_str()) + " zoom=" + zoom + " scroll=" + xy(s) +
            " client=" + xy(GPoint(frame->getClientWidth(), frame->getClientHeight())) + frameInputState(frame));
    } else {
        known = false;
    }
    return "";
}

}  // namespace ghtool
