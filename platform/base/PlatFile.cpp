#include "PlatFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {
namespace {

// One call of read or write moves at most this much, whatever the system allows.
constexpr int64_t kMaxChunk = int64_t(1) << 30;

FileError errorFromErrno(int e)
{
    switch (e) {
    case ENOENT:
    case ENOTDIR:
        return FileError::NotFound;
    case EEXIST:
    case ELOOP:  // O_NOFOLLOW met a symlink: the name is taken
        return FileError::Exists;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return FileError::Denied;
    case EWOULDBLOCK:
        return FileError::InUse;
    default:
        return FileError::Other;
    }
}

void report(FileError* error, FileError value)
{
    if (error)
        *error = value;
}

int openRetrying(const char* path, int flags, mode_t mode)
{
    int fd;
    do
        fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// flock without waiting; EINTR cannot happen with LOCK_NB but is cheap to respect.
int lockNow(int fd, int how)
{
    int r;
    do
        r = ::flock(fd, how | LOCK_NB);
    while (r < 0 && errno == EINTR);
    return r;
}

// Calls move(pointer, count) until n bytes moved, it moves none (the end of the
// file) or fails; the count moved, or -1 when it failed before any byte.
template <typename Byte, typename Move>
int64_t transferAll(Byte* p, int64_t n, Move move)
{
    int64_t total = 0;
    while (total < n) {
        const int64_t want = n - total < kMaxChunk ? n - total : kMaxChunk;
        const ssize_t r = move(p + total, static_cast<size_t>(want));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return total ? total : -1;
        }
        if (r == 0)
            break;
        total += r;
    }
    return total;
}

// Bytes writeFile may still move before it fails; negative means never fail.
std::atomic<int64_t> g_writeBudget{-1};

thread_local int t_writeError = 0;

// Keeps the first failure's errno for lastWriteError; answers ok.
bool noteWrite(bool ok)
{
    if (!ok && t_writeError == 0)
        t_writeError = errno ? errno : EIO;
    return ok;
}

// Takes up to n bytes from the write budget: how many of n may be written.
int64_t takeWriteBudget(int64_t n)
{
    int64_t left = g_writeBudget.load();
    for (;;) {
        if (left < 0)
            return n;
        const int64_t take = n < left ? n : left;
        if (g_writeBudget.compare_exchange_weak(left, left - take))
            return take;
    }
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when path (not followed) names the file that fd has open.
bool pathNamesFile(int fd, const std::string& path)
{
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && sameFile(open, named);
}

}  // namespace

FileHandle openFile(const std::string& path, FileCreation creation, FileAccess access, FileError* error)
{
    int flags = O_CLOEXEC | O_NONBLOCK;  // O_NONBLOCK: a fifo must not hang the open
    switch (access) {
    case FileAccess::Read:
    case FileAccess::ReadAlone:
        flags |= O_RDONLY;
        break;
    case FileAccess::Write:
        flags |= O_WRONLY;
        break;
    case FileAccess::ReadWrite:
        flags |= O_RDWR;
        break;
    }
    if (creation == FileCreation::CreateNew)
        flags |= O_CREAT | O_EXCL;
    else if (creation == FileCreation::OpenOrCreate)
        flags |= O_CREAT;

    int fd = openRetrying(path.c_str(), flags, 0666);
    if (fd < 0) {
        report(error, errorFromErrno(errno));
        return kInvalidFile;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // A folder opens for reading on Linux but is no file to stream.
        ::close(fd);
        report(error, FileError::Denied);
        return kInvalidFile;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (lockNow(fd, access == FileAccess::Read ? LOCK_SH : LOCK_EX) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        report(error, FileError::InUse);
        return kInvalidFile;
    }
    // Other lock errors (a file system without locks) leave the file usable, unshared.
    report(error, FileError::None);
    return fd;
}

FileHandle createPrivateFile(const std::string& path, FileError* error)
{
    int fd = openRetrying(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        report(error, errorFromErrno(errno));
        return kInvalidFile;
    }
    if (lockNow(fd, LOCK_EX) != 0) {
        const bool held = errno == EWOULDBLOCK;
        // Held: a deleter took the fresh file and removes it. Otherwise locks do not
        // work here and nothing could protect the file, so take it back.
        if (!held)
            ::unlink(path.c_str());
        ::close(fd);
        report(error, held ? FileError::InUse : FileError::Other);
        return kInvalidFile;
    }
    if (!pathNamesFile(fd, path)) {
        ::close(fd);
        report(error, FileError::InUse);
        return kInvalidFile;
    }
    report(error, FileError::None);
    return fd;
}

bool closeFile(FileHandle file)
{
    // Linux releases the descriptor even when close reports an error; EBADF is the one
    // failure after which nothing was closed.
    if (file < 0)
        return false;
    return noteWrite(::close(file) == 0 || errno == EINTR);
}

int64_t readFile(FileHandle file, void* buffer, int64_t n)
{
    return transferAll(static_cast<char*>(buffer), n,
                       [file](char* p, size_t count) { return ::read(file, p, count); });
}

int64_t writeFile(FileHandle file, const void* buffer, int64_t n)
{
    const int64_t allowed = n > 0 ? takeWriteBudget(n) : n;
    if (allowed == 0 && n > 0) {
        errno = ENOSPC;
        noteWrite(false);
        return -1;
    }
    errno = 0;
    const int64_t written = transferAll(static_cast<const char*>(buffer), allowed,
                                        [file](const char* p, size_t count) { return ::write(file, p, count); });
    // A short write without an error is a full disk or a size limit seen late.
    if (written != n && errno == 0)
        errno = ENOSPC;
    noteWrite(written == n);
    return written;
}

int lastWriteError()
{
    return t_writeError;
}

void clearWriteError()
{
    t_writeError = 0;
}

void setWriteFailure(int64_t allowedBytes)
{
    g_writeBudget.store(allowedBytes < 0 ? -1 : allowedBytes);
}

int64_t seekFile(FileHandle file, int64_t offset, SeekOrigin origin)
{
    int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(file, static_cast<off_t>(offset), whence);
    return r < 0 ? -1 : static_cast<int64_t>(r);
}

int64_t fileSize(FileHandle file)
{
    struct stat st {};
    if (::fstat(file, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

bool truncateFile(FileHandle file, int64_t size)
{
    int r;
    do
        r = ::ftruncate(file, static_cast<off_t>(size));
    while (r < 0 && errno == EINTR);
    return r == 0;
}

bool flushFile(FileHandle file)
{
    if (::fdatasync(file) == 0)
        return true;
    // A file that cannot be synchronised (a pipe, a device) lost nothing.
    if (errno != EINVAL)
        noteWrite(false);
    return false;
}

bool deleteOpenFile(FileHandle file, const std::string& path)
{
    return pathNamesFile(file, path) && ::unlink(path.c_str()) == 0;
}

PathKind pathKind(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return PathKind::None;
    return S_ISDIR(st.st_mode) ? PathKind::Directory : PathKind::File;
}

bool createDirectory(const std::string& path, FileError* error)
{
    if (path.empty()) {
        report(error, FileError::NotFound);
        return false;
    }
    if (::mkdir(path.c_str(), 0777) != 0) {
        report(error, errorFromErrno(errno));
        return false;
    }
    report(error, FileError::None);
    return true;
}

bool deleteFile(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode))
        return false;
    if (!S_ISREG(st.st_mode))
        return ::unlink(path.c_str()) == 0;  // a symlink or a special file holds no stream
    int fd = openRetrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) {
        // A file we may not read cannot be tested for a lock, but may still be ours to delete.
        return errno == EACCES && ::unlink(path.c_str()) == 0;
    }
    // A held lock means the file is open through this layer somewhere.
    const bool inUse = lockNow(fd, LOCK_EX) != 0 && errno == EWOULDBLOCK;
    const bool ok = !inUse && pathNamesFile(fd, path) && ::unlink(path.c_str()) == 0;
    ::close(fd);
    return ok;
}

bool renameFile(const std::string& from, const std::string& to)
{
    return !from.empty() && !to.empty() && ::rename(from.c_str(), to.c_str()) == 0;
}

std::string currentDir()
{
    std::vector<char> buffer(512);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()))
            return std::string(buffer.data());
        if (errno != ERANGE || buffer.size() > (size_t(1) << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

bool setCurrentDir(const std::string& path)
{
    return !path.empty() && ::chdir(path.c_str()) == 0;
}

}  // namespace plat
