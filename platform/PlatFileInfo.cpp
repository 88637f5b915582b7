/*
 * Wraps POSIX file calls in functions that report failure through their return value. Status
 * queries and ReadFile::status share one conversion, and ReadFile holds one descriptor, where -1
 * means closed. The last functions can be chained to replace a file: createTempFileBeside makes an
 * empty file in the target's own folder, copyFileContent fills a file that already exists, and
 * replaceFile renames it over the target. Keeping the temporary file in the same folder matters
 * because a rename cannot cross file systems.
 */
#include "PlatFileInfo.h"

#include <cerrno>
#include <cstdio>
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

bool currentFolder(std::string& folder)
{
    std::vector<char> buffer(4096);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) {
            folder = buffer.data();
            return true;
        }
        // ERANGE means the path did not fit, so the buffer doubles from 4096 bytes; the last try
        // is made with 2 MiB, and any other error ends the search at once.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return false;
        buffer.resize(buffer.size() * 2);
    }
}

bool writeAll(int fd, const char* data, size_t n)
{
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR)
            continue;
        // A write may take fewer bytes than asked, so the loop goes on with the rest; a result of
        // 0 counts as failure, which keeps it from spinning.
        if (w <= 0)
            return false;
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    // "a.txt" gives ".", "/a.txt" gives "/", and "/x/a.txt" gives "/x".
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool fileStatus(const std::string& path, FileStatus& status)
{
    status = FileStatus();
    struct stat st;
    // stat follows symbolic links, so a link reports its target and a dangling one fails; on
    // failure the caller sees a default status.
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return false;
    fillStatus(st, status);
    return true;
}

bool calendarTime(int64_t seconds, int32_t nanoseconds, bool local, CalendarTime& out)
{
    out = CalendarTime();
    time_t t = static_cast<time_t>(seconds);
    struct tm fields;
    if (!(local ? localtime_r(&t, &fields) : gmtime_r(&t, &fields)))
        return false;
    // struct tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    out.year = fields.tm_year + 1900;
    out.month = fields.tm_mon + 1;
    out.dayOfWeek = fields.tm_wday;
    out.day = fields.tm_mday;
    out.hour = fields.tm_hour;
    out.minute = fields.tm_min;
    out.second = fields.tm_sec;
    out.milliseconds = nanoseconds / 1000000;
    return true;
}

// Works on the text alone: the path need not exist and links are not resolved. In folder /w/u,
// "../a/./b/" is joined to "/w/u/../a/./b/"; u is dropped by "..", and the result is "/w/a/b/",
// the closing slash kept.
bool makeAbsolutePath(const std::string& path, std::string& absolute)
{
    if (path.empty())
        return false;
    std::string full;
    if (path[0] == '/') {
        full = path;
    } else {
        if (!currentFolder(full))
            return false;
        full += '/';
        full += path;
    }
    std::vector<std::string> steps;
    size_t a = 0;
    while (a <= full.size()) {
        size_t b = full.find('/', a);
        if (b == std::string::npos)
            b = full.size();
        std::string step = full.substr(a, b - a);
        if (step == "..") {
            // At the root ".." has nothing to remove, so "/../a" gives "/a".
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

ReadFile::~ReadFile()
{
    close();
}

bool ReadFile::open(const std::string& path)
{
    // Closing first means a failed open leaves the object closed, not still on the previous file.
    close();
    // Non-blocking only for the open itself, so a FIFO is refused, not waited on.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    // Stored only after every check has passed, so the object holds nothing but regular files in
    // blocking mode.
    m_fd = fd;
    return true;
}

// Returns the bytes read, which may be fewer than n, 0 at the end of the file and -1 on an error
// or when closed.
int ReadFile::read(void* buffer, int n)
{
    if (m_fd < 0 || n < 0)
        return -1;
    for (;;) {
        ssize_t r = ::read(m_fd, buffer, static_cast<size_t>(n));
        if (r < 0 && errno == EINTR)
            continue;
        return r < 0 ? -1 : static_cast<int>(r);
    }
}

bool ReadFile::status(FileStatus& status) const
{
    status = FileStatus();
    struct stat st;
    // Asks the descriptor, not a path, so the answer is about the opened file even after its name
    // was given to another.
    if (m_fd < 0 || fstat(m_fd, &st) != 0)
        return false;
    fillStatus(st, status);
    return true;
}

void ReadFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool createTempFileBeside(const std::string& target, std::string& tempPath)
{
    if (target.empty() || target.back() == '/')
        return false;
    // A short name of our own, so a target whose name is at the length limit
    // still gets a temporary file.
    std::string folder = folderOf(target);
    std::random_device seed;
    std::mt19937 random(seed());
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = folder + "/.gh-tmp-";
        for (int i = 0; i < 10; ++i)
            name += kDigits[random() % 36];
        // O_EXCL makes the creation fail if the name is taken, so an existing file is never
        // reused; only that failure draws another name.
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        struct stat st;
        bool ok = true;
        // fchmod is not subject to the umask, so the new file gets the target's exact permission
        // bits; without a regular target it keeps 0666 less the umask.
        if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ok = fchmod(fd, st.st_mode & 07777) == 0;
        // close stands first so that it runs even when fchmod failed.
        ok = ::close(fd) == 0 && ok;
        if (!ok) {
            ::unlink(name.c_str());
            return false;
        }
        tempPath = name;
        return true;
    }
    return false;
}

bool copyFileContent(const std::string& from, const std::string& to)
{
    ReadFile in;
    if (!in.open(from))
        return false;
    // There is no O_CREAT, so the destination must exist; the source was opened first, so an
    // unreadable source leaves the destination's content alone.
    int out = ::open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0)
        return false;
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        int n = in.read(buffer.data(), static_cast<int>(buffer.size()));
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!writeAll(out, buffer.data(), static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    // Some file systems report a delayed write error only at close, so its result counts too.
    return ::close(out) == 0 && ok;
}

bool replaceFile(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool removeFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

}  // namespace plat
