/*
 * Reads file status and time, builds lexical absolute paths, and replaces files so that the target
 * name shows either the old content or the complete new one. A replacement runs through SafeSave:
 * saveTargetOf resolves links, the constructor makes a hidden file in the target's folder, a
 * writer fills it through writePath(), and commit() syncs it and renames it over the target. The
 * writer must have closed its handle before commit(), since data it still buffers would be missed.
 * replaceFileContent drives that whole sequence, while copyFileContent overwrites an existing file
 * in place. Failures travel as errno values, so several steps save errno before cleanup calls can
 * change it.
 */
#include "PlatFileInfo.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

void fillStatus(const struct stat& st, FileStatus& status)
{
    status.isRegular = S_ISREG(st.st_mode);
    status.isDirectory = S_ISDIR(st.st_mode);
    status.mode = static_cast<uint32_t>(st.st_mode);
    status.size = static_cast<int64_t>(st.st_size);
    status.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    status.modifiedNanoseconds = static_cast<int32_t>(st.st_mtim.tv_nsec);
}

// Purely textual: "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".", so the result can
// always be opened as a folder.
std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A short name of our own beside target, so a target whose name is at the
// length limit still gets a temporary file.
std::string randomNameBeside(const std::string& target, std::mt19937& random)
{
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = folderOf(target) + "/.gh-tmp-";
    for (int i = 0; i < 10; ++i)
        name += kDigits[random() % 36];
    return name;
}

}  // namespace

bool fileStatus(const std::string& path, FileStatus& status)
{
    status = FileStatus();
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return false;
    fillStatus(st, status);
    return true;
}

bool fileStatus(FileHandle file, FileStatus& status)
{
    status = FileStatus();
    struct stat st;
    if (file == kInvalidFile || ::fstat(file, &st) != 0)
        return false;
    fillStatus(st, status);
    return true;
}

bool calendarTime(int64_t seconds, int32_t nanoseconds, bool local, CalendarTime& out)
{
    out = CalendarTime();
    time_t t = static_cast<time_t>(seconds);
    struct tm fields;
    // The conversion returns null when the year does not fit its field; out then keeps the
    // defaults set above.
    if (!(local ? localtime_r(&t, &fields) : gmtime_r(&t, &fields)))
        return false;
    out.year = fields.tm_year + 1900;
    out.month = fields.tm_mon + 1;
    out.dayOfWeek = fields.tm_wday;
    out.day = fields.tm_mday;
    out.hour = fields.tm_hour;
    out.minute = fields.tm_min;
    out.second = fields.tm_sec;
    // Truncates: 1999999 ns gives 1 ms.
    out.milliseconds = nanoseconds / 1000000;
    return true;
}

bool makeAbsolutePath(const std::string& path, std::string& absolute)
{
    if (path.empty())
        return false;
    std::string full;
    if (path[0] == '/') {
        full = path;
    } else {
        full = currentDir();
        if (full.empty())
            return false;
        if (full.back() == '/')
            full.pop_back();
        full += '/';
        full += path;
    }
    std::vector<std::string> steps;
    size_t a = 0;
    // The bound is inclusive so that the piece after the last slash is handled too; a then becomes
    // size + 1 and ends the loop. "/a/./b/../c/" leaves the steps a and c and comes out as
    // "/a/c/".
    while (a <= full.size()) {
        size_t b = full.find('/', a);
        if (b == std::string::npos)
            b = full.size();
        std::string step = full.substr(a, b - a);
        if (step == "..") {
            // A ".." at the root has nothing to remove and stays at the root, so "/../a" gives
            // "/a".
            if (!steps.empty())
                steps.pop_back();
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        a = b + 1;
    }
    absolute.clear();
    for (const std::string& step : steps)
        absolute += '/' + step;
    if (absolute.empty() || path.back() == '/')
        absolute += '/';
    return true;
}

bool createTempFileBeside(const std::string& target, std::string& tempPath)
{
    if (target.empty() || target.back() == '/')
        return false;
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = randomNameBeside(target, random);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        struct stat st;
        bool ok = true;
        // The mode given to open is reduced by the umask, so an existing target's permissions need
        // this explicit fchmod.
        if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ok = fchmod(fd, st.st_mode & 07777) == 0;
        // close stands first so that the descriptor is released even when fchmod failed.
        ok = ::close(fd) == 0 && ok;
        if (!ok) {
            const int cause = errno;
            ::unlink(name.c_str());
            errno = cause;
            return false;
        }
        tempPath = name;
        return true;
    }
    return false;
}

