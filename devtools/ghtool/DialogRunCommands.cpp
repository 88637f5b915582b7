// ghtool dialog-run: one of the program's skinned dialogs, made by its
// registered adapter over a stand-in main window (800 x 600 at 100, 50) and
// shown modally, answered by the scripted steps a person would take; and
// ghtool progress-dialog: the modeless progress window with its bar
// advanced, the close attempts refused.

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CommDlgFile.h"
#include "DialogRun.h"
#include "DisplayGamma.h"
#include "GIniFile.h"
#include "GModule.h"
#include "GResString.h"
#include "GcEnv.h"
#include "GhTool.h"
#include "LoaderSrv.h"
#include "PlatInput.h"
#include "PlatModal.h"
#include "ProgressDlg.h"
#include "SkinFormEnv.h"
#include "SkinFormKinds.h"
#include "SkinStage.h"
#include "TEditDlg.h"
#include "VclApplication.h"
#include "VclComCtrls.h"
#include "VclForm.h"
#include "VclStdCtrls.h"

namespace ghtool {

namespace {

// Runs skinned dialogs from scripts and prints what happens as plain lines. Adapters register by
// class name during static initialization, and cmdDialogRun looks one up, opens a Stage and makes
// a fresh dialog for each script. A modal hook sends the script's steps to a StepRouter window,
// which passes them on to the dialog. The router also queues "modal" answers, which the same hook
// takes when a further modal loop starts, so such an answer has to be queued before the step that
// opens the nested window. The progress command shares the Stage but drives its modeless window
// directly, without hook or router.
std::map<std::string, const DialogRunAdapter*>& adapters()
{
    // Built on first use, because tables in other source files may register before this file's own
    // statics are initialized. The map is never deleted, so it stays usable while statics are torn
    // down.
    static auto* all = new std::map<std::string, const DialogRunAdapter*>;
    return *all;
}

}  // namespace

DialogRunTable::DialogRunTable(const DialogRunAdapter* table, std::size_t count)
{
    // The map keeps pointers into the table, so a table must have static lifetime. If two adapters
    // carry the same class name, the one registered later replaces the earlier.
    for (std::size_t i = 0; i < count; ++i)
        adapters()[table[i].className] = &table[i];
}

std::string DialogRunOptions::set(const std::string& name, const std::string& fallback) const
{
    // The first match wins: with --set a=1 --set a=2 this returns "1".
    for (const auto& [key, value] : sets)
        if (key == name)
            return value;
    return fallback;
}

// Tells an option given with an empty value from one not given at all: after --set preset= this is
// true, while set("preset") returns "" in both cases.
bool DialogRunOptions::hasSet(const std::string& name) const
{
    for (const auto& entry : sets)
        if (entry.first == name)
            return true;
    return false;
}

void dialogRunPrint(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    // Flushed per line, so a reader of a pipe still gets the lines printed before a hang or crash.
    std::fflush(stdout);
}

namespace {

// The stand-in main window the dialogs centre on.
class StandInMain : public MainSkinForm {
    VCL_CLASS(StandInMain, MainSkinForm)

public:
    StandInMain() : MainSkinForm(nullptr) {}
};

// Read by the mainWindow callback at call time. It is null until Stage::open has shown the window,
// and null again before that window is destroyed.
StandInMain* g_main = nullptr;

// The skins and the stand-in main window of one run.
struct Stage {
    SkinStage skins;
    std::unique_ptr<StandInMain> main;
    plat::DialogOutput savedOutput;

