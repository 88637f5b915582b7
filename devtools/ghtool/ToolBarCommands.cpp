// ghtool tool-bar: the tool parameter bar with the program's skins, a tool
// service and a test tool whose panel has every shared part, driven step by
// step: tools shown, controls clicked, chosen and typed into, the OK and
// Cancel buttons shown, pressed and hidden, a crop session ended by them.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AppRun.h"
#include "GCanvas.h"
#include "GFileName.h"
#include "GModule.h"
#include "GcButton.h"
#include "GcComboBox.h"
#include "GcEdit.h"
#include "GcTextLink.h"
#include "GhTool.h"
#include "Layer.h"
#include "LoaderSrv.h"
#include "Picture.h"
#include "SessionDoubles.h"
#include "SessionFamily.h"
#include "SkinSrv.h"
#include "ToolBarPrint.h"
#include "ToolHost.h"
#include "ToolMode.h"
#include "ToolModeSrv.h"
#include "ToolParamsDlg.h"
#include "ToolParamsTb.h"

namespace ghtool {
namespace {

// Only the address of this byte matters: it gives a distinct non-null window value, and the code
// here only tests it for null. It must not be dereferenced as a TPicFrame.
char g_windowToken;
TPicFrame* const kWindow = reinterpret_cast<TPicFrame*>(&g_windowToken);

// Every shared part in one panel, in the bar order the tool checks read.
class TestPanel : public ToolParamsDlg, public SelToolModeDlg, public PaintFxModeDlg, public MagicWandToolModeDlg {
public:
    TestPanel()
    {
        initTolerances();
        // The order here sets the indices that press, choose and edit steps use. On a list that
        // starts empty, the three operation buttons are 0 to 2, the mix box is 4, the transparency
        // edit 5 and the mode box 8. The casts give the braced list one element type.
        for (GcComponent* c : {(GcComponent*)newButton(), (GcComponent*)addButton(),
                               (GcComponent*)subtractButton(), (GcComponent*)createDivider(),
                               (GcComponent*)mixOpBox(), (GcComponent*)transparencyEdit(),
                               (GcComponent*)createDivider(), (GcComponent*)captionLabel(), (GcComponent*)modeBox()})
            barButtons().push_back(c);
        // Each pass adds two items after the nine above, so label i sits at 9 + 2i and edit i at
        // 10 + 2i: edit 1 is item 12.
        for (int i = 0; i < 3; ++i) {
            barButtons().push_back(label(i));
            barButtons().push_back(edit(i));
        }
    }
};

class TestTool : public ToolMode {
public:
    ToolModeID id() const override { return ToolPaintBrush; }
    uint8_t category() const override { return ToolCategoryPainting; }
    GString name() const override { return "Paint"; }
    ToolParamsDlg* optionPanel() override { return &m_panel; }
    TestPanel& panel() { return m_panel; }

private:
    TestPanel m_panel;
};

// The bar's skin and relayout, and one window with the test picture once a
// crop session was asked for.
class BarHost : public ToolHost {
public:
    // The previous host is kept so that the destructor can put it back; hosts must therefore be
    // destroyed in the reverse order of their creation.
    explicit BarHost(GSkin* skin) : m_skin(skin) { m_previous = setToolHost(this); }
    ~BarHost() override { setToolHost(m_previous); }
    // A frame is reported only while shown is set, so the two picture queries agree on whether a
    // picture exists.
    TPicFrame* activePictureFrame() override { return shown ? kWindow : nullptr; }
    void brushChanged() override {}
    BrushSrv* brushSrv() override { return nullptr; }
    GH::Picture* picture(TPicFrame* window) override { return window ? shown : nullptr; }
    GSkin* toolParamsSkin() override { return m_skin; }
    // The host is installed before the bar is built, so a call may come while bar is still null.
    void updateToolParamsBar() override
    {
        if (bar)
            bar->relayout();
    }

