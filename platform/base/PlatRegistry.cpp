/*
 * Implements registry calls on top of ini files, one file per hive. A call first turns its handle
 * into a hive and a path, then picks that hive's file, then reads or changes it through the
 * profile functions. The only state kept in memory is the table of open handles, which opening and
 * creating fill and closing empties. Its mutex is held just for the table access, not during file
 * work. A handle therefore says nothing about whether its key still exists, and the file is asked
 * again on each use.
 */
#include "PlatRegistry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "PlatDir.h"
#include "PlatProfile.h"

namespace plat {
namespace {

struct OpenKey {
    HKEY hive = 0;
    std::string path;  // below the hive, parts joined by '\', "" for the hive itself
};

// Allocated once and not freed, like the table below, so registry calls made from static
// destructors at exit still find both intact.
std::mutex& keyMutex()
{
    static auto* m = new std::mutex;
    return *m;
}

std::map<HKEY, OpenKey>& openKeys()
{
    static auto* m = new std::map<HKEY, OpenKey>;
    return *m;
}

// The caller must hold keyMutex. Counting starts at 1 because 0 is what a failed open or create
// leaves in *result.
HKEY& nextHandle()
{
    static HKEY next = 1;
    return next;
}

bool isHive(HKEY key) { return key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT; }

// Copies the entry out, so the caller can go on without the lock even if another thread closes the
// handle meanwhile. The two hives are recognised by value and need no entry in the table.
bool resolve(HKEY key, OpenKey& out)
{
    if (isHive(key)) {
        out = OpenKey{key, std::string()};
        return true;
    }
    std::lock_guard<std::mutex> lock(keyMutex());
    auto it = openKeys().find(key);
    if (it == openKeys().end())
        return false;
    out = it->second;
    return true;
}

HKEY addHandle(const OpenKey& k)
{
    std::lock_guard<std::mutex> lock(keyMutex());
    HKEY h = nextHandle()++;
    // Wraps before reaching 0x80000000, so an issued handle can't be mistaken for one of the
    // predefined hives.
    if (nextHandle() >= HKEY_CLASSES_ROOT)
        nextHandle() = 1;
    openKeys()[h] = k;
    return h;
}

// Empty when there is no Windows folder; callers must test for that before using the name.
std::string hiveFile(HKEY hive)
{
    std::string folder = windowsDir();
    if (folder.empty())
        return std::string();
    return folder + (hive == HKEY_CLASSES_ROOT ? "/registry-classes.ini" : "/registry-user.ini");
}

// The parts of a sub-key path: separated by '\', empty parts dropped.
// False for a part a section name cannot carry.
bool splitPath(const char* subKey, std::vector<std::string>& parts)
{
    parts.clear();
    if (!subKey)
        return true;
    std::string part;
    for (const char* p = subKey;; ++p) {
        // The terminating zero is handled like a separator, so the last part is stored too.
        // "A\\B\" with its doubled and trailing separators gives just A and B.
        if (*p == '\\' || *p == 0) {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
            if (*p == 0)
                break;
            continue;
        }
        // Each path becomes a section header line in brackets, which a bracket or line break
        // inside the name would corrupt.
        if (*p == '\r' || *p == '\n' || *p == '[' || *p == ']')
            return false;
        part += *p;
    }
    return true;
}

// A count below parts.size() gives an ancestor: base "A" with parts B and C and count 1 yields
// "A\B".
std::string joinPath(const std::string& base, const std::vector<std::string>& parts, std::size_t count)
{
    std::string path = base;
    for (std::size_t i = 0; i < count; ++i) {
        if (!path.empty())
            path += '\\';
        path += parts[i];
    }
    return path;
}

// The hive itself has the empty path and counts as existing even before its file has been made.
bool keyExists(const std::string& file, const std::string& path)
{
    return path.empty() || profileHasSection(file, path);
}

// The line key of a value name: "@" stands for the default value.
std::string valueKey(const char* valueName)
{
    return (!valueName || !*valueName) ? std::string("@") : std::string(valueName);
}

// Fails only for a "dword:" text with bad digits; a text without a known prefix is taken whole as
// a string.
bool parseValue(const std::string& text, DWORD& type, std::string& data)
{
    if (text.compare(0, 3, "sz:") == 0) {
        type = REG_SZ;
        data = text.substr(3);
        return true;
    }
    if (text.compare(0, 6, "dword:") == 0) {
        std::string hex = text.substr(6);
        // Checked before std::stoul, which would throw on no digits and accept signs or a "0x"
        // prefix. At most eight digits also keeps the number within 32 bits.
        if (hex.empty() || hex.size() > 8 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        uint32_t v = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
        type = REG_DWORD;
        data.assign(4, '\0');
        // The data is handed out in the machine's byte order, so "dword:0000002A" becomes the four
        // bytes of the integer 42.
        std::memcpy(&data[0], &v, 4);
        return true;
    }
    type = REG_SZ;
    data = text;
    return true;
}

}  // namespace
}  // namespace plat

using namespace plat;

LSTATUS RegOpenKeyExA(HKEY key, const char* subKey, DWORD, REGSAM, HKEY* result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = 0;
    OpenKey base;
    if (!resolve(key, base))
        return ERROR_INVALID_HANDLE;
    std::vector<std::string> parts;
    // A path that no section name can carry can't exist either, hence "not found" here, where
    // creating reports a bad parameter.
    if (!splitPath(subKey, parts))
        return ERROR_FILE_NOT_FOUND;
    std::string file = hiveFile(base.hive);
    if (file.empty())
        return ERROR_FILE_NOT_FOUND;
    OpenKey k{base.hive, joinPath(base.path, parts, parts.size())};
    if (!keyExists(file, k.path))
        return ERROR_FILE_NOT_FOUND;
    *result = addHandle(k);
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExA(HKEY key, const char* subKey, DWORD, char*, DWORD, REGSAM, void*, HKEY* result,
                        DWORD* disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = 0;
    OpenKey base;
    if (!resolve(key, base))
        return ERROR_INVALID_HANDLE;
    std::vector<std::string> parts;
    if (!splitPath(subKey, parts))
        return ERROR_INVALID_PARAMETER;
    std::string file = hiveFile(base.hive);
    if (file.empty())
        return ERROR_ACCESS_DENIED;
    OpenKey k{base.hive, joinPath(base.path, parts, parts.size())};
    // Remembered before anything is added, since it decides the disposition afterwards. For a new
    // "A\B" the loop adds "A" and then "A\B"; parents already there pass, because
    // profileAddSection succeeds for them.
    bool existed = keyExists(file, k.path);
    if (!existed) {
        // The keys on the way are made first, so a path never exists without its parents.
        for (std::size_t n = 1; n <= parts.size(); ++n)
            if (!profileAddSection(file, joinPath(base.path, parts, n)))
                return ERROR_ACCESS_DENIED;
    }
    if (disposition)
        *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = addHandle(k);
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExA(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    OpenKey k;
    if (!resolve(key, k))
        return ERROR_INVALID_HANDLE;
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    std::string file = hiveFile(k.hive);
    std::string text;
    // A hive itself holds no values, so an empty path is answered as not found without reading the
    // file.
    if (file.empty() || k.path.empty() || !profileRead(file, k.path, valueKey(valueName), text))
        return ERROR_FILE_NOT_FOUND;
    DWORD valueType = REG_NONE;
    std::string bytes;
    if (!parseValue(text, valueType, bytes))
        return ERROR_FILE_NOT_FOUND;
    // The zero is added before the size is taken: "sz:abc" needs 4 bytes.
    if (valueType == REG_SZ)
        bytes.push_back('\0');
    if (type)
        *type = valueType;
    const DWORD needed = static_cast<DWORD>(bytes.size());
    if (!size)
        return ERROR_SUCCESS;
    // The same variable brings the buffer size in and takes the needed size out, so the old number
    // is saved first. Writing it back before the checks below lets a caller with no buffer or a
    // small one learn what to allocate.
    const DWORD room = *size;
    *size = needed;
    if (!data)
        return ERROR_SUCCESS;
    if (room < needed)
        return ERROR_MORE_DATA;
    std::memcpy(data, bytes.data(), needed);
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    OpenKey k;
    if (!resolve(key, k))
        return ERROR_INVALID_HANDLE;
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    std::string text;
    if (type == REG_SZ) {
        std::size_t n = 0;
        while (n < size && data[n])
            ++n;
        // The quotes keep blanks at the ends of the text, which reading would otherwise trim.
        // Reading drops just this outer pair, so quotes within the text survive.
        text = "\"sz:" + std::string(reinterpret_cast<const char*>(data), n) + "\"";
    } else if (type == REG_DWORD) {
        if (size < 4)
            return ERROR_INVALID_PARAMETER;
        uint32_t v = 0;
        // Copied bytewise because the caller's buffer need not be aligned for a 32-bit integer.
        std::memcpy(&v, data, 4);
        char hex[16];
        std::snprintf(hex, sizeof hex, "dword:%08X", v);
        text = hex;
    } else {
        return ERROR_INVALID_PARAMETER;
    }
    std::string file = hiveFile(k.hive);
    if (file.empty() || k.path.empty())
        return ERROR_ACCESS_DENIED;
    // Needed because profileWrite creates a missing section and would so bring a deleted key back.
    if (!keyExists(file, k.path))
        return ERROR_FILE_NOT_FOUND;  // deleted since it was opened
    std::string name = valueKey(valueName);
    // A name with blanks at its ends would come back trimmed, so it is refused
    // with the names profile lines cannot carry.
    if (name.front() == ' ' || name.back() == ' ' || name.front() == '\t' || name.back() == '\t')
        return ERROR_INVALID_PARAMETER;
    if (!profileWrite(file, k.path, name, text))
        return errno == EINVAL ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueA(HKEY key, const char* valueName)
{
    OpenKey k;
    if (!resolve(key, k))
        return ERROR_INVALID_HANDLE;
    // The value is read first because profileDeleteKey also succeeds when nothing was there, while
    // this call must report a missing value.
    std::string file = hiveFile(k.hive);
    std::string text;
    if (file.empty() || k.path.empty() || !profileRead(file, k.path, valueKey(valueName), text))
        return ERROR_FILE_NOT_FOUND;
    return profileDeleteKey(file, k.path, valueKey(valueName)) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LSTATUS RegCloseKey(HKEY key)
{
    // The hives are not in the table, so closing them succeeds without effect. For other handles
    // erase returns 0 when the handle is unknown or already closed.
    if (isHive(key))
        return ERROR_SUCCESS;
    std::lock_guard<std::mutex> lock(keyMutex());
    return openKeys().erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
