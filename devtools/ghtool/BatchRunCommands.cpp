// ghtool batch-run: the batch status dialog over a job of the given inputs,
// actions, destination and warn box on the headless desktop; its log lines,
// step texts and questions printed as they come, the summary state at the
// end.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BatchStatusDlg.h"
#include "EffectSrv.h"
#include "FxTable.h"
#include "GModule.h"
#include "GcButton.h"
#include "GhTool.h"
#include "PixelIO.h"
#include "PlatClock.h"
#include "PlatFile.h"
#include "SkinStage.h"
#include "VclApplication.h"
#include "VclTimer.h"

namespace ghtool {
namespace {

using Job = BatchJobData;

// Turns each newline into the two characters \n so that one report stays on one output line.
// Everything else, backslashes included, is copied as it stands.
std::string escaped(const GString& text)
{
    std::string out;
    for (const char* p = text.c_str(); *p; ++p)
        out += *p == '\n' ? std::string("\\n") : std::string(1, *p);
    return out;
}

// The dialog with its reports printed and its questions answered.
class PrintingDialog : public TBatchStatusDialog {
    VCL_CLASS(PrintingDialog, TBatchStatusDialog)

public:
    using TBatchStatusDialog::TBatchStatusDialog;
    bool answer = true;

protected:
    // Prints before calling the base class, which still gets the text, so the dialog carries on as
    // it would without the printing. The flush puts the line out at once even when stdout is a
    // pipe.
    void addLogLine(const GString& text) override
    {
        std::printf("log %s\n", escaped(text).c_str());
        std::fflush(stdout);
        TBatchStatusDialog::addLogLine(text);
    }
    void setStepText(const GString& text) override
    {
        std::printf("step %s\n", escaped(text).c_str());
        std::fflush(stdout);
        TBatchStatusDialog::setStepText(text);
    }
    // The base class is not called here. The reply is fixed before the run, so every question of
    // one run gets the same answer.
    bool askOverwrite(const GString& text) override
    {
        std::printf("ask \"%s\" -> %s\n", escaped(text).c_str(), answer ? "yes" : "no");
        std::fflush(stdout);
        return answer;
    }
};

bool parseFormat(const LoaderSrv& loader, const std::string& name, GImageFormat& format)
{
    // Formats are numbered from 1. The first one that can be saved and whose default extension
    // matches, case ignored, wins; when none does, format is left unchanged.
    for (int f = 1; f <= kFormatCount; ++f)
        if (loader.canSave(GImageFormat(f)) &&
            loader.defaultExtension(GImageFormat(f)).toLower() == GString(name.c_str()).toLower()) {
            format = GImageFormat(f);
            return true;
        }
    return false;
}

int cmdBatchRun(const Args& args)
{
    Job job;
    std::string formatName, script, actions, shot, data, answer = "yes";
    long long cancelAfter = -1, failAfter = -1, warn = 0;
    bool haveDest = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool more = i + 1 < args.size();
        // A word that does not begin with two dashes is an input, and that includes the empty
        // string.
        if (a.rfind("--", 0) != 0) {
            job.inputs.push_back(a);
            continue;
        }
        // Every option takes a value, so an option as the last word is a usage error.
        if (!more)
            return usage("batch-run");
        const std::string& v = args[++i];
        if (a == "--format")
            formatName = v;
        else if (a == "--dest")
            job.destination = v, haveDest = true;
        else if (a == "--warn" && (v == "0" || v == "1"))
            warn = v == "1";
        else if (a == "--answer" && (v == "yes" || v == "no"))
            answer = v;
        else if (a == "--cancel-after" && parseInt(v, cancelAfter) && cancelAfter >= 0)
            continue;
        else if (a == "--fail-after" && parseInt(v, failAfter) && failAfter >= 0)
            continue;
        else if (a == "--script")
            script = v;
        else if (a == "--actions")
            actions = v;
        else if (a == "--data")
            data = v;
        else if (a == "--shot")
            shot = v;
        else
            return usage("batch-run");
    }
    // haveDest records that --dest was given, not what it held, so an empty destination is
    // accepted while an empty format is not.
    if (!haveDest || formatName.empty())
        return usage("batch-run");
    job.warn = warn != 0;

