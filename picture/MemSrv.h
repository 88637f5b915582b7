#pragma once
// MemSrv: the one allocator of pixel storage, and MemChunk, the block it hands
// out. Blocks up to the threshold come from the heap, larger ones are pages of
// their own, so large images neither fragment nor bloat the heap. The service
// never throws: failure is a null chunk or a false answer.

#include <cstdint>

class GStream;
class MemChunk;

class MemSrv {
public:
    static constexpr uint32_t kLargeBlockThreshold = 1048576;

    MemSrv() = default;
    MemSrv(const MemSrv&) = delete;
    MemSrv& operator=(const MemSrv&) = delete;
    virtual ~MemSrv() = default;

    // Null for a negative size or when no memory is left; the counts then stay.
    void* allocate(int32_t size, bool zeroFill);
    // The size decides the route back, as it decided the route out. The count
    // falls whatever the system answers; the system's answer is returned.
    bool release(void* block, int32_t size);
    void* heapAlloc(int32_t size, bool zeroFill);
    bool heapFree(void* block);

    MemChunk* newChunk(int32_t size, bool zeroFill);
    void freeChunk(MemChunk& chunk);

    // Statistics: bytes handed out and not given back, and their highest value.
    uint32_t currentBytes() const { return m_current; }
    uint32_t peakBytes() const { return m_peak; }
    uint32_t threshold() const { return m_threshold; }

    // The service pixel maps take their storage from: the one the core
    // installs, or a process-wide default until then (tests, tools).
    static MemSrv& current();
    // Installs a service (not owned; null restores the default) and returns
    // the one installed before.
    static MemSrv* setCurrent(MemSrv* service);

private:
    uint32_t m_current = 0;
    uint32_t m_peak = 0;
    uint32_t m_threshold = kLargeBlockThreshold;
};

// A block of a MemSrv, owned exclusively; destroying the chunk gives it back.
class MemChunk {
public:
    MemChunk(int32_t size, void* data, MemSrv* owner);
    MemChunk(const MemChunk&) = delete;
    MemChunk& operator=(const MemChunk&) = delete;
    virtual ~MemChunk();

    int32_t size() const { return m_size; }
    uint8_t* data() { return m_data; }
    const uint8_t* data() const { return m_data; }
    MemSrv* owner() const { return m_owner; }

    // The same size keeps the contents; any other gives a new block whose
    // contents are undefined. False when memory runs out, the old block kept.
    bool resize(int32_t newSize);
    // A byte copy from the same owner; null when memory runs out.
    MemChunk* clone() const;

    // The chunk record: length (signed 32-bit, little-endian), then the bytes.
    bool write(GStream& stream) const;
    // True only when a length from 1 to what the stream holds came and every
    // byte of it was read; the chunk then has the stored length. On failure
    // the chunk keeps its size and bytes.
    bool read(GStream& stream);
    // The same, refusing any stored length other than `requiredLength`
    // before it allocates.
    bool read(GStream& stream, int32_t requiredLength);

private:
    bool readRecord(GStream& stream, int64_t requiredLength);
    // Takes the block in place of the current one, giving the old one back.
    void adopt(void* data, int32_t size);

    MemSrv* m_owner;
    int32_t m_size;
    uint8_t* m_data;
};
