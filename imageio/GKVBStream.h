#pragma once
// GKVBStream: the stream under the KVB format. Every byte at absolute position
// p of the inner stream is stored as (NOT (x XOR key[p mod n])) XOR t(p), t(p)
// being bits 8..15 of p * p in 32 bits; the step is its own inverse, so reads
// and writes apply the same one. Seeks, tells and the status questions go to
// the inner stream unchanged.

#include <cstdint>

#include "GStream.h"
#include "GString.h"

// The scramble key of our KVB files: 28 printable ASCII characters, the same
// in every installation, so that a KVB file reads wherever it was written.
extern const char* const kKVBKey;

class GKVBStream : public GStream {
public:
    // inner is not owned. The key is kKVBKey unless one is given (tests).
    GKVBStream(GStream& inner, int access);
    GKVBStream(GStream& inner, int access, const GString& key);

    bool seek(int32_t offset, int origin) override { return m_inner.seek(offset, origin); }
    int32_t tell() override { return m_inner.tell(); }
    // The inner stream's count; the bytes read are unscrambled at their positions.
    int read(void* buffer, int n) override;
    // Writes a scrambled copy; the caller's bytes stay as they are.
    int write(const void* buffer, int n) override;
    bool truncate(int32_t position) override { return m_inner.truncate(position); }
    bool good() override { return m_inner.good(); }
    bool failed() override { return m_inner.failed(); }
    bool eof() override { return m_inner.eof(); }
    bool flush() override { return m_inner.flush(); }
    int64_t bytesLeft() override { return m_inner.bytesLeft(); }

    // p * p modulo 2^32, kept incrementally: sequential positions cost one
    // addition each; a position below the last one starts again from 0.
    uint32_t positionTerm(uint32_t position);

private:
    void transform(uint8_t* bytes, int n, uint32_t position);

    GStream& m_inner;
    GString m_key;
    uint32_t m_startOffset = 0;  // positions below pass unchanged
    uint32_t m_cachedPosition = 0;
    uint32_t m_cachedTerm = 0;
};
