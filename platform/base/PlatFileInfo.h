#pragma once
// What the archive writer needs of the file system beside PlatFile.h: a file's
// status and time, lexical absolute paths, and the temporary file beside a
// target that is renamed over it (renameFile) once complete.

#include <cstddef>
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
// The path a save replaces: a symbolic link is followed, also one whose
// target does not exist yet (the save then creates the target and the link
// stays), through at most 40 links; any other path as it is.
std::string saveTargetOf(const std::string& path);

// The one way to save a file whole: the bytes go to a new file beside the
// save target (createTempFileBeside), are flushed to the disk and renamed over
// the target. On failure the temporary file is removed, the old file stays as
// it was, and error (when given) holds the errno of the step that failed
// (ELOOP for a loop of links).
bool replaceFileContent(const std::string& path, const void* data, std::size_t size, int* error = nullptr);

// Copies the whole content of one file over another (existing) file.
bool copyFileContent(const std::string& from, const std::string& to);

}  // namespace plat
