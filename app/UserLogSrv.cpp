#include "UserLogSrv.h"

#include <memory>

#include "GIniFile.h"
#include "GTime.h"

namespace {

const char* const kLogName = "crm.ini";
const char* const kCounters = "Counters";

// Totals are 32-bit and wrap as the file's integers do.
int32_t wrappedSum(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) + uint32_t(b));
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
    auto it = m_counters.find(name);
    return it == m_counters.end() ? 0 : it->second;
}

GFileName UserLogSrv::logFile() const
{
    GFileName file(*this);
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
    for (const GString& name : names)
        add(name, log->readInt(kCounters, name, 0));
    return true;
}

bool UserLogSrv::writeLog()
{
    try {
        const GIniFile log(logFile());
        bool ok = true;
        for (const auto& counter : m_counters)
            ok = log.writeInt(kCounters, counter.first, counter.second) && ok;
        return ok;
    } catch (...) {
        return false;
    }
}

GString UserLogSrv::timestamp()
{
    return GTime::now().format("%H:%M:%S %d.%m.%Y");
}
