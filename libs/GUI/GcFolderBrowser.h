#pragma once
// GcFolderBrowser: the shell's folder browser over an owner window, giving
// the chosen file-system folder. Not a component.

#include "CommDlgFolder.h"
#include "GString.h"

class GcFolderBrowser {
public:
    // The browser starts at the desktop and admits file-system folders only.
    GcFolderBrowser(HWND owner, const GString& title);
    GcFolderBrowser(const GcFolderBrowser&) = delete;
    GcFolderBrowser& operator=(const GcFolderBrowser&) = delete;

    // Shows the browser modally. True with the chosen folder and one
    // trailing separator in folder; false, folder unchanged, when the user
    // cancelled or the choice has no file-system path.
    bool browse(GString& folder);

private:
    HWND m_owner;
    GString m_title;
    BROWSEINFOA m_info{};
    char m_displayName[MAX_PATH] = {};
};
