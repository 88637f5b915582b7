#pragma once
// GStream: the one byte-stream interface for records and files. Streams move
// raw bytes: no framing, no byte order, no buffering of their own. Positions
// are signed 32-bit, so a stream stays below 2 GB.

#include <cstdint>

class GStream {
public:
    enum Access : uint8_t { AccessRead = 0, AccessWrite = 1, AccessReadWrite = 2 };
    enum Origin : uint8_t { OriginBegin = 0, OriginCurrent = 1, OriginEnd = 2 };

    explicit GStream(int access) : m_access(static_cast<uint8_t>(access)) {}
    GStream(const GStream&) = delete;
    GStream& operator=(const GStream&) = delete;
    virtual ~GStream() = default;

    virtual bool seek(int32_t offset, int origin) = 0;
    virtual int32_t tell() = 0;
    // The byte (0..255), or -1 when nothing was read.
    virtual int getChar();
    // The value itself, or -1 when nothing was written.
    virtual int putChar(int value);
    virtual int read(void* buffer, int n) = 0;
    virtual int write(const void* buffer, int n) = 0;
    // Formats through GString::vformat (so at most 1023 characters) and writes
    // the characters without a terminating zero; the count written.
    virtual int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual bool truncate(int32_t position) = 0;
    virtual bool good() { return !failed(); }
    virtual bool failed() = 0;
    virtual bool eof() = 0;
    virtual bool flush() = 0;

    // Bytes between the position and the end, or -1 when the stream cannot
    // tell without side effects. Readers use it to refuse stored lengths that
    // the stream cannot hold before they allocate.
    virtual int64_t bytesLeft() { return -1; }

    int access() const { return m_access; }

private:
    uint8_t m_access;
};

// A stream over a fixed block that belongs to the caller. Reads and writes are
// cut at the block's end; the end flag, once set, stays.
class GMemStream : public GStream {
public:
    GMemStream(void* block, int size, int access);
    ~GMemStream() override = default;

    bool seek(int32_t offset, int origin) override;
    int32_t tell() override { return m_pos; }
    int read(void* buffer, int n) override;
    int write(const void* buffer, int n) override;
    bool truncate(int32_t) override { return false; }
    bool failed() override { return false; }
    bool eof() override { return m_eof; }
    bool flush() override { return true; }
    int64_t bytesLeft() override { return int64_t(m_size) - m_pos; }

private:
    int clip(int n) const;

    uint8_t* m_block;
    int32_t m_size;
    int32_t m_pos = 0;
    bool m_eof = false;
};
