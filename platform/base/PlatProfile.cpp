/*
 * Reads and edits INI-style settings files while leaving the bytes of untouched lines as they
 * were. A ProfileDocument splits a text into lines, edits work on single lines, and text() joins
 * them again. The profile functions first look for a hold on the path and work on its document in
 * memory; without one they load the file, and a change goes through changeFile, which locks the
 * folder, reads, edits and replaces. Holds sit in one process-wide map, matched by the exact path
 * string, and their collected changes are replayed on the file's current text by flush or when the
 * last hold ends.
 */
#include "PlatProfile.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PlatAscii.h"
#include "PlatFile.h"
#include "PlatFileInfo.h"

namespace plat {

namespace {

// Blanks as the profile rules know them; a line feed never reaches them.
bool isBlank(char c)
{
    // A carriage return counts because the last line may end in one with no line feed after it; it
    // then stays in the raw text, and trimming keeps it out of names and values.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string trim(const std::string& s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// A break inside a name or value would split the line in two on the next load, so the document
// refuses such text.
bool hasLineBreak(const std::string& s)
{
    return s.find_first_of("\r\n") != std::string::npos;
}

// --- files ---------------------------------------------------------------

enum class ReadResult { Ok, Missing, Failed };

// A missing file reads as empty text (Missing); one that exists but cannot
// be read, or is too big to be a profile, is Failed.
ReadResult loadText(const std::string& path, std::string& text)
{
    text.clear();
    FileError error = FileError::None;
    FileHandle file = openFile(path, FileCreation::OpenExisting, FileAccess::Read, &error);
    if (file == kInvalidFile)
        return error == FileError::NotFound ? ReadResult::Missing : ReadResult::Failed;
    int64_t size = fileSize(file);
    // The limit is checked before the resize, so an oversize file costs no memory.
    bool ok = size >= 0 && static_cast<uint64_t>(size) <= kMaxProfileFileSize;
    if (ok) {
        text.resize(static_cast<std::size_t>(size));
        // A short read is a failure, so a cut-off text is never edited and written back over the
        // whole file.
        ok = readFile(file, &text[0], size) == size;
    }
    closeFile(file);
    return ok ? ReadResult::Ok : ReadResult::Failed;
}

// "a.ini" gives ".", "/a.ini" gives "/" and "/x/y/a.ini" gives "/x/y", so the result can be opened
// as a folder in each case.
std::string folderOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Serialises writers of every profile in one folder. The lock is on the
// folder, not on the file: the file is replaced by rename, so a lock on it
// would stay on the old inode.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd < 0)
            return;
        int rc;
        // The call blocks without a time limit until the other holder lets go; a signal that
        // interrupts it only starts it again.
        do
            rc = ::flock(m_fd, LOCK_EX);
        while (rc != 0 && errno == EINTR);
        m_locked = rc == 0;
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);  // releases the lock
    }
    // A copy would close the same descriptor a second time.
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool locked() const { return m_locked; }

private:
    int m_fd;
    bool m_locked = false;
};

// error gets the errno of a failure: EINVAL when the change is refused.
template <typename Change>
bool changeFile(const std::string& givenPath, bool createWhenMissing, int& error, Change change)
{
    // A settings file reached through a symbolic link stays a link: the new
    // content replaces (or creates) the file it points to.
    std::string path = saveTargetOf(givenPath);
    // Cleared so that an old errno is not reported as the reason when the lock fails; ENOLCK
    // stands in if none was set.
    errno = 0;
    // The lock is held from before the load until after the replacement, so two writers using it
    // cannot both start from the same old text and lose one change.
    FolderLock lock(folderOf(path));
    if (!lock.locked()) {
        error = errno ? errno : ENOLCK;
        return false;
    }
    std::string before;
    // A load can fail without a system error, as an oversize file does; with errno at zero, EFBIG
    // is reported then.
    errno = 0;
    ReadResult r = loadText(path, before);
    if (r == ReadResult::Failed) {
        error = errno ? errno : EFBIG;
        return false;
    }
    // Deleting from a missing file succeeds and creates nothing.
    if (r == ReadResult::Missing && !createWhenMissing)
        return true;
    ProfileDocument doc(before);
    if (!change(doc)) {
        error = EINVAL;
        return false;
    }
    std::string after = doc.text();
    // An unchanged text is not rewritten. The second test matters for a missing file that may be
    // created: it is made even if the result is empty.
    if (after == before && r == ReadResult::Ok)
        return true;
    return replaceFileContent(path, after.data(), after.size(), &error);
}

