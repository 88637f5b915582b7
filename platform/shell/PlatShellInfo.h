#pragma once
// File information as the shell tells it: display and type names,
// attributes and icons of files, folders and the name space's virtual
// items, and the process's system image lists. Our own declarations with
// the values the interfaces define; only what our code uses.

#include <cstdint>

#include "PlatFindFile.h"
#include "PlatImageList.h"
#include "PlatShellFolder.h"

constexpr UINT SHGFI_LARGEICON = 0x0000;
constexpr UINT SHGFI_SMALLICON = 0x0001;
constexpr UINT SHGFI_OPENICON = 0x0002;
constexpr UINT SHGFI_PIDL = 0x0008;
constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x0010;
constexpr UINT SHGFI_ICON = 0x0100;
constexpr UINT SHGFI_DISPLAYNAME = 0x0200;
constexpr UINT SHGFI_TYPENAME = 0x0400;
constexpr UINT SHGFI_ATTRIBUTES = 0x0800;
constexpr UINT SHGFI_SYSICONINDEX = 0x4000;


struct SHFILEINFOA {
    HICON hIcon;  // SHGFI_ICON: a new icon the caller destroys
    int iIcon;  // the index in the system image list
    DWORD dwAttributes;  // SHGFI_ATTRIBUTES: the SFGAO bits
    char szDisplayName[MAX_PATH];
    char szTypeName[80];
};

// The indices of the system image lists' built-in icons.
enum class ShellIcon : int { Folder, OpenFolder, File, Picture, Computer, Drive, Desktop, Count };

// Information about a file or folder by path, or (SHGFI_PIDL) about the item
// of an absolute PIDL passed in place of the path. The item must exist
// unless SHGFI_USEFILEATTRIBUTES, which takes a folder or file by
// fileAttributes (FILE_ATTRIBUTE_DIRECTORY). With SHGFI_SYSICONINDEX the
// answer is the system image list (small with SHGFI_SMALLICON, else large),
// also for an empty path; otherwise nonzero on success. 0 on failure.
uintptr_t SHGetFileInfoA(LPCSTR path, DWORD fileAttributes, SHFILEINFOA* info, UINT infoSize, UINT flags);

namespace plat {

// The system image lists, 16 x 16 and 32 x 32, made once with the built-in
// icons and shared (never destroyed).
HIMAGELIST systemImageList(bool small);

// The type name of a file by its name: "Dateiordner" for a folder, then by
// extension (any case) "JPEG-Bild", "PNG-Bild", "BMP-Bild", "TIFF-Bild",
// "GIF-Bild", "Textdokument", else "<EXT>-Datei" with the extension in
// capitals, and "Datei" without one.
std::string shellTypeName(const std::string& name, bool folder);

}  // namespace plat
