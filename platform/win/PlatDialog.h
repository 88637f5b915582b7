#pragma once
// The dialog manager: dialog items found by id and the messages of buttons.
// Our own declarations with the meanings the windowing interface defines;
// only what our code uses.

#include "PlatWindow.h"

constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_HELP = 0x0053;
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_CLICK = 0x00F5;
constexpr WORD BN_CLICKED = 0;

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

// The first child of dialog with the id (GWLP_ID), 0 for none.
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
