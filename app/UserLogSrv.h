#pragma once
// The usage log: named counters kept while the program runs and merged into
// "crm.ini" in the program folder with the program's version, the system
// and the session times. The service's own value is that folder.

#include <cstdint>

#include "GContainers.h"
#include "GFileName.h"
#include "GString.h"

class UserLogSrv : public GFileName {
public:
    using CounterMap = GMap<GString, int32_t>;

    // folder ends with the separator.
    explicit UserLogSrv(const GFileName& folder);
    // Frees the counters without writing them.
    ~UserLogSrv() override = default;

    void increment(const GString& name) { add(name, 1); }
    void add(const GString& name, int32_t amount);
    void set(const GString& name, int32_t value);
    // The counter's running total; 0 for one never counted.
    int32_t count(const GString& name) const;

    // Adds the totals stored in section "Counters" of the log file to the
    // counters, so what was counted before keeps its share, notes the first
    // session's start and counts the session. False when the file cannot be
    // bound.
    bool beginSession();
    // Writes the program's version, every counter's total, the system's
    // facts and the session's end; false when any write failed (what was
    // written stays). The program's facts come from the core, when there is
    // one.
    bool writeLog();

    // The current local time as "%H:%M:%S %d.%m.%Y".
    static GString timestamp();

    const CounterMap& counters() const { return m_counters; }

    // The usage log of a program whose writable folder is folder.
    static GFileName logFileIn(const GFileName& folder);

private:
    GFileName logFile() const;

    CounterMap m_counters;
};
