#pragma once
// The shell's folder browser: a modal tree of the name space's folders.
// Our own declarations with the values the interfaces define; only what our
// code uses.
//
// Scripted steps (ModalAction::step) the browser understands:
//   folder PATH    selects that folder (an absolute path, or "Arbeitsplatz"),
//                  opening the tree down to it
//   new            presses "Neuer Ordner" (new dialog style only)
//   ok, cancel     press OK (refused while the selection is not admitted)
//                  and Abbrechen; close uses the close box

#include "PlatShellFolder.h"
#include "PlatWindow.h"

using BFFCALLBACK = int (*)(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data);

// Only folders of the file system can be chosen.
constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
// A resizable browser with a "Neuer Ordner" button.
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;

struct BROWSEINFOA {
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot;  // the tree's root; null: the desktop
    char* pszDisplayName;    // MAX_PATH bytes: the chosen item's display name
    LPCSTR lpszTitle;        // the text above the tree
    UINT ulFlags;
    BFFCALLBACK lpfn;        // not called: no caller of ours gives one
    LPARAM lParam;
    int iImage;              // out: the chosen item's index in the system image list
};
using LPBROWSEINFOA = BROWSEINFOA*;

// The chosen folder's absolute PIDL, freed by the caller with the shell
// allocator (SHGetMalloc, then Free); null on Cancel, on the close box and
// for a bad record.
LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info);
