// ghtool frame-panel and picframe-caption: the picture windows in the main
// window's frame panel (activation order, closing, maximising together,
// cascading and tiling; zooming, scrolling, drawing and the pixels a window
// shows) and the caption a picture window writes at each zoom.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "Config.h"
#include "GhTool.h"
#include "Layer.h"
#include "PicFrame.h"
#include "Picture.h"
#include "PictureFiles.h"
#include "PictureFramePanel.h"
#include "PictureView.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"
#include "PlatPaint.h"
#include "Selection.h"
#include "ShellFrameInput.h"
#include "SkinFormKinds.h"
#include "VclApplication.h"

namespace ghtool {
namespace {

// Declared ahead because the two tellers' functions below use it; the definition follows Shell.
std::string nameOf(const TPicFrame* frame);

// The main window as the picture windows see it: a plain main form that
// refuses the close of the windows it was told to and keeps the
// child-maximised flag it was given; with detail it tells each call.
class MainWindowDouble : public MainSkinForm, public PictureFrameHost {
    VCL_CLASS(MainWindowDouble, MainSkinForm)

public:
    MainWindowDouble() : MainSkinForm(nullptr) {}

    // Keeps the flag for printState and printDetail, then hands it on to the form itself.
    void setFramesMaximized(bool on) override
    {
        childMaximized = on;
        tell("host childMaximized " + std::to_string(on ? 1 : 0));
        setChildMaximized(on);
    }
    // A window may close unless the refuse step has put it in refused. No step takes it out again,
    // so a refusal lasts for the whole run.
    bool canClosePicture(TPicFrame* frame) override
    {
        tell("host canClose " + nameOf(frame));
        return refused.count(frame) == 0;
    }
    // This and the deactivation below go through tell, so they appear with --detail only, unlike
    // the input calls that use say.
    void pictureWindowActivated(TPicFrame* frame) override { tell("host activated " + nameOf(frame)); }
    void endModalSessions(TPicFrame* frame) override { tell("host deactivated " + nameOf(frame)); }
    // The calls of the windows' input: always told.
    void frameCommand(TPicFrame*, FrameCommand command) override { say(std::string("host ") + frameCommandName(command)); }
    // Reports where and how much was dropped; the data pointer is not read.
    void dropOnFrame(TPicFrame* frame, int format, const void*, std::size_t size, const GPoint& point) override
    {
        say("host dropLayerAt " + nameOf(frame) + " " + std::to_string(format) + " " + std::to_string(size) + " " +
            std::to_string(point.x) + "," + std::to_string(point.y));
    }
    void showStatusText(const GString& text) override { say(std::string("host status ") + text.c_str()); }
    // Flushed line by line, so the output keeps its place relative to stderr and survives a step
    // that ends the process.
    static void say(const std::string& line)
    {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

    // Const, because ActivationTeller holds the window by const reference.
    void tell(const std::string& line) const
    {
        if (detail) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        }
    }

    // Filled by the refuse step and looked up by pointer in canClosePicture; the windows are not
    // owned here.
    std::set<TPicFrame*> refused;
    bool childMaximized = false;
    // Set by Shell, which switches it off again before its destructor removes the remaining
    // windows.
    bool detail = false;
};

// Reports the panel's activations through the main window's tell, so they share its detail switch.
// It keeps a reference, so the main window has to outlive it. Two callbacks are equal only when
// they are the same object.
struct ActivationTeller : CbPicFrame {
    explicit ActivationTeller(const MainWindowDouble& main) : main(main) {}
    void invoke(TPicFrame* frame) override { main.tell("panel activated " + nameOf(frame)); }
    bool equals(const CbPicFrame* other) const override { return other == this; }
    const MainWindowDouble& main;
};

// Tells the zoom changes of a window.
struct ListenerTeller : CbPicFrame {
    explicit ListenerTeller(std::string name) : name(std::move(name)) {}
    void invoke(TPicFrame*) override
    {
        // Printed with or without --detail. The name is the one given at add, kept as a copy, so a
        // later change of the picture's title does not show here.
        std::printf("listener %s\n", name.c_str());
        std::fflush(stdout);
    }
    bool equals(const CbPicFrame* other) const override { return other == this; }
    std::string name;
};

// The main window double with a frame panel (800 x 600 unless told) on it.
struct Shell {
    // Declared before panel, which is constructed with its address; members are destroyed in
    // reverse, so the panel goes first.
    MainWindowDouble main;
    GcPictureFramePanel panel{nullptr, &main};

