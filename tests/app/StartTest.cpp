// The program start: the argument split, the records sent to a main window,
// the single-instance record and the forms of the start failing at each step.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppMain.h"
#include "BrushDialog.h"
#include "EffectBrowser.h"
#include "ObjectMgr.h"
#include "Config.h"
#include "Console.h"
#include "Core.h"
#include "CoreTestKit.h"
#include "MainForm.h"
#include "PlatCopyData.h"
#include "SkinFormEnv.h"
#include "VclApplication.h"

namespace {

using coretest::ProgramFolder;

// Takes the program start apart: splitting a command line, turning the arguments into records for
// a running window, the shared instance record, building the forms and the register switches.
// Expected records are assembled byte by byte with field, int32At and path, then compared with the
// messages a CopyDataRecorder caught, so layout and padding are checked too. The form test works
// on process-wide globals: a Core must be initialised and set as theCore before createForms, and
// destroyForms runs before theCore is cleared.
std::vector<std::string> split(const std::string& line)
{
    GStringVector args;
    splitCommandLine(GString(line.c_str()), args);
    std::vector<std::string> out;
    for (const GString& a : args)
        out.emplace_back(a.c_str());
    return out;
}

// A blank outside quotes ends an argument even when it is empty: two blanks in a row give an empty
// one between the names, and a blank at the end gives an empty last one. Quotes group and vanish,
// also inside a word. A line that names an existing file stays whole, while b.jpg, which is not
// written, is split at the blank in its folder name. That last case needs a scratch path without
// blanks.
TEST(Start, SplitCommandLineFollowsQuotesBlanksAndExistingPaths)
{
    ghtest::ScratchDir dir;
    std::filesystem::create_directories(dir / "My Pictures");
    dir.write("My Pictures/a.jpg", "x");
    const std::string existing = dir.path() + "/My Pictures/a.jpg";
    const std::string missing = dir.path() + "/My Pictures/b.jpg";
    struct Case {
        std::string line;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"a.jpg", {"a.jpg"}},
        {"a.jpg b.jpg", {"a.jpg", "b.jpg"}},
        {"a.jpg  b.jpg", {"a.jpg", "", "b.jpg"}},
        {"\"x y.jpg\" z", {"x y.jpg", "z"}},
        {"pre\"fix a\"b", {"prefix ab"}},
        {"a ", {"a", ""}},
        {existing, {existing}},
        {missing, {dir.path() + "/My", "Pictures/b.jpg"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split(c.line), c.args) << c.line;
}

TEST(Start, SplitArgumentsKeepsTheShellsSplitUnlessTheJoinedLineExists)
{
    ghtest::ScratchDir dir;
    std::filesystem::create_directories(dir / "My Pictures");
    dir.write("My Pictures/a.jpg", "x");
    const std::string folder = dir.path() + "/My";
    std::string a0 = "glimmerhaus", a1 = folder, a2 = "Pictures/a.jpg", q = "say\"hi\".jpg";
    // The path arrives cut at its blank. Joined again without argv[0] it names the file written
    // above, so one argument is expected.
    char* joined[] = {a0.data(), a1.data(), a2.data()};
    GStringVector args;
    splitArguments(3, joined, args);
    ASSERT_EQ(args.size(), 1u);
    EXPECT_STREQ(args[0].c_str(), (folder + " Pictures/a.jpg").c_str());
    // A quote that a file name holds stays in it.
    char* quoted[] = {a0.data(), q.data(), a2.data()};
    args.clear();
    splitArguments(3, quoted, args);
    ASSERT_EQ(args.size(), 2u);
    EXPECT_STREQ(args[0].c_str(), q.c_str());
    args.clear();
    // A count of 1 covers only the program name; the further entries of the array must not be
    // read.
    splitArguments(1, quoted, args);
    EXPECT_TRUE(args.empty());
}

// The records as the receiver reads them, built here field by field.
struct Sent {
    uint32_t command;
    std::vector<uint8_t> payload;
};

// Takes the record by value and returns it, so calls can be nested to fill several fields. No
// terminator is copied: the zero after the text comes from the zero-filled vector. The offset plus
// the text length must stay within the record.
std::vector<uint8_t> field(std::vector<uint8_t> record, size_t offset, const std::string& text)
{
    std::memcpy(record.data() + offset, text.data(), text.size());
    return record;
}

// Stores the value with the lowest byte first, whatever the host's byte order: 0x1a2b becomes 2b
// 1a 00 00.
std::vector<uint8_t> int32At(std::vector<uint8_t> record, size_t offset, int32_t value)
{
    const uint32_t v = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        record[offset + size_t(i)] = uint8_t(v >> (8 * i));
    return record;
}

// A path record is 260 bytes, so a name of 259 characters still leaves one zero at the end.
Sent path(uint32_t command, const std::string& p)
{
    return {command, field(std::vector<uint8_t>(260), 0, p)};
}

std::vector<Sent> forward(const std::vector<std::string>& args, HWND window = 0x1234)
{
    GStringVector v;
    for (const std::string& a : args)
        v.append(GString(a.c_str()));
    // The recorder has to exist before the call, since it collects what forwardCommandLine sends.
    plat::CopyDataRecorder recorder;
    forwardCommandLine(window, v);
    std::vector<Sent> out;
    for (const auto& m : recorder.messages()) {
        EXPECT_EQ(m.target, window);
        EXPECT_EQ(m.sender, HWND(0));
        out.push_back({uint32_t(m.dwData), m.payload});
    }
    return out;
}

void expectSent(const std::vector<std::string>& args, const std::vector<Sent>& want)
{
    const std::vector<Sent> got = forward(args);
    std::string label;
    // Cut to 40 characters, as some arguments are about 260 long.
    for (const std::string& a : args)
        label += "[" + a.substr(0, 40) + "]";
    // A wrong count leaves only this helper, before the loop could index past want; the caller
    // goes on with its next case.
    ASSERT_EQ(got.size(), want.size()) << label;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].command, want[i].command) << label << " #" << i;
        EXPECT_EQ(got[i].payload, want[i].payload) << label << " #" << i;
    }
}