// --- holds -----------------------------------------------------------------

using DocChange = std::function<void(ProfileDocument&)>;

// One entry for each held path, shared by all its ProfileHold objects through the count. The
// document answers reads; only the list of changes reaches the disk, never the document's own
// text.
struct Held {
    int holds = 0;
    bool readable = false;   // the file was there and read when the hold began
    ProfileDocument doc;     // that text with the collected changes applied
    std::vector<DocChange> changes;
    bool creates = false;    // a collected change makes the file when missing
};

// Guards the map and every entry in it, and stays locked during a flush's disk work, so other
// profile calls wait for it. It is not recursive: code run under it must not call a profile
// function.
std::mutex& heldMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, Held>& heldFiles()
{
    static std::map<std::string, Held> files;
    return files;
}

// The held copy of path, or null; the caller holds heldMutex.
Held* findHeld(const std::string& path)
{
    auto& files = heldFiles();
    auto it = files.find(path);
    return it == files.end() ? nullptr : &it->second;
}

// Writes held's collected changes to path and clears them; the caller
// holds heldMutex.
bool flushHeld(const std::string& path, Held& held, int& error)
{
    if (held.changes.empty())
        return true;
    std::vector<DocChange> changes;
    // The list is emptied before the write, so each change is attempted once, whatever the result.
    changes.swap(held.changes);
    const bool creates = held.creates;
    held.creates = false;
    // The changes run on the file as it is now, not as it was when the hold began. If the hold
    // read a=1, another program then added b=2, and the held change sets a=3, the file ends with
    // both a=3 and b=2.
    bool ok = changeFile(path, creates, error, [&](ProfileDocument& doc) {
        for (const DocChange& change : changes)
            change(doc);
        return true;
    });
    // What is on the disk now is what later reads of the hold start from.
    if (ok && creates)
        held.readable = true;
    return ok;
}

// Reads section/key through a hold on path when there is one: true with
// found set, false when the path is not held.
template <typename Read>
bool readHeld(const std::string& path, Read read)
{
    std::lock_guard<std::mutex> lock(heldMutex());
    Held* held = findHeld(path);
    if (!held)
        return false;
    // The reader runs under the mutex. It gets null when there was no readable file, and must then
    // find nothing, as a read without a hold would.
    read(held->readable ? &held->doc : nullptr);
    return true;
}

// Collects a change for a held path; false when the path is not held.
bool changeHeld(const std::string& path, bool creates, const DocChange& change)
{
    std::lock_guard<std::mutex> lock(heldMutex());
    Held* held = findHeld(path);
    if (!held)
        return false;
    if (!held->readable && !creates)
        return true;  // nothing to change in a missing file
    // Applied at once so that later reads through the hold see it, and queued below for the disk.
    change(held->doc);
    if (creates)
        held->readable = true;
    held->changes.push_back(change);
    // One creating change is enough for the whole batch: a write followed by a delete still
    // creates the file.
    held->creates = held->creates || creates;
    return true;
}

}  // namespace

ProfileHold::ProfileHold(const std::string& path) : m_path(path)
{
    std::lock_guard<std::mutex> lock(heldMutex());
    Held& held = heldFiles()[m_path];
    // Only the first hold on a path loads the file; later ones join it and see the changes
    // collected so far.
    if (held.holds++ > 0)
        return;
    std::string text;
    held.readable = loadText(m_path, text) == ReadResult::Ok;
    held.doc = ProfileDocument(text);
}

