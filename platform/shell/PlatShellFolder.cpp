/*
 * Presents the file system as a tree of item lists. A list is packed bytes: each item is a
 * two-byte length, a name and a NUL, and a zero length ends the list. readItems unpacks a list
 * into names, resolve turns names counted from the desktop into a place with a path, and makePidl
 * packs names again. ShellFolder holds the names leading to itself, appends the relative names it
 * is given and resolves the sum. The lists it hands out come from the task allocator and belong to
 * the caller.
 */
#include "PlatShellFolder.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PlatFileInfo.h"
#include "PlatShellFolder_p.h"

namespace {

constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070002u);  // the file was not found
constexpr HRESULT kAlreadyExists = static_cast<HRESULT>(0x800700B7u);
constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005u);

// Virtual items start with a NUL, which no file name can hold, so they cannot collide with a real
// file. The explicit lengths are needed because a plain C string would end at that first byte.
const std::string kTagComputer("\0computer", 9);
const std::string kTagRoot("\0root", 5);
const std::string kTagHome("\0home", 5);

// The longest list we read: more is a list without its terminator.
constexpr std::size_t kMaxPidlBytes = 65536;

// An unset variable and an empty one look the same to callers.
std::string envOr(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool isFolder(const std::string& path)
{
    // stat follows links, so a link to a folder counts as a folder and a dangling link does not.
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// The last component without trailing slashes: "/srv/data/" gives "data". "/" gives an empty
// string.
std::string baseName(const std::string& path)
{
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    const std::size_t slash = path.rfind('/', end - 1);
    return slash == std::string::npos ? path.substr(0, end) : path.substr(slash + 1, end - slash - 1);
}

// The name of an item of folder: name itself when it is there, else the
// first (by bytes) that equals it but for the case of ASCII letters, as the
// paths of albums are stored lower-cased. false when there is none.
bool findExisting(const std::string& folder, std::string& name)
{
    // lstat also finds a link whose target is gone, which is still an item of the folder.
    struct stat st {};
    if (::lstat(joinPath(folder, name).c_str(), &st) == 0)
        return true;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    std::string best;
    while (dirent* entry = ::readdir(dir)) {
        const std::string candidate = entry->d_name;
        // readdir returns entries in no set order, so the smallest match is kept to make the
        // choice repeatable: for "foto" with both "Foto" and "FOTO" present, "FOTO" wins.
        if (candidate.size() == name.size() && ::strcasecmp(candidate.c_str(), name.c_str()) == 0 &&
            (best.empty() || candidate < best))
            best = candidate;
    }
    ::closedir(dir);
    if (best.empty())
        return false;
    name = best;
    return true;
}

}  // namespace

namespace plat {
namespace shell {

// A name has to stay a single path component. "." and ".." or a slash would make the joined path
// point elsewhere than to a direct child, and a NUL would cut it short in the C calls.
bool validName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Unpacks a list into names. A bare terminator is valid and gives no items, which means the
// desktop when the list is absolute. After false, items may still hold the names read before the
// bad one, so callers must test the answer first.
bool readItems(LPCITEMIDLIST pidl, Items& items)
{
    items.clear();
    if (!pidl)
        return false;
    const auto* bytes = reinterpret_cast<const BYTE*>(pidl);
    std::size_t at = 0;
    for (;;) {
        USHORT cb = 0;
        // Names have any length, so the next item can start at an odd address; memcpy reads the
        // length without needing alignment.
        std::memcpy(&cb, bytes + at, sizeof cb);
        if (cb == 0)
            return true;
        // An item holds at least one name byte and the closing NUL.
        if (cb < 4 || at + cb > kMaxPidlBytes || bytes[at + cb - 1] != 0)
            return false;
        // The length counts its own two bytes and the closing NUL: an item of 6 bytes holds a name
        // of 3.
        std::string name(reinterpret_cast<const char*>(bytes + at + 2), cb - 3u);
        // Items with a leading NUL are virtual and would fail validName. Whether the tag is known
        // and stands in the right position is decided in resolve.
        if (name[0] != '\0' && !validName(name))
            return false;
        items.push_back(std::move(name));
        at += cb;
    }
}

// Packs names into one new block. The single name "ab" makes an item of 5 bytes and a list of 7
// with the terminator; no names at all make the 2-byte list of the desktop. Null when a name is
// empty or too long, the list is too large or memory runs out.
LPITEMIDLIST makePidl(const Items& items)
{
    std::size_t size = 2;
    for (const std::string& name : items) {
        // The item length is stored in 16 bits, so a longer name would wrap around.
        if (name.empty() || name.size() + 3 > 0xFFFF)
            return nullptr;
        size += name.size() + 3;
    }
    // The same limit as in readItems, so a list packed here is not refused there for its size.
    if (size > kMaxPidlBytes)
        return nullptr;
    auto* bytes = static_cast<BYTE*>(CoTaskMemAlloc(size));
    if (!bytes)
        return nullptr;
    std::size_t at = 0;
    for (const std::string& name : items) {
        const auto cb = static_cast<USHORT>(name.size() + 3);
        std::memcpy(bytes + at, &cb, sizeof cb);
        std::memcpy(bytes + at + 2, name.data(), name.size());
        bytes[at + cb - 1] = 0;
        at += cb;
    }
    bytes[at] = 0;
    bytes[at + 1] = 0;
    return reinterpret_cast<LPITEMIDLIST>(bytes);
}

// Turns names counted from the desktop into a place. {computer, root, "etc"} gives "/etc", and
// {"notes"} gives "notes" in the desktop directory. Whether the items exist is not checked;
// callers test the path themselves. An early return may leave a partial path behind, so the kind
// has to be looked at before the path.
Location resolve(const Items& items)
{
    Location loc;
    if (items.empty()) {
        loc.kind = Location::Desktop;
        loc.path = desktopDirectory();
        return loc;
    }
    std::size_t next = 0;
    if (items[0] == kTagComputer) {
        if (items.size() == 1) {
            loc.kind = Location::Computer;
            return loc;
        }
        // Below the computer item only the root and home tags give a starting path; any other
        // second item leaves the place unresolved.
        if (items[1] == kTagRoot)
            loc.path = "/";
        else if (items[1] == kTagHome)
            loc.path = homeDirectory();
        else
            return loc;
        next = 2;
    } else {
        loc.path = desktopDirectory();
    }
    if (loc.path.empty())
        return loc;
    for (; next < items.size(); ++next) {
        // This also refuses a virtual tag further down the list, since a tag contains a NUL.
        if (!validName(items[next]))
            return loc;
        loc.path = joinPath(loc.path, items[next]);
    }
    // Set last, so that a list counts as a file system place only after all its names have passed.
    loc.kind = Location::FileSystem;
    return loc;
}

// Stops at the first hit, so a large folder is read to its end only when it has no visible
// subfolder. Skipping names with a dot also skips "." and "..", which would otherwise count as
// folders.
bool hasVisibleSubfolder(const std::string& path)
{
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        if (isFolder(joinPath(path, entry->d_name))) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Works out the attributes of one item from its names. On false the attributes are 0.
bool attributesOf(const Items& absolute, ULONG& attributes)
{
    const Location loc = resolve(absolute);
    attributes = 0;
    switch (loc.kind) {
    case Location::Invalid:
        return false;
    case Location::Desktop:
        // The desktop shows the computer item and the computer shows the root, so both have a
        // subfolder whatever is on the disk.
        attributes = SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER;
        return true;
    case Location::Computer:
        attributes = SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER;
        return true;
    case Location::FileSystem:
        break;
    }
    struct stat link {};
    // lstat describes the link itself while isFolder follows it: a link to a folder gets both the
    // link and the folder attributes, and a dangling link still has attributes.
    if (::lstat(loc.path.c_str(), &link) != 0)
        return false;
    attributes = SFGAO_FILESYSTEM;
    if (S_ISLNK(link.st_mode))
        attributes |= SFGAO_LINK;
    if (isFolder(loc.path)) {
        attributes |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
        if (hasVisibleSubfolder(loc.path))
            attributes |= SFGAO_HASSUBFOLDER;
    }
    // The root and home tags start with a NUL and so are not hidden, even if the home path has a
    // component with a leading dot.
    if (!absolute.empty() && absolute.back()[0] == '.')
        attributes |= SFGAO_HIDDEN;
    return true;
}

// Picks the name by place and flags. For "/srv/a.txt", SHGDN_FORPARSING alone gives the full path;
// together with SHGDN_INFOLDER, or with no flags, the result is "a.txt".
bool displayNameOf(const Items& absolute, DWORD flags, std::string& name)
{
    const bool parsing = (flags & SHGDN_FORPARSING) != 0;
    const bool inFolder = (flags & SHGDN_INFOLDER) != 0;
    const Location loc = resolve(absolute);
    if (loc.kind == Location::Invalid)
        return false;
    if (loc.kind == Location::Desktop) {
        name = parsing ? loc.path : "Desktop";
        return !name.empty();
    }
    // The list cannot be empty here, because an empty one resolves to the desktop. Root and home
    // resolve to ordinary file system places, so their tags are what tells them apart.
    const std::string& last = absolute.back();
    if (last == kTagComputer) {
        name = "Arbeitsplatz";
        return true;
    }
    if (last == kTagRoot) {
        name = parsing ? "/" : "Dateisystem";
        return true;
    }
    if (parsing && !inFolder)
        name = loc.path;
    else if (last == kTagHome)
        name = parsing ? loc.path : baseName(loc.path);
    else
        name = last;
    return true;
}

}  // namespace shell
}  // namespace plat

using plat::shell::Items;
using plat::shell::Location;

namespace {

// The one shell allocator: the task allocator, never destroyed.
class ShellMalloc final : public IMalloc {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMalloc)) {
            *object = static_cast<IMalloc*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The object is static, so the counts are fixed and Release does not report 0; QueryInterface
    // therefore takes no reference either.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    void* Alloc(std::size_t bytes) override { return CoTaskMemAlloc(bytes); }
    void* Realloc(void* memory, std::size_t bytes) override { return CoTaskMemRealloc(memory, bytes); }
    void Free(void* memory) override { CoTaskMemFree(memory); }
    std::size_t GetSize(void* memory) override
    {
        // Null has no size and answers with the largest size_t.
        return memory ? plat::taskMemSize(memory) : static_cast<std::size_t>(-1);
    }
};

ShellMalloc g_malloc;

// Counting starts at 1: whoever creates the object owns the first reference and must release it.
class RefCounted {
protected:
    ULONG addRef() { return ++m_refs; }
    bool release(ULONG& left)
    {
        // The count is taken from the decrement itself. Reading m_refs afterwards could see
        // another thread's change or an object already deleted.
        left = --m_refs;
        return left == 0;
    }

private:
    std::atomic<ULONG> m_refs{1};
};

// Walks a list of names taken when it was created, so later changes in the folder do not show.
// Each name becomes a one-item list relative to the enumerated folder.
class ShellEnum final : public IEnumIDList, RefCounted {
public:
    explicit ShellEnum(std::vector<std::string> names) : m_names(std::move(names)) {}

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumIDList)) {
            *object = static_cast<IEnumIDList*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return addRef(); }
    ULONG Release() override
    {
        // The count lies on the stack, so it can still be returned after the object has deleted
        // itself.
        ULONG left = 0;
        if (release(left))
            delete this;
        return left;
    }
    // Hands out up to count new lists, which the caller frees. With three names, Next(2) gives two
    // and S_OK, and a second Next(2) gives one and S_FALSE. fetched may be null only for a count
    // of at most 1, where the answer alone tells whether an item came.
    HRESULT Next(ULONG count, LPITEMIDLIST* items, ULONG* fetched) override
    {
        if (!items || (count > 1 && !fetched))
            return E_POINTER;
        ULONG done = 0;
        while (done < count && m_next < m_names.size()) {
            LPITEMIDLIST item = plat::shell::makePidl({m_names[m_next]});
            // m_next has not moved yet, so the same name comes up again at the next call. The
            // lists already stored stay with the caller.
            if (!item)
                break;
            items[done++] = item;
            ++m_next;
        }
        if (fetched)
            *fetched = done;
        return done == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override
    {
        const std::size_t left = m_names.size() - m_next;
        // The step is held to what is left, so m_next does not pass the end and the subtraction
        // above cannot wrap.
        m_next += std::min<std::size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        m_next = 0;
        return S_OK;
    }

private:
    // Private, so the object can be neither a local variable nor deleted from outside; Release
    // ends its life.
    ~ShellEnum() = default;
    std::vector<std::string> m_names;
    std::size_t m_next = 0;
};

// A folder known by its names from the desktop down. Its own place is resolved once, at
// construction, while the items passed to its methods are resolved at each call.
class ShellFolder final : public IShellFolder, RefCounted {
public:
    explicit ShellFolder(Items absolute) : m_absolute(std::move(absolute)), m_loc(plat::shell::resolve(m_absolute)) {}

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IShellFolder)) {
            *object = static_cast<IShellFolder*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return addRef(); }
    ULONG Release() override
    {
        ULONG left = 0;
        if (release(left))
            delete this;
        return left;
    }

    // Turns a typed name into a list relative to this folder: split it, give each part its stored
    // case, check that the place exists, then pack it. pidl stays null on failure.
    HRESULT ParseDisplayName(HWND, void*, LPCWSTR wideName, ULONG* eaten, LPITEMIDLIST* pidl,
                             ULONG* attributes) override
    {
        if (!pidl)
            return E_POINTER;
        *pidl = nullptr;
        if (!wideName)
            return E_INVALIDARG;
        const std::u16string wide(wideName);
        const std::string name = plat::utf16ToUtf8(wide);
        Items relative;
        if (!parseName(name, relative))
            return E_INVALIDARG;
        // This must come before resolve and makePidl, since paths are built from the exact bytes
        // of the names.
        if (!matchNames(relative))
            return kNotFound;
        Items absolute = m_absolute;
        absolute.insert(absolute.end(), relative.begin(), relative.end());
        const Location loc = plat::shell::resolve(absolute);
        struct stat st {};
        if (loc.kind == Location::Invalid ||
            (loc.kind == Location::FileSystem && ::lstat(loc.path.c_str(), &st) != 0))
            return kNotFound;
        // The caller passes in the attributes it asks about; the ones the item lacks are cleared.
        if (attributes) {
            ULONG all = 0;
            plat::shell::attributesOf(absolute, all);
            *attributes &= all;
        }
        *pidl = plat::shell::makePidl(relative);
        if (!*pidl)
            return E_OUTOFMEMORY;
        // Counted in UTF-16 units of the input, not in UTF-8 bytes. A name is taken whole or
        // refused, so success means that all of it was eaten.
        if (eaten)
            *eaten = static_cast<ULONG>(wide.size());
        return S_OK;
    }

    // Collects the names first and leaves packing to ShellEnum. The computer lists only its
    // virtual items, which count as folders, so without SHCONTF_FOLDERS its list is empty.
    HRESULT EnumObjects(HWND, DWORD flags, IEnumIDList** list) override
    {
        if (!list)
            return E_POINTER;
        *list = nullptr;
        std::vector<std::string> names;
        const bool folders = (flags & SHCONTF_FOLDERS) != 0;
        if (m_loc.kind == Location::Computer) {
            if (folders) {
                names.push_back(kTagRoot);
                // Without a home directory the home item would not resolve, so it is not offered.
                if (!plat::homeDirectory().empty())
                    names.push_back(kTagHome);
            }
        } else if (m_loc.kind == Location::Invalid) {
            return kNotFound;
        } else {
            // An unreadable desktop directory is no failure: the desktop can still show the
            // computer item. For an ordinary folder it is reported.
            if (!m_loc.path.empty() && !listFolder(m_loc.path, flags, names) && m_loc.kind == Location::FileSystem)
                return kNotFound;
            if (m_loc.kind == Location::Desktop && folders)
                names.push_back(kTagComputer);
        }
        *list = new ShellEnum(std::move(names));
        return S_OK;
    }

    // The list may have several items, so one call can go down several levels. The new folder
    // starts with one reference, which belongs to the caller.
    HRESULT BindToObject(LPCITEMIDLIST pidl, void*, REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(riid, IID_IShellFolder))
            return E_NOINTERFACE;
        Items relative;
        // An empty list would mean this folder itself and is refused.
        if (!plat::shell::readItems(pidl, relative) || relative.empty())
            return E_INVALIDARG;
        Items absolute = m_absolute;
        absolute.insert(absolute.end(), relative.begin(), relative.end());
        const Location loc = plat::shell::resolve(absolute);
        if (loc.kind == Location::Invalid || (loc.kind == Location::FileSystem && !isFolder(loc.path)))
            return kNotFound;
        *out = static_cast<IShellFolder*>(new ShellFolder(std::move(absolute)));
        return S_OK;
    }

    HRESULT CompareIDs(intptr_t, LPCITEMIDLIST a, LPCITEMIDLIST b) override
    {
        Items left;
        Items right;
        if (!plat::shell::readItems(a, left) || !plat::shell::readItems(b, right))
            return E_INVALIDARG;
        // Compares name by name in byte order. A list that is the beginning of another comes
        // first, and virtual items come before files because of their leading NUL.
        const int order = left < right ? -1 : (right < left ? 1 : 0);
        // The order goes into the low 16 bits, to be read back as a signed short. -1 becomes
        // 0xFFFF with the upper half 0, so the result is still a success code and not a negative
        // HRESULT.
        return static_cast<HRESULT>(static_cast<uint16_t>(static_cast<int16_t>(order)));
    }

    HRESULT GetAttributesOf(UINT count, LPCITEMIDLIST* items, ULONG* inOut) override
    {
        if (!inOut || (count > 0 && !items))
            return E_POINTER;
        // Starts from the attributes asked for and keeps those that all the items share. A file
        // and a folder asked for SFGAO_FOLDER and SFGAO_FILESYSTEM leave only the second. With no
        // items the request stays as it was, and inOut is written only on success.
        ULONG common = *inOut;
        for (UINT i = 0; i < count; ++i) {
            Items absolute;
            if (!absoluteOf(items[i], absolute))
                return E_INVALIDARG;
            ULONG attributes = 0;
            if (!plat::shell::attributesOf(absolute, attributes))
                return kNotFound;
            common &= attributes;
        }
        *inOut = common;
        return S_OK;
    }

    // Answers in one of three forms: an offset into the caller's own item, a copy inside the
    // record, or an allocated wide string. StrRetToBufA reads all three.
    HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, DWORD flags, STRRET* out) override
    {
        if (!out)
            return E_POINTER;
        Items relative;
        if (!plat::shell::readItems(pidl, relative))
            return E_INVALIDARG;
        Items absolute = m_absolute;
        absolute.insert(absolute.end(), relative.begin(), relative.end());
        std::string name;
        if (!plat::shell::displayNameOf(absolute, flags, name))
            return E_INVALIDARG;
        // True when the display name is exactly the bytes stored in the item; only then can the
        // first two forms be used. Virtual items and full paths go out as wide strings.
        const bool fileItem = relative.size() == 1 && relative[0][0] != '\0' && name == relative[0];
        if ((flags & SHGDN_FORPARSING) == 0 && fileItem && (flags & SHGDN_INFOLDER) == 0) {
            // Nothing is copied, so the caller must keep this list and pass it along when reading
            // the name.
            out->uType = STRRET_OFFSET;
            out->uOffset = 2;  // the name right after the item's length
            return S_OK;
        }
        if ((flags & SHGDN_FORPARSING) == 0 && fileItem && name.size() < MAX_PATH) {
            out->uType = STRRET_CSTR;
            std::memcpy(out->cStr, name.c_str(), name.size() + 1);
            return S_OK;
        }
        const std::u16string wide = plat::utf8ToUtf16(name);
        // The string belongs to the caller; StrRetToBufA frees it after converting it. The extra
        // unit is for the terminator.
        auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(WCHAR)));
        if (!copy)
            return E_OUTOFMEMORY;
        std::memcpy(copy, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
        out->uType = STRRET_WSTR;
        out->pOleStr = copy;
        return S_OK;
    }

    // Renames one direct file item within its folder. Virtual items and everything directly in the
    // computer are refused.
    HRESULT SetNameOf(HWND, LPCITEMIDLIST pidl, LPCWSTR wideName, DWORD, LPITEMIDLIST* newPidl) override
    {
        if (newPidl)
            *newPidl = nullptr;
        Items relative;
        if (!wideName || !plat::shell::readItems(pidl, relative) || relative.size() != 1 ||
            m_loc.kind == Location::Computer || relative[0][0] == '\0')
            return E_INVALIDARG;
        const std::string name = plat::utf16ToUtf8(wideName);
        if (!plat::shell::validName(name))
            return E_INVALIDARG;
        Items absolute = m_absolute;
        absolute.push_back(relative[0]);
        const Location from = plat::shell::resolve(absolute);
        // Only the last name changes, so both places have the same parent and the rename cannot
        // move the item to another folder.
        absolute.back() = name;
        const Location to = plat::shell::resolve(absolute);
        if (from.kind != Location::FileSystem || to.kind != Location::FileSystem)
            return E_INVALIDARG;
        struct stat st {};
        // lstat lets a link be renamed even when its target is gone.
        if (::lstat(from.path.c_str(), &st) != 0)
            return kNotFound;
        // An unchanged name skips the rename: the check below would find the item itself and
        // report that it already exists. The caller still gets its new list.
        if (name != relative[0]) {
            // link + unlink would not move folders; a check right before the
            // rename keeps an existing item of the new name.
            if (::lstat(to.path.c_str(), &st) == 0)
                return kAlreadyExists;
            if (std::rename(from.path.c_str(), to.path.c_str()) != 0)
                return errno == ENOENT ? kNotFound : kFail;
        }
        if (newPidl) {
            *newPidl = plat::shell::makePidl({name});
            if (!*newPidl)
                return E_OUTOFMEMORY;
        }
        return S_OK;
    }