    bool open(std::string& error)
    {
        if (!skins.open(error))
            return false;
        // The callback reads g_main on each call instead of capturing a window, so it can be
        // installed before the window exists and gives null after the run.
        skinFormEnv().mainWindow = []() -> SkinForm* { return g_main; };
        main = std::make_unique<StandInMain>();
        main->setBounds(100, 50, 800, 600);
        main->show();
        g_main = main.get();
        Application->ProcessMessages();
        // From here on the common dialogs' output is printed among the run's own lines. The
        // previous output is kept so that the destructor can put it back.
        savedOutput = plat::setCommonDialogOutput(&dialogRunPrint);
        return true;
    }
    ~Stage()
    {
        plat::setCommonDialogOutput(std::move(savedOutput));
        // Cleared before the window goes, so that code asking for the main window during its
        // destruction gets null and not a dying form. The skins member is destroyed after this
        // body and so outlives the window.
        g_main = nullptr;
        main.reset();
    }
};

void printGamma()
{
    for (int channel = 0; channel < 3; ++channel) {
        std::string line = std::string("gamma ") + "rgb"[channel] + "=";
        // The three tables lie one after another in a single array: red at 0, green at 256, blue
        // at 512. Channel 1 prints "gamma g=" and the entries 256 to 511, separated by commas.
        for (int i = 0; i < 256; ++i)
            line += (i ? "," : "") + std::to_string(GH::displayGammaTables[channel * 256 + i]);
        dialogRunPrint(line);
    }
}

// The steps of a run: a step of the tool's own ("modal", "gamma") is taken
// here, every other is printed and sent to the dialog.
class StepRouter : public TForm {
    VCL_CLASS(StepRouter, TForm)

public:
    StepRouter() : TForm(nullptr) {}

    // Set for the length of one modal run and null in between. The router does not own the dialog
    // or the answer queue; both belong to cmdDialogRun.
    SkinForm* dialog = nullptr;
    std::vector<std::vector<std::string>>* modalAnswers = nullptr;

protected:
    void WndProc(TMessage& m) override
    {
        if (m.Msg != plat::WM_MODALSTEP) {
            TForm::WndProc(m);
            return;
        }
        // LParam carries the step's text as a C string; a null pointer is taken as an empty step.
        const std::string step = m.LParam ? reinterpret_cast<const char*>(m.LParam) : "";
        dialogRunPrint("> " + step);
        // "modal type Name x, press OK" queues one answer of two steps, "type Name x" and "press
        // OK". Blanks around a part are trimmed and blank parts dropped. An answer left with no
        // parts is still queued and uses up one nested window.
        if (step.rfind("modal ", 0) == 0) {
            std::vector<std::string> answer;
            for (const std::string& part : splitText(step.substr(6), ',')) {
                const auto b = part.find_first_not_of(' ');
                if (b != std::string::npos)
                    answer.push_back(part.substr(b, part.find_last_not_of(' ') - b + 1));
            }
            modalAnswers->push_back(answer);
        } else if (step == "gamma") {
            // An earlier step may have closed the dialog already. The steps after that are still
            // echoed, but dropped here since there is no window to take them.
            printGamma();
        } else if (dialog && dialog->HandleAllocated()) {
            dialog->runModalStep(step);
        }
        m.Result = 1;
    }
};

// The words of "modal" answers: a skinned window takes each as its own
// step; a platform box its keys, presses and close.
plat::ModalAction nestedAction(const std::string& step, bool skinned)
{
    // Without a blank, find gives npos and the whole step is the word, as for "close".
    const std::string word = step.substr(0, step.find(' '));
    if (!skinned) {
        if (word == "press")
            return plat::ModalAction::clickCaption(step.size() > 6 ? step.substr(6) : "");
        if (word == "close")
            return plat::ModalAction::close();
        UINT vk = 0, mods = 0;
        // A key name that does not parse falls through and is sent as a plain step, like any word
        // not handled here.
        if (word == "key" && plat::parseKeyName(step.size() > 4 ? step.substr(4) : "", &vk, &mods))
            return plat::ModalAction::key(vk, mods);
    }
    return plat::ModalAction::step(step);
}

bool parseValue(const std::string& text, std::pair<std::string, std::string>& out)
{
    // Splits at the first '=', so "label=a=b" gives "label" and "a=b". "label=" is accepted with
    // an empty value; "=x" and text without '=' are refused.
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        return false;
    out = {text.substr(0, eq), text.substr(eq + 1)};
    return true;
}

bool parseGamma(const std::string& text, GH::MonitorGamma& gamma)
{
    const std::vector<std::string> parts = splitText(text, ',');
    double v[3] = {0, 0, 0};
    if (parts.size() != 3)
        return false;
    // All three values must parse and be above zero, as in "1.0,1.2,0.8". gamma is written only
    // after that check, so a refused text leaves it as it was.
    for (int i = 0; i < 3; ++i)
        if (!parseDouble(parts[i], v[i]) || v[i] <= 0)
            return false;
    gamma.enabled = true;
    gamma.red = v[0];
    gamma.green = v[1];
    gamma.blue = v[2];
    return true;
}

int cmdDialogRun(const Args& args)
{
    if (args.empty())
        return usage("dialog-run");
    const std::string className = args[0];
    auto found = adapters().find(className);
    if (found == adapters().end()) {
        std::string known;
        for (const auto& entry : adapters())
            known += " " + entry.first;
        return fail("no dialog " + className + " (known:" + known + ")");
    }
    DialogRunOptions options;
    std::vector<std::string> scripts;
    bool owned = true;
    GH::MonitorGamma gamma;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Each option takes a value, so an option in last place with nothing after it is a usage
        // error.
        if (i + 1 >= args.size())
            return usage("dialog-run");
        const std::string& v = args[++i];
        std::pair<std::string, std::string> value;
        // Parsing is part of the conditions: a malformed value, such as --set without '=', fails
        // its own branch, matches no other and ends in the usage text.
        if (a == "--owner" && (v == "none" || v == "main"))
            owned = v == "main";
        else if (a == "--picture")
            options.pictures.push_back(v);
        else if (a == "--set" && parseValue(v, value))
            options.sets.push_back(value);
        else if (a == "--param" && parseValue(v, value))
            options.params.push_back(value);
        else if (a == "--config" && parseValue(v, value))
            options.configs.push_back(value);
        else if (a == "--steps")
            scripts.push_back(v);
        else if (a == "--gamma" && parseGamma(v, gamma))
            continue;
        else
            return usage("dialog-run");
    }
    if (scripts.empty())
        return usage("dialog-run");