ProfileHold::~ProfileHold()
{
    std::lock_guard<std::mutex> lock(heldMutex());
    auto& files = heldFiles();
    auto it = files.find(m_path);
    // Inner holds just lower the count; the last one writes.
    if (it == files.end() || --it->second.holds > 0)
        return;
    // The destructor cannot report a failed write, and it leaves the caller's errno alone. Call
    // flush first to learn the result.
    const int saved = errno;
    int error = 0;
    flushHeld(m_path, it->second, error);
    files.erase(it);
    errno = saved;
}

bool ProfileHold::flush()
{
    int error = 0;
    bool ok = true;
    {
        std::lock_guard<std::mutex> lock(heldMutex());
        if (Held* held = findHeld(m_path))
            ok = flushHeld(m_path, *held, error);
    }
    // Set after the mutex is released. The hold goes on after a flush and keeps collecting
    // changes.
    if (!ok)
        errno = error;
    return ok;
}

bool profileHeld(const std::string& path)
{
    std::lock_guard<std::mutex> lock(heldMutex());
    return findHeld(path) != nullptr;
}

// --- the document --------------------------------------------------------

ProfileDocument::ProfileDocument(const std::string& text)
{
    // "a=1\r\nb=2" becomes the line "a=1" with end "\r\n" and the line "b=2" with an empty end.
    // Raw text and end together hold every byte, so text() gives back the input exactly.
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t lf = text.find('\n', pos);
        std::size_t next = lf == std::string::npos ? text.size() : lf + 1;
        std::size_t contentEnd = lf == std::string::npos ? text.size() : lf;
        std::size_t endAt = contentEnd;
        if (lf != std::string::npos && endAt > pos && text[endAt - 1] == '\r')
            --endAt;
        m_lines.push_back(parseLine(text.substr(pos, endAt - pos), text.substr(endAt, next - endAt)));
        pos = next;
    }
}

ProfileDocument::Line ProfileDocument::parseLine(std::string raw, std::string end)
{
    Line line;
    line.raw = std::move(raw);
    line.end = std::move(end);
    // Refers to the stored text, since the parameter has been moved from.
    const std::string& s = line.raw;
    std::size_t b = 0;
    while (b < s.size() && isBlank(s[b]))
        ++b;
    if (b == s.size()) {
        line.kind = Kind::Blank;
        return line;
    }
    if (s[b] == '[') {
        // The last ']' closes the header, so "[a]b]" names the section "a]b" and text after it is
        // ignored. Without a ']' the line falls through, and "[x=1" is read as the key "[x".
        std::size_t close = s.rfind(']');
        if (close != std::string::npos && close > b) {
            line.kind = Kind::Section;
            line.name = trim(s.substr(b + 1, close - b - 1));
            return line;
        }
    }
    if (s[b] == ';') {
        line.kind = Kind::Comment;
        return line;
    }
    // The first '=' divides the line: "a=b=c" is the key "a" with the value "b=c".
    std::size_t eq = s.find('=', b);
    if (eq == std::string::npos) {
        line.kind = Kind::Other;
        return line;
    }
    line.kind = Kind::Key;
    line.name = trim(s.substr(b, eq - b));
    std::size_t v = eq + 1;
    while (v < s.size() && isBlank(s[v]))
        ++v;
    // An offset into the raw text: for "Key =  5" it is 7. With an empty value it equals the
    // length, which substr and compare still accept.
    line.valueAt = v;
    return line;
}

std::size_t ProfileDocument::findSection(const std::string& section) const
{
    std::string wanted = trim(section);
    if (wanted.empty())
        return std::string::npos;
    // The first of several sections with the same name wins; the later ones are neither read nor
    // changed.
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Kind::Section && equalNoCase(m_lines[i].name, wanted))
            return i;
    return std::string::npos;
}

std::size_t ProfileDocument::sectionEnd(std::size_t header) const
{
    std::size_t i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != Kind::Section)
        ++i;
    return i;
}

std::size_t ProfileDocument::findKey(std::size_t header, const std::string& key) const
{
    std::string wanted = trim(key);
    // Takes a failed findSection as it is, so callers can chain the two without a check between.
    if (header == std::string::npos || wanted.empty())
        return std::string::npos;
    std::size_t end = sectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i)
        if (m_lines[i].kind == Kind::Key && equalNoCase(m_lines[i].name, wanted))
            return i;
    return std::string::npos;
}

