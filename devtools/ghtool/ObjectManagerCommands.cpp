// ghtool objmgr: the object manager beside a picture window of a
// main-window double on the headless desktop, driven by the user's input
// (clicks on the list, the mix-operation list, typing into the edit,
// dragging the slider), with what it shows and what it asked printed after
// each step.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Action.h"
#include "Config.h"
#include "Core.h"
#include "GFunctor.h"
#include "GModule.h"
#include "GcSimple.h"
#include "GcTrackBar.h"
#include "GhTool.h"
#include "Layer.h"
#include "ObjectMgr.h"
#include "PicFrame.h"
#include "Picture.h"
#include "PictureFiles.h"
#include "PictureFramePanel.h"
#include "PictureView.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"
#include "PlatInput.h"
#include "PlatModal.h"
#include "PlatPaint.h"
#include "PlatResource.h"
#include "SkinFormKinds.h"
#include "UserLogSrv.h"
#include "VclApplication.h"

namespace ghtool {
namespace {

// Builds a small window tree around a loaded picture and runs a script on it. The click, mode,
// trans and slide steps become posted input, so the controls react through their own handlers,
// while size, undo and shot call the objects directly. The picture's change handlers lead back
// into the main-window double, which updates the picture window first and the list after it. After
// a step the messages are pumped and printState reads the result. theCore and the modal hook are
// shared state that cmdObjmgr sets for one run and resets at its end.
void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string pair(int a, int b)
{
    return std::to_string(a) + "," + std::to_string(b);
}

// The main window as the picture window and the object manager see it: a
// frame panel with the one picture window, and the object manager hosted
// beside it. It tells the object manager's calls and, like the main window,
// hands the picture's changes on to the window and the list.
class ObjmgrMainDouble : public MainSkinForm, public PictureFrameHost, public ObjectManagerHost {
    VCL_CLASS(ObjmgrMainDouble, MainSkinForm)

public:
    ObjmgrMainDouble() : MainSkinForm(nullptr) {}

    void setFramesMaximized(bool) override {}
    bool canClosePicture(TPicFrame*) override { return true; }

    GH::Picture* activePicture() const override
    {
        TPicFrame* frame = activePictureFrame();
        return frame ? frame->getPicture() : nullptr;
    }
    TPicFrame* activePictureFrame() const override { return panel ? panel->activeFrame() : nullptr; }
    void setLayerVisible(GH::Layer* layer, bool visible) override
    {
        say("host setLayerVisible " + std::to_string(layer ? layer->index() : -1) + " " + (visible ? "1" : "0"));
        if (!layer)
            return;
        layer->setVisible(visible);
        if (TPicFrame* frame = activePictureFrame())
            frame->invalidateAll();
    }
    void showContextMenu(const GPoint& p) override { say("host contextMenu " + pair(p.x, p.y)); }

    // Runs after an action has changed the picture. The picture window takes its changes first,
    // even without a manager or an action; the list follows, target by target. An action on
    // exactly one layer yields that layer's index, none or several yield -1, and the lookup of the
    // layer then decides between layerChanged and a full refresh.
    void pictureChanged(GH::Picture* picture, GH::PictureAction* action)
    {
        if (TPicFrame* frame = activePictureFrame())
            frame->takePictureChanges();
        if (!manager || !action)
            return;
        const GH::OperationTargetRects targets = action->operationTargetRects();
        const GH::LayersChanges layers = action->layersChanges();
        const int layerIndex = layers.size() == 1 ? layers.begin()->first : -1;
        for (const auto& entry : targets) {
            if (entry.first == GH::kTargetPicture)
                manager->refresh();
            else if (entry.first == GH::kTargetLayer && picture->layer(layerIndex))
                manager->layerChanged(layerIndex, false);
            else if (entry.first == GH::kTargetLayer)
                manager->refresh();
        }
    }
    void layerSelected(GH::Picture* picture)
    {
        if (TPicFrame* frame = activePictureFrame())
            frame->takePictureChanges();
        if (manager)
            manager->select(picture->activeLayerIndex());
    }

