#pragma once
// Files: open modes, handle I/O, status, deletion and renaming, the current
// folder.
//
// Sharing follows the desktop rules the program was written for: a file is
// opened with read sharing only, so any number of readers may hold it at once,
// but a writer holds it alone, and nobody deletes a file that is open. Linux
// has no such rule, so the layer keeps it with advisory locks (flock) taken by
// every open and by deleteFile: a reader holds a shared lock, a writer an
// exclusive one, and a conflicting open or deletion fails at once instead of
// waiting. The locks bind only code that goes through this layer.

#include <cstdint>
#include <string>

namespace plat {

using FileHandle = int;
constexpr FileHandle kInvalidFile = -1;

enum class FileCreation {
    OpenExisting,  // fails when the file is missing
    CreateNew,     // fails when the name exists
    OpenOrCreate,  // opens the file, creating it when missing
};

// ReadAlone reads, but holds the file alone like a writer: it fails while any
// other open holds the file, and keeps every later open out (a source the
// caller must see unchanged while it reads it).
enum class FileAccess { Read, ReadAlone, Write, ReadWrite };

enum class SeekOrigin { Begin, Current, End };

// Why an open failed.
enum class FileError {
    None,
    NotFound,  // the file or a folder of its path is missing
    Exists,    // CreateNew on a name that is taken (also by a symlink)
    InUse,     // a conflicting open holds its lock
    Denied,    // no rights, or the path names a folder
    Other,
};

FileHandle openFile(const std::string& path, FileCreation creation, FileAccess access,
                    FileError* error = nullptr);

// Creates a new file for reading and writing that only this user may open
// (mode 0600), refusing any existing name, a symlink included, and holds it
// alone. After taking the lock it checks that the path still names the file it
// created (a deleter may have removed the name in between and another creator
// taken it); if not it closes the file and answers InUse, so the caller draws
// another name.
FileHandle createPrivateFile(const std::string& path, FileError* error = nullptr);

// Releases the lock and closes; false when the system refuses.
bool closeFile(FileHandle file);

// Read and write go on after short transfers and interruptions until n bytes
// moved, the end of the file was reached or the system failed. They return the
// count moved, or -1 when the system failed before any byte moved.
int64_t readFile(FileHandle file, void* buffer, int64_t n);
int64_t writeFile(FileHandle file, const void* buffer, int64_t n);

// Deliberate write failure, so that a save can be made to fail part-way (a
// full disk cannot be had on demand, and a read-only folder binds nobody who
// runs as root): after `allowedBytes` more bytes have gone through writeFile,
// every further write fails; the write that crosses the budget moves only its
// allowed part, as a filling disk does. -1 switches it off, which is the
// default. Shared by all threads.
void setWriteFailure(int64_t allowedBytes);

// The errno of the first write, flush or close that failed on this thread
// since the last clearWriteError (0 when none did): what a save that went
// through several layers tells the user.
int lastWriteError();
void clearWriteError();

// Sets a write budget for the lifetime of the object, then switches failure off.
class ScopedWriteFailure {
public:
    explicit ScopedWriteFailure(int64_t allowedBytes = 0) { setWriteFailure(allowedBytes); }
    ~ScopedWriteFailure() { setWriteFailure(-1); }
    ScopedWriteFailure(const ScopedWriteFailure&) = delete;
    ScopedWriteFailure& operator=(const ScopedWriteFailure&) = delete;
};

// The new absolute position, or -1 when the system refuses (a negative
// target); positions beyond the end are allowed.
int64_t seekFile(FileHandle file, int64_t offset, SeekOrigin origin);
// The size of an open file, or -1.
int64_t fileSize(FileHandle file);
// Sets the end of the file at size; the position does not move.
bool truncateFile(FileHandle file, int64_t size);
// Writes the file's data through to the disk.
bool flushFile(FileHandle file);

// Deletes path while file is still open and locked, but only when path still
// names this very file; true when the name was removed. The file stays open.
bool deleteOpenFile(FileHandle file, const std::string& path);

enum class PathKind { None, File, Directory };
// What the path names, following symlinks.
PathKind pathKind(const std::string& path);

// Deletes a file (not a folder); false when it is missing, a folder, open
// through this layer in any process, or the system refuses.
bool deleteFile(const std::string& path);
// Renames or moves a file, replacing an existing target.
bool renameFile(const std::string& from, const std::string& to);
// Makes one new folder (its parent must exist). Fails with Exists when the
// name is taken by anything, a symlink included, so that a caller drawing
// free names never takes over a folder another program just made.
bool createDirectory(const std::string& path, FileError* error = nullptr);

// The current folder without a trailing '/' (except the root "/"), or "" when
// the system call fails.
std::string currentDir();
bool setCurrentDir(const std::string& path);

}  // namespace plat
