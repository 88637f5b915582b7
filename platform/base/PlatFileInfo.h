#pragma once
// What the archive writer needs of the file system beside PlatFile.h: a file's
// status and time, lexical absolute paths, and the temporary file beside a
// target that is renamed over it (renameFile) once complete.

#include <cstdint>
#include <string>

#include "PlatFile.h"

namespace plat {

// A point in time as calendar fields.
struct CalendarTime {
    int year = 0;
    int month = 0;  // 1..12
    int dayOfWeek = 0;  // 0 Sunday .. 6 Saturday
    int day = 0;  // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0;
};

struct FileStatus {
    bool isRegular = false;
    bool isDirectory = false;
    uint32_t mode = 0;  // the full st_mode: type and permission bits
    int64_t size = 0;
    int64_t modifiedSeconds = 0;  // since 1970-01-01 UTC
    int32_t modifiedNanoseconds = 0;
};

// false when nothing is at the path. Follows symbolic links.
bool fileStatus(const std::string& path, FileStatus& status);
// The status of an open file itself, not of whatever its path names now.
bool fileStatus(FileHandle file, FileStatus& status);

// The calendar fields of a time since 1970, in local time or in UTC.
bool calendarTime(int64_t seconds, int32_t nanoseconds, bool local, CalendarTime& out);

// Puts the current folder in front of a relative path and removes "." steps,
// ".." steps (lexically, like a full-path function: nothing needs to exist)
// and repeated slashes. A trailing slash stays. false when the current folder
// cannot be read or the path is empty.
bool makeAbsolutePath(const std::string& path, std::string& absolute);

// Creates a new empty file beside target (same folder, so a rename replaces
// the target atomically) and answers its path. Its permissions are those of
// an existing target, else those a newly created file gets.
bool createTempFileBeside(const std::string& target, std::string& tempPath);
// The file a symbolic link at path finally points to, so that a file
// replaced by rename stays reached through its link; path itself when it is
// no link or the link cannot be resolved.
std::string resolveLinkTarget(const std::string& path);
// Copies the whole content of one file over another (existing) file.
bool copyFileContent(const std::string& from, const std::string& to);

}  // namespace plat
