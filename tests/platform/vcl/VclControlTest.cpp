#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatInput.h"
#include "VclApplication.h"

namespace {

uint32_t g_time = 1000;

void feed(plat::InputEvent::Type type, int x, int y)
{
    plat::InputEvent e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.time = (g_time += 700);  // apart enough that two presses are no double click
    plat::postInput(e);
}

void clickAt(const TPoint& screen)
{
    feed(plat::InputEvent::Type::Move, screen.x, screen.y);
    feed(plat::InputEvent::Type::ButtonDown, screen.x, screen.y);
    feed(plat::InputEvent::Type::ButtonUp, screen.x, screen.y);
    Application->ProcessMessages();
}

// Logs the messages that reach it through its own procedure.
class LoggingControl : public TCustomControl {
    VCL_CLASS(LoggingControl, TCustomControl)

public:
    using TCustomControl::TCustomControl;
    std::vector<UINT> seen;
    std::vector<UINT> hooked;
    TWndMethod saved;
    int paints = 0;

    void Dispatch(TMessage& m) override
    {
        seen.push_back(m.Msg);
        TCustomControl::Dispatch(m);
    }
    void Hook(TMessage& m)
    {
        hooked.push_back(m.Msg);
        saved(m);
    }

protected:
    void Paint() override
    {
        ++paints;
        GetCanvas()->GetBrush()->SetColor(clRed);
        GetCanvas()->FillRect(GetClientRect());
    }
};

class Shape : public TGraphicControl {
    VCL_CLASS(Shape, TGraphicControl)

public:
    using TGraphicControl::TGraphicControl;
    int paints = 0;
    TRect clip;

protected:
    void Paint() override
    {
        ++paints;
        clip = GetCanvas()->GetClipRect();
        GetCanvas()->GetBrush()->SetColor(clBlue);
        GetCanvas()->FillRect(TRect(0, 0, GetWidth(), GetHeight()));
    }
};

struct Clicks : TObject {
    int count = 0;
    void onClick(TObject*) { ++count; }
};

struct Fixture : ::testing::Test {
    TForm* form = nullptr;
    void SetUp() override
    {
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 200, 150);
    }
    void TearDown() override
    {
        delete form;
        Application->ProcessMessages();
    }
};

using VclControl = Fixture;

TEST_F(VclControl, HandleIsMadeOnFirstUseAndRecreateKeepsChildren)
{
    auto* panel = new LoggingControl(form);
    panel->SetParent(form);
    panel->SetBounds(10, 10, 50, 40);
    auto* inner = new LoggingControl(form);
    inner->SetParent(panel);
    inner->SetBounds(5, 5, 10, 10);
    EXPECT_FALSE(form->HandleAllocated());
    EXPECT_FALSE(panel->HandleAllocated());

    const HWND h = panel->GetHandle();
    ASSERT_NE(h, HWND(0));
    EXPECT_TRUE(form->HandleAllocated());
    EXPECT_TRUE(inner->HandleAllocated());
    EXPECT_EQ(GetParent(h), form->GetHandle());
    EXPECT_EQ(TWinControl::FindControl(h), panel);

    panel->RecreateWnd();
    EXPECT_FALSE(IsWindow(h));
    ASSERT_TRUE(panel->HandleAllocated());
    EXPECT_NE(panel->GetHandle(), h);
    EXPECT_EQ(panel->GetControlCount(), 1);
    ASSERT_TRUE(inner->HandleAllocated());
    EXPECT_EQ(GetParent(inner->GetHandle()), panel->GetHandle());
    RECT r{};
    GetWindowRect(inner->GetHandle(), &r);
    EXPECT_EQ(r.right - r.left, 10);
}

