#pragma once
// File times in local time and the user's date and time texts, as the
// Windows interfaces give them. The local zone is glibc's: TZ, else
// /etc/localtime. The program speaks German throughout, so the user's
// default forms are the German ones and the C library's locale is never
// consulted.

#include "PlatFindFile.h"
#include "PlatWinTypes.h"

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;  // 1..12
    WORD wDayOfWeek;  // 0 Sunday .. 6 Saturday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

using LCID = DWORD;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr DWORD DATE_SHORTDATE = 0x0001;
constexpr DWORD TIME_NOMINUTESORSECONDS = 0x0001;
constexpr DWORD TIME_NOSECONDS = 0x0002;

// A UTC file time as the same instant on the local clock. FALSE for a time
// the C library cannot convert.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localTime);
// A file time's calendar fields, taken as they stand (no zone applied).
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);

// The date of time (the current local date for null) by format, or without
// one the user's form "dd.MM.yyyy" (whatever the flags). Pictures: d, dd,
// M, MM, yy, yyyy; text in single quotes
// stands as it is. The characters written with the closing NUL; with size
// 0 the characters needed; 0 when the buffer is too small or the locale is
// not the user's.
int GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, const char* format, char* buffer, int size);
// The time likewise: "HH:mm" (TIME_NOSECONDS), "HH" (TIME_NOMINUTESORSECONDS),
// else "HH:mm:ss"; pictures H, HH, m, mm, s, ss (and h, hh on the 12-hour
// clock).
int GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, const char* format, char* buffer, int size);