    ToolParamsTb* bar = nullptr;
    // Not owned: BarRun::picture owns the object, so this must be cleared before that one is
    // reset.
    GH::Picture* shown = nullptr;

private:
    GSkin* m_skin;
    ToolHost* m_previous;
};

// The sessions' OK and Cancel requests reach the bar as the core's do.
class BarSessionCore : public doubles::SessionCoreDouble {
public:
    // The core is installed before the bar exists and detached from it before the core is
    // replaced, hence the null test here and in hideOkCancel.
    void showOkCancel(const GString& ok, const GString& cancel) override
    {
        if (bar)
            bar->showOkCancel(ok, cancel);
    }
    void hideOkCancel() override
    {
        if (bar)
            bar->hideOkCancel();
    }
    ToolParamsTb* bar = nullptr;
};

// The range is checked on the wide value before narrowing, so lo and hi must fit in an int. On
// failure out keeps its old value, which lets cmdToolBar hold a default in it.
bool number(const std::string& text, long long lo, long long hi, int& out)
{
    long long v = 0;
    if (!parseInt(text, v) || v < lo || v > hi)
        return false;
    out = int(v);
    return true;
}

// What the steps work on. The references point at locals of cmdToolBar, so a BarRun must not
// outlive that call's try block.
struct BarRun {
    ToolParamsTb& bar;
    ToolModeSrv& tools;
    TestTool& test;
    BarHost& host;
    // Crop sessions hold a pointer to this member. It is declared before picture so that the
    // picture, with its sessions, is destroyed first.
    doubles::CropToolDouble crop;
    std::unique_ptr<GH::Picture> picture;
};

void printState(TestTool& tool)
{
    TestPanel& p = tool.panel();
    const auto t = p.toleranceParams();
    std::printf("selop=%d mix=%d transparency=%d tolerance=%u,%d,%d,%d,%d labels=%s\n", int(p.selectionOperation()),
                p.mixOp(), p.transparency(), unsigned(t.colour), t.tolerance1, t.tolerance2, t.tolerance3,
                t.hsb ? 1 : 0,
                appRunQuoted(std::string(p.label(0)->getLabelText().c_str()) + "|" +
                             p.label(1)->getLabelText().c_str() + "|" + p.label(2)->getLabelText().c_str())
                    .c_str());
}

void printPicture(const BarRun& run)
{
    if (!run.picture) {
        std::printf("picture none\n");
        return;
    }
    // The session shown is the current one, but the undo count comes from the first session in the
    // list, so a crop session on top does not change which history is counted.
    const GH::ModalSession* session = run.picture->currentModalSession();
    const std::size_t undo = run.picture->sessions().empty() ? 0 : run.picture->sessions()[0]->undoList().size();
    std::printf("picture %dx%d session=%s undo=%zu\n", run.picture->size().width, run.picture->size().height,
                session ? std::to_string(int(session->typeId())).c_str() : "none", undo);
}

bool cropSession(BarRun& run, const std::string& rect)
{
    std::vector<int32_t> v;
    // The rectangle is parsed first, so a malformed one leaves the picture and the current
    // sessions untouched.
    if (!parseInt32List(rect, ',', 4, v))
        return false;
    // The picture is made by the first crop-session step and reused by later ones, so its undo
    // history carries over between them.
    if (!run.picture) {
        run.picture.reset(new GH::Picture(GSize(200, 150)));
        if (!run.picture->beginDefaultSession())
            return false;
        // Set only after the default session has begun; until then the host reports no active
        // frame.
        run.host.shown = run.picture.get();
    }
    // The single crop double is overwritten each time, and the new session reads its rectangle
    // from there.
    run.crop.rect = ClipRect(v[0], v[1], v[2], v[3]);
    return run.picture->beginModalSession(new GH::CropModalSession(run.picture.get(), &run.crop));
}

// Returns false for an unknown verb, a wrong word count or a number out of range, and cmdToolBar
// then ends the script. In each test the word count comes before number(), so w[1] and w[2] are
// read only when they exist.
bool runStep(BarRun& run, const std::string& step)
{
    const std::vector<std::string> w = splitText(step, ' ');
    const std::string& verb = w[0];
    int a = 0, b = 0;
    if (verb == "tool" && w.size() == 2) {
        if (w[1] == "test") {
            run.bar.setPanel(&run.test);
            return true;
        }
        // A number outside 0 to 1000 and an ID without a tool both end as null, and so as a bad
        // step.
        ToolMode* tool = number(w[1], 0, 1000, a) ? run.tools.toolMode(ToolModeID(a)) : nullptr;
        if (!tool)
            return false;
        run.bar.setPanel(tool);
        return true;
    }
    // Only the width changes; 33 is the same height that cmdToolBar gives the bar at the start.
    if (verb == "width" && w.size() == 2 && number(w[1], 1, 10000, a)) {
        run.bar.setSize(GSize(a, 33));
        run.bar.doLayout();
        return true;
    }
    if (verb == "press" && w.size() == 2 && number(w[1], 0, 1000, a))
        return pressBarItem(run.bar, a);
    if (verb == "choose" && w.size() == 3 && number(w[1], 0, 1000, a) && number(w[2], 0, 1000, b))
        return chooseBarItem(run.bar, a, b);
    if (verb == "edit" && w.size() == 3 && number(w[1], 0, 1000, a))
        return editBarItem(run.bar, a, w[2]);
    if (verb == "okcancel" && w.size() == 3) {
        run.bar.showOkCancel(w[1].c_str(), w[2].c_str());
        return true;
    }
    if (w.size() == 1 && verb == "hideok") {
        run.bar.hideOkCancel();
        return true;
    }
    if (verb == "crop-session" && w.size() == 2)
        return cropSession(run, w[1]);
    if (w.size() == 1 && (verb == "ok" || verb == "cancel")) {
        (verb == "ok" ? run.bar.okButton() : run.bar.cancelButton())->press();
        return true;
    }
    if (w.size() == 1 && verb == "print") {
        printToolBar(run.bar);
        return true;
    }
    if (w.size() == 1 && verb == "state") {
        printState(run.test);
        return true;
    }
    if (w.size() == 1 && verb == "picture") {
        printPicture(run);
        return true;
    }
    if (verb == "shot" && w.size() == 2) {
        ToolParamsTb& bar = run.bar;
        // A file that cannot be written is reported on stdout, but the step still counts as done
        // and the script goes on.
        if (!paintToPpm(w[1], bar.getWidth(), bar.getHeight(), [&](GCanvas& canvas) { bar.paint(canvas); }))
            std::printf("shot: cannot write %s\n", w[1].c_str());
        return true;
    }
    return false;
}

// tool-bar [--width W] STEPS
int cmdToolBar(const Args& args)
{
    int width = 800;
    std::size_t i = 0;
    // The option is accepted only in front. With "--width 300 STEPS" i becomes 2, and the check
    // below then requires exactly three arguments.
    if (args.size() >= 2 && args[0] == "--width") {
        if (!number(args[1], 1, 10000, width))
            return usage("tool-bar");
        i = 2;
    }
    if (args.size() != i + 1)
        return usage("tool-bar");
    const std::vector<std::string> steps = scriptSteps(args[i]);
    initAppModule(plat::programInstance());
    try {
        // The locals depend on those above them: the host takes its skin from skins, and the bar
        // comes last. Destruction in reverse removes the bar before the tools, the host and the
        // skins.
        LoaderSrv loader;
        SkinSrv skins(getModuleFileName().getPath(), loader);
        BarHost host(skins.toolParamsTbSkin);
        doubles::InstalledSessionDoubles sessions;
        BarSessionCore core;
        GH::SessionCore* previousCore = GH::setSessionCore(&core);
        ToolModeSrv tools;
        TestTool test;
        ToolParamsTb bar(nullptr);
        // The host and the core exist before the bar, so they get its address only now.
        host.bar = &bar;
        core.bar = &bar;
        bar.setSkins(skins.toolParamsTbSkin, skins.toolsTbButtonsSkin);
        bar.setSize(GSize(width, 33));
        BarRun run{bar, tools, test, host, {}, nullptr};
        int code = 0;
        for (const std::string& step : steps) {
            // The step is echoed before it runs, so the lines that follow it in the output are its
            // own.
            std::printf("> %s\n", step.c_str());
            // The first bad step ends the run with code 2, but the cleanup below still takes
            // place.
            if (!runStep(run, step)) {
                std::fprintf(stderr, "ghtool: tool-bar: bad step \"%s\"\n", step.c_str());
                code = 2;
                break;
            }
        }
        std::fflush(stdout);
        // The order matters: the panel leaves the bar first, then the host forgets the picture
        // before it is destroyed. The picture goes while the core is still installed and linked to
        // the bar, so requests made by ending sessions still have a receiver. Only then is the
        // core unlinked and the previous one restored, since core is a local.
        bar.setPanel(nullptr);
        host.shown = nullptr;
        run.picture.reset();
        core.bar = nullptr;
        GH::setSessionCore(previousCore);
        return code;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

const Command kCommands[] = {
    {"tool-bar", "[--width W] STEPS",
     "the tool parameter bar with the program's skins and a test tool of every shared panel part (steps: tool ID|test, "
     "width W, press I, choose I N, edit I V, okcancel OK CANCEL, hideok, crop-session L,T,R,B, ok, cancel, print, "
     "state, picture, shot FILE.ppm)",
     cmdToolBar},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
