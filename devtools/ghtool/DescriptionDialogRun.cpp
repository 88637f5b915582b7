// ghtool descr-dialog: the image browser's "Beschreiben..." on the list
// entry of a path, its dialog answered by the steps; message boxes print.

#include <cstdio>
#include <memory>
#include <string>

#include "CommDlgFile.h"
#include "DescriptION.h"
#include "DescriptionDlg.h"
#include "DialogRun.h"
#include "FileDesc.h"
#include "FileDescEntry.h"
#include "GcMessageDlg.h"
#include "GcTextBlock.h"
#include "GhTool.h"
#include "PlatMessageBox.h"
#include "PlatModal.h"
#include "SkinStage.h"
#include "VclApplication.h"
#include "VclForm.h"

namespace ghtool {
namespace {

// Both early failures return before anything global is changed. From the output redirection on
// there is a single way out, which undoes the dialog output, the modal hook and the browser's
// description object.
int cmdDescrDialog(const Args& args)
{
    if (args.size() != 3 || args[1] != "--steps")
        return usage("descr-dialog");
    SkinStage skins;
    std::string error;
    if (!skins.open(error))
        return fail(error);
    plat::DialogOutput saved = plat::setCommonDialogOutput(&dialogRunPrint);
    DescriptION descriptions;
    // The browser gets a pointer to a local object, so it has to be cleared again before this
    // function returns.
    setImageBrowserDescription(&descriptions);
    const HDC dc = CreateCompatibleDC(0);
    std::unique_ptr<FileDesc> entry = entryFor(dc, args[0]);
    if (entry->absoluteIdList)
        entry->refresh();
    // The leading print shows the dialog as it opens, before a step has changed it. Steps are
    // split at commas, lose their leading blanks and are dropped when blank: "type abc, press OK"
    // becomes print, type abc, press OK. A typed text therefore cannot contain a comma.
    std::vector<std::string> steps = {"print"};
    for (const std::string& step : splitText(args[2], ',')) {
        const auto b = step.find_first_not_of(' ');
        if (b != std::string::npos)
            steps.push_back(step.substr(b));
    }
    // The description dialog takes the steps; a message box after it is
    // printed and answered with OK.
    int loops = 0;
    // The hook captures steps and loops by reference, so it must be taken out again while both
    // still exist.
    plat::ModalHook previous = plat::setModalHook([&](plat::ModalLoop& loop) {
        if (loops++ == 0) {
            plat::ModalAnswer answer;
            for (const std::string& step : steps)
                answer.push_back(plat::ModalAction::step(step));
            plat::scheduleModalAnswer(loop, answer);
            return;
        }
        std::string text;
        // The cast gives null both for a window without a control and for a control of another
        // class; such a box has its text read through the window API instead.
        if (auto* box = dynamic_cast<GcMessageDlg*>(TWinControl::FindControl(loop.window))) {
            text = box->getTextBlock() ? box->getTextBlock()->getText().c_str() : "";
        } else if (loop.window) {
            // The zeroed buffer leaves the text empty if the box has no such item, and longer
            // texts are cut at 4095 characters.
            char said[4096] = {0};
            GetDlgItemTextA(loop.window, 0xFFFF, said, int(sizeof said));
            text = said;
        }
        dialogRunPrint("box \"" + text + "\"");
        plat::takeModalDefault(loop);
    });
    const bool changed = describeEntry(nullptr, entry.get(), descriptions);
    plat::setModalHook(std::move(previous));
    dialogRunPrint(std::string("changed=") + (changed ? "1" : "0"));
    dialogRunPrint("descr=\"" + std::string(entry->description.c_str()) + "\"");
    setImageBrowserDescription(nullptr);
    // The entry was made with dc, so it is released before the DC is deleted.
    entry.reset();
    DeleteDC(dc);
    plat::setCommonDialogOutput(std::move(saved));
    return 0;
}

const Command kCommands[] = {
    {"descr-dialog", "PATH --steps \"STEP, ...\"",
     "the image browser's Beschreiben... on PATH's list entry, its dialog answered by the steps (type TEXT, "
     "paste TEXT, key KEYS, press OK|Abbrechen, print); prints the dialog, changed=0|1 and the entry's description",
     cmdDescrDialog},
};
GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
