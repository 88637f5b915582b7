// ghtool quick-preview: the quick-preview dialog over a picture record's
// layer with an attached effect, opened modeless as the effect panel opens
// it, with a listener that does what the panel does when the dialog ends.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The picture model first: it names the plain effect interface, which the
// effect classes' GH::Effect would otherwise stand for in its declarations.
#include "Layer.h"
#include "Picture.h"

#include "EffectModel.h"
#include "EffectOptions.h"
#include "EffectSrv.h"
#include "GException.h"
#include "GModule.h"
#include "GParamSet.h"
#include "GcButton.h"
#include "GhTool.h"
#include "Layer.h"
#include "Picture.h"
#include "PictureFiles.h"
#include "PixelIO.h"
#include "PlatInput.h"
#include "PlatResource.h"
#include "PreviewBox.h"
#include "PreviewBoxDlg.h"
#include "Selection.h"
#include "VclApplication.h"
#include "WindowShot.h"

namespace ghtool {
namespace {

// An effect of -1 means that none was given: --effect takes 0 to 255, so the parser can tell a
// missing option from effect 0. The other numbers start at the value used when their option is
// left out.
struct QuickOptions {
    std::string record, mask, data, steps;
    int effect = -1;
    int layer = 0;
    int transparency = 0;
    int mix = 0;
    KeyValues params;
};

bool parseQuickOptions(const Args& args, QuickOptions& o, std::string& error)
{
    std::vector<std::string> positional;
    // The lambda is called with an option and its value; returning false with a reason in why ends
    // the walk, and the reason reaches the caller through error.
    const bool read = walkOptions(args, {}, positional,
                                  [&](const std::string& a, const std::string& v, std::string& why) {
                                      if (a == "--effect")
                                          return optionNumber(a, v, 0, 255, o.effect, why);
                                      if (a == "--layer")
                                          return optionNumber(a, v, 0, 100000, o.layer, why);
                                      if (a == "--transparency")
                                          return optionNumber(a, v, 0, 100, o.transparency, why);
                                      // The range has to be enforced here, because runQuickPreview
                                      // casts the number to MixOp without another test.
                                      if (a == "--mix")
                                          return optionNumber(a, v, 0, 18, o.mix, why);
                                      // May be repeated; the pairs gather in params and are
                                      // applied together before the effect is attached.
                                      if (a == "--param")
                                          return addKeyValue(a, v, o.params, why);
                                      if (a == "--mask")
                                          o.mask = v;
                                      else if (a == "--data")
                                          o.data = v;
                                      else {
                                          why = "unknown option " + a;
                                          return false;
                                      }
                                      return true;
                                  },
                                  error);
    if (!read)
        return false;
    // Two words have to be left over, the record and the step script. The script is one argument,
    // which scriptSteps divides later.
    if (positional.size() != 2 || o.effect < 0) {
        error = "wants RECORD --effect ID STEPS";
        return false;
    }
    o.record = positional[0];
    o.steps = positional[1];
    return true;
}

// What the effect panel does when the dialog ends: on acceptance the copy's
// parameters go into the attached effect; then the dialog is hidden and freed.
class Recorder : public PreviewBoxDlgListener {
public:
    // The parameters are copied first, because the copy is reached through the dialog that is
    // freed next. The null left in dialog is how runStep, pumpUntilIdle, printDialog and the end
    // of the run learn that the dialog is gone.
    void quickPreviewClosed(bool accepted) override
    {
        std::printf("listener accepted=%d\n", accepted ? 1 : 0);
        if (accepted && dialog)
            attached->copyParamsFrom(*dialog->effect());
        if (dialog) {
            dialog->Hide();
            // This happens within the dialog's own notification, so code that calls into the
            // dialog or pumps messages must not count on its pointer afterwards.
            delete dialog;
            dialog = nullptr;
        }
    }

