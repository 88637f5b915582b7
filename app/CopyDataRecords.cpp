/*
 * Checks a received record's size and text endings by its command, and reads single fields out of
 * its bytes. The readers check no bounds themselves, so isWellFormed has to pass before text,
 * int32 or rectangle is called.
 */
#include "CopyDataRecords.h"

#include <cstring>

#include "AppMain.h"

CopyDataRecord::CopyDataRecord(uint32_t command, const void* bytes, std::size_t size)
    : m_command(command), m_bytes(static_cast<const uint8_t*>(bytes)), m_size(bytes ? size : 0)
{
}

bool CopyDataRecord::textEnds(std::size_t offset, std::size_t length) const
{
    // The size test must come first, as it keeps memchr inside the record.
    return offset + length <= m_size && std::memchr(m_bytes + offset, 0, length) != nullptr;
}

bool CopyDataRecord::isWellFormed() const
{
    switch (m_command) {
    case cdOpenFile:
    case cdOpenForPrint:
    case cdSkinEditor:
        return m_size == kPathField && textEnds(0, kPathField);
    case cdOpenTutor:
        return m_size == kPathField + 4 && textEnds(0, kPathField);
    case cdDvdLayout:
        return m_size == kPathField + kEventField && textEnds(0, kPathField) && textEnds(kPathField, kEventField);
    case cdDvdLayoutBackground:
        return m_size == 2 * kPathField + kEventField && textEnds(0, kPathField) &&
               textEnds(kPathField, kPathField) && textEnds(2 * kPathField, kEventField);
    case cdTemplateEditor:
        // The 20 bytes are five integers: the caller at 260 and the rectangle's four at 264 to
        // 276, ending at 280.
        return m_size == kPathField + 20 && textEnds(0, kPathField);
    default:
        return true;
    }
}

GString CopyDataRecord::text(std::size_t offset) const
{
    return GString(reinterpret_cast<const char*>(m_bytes + offset));
}

int32_t CopyDataRecord::int32(std::size_t offset) const
{
    const uint8_t* p = m_bytes + offset;
    // Assembled bytewise, so the offset needs no alignment.
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

ClipRect CopyDataRecord::rectangle() const
{
    return ClipRect(int32(kPathField + 4), int32(kPathField + 8), int32(kPathField + 12), int32(kPathField + 16))
        .normalized();
}