    // Sizes and shows the main window before the panel is put on it, and gives both the same size.
    // The callback is set first, so an activation during the set-up is told as well.
    explicit Shell(GSize size = GSize(800, 600), bool detail = false)
    {
        main.detail = detail;
        panel.setActivationCallback(new ActivationTeller(main));
        main.setBounds(0, 0, size.width, size.height);
        main.show();
        panel.setBounds(0, 0, size.width, size.height);
        panel.setNativeParent(&main);
        // Handles the messages queued by creating and showing the windows, so they do not mix with
        // the first step.
        Application->ProcessMessages();
    }
    ~Shell()
    {
        // The windows still open go before the panel they live on, untold.
        main.detail = false;
        // A copy, because removeFrame changes the panel's own list while this loop runs.
        const FrameVector frames = panel.frames();
        for (TPicFrame* frame : frames) {
            // Removed before it is deleted, so the panel is not left with a pointer to a freed
            // window.
            panel.removeFrame(frame);
            delete frame;
        }
        // Takes the panel off the main window while both still exist, then lets the pending
        // messages run before the members are destroyed.
        panel.setNativeParent(nullptr);
        Application->ProcessMessages();
    }
};

// A window is known to the steps by its picture's title, which add sets through the file name. It
// reads the title anew at each call, so the picture must still be alive.
std::string nameOf(const TPicFrame* frame)
{
    return std::string(frame->getPicture()->title().c_str());
}

// Joins the titles with commas in the order given, for example "a,b"; no windows give an empty
// text.
std::string names(const FrameVector& frames)
{
    std::string text;
    for (const TPicFrame* frame : frames)
        text += (text.empty() ? "" : ",") + nameOf(frame);
    return text;
}

// Set while the recording tool is in charge: the state lines tell the
// override and the active layer too.
bool g_toolOn = false;

// The states follow the order of frames=, not that of order=: with frames=a,b the second state
// belongs to b. Without an active window active= is empty and the tool's part is left out.
void printState(const Shell& shell)
{
    std::string states;
    for (const TPicFrame* frame : shell.panel.frames())
        states += (states.empty() ? "" : ",") + std::to_string(int(frame->getWindowState()));
    const TPicFrame* active = shell.panel.activeFrame();
    std::printf("frames=%s active=%s order=%s childmax=%d states=%s%s\n", names(shell.panel.frames()).c_str(),
                active ? nameOf(active).c_str() : "", names(shell.panel.activationOrder()).c_str(),
                shell.main.childMaximized ? 1 : 0, states.c_str(),
                g_toolOn && active ? frameInputState(active).c_str() : "");
    std::fflush(stdout);
}

std::string pointText(int x, int y)
{
    return std::to_string(x) + "," + std::to_string(y);
}

// Prints a line per window and a closing line for the panel. An absent active window reads "none"
// here, where printState leaves the field empty.
void printDetail(const Shell& shell)
{
    for (TPicFrame* f : shell.panel.frames()) {
        const GPoint s = f->scrollPosition();
        const GSize c = f->contentSize();
        char zoom[40];
        // 17 significant digits identify a double exactly, so zooms that differ in the last bit
        // print differently: 0.1 appears as 0.10000000000000001. The longest such text is well
        // within 40 characters.
        std::snprintf(zoom, sizeof zoom, "%.17g", f->getZoom());
        std::printf("frame %s bounds=%d,%d,%d,%d client=%s nc=%s content=%s scroll=%s zoom=%s centre=%s state=%d "
                    "active=%d caption=\"%s\"\n",
                    nameOf(f).c_str(), f->getLeft(), f->getTop(), f->getWidth(), f->getHeight(),
                    pointText(f->getClientWidth(), f->getClientHeight()).c_str(),
                    pointText(f->getNonClientWidth(false), f->getNonClientHeight(false)).c_str(),
                    pointText(c.width, c.height).c_str(), pointText(s.x, s.y).c_str(), zoom,
                    pointText(f->getCentre().x, f->getCentre().y).c_str(), int(f->getWindowState()),
                    shell.panel.activeFrame() == f ? 1 : 0, f->getCaption().c_str());
    }
    const TPicFrame* active = shell.panel.activeFrame();
    std::printf("panel count=%d active=%s maximized=%d\n", shell.panel.frameCount(),
                active ? nameOf(active).c_str() : "none", shell.main.childMaximized ? 1 : 0);
    std::fflush(stdout);
}

// A picture record or an image ghtool reads.
GH::Picture* loadFramePicture(const std::string& path, std::string& error)
{
    // Starts as a 1 x 1 placeholder for loadPicture to fill. The caller receives a raw pointer, or
    // null with error set.
    auto picture = std::make_unique<GH::Picture>(GSize(1, 1));
    std::string recordError;
    if (loadPicture(path, *picture, recordError))
        return picture.release();
    std::unique_ptr<PixMapARGB32> image = loadPixMap(path, error);
    if (!image) {
        // Keeps both reasons, since it cannot be known which of the two formats the file was meant
        // to be.
        error = recordError + "; nor an image: " + error;
        return nullptr;
    }
    // A new picture in the image's size replaces the placeholder, so nothing a failed record load
    // may have left in it is carried over.
    picture = std::make_unique<GH::Picture>(image->size());
    picture->background()->image()->copyFrom(*image);
    return picture.release();
}

// The window's client pixels as its surface holds them.
bool saveShot(TPicFrame* frame, const std::string& path, std::string& error)
{
    // A window without client area is refused up front, so the map below has at least one pixel.
    const GSize size = frame->getClientSize();
    if (size.width <= 0 || size.height <= 0) {
        error = "the window has no client area";
        return false;
    }
    PixMapARGB32 map(size);
    const HDC dc = GetDC(frame->GetHandle());
    if (!dc) {
        error = "no device context of the window";
        return false;
    }
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            // GetPixel gives red in the lowest byte, the map wants it above green and blue with
            // full alpha: 0x000080FF (red 255, green 128, blue 0) becomes 0xFFFF8000. The row
            // offset is computed in 64 bits so that a large window cannot overflow it.
            map.argb()[int64_t(y) * size.width + x] =
                0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
        }
    // The device context is returned before the file is written, so a failing save cannot leak it.
    ReleaseDC(frame->GetHandle(), dc);
    return savePPM(path, map, error);
}

// Six hex digits and nothing else, checked first so that stoul can neither throw nor accept a sign
// or "0x". "FF8000" gives 0xFFFF8000, opaque; colour is untouched on failure.
bool parseHexRGB(const std::string& text, uint32_t& colour)
{
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    colour = 0xFF000000u | uint32_t(std::stoul(text, nullptr, 16));
    return true;
}

// Both values must be positive, as they become window sizes; size is untouched on failure.
bool parseWH(const std::string& text, GSize& size)
{
    std::vector<int32_t> v;
    if (!parseInt32List(text, ',', 2, v) || v[0] <= 0 || v[1] <= 0)
        return false;
    size = GSize(v[0], v[1]);
    return true;
}

// Returns the first match in the panel's order, or null. The add step relies on the null to keep
// two windows from starting under one name.
TPicFrame* findByName(const Shell& shell, const std::string& name)
{
    for (TPicFrame* frame : shell.panel.frames())
        if (nameOf(frame) == name)
            return frame;
    return nullptr;
}

// One step of frame-panel; an empty text when it went well, else why not.
std::string runStep(Shell& shell, const std::vector<std::string>& w)
{
    // The caller guarantees at least one word. Verbs without a window name are handled first, then
    // add, whose name must be free, then those that need an open window. What is left goes to
    // runFrameInputStep, so a new verb must be placed in the group whose checks it needs.
    const std::string& verb = w[0];
    GcPictureFramePanel& panel = shell.panel;
    if (verb == "closeall") {
        std::printf("closeall=%d\n", panel.canCloseAll() ? 1 : 0);
        return "";
    }
    if (verb == "cascade" || verb == "tile" || verb == "tile-h" || verb == "tile-v") {
        if (verb == "cascade")
            panel.cascade();
        else if (verb == "tile")
            panel.tile();
        else if (verb == "tile-h")
            panel.tileHorizontally();
        else
            panel.tileVertically();
        return "";
    }
    if (verb == "panel") {
        GSize size;
        if (w.size() != 2 || !parseWH(w[1], size))
            return "panel wants W,H";
        // Main window and panel keep the same size, as Shell's constructor set them up.
        shell.main.setBounds(0, 0, size.width, size.height);
        panel.setBounds(0, 0, size.width, size.height);
        panel.resized();
        return "";
    }
    if (verb == "pump") {
        long long ms = 0;
        if (w.size() != 2 || !parseInt(w[1], ms) || ms < 0 || ms > 60000)
            return "pump wants a time of 0 to 60000 ms";
        // Measured on the steady clock, so a change of the system time cannot stretch or cut the
        // wait. The messages are pumped about every 5 ms, which lets timers run without spinning.
        // With 0 the loop does not run, and just the caller's pump after the step remains.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            Application->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return "";
    }
    if (w.size() < 2)
        return "wants a window name";
    const std::string& name = w[1];
    if (verb == "add") {
        if (findByName(shell, name))
            return "a window " + name + " is open already";
        GPoint at;
        // Parsed before the picture is loaded, so a malformed point returns with nothing
        // allocated.
        if (w.size() > 3 && !parsePoint(w[3], at))
            return "add wants X,Y";
        GH::Picture* picture = nullptr;
        if (w.size() > 2) {
            std::string error;
            picture = loadFramePicture(w[2], error);
            if (!picture)
                return error;
        } else {
            // add with a name alone makes a 1 x 1 picture and skips the listener, the placing and
            // the zoom below, so its window prints no listener lines.
            picture = new GH::Picture(GSize(1, 1));
        }
        // Gives the picture the title by which nameOf and findByName recognise the window in later
        // steps.
        picture->setFileName(GFileName(name.c_str()));
        auto* frame = new TPicFrame(nullptr, picture, &panel);
        if (w.size() > 2) {
            frame->addListener(new ListenerTeller(name));
            // Moves the window and keeps the width and height it chose for itself.
            frame->setBounds(at.x, at.y, frame->getWidth(), frame->getHeight());
        }
        panel.addFrame(frame);
        if (g_toolOn)
            frame->registerDrop();
        frame->show();
        // Done after show, and allowed to resize the window, like a zoom step without "fixed".
        if (w.size() > 2)
            frame->setZoomKeepCentre(1.0, true);
        return "";
    }
    TPicFrame* frame = findByName(shell, name);
    if (!frame)
        return "no window " + name + " in the panel";
    if (verb == "activate") {
        panel.activate(frame);
    } else if (verb == "refuse") {
        shell.main.refused.insert(frame);
    } else if (verb == "close") {
        // frame must not be used after this: a window that agreed to close is freed when the
        // caller next pumps messages.
        std::printf("close=%d\n", frame->requestClose() ? 1 : 0);
    } else if (verb == "maximize") {
        frame->setWindowState(SkinForm::StateMaximized);
    } else if (verb == "restore") {
        frame->setWindowState(SkinForm::StateNormal);
    } else if (verb == "zoom" || verb == "zoomat") {
        // The index at which the optional "fixed" stands: 3 after "zoom NAME Z", 4 after "zoomat
        // NAME Z X,Y".
        const std::size_t fixedAt = verb == "zoom" ? 3 : 4;
        double zoom = 0;
        GPoint p;
        // The word count is tested first, so w[2] and w[3] exist when they are parsed. "zoom a 2
        // fixed" has 4 words and passes because w[3] is "fixed"; "zoom a 2 other" is refused.
        if (w.size() < fixedAt || w.size() > fixedAt + 1 || !parseDouble(w[2], zoom) ||
            (verb == "zoomat" && !parsePoint(w[3], p)) || (w.size() == fixedAt + 1 && w[fixedAt] != "fixed"))
            return verb + " wants NAME Z" + (verb == "zoomat" ? " X,Y" : "") + " [fixed]";
        // Exactly fixedAt words means "fixed" was not given, and the window may follow the zoom
        // with its size.
        const bool resize = w.size() == fixedAt;
        if (verb == "zoom")
            frame->setZoomKeepCentre(zoom, resize);
        else
            frame->zoomAt(zoom, p, resize);
    } else if (verb == "scroll") {
        GPoint p;
        if (w.size() != 3 || !parsePoint(w[2], p))
            return "scroll wants NAME X,Y";
        frame->scrollTo(p);
    } else if (verb == "bounds") {
        std::vector<int32_t> v;
        if (w.size() != 3 || !parseInt32List(w[2], ',', 4, v))
            return "bounds wants NAME L,T,W,H";
        frame->setBounds(v[0], v[1], v[2], v[3]);
    } else if (verb == "fill") {
        std::vector<int32_t> v;
        uint32_t colour = 0;
        if (w.size() != 4 || !parseInt32List(w[2], ',', 4, v) || !parseHexRGB(w[3], colour))
            return "fill wants NAME L,T,R,B RRGGBB";
        GH::Picture* picture = frame->getPicture();
        // Edges given in reverse are swapped and the rest is cut to the picture, which keeps the
        // loops inside the image: 10,10,-5,4 becomes -5,4,10,10 and then 0,4,10,10 on a picture of
        // 20 x 20.
        const GRect r = GRect(v[0], v[1], v[2], v[3]).normalized().intersected(GRect(picture->size()));
        PixMapARGB32& image = *picture->background()->image();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                image.argb()[int64_t(y) * image.width() + x] = colour;
        // The pixels were written straight into the background's image, so the picture is told
        // which part changed before the window takes the change over.
        picture->invalidate(r);
        frame->takePictureChanges();
    } else if (verb == "select") {
        std::string error;
        GrayPlane mask;
        if (w.size() != 3)
            return "select wants NAME MASK.pgm";
        if (!loadGrayPlane(w[2], mask, error))
            return error;
        GH::Picture* picture = frame->getPicture();
        Selection* selection = picture->selection();
        // Equal sizes are what keeps the copy below within the selection's pixels. A picture
        // without a selection ends with the same message.
        if (!selection || mask.width != picture->width() || mask.height != picture->height())
            return w[2] + ": the mask differs in size from the picture";
        std::copy(mask.bytes.begin(), mask.bytes.end(), selection->pixels());
        // The copy went past the selection's own functions, so its bounds have to be worked out
        // again from the new pixels.
        selection->recomputeBounds();
    } else if (verb == "shot") {
        std::string error;
        if (w.size() != 3)
            return "shot wants NAME FILE.ppm";
        if (!saveShot(frame, w[2], error))
            return error;
    } else {
        // Separates a verb the input steps do not know from one they know but could not carry out;
        // their text is used in the second case alone.
        bool known = false;
        const std::string problem = runFrameInputStep(frame, w, known);
        if (!known)
            return "unknown step";
        return problem;
    }
    return "";
}

// Reads the options, then runs the steps in turn and prints the state after each. The first step
// that fails ends the run, and leaving the function still closes the open windows through Shell's
// destructor.
int cmdFramePanel(const Args& args)
{
    GSize size(800, 600);
    bool detail = false;
    std::string toolFlags;
    std::size_t i = 0;
    // The last argument is STEPS, so the loop stops before it. Options with a value ask for i + 2
    // to exist, so that STEPS is not taken as the value: "--size 640,480 STEPS" passes, "--size
    // STEPS" ends in the usage text.
    for (; i + 1 < args.size(); ++i) {
        if (args[i] == "--detail") {
            detail = true;
        } else if (args[i] == "--tool" && i + 2 < args.size()) {
            toolFlags = args[++i];
        } else if (args[i] == "--size" && i + 2 < args.size()) {
            if (!parseWH(args[++i], size))
                return fail("--size wants PW,PH");
        } else {
            return usage("frame-panel");
        }
    }
    // Holds after any accepted options; it fails when there are no arguments at all, where i is 0
    // and args[i] would not exist.
    if (i + 1 != args.size())
        return usage("frame-panel");
    const std::vector<std::string> steps = scriptSteps(args[i]);
    Application->Initialize();
    GH::installPictureViewFactory();
    // Declared before shell and so destroyed after it: the windows that Shell's destructor closes
    // go while the tool still exists.
    std::unique_ptr<FrameToolRig> rig;
    if (!toolFlags.empty()) {
        std::string error;
        rig = FrameToolRig::make(toolFlags, error);
        if (!rig)
            return fail(error);
    }
    // Set before the first step, because add registers windows for drops by it and printState adds
    // the tool's fields.
    g_toolOn = rig != nullptr;
    Shell shell(size, detail);
    for (const std::string& step : steps) {
        const std::vector<std::string> words = splitText(step, ' ');
        // runStep reads the first word unchecked, so a step without one is stopped here.
        if (words.empty() || words[0].empty())
            return fail("an empty step");
        if (detail) {
            // Printed before the step runs, so the calls it causes appear beneath it.
            std::printf("> %s\n", step.c_str());
            std::fflush(stdout);
        }
        const std::string problem = runStep(shell, words);
        if (!problem.empty())
            return fail("step '" + step + "': " + problem);
        // Closed windows free themselves here.
        Application->ProcessMessages();
        if (detail)
            printDetail(shell);
        else
            printState(shell);
    }
    return 0;
}

// Needs a picture, a name and at least one zoom. It sets up the same Shell as frame-panel but
// prints captions alone, without steps or a tool.
int cmdPicframeCaption(const Args& args)
{
    if (args.size() < 3)
        return usage("picframe-caption");
    // All zooms are parsed before a file is read or a window opened, so a bad one at the end
    // leaves no partial output.
    std::vector<double> zooms;
    for (std::size_t i = 2; i < args.size(); ++i) {
        double zoom = 0;
        if (!parseDouble(args[i], zoom))
            return fail("zoom '" + args[i] + "' is no number");
        zooms.push_back(zoom);
    }
    // Held by unique_ptr so that a failed load frees it; release passes the bare pointer to the
    // window further down.
    auto picture = std::make_unique<GH::Picture>(GSize(1, 1));
    std::string error;
    if (!loadPicture(args[0], *picture, error))
        return fail(error);
    // Set before the window is created, so its captions are written with NAME from the start.
    picture->setFileName(GFileName(args[1].c_str()));
    Application->Initialize();
    Shell shell;
    auto* frame = new TPicFrame(nullptr, picture.release(), &shell.panel);
    shell.panel.addFrame(frame);
    frame->show();
    Application->ProcessMessages();
    for (double zoom : zooms) {
        // false leaves the window's size alone, as "fixed" does in the zoom step, so the captions
        // differ by the zoom and not by a resized window.
        frame->setZoomKeepCentre(zoom, false);
        std::printf("%s\n", frame->getCaption().c_str());
    }
    return 0;
}

const Command kCommands[] = {
    {"frame-panel", "[--size PW,PH] [--detail] [--tool FLAGS] STEPS",
     "a frame panel (800x600) in a main-window double with picture windows; runs "
     "STEPS (add NAME [FILE [X,Y]], activate NAME, refuse NAME, close NAME, closeall, maximize NAME, restore NAME, "
     "zoom NAME Z [fixed], zoomat NAME Z X,Y [fixed], scroll NAME X,Y, bounds NAME L,T,W,H, cascade, tile, tile-h, "
     "tile-v, panel W,H, fill NAME L,T,R,B RRGGBB, select NAME MASK.pgm, pump MS, shot NAME FILE.ppm) and prints the frames, the active "
     "one, the activation order, the child-maximised flag and the window states after each; with --detail the "
     "calls to the main window and the panel as they happen and every window's geometry. --tool FLAGS (a comma "
     "list of threshold, capture, autoscroll, space, spray=S, or none) makes the current tool a recorder that "
     "prints each call as 'tool CALL ...' and adds the input steps (client points of the window, events 50 ms "
     "apart): move NAME X,Y, down|up|click NAME X,Y [right], wheel NAME X,Y DELTA, key|keyup NAME KEY, hold NAME "
     "MS, context|zoommenu NAME X,Y [CAPTION] (prints 'item CAPTION enabled=0|1' per item and chooses CAPTION), "
     "rename NAME TEXT|cancel, drop NAME layer|dib FILE X,Y, print NAME; the main window double prints 'host "
     "CALL ...' and the state line gains override=ID|none layer=N",
     cmdFramePanel},
    {"picframe-caption", "IN.rec NAME ZOOM...",
     "a picture window on the picture of IN named NAME; prints its caption after each zoom", cmdPicframeCaption},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
