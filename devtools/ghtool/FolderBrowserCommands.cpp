// ghtool folder-browse: the component library's folder browser with the
// shell's browser answered through the modal hook.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "CommDlgFile.h"
#include "GcFolderBrowser.h"
#include "GhTool.h"
#include "PlatModal.h"
#include "VclApplication.h"

namespace ghtool {
namespace {

int cmdFolderBrowse(const Args& args)
{
    std::string title = "Zielordner auswählen:", answer;
    bool haveAnswer = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--title" && i + 1 < args.size()) {
            title = args[++i];
        } else if (args[i] == "--answer" && i + 1 < args.size()) {
            answer = args[++i];
            haveAnswer = true;
        } else {
            return usage("folder-browse");
        }
    }
    if (!haveAnswer || answer.empty())
        return usage("folder-browse");
    plat::ModalAnswer steps;
    if (answer != "cancel") {
        steps.push_back(plat::ModalAction::step("folder \"" + answer + "\""));
        steps.push_back(plat::ModalAction::step("ok"));
    }
    // A browser that refused the folder stays open: cancel it then.
    steps.push_back(plat::ModalAction::step("cancel"));
    Application->Initialize();
    GcFolderBrowser browser(Application->GetHandle(), title.c_str());
    GString folder;
    bool chosen = false;
    std::string refused;
    {
        // The browser tells of a step it could not take ("error no folder").
        plat::DialogOutput previous = plat::setCommonDialogOutput([&](const std::string& line) {
            if (refused.empty() && line.rfind("error", 0) == 0)
                refused = line;
        });
        plat::ScopedModalScript script({steps});
        chosen = browser.browse(folder);
        plat::setCommonDialogOutput(std::move(previous));
    }
    if (!refused.empty())
        return fail("the browser refused the answer: " + refused);
    if (!chosen)
        return fail("cancelled");
    std::printf("%s\n", folder.c_str());
    return 0;
}

const Command kCommands[] = {
    {"folder-browse", "[--title T] --answer PATH|cancel",
     "GcFolderBrowser::browse with the shell's browser choosing PATH (then OK) or cancelled; prints the chosen "
     "folder, or exits 1 when cancelled",
     cmdFolderBrowse},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
