// The plain message box: its flags and answers, the box as shown on the
// headless desktop, the application brought back first, and the box behind
// the platform's message sink.

#include "GcMessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GString.h"
#include "PlatMessage.h"
#include "PlatMessageBox.h"
#include "PlatModal.h"
#include "VclApplication.h"
#include "VclForm.h"

namespace {

// Answers every box by pressing one id, and keeps what each box showed.
class BoxAnswers {
public:
    // The hook captures this, so the object must stay where it is for as long as the hook is
    // installed. Any id can be given, and it is pressed in each box that opens meanwhile.
    explicit BoxAnswers(int id) : m_id(id)
    {
        m_previous = plat::setModalHook([this](plat::ModalLoop& loop) {
            // Zeroed, so a box without a caption records an empty string; a longer caption would
            // be cut to 255 characters.
            char text[256] = {};
            GetWindowTextA(loop.window, text, int(sizeof text));
            captions.push_back(text);
            std::string ids;
            // The ids are probed in this fixed order, which is therefore the order in the recorded
            // string, not that of the buttons on screen: a Yes/No/Cancel box gives "IDCANCEL IDYES
            // IDNO".
            for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO, IDHELP, IDTRYAGAIN, IDCONTINUE})
                if (GetDlgItem(loop.window, id))
                    ids += std::string(ids.empty() ? "" : " ") + plat::messageBoxAnswerName(id);
            buttons.push_back(ids);
            // Comes last, so caption and buttons are on record before the click can close the box.
            plat::scheduleModalAnswer(loop, {plat::ModalAction::click(m_id)});
        });
    }
    // Puts back the hook found at construction, so two of these must end in reverse order of their
    // making; the tests use a block for each.
    ~BoxAnswers() { plat::setModalHook(std::move(m_previous)); }

    std::vector<std::string> captions;
    std::vector<std::string> buttons;

private:
    int m_id;
    plat::ModalHook m_previous;
};

class GcMessageBoxTest : public testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        setMessageBoxCaption("Kavro Glimmerhaus 6");
    }
    void TearDown() override
    {
        // Undoes the application for tests that set it and leave it set, so the next test starts
        // with the box not standing behind the message sink.
        setMessageBoxApplication(nullptr);
        setMessageBoxCaption("");
    }
};

TEST(GcMessageBoxFlags, ButtonSetsIconsAndHelp)
{
    // Plain ints, cast at the call, let the table go beyond the enumerators. Help is added
    // independently of the other two: 255, 255 with help still gives MB_OK | MB_HELP.
    struct Case {
        int buttons, icon;
        bool help;
        unsigned flags;
    } cases[] = {
        {0, 0, false, MB_OK},
        {1, 1, false, MB_OKCANCEL | MB_ICONINFORMATION},
        {2, 2, false, MB_RETRYCANCEL | MB_ICONWARNING},
        {3, 3, false, MB_YESNO | MB_ICONERROR},
        {4, 2, true, MB_YESNOCANCEL | MB_ICONWARNING | MB_HELP},
        {5, 0, false, MB_CANCELTRYCONTINUE},
        // Values outside the sets: OK alone, no icon.
        {6, 4, false, MB_OK},
        {255, 255, true, MB_OK | MB_HELP},
    };
    for (const Case& c : cases)
        EXPECT_EQ(msgBoxFlags(MsgBoxButtons(c.buttons), MsgBoxIcon(c.icon), c.help), c.flags)
            << c.buttons << " " << c.icon;
}

