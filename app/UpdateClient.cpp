/*
 * Hands an update over to a separate updater process and waits for its end. AutoUpdate::start puts
 * a shared-memory record into theCore, fills it, launches the updater and disables the main
 * window. The record then polls the process with a timer. endAutoUpdate undoes this: it removes
 * the record and enables the window again, and pollUpdater calls it when the updater has ended
 * while the record is still there.
 */
#include "UpdateClient.h"

#include <cstring>
#include <memory>

#include <unistd.h>

#include "Core.h"
#include "GIniFile.h"
#include "GModule.h"
#include "GTimer.h"
#include "GZip.h"
#include "MainForm.h"
#include "PlatProcess.h"
#include "UserLogSrv.h"

namespace {

// How often the running updater is looked at.
constexpr int kUpdaterPollMs = 500;

// Cuts the text to leave room for a final zero and clears the rest of the field, so that nothing
// of a longer earlier text remains.
void putText(uint8_t* field, const GString& text)
{
    const std::size_t n = std::min<std::size_t>(std::size_t(text.length()), AutoUpdate::kTextSize - 1);
    std::memcpy(field, text.c_str(), n);
    std::memset(field + n, 0, AutoUpdate::kTextSize - n);
}

// Lowest byte first, whatever the machine's order: 0x12345678 is stored as 78 56 34 12.
void putU32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

std::string toStd(const GString& s) { return std::string(s.c_str(), std::size_t(s.length())); }

}  // namespace

AutoUpdate::AutoUpdate()
{
    if (!theCore)
        return;
    std::unique_ptr<GIniFile> cfg(theCore->openInstallCfg());
    // The present address serves as the default and stays if the file has no entry.
    m_address = cfg->readString("Web", "UpdateUrl", m_address);
}

void AutoUpdate::start()
{
    if (!theCore)
        return;
    // A record left from an earlier round is replaced, not doubled.
    delete theCore->updaterData;
    theCore->updaterData = nullptr;
    auto* record = new AutoUpdateSharedData();
    theCore->updaterData = record;

    if (theCore->userLogSrv)
        theCore->userLogSrv->writeLog();

    // The archive is the updater's business; its errors are not ours to show.
    const GString folder = theCore->programFolder();
    {
        GZip zip;
        zip.setLevel(9);
        if (zip.open((folder + "crm.dat").c_str(), folder.c_str(), false)) {
            zip.addFile((folder + "crm.ini").c_str(), false);
            zip.close();
        }
    }

    const uint32_t window = theMainForm ? theMainForm->GetHandle() : 0;
    const GString programPath = getModuleFileName();
    // The record must be complete before the updater starts. The window is disabled last, so a
    // failed write or launch returns with it still usable.
    if (!record->write(theCore->getInstallProgName(), theCore->getProgramTitle(true, true), programPath, folder,
                       *this, window, uint32_t(getpid())))
        return;

    const int pid = plat::startProcess(toStd(folder + "Updater"), {});
    if (pid < 0)
        return;
    plat::waitForProcessIdle(pid, 5000);
    record->watchUpdater(pid);
    if (theMainForm)
        theMainForm->disable();
}

AutoUpdateSharedData::AutoUpdateSharedData() : GSharedMemory(AutoUpdate::kRecordName, AutoUpdate::kPayloadSize)
{
    // Only a block made here is cleared; one that already existed keeps its contents.
    if (!created())
        return;
    if (void* payload = lock()) {
        std::memset(payload, 0, AutoUpdate::kPayloadSize);
        unlock();
    }
}

AutoUpdateSharedData::~AutoUpdateSharedData()
{
    delete m_watch;
    if (m_updaterPid > 0)
        plat::releaseProcess(m_updaterPid);
}

bool AutoUpdateSharedData::write(const GString& programName, const GString& title, const GString& programPath,
                                 const GString& programFolder, const AutoUpdate& update, uint32_t windowHandle,
                                 uint32_t processId)
{
    auto* payload = static_cast<uint8_t*>(lock());
    if (!payload)
        return false;
    // The offsets are a fixed layout shared with the reading process: five text fields 1024 bytes
    // apart, then two numbers at 5120 and 5124, 5128 bytes in all. Moving one means changing the
    // reader too.
    putText(payload, update.address());
    putText(payload + 1024, programName);
    putText(payload + 2048, title);
    putText(payload + 3072, programPath);
    putText(payload + 4096, programFolder);
    putU32(payload + 5120, windowHandle);
    putU32(payload + 5124, processId);
    unlock();
    return true;
}

void AutoUpdateSharedData::watchUpdater(int pid)
{
    m_updaterPid = pid;
    if (!m_watch)
        m_watch = new GTimer(new GFunctor1_void<AutoUpdateSharedData, GTimer*>(this, &AutoUpdateSharedData::pollUpdater),
                             kUpdaterPollMs);
    m_watch->start();
}

bool AutoUpdateSharedData::updaterEnded()
{
    if (m_updaterPid <= 0)
        return true;
    int code = 0;
    if (!plat::processHasEnded(m_updaterPid, code))
        return false;
    // Marks the process as done, so that the destructor does not release it and later calls return
    // true at once.
    m_updaterPid = -1;
    return true;
}

void AutoUpdateSharedData::pollUpdater(GTimer* timer)
{
    if (!updaterEnded())
        return;
    timer->stop();
    // The updater is gone without an answer (it crashed, or its update
    // library is missing): waiting on would leave the window disabled for
    // good, with nothing saved.
    if (theCore && theCore->updaterData == this)
        endAutoUpdate();
}

void endAutoUpdate()
{
    if (!theCore || !theCore->updaterData)
        return;
    AutoUpdateSharedData* record = theCore->updaterData;
    // Cleared before the delete, so theCore never points to a dead record and a second call
    // returns at the check above.
    theCore->updaterData = nullptr;
    delete record;
    if (theMainForm)
        theMainForm->setEnabled(true);
}
