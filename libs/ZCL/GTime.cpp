/*
 * Keeps a time as one 64-bit count of seconds and converts it from the clock, to local-time text,
 * and to and from its decimal form.
 */
#include "GTime.h"

#include <cmath>

#include "PlatNumber.h"

GTime GTime::now()
{
    return GTime(std::time(nullptr));
}

double GTime::difference(const GTime& other) const
{
    return std::difftime(static_cast<time_t>(m_seconds), static_cast<time_t>(other.m_seconds));
}

GString GTime::format(const char* pattern) const
{
    char buffer[256];
    time_t t = static_cast<time_t>(m_seconds);
    const std::tm* local = std::localtime(&t);
    // strftime gives 0 when the text and its terminator do not fit; the buffer is then
    // unspecified, and n of 0 keeps it out of the result.
    size_t n = local && pattern ? std::strftime(buffer, sizeof buffer, pattern, local) : 0;
    GString result;
    result.assign(buffer, static_cast<int>(n));
    return result;
}

bool GTime::toString(GString& text) const
{
    text = plat::formatDoubleC("%.0f", static_cast<double>(m_seconds)).c_str();
    return true;
}

bool GTime::fromString(const GString& text)
{
    double v = std::trunc(plat::parseDoubleC(text.c_str()));
    // Out of range (or not a number) cannot be a time; the cast would be undefined.
    if (!(v >= -9.2e18 && v <= 9.2e18))
        v = 0;
    m_seconds = static_cast<int64_t>(v);
    return true;
}
