// ghtool subcommands over the core: its start and shutdown with the services
// it makes, the program titles, the effect and tool operations on the picture
// of a stand-in main window, and the console's numbered lines.

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Config.h"
#include "Console.h"
#include "Core.h"
#include "CoreRun.h"
#include "GException.h"
#include "GModule.h"
#include "GParamSet.h"
#include "GhTool.h"
#include "Layer.h"
#include "Picture.h"
#include "PictureFiles.h"
#include "PlatMessage.h"
#include "PlatModal.h"
#include "PlatResource.h"
#include "PlatSystem.h"
#include "Selection.h"
#include "SessionFamily.h"
#include "ShellWindow.h"
#include "TNotFixedDialog.h"
#include "ToolModeSrv.h"
#include "VclControl.h"

namespace ghtool {
namespace {

// Takes the place of a service's create function, so that the core's start meets an exception at
// that service.
bool throwingCreate(Core&)
{
    throw std::runtime_error("made to fail");
}

// A bridge made that reports it could not attach.
bool unattachedBridge(Core& core)
{
    // Looks the row up in the default table and not in core.services: there the Bridge row already
    // points to this function, and calling it would recurse without end.
    for (const CoreService& row : Core::defaultServices())
        if (std::string(row.name) == "Bridge")
            row.create(core);
    return false;
}

int cmdCoreStart(const Args& args)
{
    std::string data, failName;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == "--data" || args[i] == "--fail") && i + 1 < args.size()) {
            std::string& value = args[i] == "--data" ? data : failName;
            value = args[++i];
        } else
            return usage("core-start");
    }
    // The folder and the sink are declared before the core, so both are still in place when it
    // shuts down, also on the early return for an unknown service.
    initAppModule(plat::programInstance());
    ProgramFolderForRun folder(data);
    PrintingSink sink;
    auto core = std::make_unique<Core>();
    // Set before init, so the events of the start are printed as well as those of the shutdown.
    core->trace = [](const GString& event) { std::printf("%s\n", event.c_str()); };
    if (!failName.empty()) {
        bool found = false;
        // Only rows with a destroy function can be made to fail; the name of a row without one is
        // reported as no service.
        for (CoreService& row : core->services)
            if (row.destroy && failName == row.name) {
                // The bridge's failure is a false return after it was really made, the others' is
                // an exception, so the two ways a start can go wrong are both covered.
                row.create = failName == "Bridge" ? unattachedBridge : throwingCreate;
                found = true;
            }
        if (!found)
            return fail("no service " + failName);
    }
    // A start that fails is a valid outcome of this command: it prints init=0 and still returns 0,
    // so a script has to read the line and not the exit code.
    const bool ok = core->init();
    std::printf("init=%d\n", ok ? 1 : 0);
    std::printf("startcount=%d\n", core->getStartCount());
    // Deleted by hand so that the shutdown's trace lines follow the start count, while the sink
    // and the folder still hold.
    core.reset();
    return 0;
}

int cmdCoreTitle(const Args& args)
{
    plat::ProductVersion version;
    bool override = false;
    if (args.size() == 2 && args[0] == "--version") {
        std::vector<int32_t> parts;
        if (!parseInt32List(args[1], '.', 4, parts))
            return usage("core-title");
        // Each part must fit 16 bits; without this check 65536 would wrap to 0 in the casts below.
        for (int32_t p : parts)
            if (p < 0 || p > 65535)
                return usage("core-title");
        version.major = uint16_t(parts[0]);
        version.minor = uint16_t(parts[1]);
        version.patch = uint16_t(parts[2]);
        version.build = uint16_t(parts[3]);
        override = true;
    } else if (!args.empty()) {
        return usage("core-title");
    }
    // Put in place before the core is made, and lifted only after the inner block has destroyed
    // it, so the core sees one version for its whole life. Without --version the null pointer
    // leaves the product's own version in force.
    plat::setProductVersionForRun(override ? &version : nullptr);
    {
        Core core;
        // The pairs come in the order 0 0, 0 1, 1 0, 1 1, the maker flag first.
        for (int maker = 0; maker < 2; ++maker)
            for (int withVersion = 0; withVersion < 2; ++withVersion)
                std::printf("title %d %d %s\n", maker, withVersion,
                            core.getProgramTitle(maker != 0, withVersion != 0).c_str());
        std::printf("ipc %s\n", core.getIpcName().c_str());
        std::printf("format 50449 %s\n", core.formatWithProgramTitle(50449, true, true).c_str());
    }
    plat::setProductVersionForRun(nullptr);
    return 0;
}

