#include "PlatNumber.h"

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace plat {

namespace {

locale_t cLocale()
{
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Switches this thread to the C locale for its lifetime.
class ScopedCLocale {
public:
    ScopedCLocale() : m_previous(::uselocale(cLocale())) {}
    ~ScopedCLocale() { ::uselocale(m_previous); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t m_previous;
};

}  // namespace

double parseDoubleC(const char* text, const char** end)
{
    char* stop = nullptr;
    double value = ::strtod_l(text, &stop, cLocale());
    if (end)
        *end = stop;
    return value;
}

int parseInt32C(const char* text)
{
    // strtoll saturates at 64 bits, which the clamp then takes to 32.
    const long long v = ::strtoll_l(text, nullptr, 10, cLocale());
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

std::string formatDoubleC(const char* format, double value)
{
    ScopedCLocale c;
    char small[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int n = std::snprintf(small, sizeof small, format, value);
    if (n < 0)
        return std::string();
    if (static_cast<std::size_t>(n) < sizeof small)
        return std::string(small, static_cast<std::size_t>(n));
    // "%f" of a large double has hundreds of digits.
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::snprintf(big.data(), big.size(), format, value);
#pragma GCC diagnostic pop
    return std::string(big.data(), static_cast<std::size_t>(n));
}

}  // namespace plat
