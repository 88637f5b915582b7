/*
 * Walks one plat::DirSearch with m_onEntry as the gate: the accessors use m_entry only while it is
 * true, so a finished scan gives an empty name and no directory.
 */
#include "GDirScan.h"

#include <string>

GDirScan::GDirScan(const GString& pattern, bool skipDots)
    : m_skipDots(skipDots)
{
    findFirst(pattern);
}

GDirScan::~GDirScan()
{
    close();
}

bool GDirScan::findFirst(const GString& pattern)
{
    close();
    m_pattern = pattern;
    m_onEntry = m_search.first(std::string(pattern.c_str()), m_entry);
    if (m_onEntry && m_skipDots)
        return skipDotEntries();
    return m_onEntry;
}

bool GDirScan::findNext()
{
    // The short circuit keeps a finished scan finished: next is not asked again until findFirst.
    m_onEntry = m_onEntry && m_search.next(m_entry);
    if (m_onEntry && m_skipDots)
        return skipDotEntries();
    return m_onEntry;
}

bool GDirScan::skipDotEntries()
{
    // For ".", ".." and "a" this steps twice and stops on "a".
    while (m_onEntry && isDotEntry())
        m_onEntry = m_search.next(m_entry);
    return m_onEntry;
}

bool GDirScan::isDotEntry() const
{
    return m_onEntry && (m_entry.name == "." || m_entry.name == "..");
}

GFileName GDirScan::fileName() const
{
    return m_onEntry ? GFileName(m_entry.name.c_str()) : GFileName("");
}

bool GDirScan::isDirectory() const
{
    return m_onEntry && m_entry.isDirectory;
}

void GDirScan::close()
{
    m_search.close();
    m_onEntry = false;
}