bool ProfileDocument::read(const std::string& section, const std::string& key, std::string& value) const
{
    std::size_t k = findKey(findSection(section), key);
    if (k == std::string::npos)
        return false;
    const Line& line = m_lines[k];
    // The blanks go first, then one pair of matching quotes, so blanks inside the quotes survive.
    // A lone quote character is kept.
    value = trim(line.raw.substr(line.valueAt));
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return true;
}

std::string ProfileDocument::newLineEnd() const
{
    // The first line end in the file sets the style, so lines added to a file with "\r\n" get
    // "\r\n" too.
    for (const Line& line : m_lines)
        if (!line.end.empty())
            return line.end;
    return "\n";
}

void ProfileDocument::insertLine(std::size_t at, const std::string& raw)
{
    std::string end = newLineEnd();
    // The line before may be the last of the file, without a line end.
    if (at > 0 && m_lines[at - 1].end.empty())
        m_lines[at - 1].end = end;
    // Parsed like a loaded line, so the new one can be found at once. Indexes from this position
    // on shift by one.
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), parseLine(raw, end));
}

bool ProfileDocument::write(const std::string& section, const std::string& key, const std::string& value)
{
    std::string sectionName = trim(section);
    std::string keyName = trim(key);
    if (sectionName.empty() || keyName.empty() || hasLineBreak(section) || hasLineBreak(key) ||
        hasLineBreak(value))
        return false;
    // A key line must read back as that key: not as a comment, a section
    // header (a ']' in the value would make one) or a shorter key.
    if (keyName[0] == ';' || keyName[0] == '[' || keyName.find('=') != std::string::npos)
        return false;
    // Parsing skips blanks after '=', so leading ones would be lost anyway; dropping them also
    // lets the comparison with the present value match.
    std::size_t v = 0;
    while (v < value.size() && isBlank(value[v]))
        ++v;
    std::string newValue = value.substr(v);

    std::size_t header = findSection(sectionName);
    if (header == std::string::npos) {
        // A blank line sets off the new section, except in an empty document. Adding y=2 in
        // section b to "[a]\nx=1" gives "[a]\nx=1\n\n[b]\ny=2\n".
        if (!m_lines.empty() && m_lines.back().kind != Kind::Blank)
            insertLine(m_lines.size(), std::string());
        insertLine(m_lines.size(), "[" + sectionName + "]");
        insertLine(m_lines.size(), keyName + "=" + newValue);
        return true;
    }
    std::size_t k = findKey(header, keyName);
    // Setting "Key = 5" to 7 gives "Key = 7". An equal value leaves the line alone, so changeFile
    // sees no difference and skips the write.
    if (k != std::string::npos) {
        Line& line = m_lines[k];
        // Keep the line's own spelling of the key and its blanks around '='.
        if (line.raw.compare(line.valueAt, std::string::npos, newValue) != 0)
            line = parseLine(line.raw.substr(0, line.valueAt) + newValue, line.end);
        return true;
    }
    // The new key goes after the section's last line that is not blank, so the gap before the next
    // header stays. It never moves above its own header.
    std::size_t at = sectionEnd(header);
    while (at > header + 1 && m_lines[at - 1].kind == Kind::Blank)
        --at;
    insertLine(at, keyName + "=" + newValue);
    return true;
}

bool ProfileDocument::remove(const std::string& section, const std::string& key)
{
    std::size_t k = findKey(findSection(section), key);
    if (k == std::string::npos)
        return false;
    // Only the first match goes; a second line with the same key is the one read from then on.
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(k));
    return true;
}

std::vector<std::string> ProfileDocument::keys(const std::string& section) const
{
    std::vector<std::string> names;
    std::size_t header = findSection(section);
    if (header == std::string::npos)
        return names;
    std::size_t end = sectionEnd(header);
    // Names come in file order and in the file's spelling, duplicates included; a line such as
    // "=x" has no name and is left out.
    for (std::size_t i = header + 1; i < end; ++i)
        if (m_lines[i].kind == Kind::Key && !m_lines[i].name.empty())
            names.push_back(m_lines[i].name);
    return names;
}

