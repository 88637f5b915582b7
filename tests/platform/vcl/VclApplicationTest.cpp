#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatInput.h"
#include "PlatMessage.h"
#include "PlatSystem.h"
#include "VclApplication.h"

namespace {

struct Handlers : TObject {
    std::vector<std::string> log;
    void onClick(TObject*) { throw EInvalidOperation("Klick ging schief"); }
    void onException(TObject* sender, Exception* e)
    {
        log.push_back(std::string(sender ? sender->ClassName() : "-") + ": " + e->GetMessage().c_str());
    }
};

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

    click(pad->ClientToScreen(TPoint(10, 10)), 50000);
    click(pad->ClientToScreen(TPoint(12, 10)), 52000);
    Application->ProcessMessages();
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
    EXPECT_EQ(GetCursor(), CursorHandle(crArrow));
}

TEST(VclApplication, ScreenAndMouse)
{
    EXPECT_EQ(Screen->GetWidth(), plat::screenMetrics().width);
    EXPECT_EQ(Screen->GetPixelsPerInch(), 96);
    EXPECT_EQ(Screen->GetMonitorCount(), 1);
    ASSERT_NE(Screen->GetMonitor(0), nullptr);
    EXPECT_EQ(Screen->GetMonitor(1), nullptr);
    EXPECT_GT(Screen->GetFonts()->GetCount(), 0);
    Mouse->SetCursorPos(TPoint(17, 23));
    EXPECT_EQ(Mouse->GetCursorPos().x, 17);
    EXPECT_EQ(Mouse->GetCursorPos().y, 23);
}

}  // namespace
