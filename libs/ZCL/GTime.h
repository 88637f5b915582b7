#pragma once
// GTime: a time stamp in whole seconds since 1 January 1970 UTC, kept in the
// settings file (first run, last update reminder) and printed by the usage
// log. The seconds are 64-bit, so times after January 2038 do not wrap; the
// text form is the plain decimal number of seconds.

#include <cstdint>
#include <ctime>

#include "GString.h"

class GTime {
public:
    GTime() = default;
    GTime(const time_t& t) : m_seconds(static_cast<int64_t>(t)) {}

    static GTime now();

    // This time minus the other, in seconds.
    double difference(const GTime& other) const;
    // The local time through strftime (a 256-byte buffer); the usage log
    // uses "%H:%M:%S %d.%m.%Y". Not for concurrent use: the local-time
    // record of the C library is shared.
    GString format(const char* pattern) const;

    // The seconds as a decimal number without fraction. Always true.
    virtual bool toString(GString& text) const;
    // strtod of the text, truncated to whole seconds; text that is no number
    // gives 0. Always true.
    virtual bool fromString(const GString& text);

private:
    int64_t m_seconds = 0;
};
