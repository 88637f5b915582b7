#pragma once
// Streams for the record tests.

#include <cstdint>
#include <vector>

#include "GStream.h"

// A memory stream that cannot tell how much is left, like a pipe: readers
// must then cope with a short read instead of refusing up front.
class UnsizedMemStream : public GMemStream {
public:
    using GMemStream::GMemStream;
    int64_t bytesLeft() override { return -1; }
};

// A growing byte buffer to write records into.
class ByteSink : public GStream {
public:
    ByteSink() : GStream(AccessWrite) {}
    bool seek(int32_t, int) override { return false; }
    int32_t tell() override { return int32_t(bytes.size()); }
    int read(void*, int) override { return 0; }
    int write(const void* buffer, int n) override
    {
        const auto* p = static_cast<const uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + (n > 0 ? n : 0));
        return n > 0 ? n : 0;
    }
    bool truncate(int32_t) override { return false; }
    bool failed() override { return false; }
    bool eof() override { return false; }
    bool flush() override { return true; }

    std::vector<uint8_t> bytes;
};