    // Neither pointer is owned. cmdObjmgr sets them once the objects exist and clears manager
    // before the teardown, so that later changes of the picture skip the list.
    GcPictureFramePanel* panel = nullptr;
    TObjectManager* manager = nullptr;
};

// --- the user's input -------------------------------------------------------

uint32_t g_inputTime = 10000;

// Posted input has no effect until the application handles its messages. Four rounds give work
// that one round posts for later its turn before the caller reads the state.
void pump()
{
    for (int i = 0; i < 4; ++i)
        Application->ProcessMessages();
}

// Overwrites the event's time and posts it: the first event of a run gets 10700, the second 11400.
// A click is three events, so two presses lie at least 2100 apart. The parameter is a copy, which
// lets typeText reuse one event for press and release.
void feed(plat::InputEvent e)
{
    // Far apart, so that no two clicks make a double click.
    e.time = (g_inputTime += 700);
    plat::postInput(e);
}

void moveTo(const TPoint& p)
{
    plat::InputEvent e;
    e.type = plat::InputEvent::Type::Move;
    e.x = p.x;
    e.y = p.y;
    feed(e);
}

void button(const TPoint& p, bool down, int which)
{
    plat::InputEvent e;
    e.type = down ? plat::InputEvent::Type::ButtonDown : plat::InputEvent::Type::ButtonUp;
    e.x = p.x;
    e.y = p.y;
    e.button = which;
    feed(e);
}

// Move, press and release are posted together and handled in one pump, unlike the drag in runStep,
// which pumps in between. The point is in screen coordinates; runStep passes 3 as which for a
// right click and 1 otherwise.
void click(const TPoint& p, int which)
{
    moveTo(p);
    button(p, true, which);
    button(p, false, which);
    pump();
}

void typeText(const std::string& text)
{
    for (const char c : text) {
        plat::InputEvent e;
        e.type = plat::InputEvent::Type::KeyDown;
        // Letters go by their upper-case code, as Windows virtual keys do, and the rest by their
        // own byte: 'a' gives 0x41 and '5' gives 0x35. The character itself travels in codePoint.
        e.vk = uint32_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : uint8_t(c));
        e.codePoint = uint8_t(c);
        feed(e);
        e.type = plat::InputEvent::Type::KeyUp;
        // The release carries no character, so one key stroke enters its text once.
        e.codePoint = 0;
        feed(e);
        pump();
    }
}

std::string boxText(HWND box)
{
    char text[4096] = {0};
    GetDlgItemTextA(box, 0xFFFF, text, int(sizeof(text)));
    return text;
}

// --- what the object manager shows ---------------------------------------------

TPoint formPoint(TObjectManager& om, TControl* control, int x, int y)
{
    return om.ScreenToClient(control->ClientToScreen(TPoint(x, y)));
}

std::string boundsText(TObjectManager& om, TControl* control)
{
    const TPoint p = formPoint(om, control, 0, 0);
    return pair(p.x, p.y) + "," + pair(control->GetWidth(), control->GetHeight());
}

// Reads as 0 without a core, without a log and for a name not counted yet, so printState can ask
// before the first change has been logged.
int counter(const char* name)
{
    const UserLogSrv* log = theCore ? theCore->userLogSrv : nullptr;
    if (!log)
        return 0;
    const auto it = log->counters().find(GString(name));
    return it == log->counters().end() ? 0 : it->second;
}

// Without a picture the row, layer and active lines are left out, while the controls, bounds and
// counters still appear.
void printState(TObjectManager& om)
{
    GH::Picture* picture = om.getPicture();
    TStringGrid* grid = om.ObjectGrid;
    const int rows = picture ? std::min(grid->GetRowCount(), picture->layerCount()) : 0;
    TCanvas* canvas = grid->GetCanvas();
    // The canvas must carry the grid's font before shortenedName and TextWidth measure with it;
    // another font would give other cut names and widths.
    canvas->SetFont(grid->GetFont());
    for (int r = 0; r < rows; ++r) {
        const TObjectManager::RowLayout l = om.rowLayout(r);
        GH::Layer* layer = picture->layer(l.layerIndex);
        const TPoint t = formPoint(om, grid, l.thumbnail.left, l.thumbnail.top);
        const GString shown = TObjectManager::shortenedName(canvas, layer->name(), l.nameAvailable);
        // eye is the inverse of the visible= printed further down: a hidden layer gives eye=1 and
        // visible=0.
        std::printf("row %d layer %d eye=%d thumb=%s,%s frame=%s name=\"%s\" avail=%d width=%d\n", r, l.layerIndex,
                    layer->isVisible() ? 0 : 1, pair(t.x, t.y).c_str(),
                    pair(l.thumbnail.size().width, l.thumbnail.size().height).c_str(),
                    l.layerIndex == picture->activeLayerIndex() ? "selected" : "plain", shown.c_str(),
                    l.nameAvailable, canvas->TextWidth(shown.c_str()));
    }
    if (picture) {
        for (int i = 0; i < picture->layerCount(); ++i) {
            const GH::Layer* layer = picture->layer(i);
            std::printf("layer %d visible=%d mixop=%d transparency=%d\n", i, layer->isVisible() ? 1 : 0,
                        int(layer->mixOp()), int(layer->transparency()));
        }
        std::printf("active=%d selected=%d\n", picture->activeLayerIndex(), om.selectedIndex());
    }
    // The five controls go together; "mixed" would show that they do not.
    const bool e[] = {om.ModeBox->GetEnabled(), om.transEdit()->GetEnabled(), om.transSlider()->isEnabled(),
                      om.Label1->GetEnabled(), om.Label2->GetEnabled()};
    bool same = true;
    for (bool v : e)
        same = same && v == e[0];
    std::printf("controls enabled=%s mode=%d trans=%s slider=%d\n", same ? (e[0] ? "1" : "0") : "mixed",
                om.ModeBox->GetItemIndex(), om.transEdit()->GetText().c_str(), om.transSlider()->getPosition());
    std::printf("bounds ObjectGrid %s\n", boundsText(om, om.ObjectGrid).c_str());
    std::printf("bounds Label1 %s\n", boundsText(om, om.Label1).c_str());
    std::printf("bounds ModeBox %s\n", boundsText(om, om.ModeBox).c_str());
    std::printf("bounds Label2 %s\n", boundsText(om, om.Label2).c_str());
    std::printf("bounds TransEdit %s\n", boundsText(om, om.transEdit()).c_str());
    std::printf("bounds TransSlider %s\n", boundsText(om, om.transSlider()->getNativeWindow()).c_str());
    std::printf("counter ObjPaintModeChanged %d\n", counter("ObjPaintModeChanged"));
    std::printf("counter ObjPaintModeTranspChanged %d\n", counter("ObjPaintModeTranspChanged"));
    std::fflush(stdout);
}

// The form's client pixels as the desktop shows them (its child windows
// included, which the form's own device context leaves out).
bool saveClientShot(TWinControl* window, const std::string& path, std::string& error)
{
    const int w = window->GetClientWidth(), h = window->GetClientHeight();
    if (w <= 0 || h <= 0)
        return error = "the window has no client area", false;
    PixMapARGB32 map(GSize(w, h));
    // The whole window tree is painted at once and pending drawing is flushed before a pixel is
    // read; otherwise the copy could hold an older state of the child windows.
    RedrawWindow(window->GetHandle(), nullptr, 0, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    GdiFlush();
    const TPoint origin = window->ClientToScreen(TPoint(0, 0));
    const HDC dc = GetDC(0);
    if (!dc)
        return error = "no device context of the desktop", false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = GetPixel(dc, origin.x + x, origin.y + y);
            // A COLORREF keeps red in its lowest byte and the map in bits 16 to 23, so pure red
            // goes from 0x000000FF to 0xFFFF0000, with the alpha set to opaque.
            map.argb()[int64_t(y) * w + x] =
                0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
        }
    ReleaseDC(0, dc);
    return savePPM(path, map, error);
}

// The slider's client x at which a press gives the value nearest to the one
// wanted (the slider's values are quantised to its pixels), and that value.
int sliderX(GcTrackBar* slider, int wanted, int& value)
{
    // Tries column after column and keeps the first that comes nearest. With a width of 60, a
    // thumb of 10 and values 0 to 100, travel is 50; x = 25 puts the thumb's left edge at 20 and
    // gives 40, x = 26 gives 42. A wish for 41 is equally far from both, so column 25 wins and
    // value becomes 40.
    const int thumb = slider->getThumbBitmap()->GetWidth();
    const int travel = slider->getWidth() - thumb;
    const int range = slider->getMax() - slider->getMin();
    // Stays -1 for a slider without width, which the caller takes as failure; it also marks that
    // value holds nothing yet to compare with.
    int best = -1;
    for (int x = 0; x < slider->getWidth(); ++x) {
        const int left = std::max(0, std::min(x - thumb / 2, travel));
        // Without travel the division would fail, so such a slider gives its minimum at each
        // column.
        const int v = travel > 0 && range > 0 ? left * range / travel + slider->getMin() : slider->getMin();
        if (best < 0 || std::abs(v - wanted) < std::abs(value - wanted)) {
            best = x;
            value = v;
        }
    }
    return best;
}

// One step; an empty text when it went well, else why not.
std::string runStep(TObjectManager& om, GcForm& host, const std::vector<std::string>& w)
{
    // cmdObjmgr has turned away steps without a first word, so w[0] is there. In each branch the
    // arguments are checked before input is posted, so a badly written step leaves the controls
    // alone.
    const std::string& verb = w[0];
    GH::Picture* picture = om.getPicture();
    if (verb == "click") {
        long long row = 0, col = 0;
        if ((w.size() != 3 && !(w.size() == 4 && w[3] == "right")) || !parseInt(w[1], row) || !parseInt(w[2], col) ||
            row < 0 || row >= om.ObjectGrid->GetRowCount() || col < 0 || col > 1)
            return "click wants ROW COL [right] of the grid";
        const TRect cell = om.ObjectGrid->CellRect(int(col), int(row));
        if (cell.Width() <= 0)
            return "the cell is scrolled out of sight";
        const TPoint at =
            om.ObjectGrid->ClientToScreen(TPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
        say("pointer " + pair(at.x, at.y));
        click(at, w.size() == 4 ? 3 : 1);
    } else if (verb == "mode") {
        long long index = 0;
        if (w.size() != 2 || !parseInt(w[1], index) || index < 0 || index >= om.ModeBox->GetItems()->GetCount())
            return "mode wants an item index of the list";
        if (!om.ModeBox->GetEnabled())
            return "the list is disabled";
        // The list has a window to measure once it is open, so it is dropped down and pumped
        // before its rectangle is asked for.
        om.ModeBox->SetDroppedDown(true);
        pump();
        RECT r{};
        if (!om.ModeBox->ListHandle() || !GetWindowRect(om.ModeBox->ListHandle(), &r))
            return "the list did not open";
        const int h = om.ModeBox->GetItemHeight();
        // Rows are counted from the top of the open list and hit at half their height: with rows
        // of 16, index 3 is clicked 56 pixels down. This presumes a list that opens unscrolled.
        click(TPoint(r.left + 5, r.top + int(index) * h + h / 2), 1);
    } else if (verb == "trans") {
        if (w.size() != 2)
            return "trans wants a text";
        if (!om.transEdit()->GetEnabled())
            return "the edit is disabled";
        // With the old text selected, the first typed character replaces it, so '50' typed over
        // '100' does not become '10050'. The pump settles focus and selection before the keys
        // come.
        om.transEdit()->SetFocus();
        om.transEdit()->SelectAll();
        pump();
        typeText(w[1]);
    } else if (verb == "slide") {
        long long from = 0, to = 0;
        if (w.size() != 3 || !parseInt(w[1], from) || !parseInt(w[2], to))
            return "slide wants FROM TO";
        GcTrackBar* slider = om.transSlider();
        int pressed = 0, released = 0;
        const int a = sliderX(slider, int(from), pressed), b = sliderX(slider, int(to), released);
        if (a < 0 || b < 0)
            return "the slider has no width";
        say("slide press=" + std::to_string(pressed) + " end=" + std::to_string(released));
        TWinControl* window = slider->getNativeWindow();
        const int y = slider->getHeight() / 2;
        const TPoint start = window->ClientToScreen(TPoint(a, y));
        moveTo(start);
        button(start, true, 1);
        pump();
        // Four even moves with a pump after each take the slider through values in between, as in
        // a real drag: from a = 10 to b = 50 the pointer stops at 20, 30, 40 and 50. The last stop
        // is b itself, where the button is then released.
        for (int i = 1; i <= 4; ++i) {
            moveTo(window->ClientToScreen(TPoint(a + (b - a) * i / 4, y)));
            pump();
        }
        button(window->ClientToScreen(TPoint(b, y)), false, 1);
        pump();
    } else if (verb == "size") {
        GPoint size;
        if (w.size() != 2 || !parsePoint(w[1], size) || size.x <= 0 || size.y <= 0)
            return "size wants W,H";
        host.setBounds(host.getLeft(), host.getTop(), size.x, size.y);
        host.doLayout();
    } else if (verb == "undo") {
        if (!picture)
            return "no picture";
        std::printf("undo=%d\n", picture->undo() ? 1 : 0);
    } else if (verb == "shot") {
        std::string error;
        if (w.size() != 2)
            return "shot wants FILE.ppm";
        pump();
        if (!saveClientShot(&om, w[1], error))
            return error;
    } else {
        return "unknown step";
    }
    return "";
}

// The first failing step ends the script: its state is not printed, no final shot is taken and its
// reason becomes the result, yet the teardown below still runs. The returns for bad arguments and
// an unreadable picture come before theCore and the hook are set, so they have nothing to reset.
int cmdObjmgr(const Args& args)
{
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "--shot"))
        return usage("objmgr");
    theConfig.gammaEnabled = false;
    initAppModule(plat::programInstance());
    Application->Initialize();
    GH::installPictureViewFactory();
    auto picture = std::make_unique<GH::Picture>(GSize(1, 1));
    std::string error;
    if (!loadPicture(args[0], *picture, error))
        return fail(error);
    const std::vector<std::string> steps = scriptSteps(args[1]);
    Core core;
    core.userLogSrv = new UserLogSrv(GFileName(""));
    theCore = &core;
    // A message box would wait for an answer that the script cannot give, so the hook prints its
    // text and takes the default. Other modal loops are answered the same way, without a line.
    const plat::ModalHook oldHook = plat::setModalHook([](plat::ModalLoop& loop) {
        if (loop.kind == plat::ModalKind::MessageBox)
        {
            say("box " + boxText(loop.window));
            loop.logText.clear();
        }
        plat::takeModalDefault(loop);
    });
    int result = 0;
    {
        // Declared first in this block and so destroyed last: the panel, the host and the
        // picture's handlers all refer to it.
        ObjmgrMainDouble main;
        main.setBounds(0, 0, 1010, 620);
        main.show();
        GcPictureFramePanel panel(nullptr, &main);
        main.panel = &panel;
        panel.setBounds(0, 0, 800, 600);
        panel.setNativeParent(&main);
        GH::Picture* shown = picture.release();
        shown->beginDefaultSession();
        auto* frame = new TPicFrame(nullptr, shown, &panel);
        panel.addFrame(frame);
        frame->show();
        frame->setZoomKeepCentre(1.0, true);
        shown->setOnPictureChangedByAction(new GFunctor2_void<ObjmgrMainDouble, GH::Picture*, GH::PictureAction*>(
            &main, &ObjmgrMainDouble::pictureChanged));
        shown->setOnPictureChanged(
            new GFunctor1_void<ObjmgrMainDouble, GH::Picture*>(&main, &ObjmgrMainDouble::layerSelected));

        auto* om = new TObjectManager(nullptr);
        om->setHost(&main);
        main.manager = om;
        core.objectManager = om;
        // The host owns the form from now on.
        GcForm host(nullptr, om);
        host.setNativeParent(&main);
        host.setBounds(805, 0, om->GetWidth(), om->GetHeight());
        host.setVisible(true);
        host.doLayout();
        om->setPicture(shown);
        pump();
        for (const std::string& step : steps) {
            const std::vector<std::string> words = splitText(step, ' ');
            if (words.empty() || words[0].empty()) {
                result = fail("an empty step");
                break;
            }
            // Told before the step runs, so that the boxes and host calls it causes stand below
            // it.
            say("> " + step);
            const std::string problem = runStep(*om, host, words);
            if (!problem.empty()) {
                result = fail("step '" + step + "': " + problem);
                break;
            }
            pump();
            printState(*om);
        }
        if (result == 0 && args.size() == 4) {
            pump();
            if (!saveClientShot(om, args[3], error))
                result = fail(error);
        }
        // The links are cut in order: first the pointers to the object manager, then its hold on
        // the picture, and the picture window leaves the panel before it is deleted. The last pump
        // handles what this has posted while the main window still exists.
        core.objectManager = nullptr;
        main.manager = nullptr;
        om->setPicture(nullptr);
        host.setNativeParent(nullptr);
        panel.removeFrame(frame);
        delete frame;
        panel.setNativeParent(nullptr);
        pump();
    }
    // Both must be reset: theCore would otherwise point at a local that ends with this function,
    // and the hook would go on answering boxes for later callers.
    plat::setModalHook(oldHook);
    theCore = nullptr;
    return result;
}

const Command kCommands[] = {
    {"objmgr", "IN STEPS [--shot F.ppm]",
     "the object manager beside a picture window of a main-window double on the picture of IN (a picture record); "
     "runs STEPS (click ROW COL [right] at the cell's middle, told as 'pointer X,Y' on the screen; mode INDEX; "
     "trans TEXT typed; slide FROM TO, the slider pressed and released where it gives the values nearest to "
     "them, told as 'slide press=P end=E'; size W,H of the form; undo; shot FILE.ppm of the form's client) as "
     "the user's input and prints, after '> STEP' and the boxes and the double's calls as they happen, every row "
     "(layer, eye, thumbnail box in form client coordinates, frame, shown name, the width left for it and its width), "
     "every layer, the active and selected index, the controls, the bounds of the six controls and the two counters",
     cmdObjmgr},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
