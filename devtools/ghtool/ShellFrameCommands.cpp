// ghtool frame-panel and picframe-caption: the picture windows in the main
// window's frame panel (activation order, closing, maximising together) and
// the caption a picture window writes at each zoom.

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "GhTool.h"
#include "PicFrame.h"
#include "Picture.h"
#include "PictureFiles.h"
#include "PictureFramePanel.h"
#include "SkinFormKinds.h"
#include "VclApplication.h"

namespace ghtool {
namespace {

// The main window as the picture windows see it: a plain main form that
// refuses the close of the windows it was told to and keeps the
// child-maximised flag it was given.
class MainWindowDouble : public MainSkinForm, public PictureFrameHost {
    VCL_CLASS(MainWindowDouble, MainSkinForm)

public:
    MainWindowDouble() : MainSkinForm(nullptr) {}

    void setFramesMaximized(bool on) override
    {
        childMaximized = on;
        setChildMaximized(on);
    }
    bool canClosePicture(TPicFrame* frame) override { return refused.count(frame) == 0; }

    std::set<TPicFrame*> refused;
    bool childMaximized = false;
};

// The main window double with an 800 x 600 frame panel on it.
struct Shell {
    MainWindowDouble main;
    GcPictureFramePanel panel{nullptr, &main};

    Shell()
    {
        main.setBounds(0, 0, 800, 600);
        main.show();
        panel.setBounds(0, 0, 800, 600);
        panel.setNativeParent(&main);
        Application->ProcessMessages();
    }
    ~Shell()
    {
        // The windows still open go before the panel they live on.
        const FrameVector frames = panel.frames();
        for (TPicFrame* frame : frames) {
            panel.removeFrame(frame);
            delete frame;
        }
        panel.setNativeParent(nullptr);
        Application->ProcessMessages();
    }
};

std::string nameOf(const TPicFrame* frame)
{
    return std::string(frame->getPicture()->title().c_str());
}

std::string names(const FrameVector& frames)
{
    std::string text;
    for (const TPicFrame* frame : frames)
        text += (text.empty() ? "" : ",") + nameOf(frame);
    return text;
}

void printState(const Shell& shell)
{
    std::string states;
    for (const TPicFrame* frame : shell.panel.frames())
        states += (states.empty() ? "" : ",") + std::to_string(int(frame->getWindowState()));
    const TPicFrame* active = shell.panel.activeFrame();
    std::printf("frames=%s active=%s order=%s childmax=%d states=%s\n", names(shell.panel.frames()).c_str(),
                active ? nameOf(active).c_str() : "", names(shell.panel.activationOrder()).c_str(),
                shell.main.childMaximized ? 1 : 0, states.c_str());
    std::fflush(stdout);
}

TPicFrame* findByName(const Shell& shell, const std::string& name)
{
    for (TPicFrame* frame : shell.panel.frames())
        if (nameOf(frame) == name)
            return frame;
    return nullptr;
}

int cmdFramePanel(const Args& args)
{
    if (args.size() != 1)
        return usage("frame-panel");
    const std::vector<std::string> steps = scriptSteps(args[0]);
    Application->Initialize();
    Shell shell;
    for (const std::string& step : steps) {
        const auto blank = step.find(' ');
        const std::string verb = step.substr(0, blank);
        const std::string name = blank == std::string::npos ? std::string() : step.substr(blank + 1);
        if (verb == "closeall") {
            std::printf("closeall=%d\n", shell.panel.canCloseAll() ? 1 : 0);
        } else if (name.empty()) {
            return fail("step '" + step + "' wants a window name");
        } else if (verb == "add") {
            if (findByName(shell, name))
                return fail("a window " + name + " is open already");
            auto* picture = new GH::Picture(GSize(1, 1));
            picture->setFileName(GFileName(name.c_str()));
            auto* frame = new TPicFrame(nullptr, picture, &shell.panel);
            shell.panel.addFrame(frame);
            frame->show();
        } else {
            TPicFrame* frame = findByName(shell, name);
            if (!frame)
                return fail("no window " + name + " in the panel");
            if (verb == "activate")
                shell.panel.activate(frame);
            else if (verb == "refuse")
                shell.main.refused.insert(frame);
            else if (verb == "close")
                std::printf("close=%d\n", frame->requestClose() ? 1 : 0);
            else if (verb == "maximize")
                frame->setWindowState(SkinForm::StateMaximized);
            else if (verb == "restore")
                frame->setWindowState(SkinForm::StateNormal);
            else
                return fail("unknown step '" + step + "'");
        }
        // Closed windows free themselves here.
        Application->ProcessMessages();
        printState(shell);
    }
    return 0;
}

int cmdPicframeCaption(const Args& args)
{
    if (args.size() < 3)
        return usage("picframe-caption");
    std::vector<double> zooms;
    for (std::size_t i = 2; i < args.size(); ++i) {
        double zoom = 0;
        if (!parseDouble(args[i], zoom))
            return fail("zoom '" + args[i] + "' is no number");
        zooms.push_back(zoom);
    }
    auto picture = std::make_unique<GH::Picture>(GSize(1, 1));
    std::string error;
    if (!loadPicture(args[0], *picture, error))
        return fail(error);
    picture->setFileName(GFileName(args[1].c_str()));
    Application->Initialize();
    Shell shell;
    auto* frame = new TPicFrame(nullptr, picture.release(), &shell.panel);
    shell.panel.addFrame(frame);
    frame->show();
    Application->ProcessMessages();
    for (double zoom : zooms) {
        frame->setZoomKeepCentre(zoom, false);
        std::printf("%s\n", frame->getCaption().c_str());
    }
    return 0;
}

const Command kCommands[] = {
    {"frame-panel", "STEPS",
     "an 800x600 frame panel in a main-window double with picture windows over 1x1 pictures; runs STEPS (add NAME, "
     "activate NAME, refuse NAME, close NAME, closeall, maximize NAME, restore NAME) and prints the frames, the "
     "active one, the activation order, the child-maximised flag and the window states after each",
     cmdFramePanel},
    {"picframe-caption", "IN.rec NAME ZOOM...",
     "a picture window on the picture of IN named NAME; prints its caption after each zoom", cmdPicframeCaption},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
