#pragma once
// GFileName: a GString that knows the path separator '/'. It gives and changes
// the folder part, the name and the extension. The search for the last
// separator or dot never looks at the final character, so a folder path with
// its trailing '/' ("/pics/") has the folder part "/" and the name "pics/".
//
// Beside it the file-system questions the whole system asks, and GTmpCurDir.

#include <cstdint>

#include "GString.h"

class GFileName : public GString {
public:
    GFileName() = default;
    GFileName(const GFileName& other) = default;
    GFileName(const GString& other) : GString(other) {}
    GFileName(const char* text) : GString(text) {}
    ~GFileName() override = default;

    GFileName& operator=(const GFileName& other) = default;
    GFileName& operator=(const GString& other);
    GFileName& operator=(const char* text);

    static const GString& separator();

    // The text up to and including the last separator; "" without one.
    GFileName getPath() const;
    // The part after the last separator; without its extension and dot when
    // withExtension is false. A text without a separator comes back whole.
    GFileName getName(bool withExtension = true) const;
    // The text after the last dot of the name part, lower-cased; "" without one.
    GString getExtension() const;
    bool hasExtension() const { return !getExtension().isEmpty(); }

    // The folder part, then name; with keepExtension a dot and the old
    // (lower-cased) extension follow when there is one. The new name never ends
    // in a dot: Linux would keep it in the file name.
    void setName(const GString& name, bool keepExtension);
    // Replaces the name's last extension (the case stays as given), or adds
    // one to a name without a dot; the folder part is left alone.
    void setExtension(const GString& extension);

    // A copy that ends with the separator (the empty path gives "/").
    GFileName withSeparator() const;
    void appendSeparator();

private:
    // Position of the last separator, or of the last dot after it, both
    // searched without the final character; -1 when there is none.
    int separatorPos() const;
    int extensionDotPos() const;
};

// True when the path exists and is not a folder.
bool fileExists(const GString& path);
// True when the path exists and is a folder.
bool dirExists(const GString& path);
// Size in bytes (opened as a read stream and sought to its end); -1 when it
// cannot be opened (a missing file, or one open for writing) or is too large.
int64_t getFileSize(const GString& path);
// Deletes a file; false for a folder, a missing file or one that is open.
bool deleteFile(const GString& path);
// The per-user temporary folder with a trailing separator; "" when there is
// none. See plat::tempDir.
GFileName getTempDir();
// The stand-ins for the Windows folder and the system folder (plat::windowsDir),
// with a trailing separator; "" when there is none.
GFileName getWindowsDirectory();
GFileName getSystemDirectory();
// The current folder with one separator always appended (the root gives
// "//"); "" when the system call fails.
GFileName getCurrentDir();
bool setCurrentDir(const GString& path);

// Sets the current folder for its lifetime and restores the previous one.
// Failures on either side are ignored.
class GTmpCurDir {
public:
    GTmpCurDir();
    explicit GTmpCurDir(const GFileName& folder);
    virtual ~GTmpCurDir();
    GTmpCurDir(const GTmpCurDir&) = delete;
    GTmpCurDir& operator=(const GTmpCurDir&) = delete;

private:
    GFileName m_previous;
};
