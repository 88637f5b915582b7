// The steps and print topic of ghtool app-run for the main window's effect
// panel: fxpanel VERB NAME [ARGS] (a control driver verb on the named control
// of the effect panel, of the current effect's panel inside it, or of the
// open quick-preview dialog), quick ok|cancel|close|key KEYS|param KEY=VALUE,
// and print fxpanel.

#include <cstdio>
#include <string>
#include <vector>

#include "Layer.h"
#include "Picture.h"

#include "AppRun.h"
#include "ControlDriver.h"
#include "EffectModel.h"
#include "EffectParameterDlg.h"
#include "GParamSet.h"
#include "GcButton.h"
#include "GcComboBox.h"
#include "GcTrackBar.h"
#include "GhTool.h"
#include "MainForm.h"
#include "PlatInput.h"
#include "PreviewBoxDlg.h"
#include "VclApplication.h"

namespace ghtool {
namespace {

// Works the effect panel and its quick-preview dialog by script and prints their state.
// panelControls gathers the named controls anew for each command, because the current effect's
// panel and the dialog come and go; stepFxPanel hands that list to the one shared driver, while
// stepQuick goes to the dialog itself. The steps return false when the argument has the wrong
// form; a missing dialog or a refused value is told on a printed line and still returns true.
ControlDriver& driver()
{
    // Built on the first call and kept, so any state the driver holds lasts from one step to the
    // next.
    static ControlDriver d;
    return d;
}

// The panel's seven controls, then the effect's panel, then the dialog's.
std::vector<DrivenControl> panelControls(bool withPanel = true, bool withDialog = true)
{
    // Stays empty while there is no main window or no effect panel in it.
    std::vector<DrivenControl> out;
    TEffectParameterDlg* p = theMainForm ? theMainForm->effectParamPanel : nullptr;
    if (!p)
        return out;
    const std::pair<const char*, GcComponent*> own[] = {
        {"blendBox", p->blendBox},           {"transparencyBar", p->transparencyBar},
        {"fastPreviewButton", p->fastPreviewButton}, {"resetButton", p->resetButton},
        {"paintButton", p->paintButton},     {"applyButton", p->applyButton},
        {"cancelButton", p->cancelButton}};
    for (const auto& c : own)
        out.push_back(DrivenControl{c.first, nullptr, c.second});
    // No current effect, or an effect that has no panel, simply adds nothing.
    if (withPanel)
        if (GH::Effect* effect = p->currentEffect())
            if (InternEffectPanel* panel = effect->panel())
                collectControls(panel, out);
    // The dialog works on an effect of its own, so its panel's controls are listed beside those of
    // the main window's effect.
    if (withDialog)
        if (TPreviewBoxDlg* d = p->quickPreview()) {
            out.push_back(DrivenControl{"ok", nullptr, d->okButton()});
            out.push_back(DrivenControl{"cancel", nullptr, d->cancelButton()});
            if (InternEffectPanel* panel = d->effect()->panel())
                collectControls(panel, out);
        }
    return out;
}

bool stepFxPanel(const std::string& argument)
{
    const std::vector<std::string> words = splitText(argument, ' ');
    bool known = false;
    // known tells whether the words were understood at all and decides the step's result; the
    // returned text is only a message to print.
    const std::string why = driver().run(panelControls(), words, known);
    if (!known)
        return false;
    if (!why.empty())
        std::printf("fxpanel: %s\n", why.c_str());
    return true;
}

void clickGc(GcButton* button)
{
    // The centre, in screen coordinates: for a button of 80 x 24 it is the button's point 40,12.
    // The button is not touched after this line, so the loop does not depend on it still existing
    // once the click has been handled.
    const GPoint p = button->clientToScreen(GPoint(button->getWidth() / 2, button->getHeight() / 2));
    for (auto type : {plat::InputEvent::Type::Move, plat::InputEvent::Type::ButtonDown, plat::InputEvent::Type::ButtonUp}) {
        plat::InputEvent e;
        e.type = type;
        e.x = p.x;
        e.y = p.y;
        // Shared by all calls, so times keep rising from click to click: the first click gets
        // 90040, 90080 and 90120, the next begins at 90160.
        static uint32_t t = 90000;
        e.time = t += 40;
        plat::postInput(e);
        // Handled one by one, so that the move has taken effect before the press, and the press
        // before the release.
        Application->ProcessMessages();
    }
}

bool stepQuick(const std::string& argument)
{
    TEffectParameterDlg* p = theMainForm ? theMainForm->effectParamPanel : nullptr;
    TPreviewBoxDlg* d = p ? p->quickPreview() : nullptr;
    if (!d) {
        std::printf("quick: no quick preview\n");
        return true;
    }
    const std::vector<std::string> w = splitText(argument, ' ');
    if (w.size() == 1 && w[0] == "ok") {
        clickGc(d->okButton());
    } else if (w.size() == 1 && w[0] == "cancel") {
        clickGc(d->cancelButton());
    } else if (w.size() == 1 && w[0] == "close") {
        d->requestClose();
    } else if (w.size() >= 2 && w[0] == "key") {
        // Key events carry no screen point, so the dialog takes the focus before they are posted.
        d->SetFocus();
        for (std::size_t i = 1; i < w.size(); ++i) {
            // Only these two key names are known; 0 marks any other word and ends the step with
            // false.
            const uint32_t vk = w[i] == "Escape" ? VK_ESCAPE : w[i] == "Return" ? 0x0D : 0;
            if (!vk)
                return false;
            for (auto type : {plat::InputEvent::Type::KeyDown, plat::InputEvent::Type::KeyUp}) {
                plat::InputEvent e;
                e.type = type;
                e.vk = vk;
                plat::postInput(e);
            }
        }
    } else if (w.size() == 2 && w[0] == "param") {
        // The first equals sign divides key and value: "a=5" gives "a" and "5". An empty key is
        // refused here, an empty value is left to setEffectParam.
        const std::size_t eq = w[1].find('=');
        if (eq == std::string::npos || eq == 0)
            return false;
        GH::Effect* copy = d->effect();
        // The whole set is exported, one entry changed and the set imported again, so the other
        // parameters keep their values.
        GParamSet params;
        copy->exportParams(params);
        std::string error;
        if (!setEffectParam(params, w[1].substr(0, eq), w[1].substr(eq + 1), error)) {
            std::printf("quick param: %s\n", error.c_str());
            return true;
        }
        // The values must be in the effect before it is told that its panel changed.
        copy->importParams(params);
        copy->controlPanelChanged();
    } else {
        return false;
    }
    Application->ProcessMessages();
    return true;
}

bool printFxPanel(const std::string& argument)
{
    if (!argument.empty())
        return false;
    TEffectParameterDlg* p = theMainForm ? theMainForm->effectParamPanel : nullptr;
    if (!p)
        return true;
    const GSize pref = p->getPreferredSize();
    std::printf("fxpanel enabled=%d text=%s size=%d,%d pref=%d,%d quick=%d main=%d\n", p->isEnabled() ? 1 : 0,
                appRunQuoted(p->getText().c_str()).c_str(), p->getWidth(), p->getHeight(), pref.width, pref.height,
                p->quickPreview() ? 1 : 0, theMainForm->GetEnabled() ? 1 : 0);
    // A panel without a parent is not placed in any window and is printed as none, the same as no
    // panel.
    GH::Effect* effect = p->currentEffect();
    InternEffectPanel* panel = effect ? effect->panel() : nullptr;
    if (panel && panel->GetParent())
        std::printf("panel %s %d,%d,%d,%d\n", panel->ClassName(), panel->GetLeft(), panel->GetTop(),
                    panel->GetWidth(), panel->GetHeight());
    else
        std::printf("panel none\n");
    // The dialog's controls are left out; the print shows the dialog only as quick=1.
    for (const DrivenControl& c : panelControls(true, false))
        std::printf("%s\n", controlLine(c).c_str());
    if (effect) {
        // Read from the effect and not from the controls, so the output shows whether a change to
        // a control has reached the effect.
        GParamSet params;
        effect->exportParams(params);
        std::fputs(effectParamLines(params, "param ").c_str(), stdout);
    }
    return true;
}

const AppRunStep kSteps[] = {
    {"fxpanel", "VERB NAME [ARGS]", stepFxPanel},
    {"quick", "ok|cancel|close|key KEYS|param KEY=VALUE", stepQuick},
};
GHTOOL_APP_RUN_STEPS(kSteps);

const AppRunTopic kTopics[] = {
    {"fxpanel", "", printFxPanel},
};
GHTOOL_APP_RUN_TOPICS(kTopics);

}  // namespace
}  // namespace ghtool
