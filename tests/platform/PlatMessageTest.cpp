/*
 * Checks where messages and questions end up: with the sink that is set, with a scoped recorder
 * that takes its place for a while, or on stderr by the headless default. A recorder also answers
 * questions, from a script first and then with Yes.
 */
#include <gtest/gtest.h>

#include "PlatMessage.h"

TEST(PlatMessage, RecorderSeesMessagesAndRestoresPreviousSink)
{
    plat::RecordingMessageSink outer;
    plat::MessageSink* before = plat::setMessageSink(&outer);
    {
        plat::ScopedMessageRecorder inner;
        plat::showMessage("a\nb", "Cap", plat::MessageIcon::Stop);
        ASSERT_EQ(inner.messages().size(), 1u);
        EXPECT_EQ(inner.messages()[0].text, "a\nb");
        EXPECT_EQ(inner.messages()[0].caption, "Cap");
        EXPECT_EQ(inner.messages()[0].icon, plat::MessageIcon::Stop);
    }
    plat::showMessage("after", "C", plat::MessageIcon::None);
    ASSERT_EQ(outer.messages().size(), 1u);
    EXPECT_EQ(outer.messages()[0].text, "after");
    // The outer sink is a local of this test, so it must be taken out before the function returns.
    plat::setMessageSink(before);
}

TEST(PlatMessage, HeadlessDefaultWritesOneLineToStderr)
{
    testing::internal::CaptureStderr();
    plat::showMessage("file.cpp (3)\n\nboom", "Debug message", plat::MessageIcon::None);
    std::string err = testing::internal::GetCapturedStderr();
    // Line breaks inside the text are written as a backslash and an n, so only the final newline
    // is a real one.
    EXPECT_EQ(err, "Debug message: file.cpp (3)\\n\\nboom\n");
}

TEST(PlatMessage, QuestionsTakeScriptedAnswersAndTheHeadlessDefaultCancels)
{
    {
        plat::ScopedMessageRecorder recorder;
        recorder.scriptAnswers({plat::MessageAnswer::No});
        EXPECT_EQ(plat::askMessage("Weiter?", "C", plat::MessageIcon::Warning, plat::MessageButtons::YesNo),
                  plat::MessageAnswer::No);
        // Past the script every question is answered Yes.
        EXPECT_EQ(plat::askMessage("Noch?", "C", plat::MessageIcon::Warning, plat::MessageButtons::YesNo),
                  plat::MessageAnswer::Yes);
        ASSERT_EQ(recorder.messages().size(), 2u);
        EXPECT_EQ(recorder.messages()[1].text, "Noch?");
    }
    // The recorder's scope has ended, so this question reaches the headless default again.
    testing::internal::CaptureStderr();
    EXPECT_EQ(plat::askMessage("Frage", "C", plat::MessageIcon::Warning, plat::MessageButtons::YesNoCancel),
              plat::MessageAnswer::Cancel);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "C: Frage\n");
}
