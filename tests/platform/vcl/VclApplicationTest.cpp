/*
 * Drives the application object, screen cursor, mouse and message boxes through the platform
 * layer. Helpers post raw input events, and the handlers run once Application->ProcessMessages or
 * Run takes those events from the queue. Application, Screen and Mouse are globals that outlive
 * each test, so a test that sets the exception handler, the screen cursor or the main form undoes
 * that before it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatInput.h"
#include "PlatMessage.h"
#include "PlatSystem.h"
#include "VclApplication.h"

namespace {

// Must outlive the events bound to it, because they hold its address. The tests that use it
// declare it before the form, so it is destroyed after the form.
struct Handlers : TObject {
    std::vector<std::string> log;
    void onClick(TObject*) { throw EInvalidOperation("Klick ging schief"); }
    void onException(TObject* sender, Exception* e)
    {
        // HandleException may be given a null sender, which is logged as "-".
        log.push_back(std::string(sender ? sender->ClassName() : "-") + ": " + e->GetMessage().c_str());
    }
};

// Posts a press and its release one tick later but does not run the loop, so several clicks can
// wait in the queue together.
void click(const TPoint& p, uint32_t time)
{
    plat::InputEvent e;
    e.x = p.x;
    e.y = p.y;
    e.time = time;
    e.type = plat::InputEvent::Type::ButtonDown;
    plat::postInput(e);
    e.type = plat::InputEvent::Type::ButtonUp;
    e.time = time + 1;
    plat::postInput(e);
}

TEST(VclApplication, ExceptionFromOnClickReachesOnExceptionAndTheLoopRunsOn)
{
    Handlers h;
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(300, 300, 100, 80);
    auto* pad = new TCustomControl(&form);
    pad->SetParent(&form);
    pad->SetBounds(0, 0, 50, 50);
    pad->OnClick = TNotifyEvent(&h, &Handlers::onClick);
    Application->OnException = TExceptionEvent(&h, &Handlers::onException);
    form.Show();
    Application->ProcessMessages();

    // Both clicks are queued before the loop runs. The second log entry therefore shows that the
    // first exception did not stop the loop. The times lie 2000 apart, so the presses do not pair
    // into a double click.
    click(pad->ClientToScreen(TPoint(10, 10)), 50000);
    click(pad->ClientToScreen(TPoint(12, 10)), 52000);
    Application->ProcessMessages();
    // Cleared before h goes out of scope, since the application outlives it.
    Application->OnException = TExceptionEvent();
    EXPECT_EQ(h.log, (std::vector<std::string>{"TCustomControl: Klick ging schief",
                                               "TCustomControl: Klick ging schief"}));
    EXPECT_FALSE(Application->GetTerminated());
}

TEST(VclApplication, ExceptionWithoutHandlerIsShownInABox)
{
    plat::ScopedMessageRecorder recorder;
    EInvalidOperation e("Etwas fehlt");
    Application->HandleException(nullptr, e);
    const auto messages = recorder.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("Etwas fehlt"), std::string::npos);
}

TEST(VclApplication, NestedScreenCursorComesBackInReverseOrder)
{
    EXPECT_EQ(Screen->GetCursor(), crDefault);
    // Each level keeps the cursor it found and sets it back, so the restores have to run innermost
    // first: crCross, crHourGlass, crDefault.
    const TCursor outer = Screen->GetCursor();
    Screen->SetCursor(crHourGlass);
    EXPECT_EQ(GetCursor(), CursorHandle(crHourGlass));
    {
        const TCursor inner = Screen->GetCursor();
        Screen->SetCursor(crCross);
        EXPECT_EQ(GetCursor(), CursorHandle(crCross));
        Screen->SetCursor(inner);
    }
    EXPECT_EQ(Screen->GetCursor(), crHourGlass);
    EXPECT_EQ(GetCursor(), CursorHandle(crHourGlass));
    Screen->SetCursor(outer);
    EXPECT_EQ(Screen->GetCursor(), crDefault);
    // With the screen cursor at crDefault the arrow is what shows.
    EXPECT_EQ(GetCursor(), CursorHandle(crArrow));
}

void moveTo(const TPoint& p, uint32_t time)
{
    plat::InputEvent e;
    e.type = plat::InputEvent::Type::Move;
    e.x = p.x;
    e.y = p.y;
    e.time = time;
    plat::postInput(e);
    Application->ProcessMessages();
}

TEST(VclApplication, ControlCursorShowsUnderThePointerUnlessTheScreenCursorIsSet)
{
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(500, 400, 100, 80);
    auto* pad = new TCustomControl(&form);
    pad->SetParent(&form);
    pad->SetBounds(0, 0, 50, 50);
    pad->SetCursor(crCross);
    form.Show();
    Application->ProcessMessages();

    moveTo(pad->ClientToScreen(TPoint(5, 5)), 60000);
    EXPECT_EQ(GetCursor(), CursorHandle(crCross));
    // (70, 70) lies outside the 50 x 50 pad, so the form's own cursor is expected.
    moveTo(form.ClientToScreen(TPoint(70, 70)), 60100);
    EXPECT_EQ(GetCursor(), CursorHandle(crArrow));
    Screen->SetCursor(crHourGlass);
    moveTo(pad->ClientToScreen(TPoint(6, 6)), 60200);
    EXPECT_EQ(GetCursor(), CursorHandle(crHourGlass));
    Screen->SetCursor(crDefault);
    // A further move to a new point lets the cursor be chosen again after the screen cursor was
    // given up.
    moveTo(pad->ClientToScreen(TPoint(7, 7)), 60300);
    EXPECT_EQ(GetCursor(), CursorHandle(crCross));
}

TEST(VclApplication, RunEndsWhenTheMainFormCloses)
{
    TForm* form = nullptr;
    // The first form created this way becomes the main form, and closing it is what ends Run.
    Application->CreateForm(form);
    ASSERT_EQ(Application->GetMainForm(), form);
    // The main form is closed from inside the loop.
    PostMessageA(form->GetHandle(), WM_CLOSE, 0, 0);
    Application->Run();
    EXPECT_TRUE(Application->GetTerminated());
    EXPECT_FALSE(form->Showing());
    // Closing hid the form without freeing it, so the test still owns it. Deleting it must also
    // clear the application's main form pointer.
    delete form;
    EXPECT_EQ(Application->GetMainForm(), nullptr);
}

TEST(VclApplication, MessageBoxRestoresTheMinimisedMainFormFirst)
{
    TForm main(nullptr);
    Application->SetMainForm(&main);
    main.Show();
    Application->Minimize();
    ASSERT_TRUE(IsIconic(main.GetHandle()));
    // Placed before the box is raised, so the text is recorded and the call returns with no user
    // present.
    plat::ScopedMessageRecorder recorder;
    EXPECT_EQ(Application->MessageBox("Weiter?", "Frage", MB_YESNO), IDYES);
    EXPECT_FALSE(IsIconic(main.GetHandle()));
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].text.find("Weiter?"), 0u);
    // The form lives on the stack, so the application has to let go of it before the scope ends.
    Application->SetMainForm(nullptr);
}

TEST(VclApplication, ScreenAndMouse)
{
    EXPECT_EQ(Screen->GetWidth(), plat::screenMetrics().width);
    EXPECT_EQ(Screen->GetPixelsPerInch(), 96);
    EXPECT_EQ(Screen->GetMonitorCount(), 1);
    ASSERT_NE(Screen->GetMonitor(0), nullptr);
    // With one monitor, index 1 is just past the end and gives null instead of an exception.
    EXPECT_EQ(Screen->GetMonitor(1), nullptr);
    EXPECT_GT(Screen->GetFonts()->GetCount(), 0);
    Mouse->SetCursorPos(TPoint(17, 23));
    EXPECT_EQ(Mouse->GetCursorPos().x, 17);
    EXPECT_EQ(Mouse->GetCursorPos().y, 23);
}

}  // namespace
