// GLIMMERHAUS_SESSION: the session in the names of the named objects.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "PlatMessage.h"
#include "PlatNamedObjects.h"

namespace {

using plat::NamedObjectKind;

// Sets GLIMMERHAUS_SESSION for one scope, or unsets it for a null value, and restores the former
// state at its end.
class SessionVariable {
public:
    explicit SessionVariable(const char* value)
    {
        const char* old = std::getenv("GLIMMERHAUS_SESSION");
        m_had = old != nullptr;
        // A copy, because the pointer from getenv may not survive the setenv below. m_had keeps
        // unset apart from set but empty.
        m_old = old ? old : "";
        if (value)
            setenv("GLIMMERHAUS_SESSION", value, 1);
        else
            unsetenv("GLIMMERHAUS_SESSION");
    }
    ~SessionVariable()
    {
        if (m_had)
            setenv("GLIMMERHAUS_SESSION", m_old.c_str(), 1);
        else
            unsetenv("GLIMMERHAUS_SESSION");
    }

private:
    bool m_had;
    std::string m_old;
};

// A session of 32 letters and digits is taken; 33, none at all, '-' or '/' are refused. The name
// then falls back to the form without a session and one message is reported, while an unset
// variable is silent. The blank in "Kavro 6" becomes _20, its hex code, hence Kavro_206.
TEST(PlatSession, TheSessionComesBetweenUidAndKind)
{
    const std::string uid = std::to_string(geteuid());
    const struct {
        const char* value;
        std::string name;
        bool reported;
    } cases[] = {
        {nullptr, "/glimmerhaus-" + uid + "-m.Kavro_206", false},
        {"T42", "/glimmerhaus-" + uid + "-T42-m.Kavro_206", false},
        {"abcdefghijklmnopqrstuvwxyz012345", "/glimmerhaus-" + uid + "-abcdefghijklmnopqrstuvwxyz012345-m.Kavro_206",
         false},
        {"abcdefghijklmnopqrstuvwxyz0123456", "/glimmerhaus-" + uid + "-m.Kavro_206", true},
        {"", "/glimmerhaus-" + uid + "-m.Kavro_206", true},
        {"a-b", "/glimmerhaus-" + uid + "-m.Kavro_206", true},
        {"../x", "/glimmerhaus-" + uid + "-m.Kavro_206", true},
    };
    for (const auto& c : cases) {
        SessionVariable session(c.value);
        plat::ScopedMessageRecorder messages;
        EXPECT_EQ(plat::namedObjectName(NamedObjectKind::Block, "Kavro 6"), c.name) << (c.value ? c.value : "(none)");
        EXPECT_EQ(messages.messages().size(), c.reported ? 1u : 0u) << (c.value ? c.value : "(none)");
    }
}

// Both opens use the same names, so the session alone can keep them apart. Had b joined the block
// of a, b.created() would be false.
TEST(PlatSession, BlocksOfTwoSessionsAreTwoBlocks)
{
    std::string error;
    plat::SharedMemory a, b;
    {
        // The session matters while the block is opened; the checks at the end run after both
        // variables are restored.
        SessionVariable session("One");
        ASSERT_TRUE(a.open("GhSessionTest", "GhSessionTest-Mutex", 8, error)) << error;
        a.unlock();
    }
    {
        SessionVariable session("Two");
        ASSERT_TRUE(b.open("GhSessionTest", "GhSessionTest-Mutex", 8, error)) << error;
        b.unlock();
    }
    EXPECT_TRUE(a.created());
    EXPECT_TRUE(b.created());
    EXPECT_FALSE(a.othersAlive());
}

}  // namespace