// --- core-effect -------------------------------------------------------------------

// Answers the pending-effect question with the next scripted answer (Cancel
// when none is left) and tells what it was asked.
struct QuestionScript {
    // Used from the front, one per question. Answers that no question took stay queued for a later
    // end step.
    std::vector<std::string> answers;
    bool asked = false;
    bool painted = false;
    bool box = false;

    void answer(plat::ModalLoop& loop)
    {
        // A modal loop over some other window takes its default and uses up no answer.
        auto* dialog = dynamic_cast<TNotFixedDialog*>(TWinControl::FindControl(loop.window));
        if (!dialog) {
            plat::takeModalDefault(loop);
            return;
        }
        asked = true;
        const GString text = dialog->textLabel()->GetCaption().c_str();
        // The wording is recognised by building the painted question for effectName and comparing,
        // so effectName must be set before the session is ended; with a wrong name a painted
        // question would be told as plain.
        painted = text == TNotFixedDialog::question(effectName, true);
        box = dialog->checkBox("CheckBox")->GetVisible();
        std::string choice = "cancel";
        if (!answers.empty()) {
            choice = answers.front();
            answers.erase(answers.begin());
        }
        const char* button = choice == "yes" ? "YesButton" : choice == "no" ? "NoButton" : "CancelButton";
        dialog->button(button)->Click();
    }

    GString effectName;
};

// Lists the effect's parameters in the set's own order as NAME=VALUE joined by commas, for
// instance "A=3,B=0.5,C=1" for an int, a float and a bool. No effect gives an empty text.
std::string paramsText(const ::Effect* effect)
{
    if (!effect)
        return std::string();
    GParamSet set;
    effect->exportParams(set);
    std::string out;
    for (const GString& name : set.namesInOrder()) {
        if (!out.empty())
            out += ",";
        out += std::string(name.c_str()) + "=";
        int i = 0;
        float f = 0;
        bool b = false;
        // Stays "?" when the parameter is none of the three types below or its value cannot be
        // read, so the name is still listed.
        char number[32] = "?";
        if (set.hasParam(name, GParamType::Int) && set.getInt(name, i))
            std::snprintf(number, sizeof(number), "%d", i);
        else if (set.hasParam(name, GParamType::Float) && set.getFloat(name, f))
            std::snprintf(number, sizeof(number), "%g", double(f));
        else if (set.hasParam(name, GParamType::Bool) && set.getBool(name, b))
            std::snprintf(number, sizeof(number), "%d", b ? 1 : 0);
        out += number;
    }
    return out;
}

// Gives null both when no session is open and when the open one is of another kind. The cast rests
// on typeId alone, so the id is compared before anything of the effect session is touched.
GH::EffectModalSession* effectSession(GH::Picture& picture)
{
    GH::ModalSession* session = picture.currentModalSession();
    return session && session->typeId() == GH::kSessionEffect ? static_cast<GH::EffectModalSession*>(session)
                                                               : nullptr;
}

// Both bounds are inclusive, and out is written only on success, so the step conditions can chain
// calls and keep their defaults. The bounds given must themselves fit an int.
bool parseNumber(const std::string& text, long long lo, long long hi, int& out)
{
    long long v = 0;
    if (!parseInt(text, v) || v < lo || v > hi)
        return false;
    out = int(v);
    return true;
}

// Reports 0 both when there is no tool service and when no tool is current.
int currentTool(const Core& core)
{
    ToolMode* tool = core.toolModeSrv ? core.toolModeSrv->current(false) : nullptr;
    return tool ? int(tool->id()) : 0;
}

