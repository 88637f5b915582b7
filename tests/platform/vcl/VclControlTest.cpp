/*
 * Checks windows, painting, mouse routing, dragging and layout of controls on a form that is made
 * afresh for each test. Input travels as screen coordinates through feed into the platform queue
 * and reaches the controls when the messages are processed. Small logging controls and event sinks
 * record what arrived, and the tests compare those logs, pixels read back from the window, and
 * bounds. All input shares one rising clock, so events of different tests do not run together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatInput.h"
#include "PlatModal.h"
#include "VclApplication.h"
#include "VclDrag.h"

namespace {

// Raised by 700 for each event fed and not reset between tests, so time does not run backwards
// over the whole run.
uint32_t g_time = 1000;

// Takes screen coordinates and only queues the event; the caller has to process the messages.
void feed(plat::InputEvent::Type type, int x, int y)
{
    plat::InputEvent e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.time = (g_time += 700);  // apart enough that two presses are no double click
    plat::postInput(e);
}

// Moves there first, so the pointer already stands over the target when the press arrives. With
// three events per click, the presses of two clicks in a row lie 3 * 700 = 2100 apart.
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
    // Filled by Dispatch, so it shows what got through the window procedure to the message
    // handlers.
    std::vector<UINT> seen;
    // Filled by Hook, and so stays empty while the hook is not installed.
    std::vector<UINT> hooked;
    // The procedure that Hook passes on to. It has to be set before Hook is installed, or the
    // first message would call an empty method.
    TWndMethod saved;
    int paints = 0;

    // Logs first and then hands on, so a message is recorded even when its handling leads to
    // further ones, which follow it in the list.
    void Dispatch(TMessage& m) override
    {
        seen.push_back(m.Msg);
        TCustomControl::Dispatch(m);
    }
    // Stands in front of the saved procedure, which leads on to Dispatch. A message sent while it
    // is installed therefore lands in both lists.
    void Hook(TMessage& m)
    {
        hooked.push_back(m.Msg);
        saved(m);
    }

protected:
    // Fills the whole client area, so that a test can check its last pixel.
    void Paint() override
    {
        ++paints;
        GetCanvas()->GetBrush()->SetColor(clRed);
        GetCanvas()->FillRect(GetClientRect());
    }
};

// A control without a window of its own: its parent's window paints it and passes the mouse on to
// it.
class Shape : public TGraphicControl {
    VCL_CLASS(Shape, TGraphicControl)

public:
    using TGraphicControl::TGraphicControl;
    int paints = 0;
    // The clip box of the latest paint, in the shape's own coordinates.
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

// The form is borderless, so its client area equals its bounds and the tests can count in plain
// pixels. It is not shown here, which leaves each test to decide when the window comes into being.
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
        // The form owns the controls, so this frees them too. The messages still queued are then
        // drained so that they do not reach the next test.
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

    // Asking for the handle of the middle control makes windows in both directions: for the form,
    // which has to exist as the parent, and for the child inside.
    const HWND h = panel->GetHandle();
    ASSERT_NE(h, HWND(0));
    EXPECT_TRUE(form->HandleAllocated());
    EXPECT_TRUE(inner->HandleAllocated());
    EXPECT_EQ(GetParent(h), form->GetHandle());
    EXPECT_EQ(TWinControl::FindControl(h), panel);

    // The old window goes together with its child windows. The control objects stay, and the child
    // gets a new window under the new parent with its size unchanged.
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
    // The window is made up front, so that the messages of its creation do not mix with those the
    // test counts.
    c->HandleNeeded();

    c->saved = c->GetWindowProc();
    c->SetWindowProc(TWndMethod(c, &LoggingControl::Hook));
    c->seen.clear();
    // One message comes through the real window and one through Perform, which needs none. Both
    // have to pass the replaced procedure.
    SendMessageA(c->GetHandle(), WM_APP + 7, 0, 0);
    c->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_EQ(c->hooked, (std::vector<UINT>{WM_APP + 7, CM_MOUSEENTER}));
    EXPECT_EQ(c->seen, (std::vector<UINT>{WM_APP + 7, CM_MOUSEENTER}));

    c->SetWindowProc(c->saved);
    // Restoring has to give back the very same object and method pair, not merely something that
    // acts like it. The cast binds to the TControl base, where WndProc is named.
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
    // In the shape's own coordinates the clip starts at 0,0, not at its place 30,20 on the form.
    EXPECT_EQ(shape->clip, TRect(0, 0, 40, 25));
    HDC dc = GetDC(form->GetHandle());
    EXPECT_EQ(GetPixel(dc, 30, 20), ColorToRGB(clBlue));
    // Right and bottom edges are exclusive: 30 + 40 - 1 = 69 and 20 + 25 - 1 = 44 give the last
    // blue pixel, and 70,45 is already outside.
    EXPECT_EQ(GetPixel(dc, 69, 44), ColorToRGB(clBlue));
    EXPECT_NE(GetPixel(dc, 70, 45), ColorToRGB(clBlue));
    ReleaseDC(form->GetHandle(), dc);

    // Lies within the shape. The form must not count this click as well, although its window is
    // the one that receives it.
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
        // The last pixel of the 30 x 30 control. Reached in both rounds, it shows that the
        // buffered picture is copied out in full.
        EXPECT_EQ(GetPixel(dc, 29, 29), ColorToRGB(clRed)) << buffered;
        ReleaseDC(c->GetHandle(), dc);
        // Removed before the next round, which puts its control at the same place.
        delete c;
    }
}

TEST_F(VclControl, MouseEnterAndLeaveFollowThePointerAcrossWindowlessChildren)
{
    auto* pad = new LoggingControl(form);
    pad->SetParent(form);
    pad->SetBounds(0, 0, 50, 50);
    auto* shape = new Shape(form);
    shape->SetParent(pad);
    shape->SetBounds(20, 20, 10, 10);
    form->Show();
    Application->ProcessMessages();
    // Returns the enter and leave messages since the last call and empties the log, so each step
    // is judged by itself.
    auto enterLeave = [&] {
        std::vector<UINT> v;
        for (UINT m : pad->seen)
            if (m == CM_MOUSEENTER || m == CM_MOUSELEAVE)
                v.push_back(m);
        pad->seen.clear();
        return v;
    };
    auto move = [&](int x, int y) {
        const TPoint p = form->ClientToScreen(TPoint(x, y));
        feed(plat::InputEvent::Type::Move, p.x, p.y);
        Application->ProcessMessages();
    };
    // Showing the form has already sent messages to the pad.
    pad->seen.clear();
    move(5, 5);
    EXPECT_EQ(enterLeave(), (std::vector<UINT>{CM_MOUSEENTER}));
    EXPECT_EQ(vcl::mouseControl(), pad);
    move(25, 25);  // onto the windowless child: the pad is left
    EXPECT_EQ(enterLeave(), (std::vector<UINT>{CM_MOUSELEAVE}));
    EXPECT_EQ(vcl::mouseControl(), shape);
    // The pad was left when the pointer went onto the shape. Going from the shape straight to the
    // form does not touch the pad again, so it gets neither message.
    move(150, 100);  // out of the pad onto the form
    EXPECT_TRUE(enterLeave().empty());
    EXPECT_EQ(vcl::mouseControl(), form);
}

TEST_F(VclControl, ConstraintsClampTheSize)
{
    auto* c = new LoggingControl(form);
    c->GetConstraints()->SetMinWidth(20);
    c->GetConstraints()->SetMaxHeight(30);
    // Width 5 is raised to the minimum of 20 and height 90 is cut to the maximum of 30. The sides
    // without a limit play no part.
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
    // The border counts on both sides: 135 + 2 * 1 = 137 and 62 + 2 * 1 = 64. The window's own
    // client rectangle then has to give back the sizes that were asked for.
    EXPECT_EQ(form->GetWidth(), 137);
    EXPECT_EQ(form->GetHeight(), 64);
    RECT c{};
    GetClientRect(form->GetHandle(), &c);
    EXPECT_EQ(c.right, 135);
    EXPECT_EQ(c.bottom, 62);
}

struct DragLog : TObject {
    std::vector<std::string> log;
    // What the target answers when it is asked; false turns it into a refusing one.
    bool accept = true;
    void onDragOver(TObject*, TObject* source, int x, int y, TDragState state, bool& accepted)
    {
        accepted = accept;
        // The state is logged as its number: 0 for entering, 1 for leaving, 2 for moving over. The
        // coordinates are those of the target.
        log.push_back("over " + std::to_string(int(state)) + " " + source->ClassName() + " " + std::to_string(x) +
                      "," + std::to_string(y));
    }
    void onDragDrop(TObject*, TObject* source, int x, int y)
    {
        log.push_back(std::string("drop ") + source->ClassName() + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void onEndDrag(TObject*, TObject* target, int, int)
    {
        // The target is null when nothing accepted the drop.
        log.push_back(std::string("end ") + (target ? target->ClassName() : "none"));
    }
};

// Queues the whole gesture before any of it is handled, because the press starts a loop of its own
// that takes the remaining events from the queue. Feeding them afterwards would leave that loop
// without input.
void dragFromTo(const TPoint& from, const TPoint& to)
{
    feed(plat::InputEvent::Type::Move, from.x, from.y);
    feed(plat::InputEvent::Type::ButtonDown, from.x, from.y);
    // A stop halfway makes the drag begin before the target is reached. In the test below the
    // point is 60,40 on the form, between source and target, so it logs nothing.
    feed(plat::InputEvent::Type::Move, (from.x + to.x) / 2, (from.y + to.y) / 2);
    feed(plat::InputEvent::Type::Move, to.x, to.y);
    feed(plat::InputEvent::Type::ButtonUp, to.x, to.y);
    // The drag loop runs on the queued input: an empty answer takes no default.
    plat::ScopedModalScript script(std::vector<plat::ModalAnswer>(1));
    Application->ProcessMessages();
}

TEST_F(VclControl, AutomaticDragDropsOnAWindowlessTargetThatAccepts)
{
    auto* source = new LoggingControl(form);
    source->SetParent(form);
    source->SetBounds(0, 0, 40, 40);
    // With this mode the press itself starts the drag, with no call to begin it.
    source->SetDragMode(dmAutomatic);
    auto* target = new Shape(form);
    target->SetParent(form);
    target->SetBounds(100, 50, 60, 60);
    DragLog log;
    target->OnDragOver = TDragOverEvent(&log, &DragLog::onDragOver);
    target->OnDragDrop = TDragDropEvent(&log, &DragLog::onDragDrop);
    source->OnEndDrag = TEndDragEvent(&log, &DragLog::onEndDrag);
    form->Show();
    Application->ProcessMessages();

    // Target coordinates are form coordinates less its origin: 110 - 100 = 10 and 70 - 50 = 20.
    dragFromTo(form->ClientToScreen(TPoint(10, 10)), form->ClientToScreen(TPoint(110, 70)));
    // Entered on the move, moved over at the release, then dropped.
    EXPECT_EQ(log.log, (std::vector<std::string>{"over 0 LoggingControl 10,20", "over 2 LoggingControl 10,20",
                                                 "drop LoggingControl 10,20", "end Shape"}));
    EXPECT_FALSE(source->Dragging());

    // A refusing target gets no drop; the drag ends without one.
    log.log.clear();
    log.accept = false;
    // Now 120 - 100 = 20 and 60 - 50 = 10. The refusal turns the drop into a leave, state 1, and
    // the source is told of no target.
    dragFromTo(form->ClientToScreen(TPoint(10, 10)), form->ClientToScreen(TPoint(120, 60)));
    EXPECT_EQ(log.log, (std::vector<std::string>{"over 0 LoggingControl 20,10", "over 2 LoggingControl 20,10",
                                                 "over 1 LoggingControl 20,10", "end none"}));
}

}  // namespace

namespace {

// In the parent's coordinates, with right and bottom exclusive.
TRect boundsOf(const TControl* c)
{
    return TRect(c->GetLeft(), c->GetTop(), c->GetLeft() + c->GetWidth(), c->GetTop() + c->GetHeight());
}

}  // namespace

// The edges take their strips in the order top, bottom, left, right, the
// client control the rest; the layout follows the form's size, a hidden
// control, a taller strip and a strip moved above another. Windowed and
// windowless children alike, with and without windows.
TEST_F(VclControl, AlignedChildrenShareTheClientArea)
{
    // The layout has to come out the same whether or not windows exist, so every step runs in both
    // settings.
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "not shown");
        // The steps below leave the form at 300 x 200, so the second round has to set the first
        // size again.
        form->SetBounds(100, 100, 200, 150);
        // All children start at 0,0. Two strips of one edge with equal positions keep the order in
        // which they were made, so top1 ends up above top2.
        auto make = [&](TControl* c, TAlign align, int width, int height) {
            c->SetParent(form);
            c->SetBounds(0, 0, width, height);
            c->SetAlign(align);
            return c;
        };
        TControl* top1 = make(new LoggingControl(form), alTop, 10, 20);
        TControl* top2 = make(new Shape(form), alTop, 10, 10);
        TControl* bottom = make(new LoggingControl(form), alBottom, 10, 15);
        TControl* left = make(new Shape(form), alLeft, 30, 10);
        TControl* right = make(new LoggingControl(form), alRight, 25, 10);
        TControl* client = make(new LoggingControl(form), alClient, 10, 10);
        if (shown)
            form->Show();
        struct Want {
            TRect top1, top2, bottom, left, right, client;
        };
        auto expect = [&](const Want& w, const char* step) {
            SCOPED_TRACE(step);
            // A hidden control takes no part in the layout, so its bounds are not compared and the
            // step passes an empty rectangle for it.
            if (top1->GetVisible()) {
                EXPECT_EQ(boundsOf(top1), w.top1);
            }
            EXPECT_EQ(boundsOf(top2), w.top2);
            EXPECT_EQ(boundsOf(bottom), w.bottom);
            EXPECT_EQ(boundsOf(left), w.left);
            EXPECT_EQ(boundsOf(right), w.right);
            EXPECT_EQ(boundsOf(client), w.client);
        };
        // The tops take 20 and 10 of the height and the bottom 15, which leaves 30 to 135 for the
        // sides. Those take 30 and 25 of the width, so the client control gets 30 to 175.
        expect({TRect(0, 0, 200, 20), TRect(0, 20, 200, 30), TRect(0, 135, 200, 150), TRect(0, 30, 30, 135),
                TRect(175, 30, 200, 135), TRect(30, 30, 175, 135)},
               "laid out");
        form->SetBounds(100, 100, 300, 200);
        expect({TRect(0, 0, 300, 20), TRect(0, 20, 300, 30), TRect(0, 185, 300, 200), TRect(0, 30, 30, 185),
                TRect(275, 30, 300, 185), TRect(30, 30, 275, 185)},
               "form sized");
        top1->SetVisible(false);
        expect({TRect(), TRect(0, 0, 300, 10), TRect(0, 185, 300, 200), TRect(0, 10, 30, 185),
                TRect(275, 10, 300, 185), TRect(30, 10, 275, 185)},
               "first strip hidden");
        top1->SetVisible(true);
        bottom->SetHeight(40);
        expect({TRect(0, 0, 300, 20), TRect(0, 20, 300, 30), TRect(0, 160, 300, 200), TRect(0, 30, 30, 160),
                TRect(275, 30, 300, 160), TRect(30, 30, 275, 160)},
               "bottom strip taller");
        // Strips of one edge are ordered by their position: -1 lies above the 0 of top1, so the
        // two change places. The layout then puts the strip at 0, not at -1.
        top2->SetTop(-1);
        expect({TRect(0, 10, 300, 30), TRect(0, 0, 300, 10), TRect(0, 160, 300, 200), TRect(0, 30, 30, 160),
                TRect(275, 30, 300, 160), TRect(30, 30, 275, 160)},
               "second strip moved above the first");
        // Removed so that they take no strips in the next round.
        for (TControl* c : {top1, top2, bottom, left, right, client})
            delete c;
        form->Hide();
    }
}

// A framed form's client area is known once its window exists: the aligned
// children are laid out in it then, not in the whole window.
TEST_F(VclControl, AlignedChildrenFitTheFramedFormsClientArea)
{
    // A form of its own, because the one of the fixture has no frame.
    TForm* framed = new TForm(nullptr);
    framed->SetBounds(50, 50, 240, 180);
    auto* bar = new LoggingControl(framed);
    bar->SetParent(framed);
    bar->SetHeight(20);
    bar->SetAlign(alBottom);
    auto* client = new Shape(framed);
    client->SetParent(framed);
    client->SetAlign(alClient);
    framed->Show();
    RECT c{};
    GetClientRect(framed->GetHandle(), &c);
    // Without a frame the test would prove nothing, since window and client area would be the
    // same.
    ASSERT_LT(c.bottom, 180);  // the frame took its part
    EXPECT_EQ(boundsOf(bar), TRect(0, c.bottom - 20, c.right, c.bottom));
    EXPECT_EQ(boundsOf(client), TRect(0, 0, c.right, c.bottom - 20));
    delete framed;
}

// Children that are not aligned keep their distance to the anchored sides
// when the form is sized: both sides stretch, the far side moves, neither
// keeps the place relative to the middle.
TEST_F(VclControl, AnchorsFollowTheClientArea)
{
    // The form grows by 100 in width and 50 in height. An anchored far side moves by that much:
    // right 110 becomes 210, bottom 140 becomes 190. With no anchors the control moves by half the
    // growth, so 40,40 becomes 90,65 and its size stays.
    struct Case {
        TAnchors anchors;
        TRect before, after;  // in a 200 x 150 form, then 300 x 200
    } cases[] = {
        {TAnchors() << akLeft << akTop, TRect(10, 10, 60, 30), TRect(10, 10, 60, 30)},
        {TAnchors() << akRight << akBottom, TRect(100, 100, 120, 110), TRect(200, 150, 220, 160)},
        {TAnchors() << akLeft << akRight << akTop, TRect(10, 50, 110, 60), TRect(10, 50, 210, 60)},
        {TAnchors() << akTop << akBottom << akLeft, TRect(10, 50, 20, 140), TRect(10, 50, 20, 190)},
        {TAnchors(), TRect(40, 40, 60, 60), TRect(90, 65, 110, 85)},
    };
    std::vector<TControl*> controls;
    for (const Case& c : cases) {
        auto* control = new Shape(form);
        control->SetParent(form);
        control->SetAnchors(c.anchors);
        control->SetBounds(c.before.Left, c.before.Top, c.before.Width(), c.before.Height());
        controls.push_back(control);
    }
    // One size change moves all the controls at once, each by its own anchors.
    form->SetBounds(100, 100, 300, 200);
    for (std::size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ(boundsOf(controls[i]), cases[i].after) << "case " << i;
    // An aligned child is laid out, whatever its anchors say.
    controls[1]->SetAlign(alClient);
    // This is the control anchored right and bottom. Alignment overrides that, and it fills the
    // whole client area.
    EXPECT_EQ(boundsOf(controls[1]), TRect(0, 0, 300, 200));
}
