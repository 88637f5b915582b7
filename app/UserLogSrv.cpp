/*
 * Keeps usage counters in memory and merges them with the totals of earlier sessions in an ini
 * file. beginSession adds the stored totals to the counters, and writeLog later writes the sums
 * back as absolute values. beginSession therefore has to come first, and once only: without it
 * writeLog replaces stored totals with this run's counts, and a second call would add them twice.
 * The folder the object itself holds decides where the file lies.
 */
#include "UserLogSrv.h"

#include <memory>

#include "Core.h"
#include "GIniFile.h"
#include "GModule.h"
#include "GSystem.h"
#include "GTime.h"
#include "PlatSystem.h"

namespace {

const char* const kLogName = "crm.ini";
const char* const kVersion = "VERSION";
const char* const kCounters = "Counters";
const char* const kSystem = "SYSTEM";
const char* const kSessions = "SESSIONS";
const char* const kSession = "SESSION";
const char* const kStartSession = "StartSession";

// Totals are 32-bit and wrap as the file's integers do.
int32_t wrappedSum(int32_t a, int32_t b)
{
    // Adding as unsigned avoids signed overflow, which is undefined: 2147483647 + 1 becomes
    // -2147483648.
    return int32_t(uint32_t(a) + uint32_t(b));
}

// Physical memory in MB. The memory status of the class library stops at
// 4 GiB, as the old 32-bit figures did; the log wants the machine's size.
int32_t physicalMegabytes()
{
    plat::MemoryFigures figures;
    if (!plat::memoryFigures(figures))
        return 0;
    // Shifting by 20 divides by 1048576, so 8 GiB gives 8192.
    return int32_t(figures.totalPhysical >> 20);
}

// An empty result, as when there is no core, makes writeLog fall back on the session times.
GString firstRunDate()
{
    if (!theCore)
        return GString();
    std::unique_ptr<GIniFile> ini(theCore->openProgramIni());
    return ini ? ini->readString("Statistics", "FirstRunDate", GString()) : GString();
}

}  // namespace

UserLogSrv::UserLogSrv(const GFileName& folder) : GFileName(folder) {}

void UserLogSrv::add(const GString& name, int32_t amount)
{
    int32_t& total = m_counters[name];
    total = wrappedSum(total, amount);
}

void UserLogSrv::set(const GString& name, int32_t value)
{
    m_counters[name] = value;
}

int32_t UserLogSrv::count(const GString& name) const
{
    // Looking up with find adds no entry, so asking for an unknown name does not put a zero
    // counter into the log.
    auto it = m_counters.find(name);
    return it == m_counters.end() ? 0 : it->second;
}

GFileName UserLogSrv::logFile() const
{
    return logFileIn(*this);
}

GFileName UserLogSrv::logFileIn(const GFileName& folder)
{
    GFileName file(folder);
    file += kLogName;
    return file;
}

bool UserLogSrv::beginSession()
{
    std::unique_ptr<GIniFile> log;
    try {
        log.reset(new GIniFile(logFile()));
    } catch (...) {
        return false;
    }
    GStringVector names;
    log->getKeys(kCounters, names);
    // Adding rather than setting keeps what was counted before this call: 40 stored and 2 already
    // in memory make 42.
    for (const GString& name : names)
        add(name, log->readInt(kCounters, name, 0));
    // A start time already in the file stays, so later sessions do not move it.
    if (log->readString(kSessions, kStartSession, GString()).isEmpty())
        log->writeString(kSessions, kStartSession, timestamp());
    // The start is counted in the file at once, so a session that never reaches writeLog still
    // counts here, though not in EndCount.
    log->writeInt(kSession, "StartCount", wrappedSum(log->readInt(kSession, "StartCount", 0), 1));
    return true;
}

bool UserLogSrv::writeLog()
{
    try {
        const GIniFile log(logFile());
        bool ok = true;
        auto writeString = [&](const char* section, const char* key, const GString& value) {
            // The write stands before the && so that it still runs after an earlier one has
            // failed.
            ok = log.writeString(section, key, value) && ok;
        };
        auto writeInt = [&](const char* section, const GString& key, int32_t value) {
            ok = log.writeInt(section, key, value) && ok;
        };

        const GString title = theCore ? theCore->getProgramTitle(true, true) : GString();
        writeString(kVersion, "Name", title);
        writeString(kVersion, "ProgramFullName", title);
        writeString(kVersion, "Number", getProductVersion(4));
        writeString(kVersion, "ProgramKey", theCore ? theCore->getInstallProgName() : GString());

        // The whole map each time: the file may have been packed and deleted
        // since the last write, and it must still hold the running sums.
        for (const auto& counter : m_counters)
            writeInt(kCounters, counter.first, counter.second);

        writeString(kSystem, "OS", windowsVersionName(getWindowsVersion()));
        const GSize screen = getScreenSize();
        GString size;
        writeString(kSystem, "Screen", size.format("%dx%d", int(screen.width), int(screen.height)));
        writeInt(kSystem, "Monitors", 1);
        writeInt(kSystem, "RAM", physicalMegabytes());

        // One reading of the clock serves both the session's end and the last fallback for the
        // first start.
        const GString now = timestamp();
        writeString(kSessions, "EndSession", now);
        // Each call adds one to the stored EndCount, so call writeLog once per session if it is to
        // count sessions.
        writeInt(kSession, "EndCount", wrappedSum(log.readInt(kSession, "EndCount", 0), 1));

        // The program's own first run date wins, then the start time in the log, then the present
        // time, so the entry is never written empty for want of a source.
        GString first = firstRunDate();
        if (first.isEmpty())
            first = log.readString(kSessions, kStartSession, GString());
        if (first.isEmpty())
            first = now;
        writeString(kSessions, "StartSessionFirst", first);
        return ok;
    } catch (...) {
        return false;
    }
}

GString UserLogSrv::timestamp()
{
    return GTime::now().format("%H:%M:%S %d.%m.%Y");
}
