/*
 * Checks the text and caption of source messages by recording them in place of showing them: file,
 * line in brackets, an empty line, then the body.
 */
#include <gtest/gtest.h>

#include "GDebug.h"
#include "GString.h"
#include "PlatMessage.h"

TEST(GDebug, DebugMessageTextAndCaption)
{
    plat::ScopedMessageRecorder recorder;
    debugMessage("M", "F", 120);
    showSourceMessage("body", "src/x.cpp", 7, "Other");
    auto messages = recorder.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "F (120)\n\nM");
    EXPECT_EQ(messages[0].caption, "Debug message");
    EXPECT_EQ(messages[1].text, "src/x.cpp (7)\n\nbody");
    EXPECT_EQ(messages[1].caption, "Other");
}

TEST(GDebug, MacroNamesOurSourceFileRelativeToTheTree)
{
    plat::ScopedMessageRecorder recorder;
    GH_DEBUG_MESSAGE("here");
    auto messages = recorder.messages();
    ASSERT_EQ(messages.size(), 1u);
    // rfind with position 0 is a prefix test; it stops at the bracket so that the line number may
    // change.
    EXPECT_EQ(messages[0].text.rfind("tests/libs/ZCL/GDebugTest.cpp (", 0), 0u) << messages[0].text;
}
