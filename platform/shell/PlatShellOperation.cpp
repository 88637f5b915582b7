/*
 * Copies, moves, renames and deletes lists of paths for SHFileOperationA, and moves items into the
 * trash. One Operation object serves one call: run makes the sources absolute, then hands them to
 * deleteAll or transfer, and transfer settles each target before copyItem or moveItem touches the
 * disk. Questions and error boxes pass through confirm and fail, which also keep the two outcomes
 * the caller sees: the aborted flag and the first failure code. Trash deletions go through
 * plat::moveToTrash, which relies on trashFolderFor picking a folder on the item's own volume,
 * because it moves by rename alone.
 */
#include "PlatShellOperation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "PlatDialog.h"
#include "PlatFileInfo.h"
#include "PlatMessageBox.h"

namespace fs = std::filesystem;

namespace {

// The longest path list we read: more is a list without its end.
constexpr std::size_t kMaxListBytes = 1 << 20;

// Splits a NUL-separated list: for "a\0b\0\0" the reads start at 0 and 2, and the NUL at 4 ends
// the list. A null list gives no paths, just like an empty one.
std::vector<std::string> readList(const char* list)
{
    std::vector<std::string> paths;
    if (!list)
        return paths;
    std::size_t at = 0;
    while (at < kMaxListBytes && list[at] != '\0') {
        const std::string path(list + at);
        paths.push_back(path);
        at += path.size() + 1;
    }
    return paths;
}

// Trailing slashes are ignored: "/a/b/" ends at 4, the slash before the name is at 2, and the
// result is "b". For "/" the result is empty.
std::string baseName(const std::string& path)
{
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    const std::size_t slash = path.rfind('/', end - 1);
    return slash == std::string::npos ? path.substr(0, end) : path.substr(slash + 1, end - slash - 1);
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Uses lstat, so a link whose target is gone still counts as a taken name.
bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Uses stat, so unlike exists it follows links: a link to a folder counts as a folder.
bool isFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Gives "" on failure. Trailing slashes are cut, except for "/" itself, because transferOne
// compares source and target as plain text and "/a/" would not equal "/a".
std::string absoluteOf(const std::string& path)
{
    std::string absolute;
    if (!plat::makeAbsolutePath(path, absolute))
        return "";
    while (absolute.size() > 1 && absolute.back() == '/')
        absolute.pop_back();
    return absolute;
}

// "NAME (n).EXT" beside path, the first n from 2 that is free.
std::string freeNameBeside(const std::string& path)
{
    const std::string name = baseName(path);
    const std::size_t dot = name.rfind('.');
    // A dot in first place starts a hidden name, not an extension: ".profile" becomes ".profile
    // (2)", while "a.tar.gz" becomes "a.tar (2).gz".
    const bool hasExt = dot != std::string::npos && dot > 0;
    const std::string stem = hasExt ? name.substr(0, dot) : name;
    const std::string ext = hasExt ? name.substr(dot) : "";
    const std::string folder = folderOf(path);
    for (int n = 2;; ++n) {
        const std::string candidate = (folder == "/" ? "" : folder) + "/" + stem + " (" + std::to_string(n) + ")" + ext;
        if (!exists(candidate))
            return candidate;
    }
}

class Operation {
public:
    explicit Operation(SHFILEOPSTRUCTA& op) : m_op(op) {}

    int run()
    {
        m_op.fAnyOperationsAborted = FALSE;
        std::vector<std::string> sources;
        // Every source is resolved before any work starts, so one bad path ends the call with
        // nothing changed on disk.
        for (const std::string& path : readList(m_op.pFrom)) {
            const std::string absolute = absoluteOf(path);
            if (absolute.empty())
                return fail(DE_INVALID_ARGUMENTS, path);
            sources.push_back(absolute);
        }
        if (sources.empty())
            return DE_INVALID_ARGUMENTS;
        switch (m_op.wFunc) {
        case FO_DELETE:
            return deleteAll(sources);
        case FO_COPY:
        case FO_MOVE:
        case FO_RENAME:
            return transfer(sources);
        default:
            return DE_INVALID_ARGUMENTS;
        }
    }

private:
    bool flag(FILEOP_FLAGS f) const { return (m_op.fFlags & f) != 0; }

    // True means go on. Any answer but yes sets the aborted flag in the caller's structure; it is
    // not a failure, so m_result stays as it is.
    bool confirm(const std::string& text, const char* caption)
    {
        if (flag(FOF_NOCONFIRMATION))
            return true;
        if (MessageBoxA(m_op.hwnd, text.c_str(), caption, MB_YESNO | MB_ICONQUESTION) == IDYES)
            return true;
        m_op.fAnyOperationsAborted = TRUE;
        return false;
    }

    // Reports a failure and remembers it. Checks made before the work return the code at once; the
    // per-item loops ignore the return value, carry on with the next item and hand back m_result
    // at the end.
    int fail(int code, const std::string& path)
    {
        if (!flag(FOF_NOERRORUI)) {
            std::string text;
            if (code == DE_FILE_NOT_FOUND)
                text = "\"" + path + "\" wurde nicht gefunden.";
            else if (code == DE_ALREADY_EXISTS)
                text = "\"" + path + "\" ist bereits vorhanden.";
            else
                text = "\"" + path + "\" kann nicht bearbeitet werden.";
            MessageBoxA(m_op.hwnd, text.c_str(), "Fehler", MB_OK | MB_ICONERROR);
        }
        // Only the first code is kept; a later failure still shows its box but doesn't replace it.
        if (m_result == 0)
            m_result = code;
        return code;
    }

    int deleteAll(const std::vector<std::string>& sources)
    {
        // All sources must exist before the user is asked, so a single missing one means that none
        // is deleted.
        for (const std::string& path : sources)
            if (!exists(path))
                return fail(DE_FILE_NOT_FOUND, path);
        const bool trash = flag(FOF_ALLOWUNDO);
        const std::string what = sources.size() == 1
                                     ? "\"" + baseName(sources[0]) + "\""
                                     : "diese " + std::to_string(sources.size()) + " Elemente";
        const std::string text = "Möchten Sie " + what +
                                 (trash ? " wirklich in den Papierkorb verschieben?" : " wirklich löschen?");
        if (!confirm(text, sources.size() == 1 ? "Löschen der Datei bestätigen" : "Löschen mehrerer Dateien bestätigen"))
            return 0;
        for (const std::string& path : sources) {
            if (trash) {
                if (!plat::moveToTrash(path))
                    fail(DE_ACCESS_DENIED, path);
                continue;
            }
            std::error_code error;
            // remove_all doesn't treat a missing path as an error, so a source that went away with
            // an earlier one in the list passes quietly. A link is removed itself, not what it
            // points to.
            fs::remove_all(path, error);
            if (error)
                fail(DE_ACCESS_DENIED, path);
        }
        return m_result;
    }

    int transfer(const std::vector<std::string>& sources)
    {
        const std::vector<std::string> targets = readList(m_op.pTo);
        if (targets.empty())
            return fail(DE_INVALID_ARGUMENTS, "");
        // With perItem, target i belongs to source i, so the counts must match before anything is
        // moved. Otherwise only targets[0] is used: sources "/x/a" and "/x/b" with target "/d" go
        // to "/d/a" and "/d/b".
        const bool perItem = flag(FOF_MULTIDESTFILES) || m_op.wFunc == FO_RENAME;
        if (perItem && targets.size() != sources.size())
            return fail(DE_INVALID_ARGUMENTS, targets[0]);
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const std::string& source = sources[i];
            std::string target = absoluteOf(perItem ? targets[i] : targets[0]);
            if (target.empty()) {
                fail(DE_INVALID_ARGUMENTS, perItem ? targets[i] : targets[0]);
                continue;
            }
            // Into a folder, unless one source names its own target.
            if (m_op.wFunc != FO_RENAME && !perItem && (sources.size() > 1 || isFolder(target)))
                target += (target == "/" ? "" : "/") + baseName(source);
            transferOne(source, target);
        }
        return m_result;
    }

    // Takes the target by value because a collision may replace it with a free name. Each refusal
    // ends this item only.
    void transferOne(const std::string& source, std::string target)
    {
        if (!exists(source)) {
            fail(DE_FILE_NOT_FOUND, source);
            return;
        }
        // Copying an item onto itself with FOF_RENAMEONCOLLISION makes a numbered duplicate beside
        // it; moving or renaming onto itself is already done and counts as success.
        if (target == source) {
            if (m_op.wFunc == FO_COPY && flag(FOF_RENAMEONCOLLISION))
                target = freeNameBeside(target);
            else if (m_op.wFunc != FO_COPY)
                return;  // already there
        }
        // A folder never goes into itself.
        if (isFolder(source) && (target == source || target.compare(0, source.size() + 1, source + "/") == 0)) {
            // The prefix is compared with its slash, so for source "/d/a" the target "/d/a/b" is
            // refused but "/d/ab" is not.
            fail(DE_INVALID_ARGUMENTS, target);
            return;
        }
        if (exists(target)) {
            if (m_op.wFunc == FO_RENAME) {
                fail(DE_ALREADY_EXISTS, target);
                return;
            }
            if (flag(FOF_RENAMEONCOLLISION)) {
                target = freeNameBeside(target);
            } else {
                if (!confirm("Möchten Sie \"" + baseName(target) + "\" ersetzen?", "Ersetzen bestätigen"))
                    return;
                // Even after a yes, a file can't replace a folder or the other way round. Two
                // folders pass and are merged by copyItem or moveItem.
                if (isFolder(target) != isFolder(source)) {
                    fail(DE_ALREADY_EXISTS, target);
                    return;
                }
            }
        }
        const bool ok = m_op.wFunc == FO_COPY ? copyItem(source, target) : moveItem(source, target);
        if (!ok)
            fail(DE_ACCESS_DENIED, target);
    }

    // A file is copied into a new file for the target that replaces it only
    // when complete, so a failure never leaves half a file in place of the
    // old one, nor a stopped copy a file beside it.
    static bool copyFile(const std::string& source, const std::string& target)
    {
        plat::SafeSave save(target);
        return save.begun() && plat::copyFileContent(source, save.writePath()) && save.commit();
    }

    // Recurses through folders and stops at the first failure, leaving what was already copied.
    // create_directories accepts an existing folder, which is what merges a copy into it.
    static bool copyItem(const std::string& source, const std::string& target)
    {
        if (!isFolder(source))
            return copyFile(source, target);
        std::error_code error;
        fs::create_directories(target, error);
        if (error)
            return false;
        for (const auto& entry : fs::directory_iterator(source, error)) {
            const std::string name = entry.path().filename().string();
            if (!copyItem(source + "/" + name, target + "/" + name))
                return false;
        }
        // If the folder can't be opened the loop has no entries, and only this error tells that
        // apart from an empty folder.
        return !error;
    }

    // Merges folder into folder item by item, since rename can't replace a folder that has
    // contents; everything else is tried as one rename.
    static bool moveItem(const std::string& source, const std::string& target)
    {
        if (isFolder(target) && isFolder(source)) {
            // A folder onto a folder: its items go in, then it goes away.
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(source, error)) {
                const std::string name = entry.path().filename().string();
                if (!moveItem(source + "/" + name, target + "/" + name))
                    return false;
            }
            // rmdir removes only an empty folder, so anything left in the source makes the move
            // fail instead of being lost.
            return !error && ::rmdir(source.c_str()) == 0;
        }
        if (std::rename(source.c_str(), target.c_str()) == 0)
            return true;
        // EXDEV means source and target are on different file systems. Only then is the item
        // copied, and the source is removed only after the whole copy has succeeded.
        if (errno != EXDEV || !copyItem(source, target))
            return false;
        std::error_code error;
        fs::remove_all(source, error);
        return !error;
    }

