#pragma once
// GDirScan: the entries of a folder that match a wildcard pattern (for example
// a folder followed by "*.*"), in the order the system lists them. Wildcards
// follow the desktop's rules (see plat::matchWildcard).
//
//   for (GDirScan scan(folder + "*.*", true); scan.hasEntry(); scan.findNext())
//       use(scan.fileName());

#include "GFileName.h"
#include "PlatDir.h"

class GDirScan {
public:
    // Starts the scan at once; with skipDots the "." and ".." entries never show.
    GDirScan(const GString& pattern, bool skipDots);
    virtual ~GDirScan();
    GDirScan(const GDirScan&) = delete;
    GDirScan& operator=(const GDirScan&) = delete;

    // Closes an open search and starts anew; true when it stands on an entry.
    bool findFirst(const GString& pattern);
    // Moves on; false, and no entry, at the end.
    bool findNext();
    // Moves past "." and ".."; false when the scan ends doing so.
    bool skipDotEntries();
    bool isDotEntry() const;
    bool hasEntry() const { return m_onEntry; }
    // The current entry's name, without the folder.
    GFileName fileName() const;
    bool isDirectory() const;
    void close();

private:
    GFileName m_pattern;
    bool m_onEntry = false;
    bool m_skipDots;
    plat::DirSearch m_search;
    plat::DirEntry m_entry;
};