int cmdCoreEffect(const Args& args)
{
    if (args.size() != 3 || args[1] != "--steps")
        return usage("core-effect");
    std::string error;
    PrintingSink sink;
    initAppModule(plat::programInstance());
    // The picture goes before the core, whose session service holds its
    // sessions.
    Core core;
    if (!core.init())
        return fail("the core did not start");
    auto* picture = new GH::Picture(GSize(1, 1));
    // Made after the core, so it is destroyed before it on every return.
    ShellWindowDouble window(picture, true);
    if (!openWithHistory(args[0], *picture, error))
        return fail(error);
    QuestionScript script;
    plat::ModalHook previous = plat::setModalHook([&script](plat::ModalLoop& loop) { script.answer(loop); });
    // Puts the earlier hook back on each way out, including the failing steps inside the loop. It
    // is declared after script, so the hook that refers to script is gone before script is.
    struct HookBack {
        plat::ModalHook hook;
        ~HookBack() { plat::setModalHook(hook); }
    } hookBack{previous};

    for (const std::string& step : scriptSteps(args[2])) {
        const std::vector<std::string> w = splitText(step, ' ');
        const std::string& verb = w[0];
        // The -1 in c is what a start step without PRESET passes on. All three are fresh for each
        // step, so no number leaks from one step into the next.
        int a = 0, b = 0, c = -1;
        // The arguments are checked as part of choosing the branch, so a known verb with a bad
        // argument runs through to the last else: "tool 300" ends as an unknown step, since 300 is
        // above 255.
        if ((verb == "tool" || verb == "tool!" || verb == "temp") && w.size() == 2 && parseNumber(w[1], 0, 255, a)) {
            if (verb == "temp")
                core.selectToolModeTemporarily(a);
            else
                core.selectToolMode(a, verb == "tool!");
            std::printf("tool current=%d active=%d\n", currentTool(core), picture->activeLayerIndex());
        } else if (verb == "restore" && w.size() == 1) {
            core.restoreToolMode();
            std::printf("tool current=%d active=%d\n", currentTool(core), picture->activeLayerIndex());
        } else if (verb == "layer" && w.size() == 2 && parseNumber(w[1], 0, picture->layerCount() - 1, a)) {
            picture->setActiveLayer(a);
        } else if (verb == "start" && (w.size() == 3 || w.size() == 4) && parseNumber(w[1], 0, 255, a) &&
                   parseNumber(w[2], 0, 255, b) && (w.size() == 3 || parseNumber(w[3], -1, 1000, c))) {
            const bool ok = core.startEffect(a, EffectId(b), c);
            GH::EffectModalSession* session = effectSession(*picture);
            // Paint mode is read from the session's layer after the start, so it is 0 when no
            // effect session is open.
            const bool paint = session && session->layer()->paintMode() != 0;
            std::printf("start=%d tool=%d paint=%d\n", ok ? 1 : 0, currentTool(core), paint ? 1 : 0);
        } else if (verb == "set" && w.size() == 2 && w[1].find('=') != std::string::npos) {
            GH::EffectModalSession* session = effectSession(*picture);
            ::Effect* effect = session ? session->layer()->effect() : nullptr;
            if (!effect)
                return fail("set: no effect session is open");
            // The whole set is exported, one entry changed and the set imported again, so the
            // other parameters keep their values.
            GParamSet set;
            effect->exportParams(set);
            // Split at the first '=', so the value may hold further ones; it cannot hold a space,
            // because the step was already split at spaces.
            const std::size_t eq = w[1].find('=');
            if (!setEffectParam(set, w[1].substr(0, eq), w[1].substr(eq + 1), error))
                return fail(error);
            effect->importParams(set);
        } else if (verb == "mask" && w.size() == 1) {
            GH::EffectModalSession* session = effectSession(*picture);
            Selection* mask = session ? session->layer()->paintMask() : nullptr;
            if (!mask)
                return fail("mask: no effect session with a paint mask is open");
            // One full pixel is enough to make the mask non-empty. It is written straight into the
            // buffer, so the bounds have to be recomputed afterwards.
            mask->pixels()[0] = 255;
            mask->recomputeBounds();
        } else if (verb == "answer" && w.size() == 2 && (w[1] == "yes" || w[1] == "no" || w[1] == "cancel")) {
            // Only queued here: the answer has to stand before the end step whose question it is
            // meant for.
            script.answers.push_back(w[1]);
        } else if (verb == "end" && (w.size() == 2 || (w.size() == 3 && w[2] == "offer")) &&
                   parseNumber(w[1], 0, 2, a)) {
            GH::EffectModalSession* session = effectSession(*picture);
            ::Effect* effect = session ? picture->activeLayerOrBackground()->effect() : nullptr;
            // Taken before the session ends, because the hook compares the dialog's text with it
            // while endEffectSession is still running.
            script.effectName = effect ? effect->name() : GString();
            // Cleared for each end step, so an earlier question is not reported again; painted and
            // box are printed only when this one asked.
            script.asked = false;
            const bool ok = core.endEffectSession(a, w.size() == 3);
            std::printf("asked=%d\n", script.asked ? 1 : 0);
            if (script.asked)
                std::printf("variant=%s box=%d\n", script.painted ? "painted" : "plain", script.box ? 1 : 0);
            std::printf("end=%d\n", ok ? 1 : 0);
        } else if (verb == "info" && w.size() == 1) {
            GH::ModalSession* session = picture->currentModalSession();
            // The default modal session counts as none. In the line below, the layer is the effect
            // session's own if there is one, else the active layer or the background.
            const bool open = session && session->typeId() != GH::kSessionDefaultModal;
            GH::EffectModalSession* fxSession = effectSession(*picture);
            GH::Layer* layer = fxSession ? fxSession->layer() : picture->activeLayerOrBackground();
            ::Effect* effect = layer->effect();
            std::printf("session=%s effect=%s paint=%d last=%d saved=%d params=%s\n",
                        open ? std::to_string(int(session->typeId())).c_str() : "none",
                        effect ? std::to_string(int(effect->id())).c_str() : "none", layer->paintMode() ? 1 : 0,
                        int(core.lastEffectId), int(core.savedToolId), paramsText(effect).c_str());
        } else {
            return fail("unknown step '" + step + "'");
        }
    }
    return 0;
}

