#pragma once
// Threads of the class library: TThread, TEvent over the platform's named
// events, and TCriticalSection.
//
// The GUI thread is the program's main thread (the one that started it).
// Synchronize hands a method to the GUI thread and waits until it has run
// there: the GUI thread's event loop serves such calls, and so does a
// WaitFor on the GUI thread, so Terminate + WaitFor returns even while the
// worker waits inside Synchronize.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "PlatNamedObjects.h"
#include "VclSysUtils.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TThread : public TObject {
    VCL_CLASS(TThread, TObject)

public:
    // A thread created running starts when the GUI loop of the creating
    // thread next dispatches, or at Resume or WaitFor if one comes first:
    // Execute of the subclass must not run before its constructor ends.
    explicit TThread(bool createSuspended);
    // A thread still running is told to terminate and waited for. Wait for
    // it yourself before a subclass's members go away.
    ~TThread() override;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts a suspended thread (no effect once started).
    void Resume();
    bool GetSuspended() const { return !m_started.load(); }
    void Terminate() { m_terminated.store(true); }
    // Waits until Execute has returned and answers ReturnValue. On the GUI
    // thread it runs the Synchronize calls of workers meanwhile.
    int WaitFor();

    bool GetFreeOnTerminate() const { return m_freeOnTerminate; }
    // The thread deletes itself when Execute returns.
    void SetFreeOnTerminate(bool free) { m_freeOnTerminate = free; }
    TThreadPriority GetPriority() const { return m_priority; }
    // As nice values (tpNormal 0, tpLower 1 ... tpIdle 19; the higher ones
    // below 0 only where the system allows it).
    void SetPriority(TThreadPriority priority);
    int GetReturnValue() const { return m_returnValue; }
    bool GetTerminated() const { return m_terminated.load(); }
    // Whether Execute has returned.
    bool GetFinished() const { return m_finished.load(); }

protected:
    virtual void Execute() = 0;
    // Runs method on the GUI thread and waits for it; on the GUI thread it
    // just runs it. An exception of the method is raised again here.
    void Synchronize(const TThreadMethod& method);
    void SetReturnValue(int value) { m_returnValue = value; }
    bool Terminated() const { return m_terminated.load(); }

private:
    struct Starter;
    void start();
    void run();
    void applyPriority();

    std::mutex m_mutex;
    std::thread m_thread;
    std::shared_ptr<Starter> m_starter;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_terminated{false};
    std::atomic<int> m_tid{0};
    bool m_freeOnTerminate = false;
    TThreadPriority m_priority = tpNormal;
    int m_returnValue = 0;
};

// Runs the Synchronize calls that wait for the GUI thread; true when it ran
// any. Only on the GUI thread (elsewhere it does nothing).
bool CheckSynchronize();

enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

// An event, named (shared with every process of the user that opens the
// name) or not (private to this object), auto- or manual-reset.
class TEvent : public TObject {
    VCL_CLASS(TEvent, TObject)

public:
    TEvent(void* attributes, bool manualReset, bool initialState, const AnsiString& name);
    void SetEvent();
    void ResetEvent();
    // timeout in milliseconds, INFINITE for no limit.
    TWaitResult WaitFor(DWORD timeout);

private:
    plat::NamedEvent m_event;
};

class TCriticalSection : public TObject {
    VCL_CLASS(TCriticalSection, TObject)

public:
    void Acquire() { m_mutex.lock(); }
    void Release() { m_mutex.unlock(); }
    void Enter() { Acquire(); }
    void Leave() { Release(); }
    bool TryEnter() { return m_mutex.try_lock(); }

private:
    std::recursive_mutex m_mutex;
};

namespace plat {

// Whether the calling thread is the GUI thread.
bool isVclMainThread();

}  // namespace plat
