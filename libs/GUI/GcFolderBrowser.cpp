/*
 * Fills the shell's browse structure once at construction and reuses it for each browse, then
 * turns the item list the user chose into a path.
 */
#include "GcFolderBrowser.h"

#include <string>

#include "GFileName.h"

GcFolderBrowser::GcFolderBrowser(HWND owner, const GString& title) : m_owner(owner), m_title(title)
{
    // The structure holds bare pointers into this object's own members, so a copied object would
    // point into the one it was copied from.
    m_info.hwndOwner = m_owner;
    m_info.pidlRoot = nullptr;
    m_info.pszDisplayName = m_displayName;
    m_info.lpszTitle = m_title.c_str();
    m_info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    m_info.lpfn = nullptr;
}

bool GcFolderBrowser::browse(GString& folder)
{
    LPITEMIDLIST chosen = SHBrowseForFolderA(&m_info);
    if (!chosen)
        return false;
    // The whole path, however deep; an empty one would turn into the root
    // once the separator is added.
    std::string path;
    const bool fileSystem = plat::pathFromPidl(chosen, path);
    // The shell allocated the item list, so the shell's allocator frees it, before the early
    // return below so that a choice without a path does not leak.
    IMalloc* malloc = nullptr;
    if (SHGetMalloc(&malloc) == S_OK && malloc) {
        malloc->Free(chosen);
        malloc->Release();
    }
    if (!fileSystem)
        return false;
    GFileName result(path.c_str());
    result.appendSeparator();
    folder = result;
    return true;
}
