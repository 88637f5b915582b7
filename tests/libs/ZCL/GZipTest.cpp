/*
 * Packs files from a scratch tree with GZip and reads the archives back with minizip's own reader,
 * so the checks rest on the stored result and not on what GZip reports about itself. The fixture
 * builds the tree before each test, with prog as the usual base folder and further files outside
 * it to test refusals. An archive has to be closed, by close() or the destructor, before
 * readArchive can see its final content. Other tests cover locked sources, appending, replacing an
 * existing file and the helpers for paths and file times.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <minizip/unzip.h>

#include "../../support/ScratchDir.h"
#include "GString.h"
#include "GZip.h"

namespace fs = std::filesystem;

namespace {

// Keeps the raw header next to the unpacked bytes, so that tests can check flags, times and
// attributes as well as content.
struct Entry {
    std::string name;
    std::string content;
    unz_file_info64 info;
};

// Reads an archive back with minizip's reader.
bool readArchive(const std::string& path, std::vector<Entry>& entries)
{
    // Callers reuse one vector for several archives, so old entries are dropped first, even if
    // opening then fails.
    entries.clear();
    unzFile zip = unzOpen64(path.c_str());
    if (!zip)
        return false;
    bool ok = true;
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
        Entry e;
        char name[1024];
        if (unzGetCurrentFileInfo64(zip, &e.info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(zip) != UNZ_OK) {
            ok = false;
            break;
        }
        e.name = name;
        char buffer[4096];
        int n;
        // The loop ends with n at 0 at the end of the entry and below 0 on a read error, which is
        // why n is tested again below.
        while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            e.content.append(buffer, static_cast<size_t>(n));
        ok = unzCloseCurrentFile(zip) == UNZ_OK && n == 0 && ok;  // also checks the CRC
        entries.push_back(e);
    }
    // Closing comes first in the expression, so the archive is closed even if an entry has already
    // failed.
    return unzClose(zip) == UNZ_OK && ok;
}

std::vector<std::string> names(const std::vector<Entry>& entries)
{
    std::vector<std::string> result;
    for (const Entry& e : entries)
        result.push_back(e.name);
    return result;
}

// Sets access and modification time from a local calendar time. The parameters are the plain year
// and a month from 1, while struct tm counts years from 1900 and months from 0.
void setLocalTime(const std::string& path, int year, int month, int day, int hour, int minute, int second)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving time applies on that date.
    t.tm_isdst = -1;
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = mktime(&t);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A scratch tree: root/prog is the base folder of the tests.
class GZipTest : public ::testing::Test {
protected:
    // Files that share a name differ in content, so a test can tell which one was packed: log.ini
    // inside and below the base folder, x.ini in two places outside it.
    void SetUp() override
    {
        m_root = m_dir.path();
        ASSERT_FALSE(m_root.empty());
        fs::create_directories(m_root + "/prog/data");
        fs::create_directories(m_root + "/other");
        write("prog/log.ini", "[log]\n");
        write("prog/data/log.ini", "[data]\n");
        write("other/x.ini", "other");
        write("x.ini", "outside");
        std::string big;
        // The letters repeat every 7 characters and the shift every 3, so the text repeats every
        // 21. That gives 5000 bytes which deflate can clearly shrink.
        for (int i = 0; i < 5000; ++i)
            big += static_cast<char>("glimmer"[i % 7] + i % 3);
        write("prog/big.bin", big);
    }
    std::string path(const std::string& relative) const { return m_root + "/" + relative; }
    void write(const std::string& relative, const std::string& content) const { m_dir.write(relative, content); }
    std::string base() const { return path("prog"); }
    std::vector<std::string> folderListing(const std::string& relative) const
    {
        std::vector<std::string> result;
        for (const auto& e : fs::directory_iterator(path(relative)))
            result.push_back(e.path().filename().string());
        // The order of directory iteration is unspecified, so listings are sorted to make them
        // comparable.
        std::sort(result.begin(), result.end());
        return result;
    }

    ghtest::ScratchDir m_dir;
    std::string m_root;
};

}  // namespace

TEST(GZipLevel, ZeroToNineStoredAnd255IsTheDefault)
{
    GZip zip;
    EXPECT_EQ(zip.level(), -1);
    struct {
        int given;
        bool accepted;
        int stored;
    } cases[] = {{0, true, 0}, {9, true, 9}, {5, true, 5}, {10, false, 5}, {254, false, 5}, {255, true, -1},
                 {3, true, 3}, {128, false, 3}};
    // The cases build on each other, because a refused level must leave the last accepted one in
    // place: after 5, both 10 and 254 still show 5. 255 is stored as -1, which is zlib's own value
    // for default compression.
    for (const auto& c : cases) {
        EXPECT_EQ(zip.setLevel(static_cast<uint8_t>(c.given)), c.accepted) << c.given;
        EXPECT_EQ(zip.level(), c.stored) << c.given;
    }
}

TEST_F(GZipTest, BaseFolderChoices)
{
    const std::string inBase = base() + "/";
    struct {
        const char* given;
        std::string expected;
    } cases[] = {
        {nullptr, inBase},  // the archive's own folder
        {"", ""},           // no base folder
        {inBase.c_str(), inBase},
        {nullptr, inBase},
    };
    const std::string withoutSlash = base();
    const std::string roundabout = base() + "/data/..";
    // Filled in here because withoutSlash is declared after the table. The string has to live
    // until the loop has used its pointer.
    cases[3].given = withoutSlash.c_str();
    for (const auto& c : cases) {
        GZip zip(path("prog/out.zip").c_str(), c.given, false);
        ASSERT_TRUE(zip.isOpen());
        EXPECT_EQ(std::string(zip.baseFolder().c_str()), c.expected) << (c.given ? c.given : "null");
    }
    // The inner ".." is resolved when the archive is opened, so prog/data/.. gives the same base
    // folder as prog itself.
    GZip zip(path("prog/out.zip").c_str(), roundabout.c_str(), false);
    EXPECT_EQ(std::string(zip.baseFolder().c_str()), inBase);
}

TEST_F(GZipTest, OpenFailures)
{
    // One object goes through all the failed opens, which shows that none of them leaves it half
    // open. It then refuses even a file that exists.
    GZip zip;
    EXPECT_FALSE(zip.open(nullptr, nullptr, false));
    EXPECT_FALSE(zip.open("", nullptr, false));
    EXPECT_FALSE(zip.open(path("missing/out.zip").c_str(), nullptr, false));
    EXPECT_FALSE(zip.open(path("prog").c_str(), nullptr, false));  // a folder
    EXPECT_FALSE(zip.isOpen());
    EXPECT_FALSE(zip.addFile(path("prog/log.ini").c_str(), false));
}

TEST_F(GZipTest, EntryNamesRelativeToTheBaseFolder)
{
    const std::string root = m_root + "/";
    struct {
        std::string file;
        bool flatten;
        const char* name;  // null: refused
    } cases[] = {
        {root + "prog/data/log.ini", false, "data/log.ini"},
        {root + "other/x.ini", false, nullptr},
        {"log.ini", false, "log.ini"},
        {"./log.ini", false, "log.ini"},
        {"../x.ini", false, nullptr},
        {"../x.ini", true, "x.ini"},
        {"data/./log.ini", false, "data/log.ini"},
        {"data/../log.ini", false, "log.ini"},
        {"data//log.ini", false, "data/log.ini"},
        {"data/log.ini", true, "log.ini"},
        // Climbing out through an inner "..", to a file that exists.
        {"data/../../x.ini", false, nullptr},
        {root + "prog/../x.ini", false, nullptr},
        {root + "prog/data/../../other/x.ini", false, nullptr},
        // The base folder's name as a prefix of another folder is not inside it.
        {root + "prog2/x.ini", false, nullptr},
        {"data", false, nullptr},  // a folder
        {"data/", true, nullptr},
        {"missing.ini", false, nullptr},
        {"", false, nullptr},
    };
    std::string archive = path("out.zip");
    std::vector<std::string> expected;
    {
        // This block ends before the archive is read, and the explicit close lets its result be
        // checked.
        GZip zip(archive.c_str(), base().c_str(), false);
        ASSERT_TRUE(zip.isOpen());
        for (const auto& c : cases) {
            // The same archive takes all the cases, so a refusal must not disturb the entries
            // before or after it. Several accepted paths lead to the same name, such as log.ini
            // and ./log.ini, and each one is stored as an entry of its own.
            EXPECT_EQ(zip.addFile(c.file.c_str(), c.flatten), c.name != nullptr) << c.file;
            if (c.name)
                expected.push_back(c.name);
        }
        EXPECT_TRUE(zip.close());
    }
    std::vector<Entry> entries;
    ASSERT_TRUE(readArchive(archive, entries));
    EXPECT_EQ(names(entries), expected);
    // The indexes count accepted cases only. Entry 0 is data/log.ini, 1 and 2 are both log.ini,
    // and 3 is the flattened x.ini.
    EXPECT_EQ(entries[0].content, "[data]\n");
    EXPECT_EQ(entries[1].content, "[log]\n");
    EXPECT_EQ(entries[3].content, "outside");  // flattened "../x.ini"
}

TEST_F(GZipTest, NamesUpTo259Characters)
{
    // 100 + 1 + 100 + 1 + 57 = 259.
    std::string folder = std::string(100, 'a') + "/" + std::string(100, 'b');
    fs::create_directories(path("prog/" + folder));
    std::string fits = folder + "/" + std::string(57, 'c');
    // One character more makes 260. The file is really created below, so the refusal comes from
    // the length and not from a missing file.
    std::string tooLong = folder + "/" + std::string(58, 'c');
    write("prog/" + fits, "259");
    write("prog/" + tooLong, "260");
    GZip zip(path("out.zip").c_str(), base().c_str(), false);
    EXPECT_TRUE(zip.addFile(fits.c_str(), false));
    EXPECT_FALSE(zip.addFile(tooLong.c_str(), false));
    EXPECT_EQ(zip.filesAdded(), 1);
    ASSERT_TRUE(zip.close());
    std::vector<Entry> entries;
    ASSERT_TRUE(readArchive(path("out.zip"), entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, fits);
}

TEST_F(GZipTest, EntryCarriesDeflateLocalTimeAndMode)
{
    // The odd second is deliberate: DOS times hold only even seconds, so 31 must come back as 30.
    setLocalTime(path("prog/big.bin"), 2021, 6, 15, 13, 45, 31);
    setLocalTime(path("prog/log.ini"), 1975, 3, 1, 12, 0, 0);  // before DOS dates begin
    // Taking away write permission is what should set the DOS read-only bit checked at the end,
    // while big.bin stays writable and must have no DOS attributes.
    ASSERT_EQ(chmod(path("prog/log.ini").c_str(), 0444), 0);
    GZip zip(path("prog/out.zip").c_str(), nullptr, false);
    ASSERT_TRUE(zip.setLevel(9));
    ASSERT_TRUE(zip.addFile("big.bin", false));
    ASSERT_TRUE(zip.addFile("log.ini", false));
    ASSERT_TRUE(zip.close());

    std::vector<Entry> entries;
    ASSERT_TRUE(readArchive(path("prog/out.zip"), entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].content, ghtest::readWhole(path("prog/big.bin")));
    EXPECT_EQ(entries[0].info.compression_method, 8u);
    EXPECT_LT(entries[0].info.compressed_size, entries[0].info.uncompressed_size);
    const tm_unz& t = entries[0].info.tmu_date;
    EXPECT_EQ(t.tm_year, 2021u);
    EXPECT_EQ(t.tm_mon, 5u);  // from 0
    EXPECT_EQ(t.tm_mday, 15u);
    EXPECT_EQ(t.tm_hour, 13u);
    EXPECT_EQ(t.tm_min, 45u);
    EXPECT_EQ(t.tm_sec, 30u);  // DOS times count two seconds
    const tm_unz& old = entries[1].info.tmu_date;
    // A date before 1980 can't be expressed in DOS format, so the entry gets the earliest one,
    // midnight on 1 January 1980.
    EXPECT_EQ(old.tm_year, 1980u);
    EXPECT_EQ(old.tm_mon, 0u);
    EXPECT_EQ(old.tm_mday, 1u);
    // The fields are unsigned, so the sum is 0 only when all three are.
    EXPECT_EQ(old.tm_hour + old.tm_min + old.tm_sec, 0u);

    struct stat st;
    ASSERT_EQ(stat(path("prog/big.bin").c_str(), &st), 0);
    // The upper 16 bits of the external attributes carry the Unix mode with its file type bits,
    // and the low byte carries the DOS attributes.
    EXPECT_EQ(entries[0].info.external_fa >> 16, st.st_mode);
    EXPECT_EQ(entries[0].info.external_fa & 0xff, 0u);
    EXPECT_EQ(entries[1].info.external_fa >> 16, uLong(S_IFREG | 0444));
    EXPECT_EQ(entries[1].info.external_fa & 0x01, 1u);  // DOS read-only
    EXPECT_EQ(entries[0].info.version >> 8, 3u);  // made on Unix
}

TEST_F(GZipTest, NonAsciiNamesAreMarkedUtf8)
{
    // The two escaped bytes are "ä" in UTF-8. The escape ends at the "u" because that is no
    // hexadecimal digit; a letter from a to f there would be read as part of it.
    write("prog/B\xc3\xa4ume.jpg", "tree");
    GZip zip(path("prog/out.zip").c_str(), nullptr, false);
    ASSERT_TRUE(zip.addFile("B\xc3\xa4ume.jpg", false));
    ASSERT_TRUE(zip.addFile("log.ini", false));
    ASSERT_TRUE(zip.close());
    std::vector<Entry> entries;
    ASSERT_TRUE(readArchive(path("prog/out.zip"), entries));
    ASSERT_EQ(entries.size(), 2u);
    // Bit 11 of the flags, 0x800, marks a name as UTF-8 in the ZIP format. The plain ASCII name in
    // the same archive must go without it.
    EXPECT_EQ(entries[0].info.flag & 0x800, 0x800u);
    EXPECT_EQ(entries[1].info.flag & 0x800, 0u);
}

TEST_F(GZipTest, CountersAndClose)
{
    GZip zip(path("prog/out.zip").c_str(), nullptr, false);
    ASSERT_TRUE(zip.addFile("log.ini", false));
    ASSERT_TRUE(zip.addFile("big.bin", false));
    EXPECT_FALSE(zip.addFile("missing", false));
    EXPECT_EQ(zip.filesAdded(), 2);
    // The count is of source bytes before compression: 6 for "[log]" with its line end, and 5000
    // for big.bin. The missing file adds nothing.
    EXPECT_EQ(zip.bytesAdded(), 6 + 5000);
    EXPECT_TRUE(zip.close());
    // Closing resets the counters and the base folder, so totals have to be read before it.
    EXPECT_EQ(zip.filesAdded(), 0);
    EXPECT_EQ(zip.bytesAdded(), 0);
    EXPECT_TRUE(zip.baseFolder().isEmpty());
    EXPECT_FALSE(zip.addFile("log.ini", false));
    EXPECT_TRUE(zip.close());  // nothing open
}

TEST_F(GZipTest, ReadErrorOnTheSourceAnswersFalse)
{
    // Reading this file from offset 0 fails: nothing is mapped there.
    if (access("/proc/self/mem", R_OK) != 0)
        GTEST_SKIP() << "no /proc/self/mem";
    GZip zip(path("prog/out.zip").c_str(), nullptr, false);
    // Flattened because the file lies outside the base folder and would otherwise be refused for
    // that, before any read was tried.
    EXPECT_FALSE(zip.addFile("/proc/self/mem", true));
    EXPECT_TRUE(zip.addFile("log.ini", false));  // the archive stays usable
    EXPECT_TRUE(zip.close());
    std::vector<Entry> entries;
    ASSERT_TRUE(readArchive(path("prog/out.zip"), entries));
    // Looks only at the last entry, which leaves open whether the failed file left an entry of its
    // own before it.
    EXPECT_EQ(names(entries).back(), "log.ini");
}

TEST_F(GZipTest, FileBeingWrittenIsNotAdded)
{
    // Holds the source open for writing while the archive tries to add it. The same call succeeds
    // once this handle is closed, so the open handle is the only reason for the refusal.
    plat::FileHandle writer =
        plat::openFile(path("prog/log.ini"), plat::FileCreation::OpenExisting, plat::FileAccess::Write);
    ASSERT_NE(writer, plat::kInvalidFile);
    GZip zip(path("prog/out.zip").c_str(), nullptr, false);
    EXPECT_FALSE(zip.addFile("log.ini", false));
    EXPECT_EQ(zip.filesAdded(), 0);
    plat::closeFile(writer);
    EXPECT_TRUE(zip.addFile("log.ini", false));
}

// Sources are opened alone: a file another opener only reads is not added
// either, and the archive keeps what it had.
TEST_F(GZipTest, FileHeldByAReaderIsNotAddedAndTheArchiveStays)
{
    const std::string archive = path("prog/crm.dat");
    {
        GZip zip(archive.c_str(), nullptr, false);
        ASSERT_TRUE(zip.addFile("log.ini", false));
    }
    const std::string before = ghtest::readWhole(archive);
    plat::FileHandle reader =
        plat::openFile(path("prog/big.bin"), plat::FileCreation::OpenExisting, plat::FileAccess::Read);
    ASSERT_NE(reader, plat::kInvalidFile);
    {
        // Opens for appending and adds nothing, so closing must leave an archive that still reads
        // back with its one entry and has its old size.
        GZip zip(archive.c_str(), nullptr, true);
        EXPECT_FALSE(zip.addFile("big.bin", false));
        EXPECT_EQ(zip.filesAdded(), 0);
        EXPECT_EQ(zip.bytesAdded(), 0);
    }
    std::vector<Entry> entries;
    ASSERT_TRUE(readArchive(archive, entries));
    EXPECT_EQ(names(entries), (std::vector<std::string>{"log.ini"}));
    EXPECT_EQ(entries[0].content, "[log]\n");
    EXPECT_EQ(ghtest::readWhole(archive).size(), before.size());

    plat::closeFile(reader);
    // With the reader gone, the same file can be appended, which shows that the refusal left
    // nothing blocked.
    GZip zip(archive.c_str(), nullptr, true);
    EXPECT_TRUE(zip.addFile("big.bin", false));
}

TEST_F(GZipTest, AppendAddsToAnOldArchiveOrCreatesOne)
{
    std::string archive = path("prog/crm.dat");
    {
        // Append mode doesn't need an existing archive; with no file there it starts a new one.
        GZip zip(archive.c_str(), nullptr, true);  // none there yet
        ASSERT_TRUE(zip.isOpen());
        ASSERT_TRUE(zip.addFile("log.ini", false));
    }  // the destructor closes
    {
        GZip zip(archive.c_str(), nullptr, true);
        ASSERT_TRUE(zip.addFile("data/log.ini", false));
    }
    std::vector<Entry> entries;
    ASSERT_TRUE(readArchive(archive, entries));
    EXPECT_EQ(names(entries), (std::vector<std::string>{"log.ini", "data/log.ini"}));
    {
        GZip zip(archive.c_str(), nullptr, false);  // without append: a new archive
        ASSERT_TRUE(zip.addFile("big.bin", false));
    }
    // Only big.bin is left: without append, the two earlier entries are replaced and not kept.
    ASSERT_TRUE(readArchive(archive, entries));
    EXPECT_EQ(names(entries), (std::vector<std::string>{"big.bin"}));
}

TEST_F(GZipTest, OldFileStaysUntilCloseAndNoTemporaryFileRemains)
{
    write("prog/crm.dat", "old archive");
    // Taken while crm.dat already exists, so an equal listing after the close means that the
    // archive took the old file's place and nothing was left beside it.
    std::vector<std::string> before = folderListing("prog");
    {
        GZip zip(path("prog/crm.dat").c_str(), nullptr, false);
        ASSERT_TRUE(zip.addFile("log.ini", false));
        // The old content is still readable after an entry has been added, so the new archive is
        // being written somewhere else until close puts it in place.
        EXPECT_EQ(ghtest::readWhole(path("prog/crm.dat")), "old archive");
        ASSERT_TRUE(zip.close());
    }
    EXPECT_EQ(folderListing("prog"), before);
    std::vector<Entry> entries;
    ASSERT_TRUE(readArchive(path("prog/crm.dat"), entries));

    // Appending to something that is no archive fails and leaves it as it was.
    write("prog/crm.dat", "no archive");
    GZip zip;
    // The bytes there are no ZIP archive, so there is nothing to append to. Opening must fail
    // without replacing the file or leaving a new one in the folder.
    EXPECT_FALSE(zip.open(path("prog/crm.dat").c_str(), nullptr, true));
    EXPECT_EQ(ghtest::readWhole(path("prog/crm.dat")), "no archive");
    EXPECT_EQ(folderListing("prog"), before);
}

TEST_F(GZipTest, RelativePathsWithoutBaseFolderAreRelativeToTheCurrentFolder)
{
    std::string previous = fs::current_path().string();
    // The current folder belongs to the whole process. The results are therefore collected in
    // variables and checked only after the old folder is back.
    ASSERT_EQ(chdir(base().c_str()), 0);
    GZip zip;
    bool opened = zip.open("out.zip", "", false);
    bool added = zip.addFile("data/log.ini", false);
    bool refused = !zip.addFile("../x.ini", false);
    // With an empty base folder an absolute path elsewhere is accepted, while "../x.ini" is still
    // refused for climbing out.
    bool absolute = zip.addFile((m_root + "/other/x.ini").c_str(), false);
    bool closed = zip.close();
    ASSERT_EQ(chdir(previous.c_str()), 0);
    EXPECT_TRUE(opened && added && refused && absolute && closed);
    std::vector<Entry> entries;
    ASSERT_TRUE(readArchive(path("prog/out.zip"), entries));
    // An absolute path is stored without its leading '/'.
    EXPECT_EQ(names(entries), (std::vector<std::string>{"data/log.ini", m_root.substr(1) + "/other/x.ini"}));
}

TEST_F(GZipTest, MakeAbsolutePutsTheBaseFolderInFront)
{
    GZip zip(path("out.zip").c_str(), base().c_str(), false);
    GString relative("data/log.ini");
    GString absolute("/etc/x");
    // The string is changed in place. A relative path gets the base folder in front, and one that
    // is already absolute stays as it is.
    zip.makeAbsolute(relative);
    zip.makeAbsolute(absolute);
    EXPECT_EQ(std::string(relative.c_str()), base() + "/data/log.ini");
    EXPECT_STREQ(absolute.c_str(), "/etc/x");
}

TEST_F(GZipTest, GetFileTime)
{
    plat::CalendarTime t;
    // The odd year shows that a failed call clears the result and doesn't leave the caller's old
    // values in it.
    t.year = 7;
    EXPECT_FALSE(getFileTime(path("missing").c_str(), t, true));
    EXPECT_EQ(t.year, 0);
    setLocalTime(path("x.ini"), 2020, 2, 29, 23, 59, 59);
    ASSERT_TRUE(getFileTime(path("x.ini").c_str(), t, true));
    EXPECT_EQ(t.year, 2020);
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(t.dayOfWeek, 6);  // a Saturday
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 59);
    struct stat st;
    ASSERT_EQ(stat(path("x.ini").c_str(), &st), 0);
    // The expected UTC values are computed from the file's own time, so the check holds in any
    // time zone; the UTC day may differ from the local 29th.
    struct tm utc;
    gmtime_r(&st.st_mtime, &utc);
    ASSERT_TRUE(getFileTime(path("x.ini").c_str(), t, false));
    EXPECT_EQ(t.hour, utc.tm_hour);
    EXPECT_EQ(t.day, utc.tm_mday);
}
