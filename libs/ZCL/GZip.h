#pragma once
// GZip: writes ZIP archives through minizip. Each file is stored under its
// path relative to a base folder; a path that leaves the base folder is
// refused. The archive is built in a temporary file beside it and renamed into
// place by close(), so a failed run never leaves half an archive over an old
// one; an archive reached through a symbolic link replaces the link's target.
// Every failure is a false result; nothing throws.

#include <cstdint>

#include "GString.h"
#include "PlatFileInfo.h"

class GZip {
public:
    // Longest entry name stored; longer ones are refused, not cut.
    static constexpr int kMaxEntryName = 259;
    // Sources are read and deflated in blocks of this many bytes.
    static constexpr int kBlockSize = 2048;

    GZip();
    // With a path, opens at once (see open).
    GZip(const char* archivePath, const char* baseFolder, bool append);
    virtual ~GZip();
    GZip(const GZip&) = delete;
    GZip& operator=(const GZip&) = delete;

    // 0..9 as they are, 255 for the library's default (-1); anything else is
    // refused and the level stays.
    bool setLevel(uint8_t level);

    // Closes any open archive, then opens archivePath (made absolute; it need
    // not exist). append adds to an existing archive, or creates one when
    // there is none. baseFolder: null for the archive's own folder, "" for no
    // base folder, else that folder.
    bool open(const char* archivePath, const char* baseFolder, bool append);

    // Adds one file. Without flatten the entry name is the path relative to
    // the base folder (a relative path is taken relative to it); with flatten
    // the file's name alone.
    bool addFile(const char* path, bool flatten);

    // Writes the central directory and renames the archive into place; then
    // clears the base folder and both counters. true also when nothing was open.
    bool close();

    // A relative path gets the base folder put in front.
    void makeAbsolute(GString& path) const;

    bool isOpen() const { return m_archive != nullptr; }
    int level() const { return m_level; }
    const GString& baseFolder() const { return m_baseFolder; }
    // The errno of a failed open, or of the first failed write to the
    // archive since open (0 when none). Once a write failed the archive is
    // damaged: close() then removes it and answers false, and the old file
    // stays.
    int archiveError() const { return m_archiveError; }
    int filesAdded() const { return m_filesAdded; }
    int64_t bytesAdded() const { return m_bytesAdded; }

private:
    bool entryName(const GString& path, bool flatten, GString& name, GString& source) const;
    void resetState();

    void* m_archive = nullptr;  // minizip's zipFile
    GString m_baseFolder;  // with a trailing '/', or empty
    int32_t m_filesAdded = 0;
    int64_t m_bytesAdded = 0;
    int m_level = -1;
    int m_archiveError = 0;
    GString m_archivePath;  // where close() puts the archive
    GString m_tempPath;  // where it is written until then
};

// The last-write time of a file as calendar fields, in local time or UTC.
// Clears time first; false when nothing is at the path.
bool getFileTime(const GString& path, plat::CalendarTime& time, bool local);
