// The usage log's file: the counters merged with what "crm.ini" holds, the
// session counts and times, and the facts of the program and the machine.

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Core.h"
#include "GIniFile.h"
#include "GModule.h"
#include "GSystem.h"
#include "PlatResource.h"
#include "PlatSystem.h"
#include "ScratchDir.h"
#include "UserLogSrv.h"

namespace {

// "%H:%M:%S %d.%m.%Y" with every field at its full width.
bool isTime(const std::string& text)
{
    std::tm t{};
    const char* end = strptime(text.c_str(), "%H:%M:%S %d.%m.%Y", &t);
    // strptime also takes fields without their leading zeros, such as "1:2:3 4.5.2006". The length
    // sorts those out: 8 characters of time, a blank and 10 of date make 19. The check for the end
    // refuses trailing text.
    return end && *end == 0 && text.size() == 19;
}

// Runs steps as ghtool userlog does: "inc NAME", "add NAME N", "begin",
// "write", "wipe" (the updater deleting the file).
void run(UserLogSrv& log, const std::string& file, const std::vector<std::string>& steps)
{
    for (const std::string& step : steps) {
        const std::size_t blank = step.find(' ');
        const std::string op = step.substr(0, blank);
        // Without this case blank + 1 would wrap round to 0, and "begin" would get the whole step
        // as its argument.
        const std::string rest = blank == std::string::npos ? std::string() : step.substr(blank + 1);
        if (op == "inc") {
            log.increment(rest.c_str());
        } else if (op == "add") {
            const std::size_t at = rest.find(' ');
            log.add(rest.substr(0, at).c_str(), std::stoi(rest.substr(at + 1)));
        } else if (op == "begin") {
            // A failed ASSERT leaves only this helper, not the calling test, so the checks of the
            // expected keys still run afterwards.
            ASSERT_TRUE(log.beginSession());
        } else if (op == "write") {
            ASSERT_TRUE(log.writeLog());
        } else if (op == "wipe") {
            // Only the file goes; the log object lives on with the counts it holds in memory.
            std::remove(file.c_str());
        } else {
            FAIL() << "unknown step " << step;
        }
    }
}

struct FileCase {
    const char* what;
    const char* stored;  // the file before the steps; null for none
    std::vector<std::string> steps;
    // "SECTION/KEY=VALUE"; VALUE "-" for a missing key, "@" for a time.
    std::vector<std::string> expected;
};

TEST(UserLog, FileFollowsTheSessionsAndKeepsTheRunningSums)
{
    // In the case of the deleted file, EditCopy starts at 5 and gets one increment before each
    // write, so the second write must give 7 although the file is gone. EndCount is different: it
    // is counted on from the file, so after the deletion it restarts at 1 instead of following the
    // stored 3. The keys that beginSession() wrote stay missing, as writeLog() does not make them
    // again.
    const std::vector<FileCase> cases = {
        {"a missing file is made at the start", nullptr, {"begin"},
         {"SESSION/StartCount=1", "SESSIONS/StartSession=@", "SESSION/EndCount=-", "VERSION/Name=-"}},
        {"counts before the start add to the stored ones", "[Counters]\nEditCopy=5\n",
         {"inc EditCopy", "inc EditCopy", "begin", "write"},
         {"Counters/EditCopy=7", "SESSION/StartCount=1", "SESSION/EndCount=1", "SESSIONS/EndSession=@"}},
        {"two writes count twice and write what came between", nullptr,
         {"begin", "inc SelAll", "write", "inc SelAll", "write"},
         {"Counters/SelAll=2", "SESSION/StartCount=1", "SESSION/EndCount=2"}},
        {"a file deleted between the writes gets the full totals", "[Counters]\nEditCopy=5\n[SESSION]\nEndCount=3\n",
         {"begin", "inc EditCopy", "write", "wipe", "inc EditCopy", "write"},
         {"Counters/EditCopy=7", "SESSION/EndCount=1", "SESSION/StartCount=-", "SESSIONS/StartSession=-",
          "SESSIONS/StartSessionFirst=@"}},
        {"three-digit numbers make counters of their own", "[Counters]\nFxApplied007=2\n",
         {"add FxApplied7 3", "begin", "write"}, {"Counters/FxApplied007=2", "Counters/FxApplied7=3"}},
        {"the first start stays, the start count grows",
         "[SESSIONS]\nStartSession=01:02:03 04.05.2006\n[SESSION]\nStartCount=4\n", {"begin", "write"},
         {"SESSIONS/StartSession=01:02:03 04.05.2006", "SESSION/StartCount=5",
          "SESSIONS/StartSessionFirst=01:02:03 04.05.2006"}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder for each case, so that no "crm.ini" carries over into the next.
        ghtest::ScratchDir dir;
        const std::string file = dir / "crm.ini";
        // The stored file must be there before the log is made, as a log may take up its values
        // from then on.
        if (c.stored)
            dir.write("crm.ini", c.stored);
        UserLogSrv log(GFileName((dir.path() + "/").c_str()));
        run(log, file, c.steps);
        // Opened only after the steps, so it reads what they left on disk.
        const GIniFile ini(file.c_str());
        for (const std::string& e : c.expected) {
            const std::size_t slash = e.find('/'), equals = e.find('=');
            const std::string section = e.substr(0, slash), key = e.substr(slash + 1, equals - slash - 1);
            const std::string want = e.substr(equals + 1);
            // The default "-" is also the sign for a missing key in the expectations, so absence
            // needs no branch of its own.
            const std::string got = ini.readString(section.c_str(), key.c_str(), "-").c_str();
            // A time taken from the clock cannot be known beforehand, so only its form is checked.
            if (want == "@")
                EXPECT_TRUE(isTime(got)) << e << ": " << got;
            else
                EXPECT_EQ(got, want) << e;
        }
    }
}

TEST(UserLog, CountersAreKeptInByteOrderAndTheDestructorWritesNothing)
{
    ghtest::ScratchDir dir;
    {
        // The inner block ends this log's life before the file is looked for, so its destructor
        // has run by then.
        UserLogSrv log(GFileName((dir.path() + "/").c_str()));
        for (const char* name : {"FxApplied7", "Zoom", "FxApplied007", "apple"})
            log.increment(name);
        // set() replaces where increment() adds: 1 followed by 0 must read 0. A name that was
        // never counted also reads 0.
        log.set("ProgramWinMaximized", 1);
        log.set("ProgramWinMaximized", 0);
        EXPECT_EQ(log.count("ProgramWinMaximized"), 0);
        EXPECT_EQ(log.count("Never"), 0);
    }
    EXPECT_FALSE(std::ifstream(dir / "crm.ini").good());

    UserLogSrv log(GFileName((dir.path() + "/").c_str()));
    for (const char* name : {"FxApplied7", "Zoom", "FxApplied007", "apple"})
        log.increment(name);
    ASSERT_TRUE(log.writeLog());
    GStringVector keys;
    GIniFile((dir / "crm.ini").c_str()).getKeys("Counters", keys);
    std::vector<std::string> names;
    for (const GString& k : keys)
        names.push_back(k.c_str());
    // Neither the order of the calls nor that of a dictionary: '0' sorts before '7', so
    // "FxApplied007" leads, and capitals sort before small letters, so "Zoom" precedes "apple".
    EXPECT_EQ(names, (std::vector<std::string>{"FxApplied007", "FxApplied7", "Zoom", "apple"}));
}

TEST(UserLog, ALogThatCannotBeWrittenAnswersFalse)
{
    ghtest::ScratchDir dir;
    // The folder "missing" does not exist, and the log is expected not to create it.
    UserLogSrv log(GFileName((dir.path() + "/missing/").c_str()));
    log.increment("EditCopy");
    EXPECT_FALSE(log.writeLog());
    // A failed write must not use up the count, or a later write would lose it.
    EXPECT_EQ(log.count("EditCopy"), 1);
}

// MemTotal of /proc/meminfo in MB, read apart from the program's figures.
int memTotalMegabytes()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    long long kb = 0;
    // Each line is a key, a number and mostly a unit. The pair is read by the condition and the
    // rest of the line skipped, so the next round begins at a key. The shift turns kB into MB:
    // 8388608 kB give 8192.
    while (meminfo >> key >> kb)
        if (key == "MemTotal:")
            return int(kb >> 10);
        else
            meminfo.ignore(1 << 10, '\n');
    return -1;
}

// Points the program's global state at a scratch folder for each test and puts it back afterwards.
class UserLogFacts : public ::testing::Test {
protected:
    void SetUp() override
    {
        initAppModule(plat::programInstance());
        m_dir.write("Install.cfg", "[Web]\nProgName=GlimmerTest\n");
        plat::setExecutablePathForRun(m_dir / "glimmerhaus");
        // The qualified call assigns only the GFileName part of the core, which sets its folder
        // and leaves its other members as constructed.
        m_core.GFileName::operator=(GFileName((m_dir.path() + "/").c_str()));
        m_previous = theCore;
        theCore = &m_core;
    }
    void TearDown() override
    {
        // m_core ends with the fixture, so theCore must not go on pointing at it.
        theCore = m_previous;
        plat::setExecutablePathForRun(std::string());
    }
    // Opens the file anew on each call, so it shows the latest writeLog().
    std::string written(const char* section, const char* key)
    {
        return GIniFile((m_dir / "crm.ini").c_str()).readString(section, key, "-").c_str();
    }

