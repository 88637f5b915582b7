/*
 * Byte streams over one small contract: Read, Write and Seek are supplied by the memory and file
 * classes, and the base class builds its size query and its all-or-nothing transfers on them. Both
 * classes keep a single position that reading and writing share. Failures below show up as short
 * counts or -1; the buffer calls, the file constructor and the whole-file load and save turn them
 * into exceptions.
 */
#include "VclStream.h"

#include <algorithm>
#include <cstring>

#include "PlatFileInfo.h"

int64_t TStream::GetSize()
{
    // Measuring moves the position to the end, so it is noted first and put back afterwards.
    const int64_t here = Seek(0, soFromCurrent);
    const int64_t size = Seek(0, soFromEnd);
    Seek(here, soFromBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, int count)
{
    // A short read throws too, and the bytes it did deliver stay consumed.
    if (count > 0 && Read(buffer, count) != count)
        throw EReadError("Stream-Lesefehler");
}

void TStream::WriteBuffer(const void* buffer, int count)
{
    if (count > 0 && Write(buffer, count) != count)
        throw EWriteError("Stream-Schreibfehler");
}

int TMemoryStream::Read(void* buffer, int count)
{
    // Seek may leave the position past the end; this test keeps the unsigned subtraction below
    // from wrapping.
    if (count <= 0 || m_position >= m_bytes.size())
        return 0;
    const std::size_t n = std::min(std::size_t(count), m_bytes.size() - m_position);
    std::memcpy(buffer, m_bytes.data() + m_position, n);
    m_position += n;
    return int(n);
}

int TMemoryStream::Write(const void* buffer, int count)
{
    if (count <= 0)
        return 0;
    const std::size_t end = m_position + std::size_t(count);
    // Grows only when needed, zero-filling any gap: with 4 bytes held and position 10, writing 2
    // gives 12 bytes, 4 to 9 zero.
    if (end > m_bytes.size())
        m_bytes.resize(end);
    std::memcpy(m_bytes.data() + m_position, buffer, std::size_t(count));
    m_position = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = 0;
    if (origin == soFromCurrent)
        base = int64_t(m_position);
    else if (origin == soFromEnd)
        base = int64_t(m_bytes.size());
    const int64_t to = base + offset;
    // A target before the start leaves the position unchanged.
    if (to < 0)
        return -1;
    m_position = std::size_t(to);
    return to;
}

void TMemoryStream::SetSize(int64_t size)
{
    m_bytes.resize(std::size_t(std::max<int64_t>(size, 0)));
    m_position = std::min(m_position, m_bytes.size());
}

void TMemoryStream::Clear()
{
    m_bytes.clear();
    m_position = 0;
}

void TMemoryStream::LoadFromFile(const AnsiString& fileName)
{
    TFileStream file(fileName, fmOpenRead);
    const int64_t size = file.GetSize();
    if (size < 0 || size > INT32_MAX)
        throw EReadError("Datei zu groß: " + fileName);
    // Reading into a separate buffer keeps the old content and position if ReadBuffer throws.
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    file.ReadBuffer(bytes.data(), int(size));
    m_bytes.swap(bytes);
    m_position = 0;
}

void TMemoryStream::SaveToFile(const AnsiString& fileName)
{
    if (!plat::replaceFileContent(fileName.std(), m_bytes.data(), m_bytes.size()))
        throw EFOpenError("Datei kann nicht geschrieben werden: " + fileName);
}

TFileStream::TFileStream(const AnsiString& fileName, WORD mode)
{
    if (mode == fmCreate) {
        m_file = plat::openFile(fileName.std(), plat::FileCreation::OpenOrCreate, plat::FileAccess::Write);
        if (m_file != plat::kInvalidFile && !plat::truncateFile(m_file, 0)) {
            // The destructor does not run when a constructor throws, so the handle is closed here.
            plat::closeFile(m_file);
            m_file = plat::kInvalidFile;
        }
    } else {
        m_file = plat::openFile(fileName.std(), plat::FileCreation::OpenExisting, plat::FileAccess::Read);
    }
    if (m_file == plat::kInvalidFile)
        throw EFOpenError("Datei kann nicht geöffnet werden: " + fileName);
}

TFileStream::~TFileStream()
{
    plat::closeFile(m_file);
}

int TFileStream::Read(void* buffer, int count)
{
    if (count <= 0)
        return 0;
    const int64_t n = plat::readFile(m_file, buffer, count);
    // An error becomes 0 bytes, which ReadBuffer reports as EReadError.
    return n < 0 ? 0 : int(n);
}

int TFileStream::Write(const void* buffer, int count)
{
    if (count <= 0)
        return 0;
    const int64_t n = plat::writeFile(m_file, buffer, count);
    return n < 0 ? 0 : int(n);
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const plat::SeekOrigin o = origin == soFromBeginning ? plat::SeekOrigin::Begin
                               : origin == soFromCurrent ? plat::SeekOrigin::Current
                                                         : plat::SeekOrigin::End;
    return plat::seekFile(m_file, offset, o);
}
