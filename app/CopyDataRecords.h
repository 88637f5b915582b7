#pragma once
// The records other programs send the main window as WM_COPYDATA, read with
// their sizes checked: a command's record has exactly its kind's size and
// every text field ends inside the field; anything else is no command. Texts
// are single-byte and zero-ended, integers 32-bit little-endian.

#include <cstddef>
#include <cstdint>

#include "GGeometry.h"
#include "GString.h"

class CopyDataRecord {
public:
    static constexpr std::size_t kPathField = 260;
    static constexpr std::size_t kEventField = 256;

    // The bytes stay the caller's; null reads as no bytes.
    CopyDataRecord(uint32_t command, const void* bytes, std::size_t size);

    // Whether the record may be acted on: the updater's records (100, 101)
    // and unknown commands carry nothing to read and always are.
    bool isWellFormed() const;

    uint32_t command() const { return m_command; }
    // The text field at the offset; valid only for a well-formed record.
    GString text(std::size_t offset) const;
    int32_t int32(std::size_t offset) const;
    // Command 11: the caller window and the rectangle, normalised.
    uint32_t caller() const { return uint32_t(int32(kPathField)); }
    ClipRect rectangle() const;

private:
    bool textEnds(std::size_t offset, std::size_t length) const;

    uint32_t m_command;
    const uint8_t* m_bytes;
    std::size_t m_size;
};
