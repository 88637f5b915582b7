#include "GZip.h"

#include <cerrno>
#include <string>

#include <minizip/zip.h>

namespace {

// The source of an entry, closed on every way out.
class SourceFile {
public:
    explicit SourceFile(const char* path)
        : m_file(plat::openFile(path, plat::FileCreation::OpenExisting, plat::FileAccess::ReadAlone))
    {
    }
    ~SourceFile()
    {
        if (m_file != plat::kInvalidFile)
            plat::closeFile(m_file);
    }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    bool isOpen() const { return m_file != plat::kInvalidFile; }
    plat::FileHandle handle() const { return m_file; }

private:
    plat::FileHandle m_file;
};

// Version made by: Unix host, so readers take the upper half of the external
// attributes as the file's mode; format version 2.0.
constexpr uLong kVersionMadeBy = (3u << 8) | 20u;
// General purpose flag bit 11: the name is UTF-8.
constexpr uLong kFlagUtf8Name = 0x800;
// The low byte of the external attributes is the DOS attribute byte.
constexpr uLong kDosReadOnly = 0x01;

bool hasNonAscii(const GString& text)
{
    for (int i = 0; i < text.length(); ++i)
        if (static_cast<unsigned char>(text.at(i)) >= 0x80)
            return true;
    return false;
}

// A DOS date holds the years 1980 to 2107; a time outside is stored as the
// nearest one inside rather than as a wrapped, meaningless date.
tm_zip dosRangeTime(const plat::CalendarTime& t)
{
    tm_zip z = {};
    if (t.year < 1980) {
        z.tm_year = 1980;
        z.tm_mday = 1;
        return z;
    }
    if (t.year > 2107) {
        z = {58, 59, 23, 31, 11, 2107};
        return z;
    }
    z.tm_sec = static_cast<uInt>(t.second > 59 ? 59 : t.second);  // a leap second
    z.tm_min = static_cast<uInt>(t.minute);
    z.tm_hour = static_cast<uInt>(t.hour);
    z.tm_mday = static_cast<uInt>(t.day);
    z.tm_mon = static_cast<uInt>(t.month - 1);
    z.tm_year = static_cast<uInt>(t.year);
    return z;
}

}  // namespace

GZip::GZip() = default;

GZip::GZip(const char* archivePath, const char* baseFolder, bool append)
{
    if (archivePath)
        open(archivePath, baseFolder, append);
}

GZip::~GZip()
{
    close();
}

bool GZip::setLevel(uint8_t level)
{
    if (level <= 9)
        m_level = level;
    else if (level == 255)
        m_level = -1;
    else
        return false;
    return true;
}

bool GZip::open(const char* archivePath, const char* baseFolder, bool append)
{
    close();
    m_archiveError = 0;
    if (!archivePath || !*archivePath)
        return false;
    std::string target;
    if (!plat::makeAbsolutePath(archivePath, target) || target.back() == '/')
        return false;
    plat::FileStatus existing;
    bool exists = plat::fileStatus(target, existing);
    if (exists && !existing.isRegular)
        return false;

    std::string base;
    if (!baseFolder) {
        base = target.substr(0, target.rfind('/') + 1);
    } else if (*baseFolder) {
        if (!plat::makeAbsolutePath(baseFolder, base))
            return false;
        if (base.back() != '/')
            base += '/';
    }

    target = plat::saveTargetOf(target);
    std::string temp;
    errno = 0;
    if (!plat::createTempFileBeside(target, temp)) {
        m_archiveError = errno ? errno : EIO;
        return false;
    }
    bool addToOld = append && exists;
    errno = 0;
    if (addToOld && !plat::copyFileContent(target, temp)) {
        m_archiveError = errno ? errno : EIO;
        plat::deleteFile(temp);
        return false;
    }
    errno = 0;
    zipFile zip = zipOpen64(temp.c_str(), addToOld ? APPEND_STATUS_ADDINZIP : APPEND_STATUS_CREATE);
    if (!zip) {
        // Not the system's fault: an old file that is no archive.
        m_archiveError = errno ? errno : EINVAL;
        plat::deleteFile(temp);
        return false;
    }
    m_archive = zip;
    m_archivePath = target.c_str();
    m_tempPath = temp.c_str();
    m_baseFolder = base.c_str();
    return true;
}

void GZip::makeAbsolute(GString& path) const
{
    if (path.isEmpty() || path.at(0) != '/')
        path = m_baseFolder + path;
}

