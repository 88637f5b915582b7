#pragma once
// File operations as the shell runs them: copying, moving, renaming and
// deleting lists of files and folders, deletions to the desktop's trash,
// with the shell's confirmations and error boxes (message boxes, so modal
// scripts answer them). Our own declarations with the values the interface
// defines; only what our code uses.

#include <string>

#include "PlatShellFolder.h"

using FILEOP_FLAGS = WORD;

constexpr UINT FO_MOVE = 0x0001;
constexpr UINT FO_COPY = 0x0002;
constexpr UINT FO_DELETE = 0x0003;
constexpr UINT FO_RENAME = 0x0004;

constexpr FILEOP_FLAGS FOF_MULTIDESTFILES = 0x0001;
constexpr FILEOP_FLAGS FOF_SILENT = 0x0004;
constexpr FILEOP_FLAGS FOF_RENAMEONCOLLISION = 0x0008;
constexpr FILEOP_FLAGS FOF_NOCONFIRMATION = 0x0010;
constexpr FILEOP_FLAGS FOF_ALLOWUNDO = 0x0040;
constexpr FILEOP_FLAGS FOF_NOCONFIRMMKDIR = 0x0200;
constexpr FILEOP_FLAGS FOF_NOERRORUI = 0x0400;

// Answers besides 0.
constexpr int DE_FILE_NOT_FOUND = 2;  // a source is missing
constexpr int DE_ACCESS_DENIED = 5;  // the system refused a step
constexpr int DE_ALREADY_EXISTS = 183;  // a rename onto a taken name
constexpr int DE_INVALID_ARGUMENTS = 87;  // no sources, no target, a folder into itself

// pFrom and pTo are lists of paths, each NUL-ended, the list ended by one more
// NUL. pTo names the target folder (or, for one source or with
// FOF_MULTIDESTFILES, the target of each source); FO_DELETE takes none.
struct SHFILEOPSTRUCTA {
    HWND hwnd;  // the owner of the boxes
    UINT wFunc;
    const char* pFrom;
    const char* pTo;
    FILEOP_FLAGS fFlags;
    BOOL fAnyOperationsAborted;  // set when an answer of the user skipped something
    void* hNameMappings;
    const char* lpszProgressTitle;
};

// Runs the operation. Before deleting it asks "Möchten Sie ... wirklich
// löschen?" (or "... wirklich in den Papierkorb verschieben?" with
// FOF_ALLOWUNDO), before replacing "... ersetzen?", unless
// FOF_NOCONFIRMATION; a "Nein" skips (deletion: all of it) and sets
// fAnyOperationsAborted. FOF_RENAMEONCOLLISION gives a copy or move onto a
// taken name the free name "NAME (2).EXT" and so on. Failures show an error
// box unless FOF_NOERRORUI. 0 when every step ran or was skipped by an
// answer, else the DE_ code of the first failure (later items still run).
int SHFileOperationA(SHFILEOPSTRUCTA* operation);

namespace plat {

// The trash folder of a path's volume: $XDG_DATA_HOME/Trash (or
// ~/.local/share/Trash) when the path is on the same volume as that folder,
// else ".Trash-UID" at the top of the path's volume. "" when neither can be
// had. Created with its "files" and "info" folders when missing.
std::string trashFolderFor(const std::string& path);
// Moves a file or folder into its volume's trash: into "files/" under a free
// name, with "info/NAME.trashinfo" telling its percent-encoded absolute
// path and the local time of deletion. false (nothing moved) on failure.
bool moveToTrash(const std::string& path, std::string* trashedName = nullptr);
// A path percent-encoded as trash records keep it: letters, digits, "-._~"
// and '/' as they are, every other byte as %XX.
std::string percentEncodePath(const std::string& path);

}  // namespace plat
