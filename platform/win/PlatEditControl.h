#pragma once
// The EDIT window class: a single- or multi-line edit field over the edit
// engine, for the dialog manager and the class library's edits and memos.
// Messages, styles and notifications with the values the windowing interface
// defines; positions in the messages count characters, text is UTF-8.
//
// The parent hears WM_COMMAND with EN_UPDATE then EN_CHANGE after every
// change of the text, by the user or by code (WM_SETTEXT, EM_REPLACESEL);
// EN_SETFOCUS and EN_KILLFOCUS; EN_MAXTEXT when typing meets MaxLength.
// While focused the edit has the thread's caret, blinking; the selection is
// drawn in the highlight colours only while focused unless ES_NOHIDESEL.
//
// A single-line edit, and a multi-line one with ES_AUTOHSCROLL or
// WS_HSCROLL, scrolls sideways to keep the caret in view; any other
// multi-line edit wraps its lines at blanks (a word wider than the edit at
// a character). Lines count hard lines (CR LF) in the EM_ messages; the
// caret keys and the first visible line count the rows as shown. WS_VSCROLL
// draws a vertical scroll bar at the right of the client area (arrows,
// track and thumb), which WM_VSCROLL and the wheel move too. ES_CENTER and
// ES_RIGHT align each row. A change of the style (SetWindowLong, then
// WM_STYLECHANGED) takes effect in place: ES_UPPERCASE or ES_LOWERCASE
// converts the text there is.

#include <string>

#include "PlatWindow.h"

namespace plat {
class EditEngine;
}

// Styles.
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr DWORD ES_NUMBER = 0x2000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;

// Messages.
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_GETLINECOUNT = 0x00BA;
constexpr UINT EM_LINEINDEX = 0x00BB;
constexpr UINT EM_LINELENGTH = 0x00C1;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_GETLINE = 0x00C4;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
constexpr UINT EM_CANUNDO = 0x00C6;
constexpr UINT EM_UNDO = 0x00C7;
constexpr UINT EM_GETMODIFY = 0x00B8;
constexpr UINT EM_SETMODIFY = 0x00B9;
constexpr UINT EM_LINEFROMCHAR = 0x00C9;
constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;

// Notifications (the high word of WM_COMMAND's wParam).
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD EN_UPDATE = 0x0400;
constexpr WORD EN_MAXTEXT = 0x0501;

constexpr LRESULT DLGC_HASSETSEL = 0x0008;

namespace plat {

// Registers the EDIT class (once per process).
void registerEditClass();
// The engine of an EDIT window on this thread, null for any other window.
// For reading; changes go through the messages so the parent hears them.
const EditEngine* editEngineOf(HWND hwnd);

}  // namespace plat
