// ghtool fx-panel: an effect's parameter panel alone on the headless desktop,
// in a host window of its client size, driven by the control driver's verbs,
// with a recorder installed as the refresh listener that counts the refresh
// requests the panel's changes make.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ControlDriver.h"
#include "EffectOptions.h"
#include "EffectModel.h"
#include "EffectSrv.h"
#include "GModule.h"
#include "GParamSet.h"
#include "GhTool.h"
#include "PlatResource.h"
#include "VclApplication.h"
#include "VclForm.h"
#include "WindowShot.h"

namespace ghtool {
namespace {

// Shows one effect's parameter panel by itself in a host form and prints its state as text. The
// command parses its arguments into a plain struct, creates the effect, puts the given parameters
// on it and prints a first report once the panel is shown. The steps then run one at a time
// through a single dispatcher, and the same report follows each one that succeeds; the first
// failure ends the run. A recorder stands in as the global refresh listener from before the panel
// is shown until the host form is gone, so its count runs on across the steps.
struct PanelOptions {
    int effect = -1;
    int preset = -1;
    std::string data, steps, shot;
    KeyValues params;
};

// The options are taken during the walk, the single positional effect ID after it. A preset must
// lie in 0 to 10000, so the default of -1 reaches createEffect only when no --preset was given.
bool parsePanelOptions(const Args& args, PanelOptions& o, std::string& error)
{
    std::vector<std::string> positional;
    const bool read = walkOptions(args, {}, positional,
                                  [&](const std::string& a, const std::string& v, std::string& why) {
                                      if (a == "--preset")
                                          return optionNumber(a, v, 0, 10000, o.preset, why);
                                      if (a == "--param")
                                          return addKeyValue(a, v, o.params, why);
                                      if (a == "--data")
                                          o.data = v;
                                      else if (a == "--steps")
                                          o.steps = v;
                                      else if (a == "--shot")
                                          o.shot = v;
                                      else {
                                          why = "unknown option " + a;
                                          return false;
                                      }
                                      return true;
                                  },
                                  error);
    if (!read)
        return false;
    if (positional.size() != 1 || !optionNumber("the effect's ID", positional[0], 0, 255, o.effect, error))
        return false;
    return true;
}

// The count is never set back, so a report gives the total since installation. If one report says
// refreshes=1 and the next refreshes=3, the step between them asked twice.
struct Recorder : EffectRefreshListener {
    void refreshPreview() override { ++refreshes; }
    int refreshes = 0;
};

// The controls and parameters are read afresh for each report, so no control pointer is kept from
// one step to the next.
void printPanel(GH::Effect& effect, InternEffectPanel& panel, const Recorder& recorder)
{
    std::printf("panel %s caption=%s client=%d,%d\n", panel.ClassName(), quotedText(panel.GetCaption().std()).c_str(),
                panel.GetClientWidth(), panel.GetClientHeight());
    std::vector<DrivenControl> controls;
    collectControls(&panel, controls);
    for (const DrivenControl& c : controls)
        std::printf("%s\n", controlLine(c, true).c_str());
    GParamSet params;
    effect.exportParams(params);
    std::fputs(effectParamLines(params, "param ").c_str(), stdout);
    std::printf("neutral=%d\nrefreshes=%d\n", effect.isNeutral() ? 1 : 0, recorder.refreshes);
    // Written out now, so that a finished report is not lost in the buffer if a later step ends
    // the process.
    std::fflush(stdout);
}

// Returns an empty string on success, otherwise the reason. A panel verb that fails its own checks
// falls through to the control driver: "preset 10001" is out of range here and ends as an unknown
// step unless the driver knows it.
std::string runStep(GH::Effect& effect, InternEffectPanel& panel, ControlDriver& driver, const std::string& step)
{
    const std::vector<std::string> w = splitText(step, ' ');
    long long n = 0;
    if (w[0] == "preset" && w.size() == 2 && parseInt(w[1], n) && n >= 0 && n <= 10000) {
        effect.applyPreset(int(n));
    } else if (w[0] == "reset" && w.size() == 1) {
        effect.restoreParams();
    } else if (w[0] == "update" && w.size() == 1) {
        // Neither preset nor reset calls this here; a script that wants it asks with its own step.
        effect.updatePanel();
    } else if (w[0] == "shot" && w.size() == 2) {
        // Pending paints are handled before the pixels are read. This branch returns by itself and
        // does not reach the shared message run below.
        Application->ProcessMessages();
        std::string error;
        return writeClientShot(panel.GetHandle(), w[1], error) ? std::string() : error;
    } else {
        std::vector<DrivenControl> controls;
        collectControls(&panel, controls);
        bool known = false;
        const std::string why = driver.run(controls, w, known);
        // Tested before the reason, which counts only for a verb the driver knows.
        if (!known)
            return "unknown step '" + step + "'";
        if (!why.empty())
            return why;
    }
    Application->ProcessMessages();
    return std::string();
}

int cmdFxPanel(const Args& args)
{
    PanelOptions o;
    std::string error;
    if (!parsePanelOptions(args, o, error)) {
        std::fprintf(stderr, "ghtool: %s\n", error.c_str());
        return usage("fx-panel");
    }
    initAppModule(plat::programInstance());
    Application->Initialize();
    // Declared before the effect, so that the effect is destroyed first and its service after it.
    std::unique_ptr<GH::EffectSrv> srv(newEffectService(o.data));
    std::unique_ptr<GH::Effect> effect(srv->createEffect(EffectId(o.effect), o.preset));
    if (!effect)
        return fail("effect " + std::to_string(o.effect) + " names no effect");
    // The preset went in with createEffect, so the --param values are laid over it.
    if (!importEffectParams(*effect, o.params, error))
        return fail(error);
    effect->updatePanel();
    InternEffectPanel* panel = effect->panel();
    if (!panel) {
        std::printf("panel none\n");
        return 1;
    }
    // Installed after the import and the first updatePanel, so refresh requests made by that setup
    // are not counted.
    Recorder recorder;
    EffectRefreshListener* previous = setEffectRefreshListener(&recorder);
    int code = 0;
    {
        TForm host(nullptr);
        host.SetCaption("fx-panel");
        // The frame is known once the window is: the client size after it.
        host.HandleNeeded();
        // The host's client area takes the panel's outer size: a panel of 300 by 200 gets a client
        // area of 300 by 200 and fills it from 0,0.
        host.SetClientWidth(panel->GetWidth());
        host.SetClientHeight(panel->GetHeight());
        panel->SetParent(&host);
        panel->SetLeft(0);
        panel->SetTop(0);
        host.Show();
        panel->Show();
        Application->ProcessMessages();
        printPanel(*effect, *panel, recorder);
        ControlDriver driver;
        for (const std::string& step : scriptSteps(o.steps)) {
            std::printf("> %s\n", step.c_str());
            const std::string why = runStep(*effect, *panel, driver, step);
            if (!why.empty()) {
                code = fail(why);
                break;
            }
            printPanel(*effect, *panel, recorder);
        }
        // Taken once after the last step, and skipped when a step has failed.
        if (!code && !o.shot.empty()) {
            Application->ProcessMessages();
            if (!writeClientShot(panel->GetHandle(), o.shot, error))
                code = fail(error);
        }
        panel->Hide();
        // The panel comes from the effect, which outlives this block, so it leaves the host before
        // the host is destroyed.
        panel->SetParent(nullptr);
        host.Hide();
    }
    Application->ProcessMessages();
    // The recorder is a local, so the earlier listener must be back before the return. Messages
    // left by the teardown are handled first, while the recorder still exists.
    setEffectRefreshListener(previous);
    return code;
}

const Command kCommands[] = {
    {"fx-panel", "ID [--data DIR] [--preset N] [--param KEY=VALUE]... [--steps \"STEP; ...\"] [--shot FILE.ppm]",
     "the effect's parameter panel alone in a host window: its controls, parameters, neutrality and refresh "
     "requests, again after each step (the control driver's verbs, preset N, reset, update, shot FILE.ppm of the "
     "panel's client); exit 1 for an effect without panel",
     cmdFxPanel},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
