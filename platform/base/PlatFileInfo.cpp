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

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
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
    if (!(local ? localtime_r(&t, &fields) : gmtime_r(&t, &fields)))
        return false;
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
    while (a <= full.size()) {
        size_t b = full.find('/', a);
        if (b == std::string::npos)
            b = full.size();
        std::string step = full.substr(a, b - a);
        if (step == "..") {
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
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        struct stat st;
        bool ok = true;
        if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ok = fchmod(fd, st.st_mode & 07777) == 0;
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

std::string resolveLinkTarget(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string result = real;
    std::free(real);
    return result;
}

bool copyFileContent(const std::string& from, const std::string& to)
{
    FileHandle in = openFile(from, FileCreation::OpenExisting, FileAccess::Read);
    FileHandle out = openFile(to, FileCreation::OpenExisting, FileAccess::Write);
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