    // Not owned. It has to be set before the dialog can end, as an accepted close writes through
    // it without a test.
    GH::Effect* attached = nullptr;
    TPreviewBoxDlg* dialog = nullptr;
};

// Made-up time stamps that rise by 40 with each event, beginning at 1040. They don't depend on the
// real clock, so a script sends the same times in each run.
uint32_t time()
{
    static uint32_t t = 1000;
    return t += 40;
}

// Queues one event. runStep pumps messages after its input steps, and that is where the event
// takes effect.
void post(plat::InputEvent::Type type, const TPoint& p, uint32_t vk = 0)
{
    plat::InputEvent e;
    e.type = type;
    e.x = p.x;
    e.y = p.y;
    e.vk = vk;
    e.time = time();
    plat::postInput(e);
}

void clickButton(TPreviewBoxDlg& dialog, GcButton* button)
{
    // The button's position is relative to the dialog's client area while the events use screen
    // coordinates. The middle is hit: a button at left 10 with width 80 is clicked at x = 50
    // before the conversion.
    const TPoint p = dialog.ClientToScreen(
        TPoint(button->getLeft() + button->getWidth() / 2, button->getTop() + button->getHeight() / 2));
    post(plat::InputEvent::Type::Move, p);
    post(plat::InputEvent::Type::ButtonDown, p);
    post(plat::InputEvent::Type::ButtonUp, p);
}

// Tries the four names first and then a decimal virtual key code from 1 to 255. A number is a code
// and not a digit key, so "9" presses Tab and "13" Return.
bool keyCode(const std::string& name, uint32_t& vk)
{
    static const std::pair<const char*, uint32_t> keys[] = {
        {"Escape", VK_ESCAPE}, {"Return", 0x0D}, {"Tab", 0x09}, {"Space", 0x20}};
    for (const auto& k : keys)
        if (name == k.first) {
            vk = k.second;
            return true;
        }
    long long n = 0;
    if (parseInt(name, n) && n > 0 && n < 256) {
        vk = uint32_t(n);
        return true;
    }
    return false;
}

void pumpUntilIdle(TPreviewBoxDlg* dialog, const Recorder& recorder)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    Application->ProcessMessages();
    // ProcessMessages can run the listener, which frees the dialog, so recorder.dialog is tested
    // before the pointer is used again. After 60 seconds the wait ends without an error, and the
    // output shows whatever state was reached.
    while (recorder.dialog && !dialog->previewBox()->renderIdle() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Application->ProcessMessages();
    }
    Application->ProcessMessages();
}

// Prints nothing once the dialog is closed, so the steps after that show up in the output by their
// "> " lines alone.
void printDialog(const Recorder& recorder)
{
    TPreviewBoxDlg* d = recorder.dialog;
    if (!d)
        return;
    const GcSizeRange range = d->getSizeRange();
    std::printf("dialog caption=\"%s\" client=%d,%d min=%d,%d max=%d,%d\n", d->getCaption().c_str(),
                d->getClientWidth(), d->getClientHeight(), range.minWidth, range.minHeight, range.maxWidth,
                range.maxHeight);
    TPreviewBoxEx3* box = d->previewBox();
    std::printf("place box %d,%d,%d,%d\n", box->GetLeft(), box->GetTop(), box->GetWidth(), box->GetHeight());
    // An effect may come without a panel; "none" keeps the line in the output for that case too.
    if (InternEffectPanel* panel = d->effect()->panel())
        std::printf("place panel %d,%d,%d,%d\n", panel->GetLeft(), panel->GetTop(), panel->GetWidth(),
                    panel->GetHeight());
    else
        std::printf("place panel none\n");
    for (const auto& b : {std::make_pair("ok", d->okButton()), std::make_pair("cancel", d->cancelButton())})
        std::printf("place %s %d,%d,%d,%d\n", b.first, b.second->getLeft(), b.second->getTop(), b.second->getWidth(),
                    b.second->getHeight());
    std::fputs(previewBoxLine(*box).c_str(), stdout);
}

// Returns an empty string when the step went through, otherwise the reason, which ends the script.
// The words have to match in number as well: "wait 5" falls through to the unknown step.
std::string runStep(Recorder& recorder, const std::string& step)
{
    const std::vector<std::string> w = splitText(step, ' ');
    TPreviewBoxDlg* d = recorder.dialog;
    long long n = 0;
    // Handled before the test for a closed dialog: waiting for a dialog that is gone is no error,
    // since a script may wait after ok.
    if (w[0] == "wait" && w.size() == 1) {
        if (d)
            pumpUntilIdle(d, recorder);
        return std::string();
    }
    // Keeps pumping for the whole time, with or without a dialog, so that timers and queued
    // messages go on running. The limit is ten minutes.
    if (w[0] == "hold" && w.size() == 2 && parseInt(w[1], n) && n >= 0 && n <= 600000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(n);
        while (std::chrono::steady_clock::now() < end) {
            Application->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::string();
    }
    // Input for a dialog that is gone reaches nothing.
    if (!d)
        return w[0] == "key" || w[0] == "ok" || w[0] == "cancel" || w[0] == "close" ? std::string()
                                                                                       : "the dialog is closed";
    if (w[0] == "size" && w.size() == 2) {
        std::vector<int32_t> wh;
        if (!parseInt32List(w[1], ',', 2, wh))
            return "size wants W,H";
        // Through the size range, which bounds the outer size.
        const int ncw = d->GetWidth() - d->getClientWidth(), nch = d->GetHeight() - d->getClientHeight();
        // The step gives the client size, so the frame's share is added before the limits apply.
        // With a frame of 8 by 30, "size 400,300" asks for 408 by 330 outside; a least width of
        // 420 would then leave 412 inside.
        const GcSizeRange r = d->getSizeRange();
        const int width = std::clamp(wh[0] + ncw, r.minWidth, r.maxWidth);
        const int height = std::clamp(wh[1] + nch, r.minHeight, r.maxHeight);
        d->SetBounds(d->GetLeft(), d->GetTop(), width, height);
    } else if (w[0] == "param" && w.size() == 2) {
        // Divided at the first '=', so the value may be empty or hold further ones, while the key
        // may not be empty.
        const std::size_t eq = w[1].find('=');
        if (eq == std::string::npos || eq == 0)
            return "param wants KEY=VALUE";
        GH::Effect* copy = d->effect();
        GParamSet params;
        // The whole set is exported, one entry changed and the set imported again, so the other
        // parameters keep their values. A key or value that is refused returns before the copy is
        // touched.
        copy->exportParams(params);
        std::string error;
        if (!setEffectParam(params, w[1].substr(0, eq), w[1].substr(eq + 1), error))
            return error;
        copy->importParams(params);
        // As a panel control reports its change.
        copy->controlPanelChanged();
        d->refreshPreview();
    } else if (w[0] == "key" && w.size() == 2) {
        uint32_t vk = 0;
        if (!keyCode(w[1], vk))
            return "unknown key " + w[1];
        // Keys carry no position, so the focus decides where they go.
        d->SetFocus();
        post(plat::InputEvent::Type::KeyDown, TPoint(), vk);
        post(plat::InputEvent::Type::KeyUp, TPoint(), vk);
    } else if (w[0] == "ok" && w.size() == 1) {
        // Presses the button by mouse events instead of calling the listener, so the dialog's own
        // way of closing is what runs.
        clickButton(*d, d->okButton());
    } else if (w[0] == "cancel" && w.size() == 1) {
        clickButton(*d, d->cancelButton());
    } else if (w[0] == "close" && w.size() == 1) {
        d->requestClose();
    } else if (w[0] == "shot" && w.size() == 2) {
        // Rendering should be finished before the shot, or the file would depend on how far the
        // preview had come.
        pumpUntilIdle(d, recorder);
        std::string error;
        return writeWindowShot(d->GetHandle(), w[1], error) ? std::string() : error;
    } else {
        return "unknown step '" + step + "'";
    }
    // The posted input is worked off here. After ok, cancel or close the listener may have freed
    // the dialog, so d must not be used below this line.
    Application->ProcessMessages();
    return std::string();
}

// Loads the picture, attaches an effect to the layer, opens the dialog on a second effect with the
// same parameters, and runs the steps. The attached effect's parameters are printed last, which
// shows whether the changes were taken over.
int runQuickPreview(const Args& args)
{
    QuickOptions o;
    std::string error;
    if (!parseQuickOptions(args, o, error)) {
        std::fprintf(stderr, "ghtool: %s\n", error.c_str());
        return usage("quick-preview");
    }
    initAppModule(plat::programInstance());
    Application->Initialize();
    // The 1 x 1 size is a placeholder until loadPicture fills the picture from the record.
    GH::Picture picture(GSize(1, 1));
    if (!loadPicture(o.record, picture, error))
        return fail(error);
    GH::Layer* layer = picture.layer(o.layer);
    if (!layer)
        return fail("the picture has no layer " + std::to_string(o.layer));
    if (!o.mask.empty()) {
        GrayPlane plane;
        if (!loadGrayPlane(o.mask, plane, error))
            return fail(error);
        // The copy below writes one byte per pixel into the selection's own memory, so a mask of
        // another size would leave part of it unset or run past its end.
        if (plane.width != picture.width() || plane.height != picture.height())
            return fail("mask " + o.mask + " differs in size from the picture");
        Selection& selection = *picture.selection();
        std::copy(plane.bytes.begin(), plane.bytes.end(), selection.pixels());
        // The pixels were written directly, so the selection's bounds have to be worked out anew
        // from them.
        selection.recomputeBounds();
    }
    std::unique_ptr<GH::EffectSrv> srv(newEffectService(o.data));
    GH::Effect* attached = srv->createEffect(EffectId(o.effect), -1);
    if (!attached)
        return fail("effect " + std::to_string(o.effect) + " names no effect");
    // Done before attaching, while the effect still belongs to this function; that is why a bad
    // parameter deletes it here.
    if (!importEffectParams(*attached, o.params, error)) {
        delete attached;
        return fail(error);
    }
    if (!layer->attachEffect(attached, 0))
        return fail("the effect could not be attached to layer " + std::to_string(o.layer));
    layer->setEffectTransparency(o.transparency);
    layer->setEffectMixOp(MixOp(o.mix));

    // The copy, as the effect panel makes it.
    GH::Effect* copy = srv->createEffect(EffectId(o.effect), -1);
    // The dialog works on this copy, so the attached effect stays as it is until the listener
    // accepts.
    copy->copyParamsFrom(*attached);
    // After the copying, so that the panel shows the copied values and not the effect's defaults.
    copy->updatePanel();
    Recorder recorder;
    recorder.attached = attached;
    // Both recorder fields are filled before Show and the first pumping, since from then on a
    // notification may come in.
    recorder.dialog = new TPreviewBoxDlg(nullptr, &recorder, copy, layer);
    recorder.dialog->Show();
    Application->ProcessMessages();
    printDialog(recorder);
    int code = 0;
    for (const std::string& step : scriptSteps(o.steps)) {
        std::printf("> %s\n", step.c_str());
        // A failing step ends the script but not the function: the dialog is still freed, the
        // parameters are printed and the effect is detached before the code is returned.
        const std::string why = runStep(recorder, step);
        if (!why.empty()) {
            code = fail(why);
            break;
        }
        printDialog(recorder);
        std::fflush(stdout);
    }
    // A script may end with the dialog open. It is then freed here without copying parameters, so
    // changes not accepted don't reach the attached effect.
    if (recorder.dialog) {
        recorder.dialog->Hide();
        delete recorder.dialog;
        recorder.dialog = nullptr;
    }
    Application->ProcessMessages();
    GParamSet params;
    attached->exportParams(params);
    std::fputs(effectParamLines(params, "param ").c_str(), stdout);
    // Comes after the export, because the attached effect is not to be relied on once it is
    // detached.
    layer->detachEffect(false, false, true);
    return code;
}

// Large pictures can run out of memory at many points in the run, so the exception is caught here
// once and turned into a message and a failure code.
int cmdQuickPreview(const Args& args)
{
    try {
        return runQuickPreview(args);
    } catch (const GExNoMemory&) {
        return fail("out of memory for the picture");
    }
}

const Command kCommands[] = {
    {"quick-preview",
     "RECORD --effect ID [--layer I] [--param KEY=VALUE]... [--mask M.pgm] [--transparency P] [--mix CODE] "
     "[--data DIR] STEPS",
     "the quick-preview dialog over the effect attached to a layer of the picture record, on a copy as the effect "
     "panel makes it; steps size W,H, param KEY=VALUE, key KEY, ok, cancel, close, wait, hold MS, shot FILE.ppm (the dialog, frame included)",
     cmdQuickPreview},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