    ghtest::ScratchDir m_dir;
    Core m_core;
    Core* m_previous = nullptr;
};

TEST_F(UserLogFacts, VersionAndSystemComeFromTheCoreAndTheMachine)
{
    UserLogSrv log(GFileName((m_dir.path() + "/").c_str()));
    ASSERT_TRUE(log.writeLog());
    const std::string title = m_core.getProgramTitle(true, true).c_str();
    // An empty title would make the two comparisons below meaningless.
    EXPECT_FALSE(title.empty());
    EXPECT_EQ(written("VERSION", "Name"), title);
    EXPECT_EQ(written("VERSION", "ProgramFullName"), title);
    const plat::ProductVersion v = plat::productVersion();
    EXPECT_EQ(written("VERSION", "Number"), std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
                                                std::to_string(v.patch) + "." + std::to_string(v.build));
    EXPECT_EQ(written("VERSION", "ProgramKey"), "GlimmerTest");
    EXPECT_EQ(written("SYSTEM", "OS"), "WinXP");
    const GSize screen = getScreenSize();
    EXPECT_EQ(written("SYSTEM", "Screen"), std::to_string(screen.width) + "x" + std::to_string(screen.height));
    EXPECT_EQ(written("SYSTEM", "Monitors"), "1");
    // Also above 4 GiB, where the capped memory status would give 4095.
    EXPECT_EQ(written("SYSTEM", "RAM"), std::to_string(memTotalMegabytes()));
}

TEST_F(UserLogFacts, TheFirstSessionIsTheFirstRunDateThenTheFirstStartThenNow)
{
    // One log writes three times while the sources change. With neither date stored it takes the
    // current time; a StartSession in "crm.ini" then wins over that, and FirstRunDate in
    // "glimmerhaus.ini" wins over both.
    UserLogSrv log(GFileName((m_dir.path() + "/").c_str()));
    ASSERT_TRUE(log.writeLog());
    EXPECT_TRUE(isTime(written("SESSIONS", "StartSessionFirst")));
    m_dir.write("crm.ini", "[SESSIONS]\nStartSession=01:02:03 04.05.2006\n");
    ASSERT_TRUE(log.writeLog());
    EXPECT_EQ(written("SESSIONS", "StartSessionFirst"), "01:02:03 04.05.2006");
    m_dir.write("glimmerhaus.ini", "[Statistics]\nFirstRunDate=10:11:12 13.01.2005\n");
    ASSERT_TRUE(log.writeLog());
    EXPECT_EQ(written("SESSIONS", "StartSessionFirst"), "10:11:12 13.01.2005");
}

}  // namespace