private:
    ~ShellFolder() = default;

    // The full names of a child item; an empty list, which would mean this folder, is refused.
    bool absoluteOf(LPCITEMIDLIST pidl, Items& absolute) const
    {
        Items relative;
        if (!plat::shell::readItems(pidl, relative) || relative.empty())
            return false;
        absolute = m_absolute;
        absolute.insert(absolute.end(), relative.begin(), relative.end());
        return true;
    }

    // Gives each file name of parsed items the case the file system has.
    bool matchNames(Items& relative) const
    {
        std::string folder = m_loc.path;
        std::size_t first = 0;
        // The leading virtual items set the folder in which the search begins. The computer tag
        // has no path of its own, so it only moves on to the next item.
        while (first < relative.size() && relative[first][0] == '\0') {
            if (relative[first] == kTagRoot)
                folder = "/";
            else if (relative[first] == kTagHome)
                folder = plat::homeDirectory();
            ++first;
        }
        // Virtual items alone, as from parsing "/", have no case to correct.
        if (first == relative.size())
            return true;
        if (folder.empty())
            return false;
        for (std::size_t i = first; i < relative.size(); ++i) {
            // Each level is corrected before the next one is opened, since a folder in the wrong
            // case could not be read.
            if (!findExisting(folder, relative[i]))
                return false;
            folder = joinPath(folder, relative[i]);
        }
        return true;
    }

    // The items of a name relative to this folder; on the desktop and in
    // "Arbeitsplatz" also an absolute path, which goes through "/".
    bool parseName(const std::string& name, Items& relative) const
    {
        relative.clear();
        std::string rest = name;
        // An absolute path is given the virtual items that lead to the root: "/etc" becomes
        // {computer, root, "etc"} on the desktop and {root, "etc"} in the computer. Other folders
        // have no way up to the root and refuse it.
        if (!name.empty() && name[0] == '/') {
            if (m_loc.kind == Location::Desktop)
                relative.push_back(kTagComputer);
            else if (m_loc.kind != Location::Computer)
                return false;
            relative.push_back(kTagRoot);
            rest = name.substr(1);
        } else if (m_loc.kind == Location::Computer || name.empty()) {
            return false;
        }
        std::size_t at = 0;
        // Splits at slashes and drops empty and "." parts, so "a//./b/" gives "a" and "b". After
        // the last part at lies one past the end, which stops the loop.
        while (at <= rest.size()) {
            std::size_t slash = rest.find('/', at);
            if (slash == std::string::npos)
                slash = rest.size();
            const std::string part = rest.substr(at, slash - at);
            at = slash + 1;
            if (part.empty() || part == ".")
                continue;
            // ".." is refused and not resolved, because each item must be a child of the one
            // before it.
            if (part == ".." || part.find('\0') != std::string::npos)
                return false;
            relative.push_back(part);
        }
        // A name such as "./" leaves no item and fails, while "/" succeeds through its virtual
        // items.
        return !relative.empty();
    }

    // Appends the matching entries to names; false when the folder cannot be opened.
    static bool listFolder(const std::string& path, DWORD flags, std::vector<std::string>& names)
    {
        DIR* dir = ::opendir(path.c_str());
        if (!dir)
            return false;
        // Remembers where the new names begin, so that sorting leaves earlier entries in place.
        const std::size_t first = names.size();
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            if (name[0] == '.' && !(flags & SHCONTF_INCLUDEHIDDEN))
                continue;
            // Links are followed: a link to a folder is listed with the folders, a dangling link
            // with the other items.
            const bool folder = isFolder(joinPath(path, name));
            if (folder ? (flags & SHCONTF_FOLDERS) : (flags & SHCONTF_NONFOLDERS))
                names.push_back(name);
        }
        ::closedir(dir);
        // Gives a stable order by bytes, in which "Z" comes before "a".
        std::sort(names.begin() + static_cast<std::ptrdiff_t>(first), names.end());
        return true;
    }

    // m_absolute has to be declared before m_loc: members are initialised in this order, and m_loc
    // is resolved from m_absolute.
    Items m_absolute;
    Location m_loc;
};

