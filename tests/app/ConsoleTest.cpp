/*
 * Checks a console window that puts a running hexadecimal number before each line, and a user log
 * that keeps named counters in crm.ini. The console is read back through its Out control; the log
 * is seeded from a scratch file, counted up, written and read again.
 */
#include <gtest/gtest.h>

#include <string>

#include "Console.h"
#include "UserLogSrv.h"
#include "CoreTestKit.h"
#include "GIniFile.h"

namespace {

TEST(Console, NumbersEachLineInLowerCaseHexOfAtLeastFourDigits)
{
    const struct {
        // The width is a minimum: 16 is padded to 0010, while 0x10000 needs five digits and keeps
        // them all.
        int from;
        const char* first;
    } cases[] = {{0, "[0000] a"}, {16, "[0010] a"}, {4096, "[1000] a"}, {0xfffe, "[fffe] a"}, {0x10000, "[10000] a"}};
    for (const auto& c : cases) {
        TConsole console(nullptr);
        EXPECT_FALSE(console.GetVisible());
        console.lineNumber = c.from;
        console.writeLine("a");
        console.writeLine(GString("b"));
        TStrings* lines = console.Out->GetLines();
        ASSERT_EQ(lines->GetCount(), 2);
        EXPECT_EQ(std::string(lines->Get(0).c_str()), c.first);
        EXPECT_EQ(console.lineNumber, c.from + 2);
    }
}

TEST(Console, TheSeventeenthLineIsNumbered0010)
{
    TConsole console(nullptr);
    // Numbering starts at 0, so the seventeenth line, at index 16, carries 0x10.
    for (int i = 0; i < 17; ++i)
        console.writeLine("x");
    EXPECT_EQ(std::string(console.Out->GetLines()->Get(16).c_str()), "[0010] x");
    EXPECT_EQ(console.GetClientWidth(), 601);
    EXPECT_EQ(console.GetClientHeight(), 153);
    EXPECT_EQ(console.GetLeft(), 5);
    EXPECT_EQ(console.GetTop(), 801);
    EXPECT_EQ(console.GetFormStyle(), fsStayOnTop);
    EXPECT_EQ(console.GetBorderStyle(), bsToolWindow);
    EXPECT_TRUE(console.Out->GetReadOnly());
    EXPECT_EQ(console.Out->GetAlign(), alClient);
    EXPECT_EQ(std::string(console.Out->GetFont()->GetName().c_str()), "MS Sans Serif");
}

TEST(CoreUserLog, CountersAddToWhatTheLogHolds)
{
    ghtest::ScratchDir dir;
    dir.write("crm.ini", "[Counters]\nEditCopy=5\nFxApplied007=2\n");
    UserLogSrv log(GFileName((dir.path() + "/").c_str()));
    // Counted before beginSession, which then has to add the stored values: 5 from the file and 2
    // from here give 7.
    log.increment("EditCopy");
    log.increment("EditCopy");
    // Differs from the stored FxApplied007 only in its zeros and must stay a separate counter, 3
    // beside 2.
    log.add("FxApplied7", 3);
    log.set("StatusBarEnabled", 1);
    ASSERT_TRUE(log.beginSession());
    EXPECT_EQ(log.count("EditCopy"), 7);
    // Counter names compare byte by byte.
    EXPECT_EQ(log.count("FxApplied007"), 2);
    EXPECT_EQ(log.count("FxApplied7"), 3);
    EXPECT_EQ(log.count("Never"), 0);
    ASSERT_TRUE(log.writeLog());
    const GIniFile file((dir.path() + "/crm.ini").c_str());
    EXPECT_EQ(file.readInt("Counters", "EditCopy", 0), 7);
    EXPECT_EQ(file.readInt("Counters", "FxApplied7", 0), 3);
    EXPECT_EQ(file.readInt("Counters", "StatusBarEnabled", 0), 1);

    // A missing log starts from nothing.
    ghtest::ScratchDir empty;
    UserLogSrv fresh(GFileName((empty.path() + "/").c_str()));
    EXPECT_TRUE(fresh.beginSession());
    EXPECT_TRUE(fresh.counters().empty());
    const GString stamp = UserLogSrv::timestamp();
    // The colon at index 2 and the dot at index 11 put the time ahead of the date.
    EXPECT_EQ(stamp.length(), 19);
    EXPECT_EQ(stamp.c_str()[2], ':');
    EXPECT_EQ(stamp.c_str()[11], '.');
}

}  // namespace
