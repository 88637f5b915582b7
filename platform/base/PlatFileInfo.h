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

// Whether a save may replace target: true for a path where nothing is yet,
// false (error set) for one that cannot be opened for writing (no rights, a
// folder) and for a file whose permissions let nobody write it, which also
// binds a user whom the system would let write anything.
bool saveTargetWritable(const std::string& target, int* error = nullptr);

// A new file for a save target that no one sees until it is complete: an
// unnamed file in the target's folder where the file system has them
// (O_TMPFILE), else a named temporary file beside it (createTempFileBeside).
// Writers open writePath() (for the unnamed file a /proc path of its
// descriptor). commit() flushes the content to the disk, gives it a
// temporary name and renames that over the target, then flushes the folder;
// until then a process that is killed or crashes leaves nothing behind the
// unnamed file. The destructor removes whatever was not committed. The new
// file takes the permissions of an existing target.
class SafeSave {
public:
    // Follows links (saveTargetOf); begun() answers whether a file could be made.
    explicit SafeSave(const std::string& path);
    ~SafeSave();
    SafeSave(const SafeSave&) = delete;
    SafeSave& operator=(const SafeSave&) = delete;

    bool begun() const { return !m_writePath.empty(); }
    const std::string& target() const { return m_target; }
    const std::string& writePath() const { return m_writePath; }
    // Whether the content stays unnamed until the commit.
    bool unnamed() const { return m_fd >= 0; }
    bool commit();
    void abandon();
    // The errno of the step that failed (0 when none did).
    int error() const { return m_error; }

private:
    bool fail(int cause);

    std::string m_target;
    std::string m_writePath;
    std::string m_namedTemp;  // the fallback's file, or the unnamed file's name while it is renamed
    int m_fd = -1;            // the unnamed file
    int m_error = 0;
    bool m_done = false;
};

// The one way to save a file whole: the bytes go to a new file for the
// save target (SafeSave), are flushed to the disk and renamed over the
// target. On failure the temporary file is removed, the old file stays as
// it was, and error (when given) holds the errno of the step that failed
// (ELOOP for a loop of links).
bool replaceFileContent(const std::string& path, const void* data, std::size_t size, int* error = nullptr);

// Copies the whole content of one file over another (existing) file.
bool copyFileContent(const std::string& from, const std::string& to);

}  // namespace plat
