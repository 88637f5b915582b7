#include "PlatNamedObjects.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "PlatMessage.h"

namespace plat {

namespace {

// NAME_MAX is 255; leave room for the ".lock" suffix of the companion.
constexpr size_t kMaxObjectNameLength = 240;
// Written last by a creator; an opener uses nothing before it sees it.
constexpr uint32_t kReadyMark = 0x59444552u;
constexpr int kReadyWaitMs = 2000;

// The two bytes of a companion lock object. The gate is held exclusively
// while a process joins or leaves a family; the users byte is held shared by
// every live user and exclusively only inside the gate, by a process that
// found nobody else alive.
constexpr off_t kGateByte = 0;
constexpr off_t kUsersByte = 1;

// Open-file-description locks: they belong to one open of the file, so two
// users in one process do not merge, and the kernel drops them when a process
// dies, however it dies.
bool ofdLock(int fd, short type, off_t byte, bool wait)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

std::string errorText(const char* what, const std::string& name)
{
    return std::string(what) + " " + name + ": " + std::strerror(errno);
}

// shm_open that accepts only objects of this user: /dev/shm is shared by all.
int openObjectFd(const std::string& name, int flags)
{
    int fd = shm_open(name.c_str(), flags | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

bool nameStillRefersTo(int fd, const std::string& name)
{
    int other = shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (other < 0)
        return false;
    struct stat a, b;
    bool same = fstat(fd, &a) == 0 && fstat(other, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    ::close(other);
    return same;
}

struct Mapping {
    void* address = nullptr;
    size_t size = 0;

    void unmap()
    {
        if (address)
            munmap(address, size);
        address = nullptr;
        size = 0;
    }
};

bool mapFd(int fd, size_t size, Mapping& out)
{
    void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (address == MAP_FAILED)
        return false;
    out.address = address;
    out.size = size;
    return true;
}

// A new object of `size` zero bytes; fails when the name exists.
bool createObject(const std::string& name, size_t size, Mapping& out, std::string& error)
{
    int fd = openObjectFd(name, O_CREAT | O_EXCL);
    if (fd < 0) {
        error = errorText("cannot create", name);
        return false;
    }
    bool ok = ftruncate(fd, static_cast<off_t>(size)) == 0 && mapFd(fd, size, out);
    if (!ok) {
        error = errorText("cannot size or map", name);
        shm_unlink(name.c_str());
    }
    ::close(fd);
    return ok;
}

// An existing object, mapped whole; fails when it is smaller than minSize.
bool openObject(const std::string& name, size_t minSize, Mapping& out, std::string& error)
{
    int fd = openObjectFd(name, 0);
    if (fd < 0) {
        error = errorText("cannot open", name);
        return false;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    if (ok && (st.st_size <= 0 || static_cast<uint64_t>(st.st_size) < minSize)) {
        error = "object " + name + " is too small";
        ok = false;
    } else if (ok && !mapFd(fd, static_cast<size_t>(st.st_size), out)) {
        error = errorText("cannot map", name);
        ok = false;
    }
    ::close(fd);
    return ok;
}

void markReady(uint32_t* mark)
{
    __atomic_store_n(mark, kReadyMark, __ATOMIC_RELEASE);
}

// A creator marks its object before it lets anyone in, so the wait is only a
// guard against an object that some other program left half made.
bool waitReady(const uint32_t* mark)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyWaitMs);
    while (__atomic_load_n(mark, __ATOMIC_ACQUIRE) != kReadyMark) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The objects of one name and their companion lock object, as one user holds them.
class LockedFamily {
public:
    std::string lockName;
    std::vector<std::string> objects;  // unlinked by the last user

    ~LockedFamily() { leave(); }

    // Opens the lock object and takes the gate. A last user may unlink the
    // lock object between our open and our lock; then we hold a dead one and
    // start again on the name.
    bool enterGate(std::string& error)
    {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            int fd = openObjectFd(lockName, O_CREAT);
            if (fd < 0) {
                error = errorText("cannot open lock object", lockName);
                return false;
            }
            if (!ofdLock(fd, F_WRLCK, kGateByte, true)) {
                error = errorText("cannot lock", lockName);
                ::close(fd);
                return false;
            }
            if (nameStillRefersTo(fd, lockName)) {
                m_fd = fd;
                return true;
            }
            ::close(fd);
        }
        error = "lock object " + lockName + " keeps changing";
        return false;
    }

    // Inside the gate: whether some other live user holds the family. When
    // none does, the users byte stays ours exclusively until join or leave.
    bool othersAlive() { return !ofdLock(m_fd, F_WRLCK, kUsersByte, false); }

    // Inside the gate, for a family made afresh: the names of its objects go
    // into the lock object, one a line, so that a start after a crash can
    // remove them (removeStaleNamedObjects) without guessing.
    void recordObjects()
    {
        std::string list;
        for (const std::string& name : objects)
            list += name + "\n";
        if (ftruncate(m_fd, 0) == 0) {
            const ssize_t written = pwrite(m_fd, list.data(), list.size(), 0);
            (void)written;  // without the list a later sweep falls back on the names it knows
        }
    }

    // As a joined user: whether another live user holds the family. The
    // gate keeps joiners out while the users byte is briefly ours alone.
    bool othersAliveJoined()
    {
        if (m_fd < 0 || !m_joined)
            return false;
        if (!ofdLock(m_fd, F_WRLCK, kGateByte, true))
            return true;
        const bool alone = ofdLock(m_fd, F_WRLCK, kUsersByte, false);
        if (alone)
            ofdLock(m_fd, F_RDLCK, kUsersByte, false);
        ofdLock(m_fd, F_UNLCK, kGateByte, false);
        return !alone;
    }

    // Becomes a user (shared hold, converted atomically) and leaves the gate.
    // Nobody else can hold the users byte exclusively outside the gate.
    bool join(std::string& error)
    {
        if (!ofdLock(m_fd, F_RDLCK, kUsersByte, false)) {
            error = errorText("cannot join", lockName);
            return false;
        }
        m_joined = true;
        ofdLock(m_fd, F_UNLCK, kGateByte, false);
        return true;
    }

    // The last user unlinks everything, so the next opener starts afresh.
    void leave()
    {
        if (m_fd < 0)
            return;
        // A joined user's lock object is still the named one: nobody unlinks
        // it while our shared hold stands.
        if (m_joined)
            ofdLock(m_fd, F_WRLCK, kGateByte, true);
        ofdLock(m_fd, F_UNLCK, kUsersByte, false);
        if (ofdLock(m_fd, F_WRLCK, kUsersByte, false)) {
            for (const std::string& name : objects)
                shm_unlink(name.c_str());
            shm_unlink(lockName.c_str());
        }
        ::close(m_fd);
        m_fd = -1;
        m_joined = false;
    }

private:
    int m_fd = -1;
    bool m_joined = false;
};

// The mutex object of a block. It lives in shared memory, so it is only ever
// read through this layout by this same build.
struct MutexObject {
    uint32_t ready;
    pthread_mutex_t mutex;
};

bool initMutex(pthread_mutex_t* mutex)
{
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0)
        return false;
    bool ok = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
              pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
              pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
              pthread_mutex_init(mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    return ok;
}

// The state of an event; `signalled` is also the futex word.
struct EventObject {
    uint32_t ready;
    uint32_t manualReset;
    uint32_t signalled;
};

long futex(uint32_t* word, int op, uint32_t value, const struct timespec* timeout)
{
    return syscall(SYS_futex, word, op, value, timeout, nullptr, 0);
}

}  // namespace

std::string namedObjectSession()
{
    const char* value = std::getenv("GLIMMERHAUS_SESSION");
    if (!value)
        return std::string();
    const std::string session = value;
    bool valid = !session.empty() && session.size() <= 32;
    for (unsigned char c : session)
        valid = valid && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
    if (valid)
        return session;
    static std::mutex reportedLock;
    static std::string reported;
    std::lock_guard<std::mutex> hold(reportedLock);
    if (reported != session) {
        reported = session;
        showMessage("GLIMMERHAUS_SESSION ignored: 1 to 32 letters and digits expected, got \"" + session + "\"", "",
                    MessageIcon::Warning);
    }
    return std::string();
}

std::string namedObjectName(NamedObjectKind kind, const std::string& name)
{
    static const char kHex[] = "0123456789ABCDEF";
    const std::string session = namedObjectSession();
    std::string result = "/glimmerhaus-" + std::to_string(geteuid()) + "-" + (session.empty() ? "" : session + "-") +
                         static_cast<char>(kind) + ".";
    for (unsigned char c : name) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (plain) {
            result += static_cast<char>(c);
        } else {
            result += '_';
            result += kHex[c >> 4];
            result += kHex[c & 15];
        }
    }
    return result.size() <= kMaxObjectNameLength ? result : std::string();
}

int removeStaleNamedObjects()
{
    // Every family of this user and session: its lock object's name is
    // "<prefix><kind>.<name>.lock".
    std::string prefix = namedObjectName(NamedObjectKind::Block, "");
    prefix = prefix.substr(1, prefix.size() - 3);  // without '/' and "m."
    const std::string suffix = ".lock";
    std::vector<std::string> locks;
    if (DIR* dir = opendir("/dev/shm")) {
        while (dirent* entry = readdir(dir)) {
            const std::string file = entry->d_name;
            // A session's families only, never another session's: their
            // names have more between the uid and the kind.
            if (file.size() > prefix.size() + 2 + suffix.size() && file.compare(0, prefix.size(), prefix) == 0 &&
                file[prefix.size() + 1] == '.' &&
                file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
                locks.push_back("/" + file);
        }
        closedir(dir);
    }
    int removed = 0;
    for (const std::string& lockName : locks) {
        const int fd = openObjectFd(lockName, 0);
        if (fd < 0)
            continue;
        // Someone inside the gate is joining or leaving: theirs to settle.
        // Someone holding the users byte is alive.
        if (ofdLock(fd, F_WRLCK, kGateByte, false) && nameStillRefersTo(fd, lockName) &&
            ofdLock(fd, F_WRLCK, kUsersByte, false)) {
            std::vector<std::string> objects;
            struct stat st;
            if (fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size < 4096) {
                std::string list(size_t(st.st_size), '\0');
                if (pread(fd, &list[0], list.size(), 0) == ssize_t(list.size())) {
                    size_t at = 0;
                    for (size_t end; (end = list.find('\n', at)) != std::string::npos; at = end + 1)
                        objects.push_back(list.substr(at, end - at));
                }
            }
            const std::string object = lockName.substr(0, lockName.size() - suffix.size());
            if (objects.empty()) {
                // A family that recorded nothing: the object the lock is
                // named after, and for a block the mutex named after it.
                objects.push_back(object);
                const size_t kindAt = 1 + prefix.size();
                if (object[kindAt] == char(NamedObjectKind::Block))
                    objects.push_back(object.substr(0, kindAt) + char(NamedObjectKind::BlockMutex) +
                                      object.substr(kindAt + 1) + "-Mutex");
            }
            for (const std::string& name : objects) {
                // Only names of this family's own user and session.
                if (name.compare(0, prefix.size() + 1, "/" + prefix) == 0 && shm_unlink(name.c_str()) == 0)
                    ++removed;
            }
            if (shm_unlink(lockName.c_str()) == 0)
                ++removed;
        }
        ::close(fd);
    }
    return removed;
}

std::string namedObjectPath(NamedObjectKind kind, const std::string& name)
{
    std::string object = namedObjectName(kind, name);
    return object.empty() ? object : "/dev/shm" + object;
}

// ---- SharedMemory

struct SharedMemory::Family : LockedFamily {
    // Locks this object's user took on the calling thread and still holds, so
    // that closing never unmaps a robust mutex that is still on the thread's list.
    int lockDepth = 0;
    std::thread::id owner;
};

SharedMemory::~SharedMemory()
{
    close();
}

bool SharedMemory::othersAlive() const
{
    return m_family && m_family->othersAliveJoined();
}

bool SharedMemory::open(const std::string& name, const std::string& mutexName, size_t size, std::string& error)
{
    close();
    std::string blockObject = namedObjectName(NamedObjectKind::Block, name);
    std::string mutexObject = namedObjectName(NamedObjectKind::BlockMutex, mutexName);
    if (blockObject.empty() || mutexObject.empty()) {
        error = "name too long: " + name;
        return false;
    }
    if (size == 0) {
        error = "empty block: " + name;
        return false;
    }
    Family* family = new Family;
    family->lockName = blockObject + ".lock";
    family->objects = {blockObject, mutexObject};
    if (!family->enterGate(error)) {
        delete family;
        return false;
    }

    Mapping block, mutex;
    bool fresh = !family->othersAlive();
    bool ok;
    if (fresh) {
        family->recordObjects();
        // What is there was left by users that died: start afresh.
        shm_unlink(blockObject.c_str());
        shm_unlink(mutexObject.c_str());
        ok = createObject(mutexObject, sizeof(MutexObject), mutex, error);
        if (ok) {
            auto* object = static_cast<MutexObject*>(mutex.address);
            ok = initMutex(&object->mutex) && pthread_mutex_lock(&object->mutex) == 0;
            if (ok)
                markReady(&object->ready);
            else
                error = "cannot initialise mutex " + mutexObject;
        }
        ok = ok && createObject(blockObject, size, block, error);
    } else {
        ok = openObject(mutexObject, sizeof(MutexObject), mutex, error);
        if (ok && !waitReady(&static_cast<MutexObject*>(mutex.address)->ready)) {
            error = "mutex " + mutexObject + " was never made ready";
            ok = false;
        }
        ok = ok && openObject(blockObject, 1, block, error);
    }
    ok = ok && family->join(error);
    if (!ok) {
        if (fresh && mutex.address && __atomic_load_n(&static_cast<MutexObject*>(mutex.address)->ready, __ATOMIC_ACQUIRE))
            pthread_mutex_unlock(&static_cast<MutexObject*>(mutex.address)->mutex);
        block.unmap();
        mutex.unmap();
        delete family;  // leaves, and unlinks what it made when alone
        return false;
    }
    m_family = family;
    m_address = block.address;
    m_size = block.size;
    m_mutexAddress = mutex.address;
    m_mutexSize = mutex.size;
    m_created = fresh;
    if (fresh) {
        family->lockDepth = 1;
        family->owner = std::this_thread::get_id();
    }
    return true;
}

void SharedMemory::leaveFamily()
{
    if (m_family)
        m_family->leave();
}

void SharedMemory::close()
{
    if (!m_family)
        return;
    if (m_family->lockDepth > 0 && m_family->owner == std::this_thread::get_id()) {
        while (m_family->lockDepth > 0)
            unlock();
    }
    munmap(m_address, m_size);
    munmap(m_mutexAddress, m_mutexSize);
    delete m_family;
    m_family = nullptr;
    m_address = m_mutexAddress = nullptr;
    m_size = m_mutexSize = 0;
    m_created = false;
}

NamedWaitResult SharedMemory::lock()
{
    if (!m_family)
        return NamedWaitResult::Failed;
    pthread_mutex_t* mutex = &static_cast<MutexObject*>(m_mutexAddress)->mutex;
    NamedWaitResult result;
    int rc = pthread_mutex_lock(mutex);
    if (rc == 0) {
        result = NamedWaitResult::Signalled;
    } else if (rc == EOWNERDEAD) {
        // The owner died holding it; the mutex is ours and usable again.
        pthread_mutex_consistent(mutex);
        result = NamedWaitResult::Abandoned;
    } else {
        return NamedWaitResult::Failed;
    }
    if (m_family->lockDepth++ == 0)
        m_family->owner = std::this_thread::get_id();
    return result;
}

bool SharedMemory::unlock()
{
    if (!m_family)
        return false;
    pthread_mutex_t* mutex = &static_cast<MutexObject*>(m_mutexAddress)->mutex;
    bool owned = m_family->lockDepth > 0 && m_family->owner == std::this_thread::get_id();
    if (owned)
        --m_family->lockDepth;
    if (pthread_mutex_unlock(mutex) == 0)
        return true;
    if (owned)
        ++m_family->lockDepth;
    return false;
}

// ---- NamedEvent

struct NamedEvent::Family : LockedFamily {};

NamedEvent::~NamedEvent()
{
    close();
}

bool NamedEvent::create(const std::string& name, bool manualReset, bool initiallySet)
{
    return attach(name, true, manualReset, initiallySet);
}

bool NamedEvent::open(const std::string& name)
{
    return attach(name, false, false, false);
}

bool NamedEvent::attach(const std::string& name, bool mayCreate, bool manualReset, bool initiallySet)
{
    close();
    std::string object = namedObjectName(NamedObjectKind::Event, name);
    if (object.empty() || name.empty())
        return false;
    Family* family = new Family;
    family->lockName = object + ".lock";
    family->objects = {object};
    std::string error;
    if (!family->enterGate(error)) {
        delete family;
        return false;
    }
    Mapping state;
    bool fresh = !family->othersAlive();
    bool ok;
    if (fresh) {
        family->recordObjects();
        // Nobody alive holds it: whatever is there is a dead user's leftover.
        shm_unlink(object.c_str());
        ok = mayCreate && createObject(object, sizeof(EventObject), state, error);
        if (ok) {
            auto* event = static_cast<EventObject*>(state.address);
            event->manualReset = manualReset ? 1 : 0;
            event->signalled = initiallySet ? 1 : 0;
            markReady(&event->ready);
        }
    } else {
        ok = openObject(object, sizeof(EventObject), state, error) &&
             waitReady(&static_cast<EventObject*>(state.address)->ready);
    }
    ok = ok && family->join(error);
    if (!ok) {
        state.unmap();
        delete family;
        return false;
    }
    m_family = family;
    m_state = state.address;
    m_created = fresh;
    return true;
}

void NamedEvent::close()
{
    if (!m_family)
        return;
    munmap(m_state, sizeof(EventObject));
    delete m_family;
    m_family = nullptr;
    m_state = nullptr;
    m_created = false;
}

bool NamedEvent::set()
{
    if (!m_state)
        return false;
    auto* event = static_cast<EventObject*>(m_state);
    __atomic_store_n(&event->signalled, 1u, __ATOMIC_RELEASE);
    // Shared futex (not FUTEX_PRIVATE): waiters may be in other processes.
    futex(&event->signalled, FUTEX_WAKE, INT_MAX, nullptr);
    return true;
}

bool NamedEvent::reset()
{
    if (!m_state)
        return false;
    __atomic_store_n(&static_cast<EventObject*>(m_state)->signalled, 0u, __ATOMIC_RELEASE);
    return true;
}

NamedWaitResult NamedEvent::wait(int milliseconds)
{
    if (!m_state)
        return NamedWaitResult::Failed;
    auto* event = static_cast<EventObject*>(m_state);
    const bool manual = event->manualReset != 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
    for (;;) {
        uint32_t expected = 1;
        if (manual ? __atomic_load_n(&event->signalled, __ATOMIC_ACQUIRE) == 1
                   : __atomic_compare_exchange_n(&event->signalled, &expected, 0u, false, __ATOMIC_ACQ_REL,
                                                 __ATOMIC_ACQUIRE))
            return NamedWaitResult::Signalled;
        struct timespec timeout = {};
        if (milliseconds >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return NamedWaitResult::Timeout;
            timeout.tv_sec = static_cast<time_t>(left.count() / 1000000000);
            timeout.tv_nsec = static_cast<long>(left.count() % 1000000000);
        }
        // Sleeps only while the word is still 0; any set wakes us to look again.
        if (futex(&event->signalled, FUTEX_WAIT, 0, milliseconds >= 0 ? &timeout : nullptr) != 0 &&
            errno != EAGAIN && errno != EINTR && errno != ETIMEDOUT)
            return NamedWaitResult::Failed;
    }
}

}  // namespace plat
