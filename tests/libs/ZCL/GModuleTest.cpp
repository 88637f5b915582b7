#include "GModule.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(GModule, ProductVersionComesFromTheProjectVersion)
{
    const std::string version = GH_PROJECT_VERSION;  // "6.0.0.1"
    std::string expected;
    size_t pos = 0;
    for (int parts = 1; parts <= 4; ++parts) {
        size_t dot = version.find('.', pos);
        expected = version.substr(0, dot);
        pos = dot + 1;
        EXPECT_EQ(getProductVersion(parts), expected.c_str()) << parts;
    }
    EXPECT_EQ(getProductVersion(1), "6");  // the single-instance name uses it
    for (int parts : {0, 5, -1})
        EXPECT_EQ(getProductVersion(parts), "") << parts;
}

TEST(GModule, ModuleFileNameIsTheRunningProgram)
{
    const GString path = getModuleFileName();
    EXPECT_EQ(path.at(0), '/');
    EXPECT_EQ(path.right(10), "/zcl_tests");
    initAppModule(42);
    EXPECT_EQ(getAppInstance(), 42u);
    exitAppModule();
}

namespace {

// A module folder for one test, and the stand-in's switches.
class SendMailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mkdtemp(m_folder));
        m_outbox = std::string(m_folder) + "/outbox";
        setenv("GLIMMERHAUS_MAIL_OUTBOX", m_outbox.c_str(), 1);
        setenv("GLIMMERHAUS_MODULE_DIR", GH_MAPI32_DIR, 1);
    }
    void TearDown() override
    {
        unsetenv("GLIMMERHAUS_MAIL");
        unsetenv("GLIMMERHAUS_MAIL_OUTBOX");
        unsetenv("GLIMMERHAUS_MODULE_DIR");
        unlink(m_outbox.c_str());
        unlink((std::string(m_folder) + "/mapi32.dll").c_str());
        rmdir(m_folder);
    }
    std::string outbox() const
    {
        std::ifstream in(m_outbox);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    char m_folder[32] = "/tmp/gmoduleXXXXXX";
    std::string m_outbox;
};

}  // namespace

TEST_F(SendMailTest, AnswersByTheClientsResult)
{
    const struct {
        const char* mode;
        bool result;
    } cases[] = {{"succeed", true}, {"cancel", true}, {"logon", true}, {"fail", false}};
    for (const auto& c : cases) {
        setenv("GLIMMERHAUS_MAIL", c.mode, 1);
        EXPECT_EQ(sendMail("S", "B"), c.result) << c.mode;
    }
}

TEST_F(SendMailTest, HandsSubjectAndBodyToTheSendDialog)
{
    EXPECT_TRUE(sendMail("Glimmerhaus empfehlen", "Hallo,\nsieh dir das an."));
    // Flags: logon UI and dialog (9); no recipients, the user picks them.
    EXPECT_EQ(outbox(), "Flags: 9\nRecipients: 0\nSubject: Glimmerhaus empfehlen\n\nHallo,\nsieh dir das an.\n.\n");
}

TEST_F(SendMailTest, MissingLibraryOrEntryGivesFalse)
{
    setenv("GLIMMERHAUS_MODULE_DIR", m_folder, 1);
    EXPECT_FALSE(sendMail("S", "B"));
    // A library of that name without the entry: the C library will do.
    Dl_info info = {};
    ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&std::printf), &info));
    ASSERT_EQ(symlink(info.dli_fname, (std::string(m_folder) + "/mapi32.dll").c_str()), 0);
    EXPECT_FALSE(sendMail("S", "B"));
    EXPECT_EQ(outbox(), "");
}
