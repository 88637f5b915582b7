// The bridge to the outside component: what passes at each call, and every
// way the component can be missing or refuse.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Bridge.h"
#include "ScratchDir.h"
#include "StandInLog.h"

namespace {

// Sets a variable for the test and puts the old value back.
class Env {
public:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may not survive a change to the environment.
    Env(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old, m_had = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~Env()
    {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_name;
    std::string m_old;
    // Tells a variable that was unset from one that was set but empty, so the destructor can
    // remove it rather than leave an empty one behind.
    bool m_had = false;
};

std::string readLog(const std::string& path)
{
    return ghtest::readStandInLog(path, " ");
}

struct BridgeCase {
    const char* what;
    const char* folder;  // the module folder; null for the build's program folder
    const char* mode;
    bool overview;
    bool ok;
    // The component's calls in order, joined by blanks as readLog returns them; empty when no
    // component was ever reached.
    const char* log;
};

TEST(Bridge, AttachesOnlyWhenTheComponentAgreesAndAlwaysLetsItGo)
{
    ghtest::ScratchDir scratch;
    const std::string empty = scratch / "empty";
    std::filesystem::create_directory(empty);
    const BridgeCase cases[] = {
        {"attached", nullptr, "succeed", true, true,
         "instantiate attach allocate 64 overview detach release 64 delete"},
        {"the default mode attaches", nullptr, "", false, true, "instantiate attach allocate 64 detach release 64 delete"},
        {"the component cannot be made", nullptr, "fail", true, false, "instantiate"},
        {"the attach is refused", nullptr, "refuse", false, false, "instantiate attach detach delete"},
        {"no library", empty.c_str(), "succeed", true, false, ""},
        {"no DeleteBridge: not deleted, still unloaded", GH_NODELETE_BRIDGE_FOLDER, "succeed", true, true,
         "instantiate attach overview detach unload"},
    };
    for (const BridgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The row's index, taken from its distance to the start of the array, gives each case its
        // own log, so calls of an earlier row cannot mix in.
        const std::string log = scratch / (std::string("log-") + std::to_string(&c - cases));
        const std::string folder = c.folder ? c.folder : std::string(GH_APP_FOLDER);
        Env moduleDir("GLIMMERHAUS_MODULE_DIR", folder);
        Env mode("GLIMMERHAUS_BRIDGE", c.mode);
        Env logFile("GLIMMERHAUS_BRIDGE_LOG", log);
        // Starts as the opposite of the expected answer, so the check fails if the constructor
        // leaves it unwritten.
        bool ok = !c.ok;
        auto bridge = std::make_unique<Bridge>(ok);
        EXPECT_EQ(ok, c.ok);
        if (c.overview)
            bridge->showServicesOverview();
        // The bridge must be gone before the log is read, since detach, release and delete are
        // logged on the way down.
        bridge.reset();
        EXPECT_EQ(readLog(log), c.log);
        // Whatever the component answered, it is unloaded with the bridge.
        EXPECT_FALSE(ghtest::stillLoaded(folder + "/Bridge.dll"));
    }
}

TEST(Bridge, TheListenerHandsOutBlocksOfTheAskedSize)
{
    ghtest::ScratchDir scratch;
    // The scratch folder holds no library, so attaching fails, yet the bridge object must still
    // serve as a listener.
    Env moduleDir("GLIMMERHAUS_MODULE_DIR", scratch.path());
    bool ok = true;
    Bridge bridge(ok);
    ASSERT_FALSE(ok);
    plat::IBridgeListener& listener = bridge;
    void* block = listener.allocate(1000);
    ASSERT_NE(block, nullptr);
    // Index 999 is the last byte of the 1000 asked for, so a shorter block can show up under a
    // memory checker.
    static_cast<char*>(block)[999] = 1;
    listener.release(block, 0);
    // Without a component the overview does nothing.
    bridge.showServicesOverview();
}

}  // namespace
