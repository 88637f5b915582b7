// ghtool subcommands over the common dialogs: the open and save dialogs and
// the folder browser, answered by a script on the headless desktop.

#include <cstdio>
#include <string>
#include <vector>

#include "CommDlgFile.h"
#include "CommDlgFolder.h"
#include "GhTool.h"
#include "PlatModal.h"

namespace ghtool {
namespace {

// The dialog's steps in order, and for every "answer TEXT" the answer of
// the next message box the dialog opens. A dialog still open after the last
// step is cancelled, so that no script leaves the tool waiting.
std::vector<plat::ModalAnswer> scriptAnswers(const std::string& script)
{
    std::vector<plat::ModalAnswer> answers(1);
    for (const std::string& step : scriptSteps(script)) {
        if (step.rfind("answer ", 0) == 0)
            answers.push_back({plat::ModalAction::clickCaption(step.substr(7))});
        else
            answers[0].push_back(plat::ModalAction::step(step));
    }
    answers[0].push_back(plat::ModalAction::step("cancel"));
    return answers;
}

// Prints the dialogs' own lines ("list ...", "error ...") while it lives.
class PrintedOutput {
public:
    PrintedOutput()
    {
        m_previous = plat::setCommonDialogOutput([](const std::string& line) { std::printf("%s\n", line.c_str()); });
    }
    ~PrintedOutput() { plat::setCommonDialogOutput(std::move(m_previous)); }

private:
    plat::DialogOutput m_previous;
};

int cmdFolderDialog(const Args& args)
{
    std::string script, title = "Ordner wählen";
    bool haveScript = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--script" && i + 1 < args.size()) {
            script = args[++i];
            haveScript = true;
        } else if (args[i] == "--title" && i + 1 < args.size()) {
            title = args[++i];
        } else {
            return usage("folder-dialog");
        }
    }
    if (!haveScript)
        return usage("folder-dialog");
    char name[MAX_PATH] = {};
    BROWSEINFOA info{};
    info.pszDisplayName = name;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    LPITEMIDLIST chosen = nullptr;
    {
        PrintedOutput output;
        plat::ScopedModalScript answers(scriptAnswers(script));
        chosen = SHBrowseForFolderA(&info);
    }
    if (!chosen) {
        std::printf("cancel\n");
        return 0;
    }
    char path[MAX_PATH] = {};
    const bool fileSystem = SHGetPathFromIDList(chosen, path) != FALSE;
    IMalloc* malloc = nullptr;
    if (SUCCEEDED(SHGetMalloc(&malloc))) {
        malloc->Free(chosen);
        malloc->Release();
    }
    std::printf("%s\n", fileSystem ? path : name);
    return 0;
}

const Command kCommands[] = {
    {"folder-dialog", "--script \"STEP; STEP...\" [--title T]",
     "run the folder browser (file-system folders only, new style) answered by the steps (folder PATH, new, ok, "
     "cancel, close); print the chosen path or cancel",
     cmdFolderDialog},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
