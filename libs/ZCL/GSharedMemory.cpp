/*
 * Sets up a named memory block with a user count in front of the payload and lends the payload out
 * under the block's mutex. The constructor does the opening and counting on local variables and
 * fills the pointers only once nothing can fail any more. After that the caller must pair lock
 * with unlock, while userCount takes and gives back the mutex itself.
 */
#include "GSharedMemory.h"

#include <climits>
#include <memory>
#include <string>

#include "GByteOrder.h"
#include "PlatNamedObjects.h"

namespace {

constexpr int kCountSize = 4;

uint32_t readCount(const uint8_t* view)
{
    return gbytes::getLE32(view);
}

void writeCount(uint8_t* view, uint32_t count)
{
    gbytes::putLE32(view, count);
}

}  // namespace

GSharedMemory::GSharedMemory(const GString& name, int payloadSize)
    : m_memory(nullptr), m_view(nullptr), m_payloadSize(payloadSize), m_name(name), m_created(0)
{
    // Keeps payloadSize + 4 within a signed 32-bit value: the largest payload accepted is
    // 2147483643.
    if (payloadSize < 0 || payloadSize > INT32_MAX - kCountSize)
        throw GExSharedMemory();
    // The unique_ptr frees the mapping when a later step throws, as the destructor does not run
    // for a constructor that fails.
    auto memory = std::make_unique<plat::SharedMemory>();
    std::string error;
    const size_t blockSize = static_cast<size_t>(payloadSize) + kCountSize;
    if (!memory->open(std::string(name.c_str(), static_cast<size_t>(name.length())),
                      mutexName(name).c_str(), blockSize, error))
        throw GExSharedMemory();
    uint8_t* view = memory->address();
    if (memory->created()) {
        // The creator holds the mutex from the start, so no opener counts
        // before the count is set.
        writeCount(view, 1);
        memory->unlock();
    } else {
        // Only Failed is refused: after any other result the code goes on as the holder and
        // unlocks below.
        if (memory->lock() == plat::NamedWaitResult::Failed)
            throw GExSharedMemory();
        // The block's size cannot change once made: checked under the mutex
        // all the same, before anything is written.
        const bool fits = memory->size() >= blockSize;
        if (fits)
            writeCount(view, readCount(view) + 1);
        memory->unlock();
        if (!fits)
            throw GExSharedMemory();
    }
    m_created = memory->created() ? 1 : 0;
    m_view = view;
    m_memory = memory.release();
}

GSharedMemory::~GSharedMemory()
{
    delete m_memory;
}

void* GSharedMemory::lock()
{
    if (m_memory->lock() == plat::NamedWaitResult::Failed)
        return nullptr;
    return m_view + kCountSize;
}

void GSharedMemory::unlock()
{
    m_memory->unlock();
}

uint32_t GSharedMemory::userCount()
{
    if (!lock())
        return 0;
    uint32_t count = readCount(m_view);
    unlock();
    return count;
}

GString GSharedMemory::mutexName(const GString& blockName)
{
    return blockName + "-Mutex";
}

bool GSharedMemory::othersAlive() const
{
    return m_memory && m_memory->othersAlive();
}
