// Finding files by name with wildcards, their attributes and times, and the
// German date and time texts of file times.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

#include "../support/ScratchDir.h"
#include "PlatFindFile.h"
#include "PlatLocale.h"

namespace {

// Collects the names that match a pattern, or an empty set if nothing does. The set makes the
// comparison independent of the order in which the folder is read.
std::set<std::string> found(const std::string& pattern)
{
    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    const HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileA has already filled data with the first match, so the name is taken before
    // FindNextFileA overwrites it.
    do
        names.insert(data.cFileName);
    while (FindNextFileA(find, &data));
    EXPECT_TRUE(FindClose(find));
    return names;
}

TEST(PlatFindFile, WildcardsAndAttributes)
{
    ghtest::ScratchDir dir;
    dir.write("a.jpg", "1234");
    dir.write("b.jpg", "");
    dir.write("c.png", "");
    dir.write(".hidden", "");
    mkdir((dir / "sub").c_str(), 0755);
    EXPECT_EQ(found(dir / "*.jpg"), (std::set<std::string>{"a.jpg", "b.jpg"}));
    EXPECT_EQ(found(dir / "?.png"), (std::set<std::string>{"c.png"}));
    // "*" matches the dot file as well, and "." and ".." are not among the results.
    EXPECT_EQ(found(dir / "*"), (std::set<std::string>{"a.jpg", "b.jpg", "c.png", ".hidden", "sub"}));
    EXPECT_TRUE(found(dir / "none*").empty());
    EXPECT_TRUE(found(dir / "missing/a.jpg").empty());
    WIN32_FIND_DATAA data;
    EXPECT_EQ(FindFirstFileA("", &data), INVALID_HANDLE_VALUE);

    const struct {
        const char* name;
        DWORD attributes;
    } cases[] = {{"a.jpg", FILE_ATTRIBUTE_NORMAL}, {"sub", FILE_ATTRIBUTE_DIRECTORY},
                 {".hidden", FILE_ATTRIBUTE_HIDDEN}};
    for (const auto& c : cases) {
        const HANDLE find = FindFirstFileA((dir / c.name).c_str(), &data);
        ASSERT_NE(find, INVALID_HANDLE_VALUE) << c.name;
        // The search can be closed before data is read, since the result lies in the caller's
        // structure.
        FindClose(find);
        // Compared for equality, not by single bits: NORMAL stands alone, and a folder or hidden
        // file does not carry it as well.
        EXPECT_EQ(data.dwFileAttributes, c.attributes) << c.name;
    }
    // With no write permission left, READONLY takes the place of NORMAL.
    chmod((dir / "a.jpg").c_str(), 0444);
    const HANDLE find = FindFirstFileA((dir / "a.jpg").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(data.nFileSizeLow, 4u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    // This search was closed above; a second close is an error, not a repeat success.
    EXPECT_FALSE(FindClose(find));
}

TEST(PlatFindFile, TimesAreHundredNanosecondsSince1601)
{
    ghtest::ScratchDir dir;
    const std::string path = dir.write("t", "");
    // utimensat takes the access time first, then the modification time. In units of 100 ns the
    // fractions are 500 / 100 = 5 and 123456700 / 100 = 1234567.
    struct timespec times[2] = {{1000000000, 500}, {1700000000, 123456700}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    WIN32_FIND_DATAA data;
    const HANDLE find = FindFirstFileA(path.c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    // 1700000000 s after 1970 and 11644473600 s from 1601 to 1970.
    const uint64_t write = uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
    EXPECT_EQ(write, (1700000000ull + 11644473600ull) * 10000000ull + 1234567ull);
    const uint64_t access =
        uint64_t(data.ftLastAccessTime.dwHighDateTime) << 32 | data.ftLastAccessTime.dwLowDateTime;
    EXPECT_EQ(access, (1000000000ull + 11644473600ull) * 10000000ull + 5ull);
    // The creation time cannot be set by the test. One step of the high half is 2^32 * 100 ns,
    // about 429 s, so it is non-zero for any present-day time.
    EXPECT_NE(data.ftCreationTime.dwHighDateTime, 0u);
}

TEST(PlatLocale, LocalTimesAndGermanForms)
{
    const char* old = std::getenv("TZ");
    // Copied into a string, because the setenv below may invalidate the pointer from getenv.
    const std::string saved = old ? old : "";
    setenv("TZ", "Europe/Berlin", 1);
    // Makes the C library take over the changed TZ; the same is needed again after the old value
    // is back.
    tzset();
    // 2023-07-01 10:05:09 UTC is 12:05:09 summer time in Berlin.
    const FILETIME utc = plat::fileTimeFromUnix(1688205909, 0);
    FILETIME local{};
    SYSTEMTIME st{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    ASSERT_TRUE(FileTimeToSystemTime(&local, &st));
    EXPECT_EQ(st.wYear, 2023);
    EXPECT_EQ(st.wMonth, 7);
    EXPECT_EQ(st.wDay, 1);
    EXPECT_EQ(st.wHour, 12);
    // Sunday is 0, so 6 is Saturday.
    EXPECT_EQ(st.wDayOfWeek, 6);
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    // One-digit values, so that the table shows where a leading zero is added: "dd" gives 03, "d"
    // gives 3.
    st.wDay = 3;
    st.wMonth = 2;
    st.wHour = 7;
    st.wMinute = 4;
    st.wSecond = 9;
    char text[40];
    // With a null format the flags choose the German form; otherwise the format does, and text
    // between single quotes is copied as it stands.
    const struct {
        bool date;
        DWORD flags;
        const char* format;
        const char* expected;
    } cases[] = {
        {true, DATE_SHORTDATE, nullptr, "03.02.2023"},
        {true, 0, "d.M.yy", "3.2.23"},
        {true, 0, "yyyy-MM-dd'T'", "2023-02-03T"},
        {false, TIME_NOSECONDS, nullptr, "07:04"},
        {false, 0, nullptr, "07:04:09"},
        {false, 0, "H:m:s", "7:4:9"},
    };
    for (const auto& c : cases) {
        const int n = c.date ? GetDateFormatA(LOCALE_USER_DEFAULT, c.flags, &st, c.format, text, int(sizeof text))
                             : GetTimeFormatA(LOCALE_USER_DEFAULT, c.flags, &st, c.format, text, int(sizeof text));
        // The count includes the terminating null: "3.2.23" has 6 characters and answers 7.
        EXPECT_EQ(n, int(std::string(c.expected).size()) + 1) << c.expected;
        EXPECT_STREQ(text, c.expected);
    }
    // Too small a buffer answers 0; size 0 asks for the size.
    EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, text, 10), 0);
    // "03.02.2023" needs 10 characters and the null, 11 in all, which is why the buffer of 10
    // above is one too small.
    EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, nullptr, 0), 11);
}

}  // namespace