// Decodes the sequence at a position and returns its length in bytes, or 0 when it is not valid
// UTF-8. After 0 the code may hold a partial value, so callers must look at the length first.
int utf8Sequence(const std::string& text, std::size_t at, uint32_t& code)
{
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    int length = 0;
    uint32_t min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid; the test also keeps the loop below
    // inside the string.
    if (at + static_cast<std::size_t>(length) > text.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        const uint8_t next = byte(at + static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms: C0 AF decodes to 0x2F, which is below 0x80 and belongs
    // in one byte. Surrogates and values past the end of Unicode are refused too.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// Expects a code point up to 0x10FFFF that is no surrogate, which utf16ToUtf8 sees to. 0xFC takes
// the two-byte form: 0xC0 | 3 and 0x80 | 0x3C give C3 BC.
void appendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

namespace plat {

std::u16string utf8ToUtf16(const std::string& text)
{
    std::u16string out;
    std::size_t at = 0;
    while (at < text.size()) {
        uint32_t code = 0;
        const int length = utf8Sequence(text, at, code);
        // An invalid byte becomes one replacement character and only that byte is skipped, so a
        // valid character right after it is still read.
        if (length == 0) {
            code = 0xFFFD;
            at += 1;
        } else {
            at += static_cast<std::size_t>(length);
        }
        if (code >= 0x10000) {
            // Splits the 20 bits left after the subtraction into two halves: 0x1F600 becomes
            // 0xF600, then 0xD83D and 0xDE00.
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

std::string utf16ToUtf8(const std::u16string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        uint32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // The reverse of the split in utf8ToUtf16: 0xD83D and 0xDE00 give 0x10000 + 0xF400 +
            // 0x200 = 0x1F600. The second unit is consumed here, hence the extra step.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // Half a pair has no UTF-8 form and becomes the replacement character.
            code = 0xFFFD;
        }
        appendUtf8(out, code);
    }
    return out;
}

std::string homeDirectory()
{
    return envOr("HOME");
}

// Takes XDG_DESKTOP_DIR when it names a folder, then "Desktop" in the home directory, then the
// home directory itself, which is returned without checking that it exists. Empty only without a
// home. The environment is read at each call, so a change affects lists resolved afterwards.
std::string desktopDirectory()
{
    const std::string fromEnv = envOr("XDG_DESKTOP_DIR");
    if (isFolder(fromEnv))
        return fromEnv;
    const std::string home = homeDirectory();
    if (home.empty())
        return "";
    const std::string desktop = joinPath(home, "Desktop");
    return isFolder(desktop) ? desktop : home;
}

// Reads the list as counted from the desktop. The computer has no path and gives false; path is
// empty whenever the answer is false.
bool pathFromPidl(LPCITEMIDLIST pidl, std::string& path)
{
    path.clear();
    Items items;
    if (!shell::readItems(pidl, items))
        return false;
    const Location loc = shell::resolve(items);
    if (loc.kind != Location::FileSystem && loc.kind != Location::Desktop)
        return false;
    path = loc.path;
    return !path.empty();
}

// Builds the list through the computer and root items, even for a path inside the desktop
// directory. Relative paths give null, and "/" gives just the two virtual items.
LPITEMIDLIST pidlFromPath(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return nullptr;
    std::string absolute;
    if (!makeAbsolutePath(path, absolute))
        return nullptr;
    Items items{kTagComputer, kTagRoot};
    std::size_t at = 1;
    while (at < absolute.size()) {
        std::size_t slash = absolute.find('/', at);
        if (slash == std::string::npos)
            slash = absolute.size();
        if (slash > at)
            items.push_back(absolute.substr(at, slash - at));
        at = slash + 1;
    }
    // Starts behind the two virtual items, which validName would refuse.
    for (std::size_t i = 2; i < items.size(); ++i)
        if (!shell::validName(items[i]))
            return nullptr;
    return shell::makePidl(items);
}

}  // namespace plat

HRESULT SHGetMalloc(IMalloc** malloc)
{
    if (!malloc)
        return E_POINTER;
    *malloc = &g_malloc;
    return S_OK;
}

// Each call makes a new folder object with one reference, which the caller releases.
HRESULT SHGetDesktopFolder(IShellFolder** folder)
{
    if (!folder)
        return E_POINTER;
    *folder = new ShellFolder(Items{});
    return S_OK;
}

// The buffer must have room for MAX_PATH bytes. A path that does not fit with its NUL is not cut:
// the answer is FALSE and the buffer holds an empty string.
BOOL SHGetPathFromIDList(LPCITEMIDLIST pidl, char* path)
{
    if (!path)
        return FALSE;
    path[0] = '\0';
    std::string text;
    if (!plat::pathFromPidl(pidl, text) || text.size() >= MAX_PATH)
        return FALSE;
    std::memcpy(path, text.c_str(), text.size() + 1);
    return TRUE;
}

// CSIDL_DESKTOP gives the empty list, the top of the tree, while CSIDL_DESKTOPDIRECTORY gives the
// list of the directory behind it, reached through "/". The two differ as lists although both lead
// to the same path.
HRESULT SHGetSpecialFolderLocation(HWND, int folder, LPITEMIDLIST* pidl)
{
    if (!pidl)
        return E_POINTER;
    *pidl = nullptr;
    switch (folder) {
    case CSIDL_DESKTOP:
        *pidl = plat::shell::makePidl({});
        break;
    case CSIDL_DRIVES:
        *pidl = plat::shell::makePidl({kTagComputer});
        break;
    case CSIDL_DESKTOPDIRECTORY: {
        const std::string path = plat::desktopDirectory();
        if (path.empty())
            return kNotFound;
        *pidl = plat::pidlFromPath(path);
        break;
    }
    default:
        return E_INVALIDARG;
    }
    return *pidl ? S_OK : E_OUTOFMEMORY;
}

BOOL SHGetSpecialFolderPathA(HWND, char* path, int folder, BOOL create)
{
    if (!path)
        return FALSE;
    path[0] = '\0';
    if (folder != CSIDL_DESKTOP && folder != CSIDL_DESKTOPDIRECTORY)
        return FALSE;
    std::string text = plat::desktopDirectory();
    // The mkdir result is not looked at, because the folder test below decides. Only the last
    // level is created, open to its owner alone.
    if (create && !text.empty() && !isFolder(text))
        ::mkdir(text.c_str(), 0700);
    if (text.empty() || text.size() >= MAX_PATH || !isFolder(text))
        return FALSE;
    std::memcpy(path, text.c_str(), text.size() + 1);
    return TRUE;
}

// Bytes of the whole list with its terminator: 2 for an empty list, 7 for the single item "ab", 0
// for null. Unlike readItems it checks neither form nor length, so the list must be properly
// terminated.
UINT ILGetSize(LPCITEMIDLIST pidl)
{
    if (!pidl)
        return 0;
    const auto* bytes = reinterpret_cast<const BYTE*>(pidl);
    std::size_t at = 0;
    for (;;) {
        USHORT cb = 0;
        std::memcpy(&cb, bytes + at, sizeof cb);
        if (cb == 0)
            return static_cast<UINT>(at + 2);
        at += cb;
    }
}

// 0 for null as well as at the terminator, so a loop over the items can end on it.
USHORT ILItemBytes(LPCITEMIDLIST pidl)
{
    USHORT cb = 0;
    if (pidl)
        std::memcpy(&cb, pidl, sizeof cb);
    return cb;
}

// From the last item this steps to the terminator, which is not null; null comes only from null or
// from the terminator itself. A loop therefore has to test the item's size.
LPCITEMIDLIST ILNext(LPCITEMIDLIST pidl)
{
    if (!pidl)
        return nullptr;
    // Items lie at any byte offset: the size is read bytewise.
    USHORT cb = 0;
    std::memcpy(&cb, pidl, sizeof cb);
    if (cb == 0)
        return nullptr;
    const auto* next = reinterpret_cast<const BYTE*>(pidl) + cb;
    return reinterpret_cast<LPCITEMIDLIST>(next);
}

LPITEMIDLIST ILClone(LPCITEMIDLIST pidl)
{
    if (!pidl)
        return nullptr;
    const UINT size = ILGetSize(pidl);
    void* copy = CoTaskMemAlloc(size);
    if (copy)
        std::memcpy(copy, pidl, size);
    return static_cast<LPITEMIDLIST>(copy);
}

// Joins two lists into a new one; a null side counts as empty, but two nulls give null. "a" (6
// bytes) and "bc" (7 bytes) make 4 + 7 = 11 bytes.
LPITEMIDLIST ILCombine(LPCITEMIDLIST first, LPCITEMIDLIST second)
{
    if (!first && !second)
        return nullptr;
    // The first list goes in without its terminator, which would otherwise end the joined list
    // before the second part.
    const UINT a = first ? ILGetSize(first) - 2 : 0;
    const UINT b = second ? ILGetSize(second) : 2;
    auto* bytes = static_cast<BYTE*>(CoTaskMemAlloc(a + b));
    if (!bytes)
        return nullptr;
    if (first)
        std::memcpy(bytes, first, a);
    if (second)
        std::memcpy(bytes + a, second, b);
    else
        bytes[a] = bytes[a + 1] = 0;
    return reinterpret_cast<LPITEMIDLIST>(bytes);
}

void ILFree(LPITEMIDLIST pidl)
{
    CoTaskMemFree(pidl);
}

// Compares bytes, not places: a file listed from the desktop and the same file listed through "/"
// have unequal lists. Two nulls are equal.
BOOL ILIsEqual(LPCITEMIDLIST a, LPCITEMIDLIST b)
{
    if (!a || !b)
        return a == b;
    const UINT size = ILGetSize(a);
    return size == ILGetSize(b) && std::memcmp(a, b, size) == 0;
}

// Turns any of the three forms of GetDisplayNameOf into UTF-8. A text that is too long is cut to
// the buffer and still answers S_OK.
HRESULT StrRetToBufA(STRRET* name, LPCITEMIDLIST pidl, char* buffer, UINT size)
{
    if (!name || !buffer || size == 0)
        return E_INVALIDARG;
    std::string text;
    switch (name->uType) {
    case STRRET_WSTR:
        if (!name->pOleStr)
            return E_INVALIDARG;
        text = plat::utf16ToUtf8(name->pOleStr);
        // The wide string is used up here. The pointer is cleared so it cannot be freed twice, and
        // a second call with the same record answers E_INVALIDARG.
        CoTaskMemFree(name->pOleStr);
        name->pOleStr = nullptr;
        break;
    case STRRET_OFFSET: {
        // The offset form needs the list the name was asked for. Both the offset and the length of
        // the text are held inside its first item.
        if (!pidl || name->uOffset >= pidl->mkid.cb)
            return E_INVALIDARG;
        const auto* item = reinterpret_cast<const char*>(pidl);
        text.assign(item + name->uOffset, strnlen(item + name->uOffset, pidl->mkid.cb - name->uOffset));
        break;
    }
    case STRRET_CSTR:
        text.assign(name->cStr, strnlen(name->cStr, MAX_PATH));
        break;
    default:
        return E_INVALIDARG;
    }
    // One byte is kept for the NUL. For the bytes 61 C3 BC and a buffer of 3, the length starts at
    // 2; the next byte, BC, continues a character, so the cut moves back to 1 and leaves "a".
    std::size_t length = std::min<std::size_t>(text.size(), size - 1);
    // Cut before a continuation byte so no half character is left.
    while (length > 0 && length < text.size() && (static_cast<uint8_t>(text[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return S_OK;
}
