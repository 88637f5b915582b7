// ghtool vignette-dialog: the vignette dialog as its callers set it up,
// shown over the stand-in main window and answered by the steps; and
// dialog-run's adapter of it.

#include <memory>
#include <string>

#include "DialogRun.h"
#include "GhTool.h"
#include "VclStdCtrls.h"
#include "VignetteDlg.h"

namespace ghtool {
namespace {

// Shows a TVignetteDialog prepared from name=value settings and reports the value it holds.
// createVignetteDialog, reached through the adapter table, builds the instance, applies the
// settings that are present and returns null with an error text when a number is bad. The instance
// owns the dialog, so what form() and dialog() hand out lasts only as long as the instance. The
// vignette-dialog command has no second path of its own: it rewrites its options into the --set
// and --steps form and passes them to dialogRun.
class VignetteDialogInstance : public DialogRunInstance {
public:
    explicit VignetteDialogInstance(TComponent* owner) : m_dialog(owner) {}
    SkinForm* form() override { return &m_dialog; }
    TVignetteDialog& dialog() { return m_dialog; }
    void printReads(int) override { dialogRunPrint("read value=" + std::to_string(m_dialog.getValue())); }

private:
    TVignetteDialog m_dialog;
};

// --set value=N, max=M, group=TEXT, caption=TEXT: in the callers' order, the
// value before the maximum.
std::unique_ptr<DialogRunInstance> createVignetteDialog(const DialogRunOptions& options, std::string& error)
{
    auto instance = std::make_unique<VignetteDialogInstance>(options.owner);
    TVignetteDialog& d = instance->dialog();
    long long n = 0;
    if (options.hasSet("value")) {
        // The limits keep n well inside int, so the cast below cannot cut it. On a bad number the
        // early return also destroys the instance with its half-prepared dialog.
        if (!parseInt(options.set("value"), n) || n < -1000000 || n > 1000000) {
            error = "bad --value " + options.set("value");
            return nullptr;
        }
        d.setValue(int(n));
    }
    if (options.hasSet("max")) {
        if (!parseInt(options.set("max"), n) || n < 0 || n > 1000000) {
            error = "bad --max " + options.set("max");
            return nullptr;
        }
        d.setMaximum(int(n));
    }
    if (options.hasSet("group"))
        d.groupBox()->SetCaption(options.set("group").c_str());
    if (options.hasSet("caption"))
        d.setCaption(GString(options.set("caption").c_str()));
    return instance;
}

const DialogRunAdapter kAdapters[] = {
    {"TVignetteDialog", "--set value=N --set max=M --set group=TEXT --set caption=TEXT; reads value",
     createVignetteDialog},
};
GHTOOL_DIALOG_RUN(kAdapters);

int cmdVignetteDialog(const Args& args)
{
    Args run = {"TVignetteDialog"};
    // A print always comes first, ahead of the caller's steps: "--steps a,b" ends up as
    // "print;a;b", commas turned into semicolons.
    std::string steps = "print";
    bool haveSteps = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Options come in pairs, so a last argument without a value is a usage error, and
        // args[++i] below stays in range.
        if (i + 1 >= args.size())
            return usage("vignette-dialog");
        const std::string& a = args[i];
        const std::string& v = args[++i];
        if (a == "--value" || a == "--max" || a == "--group" || a == "--caption") {
            run.push_back("--set");
            // Dropping the two dashes gives the setting's name: "--max 5" becomes "--set max=5".
            run.push_back(a.substr(2) + "=" + v);
        } else if (a == "--steps") {
            for (const std::string& step : splitText(v, ','))
                steps += ";" + step;
            haveSteps = true;
        } else {
            return usage("vignette-dialog");
        }
    }
    if (!haveSteps)
        return usage("vignette-dialog");
    run.push_back("--steps");
    run.push_back(steps);
    return dialogRun(run);
}

const Command kCommands[] = {
    {"vignette-dialog", "[--value N] [--max M] [--group TEXT] [--caption TEXT] --steps \"STEP, ...\"",
     "show the vignette dialog as a caller sets it up and take the steps (value TEXT, press OK|Abbrechen, print, "
     "key NAME KEYS, ...); prints its layout, result=N and the value read",
     cmdVignetteDialog},
};
GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
