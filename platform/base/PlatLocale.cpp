/*
 * Converts file times to local time and calendar fields, and writes dates and times as text from a
 * picture. toTm does the calendar work through the C library. GetDateFormatA and GetTimeFormatA
 * follow the same path: they check locale and size, take the given time or now, check the fields,
 * let expand walk the picture while a lambda turns each run of letters into digits, and let answer
 * apply the buffer rules.
 */
#include "PlatLocale.h"

#include <cstring>
#include <ctime>
#include <string>

namespace {

bool toTm(int64_t seconds, bool local, std::tm& out)
{
    const std::time_t t = std::time_t(seconds);
    // Catches seconds that a narrower time_t would cut off.
    if (int64_t(t) != seconds)
        return false;
    return (local ? localtime_r(&t, &out) : gmtime_r(&t, &out)) != nullptr;
}

SYSTEMTIME now()
{
    // One clock reading supplies both the calendar fields and the milliseconds, so they belong to
    // the same instant.
    std::timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    toTm(ts.tv_sec, true, tm);
    SYSTEMTIME st{};
    st.wYear = WORD(tm.tm_year + 1900);
    st.wMonth = WORD(tm.tm_mon + 1);
    st.wDayOfWeek = WORD(tm.tm_wday);
    st.wDay = WORD(tm.tm_mday);
    st.wHour = WORD(tm.tm_hour);
    st.wMinute = WORD(tm.tm_min);
    st.wSecond = WORD(tm.tm_sec);
    st.wMilliseconds = WORD(ts.tv_nsec / 1000000);
    return st;
}

std::string number(int value, std::size_t digits)
{
    // digits is a minimum: 7 with two digits gives "07", while 12 with one stays "12".
    std::string s = std::to_string(value);
    while (s.size() < digits)
        s.insert(s.begin(), '0');
    return s;
}

// A picture over the letters the caller takes; the others and quoted text
// stand as they are.
template <typename Field>
std::string expand(const char* format, const char* letters, Field field)
{
    std::string out;
    for (const char* p = format; *p;) {
        if (*p == '\'') {
            ++p;
            while (*p && *p != '\'')
                out += *p++;
            // An unclosed quote runs to the end of the picture; the test keeps p from stepping
            // past the NUL.
            if (*p)
                ++p;
            continue;
        }
        if (std::strchr(letters, *p)) {
            const char letter = *p;
            std::size_t run = 0;
            // Stops at the closing NUL at the latest, since letter is never NUL here.
            while (p[run] == letter)
                ++run;
            out += field(letter, run);
            p += run;
            continue;
        }
        out += *p++;
    }
    return out;
}

int answer(const std::string& text, char* buffer, int size)
{
    // "24.12.2024" needs 11 with the NUL; a buffer of 10 is left untouched and the answer is 0.
    const int needed = int(text.size()) + 1;
    if (size == 0)
        return needed;
    if (!buffer || size < needed)
        return 0;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return needed;
}

bool userLocale(LCID locale)
{
    return locale == LOCALE_USER_DEFAULT || locale == 0x0800 || locale == 0x0407;
}

}  // namespace

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localTime)
{
    if (!fileTime || !localTime)
        return FALSE;
    int64_t seconds = 0, nanoseconds = 0;
    plat::unixFromFileTime(*fileTime, seconds, nanoseconds);
    // Only tm_gmtoff is used. It is the zone's offset at that instant, not today's, so in a zone
    // with summer time the shift depends on the date.
    std::tm tm{};
    if (!toTm(seconds, true, tm))
        return FALSE;
    *localTime = plat::fileTimeFromUnix(seconds + tm.tm_gmtoff, nanoseconds);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime)
{
    // With the top bit set the ticks would count as negative. Without it the latest year is about
    // 30828, which still fits a WORD.
    if (!fileTime || !systemTime || (fileTime->dwHighDateTime & 0x80000000u))
        return FALSE;
    int64_t seconds = 0, nanoseconds = 0;
    plat::unixFromFileTime(*fileTime, seconds, nanoseconds);
    std::tm tm{};
    if (!toTm(seconds, false, tm))
        return FALSE;
    systemTime->wYear = WORD(tm.tm_year + 1900);
    systemTime->wMonth = WORD(tm.tm_mon + 1);
    systemTime->wDayOfWeek = WORD(tm.tm_wday);
    systemTime->wDay = WORD(tm.tm_mday);
    systemTime->wHour = WORD(tm.tm_hour);
    systemTime->wMinute = WORD(tm.tm_min);
    systemTime->wSecond = WORD(tm.tm_sec);
    systemTime->wMilliseconds = WORD(nanoseconds / 1000000);
    return TRUE;
}

int GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, const char* format, char* buffer, int size)
{
    if (!userLocale(locale) || size < 0)
        return 0;
    const SYSTEMTIME st = time ? *time : now();
    if (st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 || st.wDay > 31)
        return 0;
    (void)flags;
    const char* picture = format ? format : "dd.MM.yyyy";
    const std::string text = expand(picture, "dMy", [&st](char letter, std::size_t run) {
        if (letter == 'd')
            return number(st.wDay, run >= 2 ? 2 : 1);
        if (letter == 'M')
            return number(st.wMonth, run >= 2 ? 2 : 1);
        // 2024 gives "24" for y or yy and "2024" for longer runs.
        return run <= 2 ? number(st.wYear % 100, 2) : number(st.wYear, 4);
    });
    return answer(text, buffer, size);
}

int GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, const char* format, char* buffer, int size)
{
    if (!userLocale(locale) || size < 0)
        return 0;
    const SYSTEMTIME st = time ? *time : now();
    if (st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59)
        return 0;
    // A given format overrides the flags, and TIME_NOMINUTESORSECONDS wins when both flags are
    // set.
    const char* picture = format                              ? format
                          : (flags & TIME_NOMINUTESORSECONDS) ? "HH"
                          : (flags & TIME_NOSECONDS)          ? "HH:mm"
                                                              : "HH:mm:ss";
    const std::string text = expand(picture, "Hhms", [&st](char letter, std::size_t run) {
        const std::size_t digits = run >= 2 ? 2 : 1;
        if (letter == 'H')
            return number(st.wHour, digits);
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        if (letter == 'h')
            return number(st.wHour % 12 == 0 ? 12 : st.wHour % 12, digits);
        if (letter == 'm')
            return number(st.wMinute, digits);
        return number(st.wSecond, digits);
    });
    return answer(text, buffer, size);
}
