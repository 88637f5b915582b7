/*
 * Checks the version text, the program's path and instance value, and the sending of a mail. The
 * mail tests point an environment variable at a folder with a test library and another at an
 * outbox file, which is then read back to see what the library was handed. The variables are
 * scoped, so a test can redirect the module folder for itself.
 */
#include "GModule.h"

#include <cstdio>
#include <string>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "../../support/ScratchDir.h"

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
    // Counts outside 1 to 4 give an empty text.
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

// A scratch outbox for one test, the stand-in's folder as the module folder.
class SendMailTest : public ::testing::Test {
protected:
    // Declared first because the outbox variable below is built from this folder.
    ghtest::ScratchDir m_folder;
    ghtest::ScopedEnv m_outbox{"GLIMMERHAUS_MAIL_OUTBOX", m_folder / "outbox"};
    ghtest::ScopedEnv m_modules{"GLIMMERHAUS_MODULE_DIR", GH_MAPI32_DIR};

    std::string outbox() const { return ghtest::readWhole(m_folder / "outbox"); }
};

}  // namespace

TEST_F(SendMailTest, AnswersByTheClientsResult)
{
    const struct {
        const char* mode;
        // A cancelled dialog and a "logon" result count as success too; of these modes only "fail"
        // gives false.
        bool result;
    } cases[] = {{"succeed", true}, {"cancel", true}, {"logon", true}, {"fail", false}};
    for (const auto& c : cases) {
        ghtest::ScopedEnv mode("GLIMMERHAUS_MAIL", c.mode);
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
    // Overrides the fixture's folder with one that holds no mapi32.dll.
    ghtest::ScopedEnv empty("GLIMMERHAUS_MODULE_DIR", m_folder.path());
    EXPECT_FALSE(sendMail("S", "B"));
    // A library of that name without the entry: the C library will do.
    Dl_info info = {};
    ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&std::printf), &info));
    // Now loading succeeds and the search for the entry is what fails.
    ASSERT_EQ(symlink(info.dli_fname, (m_folder / "mapi32.dll").c_str()), 0);
    EXPECT_FALSE(sendMail("S", "B"));
    EXPECT_EQ(outbox(), "");
}
