#pragma once
// Streams of the class library: the abstract TStream, a growable memory
// stream and a file stream over the platform's files. Bitmaps and string
// lists load from and save to them.

#include <cstdint>
#include <vector>

#include "PlatFile.h"
#include "VclSysUtils.h"

enum TSeekOrigin { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

class TStream : public TObject {
    VCL_CLASS(TStream, TObject)

public:
    // The bytes moved (fewer at the end, 0 on failure).
    virtual int Read(void* buffer, int count) = 0;
    virtual int Write(const void* buffer, int count) = 0;
    // The new position, -1 on failure.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t GetPosition() { return Seek(0, soFromCurrent); }
    void SetPosition(int64_t position) { Seek(position, soFromBeginning); }
    int64_t GetSize();

    // All or nothing: EReadError and EWriteError otherwise.
    void ReadBuffer(void* buffer, int count);
    void WriteBuffer(const void* buffer, int count);
};

VCL_EXCEPTION(EStreamError, Exception);
VCL_EXCEPTION(EReadError, EStreamError);
VCL_EXCEPTION(EWriteError, EStreamError);
VCL_EXCEPTION(EFOpenError, EStreamError);

class TMemoryStream : public TStream {
    VCL_CLASS(TMemoryStream, TStream)

public:
    int Read(void* buffer, int count) override;
    int Write(const void* buffer, int count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

    const uint8_t* GetMemory() const { return m_bytes.data(); }
    void SetSize(int64_t size);
    void Clear();
    void LoadFromFile(const AnsiString& fileName);
    // Written whole through a temporary file beside the target.
    void SaveToFile(const AnsiString& fileName);

private:
    std::vector<uint8_t> m_bytes;
    std::size_t m_position = 0;
};

constexpr WORD fmOpenRead = 0x0000;
constexpr WORD fmCreate = 0xFFFF;

// fmOpenRead opens an existing file; fmCreate creates or truncates one.
// Raises EFOpenError when the file cannot be opened.
class TFileStream : public TStream {
    VCL_CLASS(TFileStream, TStream)

public:
    TFileStream(const AnsiString& fileName, WORD mode);
    ~TFileStream() override;

    int Read(void* buffer, int count) override;
    int Write(const void* buffer, int count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

private:
    plat::FileHandle m_file = plat::kInvalidFile;
};
