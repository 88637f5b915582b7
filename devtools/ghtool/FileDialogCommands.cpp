// ghtool subcommands over the common dialogs: the open and save dialogs and
// the folder browser, answered by a script on the headless desktop.

#include <cstdio>
#include <string>
#include <vector>

#include "CommDlgFile.h"
#include "CommDlgFolder.h"
#include "GhTool.h"
#include "PlatModal.h"
#include "PlatWindow.h"

namespace ghtool {
namespace {

// The dialog's steps in order, and for every "answer TEXT" the answer of
// the next message box the dialog opens. A dialog still open after the last
// step is cancelled, so that no script leaves the tool waiting.
std::vector<plat::ModalAnswer> scriptAnswers(const std::string& script)
{
    // Slot 0 belongs to the dialog itself, and each further slot to one message box. "select
    // a.png; ok; answer Ja" gives slot 0 the steps select, ok and the final cancel, and slot 1 a
    // click on "Ja".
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
        // The call returns the output that was set before. The destructor puts it back, so the
        // redirection ends with the scope, on an early return as well.
        m_previous = plat::setCommonDialogOutput([](const std::string& line) { std::printf("%s\n", line.c_str()); });
    }
    ~PrintedOutput() { plat::setCommonDialogOutput(std::move(m_previous)); }

private:
    plat::DialogOutput m_previous;
};

// The hook's trace: one line per message it gets, and for each selection
// change the path the dialog answers.
std::vector<std::string>& hookTrace()
{
    // The hook is a plain function that gets no object of its caller, so the lines are collected
    // in a static list. runFileDialogCommand clears it before a dialog and prints it afterwards.
    static std::vector<std::string> lines;
    return lines;
}

UINT_PTR traceHook(HWND hook, UINT msg, WPARAM, LPARAM lParam)
{
    auto& trace = hookTrace();
    switch (msg) {
    case WM_INITDIALOG:
        trace.push_back("WM_INITDIALOG");
        // TRUE lets the dialog set its default focus. The other messages return FALSE, so the hook
        // only watches and leaves their handling to the dialog.
        return TRUE;
    case WM_SIZE:
        // The low word is the width and the high word the height: 0x00C80140 is traced as "WM_SIZE
        // 320,200".
        trace.push_back("WM_SIZE " + std::to_string(int(lParam & 0xFFFF)) + "," +
                        std::to_string(int((lParam >> 16) & 0xFFFF)));
        return FALSE;
    case WM_NOTIFY: {
        const auto* n = reinterpret_cast<const OFNOTIFYA*>(lParam);
        const struct {
            UINT code;
            const char* name;
        } names[] = {{CDN_INITDONE, "CDN_INITDONE"},         {CDN_SELCHANGE, "CDN_SELCHANGE"},
                     {CDN_FOLDERCHANGE, "CDN_FOLDERCHANGE"}, {CDN_FILEOK, "CDN_FILEOK"},
                     {CDN_TYPECHANGE, "CDN_TYPECHANGE"},     {CDN_SHAREVIOLATION, "CDN_SHAREVIOLATION"}};
        // A notification whose code is not in the table leaves no line in the trace.
        for (const auto& c : names)
            if (n->hdr.code == c.code) {
                std::string line = c.name;
                if (c.code == CDN_SELCHANGE) {
                    char path[4096] = {};
                    // In an Explorer-style dialog the hook gets a child window, so the request for
                    // the path has to go to its parent, the dialog proper.
                    SendMessageA(GetParent(hook), CDM_GETFILEPATH, sizeof path, LPARAM(path));
                    line += std::string(" ") + path;
                }
                trace.push_back(line);
            }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

// NULs shown as '|', up to and with the first double NUL.
std::string shownBuffer(const std::vector<char>& buffer)
{
    std::string out;
    // A single name "a.png" shows as "a.png||", and a folder with two files as "/d|a|b||". What
    // lies behind the double NUL is not shown, so leftovers there stay hidden.
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        if (buffer[i]) {
            out += buffer[i];
            continue;
        }
        out += '|';
        // The bounds test comes first: a NUL in the last byte has no neighbour and shows as one
        // '|'.
        if (i + 1 < buffer.size() && !buffer[i + 1]) {
            out += '|';
            break;
        }
    }
    return out;
}

int runFileDialogCommand(const Args& args, bool save, const char* name)
{
    std::string dir, filter = "Alle Dateien|*.*|", script, defExt;
    bool haveScript = false, multi = false, hook = false, overwrite = false;
    long long bufferSize = 4096;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // False for the last argument. An option that lacks its value then matches no branch and
        // ends in the usage text.
        const bool more = i + 1 < args.size();
        if (a == "--dir" && more) {
            dir = args[++i];
        } else if (a == "--filter" && more) {
            filter = args[++i];
        } else if (a == "--multi") {
            multi = true;
        } else if (a == "--buffer" && more) {
            if (!parseInt(args[++i], bufferSize) || bufferSize < 1 || bufferSize > (1 << 20))
                return fail("--buffer takes 1 to 1048576");
        } else if (a == "--hook") {
            hook = true;
        } else if (a == "--script" && more) {
            script = args[++i];
            haveScript = true;
        } else if (save && a == "--overwrite-prompt") {
            overwrite = true;
        } else if (save && a == "--defext" && more) {
            defExt = args[++i];
        } else {
            return usage(name);
        }
    }
    if (!haveScript)
        return usage(name);
    // "Name|Muster|..." in the record's form: NULs, and a double NUL at the end.
    std::string filterBytes = filter;
    for (char& c : filterBytes)
        if (c == '|')
            c = '\0';
    // A filter that ends in '|' already has its last NUL and gets just one more; "Name|*.txt" gets
    // one here and a second below. Without the double NUL the dialog would read on past the end of
    // the list.
    if (filterBytes.empty() || filterBytes.back() != '\0')
        filterBytes.push_back('\0');
    filterBytes.push_back('\0');
    // The zeros matter, as the dialog reads this buffer too: a NUL in the first byte means that no
    // file name is preset.
    std::vector<char> buffer(std::size_t(bufferSize), '\0');
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    // These pointers lead into local strings, which must stay unchanged until the dialog has
    // returned.
    ofn.lpstrFilter = filterBytes.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = DWORD(buffer.size());
    ofn.lpstrInitialDir = dir.empty() ? nullptr : dir.c_str();
    ofn.lpstrDefExt = defExt.empty() ? nullptr : defExt.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    if (multi)
        ofn.Flags |= OFN_ALLOWMULTISELECT;
    if (overwrite)
        ofn.Flags |= OFN_OVERWRITEPROMPT;
    if (hook) {
        ofn.Flags |= OFN_ENABLEHOOK;
        ofn.lpfnHook = traceHook;
    }
    // Drops the lines of an earlier dialog, and without --hook leaves nothing to print below.
    hookTrace().clear();
    BOOL result = FALSE;
    std::size_t asked = 0;
    {
        // The scope ends the redirection and the script before the results are printed. The kinds
        // seen must be counted inside it, while the script object still exists.
        PrintedOutput output;
        plat::ScopedModalScript answers(scriptAnswers(script));
        result = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
        for (plat::ModalKind kind : answers.seen())
            asked += kind == plat::ModalKind::MessageBox ? 1 : 0;
    }
    // A cancelled dialog and a failed one both give result=0; the error number tells them apart.
    // The command returns 0 in either case, so a caller has to read this line.
    std::printf("result=%d error=%u\n", result ? 1 : 0, unsigned(CommDlgExtendedError()));
    std::printf("%s\n", shownBuffer(buffer).c_str());
    for (const std::string& line : hookTrace())
        std::printf("%s\n", line.c_str());
    if (save)
        std::printf("asked=%zu\n", asked);
    return 0;
}

int cmdOpenDialog(const Args& args)
{
    return runFileDialogCommand(args, false, "open-dialog");
}

int cmdSaveDialog(const Args& args)
{
    return runFileDialogCommand(args, true, "save-dialog");
}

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
    // The browser writes the display name here without being told a size; MAX_PATH is the length
    // it expects.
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
    // No list means that nothing was chosen. That is a regular answer here, printed as "cancel"
    // with exit code 0.
    if (!chosen) {
        std::printf("cancel\n");
        return 0;
    }
    char path[MAX_PATH] = {};
    // The path is copied out before the list is freed. If the item has no file-system path, the
    // display name is printed in its place.
    const bool fileSystem = SHGetPathFromIDList(chosen, path) != FALSE;
    IMalloc* malloc = nullptr;
    // The list was allocated by the shell and belongs to the caller, so it goes back through the
    // shell's own allocator, which is then released in turn.
    if (SUCCEEDED(SHGetMalloc(&malloc))) {
        malloc->Free(chosen);
        malloc->Release();
    }
    std::printf("%s\n", fileSystem ? path : name);
    return 0;
}

const Command kCommands[] = {
    {"open-dialog", "--dir D [--filter \"Name|Muster|...\"] [--multi] [--buffer N] [--hook] --script \"STEP; ...\"",
     "run the open dialog in D answered by the steps (folder PATH, select NAME..., type TEXT, filter N, ok, cancel, "
     "close, resize W,H, answer TEXT, list); print result=1|0 error=N, the buffer with NULs as |, and with --hook "
     "the hook's messages",
     cmdOpenDialog},
    {"save-dialog",
     "--dir D [--filter F] [--buffer N] [--hook] [--overwrite-prompt] [--defext E] --script \"STEP; ...\"",
     "run the save dialog likewise; print as open-dialog does, then asked=N, the message boxes shown", cmdSaveDialog},
    {"folder-dialog", "--script \"STEP; STEP...\" [--title T]",
     "run the folder browser (file-system folders only, new style) answered by the steps (folder PATH, new, ok, "
     "cancel, close); print the chosen path or cancel",
     cmdFolderDialog},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
