/*
 * Lists the entries of one folder that match a pattern, and converts between Unix times and file
 * times. FindFirstFileA splits the path, opens the folder, takes the first match and files the
 * open search under a new handle; FindNextFileA goes on from where the stream stands. Both use
 * next to filter names and fill to build the record. The table of open searches is shared under
 * one mutex, and each entry owns its directory stream until FindClose.
 */
#include "PlatFindFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifference = 11644473600LL;

struct Search {
    DIR* dir = nullptr;
    std::string folder;
    std::string pattern;
};

std::mutex& searchesLock()
{
    // Allocated once and never deleted, so the lock and the table below can still be used while
    // static objects are destroyed at exit.
    static std::mutex* m = new std::mutex;
    return *m;
}

std::map<HANDLE, Search>& searches()
{
    static auto* s = new std::map<HANDLE, Search>;
    return *s;
}

bool fill(const std::string& folder, const char* name, WIN32_FIND_DATAA& data)
{
    // The name must leave room for its closing NUL. data is written only after this check and stat
    // have passed, so a skipped entry leaves it unchanged.
    const std::size_t length = std::strlen(name);
    if (length >= sizeof data.cFileName)
        return false;
    const std::string path = folder + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    std::memset(&data, 0, sizeof data);
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(st.st_mode & S_IWUSR))
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    data.dwFileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    data.ftLastWriteTime = plat::fileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    data.ftLastAccessTime = plat::fileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    data.ftCreationTime = plat::fileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
#ifdef STATX_BTIME
    struct statx sx;
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        data.ftCreationTime = plat::fileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
#endif
    const uint64_t size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
    data.nFileSizeHigh = DWORD(size >> 32);
    data.nFileSizeLow = DWORD(size);
    std::memcpy(data.cFileName, name, length + 1);
    return true;
}

bool next(Search& search, WIN32_FIND_DATAA& data)
{
    while (dirent* entry = readdir(search.dir)) {
        const char* name = entry->d_name;
        // A pattern such as * or .* would match these two as well, so they pass only when the
        // pattern is exactly that name.
        const bool dots = std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
        if (dots && search.pattern != name)
            continue;
        if (fnmatch(search.pattern.c_str(), name, 0) != 0)
            continue;
        // An entry that fill refuses, such as a link whose target is gone, is passed over and the
        // scan goes on.
        if (fill(search.folder, name, data))
            return true;
    }
    return false;
}

}  // namespace

namespace plat {

FILETIME fileTimeFromUnix(int64_t seconds, int64_t nanoseconds)
{
    const uint64_t ticks = uint64_t((seconds + kEpochDifference) * 10000000LL + nanoseconds / 100);
    return FILETIME{DWORD(ticks), DWORD(ticks >> 32)};
}

void unixFromFileTime(const FILETIME& time, int64_t& seconds, int64_t& nanoseconds)
{
    const int64_t ticks = int64_t(uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime);
    int64_t whole = ticks / 10000000LL;
    int64_t rest = ticks % 10000000LL;
    // Division rounds toward zero, so ticks before 1601 need a step down: -1 tick gives whole 0
    // and rest -1, which become -1 and 9999999.
    if (rest < 0) {
        rest += 10000000LL;
        --whole;
    }
    seconds = whole - kEpochDifference;
    nanoseconds = rest * 100;
}

}  // namespace plat

HANDLE FindFirstFileA(const char* path, WIN32_FIND_DATAA* data)
{
    if (!path || !data || !*path)
        return INVALID_HANDLE_VALUE;
    const std::string whole = path;
    const std::size_t slash = whole.rfind('/');
    Search search;
    search.folder = slash == std::string::npos ? std::string() : whole.substr(0, slash + 1);
    search.pattern = slash == std::string::npos ? whole : whole.substr(slash + 1);
    if (search.pattern.empty())
        return INVALID_HANDLE_VALUE;
    search.dir = opendir(search.folder.empty() ? "." : search.folder.c_str());
    if (!search.dir)
        return INVALID_HANDLE_VALUE;
    if (!next(search, *data)) {
        closedir(search.dir);
        return INVALID_HANDLE_VALUE;
    }
    std::lock_guard<std::mutex> lock(searchesLock());
    static HANDLE counter = 0x46000000u;
    HANDLE handle;
    do
        handle = ++counter;
    while (handle == INVALID_HANDLE_VALUE || handle == 0 || searches().count(handle));
    // The copy hands the stream to the table; Search has no destructor, so the local one does not
    // close it.
    searches()[handle] = search;
    return handle;
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data)
{
    if (!data)
        return FALSE;
    // Held through the read so that FindClose on another thread cannot close the stream in use.
    std::lock_guard<std::mutex> lock(searchesLock());
    const auto it = searches().find(find);
    if (it == searches().end())
        return FALSE;
    return next(it->second, *data) ? TRUE : FALSE;
}

BOOL FindClose(HANDLE find)
{
    std::lock_guard<std::mutex> lock(searchesLock());
    const auto it = searches().find(find);
    if (it == searches().end())
        return FALSE;
    closedir(it->second.dir);
    searches().erase(it);
    return TRUE;
}
