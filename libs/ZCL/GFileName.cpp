/*
 * Splits and rebuilds paths by position: separatorPos and extensionDotPos find the cuts, and the
 * getters and setters work from them. setName and setExtension assemble a new text and assign it
 * to the object. Most of the free functions pass their question straight to the plat layer, but
 * getFileSize goes through GFileStream, so that class's sharing and size limits apply. GTmpCurDir
 * builds on getCurrentDir and setCurrentDir.
 */
#include "GFileName.h"

#include <string>

#include "GException.h"
#include "GFileStream.h"
#include "PlatDir.h"
#include "PlatFile.h"

namespace {

// The temporary folder keeps the desktop's path limit: longer ones count as none.
constexpr int kMaxTempDirLength = 260;

std::string toStd(const GString& s)
{
    return std::string(s.c_str());
}

// Last position of c in text, leaving out the final character.
int findLastBeforeEnd(const GString& text, char c)
{
    // Starting at length - 2 skips the final character. For a text of zero or one character the
    // start is negative, the loop does not run and the result is -1.
    for (int i = text.length() - 2; i >= 0; --i)
        if (text.at(i) == c)
            return i;
    return -1;
}

GFileName folderWithSeparator(const std::string& folder)
{
    GFileName result(folder.c_str());
    // An empty folder means there is none and has to stay empty: appendSeparator would turn it
    // into "/", the root.
    if (!result.isEmpty())
        result.appendSeparator();
    return result;
}

}  // namespace

GFileName& GFileName::operator=(const GString& other)
{
    GString::operator=(other);
    return *this;
}

GFileName& GFileName::operator=(const char* text)
{
    GString::operator=(text);
    return *this;
}

const GString& GFileName::separator()
{
    static const GString s("/");
    return s;
}

int GFileName::separatorPos() const
{
    return findLastBeforeEnd(*this, '/');
}

int GFileName::extensionDotPos() const
{
    // Only a dot in the name part counts: "/my.dir/readme" has no extension.
    const int dot = findLastBeforeEnd(*this, '.');
    return dot > separatorPos() ? dot : -1;
}

GFileName GFileName::getPath() const
{
    const int s = separatorPos();
    return s < 0 ? GFileName("") : GFileName(left(s + 1));
}

GFileName GFileName::getName(bool withExtension) const
{
    const int s = separatorPos();
    if (s < 0)
        return *this;
    // Here -1 means no cut. In "/a/b.txt" s is 2 and d is 4, so without the extension 4 - 2 - 1 =
    // 1 character is taken from position 3, which is "b".
    const int d = withExtension ? -1 : extensionDotPos();
    return d > s ? substring(s + 1, d - s - 1) : substring(s + 1);
}

GString GFileName::getExtension() const
{
    const int d = extensionDotPos();
    return d < 0 ? GString("") : substring(d + 1).toLower();
}

void GFileName::setName(const GString& name, bool keepExtension)
{
    // Read before the object is overwritten below. For "/pics/old.JPG" the name "new" with
    // keepExtension gives "/pics/new.jpg".
    const GString extension = getExtension();
    GString part = name;
    if (keepExtension && !extension.isEmpty())
        part += "." + extension;
    int end = part.length();
    while (end > 0 && part.at(end - 1) == '.')
        --end;
    if (end > 0)  // a name of dots only ("..") stays as given
        part = part.left(end);
    *this = getPath() + part;
}

void GFileName::setExtension(const GString& extension)
{
    if (isEmpty())
        return;
    // Without a separator s + 1 is 0, so the whole text is the name. Only the last piece is
    // replaced: "b.tar.gz" with "zip" becomes "b.tar.zip".
    const int s = separatorPos();
    GStringVector pieces = substring(s + 1).split(".");
    GString name;
    if (pieces.size() <= 1) {
        name = (pieces.empty() ? GString("") : pieces[0]) + "." + extension;
    } else {
        pieces.back() = extension;
        name = pieces.join(".");
    }
    *this = left(s + 1) + name;
}

GFileName GFileName::withSeparator() const
{
    GFileName result(*this);
    result.appendSeparator();
    return result;
}

void GFileName::appendSeparator()
{
    // The empty test comes first, so at is not asked for position -1.
    if (isEmpty() || at(length() - 1) != '/')
        *this += separator();
}

bool fileExists(const GString& path)
{
    return plat::pathKind(toStd(path)) == plat::PathKind::File;
}

bool dirExists(const GString& path)
{
    return plat::pathKind(toStd(path)) == plat::PathKind::Directory;
}

int64_t getFileSize(const GString& path)
{
    try {
        GFileStream file(path, GFileStream::OpenExisting, GStream::AccessRead);
        // The seek fails when the end lies past INT32_MAX.
        if (!file.seek(0, GStream::OriginEnd))
            return -1;
        return file.tell();
    } catch (const GExFileStreamError&) {
        return -1;
    }
}

bool deleteFile(const GString& path)
{
    return plat::deleteFile(toStd(path));
}

GFileName getTempDir()
{
    GFileName folder = folderWithSeparator(plat::tempDir());
    // The added separator counts: a folder of 259 characters without one just fits, one of 260
    // does not.
    return folder.length() > kMaxTempDirLength ? GFileName("") : folder;
}

GFileName getWindowsDirectory()
{
    return folderWithSeparator(plat::windowsDir());
}

GFileName getSystemDirectory()
{
    return folderWithSeparator(plat::systemDir());
}

GFileName getCurrentDir()
{
    const std::string folder = plat::currentDir();
    if (folder.empty())
        return GFileName("");
    // One separator always, so the root gives "//".
    return GFileName(folder.c_str()) + GFileName::separator();
}

bool setCurrentDir(const GString& path)
{
    return plat::setCurrentDir(toStd(path));
}

GTmpCurDir::GTmpCurDir() : m_previous(getCurrentDir())
{
}

GTmpCurDir::GTmpCurDir(const GFileName& folder) : m_previous(getCurrentDir())
{
    // The initialiser has already saved the old folder; saving it after this call would restore
    // the new one.
    setCurrentDir(folder);
}

GTmpCurDir::~GTmpCurDir()
{
    setCurrentDir(m_previous);
}
