#pragma once
// The dialog manager: dialogs made from templates (C++ tables), dialog units,
// the modal dialog box over the one modal loop, keyboard navigation, and the
// STATIC and BUTTON controls drawn flat from the system colours. Our own
// declarations with the meanings the windowing interface defines; only what
// our code uses.

#include <string>
#include <vector>

#include "PlatMessageQueue.h"

constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_HELP = 0x0053;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_SETSTYLE = 0x00F4;
constexpr UINT BM_CLICK = 0x00F5;
// Sent to the parent before a button paints: an HBRUSH for its face, or 0
// for the button face colour.
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr WORD BN_CLICKED = 0;
constexpr WORD DC_HASDEFID = 0x534B;

// What WM_NOTIFY carries in lParam, at the head of every larger record.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

// The dialog window's extra bytes: the answer a dialog procedure that
// returned TRUE gives to WM_NOTIFY, and a word of its own.
constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_USER = 16;
constexpr int DLGWINDOWEXTRA = 30;

// What WM_HELP carries in lParam: the window or menu item help was asked for.
constexpr int HELPINFO_WINDOW = 1;
constexpr int HELPINFO_MENUITEM = 2;
struct HELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
};

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDHELP = 9;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

// Dialog styles.
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_CENTER = 0x0800;

// Button styles (the low four bits are the kind).
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_CHECKBOX = 0x0002;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
constexpr DWORD BS_RADIOBUTTON = 0x0004;
constexpr DWORD BS_3STATE = 0x0005;
constexpr DWORD BS_AUTO3STATE = 0x0006;
constexpr DWORD BS_GROUPBOX = 0x0007;
constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
constexpr DWORD BS_TYPEMASK = 0x000F;
// The text left of the box of a check box or radio button.
constexpr DWORD BS_LEFTTEXT = 0x0020;

// Static styles.
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_ICON = 0x0003;
constexpr DWORD SS_TYPEMASK = 0x001F;

constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
constexpr UINT BST_INDETERMINATE = 2;

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

namespace plat {

// One item of a template: its class ("STATIC", "BUTTON", "EDIT"), id, text,
// style (WS_CHILD | WS_VISIBLE are added) and rectangle in dialog units.
struct DialogItem {
    std::string className;
    int id = 0;
    std::string text;
    DWORD style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
};

// A dialog: style, caption, font (name and size in points) and the client
// rectangle in dialog units (x, y from the owner's top-left; DS_CENTER
// centres it on the owner or the screen).
struct DialogTemplate {
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    std::string caption;
    std::string fontName = "MS Sans Serif";
    int fontSize = 8;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::vector<DialogItem> items;
};

// The base units of a font of that name and size on the screen: the average
// width of the letters and the height, in pixels.
SIZE dialogBaseUnits(const std::string& fontName, int pointSize);

// Registers the dialog manager's window classes (BUTTON, STATIC, EDIT and
// the dialog's) on first use; controls that build on them call it first.
void registerDialogClasses();

// A dialog table among a module's resources: an entry of kind Dialog whose
// data is a DialogTemplate (size sizeof(DialogTemplate)); null when there is none.
const DialogTemplate* findDialogTemplate(HINSTANCE instance, const char* name);

struct ModalLoop;
// Shows a dialog made by CreateDialogIndirectParamA and runs loop (its kind,
// owner, default and log line set by the caller) until EndDialog; destroys
// the dialog and answers EndDialog's result (IDCANCEL when the loop ended
// on WM_QUIT).
INT_PTR runDialog(HWND dialog, ModalLoop& loop);

}  // namespace plat

HWND CreateDialogIndirectParamA(HINSTANCE instance, const plat::DialogTemplate* dialog, HWND owner, DLGPROC proc,
                                LPARAM param);
// Shows the dialog and runs the modal loop until EndDialog; the result given
// to EndDialog, -1 when the dialog could not be made.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const plat::DialogTemplate* dialog, HWND owner, DLGPROC proc,
                                LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);

// Low word the average character width, high word the height of the system font.
LONG GetDialogBaseUnits();
// Dialog units of the dialog's font to pixels.
BOOL MapDialogRect(HWND dialog, RECT* rect);

// The first child of dialog with the id (GWLP_ID), 0 for none.
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, char* buffer, int size);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Tab and Shift+Tab move the focus through the WS_TABSTOP items, Enter
// presses the focused push button or the default one, Escape gives IDCANCEL;
// other messages of the dialog are translated and dispatched. FALSE for a
// message that is not the dialog's.
BOOL IsDialogMessageA(HWND dialog, MSG* msg);