TEST(Start, ForwardCommandLineSendsTheRecordsOfEachSwitch)
{
    // Lengths on both sides of the limits: a 260-byte field holds 259 characters and a zero, a
    // 256-byte field 255 and a zero.
    const std::string p259(259, 'a'), p260(260, 'b'), e255(255, 'e'), e256(256, 'f');
    // The number follows the 260-byte path, which makes 264 bytes.
    std::vector<uint8_t> tutor = int32At(field(std::vector<uint8_t>(264), 0, "t.jpg"), 260, 3);
    std::vector<uint8_t> dvd = field(field(std::vector<uint8_t>(516), 0, "d.png"), 260, "Ev");
    // Two paths of 260 bytes and a text of 256 make 776.
    std::vector<uint8_t> dvdBack =
        field(field(field(std::vector<uint8_t>(776), 0, "bg.jpg"), 260, "al.png"), 520, "Ev2");
    // A path of 260 bytes and five 32-bit numbers make 280; the first number is given in
    // hexadecimal on the command line, the other four in decimal.
    std::vector<uint8_t> tpl = field(std::vector<uint8_t>(280), 0, "t.kvb");
    tpl = int32At(tpl, 260, 0x1a2b);
    tpl = int32At(int32At(int32At(int32At(tpl, 264, 10), 268, 20), 272, 30), 276, 40);

    expectSent({"a.jpg", "B.JPG"}, {path(1, "a.jpg"), path(1, "B.JPG")});
    // Switches match in any case, and this one applies to each name after it.
    expectSent({"-P", "x.jpg", "y.jpg"}, {path(2, "x.jpg"), path(2, "y.jpg")});
    expectSent({"-p"}, {});
    expectSent({"-assi", "3", "t.jpg"}, {{3, tutor}});
    // Leading digits are enough: 3abc counts as 3. No digits, a zero, a missing name or a number
    // beyond 32 bits sends nothing.
    expectSent({"-assi", "3abc", "t.jpg"}, {{3, tutor}});
    expectSent({"-assi", "abc", "t.jpg"}, {});
    expectSent({"-assi", "0", "t.jpg"}, {});
    expectSent({"-assi", "3"}, {});
    expectSent({"-ASSI", "99999999999", "t.jpg"}, {});
    expectSent({"-dvdlayout", "d.png", "Ev"}, {{4, dvd}});
    // The argument count must match exactly; one too many drops the whole record.
    expectSent({"-dvdlayout", "d.png", "Ev", "x"}, {});
    expectSent({"-dvdlayout", "d.png", e256}, {});
    expectSent({"-dvdlayout", "d.png", e255}, {{4, field(field(std::vector<uint8_t>(516), 0, "d.png"), 260, e255)}});
    expectSent({"-DvdLayoutBackground", "bg.jpg", "al.png", "Ev2"}, {{5, dvdBack}});
    expectSent({"-dvdlayoutbackground", "bg.jpg", p260, "Ev2"}, {});
    // In a list of names an overlong one is skipped and its neighbours are still sent, unlike the
    // records with several fields, which are dropped whole.
    expectSent({"-skineditor", "s1", p260, "s2"}, {path(10, "s1"), path(10, "s2")});
    // The corners may come in either order: 30,40 and 10,20 are sorted to 10,20,30,40, the same
    // record as in the next case.
    expectSent({"-templateeditor", "1a2b", "30,40,10,20", "t.kvb"}, {{11, tpl}});
    expectSent({"-templateeditor", "1a2b", "10,20,30,40", "t.kvb"}, {{11, tpl}});
    expectSent({"-templateeditor", "zz", "10,20,30,40", "t.kvb"}, {});
    expectSent({"-templateeditor", "1a2b", "10,20,30", "t.kvb"}, {});
    // Nine hexadecimal digits do not fit in 32 bits, and 4000000000 in the next case is above the
    // largest signed value, 2147483647.
    expectSent({"-templateeditor", "1a2b3c4d5", "10,20,30,40", "t.kvb"}, {});
    expectSent({"-templateeditor", "1a2b", "10,20,30,4000000000", "t.kvb"}, {});
    expectSent({"-templateeditor", "1a2b", "10,20,30,40", p260}, {});
    expectSent({p259, p260, "c"}, {path(1, p259), path(1, "c")});
    EXPECT_TRUE(forward({"a.jpg"}, 0).empty());
    EXPECT_TRUE(forward({}).empty());
}

