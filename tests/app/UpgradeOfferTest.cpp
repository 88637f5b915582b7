// The upgrade offer's schedule, its shared record byte by byte, and the
// launcher started from the program folder. Every test names a record of its
// own, so a running editor or another test never shares it.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "GByteOrder.h"
#include "GSharedMemory.h"
#include "ScratchDir.h"
#include "UpgradeOffer.h"

namespace {

// The process id keeps two runs of the test program apart, and the test's own suffix keeps the
// records apart within one run.
GString recordName(const char* test)
{
    return GString("Glimmerhaus-Fendaro-test-") + GString(int(getpid())) + "-" + test;
}

TEST(UpgradeOffer, ScheduleOverTheFirstTenStarts)
{
    // The first offer comes at start delay + 1 and then recurs every frequency starts: delay 2
    // with frequency 3 gives 3, 6, 9. Delay 9 leaves only start 10, and delay 10 would begin at
    // 11, past the ten starts tried. A negative delay or frequency yields no offer at all.
    const struct {
        int delay;
        int frequency;
        std::vector<int> offers;
    } cases[] = {
        {2, 3, {3, 6, 9}},
        {2, 2, {3, 5, 7, 9}},
        // A stored 0 counts as 1.
        {0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {0, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {9, 0, {10}},
        {10, 1, {}},
        {-1, 0, {}},
        {-5, 3, {}},
        {0, -2, {}},
    };
    for (const auto& c : cases) {
        std::vector<int> offers;
        for (int a = 1; a <= 10; ++a)
            if (upgradeOfferDue(c.delay, c.frequency, a))
                offers.push_back(a);
        EXPECT_EQ(offers, c.offers) << "d=" << c.delay << " f=" << c.frequency;
        // Start 0 is refused for every pair, also for delay -1, where a plain "count greater than
        // delay" would let it through.
        EXPECT_FALSE(upgradeOfferDue(c.delay, c.frequency, 0));
    }
    // The largest count must work without overflow. With delay INT_MAX the first due start would
    // be INT_MAX + 1, which an int cannot hold, so nothing is due; with INT_MAX - 1 it is INT_MAX
    // itself, whatever the frequency.
    EXPECT_TRUE(upgradeOfferDue(0, 0, INT_MAX));
    EXPECT_FALSE(upgradeOfferDue(INT_MAX, 0, INT_MAX));
    EXPECT_TRUE(upgradeOfferDue(INT_MAX - 1, INT_MAX, INT_MAX));
}

TEST(UpgradeOffer, RecordLayoutFieldByField)
{
    const GString name = recordName("layout");
    FendaroSharedData record(name);
    EXPECT_TRUE(record.created());
    // A plain mapping of the same record shows the bytes themselves, independent of the accessors
    // under test.
    GSharedMemory raw(name, FendaroSharedData::kPayloadSize);
    // Copies the payload while the lock is held and releases it before comparing, so the record's
    // own calls can take the lock between two looks.
    auto bytes = [&] {
        auto* p = static_cast<uint8_t*>(raw.lock());
        std::vector<uint8_t> copy(p, p + FendaroSharedData::kPayloadSize);
        raw.unlock();
        return copy;
    };
    EXPECT_EQ(bytes(), std::vector<uint8_t>(1032, 0));

    // The longer path goes in first, so that any remainder of it would show behind the shorter
    // one.
    ASSERT_TRUE(record.write("/opt/a much longer folder/glimmerhaus", 0x01020304, 1));
    ASSERT_TRUE(record.write("/opt/g/glimmerhaus", 0x80A0B0C0u, 2));
    const std::vector<uint8_t> b = bytes();
    const std::string path = "/opt/g/glimmerhaus";
    EXPECT_EQ(std::string(b.begin(), b.begin() + long(path.size())), path);
    // The field holds nothing of the longer path written before.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + long(path.size()), b.begin() + 1024),
              std::vector<uint8_t>(1024 - path.size(), 0));
    // The handle has its top bit set and four different bytes, so a wrong byte order or a sign
    // extension would show. Its lowest byte, 0xC0, comes first.
    EXPECT_EQ(gbytes::getLE32(&b[1024]), 0x80A0B0C0u);
    EXPECT_EQ(b[1024], 0xC0);
    EXPECT_EQ(b[1028], 2);
    // 1024 bytes of path, 4 of window and 1 of kind leave 3 bytes, which stay zero up to the size
    // of 1032.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 1029, b.end()), std::vector<uint8_t>(3, 0));

    GString readPath;
    HWND window = 0;
    int kind = -1;
    // The launcher's side: a second object on the same record.
    FendaroSharedData launcher(name);
    EXPECT_FALSE(launcher.created());
    ASSERT_TRUE(launcher.read(readPath, window, kind));
    EXPECT_EQ(std::string(readPath.c_str()), path);
    EXPECT_EQ(window, 0x80A0B0C0u);
    EXPECT_EQ(kind, 2);
    // Clearing through the second object is seen through the raw mapping, so both work on one and
    // the same memory.
    ASSERT_TRUE(launcher.clear());
    EXPECT_EQ(bytes(), std::vector<uint8_t>(1032, 0));
}

TEST(UpgradeOffer, PathsThatDoNotFitAreRefused)
{
    const GString name = recordName("long");
    FendaroSharedData record(name);
    ASSERT_TRUE(record.write("/x", 7, 0));
    // One slash and 1022 letters make 1023 characters, the most that leaves room for a terminator
    // in the field of 1024.
    const std::string longest = "/" + std::string(1022, 'a');
    const std::string tooLong = longest + "b";
    EXPECT_FALSE(record.write(tooLong.c_str(), 8, 1));
    GString path;
    HWND window = 0;
    int kind = -1;
    // The refused write must leave the former path and window in place, not a half-changed record.
    ASSERT_TRUE(record.read(path, window, kind));
    EXPECT_EQ(std::string(path.c_str()), "/x");
    EXPECT_EQ(window, 7u);
    ASSERT_TRUE(record.write(longest.c_str(), 8, 1));
    ASSERT_TRUE(record.read(path, window, kind));
    EXPECT_EQ(path.length(), 1023);

    // A record without a terminator in its path field reads as its 1024 bytes.
    GSharedMemory raw(name, FendaroSharedData::kPayloadSize);
    auto* p = static_cast<uint8_t*>(raw.lock());
    std::memset(p, 'c', 1024);
    raw.unlock();
    ASSERT_TRUE(record.read(path, window, kind));
    EXPECT_EQ(path.length(), 1024);
    EXPECT_EQ(window, 8u);
}

// Lays out a program folder in a scratch directory, so that each test decides which of the
// launcher, "Install.cfg" and "glimmerhaus.ini" exist.
class UpgradeOfferSiteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_site.programFile = "/opt/glimmerhaus/glimmerhaus";
        m_site.programFolder = (m_dir.path() + "/").c_str();
        m_site.settingsFile = (m_dir / "glimmerhaus.ini").c_str();
        m_site.mainWindow = 0x10001;
        m_site.recordName = recordName(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    // A launcher that only notes that it ran, with its arguments.
    void installLauncher()
    {
        // Each start appends one line, so the log counts the starts. "$#" is the number of
        // arguments, so "ran 0" also proves that none were passed.
        const std::string launcher =
            m_dir.write("Fendaro", "#!/bin/sh\necho \"ran $#\" >> '" + (m_dir / "ran.log") + "'\n");
        ASSERT_EQ(chmod(launcher.c_str(), 0755), 0);
    }

    void setStart(int count) { m_dir.write("glimmerhaus.ini", "[Statistics]\nStartCount=" + std::to_string(count) + "\n"); }

    std::string ran() const { return ghtest::readWhole(m_dir / "ran.log"); }

    ghtest::ScratchDir m_dir;
    UpgradeOfferSite m_site;
};

TEST_F(UpgradeOfferSiteTest, AStartDueForBothOffersAtStartAndEnd)
{
    installLauncher();
    // By the schedule the two frequencies give 3, 6, 9 and 3, 5, 7, 9. Start 3 lies in both and
    // start 4 in neither.
    m_dir.write("Install.cfg", "[UpdateCheck]\nUpgradeDelay=2\nStartFrequency=3\nEndFrequency=2\n");
    setStart(3);
    EXPECT_TRUE(maybeStartUpgradeOffer(m_site, 1));
    EXPECT_TRUE(maybeStartUpgradeOffer(m_site, 2));
    setStart(4);
    EXPECT_FALSE(maybeStartUpgradeOffer(m_site, 1));
    EXPECT_FALSE(maybeStartUpgradeOffer(m_site, 2));
    // Kind 0 is the menu's, never gated.
    EXPECT_FALSE(maybeStartUpgradeOffer(m_site, 0));
    EXPECT_TRUE(startUpgradeOffer(m_site, 0));
    // Three lines for three accepted calls: the refused ones must not have started the launcher.
    EXPECT_EQ(ran(), "ran 0\nran 0\nran 0\n");
}

TEST_F(UpgradeOfferSiteTest, NoOfferWithoutInstallCfgOrLauncher)
{
    // With delay 0 the first start is due, so the two refusals before installLauncher() can only
    // come from the absent launcher.
    setStart(1);
    m_dir.write("Install.cfg", "[UpdateCheck]\nUpgradeDelay=0\n");
    EXPECT_FALSE(maybeStartUpgradeOffer(m_site, 1));
    EXPECT_FALSE(startUpgradeOffer(m_site, 0));
    installLauncher();
    EXPECT_TRUE(maybeStartUpgradeOffer(m_site, 1));
    unlink((m_dir / "Install.cfg").c_str());
    EXPECT_FALSE(maybeStartUpgradeOffer(m_site, 1));
    EXPECT_FALSE(maybeStartUpgradeOffer(m_site, 2));
    EXPECT_EQ(ran(), "ran 0\n");
}

TEST_F(UpgradeOfferSiteTest, AProgramPathTooLongMakesNoOffer)
{
    installLauncher();
    // These 1101 characters exceed the 1023 that the record takes. The launcher is installed, so
    // the path alone causes the refusal, and the launcher must not run without a valid record.
    m_site.programFile = ("/" + std::string(1100, 'p')).c_str();
    EXPECT_FALSE(startUpgradeOffer(m_site, 0));
    EXPECT_EQ(ran(), "");
}

}  // namespace
