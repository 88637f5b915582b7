/*
 * Makes a temporary file stream stop part-way on demand. Arming sets a global byte budget, which
 * allowance hands to the first stream that transfers in that direction without a budget of its
 * own, clearing the global. read and write charge the budget, and a request larger than the rest
 * breaks the stream until a seek.
 */
#include "FailingTmpFileStream.h"

#include <algorithm>

namespace GH {

namespace {

int64_t g_writeAfter = -1;
int64_t g_readAfter = -1;

// Takes an armed budget for a stream that has none yet; answers how many of
// the n bytes may move (n when unlimited).
int allowance(int64_t& left, int64_t& armed, int n)
{
    if (left < 0 && armed >= 0) {
        left = armed;
        armed = -1;
    }
    return left < 0 ? n : int(std::min<int64_t>(left, n));
}

}  // namespace

void armStreamWriteFailure(int64_t afterBytes)
{
    g_writeAfter = afterBytes < 0 ? -1 : afterBytes;
}

void armStreamReadFailure(int64_t afterBytes)
{
    g_readAfter = afterBytes < 0 ? -1 : afterBytes;
}

GTmpFileStream* newFailingTmpFileStream()
{
    return new FailingTmpFileStream();
}

bool FailingTmpFileStream::seek(int32_t offset, int origin)
{
    // An unspent budget survives a seek; only a broken stream loses its budgets.
    if (m_broken) {
        m_broken = false;
        m_readLeft = m_writeLeft = -1;
    }
    return GTmpFileStream::seek(offset, origin);
}

int FailingTmpFileStream::read(void* buffer, int n)
{
    if (m_broken || n <= 0)
        return m_broken ? 0 : GTmpFileStream::read(buffer, n);
    const int allowed = allowance(m_readLeft, g_readAfter, n);
    const int moved = allowed > 0 ? GTmpFileStream::read(buffer, allowed) : 0;
    if (m_readLeft >= 0)
        m_readLeft -= std::max(moved, 0);
    // Armed with 10, a read of 6 leaves 4, and another of 6 moves at most 4 and breaks the stream.
    // Using up the budget exactly does not.
    if (allowed < n)
        m_broken = true;
    return moved;
}

int FailingTmpFileStream::write(const void* buffer, int n)
{
    if (m_broken || n <= 0)
        return m_broken ? 0 : GTmpFileStream::write(buffer, n);
    const int allowed = allowance(m_writeLeft, g_writeAfter, n);
    const int moved = allowed > 0 ? GTmpFileStream::write(buffer, allowed) : 0;
    if (m_writeLeft >= 0)
        m_writeLeft -= std::max(moved, 0);
    if (allowed < n)
        m_broken = true;
    return moved;
}

}  // namespace GH