TEST(Start, TheSingleInstanceRecordPublishesTheWindowAndKnowsItsPeers)
{
    // The process id keeps test runs at the same time from sharing one record.
    const GString name = GString("GhStartTest ") + GString(std::to_string(getpid()).c_str());
    // Held by pointer so that it can be destroyed while the second is still attached.
    auto first = std::make_unique<IPCInfo>(name);
    EXPECT_TRUE(first->created());
    EXPECT_EQ(first->getWindow(), HWND(0));
    EXPECT_FALSE(first->othersAlive());
    {
        IPCInfo second(name);
        EXPECT_FALSE(second.created());
        EXPECT_TRUE(second.othersAlive());
        first->setWindow(0x00300007);
        EXPECT_EQ(second.getWindow(), HWND(0x00300007));
        first.reset();
        // The first left without a word: the second is alone with the record.
        EXPECT_FALSE(second.othersAlive());
    }
    // Both holders are gone, so the record is made anew and the window stored earlier is not seen.
    IPCInfo again(name);
    EXPECT_TRUE(again.created());
    EXPECT_EQ(again.getWindow(), HWND(0));
}

int g_failAt = 0;
bool failAtStep(int step)
{
    return step != g_failAt;
}

TEST(Start, CreateFormsTakesBackWhatItMadeWhenAStepFails)
{
    ProgramFolder folder;
    theConfig = Config();
    auto core = std::make_unique<Core>();
    ASSERT_TRUE(core->init());
    theCore = core.get();
    const SkinFormEnv saved = skinFormEnv();
    // Steps 2 to 6 each fail once. No step 7 stops the hook, so that last pass runs through and
    // must succeed.
    for (int step = 2; step <= 7; ++step) {
        g_failAt = step;
        startHooks().beforeForm = failAtStep;
        const bool made = createForms();
        // Cleared before the checks, because ASSERT_NE below can end the test early and would
        // leave the hook set for later tests.
        startHooks().beforeForm = nullptr;
        EXPECT_EQ(made, step == 7) << step;
        // The main form outlives a failed step; destroyForms below removes it in both cases.
        ASSERT_NE(theMainForm, nullptr) << step;
        if (made) {
            EXPECT_NE(theConsole, nullptr);
            EXPECT_NE(core->brushDialog, nullptr);
            EXPECT_NE(core->objectManager, nullptr);
            EXPECT_NE(core->effectBrowser, nullptr);
            EXPECT_NE(core->pictureBrowser, nullptr);
            // Without hosts the tool windows are still the caller's.
            delete core->brushDialog;
            delete core->objectManager;
            delete core->effectBrowser;
            delete core->pictureBrowser;
        } else {
            EXPECT_EQ(theConsole, nullptr) << step;
            EXPECT_EQ(core->brushDialog, nullptr) << step;
            EXPECT_EQ(core->objectManager, nullptr) << step;
            EXPECT_EQ(core->effectBrowser, nullptr) << step;
            EXPECT_EQ(core->pictureBrowser, nullptr) << step;
        }
        destroyForms();
        EXPECT_EQ(theMainForm, nullptr);
        EXPECT_EQ(theConsole, nullptr);
        // On the successful pass the dialog was deleted above, so this also checks that no
        // dangling pointer stays in the core.
        EXPECT_EQ(core->brushDialog, nullptr);
    }
    // The environment is global, so the copy taken before the loop is put back for the tests that
    // follow.
    skinFormEnv() = saved;
    theCore = nullptr;
}

TEST(Start, RegisterSwitchesEndAtOnce)
{
    ProgramFolder folder;
    for (const char* sw : {"/REGISTER", "/unRegister"}) {
        std::string a0 = "glimmerhaus", a1 = sw;
        char* argv[] = {a0.data(), a1.data()};
        EXPECT_EQ(glimmerhausMain(2, argv), 0);
        EXPECT_FALSE(std::filesystem::exists(folder.dir() / "glimmerhaus.ini")) << sw;
    }
}

}  // namespace
