/*
 * Checks how a Core starts its services, shuts down and takes failures, by recording trace events,
 * message boxes and files in a scratch program folder. The test bodies switch the trace on before
 * init and compare the complete event list afterwards, so both the set of steps and their order
 * are pinned. A core ends with its scope, which is why many checks stand after an inner block:
 * they look at what the destructor left behind. Other tests read the settings file, Install.cfg
 * and the titles built from the product version.
 */
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Bridge.h"
#include "BrushSrv.h"
#include "Core.h"
#include "CoreTestKit.h"
#include "EffectSrv.h"
#include "GFileStream.h"
#include "GIniFile.h"
#include "GcEnv.h"
#include "LoaderSrv.h"
#include "MemSrv.h"
#include "Picture.h"
#include "PictureView.h"
#include "PlatMemory.h"
#include "PlatMessage.h"
#include "Session.h"
#include "SkinSrv.h"
#include "ToolModeSrv.h"
#include "UserLogSrv.h"

namespace {

using coretest::ProgramFolder;
using Events = std::vector<std::string>;

// The order in which services are created. Both the full start and the failed starts build their
// expected events from it, so a service added to the core needs its place here, in allServicesGone
// and in the shutdown list below.
const Events kServices = {"MemSrv",   "SessionSrv", "UserLogSrv", "BrushSrv",    "EffectSrv", "PresetSrv",
                          "LoaderSrv", "SkinSrv",   "ToolModeSrv", "Bridge"};

// The lambda keeps a reference to events, and the core still traces while it is destroyed. The
// events must therefore be declared before the core, so that they outlive it.
void traceInto(Core& core, Events& events)
{
    core.trace = [&events](const GString& e) { events.push_back(e.c_str()); };
}

bool allServicesGone(const Core& core)
{
    return !core.memSrv && !core.sessionSrv && !core.userLogSrv && !core.brushSrv && !core.effectSrv &&
           !core.presetSrv && !core.loaderSrv && !core.skinSrv && !core.toolModeSrv && !core.bridge;
}

TEST(Core, StartsEmpty)
{
    const Core core;
    EXPECT_TRUE(allServicesGone(core));
    EXPECT_EQ(core.hostPanel, nullptr);
    EXPECT_TRUE(core.adaptWindowSize.get());
    EXPECT_EQ(core.lastEffectId, 100);
    EXPECT_EQ(core.savedToolId, 0);
}

TEST(Core, MakesTheServicesInOrderSweepsAndShutsDownInItsOwnOrder)
{
    ProgramFolder folder;
    plat::ScopedMessageRecorder messages;
    // A temporary file of an earlier run, held by nobody.
    const GFileName stale = GTmpFileStream::uniqueFileName();
    ASSERT_FALSE(stale.isEmpty());
    // The stream is a temporary, closed at the end of this statement, so nobody holds the file
    // when init sweeps.
    std::ofstream(stale.c_str()) << "left over";

    Events events;
    {
        Core core;
        traceInto(core, events);
        ASSERT_TRUE(core.init());
        // The core itself reads as a string: the program folder with its closing slash.
        EXPECT_EQ(std::string(core.c_str()), folder.path());
        EXPECT_EQ(&MemSrv::current(), core.memSrv);
        EXPECT_EQ(&GH::SessionSrv::current(), core.sessionSrv);
        ASSERT_NE(gcEnv().loader, nullptr);
        EXPECT_EQ(gcEnv().loader(), core.loaderSrv);
        EXPECT_EQ(gcProgramTitle(), "Kavro Glimmerhaus 6");
        EXPECT_EQ(core.getStartCount(), 1);
        // The loader asks the settings block and counts in the usage log.
        core.loaderSrv->host().incrementUsage("OpenedImages");
        EXPECT_EQ(core.userLogSrv->count("OpenedImages"), 1);
        // Pictures draw through a view while the core runs, and only then.
        const GH::Picture during(GSize(2, 2));
        EXPECT_NE(GH::PictureView::of(&during), nullptr);
    }
    Events expected;
    // The sweep of stale temporary files is traced as a step of its own, directly after PresetSrv
    // and before LoaderSrv.
    for (std::size_t i = 0; i < kServices.size(); ++i) {
        expected.push_back("create " + kServices[i]);
        if (kServices[i] == "PresetSrv")
            expected.push_back("stale-files");
    }
    // Not the plain reverse of creation: Bridge is made last, yet it is deleted after SessionSrv,
    // with just MemSrv outliving it.
    for (const char* name : {"ToolModeSrv", "SkinSrv", "LoaderSrv", "PresetSrv", "EffectSrv", "BrushSrv",
                             "UserLogSrv", "SessionSrv", "Bridge", "MemSrv"})
        expected.push_back(std::string("delete ") + name);
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(fileExists(stale));
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(gcEnv().loader, nullptr);
    // The same question as inside the block, now with no core: the picture gets no view, and the
    // loader hook above is null again.
    const GH::Picture after(GSize(2, 2));
    EXPECT_EQ(GH::PictureView::of(&after), nullptr);

    // The next start counts on from the settings file.
    Core second;
    ASSERT_TRUE(second.init());
    EXPECT_EQ(second.getStartCount(), 2);
    EXPECT_NE(ghtest::readWhole(folder.dir() / "glimmerhaus.ini").find("StartCount=2"), std::string::npos);
}

bool failingCreate(Core&)
{
    throw std::runtime_error("cannot be made");
}

// Stores the bridge in the core before reporting failure, unlike failingCreate, which leaves its
// pointer null. The core must then delete a service whose own creation step returned false.
bool unattachedBridge(Core& core)
{
    bool ignored = false;
    core.bridge = new Bridge(ignored);
    return false;
}

TEST(Core, AFailedServiceDeletesWhatWasMadeInReverseWithoutAMessage)
{
    ProgramFolder folder;
    for (std::size_t failing = 0; failing < kServices.size(); ++failing) {
        const std::string& name = kServices[failing];
        SCOPED_TRACE(name);
        plat::ScopedMessageRecorder messages;
        Events events;
        Core core;
        traceInto(core, events);
        // Swaps the creation function of one row in the core's service table, found by name, while
        // the other rows stay real. It has to happen before init runs the table.
        for (CoreService& row : core.services)
            if (name == row.name)
                row.create = name == "Bridge" ? unattachedBridge : failingCreate;
        EXPECT_FALSE(core.init());
        EXPECT_TRUE(allServicesGone(core));
        Events expected;
        // The bridge was made; it only could not attach.
        const std::size_t made = name == "Bridge" ? failing + 1 : failing;
        for (std::size_t i = 0; i < made; ++i) {
            expected.push_back("create " + kServices[i]);
            if (kServices[i] == "PresetSrv")
                expected.push_back("stale-files");
        }
        // Counts down on an unsigned index: the test comes before the decrement, so made = 0 skips
        // the loop and index 0 is still visited. A failed start undoes strictly in reverse, so
        // here a made Bridge goes first.
        for (std::size_t i = made; i-- > 0;)
            expected.push_back("delete " + kServices[i]);
        EXPECT_EQ(events, expected);
        EXPECT_TRUE(messages.messages().empty());
        EXPECT_EQ(core.getStartCount(), 0);
    }
}

// The library with only its first n records.
std::string firstRecords(const std::string& library, int n)
{
    // A record is 200 bytes, a side length in four little-endian bytes, then side * side bytes. A
    // side of 10 thus moves the offset on by 204 + 100 = 304. The library must hold at least n
    // whole records.
    std::size_t at = 0;
    for (int i = 0; i < n; ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(library.data() + at + 200);
        // The top byte is widened to unsigned before its shift, because shifting it as an int
        // could reach the sign bit.
        const uint32_t side = p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
        at += 204 + std::size_t(side) * side;
    }
    return library.substr(0, at);
}

TEST(Core, ABrushLibraryThatCannotServeEndsTheStartWithItsMessage)
{
    const std::string library = ghtest::readWhole(std::string(GH_APP_FOLDER) + "Brushes/brshs.dat");
    ASSERT_GT(library.size(), 204u);
    // -1 stands for no library file at all, 0 for an empty one and 23 for one with that many
    // records; all three must end the start alike.
    for (const int templates : {-1, 0, 23}) {
        SCOPED_TRACE(templates);
        // Without the link to the shared Brushes folder. Were it there, the write below would go
        // through it into the build's own data.
        ProgramFolder folder(false);
        if (templates >= 0) {
            std::filesystem::create_directory(folder.dir() / "Brushes");
            folder.dir().write("Brushes/brshs.dat", firstRecords(library, templates));
        }
        plat::ScopedMessageRecorder messages;
        Events events;
        Core core;
        traceInto(core, events);
        EXPECT_FALSE(core.init());
        EXPECT_TRUE(allServicesGone(core));
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.messages()[0].text, "Brushes\\brshs.dat nicht gefunden!");
        EXPECT_EQ(messages.messages()[0].caption, "Kavro Glimmerhaus 6");
        EXPECT_EQ(messages.messages()[0].icon, plat::MessageIcon::Stop);
        // BrushSrv appears as created and deleted although it ended the start: its creation is
        // traced before the library is found wanting. The services after it never appear.
        EXPECT_EQ(events, (Events{"create MemSrv", "create SessionSrv", "create UserLogSrv", "create BrushSrv",
                                  "delete BrushSrv", "delete UserLogSrv", "delete SessionSrv", "delete MemSrv"}));
    }
}

