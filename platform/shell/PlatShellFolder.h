#pragma once
// The shell name space: item identifier lists (PIDLs), the shell allocator,
// folders and their enumerators, over the file system. Our own declarations
// with the values the interfaces define; only what our code uses.
//
// A PIDL is a run of items, each a 2-byte length (counting itself) and the
// bytes of one name with a closing NUL, ended by a 2-byte zero. A name is a
// file name (UTF-8 on this system) or, for the desktop's virtual items, a tag
// that starts with a NUL byte (no file name can). The empty PIDL is the
// desktop. The desktop holds the items of the desktop folder and
// "Arbeitsplatz", which holds "/" (shown as "Dateisystem") and the home
// folder; so "/a/b" is Arbeitsplatz, "/", "a", "b".

#include <cstddef>
#include <cstdint>
#include <string>

#include "PlatCom.h"

using WCHAR = char16_t;  // UTF-16, as wide strings of the interfaces
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using USHORT = uint16_t;

struct SHITEMID {
    USHORT cb;  // the whole item, these two bytes included
    BYTE abID[1];
};
struct ITEMIDLIST {
    SHITEMID mkid;
};
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

inline constexpr IID IID_IMalloc = {0x00000002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IShellFolder = {0x000214E6, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IEnumIDList = {0x000214F2, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Folder ids of SHGetSpecialFolderLocation and SHGetSpecialFolderPathA.
constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_DRIVES = 0x0011;  // "Arbeitsplatz"

// EnumObjects.
constexpr DWORD SHCONTF_FOLDERS = 0x0020;
constexpr DWORD SHCONTF_NONFOLDERS = 0x0040;
constexpr DWORD SHCONTF_INCLUDEHIDDEN = 0x0080;

// GetAttributesOf.
constexpr ULONG SFGAO_LINK = 0x00010000;
constexpr ULONG SFGAO_HIDDEN = 0x00080000;
constexpr ULONG SFGAO_FILESYSANCESTOR = 0x10000000;
constexpr ULONG SFGAO_FOLDER = 0x20000000;
constexpr ULONG SFGAO_FILESYSTEM = 0x40000000;
constexpr ULONG SFGAO_HASSUBFOLDER = 0x80000000;

// GetDisplayNameOf and SetNameOf.
constexpr DWORD SHGDN_NORMAL = 0x0000;
constexpr DWORD SHGDN_INFOLDER = 0x0001;
constexpr DWORD SHGDN_FORPARSING = 0x8000;

constexpr UINT STRRET_WSTR = 0;
constexpr UINT STRRET_OFFSET = 1;
constexpr UINT STRRET_CSTR = 2;

// A name as a folder answers it. WSTR: allocated with the task allocator,
// freed by the receiver; OFFSET: a NUL-ended string at that byte offset of
// the item asked about; CSTR: the name in place.
struct STRRET {
    UINT uType;
    union {
        LPWSTR pOleStr;
        UINT uOffset;
        char cStr[MAX_PATH];
    };
};

// The shell allocator: the task allocator behind an interface.
class IMalloc : public IUnknown {
public:
    virtual void* Alloc(std::size_t bytes) = 0;
    virtual void* Realloc(void* memory, std::size_t bytes) = 0;
    virtual void Free(void* memory) = 0;
    // The size asked for at allocation; (size_t)-1 for null.
    virtual std::size_t GetSize(void* memory) = 0;

protected:
    ~IMalloc() = default;
};

class IEnumIDList : public IUnknown {
public:
    // Up to count items, each a one-item PIDL the receiver frees; S_FALSE
    // when fewer than count were left.
    virtual HRESULT Next(ULONG count, LPITEMIDLIST* items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;

protected:
    ~IEnumIDList() = default;
};

class IShellFolder : public IUnknown {
public:
    // A name relative to this folder (on the desktop also an absolute path)
    // to a new PIDL relative to this folder. eaten (when given) gets the
    // count of characters read; attributes (when given) is the mask of
    // GetAttributesOf on entry and its answer on return. The item must exist;
    // a name that is not there as written takes the item whose name differs
    // only in the case of ASCII letters (the first by bytes), and the PIDL
    // holds the name as the file system has it.
    virtual HRESULT ParseDisplayName(HWND owner, void* bindContext, LPCWSTR name, ULONG* eaten,
                                     LPITEMIDLIST* pidl, ULONG* attributes) = 0;
    // The folder's items: SHCONTF_FOLDERS and SHCONTF_NONFOLDERS choose the
    // kinds, SHCONTF_INCLUDEHIDDEN adds the hidden ones (dot files). File
    // system folders list their items sorted by name.
    virtual HRESULT EnumObjects(HWND owner, DWORD flags, IEnumIDList** list) = 0;
    // The folder a relative PIDL names; only IID_IShellFolder.
    virtual HRESULT BindToObject(LPCITEMIDLIST pidl, void* bindContext, REFIID riid, void** out) = 0;
    // Negative, 0 or positive in the low word as the first item sorts
    // before, with or after the second (by name, bytewise).
    virtual HRESULT CompareIDs(intptr_t lParam, LPCITEMIDLIST a, LPCITEMIDLIST b) = 0;
    // The attributes every one of the items has, out of the mask on entry.
    virtual HRESULT GetAttributesOf(UINT count, LPCITEMIDLIST* items, ULONG* inOut) = 0;
    // SHGDN_NORMAL answers STRRET_OFFSET where the name stands in the item,
    // SHGDN_INFOLDER answers STRRET_CSTR, SHGDN_FORPARSING answers
    // STRRET_WSTR (virtual items and names too long for the other kinds
    // always STRRET_WSTR).
    virtual HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, DWORD flags, STRRET* name) = 0;
    // Renames a one-item file system PIDL in place to name (a plain file
    // name); the new one-item PIDL goes to newPidl when given. Fails when the
    // new name is taken.
    virtual HRESULT SetNameOf(HWND owner, LPCITEMIDLIST pidl, LPCWSTR name, DWORD flags,
                              LPITEMIDLIST* newPidl) = 0;

protected:
    ~IShellFolder() = default;
};

HRESULT SHGetMalloc(IMalloc** malloc);
HRESULT SHGetDesktopFolder(IShellFolder** folder);
// The file system path of an absolute PIDL (the desktop: the desktop
// folder). FALSE, path "", for virtual items. path holds MAX_PATH bytes.
BOOL SHGetPathFromIDList(LPCITEMIDLIST pidl, char* path);
HRESULT SHGetSpecialFolderLocation(HWND owner, int folder, LPITEMIDLIST* pidl);
// path holds MAX_PATH bytes; create makes a missing folder.
BOOL SHGetSpecialFolderPathA(HWND owner, char* path, int folder, BOOL create);

// PIDL helpers; every PIDL they answer is freed with ILFree.
UINT ILGetSize(LPCITEMIDLIST pidl);  // items and terminator; 0 for null
LPITEMIDLIST ILClone(LPCITEMIDLIST pidl);
LPITEMIDLIST ILCombine(LPCITEMIDLIST first, LPCITEMIDLIST second);  // either may be null
void ILFree(LPITEMIDLIST pidl);
BOOL ILIsEqual(LPCITEMIDLIST a, LPCITEMIDLIST b);
// The item after pidl's first one; null at the terminator.
LPCITEMIDLIST ILNext(LPCITEMIDLIST pidl);
// The size of pidl's first item (0 at the terminator or for null), read
// bytewise: items lie at any byte offset.
USHORT ILItemBytes(LPCITEMIDLIST pidl);

// Any STRRET as a UTF-8 text into buffer (size bytes, NUL-ended, cut at a
// character boundary); a STRRET_WSTR is freed. pidl is the item asked about
// (for STRRET_OFFSET).
HRESULT StrRetToBufA(STRRET* name, LPCITEMIDLIST pidl, char* buffer, UINT size);

namespace plat {

// UTF-8 and UTF-16 texts; invalid sequences become U+FFFD.
std::u16string utf8ToUtf16(const std::string& text);
std::string utf16ToUtf8(const std::u16string& text);

// The desktop folder's path: $XDG_DESKTOP_DIR, else the folder "Desktop" of
// the home folder, else the home folder itself (whichever exists first);
// "" without a home folder.
std::string desktopDirectory();
std::string homeDirectory();

// The file system path of an absolute PIDL; false for virtual items and for
// malformed lists (names that are empty, ".", "..", or hold a '/').
bool pathFromPidl(LPCITEMIDLIST pidl, std::string& path);
// A new absolute PIDL (through "Arbeitsplatz") of an absolute path; the
// path need not exist. Null for a relative path.
LPITEMIDLIST pidlFromPath(const std::string& path);

}  // namespace plat
