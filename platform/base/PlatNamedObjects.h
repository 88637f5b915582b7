#pragma once
// Named objects shared between processes of one user: shared memory blocks
// with a mutex, and events. They behave as the desktop's kernel objects do:
// the first opener creates an object, later ones attach, and the object ends
// with its last user, also when that user was killed. POSIX keeps a shm object
// until it is unlinked, so every object has a companion lock object that each
// live user holds shared; an opener that finds no live user takes what is
// left over for stale and makes the object afresh.

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

enum class NamedWaitResult { Signalled = 0, Timeout = 1, Abandoned = 2, Failed = 3 };

enum class NamedObjectKind : char { Block = 'm', BlockMutex = 'x', Event = 'e' };

// The shm object name of a named object: "/glimmerhaus-<uid>-<kind>.<name>",
// where every byte of the name but [A-Za-z0-9-] is written as "_XX" (hex), so
// names with blanks or slashes map one to one. Empty when the name is too long.
// With GLIMMERHAUS_SESSION=NAME the session comes between the uid and the
// kind ("/glimmerhaus-<uid>-<session>-<kind>.<name>"), so that runs of one
// user in different sessions never meet, as logon sessions keep a desktop's
// objects apart.
std::string namedObjectName(NamedObjectKind kind, const std::string& name);
// The session of GLIMMERHAUS_SESSION: 1 to 32 letters and digits; empty
// without one, and for any other value (said once through the message sink).
std::string namedObjectSession();
// Where that object appears in the file system ("/dev/shm/..."), for tests.
std::string namedObjectPath(NamedObjectKind kind, const std::string& name);
// Removes the objects of this user and session that no live process holds
// (left by runs that were killed or crashed), so that they neither fill
// /dev/shm nor meet the next start; families that someone is joining or
// leaving this moment are left to them. The count of names removed.
int removeStaleNamedObjects();

// A named block of shared memory guarded by a named mutex that is recursive
// per thread and reports an owner that died holding it.
class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Opens the block or creates it with `size` zero bytes (mutex first, so
    // no opener sees a block without its mutex). On creation the calling
    // thread holds the mutex when this returns and must unlock it. False on
    // failure, with a reason.
    bool open(const std::string& name, const std::string& mutexName, size_t size, std::string& error);
    void close();
    // Stops being a user of the block without unmapping it, for a process
    // that is ending while other threads may still touch the block: as the
    // last user it removes the names, and an opener after it starts afresh.
    void leaveFamily();

    bool isOpen() const { return m_address != nullptr; }
    bool created() const { return m_created; }
    // The whole block as mapped: its real size, which an opener did not choose.
    uint8_t* address() const { return static_cast<uint8_t*>(m_address); }
    size_t size() const { return m_size; }
    // Whether another live process (or another opener here) holds the block.
    bool othersAlive() const;

    // Waits without limit. Abandoned means this thread now holds the mutex.
    NamedWaitResult lock();
    bool unlock();

private:
    struct Family;
    Family* m_family = nullptr;
    void* m_address = nullptr;
    size_t m_size = 0;
    void* m_mutexAddress = nullptr;
    size_t m_mutexSize = 0;
    bool m_created = false;
};

// A named event: auto-reset (one wait consumes one set) or manual-reset (set
// until reset). Works between the threads of a process and between processes.
class NamedEvent {
public:
    NamedEvent() = default;
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    // Opens the event or creates it; an existing event keeps its own kind and state.
    bool create(const std::string& name, bool manualReset, bool initiallySet);
    // Opens an existing event; false when nobody alive has created it.
    bool open(const std::string& name);
    void close();

    bool isOpen() const { return m_state != nullptr; }
    // Whether create() made the event (false when it attached to one).
    bool created() const { return m_created; }
    bool set();
    bool reset();
    // milliseconds < 0: no limit.
    NamedWaitResult wait(int milliseconds);

private:
    bool attach(const std::string& name, bool mayCreate, bool manualReset, bool initiallySet);

    struct Family;
    Family* m_family = nullptr;
    void* m_state = nullptr;
    bool m_created = false;
};

}  // namespace plat