TEST_F(VclControl, ReplacedAndRestoredWindowProcRoutesAsBefore)
{
    auto* c = new LoggingControl(form);
    c->SetParent(form);
    c->SetBounds(0, 0, 20, 20);
    c->HandleNeeded();

    c->saved = c->GetWindowProc();
    c->SetWindowProc(TWndMethod(c, &LoggingControl::Hook));
    c->seen.clear();
    SendMessageA(c->GetHandle(), WM_APP + 7, 0, 0);
    c->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_EQ(c->hooked, (std::vector<UINT>{WM_APP + 7, CM_MOUSEENTER}));
    EXPECT_EQ(c->seen, (std::vector<UINT>{WM_APP + 7, CM_MOUSEENTER}));

    c->SetWindowProc(c->saved);
    EXPECT_TRUE(c->GetWindowProc() == TWndMethod(static_cast<TControl*>(c), &TControl::WndProc));
    c->hooked.clear();
    c->seen.clear();
    SendMessageA(c->GetHandle(), WM_APP + 7, 0, 0);
    EXPECT_TRUE(c->hooked.empty());
    EXPECT_EQ(c->seen, (std::vector<UINT>{WM_APP + 7}));
}

TEST_F(VclControl, GraphicControlIsPaintedByItsParentAndGetsItsClicks)
{
    auto* shape = new Shape(form);
    shape->SetParent(form);
    shape->SetBounds(30, 20, 40, 25);
    Clicks clicks;
    shape->OnClick = TNotifyEvent(&clicks, &Clicks::onClick);
    Clicks formClicks;
    form->OnClick = TNotifyEvent(&formClicks, &Clicks::onClick);
    form->Show();
    Application->ProcessMessages();

    EXPECT_GE(shape->paints, 1);
    EXPECT_EQ(shape->clip, TRect(0, 0, 40, 25));
    HDC dc = GetDC(form->GetHandle());
    EXPECT_EQ(GetPixel(dc, 30, 20), ColorToRGB(clBlue));
    EXPECT_EQ(GetPixel(dc, 69, 44), ColorToRGB(clBlue));
    EXPECT_NE(GetPixel(dc, 70, 45), ColorToRGB(clBlue));
    ReleaseDC(form->GetHandle(), dc);

    clickAt(form->ClientToScreen(TPoint(35, 25)));
    EXPECT_EQ(clicks.count, 1);
    EXPECT_EQ(formClicks.count, 0);
    clickAt(form->ClientToScreen(TPoint(5, 5)));
    EXPECT_EQ(clicks.count, 1);
    EXPECT_EQ(formClicks.count, 1);
}

TEST_F(VclControl, CustomControlPaintsThroughItsCanvasAlsoDoubleBuffered)
{
    for (bool buffered : {false, true}) {
        auto* c = new LoggingControl(form);
        c->SetParent(form);
        c->SetBounds(10, 10, 30, 30);
        c->SetDoubleBuffered(buffered);
        form->Show();
        Application->ProcessMessages();
        EXPECT_GE(c->paints, 1) << buffered;
        HDC dc = GetDC(c->GetHandle());
        EXPECT_EQ(GetPixel(dc, 29, 29), ColorToRGB(clRed)) << buffered;
        ReleaseDC(c->GetHandle(), dc);
        delete c;
    }
}

TEST_F(VclControl, ConstraintsClampTheSize)
{
    auto* c = new LoggingControl(form);
    c->GetConstraints()->SetMinWidth(20);
    c->GetConstraints()->SetMaxHeight(30);
    c->SetBounds(0, 0, 5, 90);
    EXPECT_EQ(c->GetWidth(), 20);
    EXPECT_EQ(c->GetHeight(), 30);
}

TEST_F(VclControl, BorderWidthComesOffTheClientArea)
{
    form->SetBorderWidth(1);
    form->SetClientWidth(135);
    form->SetClientHeight(62);
    form->Show();
    EXPECT_EQ(form->GetWidth(), 137);
    EXPECT_EQ(form->GetHeight(), 64);
    RECT c{};
    GetClientRect(form->GetHandle(), &c);
    EXPECT_EQ(c.right, 135);
    EXPECT_EQ(c.bottom, 62);
}

}  // namespace