    // The caller's own structure, so the aborted flag set here is visible to it after the call.
    SHFILEOPSTRUCTA& m_op;
    int m_result = 0;
};

// A relative XDG_DATA_HOME is ignored in favour of HOME; "" means neither is usable.
std::string dataHome()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return data;
    const char* home = std::getenv("HOME");
    return home && home[0] ? std::string(home) + "/.local/share" : "";
}

// An existing folder is accepted, but lstat makes sure the top is a real folder, not a link, and
// that it belongs to this user. The last check is needed because EEXIST also comes back when a
// plain file holds the name.
bool makeTrashFolders(const std::string& trash, bool createTop)
{
    if (createTop && ::mkdir(trash.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(trash.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    for (const char* sub : {"/files", "/info"})
        if (::mkdir((trash + sub).c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    return isFolder(trash + "/files") && isFolder(trash + "/info");
}

dev_t deviceOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_dev : dev_t(-1);
}

std::string localTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

}  // namespace

int SHFileOperationA(SHFILEOPSTRUCTA* operation)
{
    if (!operation)
        return DE_INVALID_ARGUMENTS;
    return Operation(*operation).run();
}

namespace plat {

std::string percentEncodePath(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        // Unsigned, as a negative char would give a negative index into hex. A space, 0x20, gives
        // digits 2 and 0, so "%20".
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/') {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

std::string trashFolderFor(const std::string& path)
{
    const std::string data = dataHome();
    if (!data.empty()) {
        std::error_code error;
        fs::create_directories(data, error);
        // The home trash serves only items on its own device. Once it applies there is no
        // fallback: if its folders can't be made, the answer is "".
        if (!error && deviceOf(data) == deviceOf(path)) {
            const std::string trash = data + "/Trash";
            return makeTrashFolders(trash, true) ? trash : "";
        }
    }
    // The top of the path's volume: the last folder up from it on the same device.
    const dev_t device = deviceOf(path);
    std::string top = absoluteOf(path);
    // If "/mnt/usb" is a separate volume, "/mnt/usb/a/b" climbs to "/mnt/usb" and stops, as "/mnt"
    // has another device. User 1000 then gets "/mnt/usb/.Trash-1000".
    while (top != "/") {
        const std::string up = folderOf(top);
        if (deviceOf(up) != device)
            break;
        top = up;
    }
    const std::string trash = (top == "/" ? "" : top) + "/.Trash-" + std::to_string(::getuid());
    return makeTrashFolders(trash, true) ? trash : "";
}

bool moveToTrash(const std::string& path, std::string* trashedName)
{
    const std::string absolute = absoluteOf(path);
    if (absolute.empty() || absolute == "/" || !exists(absolute))
        return false;
    const std::string trash = trashFolderFor(absolute);
    if (trash.empty())
        return false;
    const std::string name = baseName(absolute);
    const std::size_t dot = name.rfind('.');
    const bool hasExt = dot != std::string::npos && dot > 0;
    // The names tried for "a.txt" are "a.txt", "a.2.txt", "a.3.txt" and so on; a hidden ".profile"
    // becomes ".profile.2".
    for (int n = 1; n < 100000; ++n) {
        const std::string candidate =
            n == 1 ? name
                   : (hasExt ? name.substr(0, dot) : name) + "." + std::to_string(n) + (hasExt ? name.substr(dot) : "");
        // The record claims the name first (O_EXCL), so two deletions never
        // take the same one.
        const std::string info = trash + "/info/" + candidate + ".trashinfo";
        const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const std::string target = trash + "/files/" + candidate;
        // An item may lie in "files" without a record. The claim is given up and the next number
        // tried, because the rename below could otherwise replace it.
        if (exists(target)) {
            ::close(fd);
            ::unlink(info.c_str());
            continue;
        }
        const std::string record =
            "[Trash Info]\nPath=" + percentEncodePath(absolute) + "\nDeletionDate=" + localTimeText() + "\n";
        const bool written = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
        const bool closed = ::close(fd) == 0;
        // The move comes last, after the record is completely written and closed. If any step
        // fails the item is still in its old place, and the record is removed so it doesn't
        // describe something that isn't in the trash.
        if (!written || !closed || std::rename(absolute.c_str(), target.c_str()) != 0) {
            ::unlink(info.c_str());
            return false;
        }
        if (trashedName)
            *trashedName = candidate;
        return true;
    }
    return false;
}

}  // namespace plat