bool ProfileDocument::hasSection(const std::string& section) const
{
    return findSection(section) != std::string::npos;
}

bool ProfileDocument::addSection(const std::string& section)
{
    std::string sectionName = trim(section);
    if (sectionName.empty() || hasLineBreak(section))
        return false;
    // A section that is already there counts as success and changes nothing.
    if (findSection(sectionName) != std::string::npos)
        return true;
    if (!m_lines.empty() && m_lines.back().kind != Kind::Blank)
        insertLine(m_lines.size(), std::string());
    insertLine(m_lines.size(), "[" + sectionName + "]");
    return true;
}

std::string ProfileDocument::text() const
{
    std::string out;
    for (const Line& line : m_lines) {
        out += line.raw;
        out += line.end;
    }
    return out;
}

// --- file access ---------------------------------------------------------

bool profileRead(const std::string& path, const std::string& section, const std::string& key,
                 std::string& value)
{
    // A hold settles the answer even when it lacks the key; the disk is read only when the path is
    // not held.
    bool found = false;
    if (readHeld(path, [&](const ProfileDocument* doc) { found = doc && doc->read(section, key, value); }))
        return found;
    std::string text;
    if (loadText(path, text) != ReadResult::Ok)
        return false;
    return ProfileDocument(text).read(section, key, value);
}

bool profileWrite(const std::string& path, const std::string& section, const std::string& key,
                  const std::string& value)
{
    // Refuse before touching the folder, so a refused write creates nothing.
    if (!ProfileDocument().write(section, key, value)) {
        errno = EINVAL;
        return false;
    }
    // The captures are copies because the change may stay in the hold's list long after this call.
    // The one given to changeFile below runs before the return, so references are enough there.
    if (changeHeld(path, true, [section, key, value](ProfileDocument& doc) { doc.write(section, key, value); }))
        return true;
    int error = 0;
    const bool ok =
        changeFile(path, true, error, [&](ProfileDocument& doc) { return doc.write(section, key, value); });
    // Set after the folder lock is gone, so nothing overwrites it.
    if (!ok)
        errno = error;
    return ok;
}

bool profileDeleteKey(const std::string& path, const std::string& section, const std::string& key)
{
    // Passing false keeps a missing file missing. A key or section that does not exist is also a
    // success.
    if (changeHeld(path, false, [section, key](ProfileDocument& doc) { doc.remove(section, key); }))
        return true;
    int error = 0;
    const bool ok = changeFile(path, false, error, [&](ProfileDocument& doc) {
        doc.remove(section, key);
        return true;
    });
    if (!ok)
        errno = error;
    return ok;
}

std::vector<std::string> profileKeys(const std::string& path, const std::string& section)
{
    std::vector<std::string> keys;
    if (readHeld(path, [&](const ProfileDocument* doc) {
            if (doc)
                keys = doc->keys(section);
        }))
        return keys;
    std::string text;
    // An unreadable file gives the same empty list as an absent section.
    if (loadText(path, text) != ReadResult::Ok)
        return {};
    return ProfileDocument(text).keys(section);
}

bool profileHasSection(const std::string& path, const std::string& section)
{
    bool has = false;
    if (readHeld(path, [&](const ProfileDocument* doc) { has = doc && doc->hasSection(section); }))
        return has;
    std::string text;
    if (loadText(path, text) != ReadResult::Ok)
        return false;
    return ProfileDocument(text).hasSection(section);
}

bool profileAddSection(const std::string& path, const std::string& section)
{
    // Tried on an empty document first, because a held change's result is ignored: a bad name has
    // to be refused here.
    if (!ProfileDocument().addSection(section)) {
        errno = EINVAL;
        return false;
    }
    if (changeHeld(path, true, [section](ProfileDocument& doc) { doc.addSection(section); }))
        return true;
    int error = 0;
    const bool ok = changeFile(path, true, error, [&](ProfileDocument& doc) { return doc.addSection(section); });
    if (!ok)
        errno = error;
    return ok;
}

}  // namespace plat