TEST(GcMessageBoxFlags, EveryAnswerWithoutItsOwnResultIsCancel)
{
    // The second number is the box's own result, where 1 is Cancel. MessageBox returns 0 when it
    // fails, so a box that could not be shown counts as cancelled, as do IDHELP and unknown ids.
    const std::pair<int, int> cases[] = {
        {IDOK, 0},       {IDCANCEL, 1}, {IDABORT, 2}, {IDRETRY, 7},    {IDIGNORE, 6}, {IDYES, 3},
        {IDNO, 4},       {IDTRYAGAIN, 8}, {IDCONTINUE, 5}, {IDHELP, 1}, {0, 1},        {99, 1},
        {-1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(int(msgBoxResult(c.first)), c.second) << c.first;
}

TEST_F(GcMessageBoxTest, ShowsTheSetWithTheStoredCaptionAndMapsTheAnswer)
{
    {
        // One object serves both boxes, so its lists hold two entries, in the order of the calls.
        BoxAnswers press(IDNO);
        EXPECT_EQ(showMessageBox("Speichern?", msgButtonsYesNoCancel, msgIconWarning, false), msgResultNo);
        EXPECT_EQ(showMessageBox("Speichern?", msgButtonsYesNo, msgIconNone, true), msgResultNo);
        EXPECT_EQ(press.captions, (std::vector<std::string>{"Kavro Glimmerhaus 6", "Kavro Glimmerhaus 6"}));
        EXPECT_EQ(press.buttons, (std::vector<std::string>{"IDCANCEL IDYES IDNO", "IDYES IDNO IDHELP"}));
    }
    {
        BoxAnswers press(IDTRYAGAIN);
        EXPECT_EQ(showMessageBox("Nochmal?", msgButtonsCancelTryContinue, msgIconError, false), msgResultTryAgain);
    }
    // The frame's close box of a box with Cancel answers Cancel.
    plat::ScopedModalScript script({{plat::ModalAction::close()}});
    EXPECT_EQ(showMessageBox("Weiter?", msgButtonsOkCancel, msgIconNone, false), msgResultCancel);
}

TEST_F(GcMessageBoxTest, HeadlessErrorBoxLogsTextCaptionAndIcon)
{
    // No modal hook is installed here, so nothing clicks the box; what it said is read from the
    // recorded message. The Stop icon is showErrorBox's own choice, as the call passes none.
    plat::ScopedMessageRecorder recorder;
    showErrorBox("Brushes\\brshs.dat nicht gefunden!");
    ASSERT_EQ(recorder.messages().size(), 1u);
    const plat::Message m = recorder.messages()[0];
    EXPECT_EQ(m.text, "Brushes\\brshs.dat nicht gefunden!");
    EXPECT_EQ(m.caption, "Kavro Glimmerhaus 6");
    EXPECT_EQ(m.icon, plat::MessageIcon::Stop);
}

TEST_F(GcMessageBoxTest, RestoresTheMinimisedApplicationBeforeTheBox)
{
    TForm form(nullptr);
    form.SetBounds(40, 40, 200, 100);
    form.Show();
    // Kept to be put back at the end: the form is a local, and the application must not go on
    // pointing at it after the test.
    TCustomForm* mainBefore = Application->GetMainForm();
    Application->SetMainForm(&form);
    setMessageBoxApplication(Application);
    Application->Minimize();
    ASSERT_TRUE(IsIconic(form.GetHandle()));
    // Starts as true, so the check below also fails if the hook never runs.
    bool iconicAtBox = true;
    plat::ModalHook previous = plat::setModalHook([&](plat::ModalLoop& loop) {
        // Sampled while the box is opening. Asked after showMessageBox returned, it could not tell
        // whether the form came back before the box or only after it.
        iconicAtBox = IsIconic(form.GetHandle()) != 0;
        plat::scheduleModalAnswer(loop, {plat::ModalAction::click(IDOK)});
    });
    EXPECT_EQ(showMessageBox("Hallo", msgButtonsOk, msgIconInformation, false), msgResultOk);
    plat::setModalHook(std::move(previous));
    EXPECT_FALSE(iconicAtBox);
    Application->SetMainForm(mainBefore);
}

TEST_F(GcMessageBoxTest, TheBoxAnswersTheLowerSubsystemsThroughTheSink)
{
    // Installed before the application is set, so the box's sink lies over the recorder: what the
    // box does not take itself goes on to the recorder, which also answers again once the
    // application is gone.
    plat::ScopedMessageRecorder recorder;
    setMessageBoxApplication(Application);
    {
        BoxAnswers press(IDNO);
        // The caller's own caption gives way to the program's.
        EXPECT_EQ(plat::askMessage("Möchten Sie das Objekt freistellen?", "Glimmerhaus", plat::MessageIcon::Warning,
                                   plat::MessageButtons::YesNoCancel),
                  plat::MessageAnswer::No);
        EXPECT_EQ(plat::askMessage("Trotzdem?", "", plat::MessageIcon::Warning, plat::MessageButtons::YesNo),
                  plat::MessageAnswer::No);
        plat::showMessage("Laden fehlgeschlagen", "Lader", plat::MessageIcon::Stop);
        EXPECT_EQ(press.captions, (std::vector<std::string>(3, "Kavro Glimmerhaus 6")));
        EXPECT_EQ(press.buttons, (std::vector<std::string>{"IDCANCEL IDYES IDNO", "IDYES IDNO", "IDOK"}));
    }
    {
        BoxAnswers press(IDCANCEL);
        EXPECT_EQ(plat::askMessage("Frage", "", plat::MessageIcon::None, plat::MessageButtons::YesNoCancel),
                  plat::MessageAnswer::Cancel);
    }
    // Messages without an icon (the debug messages) reach the sink before,
    // with their own caption; so does the headless box's own log line.
    plat::showMessage("x.cpp (1)\n\nkaputt", "Debug message", plat::MessageIcon::None);
    showErrorBox("Fehler!");
    const std::vector<plat::Message> seen = recorder.messages();
    // Two of six: the three questions and the message with the Stop icon were answered by boxes
    // and left nothing here. That includes the question without an icon, so a missing icon sends
    // only a plain message past the box.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].caption, "Debug message");
    EXPECT_EQ(seen[1].text, "Fehler!");
    EXPECT_EQ(seen[1].caption, "Kavro Glimmerhaus 6");

    // Without the application the recorder answers again.
    setMessageBoxApplication(nullptr);
    recorder.scriptAnswers({plat::MessageAnswer::No});
    EXPECT_EQ(plat::askMessage("Frage", "c", plat::MessageIcon::Warning, plat::MessageButtons::YesNo),
              plat::MessageAnswer::No);
    // The question is recorded this time, as the third message, because no box stood in between.
    EXPECT_EQ(recorder.messages().size(), 3u);
}

}  // namespace
