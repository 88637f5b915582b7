// ghtool subcommands over the shell: folder listings through the name
// space, parsed paths, the desktop's items and file operations.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "GhTool.h"
#include "PlatShellFolder.h"
#include "PlatDialog.h"
#include "PlatModal.h"
#include "PlatShellInfo.h"
#include "PlatShellOperation.h"

namespace ghtool {
namespace {

// Joins the names of the set bits in table order, so a hidden folder gives
// "SFGAO_FOLDER|SFGAO_HIDDEN". Bits outside the table are dropped, and no match gives an empty
// text.
std::string attributeNames(ULONG attributes)
{
    static const std::pair<ULONG, const char*> names[] = {
        {SFGAO_FOLDER, "SFGAO_FOLDER"},
        {SFGAO_FILESYSTEM, "SFGAO_FILESYSTEM"},
        {SFGAO_FILESYSANCESTOR, "SFGAO_FILESYSANCESTOR"},
        {SFGAO_HASSUBFOLDER, "SFGAO_HASSUBFOLDER"},
        {SFGAO_HIDDEN, "SFGAO_HIDDEN"},
        {SFGAO_LINK, "SFGAO_LINK"},
    };
    std::string text;
    for (const auto& [bit, name] : names)
        if (attributes & bit)
            text += (text.empty() ? "" : "|") + std::string(name);
    return text;
}

// item must be relative to folder, as the folder's enumeration delivers it. A failure of either
// call gives an empty text, so a listing goes on with an empty column.
std::string displayName(IShellFolder* folder, LPCITEMIDLIST item, DWORD flags)
{
    STRRET ret{};
    char buffer[MAX_PATH] = "";
    if (folder->GetDisplayNameOf(item, flags, &ret) != S_OK || StrRetToBufA(&ret, item, buffer, sizeof buffer) != S_OK)
        return "";
    return buffer;
}

// The desktop's PIDL of a path, or null after a message.
LPITEMIDLIST parsePath(IShellFolder* desktop, const std::string& path)
{
    // ParseDisplayName takes wide text, while the command line's path is treated as UTF-8.
    const std::u16string wide = plat::utf8ToUtf16(path);
    LPITEMIDLIST pidl = nullptr;
    const HRESULT hr = desktop->ParseDisplayName(0, nullptr, wide.c_str(), nullptr, &pidl, nullptr);
    if (hr != S_OK) {
        std::fprintf(stderr, "ghtool: cannot parse '%s' (0x%08X)\n", path.c_str(), static_cast<unsigned>(hr));
        return nullptr;
    }
    return pidl;
}

// Calls visit(folder, item) for each item the folder lists.
template <class Visit>
bool forEachItem(IShellFolder* folder, DWORD flags, Visit visit)
{
    IEnumIDList* list = nullptr;
    if (folder->EnumObjects(0, flags, &list) != S_OK)
        return false;
    LPITEMIDLIST item = nullptr;
    // Fetches one item at a time, and S_OK means one was delivered. The item is freed right after
    // the visit, so a visitor must copy whatever it wants to keep.
    while (list->Next(1, &item, nullptr) == S_OK) {
        visit(item);
        ILFree(item);
    }
    list->Release();
    return true;
}

// Parses the path from the desktop, binds to the folder it names and prints a line per item. The
// folder's own list stays allocated until the listing is over, since each item's absolute list is
// built from it.
int cmdShellLs(const Args& args)
{
    if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "--hidden"))
        return usage("shell-ls");
    IShellFolder* desktop = nullptr;
    if (SHGetDesktopFolder(&desktop) != S_OK)
        return fail("no desktop folder");
    LPITEMIDLIST pidl = parsePath(desktop, args[0]);
    void* out = nullptr;
    // A failed parse leaves pidl null; the bind is then skipped and E_INVALIDARG leads into the
    // same error exit. parsePath has already printed its own message by then.
    const HRESULT bound = pidl ? desktop->BindToObject(pidl, nullptr, IID_IShellFolder, &out) : E_INVALIDARG;
    // The bound folder carries its own reference, so the desktop can go before the outcome is
    // checked, which spares a release on each exit.
    desktop->Release();
    if (bound != S_OK) {
        ILFree(pidl);
        return fail("'" + args[0] + "' is no folder");
    }
    auto* folder = static_cast<IShellFolder*>(out);
    DWORD flags = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS;
    if (args.size() == 2)
        flags |= SHCONTF_INCLUDEHIDDEN;
    const bool listed = forEachItem(folder, flags, [&](LPITEMIDLIST item) {
        // The value passed in is the mask of attributes asked for, the value returned the ones the
        // item has. Setting all bits asks for everything, and attributeNames picks out what it
        // knows.
        ULONG attributes = 0xFFFFFFFF;
        LPCITEMIDLIST items[] = {item};
        folder->GetAttributesOf(1, items, &attributes);
        // SHGFI_PIDL expects a list that starts at the desktop, but item starts at folder, so the
        // two are joined. The result is a new allocation, freed once the file info is read.
        LPITEMIDLIST absolute = ILCombine(pidl, item);
        // Zeroed so that a lookup that fails prints an empty type name and icon index 0.
        SHFILEINFOA info{};
        SHGetFileInfoA(reinterpret_cast<LPCSTR>(absolute), 0, &info, sizeof info,
                       SHGFI_PIDL | SHGFI_TYPENAME | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
        ILFree(absolute);
        std::printf("%s\t%s\t%s\t%d\n", displayName(folder, item, SHGDN_NORMAL).c_str(),
                    attributeNames(attributes).c_str(), info.szTypeName, info.iIcon);
    });
    folder->Release();
    ILFree(pidl);
    return listed ? 0 : fail("cannot list '" + args[0] + "'");
}

// Sends a path through the shell and back: text to item id list, then list to file system path. An
// item that parses but has no place in the file system fails at the second half.
int cmdShellPath(const Args& args)
{
    if (args.size() != 1)
        return usage("shell-path");
    IShellFolder* desktop = nullptr;
    if (SHGetDesktopFolder(&desktop) != S_OK)
        return fail("no desktop folder");
    LPITEMIDLIST pidl = parsePath(desktop, args[0]);
    desktop->Release();
    // parsePath has printed the reason already, so the exit code is set without a second message.
    if (!pidl)
        return 1;
    // SHGetPathFromIDList is given no length and relies on a buffer of at least MAX_PATH
    // characters.
    char path[MAX_PATH];
    const BOOL ok = SHGetPathFromIDList(pidl, path);
    ILFree(pidl);
    if (!ok)
        return fail("no file system path");
    std::printf("%s\n", path);
    return 0;
}

// Prints the items of a folder indented, with their parsing names.
void printItems(IShellFolder* folder, const char* indent)
{
    // SHCONTF_INCLUDEHIDDEN is not passed, so hidden items are not asked for. The result is
    // ignored: a folder that cannot be listed prints nothing.
    forEachItem(folder, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, [&](LPITEMIDLIST item) {
        std::printf("%s%s\t%s\n", indent, displayName(folder, item, SHGDN_NORMAL).c_str(),
                    displayName(folder, item, SHGDN_FORPARSING).c_str());
    });
}

// Prints two levels by hand, the desktop and then the drives folder, and does not descend further.
int cmdShellDesktop(const Args& args)
{
    if (!args.empty())
        return usage("shell-desktop");
    IShellFolder* desktop = nullptr;
    if (SHGetDesktopFolder(&desktop) != S_OK)
        return fail("no desktop folder");
    std::printf("Desktop\t%s\n", plat::desktopDirectory().c_str());
    printItems(desktop, "  ");
    LPITEMIDLIST computer = nullptr;
    void* out = nullptr;
    // If the drives folder cannot be located or bound, its section is left out and the command
    // still returns 0. computer stays null when the first call fails, which ILFree accepts.
    if (SHGetSpecialFolderLocation(0, CSIDL_DRIVES, &computer) == S_OK &&
        desktop->BindToObject(computer, nullptr, IID_IShellFolder, &out) == S_OK) {
        auto* folder = static_cast<IShellFolder*>(out);
        std::printf("Arbeitsplatz\n");
        printItems(folder, "  ");
        folder->Release();
    }
    ILFree(computer);
    desktop->Release();
    return 0;
}

// Reads the verb first and then options and paths in any order. The number of paths is checked
// after the loop, since it depends on the verb: one for delete, two for the others.
int cmdShellOp(const Args& args)
{
    if (args.size() < 2)
        return usage("shell-op");
    static const std::pair<const char*, UINT> functions[] = {
        {"delete", FO_DELETE}, {"copy", FO_COPY}, {"move", FO_MOVE}, {"rename", FO_RENAME}};
    // 0 can stand for no match because the FO_ values start at 1.
    UINT function = 0;
    for (const auto& [name, value] : functions)
        if (args[0] == name)
            function = value;
    if (function == 0)
        return usage("shell-op");
    std::vector<std::string> paths;
    FILEOP_FLAGS flags = 0;
    std::vector<plat::ModalAnswer> answers;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--allow-undo") {
            flags |= FOF_ALLOWUNDO;
        } else if (args[i] == "--answer" && i + 1 < args.size() && (args[i + 1] == "Ja" || args[i + 1] == "Nein")) {
            // Every confirmation gets the same answer.
            const int id = args[++i] == "Ja" ? IDYES : IDNO;
            // assign replaces the list, so the last --answer counts. A filled list is also what
            // later selects the scripted run over FOF_NOCONFIRMATION.
            answers.assign(64, plat::ModalAnswer{plat::ModalAction::click(id)});
        } else if (args[i].rfind("--", 0) == 0) {
            // Catches unknown options, and an --answer without Ja or Nein after it, before they
            // could be taken for paths to operate on.
            return usage("shell-op");
        } else {
            paths.push_back(args[i]);
        }
    }
    if (paths.size() != (function == FO_DELETE ? 1u : 2u))
        return usage("shell-op");
    // The lists end with a second NUL: the one c_str adds. Without --answer
    // nothing is asked.
    const std::string from = paths[0] + '\0';
    // from and to must outlive the call, because op merely points into them. For delete, to stays
    // empty and pTo is null.
    const std::string to = paths.size() > 1 ? paths[1] + '\0' : std::string();
    SHFILEOPSTRUCTA op{};
    op.wFunc = function;
    op.pFrom = from.c_str();
    op.pTo = paths.size() > 1 ? to.c_str() : nullptr;
    // Errors come back through result instead of a message box, which would wait for a user.
    op.fFlags = flags | FOF_NOERRORUI;
    int result = 0;
    if (answers.empty()) {
        op.fFlags |= FOF_NOCONFIRMATION;
        result = SHFileOperationA(&op);
    } else {
        // The script is in force for this scope alone, so its clicks answer the confirmations of
        // this one operation.
        plat::ScopedModalScript script(answers);
        result = SHFileOperationA(&op);
    }
    std::printf("result=%d aborted=%d\n", result, op.fAnyOperationsAborted ? 1 : 0);
    // The exit code follows result alone; a refused confirmation is to be read from the printed
    // aborted flag.
    return result == 0 ? 0 : 1;
}

const Command kCommands[] = {
    {"shell-desktop", "", "the desktop's items and those of Arbeitsplatz: display and parsing names", cmdShellDesktop},
    {"shell-ls", "PATH [--hidden]",
     "the items of a folder through the shell: name, attributes, type name and small icon index, tab-separated",
     cmdShellLs},
    {"shell-op", "delete|copy|move|rename SRC [DST] [--allow-undo] [--answer Ja|Nein]",
     "run a file operation with its confirmations answered as given (none: not asked) and print result= and aborted=",
     cmdShellOp},
    {"shell-path", "PATH", "parse a path into an item id list and print the list's path", cmdShellPath},
};

}  // namespace

GHTOOL_COMMANDS(kCommands);

}  // namespace ghtool