    Stage stage;
    std::string error;
    if (!stage.open(error))
        return fail(error);
    // The tables are built even without --gamma, from a default MonitorGamma, so that they hold
    // this run's values before a dialog is made.
    GH::buildMonitorGammaTables(gamma);
    options.owner = owned ? stage.main.get() : nullptr;

    StepRouter router;
    // Declared outside the loop over scripts: answers one script queues and does not use are left
    // for the nested windows of the next.
    std::vector<std::vector<std::string>> modalAnswers;
    router.modalAnswers = &modalAnswers;
    for (std::size_t n = 0; n < scripts.size(); ++n) {
        if (scripts.size() > 1)
            dialogRunPrint("> open " + std::to_string(n + 1));
        // A new dialog per script, made from the same options, so nothing kept in the dialog
        // object itself carries over from one opening to the next.
        std::unique_ptr<DialogRunInstance> instance = found->second->create(options, error);
        if (!instance)
            return fail(error);
        SkinForm* dialog = instance->form();
        router.dialog = dialog;
        const std::vector<std::string> steps = scriptSteps(scripts[n]);
        // Counts the modal loops of this script: the first is the dialog's own, later ones are
        // windows opened on top of it.
        int loops = 0;
        plat::ModalHook previous = plat::setModalHook([&](plat::ModalLoop& loop) {
            if (loops++ == 0) {
                // A copy of the loop with the router as its window, so the steps arrive in
                // StepRouter::WndProc, which can handle "modal" and "gamma" itself before the
                // dialog sees anything.
                plat::ModalLoop routed = loop;
                routed.window = router.GetHandle();
                plat::ModalAnswer answer;
                for (const std::string& step : steps)
                    answer.push_back(plat::ModalAction::step(step));
                plat::scheduleModalAnswer(routed, answer);
                return;
            }
            char className[256] = {0};
            char caption[1024] = {0};
            if (loop.window) {
                GetClassNameA(loop.window, className, int(sizeof className));
                GetWindowTextA(loop.window, caption, int(sizeof caption));
            }
            dialogRunPrint(std::string("modal: ") + className + " \"" + caption + "\"");
            // With no answer waiting, the nested window gets the platform's default one, so a
            // script need not foresee each message box.
            if (modalAnswers.empty()) {
                plat::takeModalDefault(loop);
                return;
            }
            // FindControl gives null for a window that is no VCL control, and the cast of null is
            // null, so platform boxes count as not skinned.
            const bool skinned = dynamic_cast<SkinForm*>(TWinControl::FindControl(loop.window)) != nullptr;
            plat::ModalAnswer answer;
            for (const std::string& step : modalAnswers.front())
                answer.push_back(nestedAction(step, skinned));
            // Answers are used in the order they were queued, one per nested window.
            modalAnswers.erase(modalAnswers.begin());
            plat::scheduleModalAnswer(loop, answer);
        });
        const int result = dialog->showModal();
        // The hook refers to steps, loops and other locals of this pass, so it must be taken out
        // before they go out of scope.
        plat::setModalHook(std::move(previous));
        router.dialog = nullptr;
        dialogRunPrint("result=" + std::to_string(result));
        // The adapter reads from the dialog's controls or fields, so this comes before the reset.
        // The messages left by the destruction are then handled before the next script opens its
        // dialog.
        instance->printReads(result);
        instance.reset();
        Application->ProcessMessages();
    }
    return 0;
}

}  // namespace