bool saveTargetWritable(const std::string& target, int* error)
{
    int cause = 0;
    struct stat st;
    if (::stat(target.c_str(), &st) != 0) {
        cause = errno == ENOENT ? 0 : errno;
    } else if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
        cause = EACCES;
    } else {
        // Through the platform's open, which also refuses a file another
        // writer holds.
        errno = 0;
        // OpenExisting neither creates nor truncates, so this probe leaves the target's content
        // alone.
        const FileHandle file = openFile(target, FileCreation::OpenExisting, FileAccess::Write);
        if (file == kInvalidFile)
            cause = errno ? errno : EACCES;
        else
            closeFile(file);
    }
    if (error)
        *error = cause;
    errno = cause;
    return cause == 0;
}

namespace {

// Flushes a folder's entries (the rename that replaced a file) to the disk.
void syncFolder(const std::string& folder)
{
    // A failure here is ignored: the rename has already taken place and can no longer be reported
    // as a failed save.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

SafeSave::SafeSave(const std::string& path) : m_target(saveTargetOf(path))
{
    if (m_target.empty() || m_target.back() == '/') {
        m_error = EINVAL;
        return;
    }
    // Permissions as the named temporary would get them: those of an
    // existing target, else 0666 less the umask.
    struct stat st;
    const bool exists = ::stat(m_target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
#ifdef O_TMPFILE
    // O_EXCL must stay out of these flags: with O_TMPFILE it would forbid the linkat by which
    // commit names the file. This plain open takes no flock, so a writer can still lock the file
    // through openFile.
    m_fd = ::open(folderOf(m_target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (m_fd >= 0) {
        const std::string proc = "/proc/self/fd/" + std::to_string(m_fd);
        if ((!exists || ::fchmod(m_fd, st.st_mode & 07777) == 0) && ::access(proc.c_str(), F_OK) == 0) {
            m_writePath = proc;
            return;
        }
        // Without /proc the writers could not reach the file.
        ::close(m_fd);
        // commit chooses its branch by m_fd, so it must be negative before the named fallback is
        // used.
        m_fd = -1;
    }
#endif
    errno = 0;
    if (createTempFileBeside(m_target, m_namedTemp))
        m_writePath = m_namedTemp;
    else
        m_error = errno ? errno : EIO;
}

SafeSave::~SafeSave()
{
    if (!m_done)
        abandon();
}

// Takes the cause by value, so the close and unlink in abandon cannot overwrite it. Returns false
// so that a caller can write return fail(errno).
bool SafeSave::fail(int cause)
{
    m_error = cause ? cause : EIO;
    abandon();
    return false;
}

// Closing the last descriptor frees an unnamed file; a named one has to be unlinked. Clearing
// m_writePath makes begun() false, and m_done makes a later commit fail.
void SafeSave::abandon()
{
    m_done = true;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_namedTemp.empty())
        ::unlink(m_namedTemp.c_str());
    m_namedTemp.clear();
    m_writePath.clear();
}

bool SafeSave::commit()
{
    // A second commit after a successful one finds m_error at 0 and reports EINVAL; after a
    // failure the earlier cause is kept.
    if (m_done || !begun())
        return fail(m_error ? m_error : EINVAL);
    if (m_fd >= 0) {
        // The sync must precede the rename, or a crash could leave the target name on content that
        // never reached the disk. It covers what writers wrote through their own descriptors,
        // since it acts on the file.
        if (::fsync(m_fd) != 0)
            return fail(errno);
        // The unnamed file gets a name of its own, which the rename then
        // moves over the target.
        std::random_device seed;
        std::mt19937 random(seed());
        for (int attempt = 0; attempt < 100 && m_namedTemp.empty(); ++attempt) {
            const std::string name = randomNameBeside(m_target, random);
            // The /proc entry is itself a symlink, so AT_SYMLINK_FOLLOW is needed to link the file
            // behind it. linkat never replaces an existing name, hence the retry on EEXIST and the
            // separate rename.
            if (::linkat(AT_FDCWD, m_writePath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                m_namedTemp = name;
            else if (errno != EEXIST)
                return fail(errno);
        }
        if (m_namedTemp.empty())
            return fail(EEXIST);
    } else {
        const int fd = ::open(m_namedTemp.c_str(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        const int cause = errno;
        if (fd >= 0)
            ::close(fd);
        if (!synced)
            return fail(cause);
    }
    if (::rename(m_namedTemp.c_str(), m_target.c_str()) != 0)
        return fail(errno);
    // The temporary name is gone after the rename; clearing it keeps abandon from unlinking that
    // path.
    m_namedTemp.clear();
    syncFolder(folderOf(m_target));
    abandon();
    m_error = 0;
    return true;
}

std::string saveTargetOf(const std::string& path)
{
    std::string current = path;
    for (int links = 0; links < 40; ++links) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        // The spare byte reveals a link that grew after lstat: for a size of 10 the buffer holds
        // 11, and a readlink that fills all 11 may have been cut off, so the link is not followed.
        std::vector<char> buffer(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (n <= 0 || std::size_t(n) >= buffer.size())
            return current;
        // readlink adds no terminating zero, so the length is passed. For "/a/b/l" holding "../c"
        // the next path is "/a/b/../c".
        const std::string link(buffer.data(), std::size_t(n));
        // A relative link is relative to the folder that holds it.
        current = link[0] == '/' ? link : folderOf(current) + "/" + link;
    }
    return current;
}

bool replaceFileContent(const std::string& path, const void* data, std::size_t size, int* error)
{
    int cause = 0;
    // Returns false so that it can stand after ||; the ok && guards below stop later steps from
    // replacing the first cause.
    auto failed = [&](int e) {
        cause = e ? e : EIO;
        return false;
    };
    const std::string target = saveTargetOf(path);
    // Still a link after the limit: a loop, which a rename would replace.
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (error)
            *error = ELOOP;
        errno = ELOOP;
        return false;
    }
    SafeSave save(target);
    bool ok = save.begun() || failed(save.error());
    if (ok) {
        FileHandle file = openFile(save.writePath(), FileCreation::OpenExisting, FileAccess::Write);
        ok = file != kInvalidFile || failed(errno);
        if (ok) {
            errno = 0;
            ok = (size == 0 || writeFile(file, data, int64_t(size)) == int64_t(size)) || failed(errno ? errno : ENOSPC);
            ok = ok && (flushFile(file) || failed(errno));
            // A full disk may show only when the file is closed.
            const bool closed = closeFile(file);
            ok = ok && (closed || failed(errno));
        }
        ok = ok && (save.commit() || failed(save.error()));
    }
    if (error)
        *error = cause;
    errno = cause;
    return ok;
}

bool copyFileContent(const std::string& from, const std::string& to)
{
    FileHandle in = openFile(from, FileCreation::OpenExisting, FileAccess::Read);
    // Where locks work, copying a file onto itself fails here: the shared lock held by in
    // conflicts with the exclusive one, so the content is not truncated.
    FileHandle out = openFile(to, FileCreation::OpenExisting, FileAccess::Write);
    // Truncation comes last, so a source that cannot be opened leaves the target as it was.
    bool ok = in != kInvalidFile && out != kInvalidFile && truncateFile(out, 0);
    std::vector<char> buffer(1 << 16);
    while (ok) {
        int64_t n = readFile(in, buffer.data(), int64_t(buffer.size()));
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = writeFile(out, buffer.data(), n) == n;
    }
    if (in != kInvalidFile)
        closeFile(in);
    if (out != kInvalidFile)
        ok = closeFile(out) && ok;
    return ok;
}

}  // namespace plat
