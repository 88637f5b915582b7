#pragma once
// The online update: the editor does not look for updates itself. It packs
// the usage log into "crm.dat", leaves what the updater program needs in the
// shared record "Glimmerhaus-Updater", starts the program "Updater" of the
// program folder and disables the main window until the updater answers
// (WM_COPYDATA 100: an update is ready and the editor closes; 101: nothing
// to install).
//
// The record's payload (integers little-endian):
//     0  1024  update-check address, zero-terminated
//  1024  1024  program name for the update service (Install.cfg [Web] ProgName)
//  2048  1024  program title with maker and version
//  3072  1024  full path of the program file
//  4096  1024  program folder, with its trailing separator
//  5120     4  main window handle
//  5124     4  process id of the editor
// Each text keeps at most 1023 bytes and its terminator; longer ones are cut.

#include <cstdint>

#include "GSharedMemory.h"
#include "GString.h"

class GTimer;

class AutoUpdate {
public:
    static constexpr const char* kRecordName = "Glimmerhaus-Updater";
    static constexpr int kPayloadSize = 5128;
    static constexpr int kTextSize = 1024;

    // The address: Install.cfg [Web] UpdateUrl, else the built-in one, which
    // is empty: this build knows no update service of its own.
    AutoUpdate();

    // Makes the record (kept in Core::updaterData), writes the usage log,
    // packs it, writes the record and starts the updater; the main window
    // is disabled once the updater started. Throws GExSharedMemory when the
    // record cannot be made.
    void start();

    const GString& address() const { return m_address; }

private:
    GString m_address;
};

class AutoUpdateSharedData : public GSharedMemory {
public:
    // Opens or creates the record; its creator zero-fills the payload under
    // the mutex. Throws GExSharedMemory.
    AutoUpdateSharedData();
    ~AutoUpdateSharedData() override;

    // The five texts and two numbers under the mutex; false when the record
    // could not be locked.
    bool write(const GString& programName, const GString& title, const GString& programPath,
               const GString& programFolder, const AutoUpdate& update, uint32_t windowHandle, uint32_t processId);

    // The updater this record was written for; -1 for none. While it runs,
    // a timer watches it: when it ends without having answered (the record
    // still there), the editor does what the answer 101 does.
    void watchUpdater(int pid);
    int updaterPid() const { return m_updaterPid; }
    // One look at the updater: true when it has ended.
    bool updaterEnded();

private:
    void pollUpdater(GTimer* timer);

    int m_updaterPid = -1;
    GTimer* m_watch = nullptr;
};

// The updater's answer 101, and what an updater that ended without answering
// leads to: the record deleted and the main window enabled again. Nothing
// without a record.
void endAutoUpdate();