TEST(Core, ItsMessageBoxSinkLeavesWithIt)
{
    ProgramFolder folder;
    plat::ScopedMessageRecorder outer;
    {
        Core first;
        ASSERT_TRUE(first.init());
    }
    // A recorder made after a core has gone, and ended before the message.
    auto inner = std::make_unique<plat::ScopedMessageRecorder>();
    {
        Core second;
        ASSERT_TRUE(second.init());
    }
    inner.reset();
    plat::showMessage("danach", "", plat::MessageIcon::Warning);
    ASSERT_EQ(outer.messages().size(), 1u);
    EXPECT_EQ(outer.messages()[0].text, "danach");
}

TEST(Core, TheStartCounterStaysAtTheTopOfItsRange)
{
    ProgramFolder folder;
    // A missing key counts as 0 and gives 1, 41 gives 42, and INT_MAX stays as it is instead of
    // overflowing. The counter works without init.
    const std::pair<const char*, int> cases[] = {{"", 1}, {"StartCount=41\n", 42}, {"StartCount=2147483647\n", INT_MAX}};
    for (const auto& c : cases) {
        folder.dir().write("glimmerhaus.ini", std::string("[Statistics]\n") + c.first);
        Core core;
        core.incrementStartCount();
        EXPECT_EQ(core.getStartCount(), c.second) << c.first;
    }
}

