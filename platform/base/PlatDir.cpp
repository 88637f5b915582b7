/*
 * Scans folders by wildcard and creates the program's own folders on demand. A search splits its
 * pattern into folder and wildcard, opens the folder and reads entries until one matches; next
 * yields something only after first has succeeded, and the open handle is given back at the end of
 * the listing, on a new first or on destruction. The folder getters check and create their folder
 * on every call and answer an empty string on failure.
 */
#include "PlatDir.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PlatAscii.h"

namespace plat {
namespace {

DIR* asDir(void* p)
{
    return static_cast<DIR*>(p);
}

// Makes a folder that only this user may enter, parents included (as mkdir -p).
bool makeFolders(const std::string& path)
{
    if (path.empty())
        return false;
    // Each pass makes one longer prefix: "/a/b" gives "/a", then "/a/b". Starting at 1 keeps a
    // leading slash from yielding an empty part, and npos makes substr take the whole path on the
    // last pass.
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    // EEXIST also comes back for a plain file of that name, so the result still has to prove to be
    // a folder.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string trimTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string dataFolder(const char* leaf)
{
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/share";
    else
        return std::string();
    const std::string folder = trimTrailingSlashes(base) + "/glimmerhaus/" + leaf;
    return makeFolders(folder) ? folder : std::string();
}

}  // namespace

bool matchWildcard(const std::string& pattern, const std::string& name)
{
    // Greedy matching with a return to the last '*' on a mismatch.
    size_t p = 0;
    size_t n = 0;
    size_t starP = std::string::npos;
    size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            // Lets the last star swallow one more character and retries: "*ab" against "aab" fails
            // at the second a, then matches with the star taking the first.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    if (p == pattern.size())
        return true;
    // The name is used up: a final ".*" may still stand for "no extension".
    if (pattern[p] != '.' || p + 1 == pattern.size())
        return false;
    // For "readme", "*.*" stops at the dot with only a star left and matches, while "*.txt" still
    // needs letters and does not.
    for (++p; p < pattern.size(); ++p)
        if (pattern[p] != '*')
            return false;
    return true;
}

DirSearch::~DirSearch()
{
    close();
}

void DirSearch::close()
{
    if (m_dir)
        ::closedir(asDir(m_dir));
    m_dir = nullptr;
}

bool DirSearch::first(const std::string& pattern, DirEntry& entry)
{
    close();
    const size_t slash = pattern.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : pattern.substr(0, slash + 1);
    m_wildcard = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    if (m_wildcard.empty())
        return false;
    m_dir = ::opendir(folder.c_str());
    return m_dir && next(entry);
}

bool DirSearch::next(DirEntry& entry)
{
    if (!m_dir)
        return false;
    while (const dirent* d = ::readdir(asDir(m_dir))) {
        if (!matchWildcard(m_wildcard, d->d_name))
            continue;
        entry.name = d->d_name;
        if (d->d_type == DT_DIR) {
            entry.isDirectory = true;
        } else if (d->d_type == DT_UNKNOWN || d->d_type == DT_LNK) {
            // Links and file systems that report no type need a stat; flag 0 follows the link, and
            // one that points nowhere counts as no folder.
            struct stat st {};
            entry.isDirectory = ::fstatat(::dirfd(asDir(m_dir)), d->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        } else {
            entry.isDirectory = false;
        }
        return true;
    }
    close();
    return false;
}

std::string tempDir()
{
    const char* env = std::getenv("TMPDIR");
    const std::string base = trimTrailingSlashes(env && *env ? env : "/tmp");
    const std::string folder = (base == "/" ? std::string() : base) + "/glimmerhaus-" + std::to_string(::geteuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    struct stat st {};
    // lstat does not follow a link, so a symlink of that name is refused here even when it points
    // to a folder.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return std::string();
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return std::string();
    return folder;
}

std::string windowsDir()
{
    return dataFolder("windows");
}

std::string systemDir()
{
    return dataFolder("system");
}

}  // namespace plat