bool GZip::entryName(const GString& path, bool flatten, GString& name, GString& source) const
{
    // Names are relative to the base folder; without one, to the current
    // folder for a relative path and to the root for an absolute one.
    std::string root = m_baseFolder.c_str();
    if (root.empty() && !plat::makeAbsolutePath(path.at(0) == '/' ? "/" : "./", root))
        return false;
    GString within = path;
    makeAbsolute(within);
    std::string full;
    if (!plat::makeAbsolutePath(within.c_str(), full) || full.back() == '/')
        return false;
    std::string entry;
    if (flatten) {
        entry = full.substr(full.rfind('/') + 1);
    } else {
        // Compared after "." and ".." are resolved, so no path climbs out.
        if (full.compare(0, root.size(), root) != 0)
            return false;
        entry = full.substr(root.size());
    }
    if (entry.empty() || entry.size() > size_t(kMaxEntryName))
        return false;
    name = entry.c_str();
    source = full.c_str();
    return true;
}

bool GZip::addFile(const char* path, bool flatten)
{
    if (!m_archive || !path || !*path)
        return false;
    GString name;
    GString source;
    if (!entryName(path, flatten, name, source))
        return false;

    // No sharing: a file that another opener holds, reading or writing, is
    // not added, and nobody writes it while it is deflated.
    SourceFile in(source.c_str());
    plat::FileStatus status;
    plat::CalendarTime time;
    if (!in.isOpen() || !plat::fileStatus(in.handle(), status) || !status.isRegular ||
        !plat::calendarTime(status.modifiedSeconds, status.modifiedNanoseconds, true, time))
        return false;

    zip_fileinfo info = {};
    info.tmz_date = dosRangeTime(time);
    info.dosDate = 0;
    info.internal_fa = 0;
    info.external_fa = (uLong(status.mode & 0xffffu) << 16) | ((status.mode & 0200) ? 0 : kDosReadOnly);
    // Zip64 records only when a size needs them, so small archives stay
    // readable by every tool.
    int zip64 = status.size >= 0xffffffffLL ? 1 : 0;

    zipFile zip = static_cast<zipFile>(m_archive);
    if (m_archiveError)
        return false;
    errno = 0;
    bool ok = zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      m_level, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                      kVersionMadeBy, hasNonAscii(name) ? kFlagUtf8Name : 0, zip64) == ZIP_OK;
    if (ok) {
        ++m_filesAdded;
        char block[kBlockSize];
        for (;;) {
            int64_t n = plat::readFile(in.handle(), block, kBlockSize);
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            m_bytesAdded += n;
            errno = 0;
            if (zipWriteInFileInZip(zip, block, static_cast<unsigned>(n)) != ZIP_OK) {
                m_archiveError = errno ? errno : EIO;
                ok = false;
                break;
            }
        }
    } else {
        m_archiveError = errno ? errno : EIO;
    }
    // Closed also when beginning failed, so the next entry starts clean.
    errno = 0;
    if (zipCloseFileInZip(zip) != ZIP_OK) {
        if (!m_archiveError)
            m_archiveError = errno ? errno : EIO;
        ok = false;
    }
    return ok;
}

bool GZip::close()
{
    bool ok = true;
    int error = m_archiveError;
    if (m_archive) {
        errno = 0;
        ok = zipClose(static_cast<zipFile>(m_archive), nullptr) == ZIP_OK;
        if (!ok && !error)
            error = errno ? errno : EIO;
        m_archive = nullptr;
        // An archive whose writes failed is damaged even when its end went out.
        ok = ok && !error;
        if (ok && !plat::renameFile(m_tempPath.c_str(), m_archivePath.c_str())) {
            error = errno;
            ok = false;
        }
        if (!ok)
            plat::deleteFile(m_tempPath.c_str());
    }
    resetState();
    // Kept after the reset, so the caller can say why close failed.
    m_archiveError = error;
    return ok;
}

void GZip::resetState()
{
    m_baseFolder.clear();
    m_archivePath.clear();
    m_tempPath.clear();
    m_filesAdded = 0;
    m_bytesAdded = 0;
}

bool getFileTime(const GString& path, plat::CalendarTime& time, bool local)
{
    time = plat::CalendarTime();
    plat::FileStatus status;
    return plat::fileStatus(path.c_str(), status) &&
           plat::calendarTime(status.modifiedSeconds, status.modifiedNanoseconds, local, time);
}