    SkinStage stage;
    std::string error;
    if (!stage.open(error))
        return fail(error);
    GImageFormat format = kFormatNone;
    if (!parseFormat(stage.loader, formatName, format))
        return fail("unknown output format: " + formatName);

    GFileName folder = data.empty() ? getModuleFileName().getPath() : GFileName(data.c_str());
    // The folder gets a trailing slash before it goes to the effect service.
    if (folder.right(1) != "/")
        folder += "/";
    std::size_t count = 0;
    const GH::EffectClass* rows = fx::effectClasses(count);
    GH::EffectSrv effects(folder, rows, count);
    // The script goes into the list first. If --actions is given as well, its records are appended
    // behind the script's.
    if (!script.empty() && job.list.loadScript(script.c_str(), &effects) != BatchActionList::LoadResult::Loaded)
        return fail("cannot load the script " + script);
    for (const std::string& path : splitText(actions, ',')) {
        std::vector<uint8_t> bytes;
        // Empty pieces are skipped, so "a.bin,,b.bin" gives two records.
        if (path.empty())
            continue;
        if (!readWholeFile(path, bytes, error))
            return fail(error);
        BatchActionRecord r{std::move(bytes)};
        job.list.append(r, batchActionCaption(r.kind()));
    }

    const std::string cwd = plat::currentDir();
    int runs = 0;
    // The answer, the job and the run counter must be set before show(), because showing the
    // dialog starts the run.
    auto dialog = std::make_unique<PrintingDialog>(nullptr, format, stage.loader, &effects);
    dialog->answer = answer == "yes";
    dialog->batchDialog = &job;
    dialog->onCountRun = [&runs] { ++runs; };
    {
        // The write limit lasts only for this block, so it is lifted before the final state is
        // printed and before a screenshot is taken.
        std::unique_ptr<plat::ScopedWriteFailure> failing;
        if (failAfter >= 0)
            failing = std::make_unique<plat::ScopedWriteFailure>(failAfter);
        // Shown, the dialog starts the run; its timer converts the files.
        dialog->show();
        long long files = 0;
        while (dialog->running()) {
            // Tested before messages are handled, so --cancel-after 0 presses Cancel before this
            // loop has pumped any. With 2, Cancel is pressed once next() has been seen at 2 or
            // more; a run that ends earlier leaves the loop uncancelled.
            if (cancelAfter >= 0 && files >= cancelAfter) {
                dialog->CancelBtn->press();
                break;
            }
            Application->ProcessMessages();
            // files follows the highest next() seen. A pass without progress sleeps briefly so
            // that waiting for the timer does not keep the processor busy.
            if (dialog->run()->next() > files)
                files = dialog->run()->next();
            else
                plat::sleepMilliseconds(5);
        }
    }
    // Handles what the end of the run or the Cancel press left in the queue before the buttons and
    // counts are read.
    Application->ProcessMessages();
    const BatchRun* run = dialog->run();
    std::printf("end converted=%d next=%d total=%d ok=%d cancel=%d cwd-restored=%d batchruns=%d\n",
                run ? run->converted() : 0, run ? run->next() : 0, run ? run->total() : 0,
                dialog->OKBtn->isEnabled() ? 1 : 0, dialog->CancelBtn->isEnabled() ? 1 : 0,
                plat::currentDir() == cwd ? 1 : 0, runs);
    std::fflush(stdout);
    if (!shot.empty())
        dialog->runModalStep("shot " + shot);
    // The dialog goes first, while the job, the effects and the stage it was given still exist;
    // messages left over from closing it are then handled.
    dialog.reset();
    Application->ProcessMessages();
    return 0;
}

const Command kCommands[] = {
    {"batch-run",
     "--format EXT --dest TEXT [--warn 0|1] [--answer yes|no] [--cancel-after N] [--script FILE | --actions "
     "REC.bin,...] [--fail-after N] [--data DIR] [--shot FILE.ppm] INPUT...",
     "run the batch status dialog over the inputs (\"\" an empty line); prints log, step and ask lines and the end "
     "state",
     cmdBatchRun},
};
GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
