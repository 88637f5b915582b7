/*
 * Keeps a file handle and a 32-bit position in step over the plat layer. open or openPrivate sets
 * up the handle and the flags, seek, read and write move m_pos along with the system's position,
 * and close or remove gives up the handle. m_failed tells only whether opening worked; later
 * failures show in the return values. GTmpFileStream draws random names until one can be created,
 * and its destructor removes the file before the base destructor runs.
 */
#include "GFileStream.h"

#include <chrono>
#include <cstdint>
#include <random>
#include <string>

#include "GDirScan.h"

namespace {

// Enough draws to get past any run of taken names; beyond that something else is wrong.
constexpr int kMaxNameDraws = 1000;

// The counter may reach INT32_MAX but never pass it.
bool fitsCounter(int64_t position)
{
    return position >= 0 && position <= INT32_MAX;
}

std::mt19937& nameGenerator()
{
    // The initialiser runs at each thread's first use. Clock and address are mixed in by exclusive
    // or, so they add to the random words instead of replacing them.
    thread_local std::mt19937 generator = [] {
        uint32_t bits[4] = {};
        try {
            std::random_device device;
            for (uint32_t& b : bits)
                b = device();
        } catch (...) {
            // No entropy source: the clock and this thread's address still differ per process.
        }
        bits[2] ^= static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        bits[3] ^= static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&bits));
        std::seed_seq seq(bits, bits + 4);
        return std::mt19937(seq);
    }();
    return generator;
}

GFileName drawName(const GFileName& folder)
{
    std::uniform_int_distribution<int> digit(0, 9);
    // The loop fills indexes 0 to 9, and the initialiser leaves index 10 as the terminating zero.
    char digits[11] = {};
    for (int i = 0; i < 10; ++i)
        digits[i] = static_cast<char>('0' + digit(nameGenerator()));
    return folder + "~glimmerhaus" + digits + ".tmp";
}

plat::FileCreation creationOf(int openMode)
{
    // Both OpenAlways modes ask the system for the same thing; open empties the file itself once
    // it holds the handle.
    switch (openMode) {
    case GFileStream::CreateNew:
        return plat::FileCreation::CreateNew;
    case GFileStream::OpenAlways:
    case GFileStream::OpenAlwaysTruncate:
        return plat::FileCreation::OpenOrCreate;
    default:
        return plat::FileCreation::OpenExisting;
    }
}

plat::FileAccess rightsOf(int access)
{
    switch (access) {
    case GStream::AccessWrite:
        return plat::FileAccess::Write;
    case GStream::AccessReadWrite:
        return plat::FileAccess::ReadWrite;
    default:
        return plat::FileAccess::Read;
    }
}

}  // namespace

GFileStream::GFileStream(const GString& path, int openMode, int access) : GStream(access), m_path(path)
{
    if (!open(openMode, access))
        throw GExFileStreamError();
}

GFileStream::GFileStream(int access) : GStream(access)
{
}

GFileStream::~GFileStream()
{
    close();
}

bool GFileStream::open(int openMode, int access)
{
    if ((openMode == CreateNew || openMode == OpenAlwaysTruncate) && access == AccessRead)
        access = AccessReadWrite;
    // Stays true until the last step has worked, so an early return leaves the stream marked as
    // failed.
    m_failed = true;
    m_file = plat::openFile(std::string(m_path.c_str()), creationOf(openMode), rightsOf(access));
    if (!isOpen())
        return false;
    m_writable = access != AccessRead;
    if (openMode == OpenAlwaysTruncate && !truncate(0)) {
        // When the constructor throws, this class's destructor does not run, so the handle has to
        // be closed here.
        closeHandle(false);
        return false;
    }
    m_failed = false;
    m_pos = 0;
    m_eof = false;
    return true;
}

bool GFileStream::openPrivate(const GFileName& path, plat::FileError& error)
{
    m_path = path;
    m_failed = true;
    m_file = plat::createPrivateFile(std::string(path.c_str()), &error);
    if (!isOpen())
        return false;
    m_writable = true;
    m_failed = false;
    m_pos = 0;
    m_eof = false;
    return true;
}

bool GFileStream::closeHandle(bool flushFirst)
{
    if (!isOpen())
        return false;
    m_eof = false;
    if (flushFirst)
        flush();
    // If the system refuses to close, m_file is kept and the stream still counts as open. The
    // result of the flush does not affect the answer.
    if (!plat::closeFile(m_file))
        return false;
    m_file = plat::kInvalidFile;
    return true;
}

bool GFileStream::close()
{
    // A stream that only read has nothing to write through; syncing it would
    // make every reader wait for other writers' data to reach the disk.
    return closeHandle(m_writable);
}

