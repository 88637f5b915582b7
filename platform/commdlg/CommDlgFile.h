#pragma once
// The open and save dialogs: one resizable window with a folder combo, the
// folder's file list, a name edit, a type combo and the two buttons, and on
// request a child dialog from a template under the hook's control. Our own
// declarations with the values the interfaces define; only what our code uses.
//
// Scripted steps (ModalAction::step) the dialogs understand:
//   folder PATH     shows that folder (an absolute path, or "Arbeitsplatz")
//   select NAME...  selects the named items of the list as Ctrl-clicks do
//                   (the first click of a step starts a new selection)
//   type TEXT       sets the name edit's text
//   filter N        chooses file type N (1-based)
//   ok, cancel      press the two buttons; close uses the close box
//   resize W,H      gives the dialog that client size
//   list            writes "list NAME" for each item shown (a folder with a
//                   trailing '/'), then "list end", to the output sink
// A message box the dialog opens meanwhile is a loop of its own and takes
// the script's next answer.

#include <cstddef>
#include <functional>
#include <string>

#include "CommDlgError.h"
#include "PlatDialog.h"
#include "PlatShellFolder.h"

using LPOFNHOOKPROC = UINT_PTR (*)(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

struct OPENFILENAMEA {
    DWORD lStructSize;      // sizeof(OPENFILENAMEA) or OPENFILENAME_SIZE_VERSION_400A
    HWND hwndOwner;
    HINSTANCE hInstance;    // the module holding lpTemplateName
    LPCSTR lpstrFilter;     // name, NUL, patterns (';' separated), NUL, ..., NUL
    char* lpstrCustomFilter;  // not used
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;     // 1-based; in and out
    char* lpstrFile;        // in: a name or path to start with; out: the result
    DWORD nMaxFile;         // bytes of lpstrFile
    char* lpstrFileTitle;   // out: the chosen name without its folder (may be null)
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;      // null: "Öffnen" or "Speichern unter"
    DWORD Flags;
    WORD nFileOffset;       // out: where the name starts in lpstrFile
    WORD nFileExtension;    // out: where the extension starts (0: none)
    LPCSTR lpstrDefExt;     // added to a typed name without an extension
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;  // a dialog table of hInstance's resources
    // Beyond the legacy record.
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};
using LPOPENFILENAMEA = OPENFILENAMEA*;

// The record's size before the three last fields.
constexpr DWORD OPENFILENAME_SIZE_VERSION_400A = DWORD(offsetof(OPENFILENAMEA, pvReserved));

constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;

// CommDlgExtendedError (CommDlgError.h has the codes every dialog shares).
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;

// The notifications the hook gets (WM_NOTIFY, lParam an OFNOTIFYA).
// CDN_SHAREVIOLATION is never sent: files here have no share modes that
// another process could hold.
constexpr UINT CDN_FIRST = UINT(0U - 601U);
constexpr UINT CDN_INITDONE = CDN_FIRST - 0;
constexpr UINT CDN_SELCHANGE = CDN_FIRST - 1;
constexpr UINT CDN_FOLDERCHANGE = CDN_FIRST - 2;
constexpr UINT CDN_SHAREVIOLATION = CDN_FIRST - 3;
constexpr UINT CDN_HELP = CDN_FIRST - 4;
constexpr UINT CDN_FILEOK = CDN_FIRST - 5;
constexpr UINT CDN_TYPECHANGE = CDN_FIRST - 6;

struct OFNOTIFYA {
    NMHDR hdr;  // hwndFrom: the dialog (the hook window's parent)
    LPOPENFILENAMEA lpOFN;
    char* pszFile;  // CDN_SHAREVIOLATION only
};

// What the hook asks of the dialog (sent to GetParent(hook)). The text
// answers copy up to wParam bytes into lParam and answer the length with the
// NUL; a buffer that is too short receives nothing but gets that length.
constexpr UINT CDM_FIRST = WM_USER + 100;
constexpr UINT CDM_GETSPEC = CDM_FIRST + 0x0000;
constexpr UINT CDM_GETFILEPATH = CDM_FIRST + 0x0001;
constexpr UINT CDM_GETFOLDERPATH = CDM_FIRST + 0x0002;
constexpr UINT CDM_SETCONTROLTEXT = CDM_FIRST + 0x0004;  // wParam the id, lParam the text
constexpr UINT CDM_HIDECONTROL = CDM_FIRST + 0x0005;     // wParam the id

// The ids of the standard controls (for CDM_SETCONTROLTEXT and CDM_HIDECONTROL).
constexpr int cmb1 = 0x0470;  // the type combo
constexpr int cmb2 = 0x0471;  // the folder combo
constexpr int edt1 = 0x0480;  // the name edit
constexpr int lst1 = 0x0460;  // the file list
constexpr int stc2 = 0x0441;  // "Dateityp:"
constexpr int stc3 = 0x0442;  // "Dateiname:"
constexpr int stc4 = 0x0443;  // "Suchen in:"

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn);
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn);
namespace plat {

// Where the dialogs' scripted steps write what they show ("list ..." lines
// and "error ..." for a step they cannot take); none: nowhere. Returns the
// sink replaced.
using DialogOutput = std::function<void(const std::string& line)>;
DialogOutput setCommonDialogOutput(DialogOutput sink);
// Writes one line to that sink (the scripted steps of the program's own
// dialogs write there too).
void commonDialogOutput(const std::string& line);

}  // namespace plat