TEST(Core, InstallCfgAndTheSettingsFileLieWithTheProgram)
{
    ProgramFolder folder;
    Core core;
    ASSERT_TRUE(core.init());
    // The shipped file names no program.
    EXPECT_EQ(core.getInstallProgName(), "");
    std::unique_ptr<GIniFile> ini(core.openProgramIni());
    EXPECT_TRUE(ini->writeString("Test", "Key", "1"));
    EXPECT_TRUE(fileExists((folder.path() + "glimmerhaus.ini").c_str()));
    EXPECT_EQ(std::string(core.programFolder().c_str()), folder.path());

    // Install.cfg is a link to the build's file here. Removing it first makes the later write
    // create a file in the scratch folder instead of changing the shared one.
    std::filesystem::remove(folder.dir() / "Install.cfg");
    EXPECT_EQ(core.getInstallProgName(), "");
    folder.dir().write("Install.cfg", "[Web]\nProgName=Studio\n");
    EXPECT_EQ(core.getInstallProgName(), "Studio");
}

TEST(Core, ProgramTitlesFollowTheProductVersion)
{
    struct Case {
        plat::ProductVersion version;
        const char* full;
        const char* versionOnly;
        const char* ipc;
    };
    // The minor number shows only when it is not 0, and in full: 7.10 keeps its zero. The third
    // and fourth numbers never show, and the IPC name takes the major number alone.
    const Case cases[] = {
        {{6, 0, 0, 1}, "Kavro Glimmerhaus 6", "Glimmerhaus 6", "Kavro 6"},
        {{6, 1, 0, 0}, "Kavro Glimmerhaus 6.1", "Glimmerhaus 6.1", "Kavro 6"},
        {{10, 0, 3, 0}, "Kavro Glimmerhaus 10", "Glimmerhaus 10", "Kavro 10"},
        {{7, 10, 0, 0}, "Kavro Glimmerhaus 7.10", "Glimmerhaus 7.10", "Kavro 7"},
    };
    const Core core;
    for (const Case& c : cases) {
        plat::setProductVersionForRun(&c.version);
        EXPECT_EQ(core.getProgramTitle(true, true), c.full);
        EXPECT_EQ(core.getProgramTitle(false, true), c.versionOnly);
        EXPECT_EQ(core.getProgramTitle(true, false), "Kavro Glimmerhaus");
        EXPECT_EQ(core.getProgramTitle(false, false), "Glimmerhaus");
        EXPECT_EQ(core.getIpcName(), c.ipc);
        EXPECT_EQ(std::string(core.formatWithProgramTitle(50449, true, true).c_str()),
                  std::string(c.full) + " weiterempfehlen");
    }
    // Ends the override, which points into the local table above and would otherwise reach past
    // this test.
    plat::setProductVersionForRun(nullptr);
    // A text without an entry in the string table gives nothing to fill.
    EXPECT_EQ(core.formatWithProgramTitle(1, true, true), "");
}

TEST(Core, ARefusedAllocationAnywhereInTheStartLeavesNothingBehind)
{
    ProgramFolder folder;
    plat::ScopedMessageRecorder messages;
    // Each round allows one allocation more, so the refusal moves forward through the start.
    // Rounds in which init succeeds check nothing, since the services are then rightly alive.
    for (int64_t allowed = 0; allowed < 64; ++allowed) {
        Core core;
        bool ok = false;
        {
            // The failure ends with this block, before the check and the core's destructor run.
            plat::ScopedAllocationFailure failure(allowed);
            ok = core.init();
        }
        if (!ok) {
            EXPECT_TRUE(allServicesGone(core)) << allowed;
        }
    }
}

}  // namespace