bool GFileStream::remove()
{
    // A temporary stream that was closed early still loses its file: its destructor comes here and
    // deletes by path.
    if (!isOpen())
        return deleteFile(m_path);
    // Delete while still holding the file: once closed, its name could already
    // belong to another stream. A file about to go needs no flush.
    const bool deleted = plat::deleteOpenFile(m_file, std::string(m_path.c_str()));
    closeHandle(false);
    return deleted;
}

bool GFileStream::seek(int32_t offset, int origin)
{
    if (!isOpen())
        return false;
    // The sum is made in 64 bits so that it cannot overflow before the range test. Position
    // 2000000000 plus offset 500000000 is 2500000000, above INT32_MAX, and is refused with m_pos
    // unchanged.
    int64_t target = offset;
    if (origin == OriginCurrent) {
        target += m_pos;
    } else if (origin == OriginEnd) {
        const int64_t size = plat::fileSize(m_file);
        if (size < 0)
            return false;
        target += size;
    } else if (origin != OriginBegin) {
        return false;
    }
    if (!fitsCounter(target) || plat::seekFile(m_file, target, plat::SeekOrigin::Begin) != target)
        return false;
    m_pos = static_cast<int32_t>(target);
    return true;
}

int GFileStream::read(void* buffer, int n)
{
    // The requested length is what counts against the limit, even when the file holds fewer bytes.
    if (!isOpen() || n <= 0 || !fitsCounter(int64_t(m_pos) + n))
        return 0;
    const int64_t got = plat::readFile(m_file, buffer, n);
    if (got < 0)
        return 0;
    m_pos += static_cast<int32_t>(got);
    // At position 90 of a 100-byte file, asking for 20 bytes returns 10 and sets the flag. Asking
    // for exactly 10 does not; the next read, which gets 0, does.
    if (got < n)
        m_eof = true;
    return static_cast<int>(got);
}

int GFileStream::write(const void* buffer, int n)
{
    m_eof = false;
    if (!isOpen() || n <= 0 || !fitsCounter(int64_t(m_pos) + n))
        return 0;
    const int64_t put = plat::writeFile(m_file, buffer, n);
    if (put < 0)
        return 0;
    // A short write moves the position only by what was written.
    m_pos += static_cast<int32_t>(put);
    return static_cast<int>(put);
}

bool GFileStream::truncate(int32_t position)
{
    // The seek comes first, so m_pos ends up at the cut, and a failed seek leaves the file's
    // length alone.
    return seek(position, OriginBegin) && plat::truncateFile(m_file, position);
}

bool GFileStream::flush()
{
    return isOpen() && plat::flushFile(m_file);
}

int64_t GFileStream::bytesLeft()
{
    if (!isOpen())
        return -1;
    const int64_t size = plat::fileSize(m_file);
    if (size < 0)
        return -1;
    // A position beyond the end gives 0, not a negative count.
    return size > m_pos ? size - m_pos : 0;
}

GTmpFileStream::GTmpFileStream() : GFileStream(AccessReadWrite)
{
    for (int draw = 0; draw < kMaxNameDraws; ++draw) {
        const GFileName name = uniqueFileName();
        if (name.isEmpty())
            break;
        plat::FileError error = plat::FileError::None;
        if (openPrivate(name, error))
            return;
        // Taken since the name was drawn, or caught by a sweep: draw again.
        if (error != plat::FileError::Exists && error != plat::FileError::InUse)
            break;
    }
    throw GExFileStreamError();
}

GTmpFileStream::~GTmpFileStream()
{
    // Runs while the base part is intact, so remove can still delete through the open handle.
    remove();
}

GFileName GTmpFileStream::uniqueFileName()
{
    const GFileName folder = getTempDir();
    if (folder.isEmpty())
        return folder;
    for (int draw = 0; draw < kMaxNameDraws; ++draw) {
        GFileName name = drawName(folder);
        // The name is free only at this moment. Another process may take it before it is used, so
        // the constructor lets the creation itself decide.
        if (!fileExists(name) && !dirExists(name))
            return name;
    }
    return GFileName("");
}

void GTmpFileStream::deleteStaleFiles()
{
    // Kept for the whole sweep, because the scan gives bare names and deleteFile needs the folder
    // in front.
    const GFileName folder = getTempDir();
    if (folder.isEmpty())
        return;
    // deleteFile passes over folders and every file a stream holds open.
    for (GDirScan scan(folder + "~glimmerhaus*", true); scan.hasEntry(); scan.findNext())
        deleteFile(folder + scan.fileName());
}

void GTmpFileStream::seedNames(uint32_t seed)
{
    // The call builds this thread's generator if it has none yet, then seed replaces its state, so
    // equal seeds give equal digits.
    nameGenerator().seed(seed);
}
