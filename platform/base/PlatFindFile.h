#pragma once
// Finding files by name as the Windows interfaces do: a search over one
// folder for a name that may hold the wildcards * and ?, one record per
// match with its attributes, times and size. Over opendir, fnmatch and
// stat.

#include <cstdint>

#include "PlatWinTypes.h"

using HANDLE = uint32_t;
constexpr HANDLE INVALID_HANDLE_VALUE = 0xFFFFFFFFu;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x0001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x0002;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x0010;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x0080;

// 100-nanosecond intervals since 1601-01-01 as two 32-bit halves.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[MAX_PATH];
    char cAlternateFileName[14];
};

// The first entry of the path's folder whose name matches the path's last
// part (wildcards * and ?; "." and ".." only when named), or
// INVALID_HANDLE_VALUE when none does. Attributes: directory; read-only
// when the owner may not write; hidden for a name beginning with "."
// (other than "." and ".."); normal when none of these. The last-write and
// last-access times from the file's modification and access times; the
// creation time from its birth time where the file system keeps one, else
// its status-change time. A name longer than the record holds is skipped.
HANDLE FindFirstFileA(const char* path, WIN32_FIND_DATAA* data);
// The next match; FALSE when there is none.
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE find);

namespace plat {

// Seconds and nanoseconds since 1970 as a FILETIME, and back (whole seconds
// and the rest in nanoseconds, seconds rounded down).
FILETIME fileTimeFromUnix(int64_t seconds, int64_t nanoseconds);
void unixFromFileTime(const FILETIME& time, int64_t& seconds, int64_t& nanoseconds);

}  // namespace plat
