#pragma once
// Temporary streams that fail part-way, for checking the undo paths against a
// full disk or a damaged file: an armed failure goes to the first stream that
// writes (or reads) after arming, which then moves that many more bytes and
// fails every transfer until the next seek (a passing fault: the stream can
// be read again from a fresh position).

#include <cstdint>

#include "GFileStream.h"

namespace GH {

class FailingTmpFileStream : public GTmpFileStream {
public:
    FailingTmpFileStream() = default;
    int read(void* buffer, int n) override;
    int write(const void* buffer, int n) override;
    bool seek(int32_t offset, int origin) override;
    bool failed() override { return m_broken || GTmpFileStream::failed(); }

private:
    int64_t m_writeLeft = -1;  // -1 unlimited
    int64_t m_readLeft = -1;
    bool m_broken = false;
};

// Arms the next writing (reading) stream to fail after the bytes given; -1
// disarms. Only FailingTmpFileStream streams take them.
void armStreamWriteFailure(int64_t afterBytes);
void armStreamReadFailure(int64_t afterBytes);
// A new FailingTmpFileStream, for setActionBackupStreamSource.
GTmpFileStream* newFailingTmpFileStream();

}  // namespace GH
