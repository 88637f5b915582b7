#pragma once
// Folders: wildcard scans of a folder and the folders the program keeps its
// temporary and system files in.

#include <string>

namespace plat {

// Wildcards as the desktop's file search knows them: '*' stands for any run of
// characters, '?' for exactly one, letters match in either case (ASCII), and a
// final ".*" also matches a name without any dot, so "*.*" matches every name.
bool matchWildcard(const std::string& pattern, const std::string& name);

struct DirEntry {
    std::string name;  // without the folder
    bool isDirectory = false;  // a symlink counts as what it points to
};

// Entries of one folder that match a wildcard, in the order the system lists
// them, "." and ".." included when they match.
class DirSearch {
public:
    DirSearch() = default;
    ~DirSearch();
    DirSearch(const DirSearch&) = delete;
    DirSearch& operator=(const DirSearch&) = delete;

    // pattern is a folder part up to its last '/' (none: the current folder)
    // and a wildcard for the names. Closes an open search, then finds the
    // first match; false when there is none (the search is then closed).
    bool first(const std::string& pattern, DirEntry& entry);
    // The next match; false, and the search closed, at the end.
    bool next(DirEntry& entry);
    void close();
    bool isOpen() const { return m_dir != nullptr; }

private:
    void* m_dir = nullptr;  // the system's DIR
    std::string m_wildcard;
};

// The per-user temporary folder, without a trailing '/': "glimmerhaus-<uid>"
// below $TMPDIR (or /tmp when that is unset or empty), created with mode 0700
// when missing. "" when it cannot be made, is no folder (a symlink included)
// or belongs to another user; nothing falls back to another folder.
std::string tempDir();

// Stand-ins for the desktop's own folders, one per user, created when missing:
// below $XDG_DATA_HOME (or $HOME/.local/share) the folders
// "glimmerhaus/windows" (the "Windows folder": the wallpaper bitmap, the
// scanner library) and "glimmerhaus/system" (the "system folder"). No trailing
// '/'; "" when neither variable is set or the folder cannot be made.
std::string windowsDir();
std::string systemDir();

}  // namespace plat