int dialogRun(const std::vector<std::string>& args) { return cmdDialogRun(args); }

namespace {

// --- the one-line edit dialog ----------------------------------------------

class EditDlgInstance : public DialogRunInstance {
public:
    explicit EditDlgInstance(const DialogRunOptions& options)
        : m_dialog(options.owner, GString(options.set("label", "Name:").c_str()),
                   GString(options.set("caption", "Umbenennen").c_str()))
    {
        // hasSet, not a test for empty text: --set preset= clears the edit on purpose, while
        // leaving the option out keeps the dialog's own initial text.
        if (options.hasSet("preset"))
            m_dialog.setText(GString(options.set("preset").c_str()));
    }
    SkinForm* form() override { return &m_dialog; }
    void printReads(int result) override
    {
        // The text is reported for result 1 alone; after another result there is no read line.
        if (result == 1)
            dialogRunPrint(std::string("read text=") + m_dialog.getText().c_str());
    }

private:
    TEditDlg m_dialog;
};

// Takes any options, since each has a default, so it neither returns null nor sets an error.
std::unique_ptr<DialogRunInstance> createEditDlg(const DialogRunOptions& options, std::string&)
{
    return std::make_unique<EditDlgInstance>(options);
}

const DialogRunAdapter kAdapters[] = {
    {"TEditDlg", "--set label=TEXT --set caption=TEXT --set preset=TEXT; reads text", createEditDlg},
};
GHTOOL_DIALOG_RUN(kAdapters);

// --- the progress window ---------------------------------------------------

class OwnerForm : public DialogSkinForm {
    VCL_CLASS(OwnerForm, DialogSkinForm)

public:
    OwnerForm() : DialogSkinForm(nullptr) {}
};

std::string boundsOf(const TControl& c)
{
    return std::to_string(c.GetLeft()) + "," + std::to_string(c.GetTop()) + "," + std::to_string(c.GetWidth()) +
           "," + std::to_string(c.GetHeight());
}

int cmdProgressDialog(const Args& args)
{
    bool ownerForm = false, tryClose = false;
    std::string caption, shot;
    // max stays -1 when --max is not given, and the bar then keeps its own maximum.
    long long max = -1, advance = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool more = i + 1 < args.size();
        if (a == "--try-close") {
            tryClose = true;
        } else if (a == "--owner" && more && (args[i + 1] == "none" || args[i + 1] == "form")) {
            ownerForm = args[++i] == "form";
        } else if (a == "--caption" && more) {
            caption = args[++i];
        } else if (a == "--shot" && more) {
            shot = args[++i];
        } else if (a == "--max" && more) {
            // The upper limit keeps the value within an int for the cast at SetMax.
            if (!parseInt(args[++i], max) || max < 1 || max > 1000000000)
                return fail("bad --max: " + args[i] + " (1 and more)");
        } else if (a == "--advance" && more) {
            if (!parseInt(args[++i], advance) || advance < 0 || advance > 1000000000)
                return fail("bad --advance: " + args[i] + " (0 and more)");
        } else {
            return usage("progress-dialog");
        }
    }
    Stage stage;
    std::string error;
    if (!stage.open(error))
        return fail(error);
    std::unique_ptr<OwnerForm> owner;
    if (ownerForm) {
        owner = std::make_unique<OwnerForm>();
        owner->setBounds(700, 500, 400, 300);
        owner->show();
    }
    dialogRunPrint("main=" + boundsOf(*stage.main));
    dialogRunPrint("owner=" + (owner ? boundsOf(*owner) : std::string("none")));
    // Made with new and deleted by hand below, while its owner, held by the unique_ptr above, is
    // still alive.
    auto* dialog = new TProgressDialog(owner.get());
    dialog->setCaption(GString(caption.c_str()));
    if (max > 0)
        dialog->ProgressBar->SetMax(int(max));
    dialog->show();
    // One position at a time with the messages handled in between, so the window can repaint at
    // each step as it would during real work.
    for (long long k = 0; k < advance; ++k) {
        dialog->ProgressBar->SetPosition(dialog->ProgressBar->GetPosition() + 1);
        Application->ProcessMessages();
    }
    Application->ProcessMessages();
    // There is no modal loop here to schedule steps in, so the step is run on the dialog directly.
    dialog->runModalStep("dump");
    if (!shot.empty())
        dialog->runModalStep("shot " + shot);
    if (tryClose) {
        // SendMessage returns once the command has been handled. "visible=1" in the line that
        // follows means the window is still up.
        SendMessageA(dialog->GetHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        Application->ProcessMessages();
        dialogRunPrint(std::string("sc_close visible=") + (dialog->isVisible() ? "1" : "0"));
        SetFocus(dialog->GetHandle());
        // VK_F1 + 3 is F4. The order is that of a real Alt+F4: Alt down, F4 down, F4 up, Alt up,
        // so Alt is held while F4 is pressed.
        const std::pair<UINT, bool> keys[] = {{VK_MENU, true}, {VK_F1 + 3, true}, {VK_F1 + 3, false}, {VK_MENU, false}};
        for (auto [vk, down] : keys) {
            plat::InputEvent e;
            e.type = down ? plat::InputEvent::Type::KeyDown : plat::InputEvent::Type::KeyUp;
            e.vk = vk;
            plat::postInput(e);
            Application->ProcessMessages();
        }
        Application->ProcessMessages();
        dialogRunPrint(std::string("altf4 visible=") + (dialog->isVisible() ? "1" : "0"));
    }
    delete dialog;
    Application->ProcessMessages();
    dialogRunPrint("deleted");
    return 0;
}

const Command kCommands[] = {
    {"dialog-run",
     "CLASS [--owner none|main] [--picture FILE]... [--set NAME=VALUE]... [--param NAME=VALUE]... "
     "[--config KEY=VALUE]... [--gamma R,G,B] --steps \"STEP; STEP...\" [--steps ...]",
     "show a skinned dialog modally over a stand-in main window and take the steps (dump, press CAPTION, click NAME, "
     "type NAME TEXT, key NAME KEYS, check, choose, slide, page, mouse, drag, resize W,H, wait MS, close, shot, "
     "gamma, modal STEP, ...); prints result=N and the dialog's reads",
     cmdDialogRun},
    {"progress-dialog", "[--owner none|form] [--caption TEXT] [--max N] [--advance K] [--try-close] [--shot F.ppm]",
     "show the progress window, advance its bar K times and dump it; with --try-close the close command and Alt+F4 "
     "are tried",
     cmdProgressDialog},
};
GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
