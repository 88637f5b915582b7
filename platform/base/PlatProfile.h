#pragma once
// Ini (profile) files with the rules the program's settings files were made
// under: sections and keys compared without regard to ASCII case, the first
// match winning; blanks trimmed around names and values; one pair of
// surrounding quotes dropped when a value is read. A write changes only the
// line it concerns: comments, blank and unknown lines stay as they are.
//
// Without a hold (ProfileHold) every call reads the file, so a value written
// is seen by the next read at once, also in another process. A write replaces the file
// by a complete new one (temporary file in the same folder, then rename)
// while holding an advisory lock on the folder, so concurrent writers never
// lose each other's changes and readers never see half a file.

#include <cstddef>
#include <string>
#include <vector>

namespace plat {

// The parsed text of one profile file. Lines keep their bytes and line ends,
// so text() gives the input back unchanged until something is set or removed.
class ProfileDocument {
public:
    ProfileDocument() = default;
    explicit ProfileDocument(const std::string& text);

    // The value of the first matching key of the first matching section,
    // blanks trimmed and one pair of surrounding quotes (" or ') removed;
    // false when the section or key is missing.
    bool read(const std::string& section, const std::string& key, std::string& value) const;
    // Sets a key. Refused (false, nothing changed) for an empty section or
    // key name, for CR or LF in any of the three texts, which would start a
    // new line and so inject keys, and for a key name that would not read
    // back as a key (one starting with ';' or '[', or holding '=').
    // Leading blanks of the value are dropped.
    // A new key goes after the last non-blank line of its section, a new
    // section at the end.
    bool write(const std::string& section, const std::string& key, const std::string& value);
    // Removes the first matching key line; false when there was none.
    bool remove(const std::string& section, const std::string& key);
    // The key names of the first matching section in file order; comments,
    // lines without '=' and empty names are not keys.
    std::vector<std::string> keys(const std::string& section) const;
    // Whether a section of that name is there (with or without keys).
    bool hasSection(const std::string& section) const;
    // Adds an empty section at the end unless one of that name is there.
    // Refused (false) for an empty name and for CR or LF in it.
    bool addSection(const std::string& section);

    std::string text() const;

private:
    enum class Kind { Blank, Comment, Section, Key, Other };
    struct Line {
        std::string raw;  // without the line end
        std::string end;  // "\n", "\r\n" or "" for a last line without one
        Kind kind = Kind::Other;
        std::string name;        // section or key name, trimmed
        std::size_t valueAt = 0;  // key lines: where the value starts in raw
    };

    static Line parseLine(std::string raw, std::string end);
    // Index of the first section header matching, or npos.
    std::size_t findSection(const std::string& section) const;
    // One past the last line of the section whose header is at index.
    std::size_t sectionEnd(std::size_t header) const;
    std::size_t findKey(std::size_t header, const std::string& key) const;
    // The line end new lines get: the file's own, or "\n".
    std::string newLineEnd() const;
    void insertLine(std::size_t at, const std::string& raw);

    std::vector<Line> m_lines;
};

// Files bigger than this are not profile files; reads see them as missing
// and writes are refused.
constexpr std::size_t kMaxProfileFileSize = 16u << 20;

// The value of section/key in the file at path; false when the file, the
// section or the key is missing.
bool profileRead(const std::string& path, const std::string& section, const std::string& key,
                 std::string& value);
// Sets section/key; creates the file or section when missing (through a
// symbolic link, also a dangling one, the file it points to). False when
// refused (see ProfileDocument::write; errno EINVAL) or when the file cannot
// be replaced (errno says why: a missing folder, a full disk, a read-only
// mount...); the old file then stays as it was.
bool profileWrite(const std::string& path, const std::string& section, const std::string& key,
                  const std::string& value);
// Removes section/key. True also when it was not there (the file is then
// left untouched, and not created); on failure errno says why.
bool profileDeleteKey(const std::string& path, const std::string& section, const std::string& key);
// The keys of a section in file order; empty for a missing file or section.
std::vector<std::string> profileKeys(const std::string& path, const std::string& section);
// Whether the file has the section; false for a missing file.
bool profileHasSection(const std::string& path, const std::string& section);
// Adds an empty section (see ProfileDocument::addSection), creating the file
// when missing; true also when the section was there already.
bool profileAddSection(const std::string& path, const std::string& section);

// Keeps one profile file in memory while an owner works through many of its
// keys (a start reading and setting dozens, a close writing them back). For
// as long as a hold on the path lasts, the profile functions above given the
// same path text read the copy taken when the hold began and collect their
// changes in it, refusing what they would refuse otherwise; nothing is
// written. The end of the last hold on the path (or flush) replays the
// collected changes onto the file as it is then, under the folder lock, and
// replaces it once, so another process's changes to other keys survive.
// Holds on one path nest; they may be taken from any thread.
class ProfileHold {
public:
    explicit ProfileHold(const std::string& path);
    // Ends the hold (flushing when it is the last one).
    ~ProfileHold();
    ProfileHold(const ProfileHold&) = delete;
    ProfileHold& operator=(const ProfileHold&) = delete;

    // Writes the changes collected so far; the hold goes on. False when the
    // file could not be replaced (errno says why; the changes are then
    // dropped, as a direct write would have lost them).
    bool flush();

private:
    std::string m_path;
};

// Whether a hold on the path text is in force.
bool profileHeld(const std::string& path);

}  // namespace plat