// --- console-lines -----------------------------------------------------------------

int cmdConsoleLines(const Args& args)
{
    if (args.size() < 2)
        return usage("console-lines");
    int count = 0, from = 0, tail = 1;
    if (!parseNumber(args[0], 0, 1 << 20, count))
        return usage("console-lines");
    for (std::size_t i = 2; i < args.size(); ++i) {
        // The upper bound leaves room for the largest count: 2147483647 - 1048576 + 1048576 just
        // reaches the top of an int, so the line numbers cannot overflow.
        if (args[i] == "--from" && i + 1 < args.size() && parseNumber(args[i + 1], 0, INT32_MAX - (1 << 20), from))
            ++i;
        else if (args[i] == "--tail" && i + 1 < args.size() && parseNumber(args[i + 1], 1, 1 << 20, tail))
            ++i;
        else
            return usage("console-lines");
    }
    TConsole console(nullptr);
    // Set before the first line is written, as the numbering goes on from here.
    console.lineNumber = from;
    for (int i = 0; i < count; ++i)
        console.writeLine(args[1].c_str());
    TStrings* lines = console.Out->GetLines();
    const int total = lines->GetCount();
    // The total is the memo's own and not N. With 10 lines and a tail of 3 it starts at index 7;
    // with fewer lines than the tail it starts at 0.
    for (int i = total > tail ? total - tail : 0; i < total; ++i)
        std::printf("%s\n", lines->Get(i).c_str());
    return 0;
}

// The first column repeats the word each function hands to usage(), so a renamed command has to
// change in both places.
const Command kCommands[] = {
    {"core-start", "[--data DIR] [--fail SERVICE]",
     "starts a core for the program folder (ghtool's, or DIR as if the program lay there) and shuts it down; "
     "prints each service made and deleted, the stale-file sweep, each message box, init=1|0 and the start "
     "count; --fail makes that service's creation fail (the bridge: not attached)",
     cmdCoreStart},
    {"core-title", "[--version A.B.C.D]",
     "the program title for the four flag pairs (maker, version), the single-instance name and text 50449 "
     "with the title; --version stands in for the product version",
     cmdCoreTitle},
    {"core-effect", "RECORD --steps \"STEP; ...\"",
     "the core's tool and effect operations on the picture of a stand-in main window; steps: tool ID, tool! ID, "
     "temp ID, restore, layer I, start TOOL EFFECT [PRESET], set KEY=VALUE, mask, answer yes|no|cancel, "
     "end MODE [offer], info",
     cmdCoreEffect},
    {"console-lines", "N TEXT [--from K] [--tail L]",
     "N numbered lines into the console (the first numbered K), then the memo's last L lines", cmdConsoleLines},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
