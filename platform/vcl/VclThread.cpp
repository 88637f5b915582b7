#include "VclThread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <exception>

#include "PlatEventLoop.h"

namespace {

// Made during static initialisation, which runs on the main thread.
const std::thread::id g_mainThread = std::this_thread::get_id();

// The GUI thread's loop, known once something on the GUI thread has made a
// thread (workers cannot ask for another thread's loop).
std::atomic<plat::EventLoop*> g_mainLoop{nullptr};

struct SyncCall {
    TThreadMethod method;
    bool done = false;
    std::exception_ptr error;
};

// One lock and one signal for the queue of Synchronize calls and for the
// ends of threads, so that a GUI thread waiting in WaitFor wakes for either.
std::mutex g_syncMutex;
std::condition_variable g_syncSignal;
std::deque<SyncCall*> g_syncQueue;

void signalWaiters()
{
    { std::lock_guard<std::mutex> lock(g_syncMutex); }
    g_syncSignal.notify_all();
}

int niceOf(TThreadPriority priority)
{
    switch (priority) {
    case tpIdle: return 19;
    case tpLowest: return 2;
    case tpLower: return 1;
    case tpNormal: return 0;
    case tpHigher: return -1;
    case tpHighest: return -2;
    case tpTimeCritical: return -20;
    }
    return 0;
}

}  // namespace

namespace plat {

bool isVclMainThread()
{
    return std::this_thread::get_id() == g_mainThread;
}

}  // namespace plat

// Carries a posted start to a thread that may be gone by then.
struct TThread::Starter {
    std::mutex mutex;
    TThread* thread;
};

TThread::TThread(bool createSuspended)
{
    if (plat::isVclMainThread())
        g_mainLoop.store(&plat::EventLoop::current());
    if (createSuspended)
        return;
    m_starter = std::make_shared<Starter>();
    m_starter->thread = this;
    std::weak_ptr<Starter> weak = m_starter;
    plat::EventLoop::current().post([weak] {
        if (auto starter = weak.lock()) {
            std::lock_guard<std::mutex> lock(starter->mutex);
            if (starter->thread)
                starter->thread->start();
        }
    });
}

TThread::~TThread()
{
    if (m_starter) {
        std::lock_guard<std::mutex> lock(m_starter->mutex);
        m_starter->thread = nullptr;
    }
    if (!m_thread.joinable())
        return;
    if (m_thread.get_id() == std::this_thread::get_id()) {
        // FreeOnTerminate: the thread deletes itself at its end.
        m_thread.detach();
        return;
    }
    m_terminated.store(true);
    WaitFor();
}

void TThread::start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_started.load())
        return;
    m_started.store(true);
    m_thread = std::thread([this] { run(); });
}

void TThread::Resume()
{
    start();
}

void TThread::run()
{
    m_tid.store(int(syscall(SYS_gettid)));
    applyPriority();
    try {
        Execute();
    } catch (...) {
        // An exception that leaves Execute ends the thread, as the class
        // library does; it must not end the process.
    }
    const bool freeSelf = m_freeOnTerminate;
    m_finished.store(true);
    signalWaiters();
    if (freeSelf)
        delete this;
}

int TThread::WaitFor()
{
    start();
    if (std::this_thread::get_id() == m_thread.get_id())
        throw EInvalidOperation("Ein Thread kann nicht auf sich selbst warten");
    if (plat::isVclMainThread()) {
        std::unique_lock<std::mutex> lock(g_syncMutex);
        while (!m_finished.load()) {
            if (!g_syncQueue.empty()) {
                lock.unlock();
                CheckSynchronize();
                lock.lock();
                continue;
            }
            g_syncSignal.wait(lock);
        }
    } else {
        std::unique_lock<std::mutex> lock(g_syncMutex);
        g_syncSignal.wait(lock, [this] { return m_finished.load(); });
    }
    if (m_thread.joinable())
        m_thread.join();
    return m_returnValue;
}

void TThread::SetPriority(TThreadPriority priority)
{
    m_priority = priority;
    if (m_tid.load() && !m_finished.load())
        applyPriority();
}

void TThread::applyPriority()
{
    // Raising a thread above normal needs a right most users lack; the
    // thread then stays where it is.
    setpriority(PRIO_PROCESS, id_t(m_tid.load()), niceOf(m_priority));
}

void TThread::Synchronize(const TThreadMethod& method)
{
    if (!method)
        return;
    if (plat::isVclMainThread()) {
        method();
        return;
    }
    SyncCall call{method, false, nullptr};
    {
        std::lock_guard<std::mutex> lock(g_syncMutex);
        g_syncQueue.push_back(&call);
    }
    g_syncSignal.notify_all();
    if (plat::EventLoop* loop = g_mainLoop.load())
        loop->post([] { CheckSynchronize(); });
    std::unique_lock<std::mutex> lock(g_syncMutex);
    g_syncSignal.wait(lock, [&call] { return call.done; });
    if (call.error)
        std::rethrow_exception(call.error);
}

bool CheckSynchronize()
{
    if (!plat::isVclMainThread())
        return false;
    std::deque<SyncCall*> calls;
    {
        std::lock_guard<std::mutex> lock(g_syncMutex);
        calls.swap(g_syncQueue);
    }
    for (SyncCall* call : calls) {
        std::exception_ptr error;
        try {
            call->method();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(g_syncMutex);
        call->error = error;
        call->done = true;
    }
    if (!calls.empty())
        g_syncSignal.notify_all();
    return !calls.empty();
}

// --- events ------------------------------------------------------------------
TEvent::TEvent(void*, bool manualReset, bool initialState, const AnsiString& name)
{
    std::string eventName = name.std();
    if (eventName.empty()) {
        // A name of its own keeps an unnamed event private to this object.
        static std::atomic<unsigned> counter{0};
        eventName = "vcl-event-" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
    }
    m_event.create(eventName, manualReset, initialState);
}

void TEvent::SetEvent()
{
    m_event.set();
}

void TEvent::ResetEvent()
{
    m_event.reset();
}

TWaitResult TEvent::WaitFor(DWORD timeout)
{
    if (!m_event.isOpen())
        return wrError;
    const int ms = timeout == INFINITE || timeout > DWORD(INT32_MAX) ? -1 : int(timeout);
    switch (m_event.wait(ms)) {
    case plat::NamedWaitResult::Signalled: return wrSignaled;
    case plat::NamedWaitResult::Timeout: return wrTimeout;
    case plat::NamedWaitResult::Abandoned: return wrAbandoned;
    case plat::NamedWaitResult::Failed: break;
    }
    return wrError;
}
