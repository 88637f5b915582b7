// The news feed: the item-state text as the feed's pairs, every way the
// outside component can be missing or refuse, and what the component's
// notices and clicks do, played by the stand-in's script.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "NewsFeed.h"
#include "PlatMessage.h"
#include "ScratchDir.h"
#include "StandInLog.h"
#include "UserLogSrv.h"

namespace {

using ghtest::ScopedEnv;

std::string readLog(const std::string& path)
{
    return ghtest::readStandInLog(path, "|");
}

// One text for the parser, whether it is accepted, and the pairs it must yield. The pairs are
// compared for accepted texts; what a refused text leaves in the vector is not tested.
struct StatesCase {
    const char* text;
    bool ok;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
};

TEST(NewsFeed, ItemStatesReadAsUnsignedPairsOrNotAtAll)
{
    const StatesCase cases[] = {
        {"", true, {}},
        {"1,2", true, {{1, 2}}},
        {"1,2;3,4", true, {{1, 2}, {3, 4}}},
        {" 1, 2x;3,4 tail", true, {{1, 2}, {3, 4}}},  // blanks before numbers, text after the second
        {"4294967295,0", true, {{4294967295u, 0}}},
        {"1,2;x", false, {}},
        {"1,2;", false, {}},
        {";", false, {}},
        {"1 ,2", false, {}},  // the comma must follow the first number
        {"1,", false, {}},
        {"4294967296,0", false, {}},  // does not fit 32 bits
        {"0,99999999999999999999", false, {}},
        {"-1,0", false, {}},
        {"+1,0", false, {}},
    };
    for (const StatesCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<plat::NFCItemState> pairs;
        // Both assertions stop the test at once, because the loop below indexes the two lists side
        // by side and needs them to be equally long.
        ASSERT_EQ(GcNFC::parseItemStates(c.text, pairs), c.ok);
        if (!c.ok)
            continue;
        ASSERT_EQ(pairs.size(), c.pairs.size());
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            EXPECT_EQ(pairs[i].id, c.pairs[i].first);
            EXPECT_EQ(pairs[i].state, c.pairs[i].second);
        }
    }
}

struct StartCase {
    const char* what;
    bool absent;
    const char* mode;
    const char* states;
    bool ok;
    const char* log;
};

TEST(NewsFeed, StartFailsWithoutAHostAndLeaksNothing)
{
    ghtest::ScratchDir scratch;
    const std::string empty = scratch / "empty";
    std::filesystem::create_directory(empty);
    // The address, date and channel in this line are the ones handed to the feed's constructor
    // below, so the comparison also shows that they reach the component unchanged.
    const std::string init = "init hwnd=0x0000 url=https://feed.example/ bitmaps=Bitmaps\\kvgui.4.0\\ "
                             "ini1=NFCHostDlg_DLL.ini ini2=NewsFeedControlDlg.ini date=2020-01-01 channel=/foto/gm/std";
    const std::string ends = "removeListener|shutdown|delete";
    const StartCase cases[] = {
        {"started", false, "succeed", "1,2;3,4", true, ""},
        {"malformed states restore nothing", false, "", "1,2;x", true, ""},
        {"cannot be made", false, "fail", "1,2", false, "instantiate"},
        {"listener refused", false, "refuse", "1,2", false, ""},
        {"init fails", false, "fail-init", "", false, ""},
        {"no library", true, "succeed", "1,2", false, ""},
    };
    // The calls expected for each case, matched to the cases by position. The number after
    // setItemStates is the count of pairs: "1,2;3,4" gives 2, while the malformed "1,2;x" leaves
    // the call out. Once the instance exists, each sequence closes with the same three calls, even
    // when the listener or init is refused.
    const std::string expected[] = {
        "instantiate|setItemStates 2 1,2;3,4|addListener|" + init + "|getItemStates|" + ends,
        "instantiate|addListener|" + init + "|getItemStates|" + ends,
        "instantiate",
        "instantiate|setItemStates 1 1,2|addListener|" + ends,
        "instantiate|addListener|" + init + "|" + ends,
        "",
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The distance from the array's start is the case number. It picks the expected calls and
        // gives each case a log file of its own, so no case reads another's calls.
        const std::size_t index = std::size_t(&c - cases);
        const std::string log = scratch / ("log-" + std::to_string(index));
        // The "no library" case points the module folder at an empty directory, so there is
        // nothing to load and its log stays empty.
        ScopedEnv moduleDir("GLIMMERHAUS_MODULE_DIR", c.absent ? empty : std::string(GH_APP_FOLDER));
        ScopedEnv mode("GLIMMERHAUS_NFC", c.mode);
        ScopedEnv logFile("GLIMMERHAUS_NFC_LOG", log);
        ScopedEnv script("GLIMMERHAUS_NFC_SCRIPT", "");
        {
            // The feed lives in an inner block because its destruction writes the closing calls of
            // a started host; the log is complete once the block has ended.
            GcNFC feed(nullptr, "https://feed.example/", "2020-01-01", "/foto/gm/std", nullptr);
            EXPECT_EQ(feed.start(c.states), c.ok);
            EXPECT_EQ(feed.hasHost(), c.ok);
            // Without a host every call is skipped.
            const GString states = feed.getItemStates();
            if (!c.ok) {
                EXPECT_EQ(states, GString());
            }
        }
        EXPECT_EQ(readLog(log), expected[index]);
        EXPECT_FALSE(ghtest::stillLoaded(std::string(GH_APP_FOLDER) + "KVNFCHost.dll"));
    }
}

// Keeps the names of the requests in the order they arrive, so that one comparison checks which
// came, how often and in what order.
class RecordingListener : public GcNFCListener {
public:
    void showHelp() override { calls.push_back("showHelp"); }
    void startAutoUpdate() override { calls.push_back("startAutoUpdate"); }
    std::vector<std::string> calls;
};

TEST(NewsFeed, NoticesAndClicksCountAndAct)
{
    ghtest::ScratchDir scratch;
    const std::string log = scratch / "log";
    const std::string script = scratch / "script";
    const std::string opened = scratch / "opened";
    const std::string opener = scratch / "opener";
    // A small shell script takes the place of the program that opens links and appends its
    // arguments to a file. The temporary stream closes at the end of the statement, so the script
    // is fully written before it is made executable.
    std::ofstream(opener) << "#!/bin/sh\necho \"$@\" >> " << opened << "\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    // The first number of "new" and "click" names the group that is counted. Group 2 has "new 2
    // 3", hence 3 received, and the clicks "2 1", "2 2" and "2 9", hence 3 clicks. The two
    // spellings of the update command together give one startAutoUpdate.
    std::ofstream(script) << "new 1 2\nnew 2 3\nnew 3 4\nstates 7,1;9,0\n"
                          << "notice 7\nnotice 5\nnotice 3\n"  // both bits, one bit, no bit 2
                          << "click 1 1 https://example.org/news\nclick 2 1 /etc/passwd\n"
                          << "click 2 2 CMD_AUTOUPDATE\nclick 3 2 cmd_autoupdate\nclick 1 3 help\n"
                          << "click 3 4 x\nclick 2 9 x\ntexts\n";
    ScopedEnv moduleDir("GLIMMERHAUS_MODULE_DIR", GH_APP_FOLDER);
    ScopedEnv mode("GLIMMERHAUS_NFC", "succeed");
    ScopedEnv logFile("GLIMMERHAUS_NFC_LOG", log);
    ScopedEnv scriptFile("GLIMMERHAUS_NFC_SCRIPT", script);
    ScopedEnv shell("GLIMMERHAUS_SHELL_OPEN", opener);
    plat::ScopedMessageRecorder boxes;
    RecordingListener listener;
    UserLogSrv usage(GFileName((scratch.path() + "/").c_str()));
    {
        GcNFC feed(nullptr, "https://feed.example/", "", "/foto/gm/std", &listener);
        // The usage log is attached before the start because the script's notices and clicks are
        // logged ahead of getItemStates.
        feed.setUsageLog(&usage);
        ASSERT_TRUE(feed.start(""));
        EXPECT_EQ(feed.getItemStates(), GString("7,1;9,0"));
    }
    // Three notices give two boxes: 7 (4 + 2 + 1) reports the update, 5 (4 + 1) reports no news,
    // and 3 lacks the 4 and shows nothing.
    const auto messages = boxes.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text,
              "Ihr News Center wurde aktualisiert. Klicken Sie nun auf \"News\", um Ihre Nachrichten zu lesen.");
    EXPECT_EQ(messages[1].text, "Es liegen keine neuen Nachrichten vor. Bitte versuchen Sie es später noch einmal.");
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"startAutoUpdate", "showHelp"}));
    EXPECT_EQ(usage.count("NFCSalesReceived"), 4);
    EXPECT_EQ(usage.count("NFCUpdateReceivwed"), 3);
    EXPECT_EQ(usage.count("NFCWorkshopReceivwed"), 2);
    EXPECT_EQ(usage.count("NFCWorkshopClicks"), 2);
    EXPECT_EQ(usage.count("NFCUpdateClicks"), 3);
    EXPECT_EQ(usage.count("NFCSalesClicks"), 2);
    EXPECT_EQ(usage.count("NFCHelp"), 1);
    const std::string calls = readLog(log);
    EXPECT_NE(calls.find("newItems 3|newItems 2|newItems 1|itemAction 1|texts 0 0 0 0|getItemStates"),
              std::string::npos)
        << calls;
    // The first and the last occurrence are the same, so the entry appears exactly once.
    EXPECT_EQ(calls.find("itemAction 1"), calls.rfind("itemAction 1"));
    // The opener runs in the background; wait for it, bounded.
    std::string shown;
    // At most 500 waits of 10 ms, about five seconds, and then the comparison below fails instead
    // of the test hanging.
    for (int i = 0; i < 500 && shown.empty(); ++i) {
        shown = readLog(opened);
        if (shown.empty())
            ::usleep(10000);
    }
    EXPECT_EQ(shown, "https://example.org/news");
}

}  // namespace
