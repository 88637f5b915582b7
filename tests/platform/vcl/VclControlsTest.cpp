/*
 * Checks the standard controls by acting on them as code and as a user would, then comparing
 * properties, event counts and pixels. The fixture builds each control on a borderless form that
 * owns it. Clicks and Alt keys go through the platform's input queue, other keys through its modal
 * action helper, and each helper then processes the messages so that effects are in place when it
 * returns. Small sinks count or log events, and several tests reset them between steps because
 * code changes can fire events too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "PlatHotKey.h"
#include "PlatInput.h"
#include "PlatModal.h"
#include "VclApplication.h"
#include "VclButtons.h"
#include "VclComCtrls.h"
#include "VclExtCtrls.h"
#include "VclGrids.h"
#include "VclScrollBox.h"

namespace {

// One clock for mouse and Alt key events, raised with each of them and not reset between tests.
uint32_t g_time = 50000;

void feed(plat::InputEvent::Type type, const TPoint& p)
{
    plat::InputEvent e;
    e.type = type;
    e.x = p.x;
    e.y = p.y;
    e.time = (g_time += 700);  // apart enough that two presses are no double click
    plat::postInput(e);
}

// A press and release at a client point of control, through the input path.
void clickOn(TControl* control, int x, int y)
{
    const TPoint p = control->ClientToScreen(TPoint(x, y));
    feed(plat::InputEvent::Type::Move, p);
    feed(plat::InputEvent::Type::ButtonDown, p);
    feed(plat::InputEvent::Type::ButtonUp, p);
    Application->ProcessMessages();
}

// Acts on whichever control has the focus, so the test has to have set that before. The helper is
// used here without a modal loop running.
void key(UINT vk, UINT modifiers = 0)
{
    plat::performModalAction(plat::ModalLoop(), plat::ModalAction::key(vk, modifiers));
    Application->ProcessMessages();
}

// Alt and a letter as the keyboard gives them: the key typing its letter.
void altKey(UINT letter)
{
    auto keyEvent = [](plat::InputEvent::Type type, UINT vk, uint32_t cp) {
        plat::InputEvent e;
        e.type = type;
        e.vk = vk;
        e.codePoint = cp;
        e.time = (g_time += 10);
        plat::postInput(e);
    };
    keyEvent(plat::InputEvent::Type::KeyDown, VK_MENU, 0);
    // The letter's press alone carries a character, in lower case: 'N' gives 'n'. Without it no
    // access key could be matched. Alt is pressed before the letter and released after it.
    keyEvent(plat::InputEvent::Type::KeyDown, letter, letter - 'A' + 'a');
    keyEvent(plat::InputEvent::Type::KeyUp, letter, 0);
    keyEvent(plat::InputEvent::Type::KeyUp, VK_MENU, 0);
    Application->ProcessMessages();
}

// A counter has to live as long as events can fire, since event() binds its address.
struct Counter : TObject {
    int count = 0;
    void onNotify(TObject*) { ++count; }
    TNotifyEvent event() { return TNotifyEvent(this, &Counter::onNotify); }
};

struct Fixture : ::testing::Test {
    TForm* form = nullptr;
    void SetUp() override
    {
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetColor(clBtnFace);
        form->SetBounds(60, 60, 400, 300);
    }
    void TearDown() override
    {
        delete form;
        Application->ProcessMessages();
    }
    // Processes the messages as well, so windows are painted and the focus is set before a test
    // reads pixels or types.
    void show()
    {
        form->Show();
        Application->ProcessMessages();
    }
    // The form owns the control whichever parent is given, so deleting the form frees it. The
    // parent decides where it is shown and what x and y are measured from.
    template <class T>
    T* make(int x, int y, int w, int h, TWinControl* parent = nullptr)
    {
        auto* c = new T(form);
        c->SetParent(parent ? parent : form);
        c->SetBounds(x, y, w, h);
        return c;
    }
};

using VclControls = Fixture;

TEST_F(VclControls, TrackBarFiresOnChangeForPositionSetByCodeAndClamps)
{
    auto* bar = make<TTrackBar>(10, 10, 200, 40);
    Counter changes;
    bar->OnChange = changes.event();
    // The rows run on one bar, each starting from the position the last one left. With the range 0
    // to 10, 20 is cut to 10 and fires once. Setting 10 after that changes nothing and fires
    // nothing.
    const struct {
        int set;
        int position;
        int fired;
    } cases[] = {{3, 3, 1}, {3, 3, 0}, {20, 10, 1}, {10, 10, 0}, {-5, 0, 1}, {7, 7, 1}};
    for (const auto& c : cases) {
        changes.count = 0;
        bar->SetPosition(c.set);
        EXPECT_EQ(bar->GetPosition(), c.position) << c.set;
        EXPECT_EQ(changes.count, c.fired) << c.set;
    }
    // A narrowed range moves the position into it, and tells so.
    changes.count = 0;
    bar->SetMax(4);
    EXPECT_EQ(bar->GetPosition(), 4);
    EXPECT_EQ(changes.count, 1);
    // A minimum above the maximum pushes the maximum up, from 4 to 6, and the position has to
    // follow. That is the second change.
    bar->SetMin(6);
    EXPECT_EQ(bar->GetMax(), 6);
    EXPECT_EQ(bar->GetPosition(), 6);
    EXPECT_EQ(changes.count, 2);
}

TEST_F(VclControls, TrackBarThumbDraggedAndKeysStayInRange)
{
    auto* bar = make<TTrackBar>(10, 10, 200, 40);
    bar->SetPosition(5);
    show();
    const TRect t = bar->GetThumbRect();
    const TPoint from = bar->ClientToScreen(TPoint((t.Left + t.Right) / 2, (t.Top + t.Bottom) / 2));
    feed(plat::InputEvent::Type::Move, from);
    feed(plat::InputEvent::Type::ButtonDown, from);
    // The press is handled before the move is queued, so the drag has begun at the middle of the
    // thumb.
    Application->ProcessMessages();
    // Far outside the bar, yet the move still has to reach it while the button is held. The
    // position stops at the minimum.
    feed(plat::InputEvent::Type::Move, TPoint(from.x - 1000, from.y));
    Application->ProcessMessages();
    EXPECT_EQ(bar->GetPosition(), 0);
    feed(plat::InputEvent::Type::Move, TPoint(from.x + 500, from.y));
    feed(plat::InputEvent::Type::ButtonUp, TPoint(from.x + 500, from.y));
    Application->ProcessMessages();
    EXPECT_EQ(bar->GetPosition(), 10);
    EXPECT_TRUE(bar->Focused());
    // Already at the maximum, so the key changes nothing. Left then gives 9, and Page Up takes two
    // more off for 7.
    key(VK_RIGHT);
    EXPECT_EQ(bar->GetPosition(), 10);
    key(VK_LEFT);
    key(VK_PRIOR);
    EXPECT_EQ(bar->GetPosition(), 7);
    key(VK_HOME);
    EXPECT_EQ(bar->GetPosition(), 0);
}

struct StateLog : TObject {
    std::vector<TCheckBoxState> states;
    // Has to be set before the first click. The handler reads the state from the box, so the log
    // shows that the new state is in place when the event fires.
    TCheckBox* box = nullptr;
    void onClick(TObject*) { states.push_back(box->GetState()); }
};

TEST_F(VclControls, CheckBoxClicksWhenItsStateChangesByCodeOrUser)
{
    auto* box = make<TCheckBox>(10, 10, 120, 17);
    box->SetCaption("Box");
    StateLog log;
    log.box = box;
    box->OnClick = TNotifyEvent(&log, &StateLog::onClick);
    show();

    box->SetChecked(true);
    box->SetChecked(true);  // the state it has: no click
    EXPECT_EQ(log.states, (std::vector<TCheckBoxState>{cbChecked}));
    EXPECT_EQ(SendMessageA(box->GetHandle(), BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
    // Set by code although AllowGrayed is still off: that setting limits the clicks, not the
    // property.
    box->SetState(cbGrayed);
    EXPECT_EQ(SendMessageA(box->GetHandle(), BM_GETCHECK, 0, 0), LRESULT(BST_INDETERMINATE));
    box->SetChecked(false);
    EXPECT_EQ(log.states, (std::vector<TCheckBoxState>{cbChecked, cbGrayed, cbUnchecked}));

    // Clicks step the states; grayed only with AllowGrayed.
    log.states.clear();
    clickOn(box, 5, 8);
    clickOn(box, 5, 8);
    // From here the cycle is unchecked, checked, grayed and back to unchecked, so three clicks
    // return to the start.
    box->SetAllowGrayed(true);
    clickOn(box, 5, 8);
    clickOn(box, 5, 8);
    clickOn(box, 5, 8);
    EXPECT_EQ(log.states,
              (std::vector<TCheckBoxState>{cbChecked, cbUnchecked, cbChecked, cbGrayed, cbUnchecked}));
    // The space key of the focused box is a click too.
    EXPECT_TRUE(box->Focused());
    // The last click left the box unchecked, so one more step checks it.
    key(VK_SPACE);
    EXPECT_EQ(box->GetState(), cbChecked);
}

TEST_F(VclControls, CheckBoxBoxSideFollowsAlignment)
{
    auto* right = make<TCheckBox>(10, 10, 100, 17);
    auto* left = make<TCheckBox>(10, 40, 100, 17);
    left->SetAlignment(taLeftJustify);
    right->SetChecked(true);
    left->SetChecked(true);
    show();
    // The mark (window text colour) sits in the 13-pixel box at the left or the right end.
    const COLORREF mark = ColorToRGB(clWindowText);
    for (TCheckBox* box : {right, left}) {
        HDC dc = GetDC(box->GetHandle());
        // Alignment names the side of the text. The control called right has the default setting,
        // with the text on the right and the box therefore at the left end.
        const bool boxLeft = box == right;
        // 6 is the middle of a 13-pixel box at the left. Seen from the right end of the 100-pixel
        // control that is 100 - 7 = 93. The opposite end is tested too, so that a mark on both
        // sides would not pass.
        EXPECT_EQ(GetPixel(dc, boxLeft ? 6 : 100 - 7, 8), mark) << boxLeft;
        EXPECT_NE(GetPixel(dc, boxLeft ? 100 - 7 : 6, 8), mark) << boxLeft;
        ReleaseDC(box->GetHandle(), dc);
    }
}

// Looks at direct children and skips those that are no radio buttons.
int checkedCount(TWinControl* parent)
{
    int n = 0;
    for (int i = 0; i < parent->GetControlCount(); ++i)
        if (auto* r = dynamic_cast<TRadioButton*>(parent->GetControl(i)))
            n += r->GetChecked() ? 1 : 0;
    return n;
}

TEST_F(VclControls, RadioButtonsOfOneParentKeepOneChecked)
{
    auto* group = make<TGroupBox>(10, 10, 150, 100);
    TRadioButton* r[3];
    for (int i = 0; i < 3; ++i) {
        // The form owns these buttons but the group box is their parent, and it is the parent that
        // makes them exclude each other.
        r[i] = make<TRadioButton>(10, 20 + i * 20, 120, 17, group);
        r[i]->SetCaption("R" + IntToStr(i));
    }
    auto* other = make<TRadioButton>(200, 20, 120, 17);
    other->SetChecked(true);
    Counter clicks;
    r[1]->OnClick = clicks.event();
    show();

    r[0]->SetChecked(true);
    EXPECT_EQ(checkedCount(group), 1);
    // Checking r[1] has to clear r[0] without a call from the test, both in the property and in
    // the native button state.
    clickOn(r[1], 5, 8);
    EXPECT_TRUE(r[1]->GetChecked());
    EXPECT_FALSE(r[0]->GetChecked());
    EXPECT_EQ(clicks.count, 1);
    EXPECT_EQ(SendMessageA(r[0]->GetHandle(), BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
    // The arrows move the check round the group.
    key(VK_DOWN);
    EXPECT_TRUE(r[2]->GetChecked());
    // Past the last button the check goes round to the first, and the up key below takes it back
    // to the last. The focus moves along with it.
    key(VK_DOWN);
    EXPECT_TRUE(r[0]->GetChecked());
    EXPECT_TRUE(r[0]->Focused());
    key(VK_UP);
    EXPECT_TRUE(r[2]->GetChecked());
    EXPECT_EQ(checkedCount(group), 1);
    // Another parent's button is not touched.
    EXPECT_TRUE(other->GetChecked());
}

TEST_F(VclControls, RadioGroupItemIndexFollowsItsButtons)
{
    auto* group = make<TRadioGroup>(10, 10, 200, 100);
    group->GetItems()->Add("A");
    group->GetItems()->Add("B");
    group->GetItems()->Add("C");
    // The group makes a button for each string added, with no further call.
    ASSERT_EQ(group->GetButtonCount(), 3);
    Counter clicks;
    group->OnClick = clicks.event();
    group->SetItemIndex(2);
    show();
    EXPECT_EQ(group->GetItemIndex(), 2);
    EXPECT_TRUE(group->GetButton(2)->GetChecked());

    // The group passes the focus on to its checked button, so that the arrow keys start from
    // there.
    group->SetFocus();
    Application->ProcessMessages();
    EXPECT_TRUE(group->GetButton(2)->Focused());
    // The index was set with the handler attached, so the count is cleared before user input is
    // measured. The arrow from 2 round to 0 and the click on 1 then make two.
    clicks.count = 0;
    key(VK_DOWN);
    EXPECT_EQ(group->GetItemIndex(), 0);
    EXPECT_EQ(checkedCount(group), 1);
    clickOn(group->GetButton(1), 5, 5);
    EXPECT_EQ(group->GetItemIndex(), 1);
    EXPECT_EQ(clicks.count, 2);
    // An index past the end is taken as no selection: it becomes -1 and all buttons are cleared.
    group->SetItemIndex(7);
    EXPECT_EQ(group->GetItemIndex(), -1);
    EXPECT_EQ(checkedCount(group), 0);
    // Two columns: the fourth item starts the second one.
    group->GetItems()->Add("D");
    group->SetColumns(2);
    // Four items in two columns make two rows, filled downwards, so button 2 tops the second
    // column. The columns are (200 - 16) / 2 = 92 pixels wide.
    EXPECT_EQ(group->GetButton(2)->GetLeft(), group->GetButton(0)->GetLeft() + (200 - 16) / 2);
    EXPECT_EQ(group->GetButton(2)->GetTop(), group->GetButton(0)->GetTop());
}

TEST_F(VclControls, SpeedButtonGroupsKeepAtMostOneDown)
{
    struct Case {
        bool allowAllUp;
        // Clicked in this order, starting with all three buttons up.
        std::vector<int> clicks;  // button indices
        std::vector<bool> down;
    };
    const Case cases[] = {
        {false, {0}, {true, false, false}},
        {false, {0, 0}, {true, false, false}},  // the down one stays down
        {false, {0, 1}, {false, true, false}},
        {true, {0, 0}, {false, false, false}},
        {true, {2, 1, 1}, {false, false, false}},
    };
    for (const Case& c : cases) {
        TSpeedButton* b[3];
        for (int i = 0; i < 3; ++i) {
            b[i] = make<TSpeedButton>(10 + i * 30, 10, 25, 25);
            b[i]->SetGroupIndex(1);
        }
        auto* plain = make<TSpeedButton>(200, 10, 25, 25);
        // Set on the first button, yet in the last case it is button 1 that a second click
        // releases: the setting holds for the whole group.
        b[0]->SetAllowAllUp(c.allowAllUp);
        Counter clicks;
        b[0]->OnClick = clicks.event();
        show();
        for (int i : c.clicks)
            clickOn(b[i], 12, 12);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(b[i]->GetDown(), c.down[std::size_t(i)]) << c.allowAllUp << " button " << i;
        // Each click on the first button fires, also one that leaves it down. The clicks {0, 0}
        // give 2 in either mode.
        EXPECT_EQ(clicks.count, int(std::count(c.clicks.begin(), c.clicks.end(), 0)));
        // Without a group a button never stays down.
        plain->SetDown(true);
        EXPECT_FALSE(plain->GetDown());
        // Removed so that the next case's buttons at the same places get the clicks.
        for (TSpeedButton* x : b)
            delete x;
        delete plain;
    }
}

TEST_F(VclControls, LabelAccessKeyFocusesItsFocusControl)
{
    auto* label = make<TLabel>(10, 10, 60, 17);
    label->SetCaption("&Name:");
    auto* literal = make<TLabel>(10, 40, 60, 17);
    literal->SetCaption("&&Kein");
    auto* first = make<TButton>(100, 10, 75, 25);
    auto* target = make<TScrollBar>(100, 40, 120, 17);
    // A label cannot take the focus itself, so its access key needs a control to pass it to.
    label->SetFocusControl(target);
    literal->SetFocusControl(first);
    form->SetActiveControl(first);
    show();
    ASSERT_TRUE(first->Focused());

    altKey('K');  // "&&" is a literal ampersand, no access key
    EXPECT_TRUE(first->Focused());
    // The '&' before the N in the caption makes this letter the access key.
    altKey('N');
    EXPECT_TRUE(target->Focused());
    // The label sized itself to its text, without the '&'.
    EXPECT_GT(label->GetWidth(), 0);
    // Made 60 wide, the label shrank to fit its text.
    EXPECT_LT(label->GetWidth(), 60);
    EXPECT_FALSE(label->GetTransparent());
}

TEST_F(VclControls, ButtonsSetTheFormsModalResultAndAnswerEnterAndEscape)
{
    auto* ok = make<TButton>(10, 10, 75, 25);
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    auto* cancel = make<TBitBtn>(100, 10, 75, 25);
    // The kind brings the caption, the cancel result and the answer to Escape with it, none of
    // which the test sets.
    cancel->SetKind(bkCancel);
    auto* grid = make<TTrackBar>(10, 50, 100, 40);
    Counter okClicks;
    ok->OnClick = okClicks.event();
    // The focus is on a control that is no button, so Enter and Escape have to find their buttons
    // by way of the form.
    form->SetActiveControl(grid);
    show();
    EXPECT_EQ(GetWindowLongA(ok->GetHandle(), GWL_STYLE) & LONG(BS_TYPEMASK), LONG(BS_DEFPUSHBUTTON));
    EXPECT_EQ(cancel->GetCaption(), AnsiString("Abbrechen"));
    key(VK_RETURN);
    EXPECT_EQ(okClicks.count, 1);
    // The click writes the button's result into the form. Here the form is not modal, so it stays
    // open and the next key can replace the value.
    EXPECT_EQ(form->GetModalResult(), mrOk);
    key(VK_ESCAPE);
    EXPECT_EQ(form->GetModalResult(), mrCancel);
    clickOn(ok, 30, 12);
    EXPECT_EQ(okClicks.count, 2);
    // A disabled button takes no click.
    ok->SetEnabled(false);
    clickOn(ok, 30, 12);
    EXPECT_EQ(okClicks.count, 2);
}

TEST_F(VclControls, StringGridEditsACellAndCommitsOnEnter)
{
    auto* grid = make<TStringGrid>(10, 10, 300, 150);
    grid->SetOptions(grid->GetOptions() << goEditing);
    // Column comes first, then row. Cell 1,1 is the first that is not fixed, and the cursor starts
    // there.
    grid->SetCell(1, 1, "alt");
    form->SetActiveControl(grid);
    show();
    ASSERT_TRUE(grid->Focused());
    key(VK_RIGHT);
    EXPECT_EQ(grid->GetCol(), 2);
    // Typing opens the editor on the current cell, Enter stores its text.
    key('4');
    key('2');
    ASSERT_TRUE(grid->GetEditorMode());
    // While the editor is open the text is held in it. The cell stays empty until Enter.
    EXPECT_EQ(grid->GetCell(2, 1), AnsiString(""));
    key(VK_RETURN);
    EXPECT_FALSE(grid->GetEditorMode());
    EXPECT_EQ(grid->GetCell(2, 1), AnsiString("42"));
    EXPECT_TRUE(grid->Focused());
    // F2 edits the text that is there; Backspace takes one character back.
    key(VK_LEFT);
    key(VK_F2);
    key(VK_BACK);
    // Backspace turns "alt" into "al". The key without Shift types a small t, so the cell holds
    // "alt" again.
    key('T');
    key(VK_RETURN);
    EXPECT_EQ(grid->GetCell(1, 1), AnsiString("alt"));
    // Escape leaves the cell as it was.
    key(VK_F2);
    key('X');
    key(VK_ESCAPE);
    EXPECT_FALSE(grid->GetEditorMode());
    EXPECT_EQ(grid->GetCell(1, 1), AnsiString("alt"));
}

struct CellRefusal : TObject {
    // No column has the number -1, so by default nothing is refused.
    int refuseCol = -1;
    std::vector<std::pair<int, int>> asked;
    void onSelect(TObject*, int col, int row, bool& can)
    {
        asked.emplace_back(col, row);
        can = col != refuseCol;
    }
};

TEST_F(VclControls, StringGridAsksBeforeMovingAndKeepsFixedCellsOut)
{
    auto* grid = make<TStringGrid>(10, 10, 300, 150);
    CellRefusal refusal;
    refusal.refuseCol = 3;
    grid->OnSelectCell = TSelectCellEvent(&refusal, &CellRefusal::onSelect);
    grid->SetCol(2);
    grid->SetCol(3);
    EXPECT_EQ(grid->GetCol(), 2);
    // Fixed and out-of-range cells are turned down before the handler is asked. That is why the
    // log holds two questions, for columns 2 and 3, out of four attempts.
    grid->SetCol(0);  // fixed
    grid->SetRow(99);
    EXPECT_EQ(grid->GetCol(), 2);
    EXPECT_EQ(grid->GetRow(), 1);
    EXPECT_EQ(refusal.asked, (std::vector<std::pair<int, int>>{{2, 1}, {3, 1}}));
    // A click on a cell selects it.
    show();
    // Column 4 starts at 4 * 65 = 260 in a grid 300 wide, so it is cut off but its left part can
    // be clicked. Selecting it scrolls it into full view.
    const TRect r = grid->CellRect(4, 3);
    clickOn(grid, r.Left + 5, r.Top + 5);
    EXPECT_EQ(grid->GetCol(), 4);
    EXPECT_EQ(grid->GetRow(), 3);
    // The fifth column did not fit: the scrolled columns start at the third.
    EXPECT_EQ(grid->GetLeftCol(), 2);
    // Column 1 is scrolled out of sight, and such a cell has an empty rectangle.
    EXPECT_EQ(grid->CellRect(1, 0), TRect());
    // Sizes: the cell rectangles follow ColWidths and the grid line.
    grid->SetColWidth(0, 30);
    // Column 0 takes 30 pixels and a grid line of one. Column 2 follows directly, because it is
    // the first scrolled column in view.
    EXPECT_EQ(grid->CellRect(2, 0), TRect(31, 0, 31 + 64, 24));
    // Two columns of 64 + 1 lie between the fixed column and this one, and three rows of 24 + 1
    // above it.
    EXPECT_EQ(grid->CellRect(4, 3), TRect(31 + 2 * 65, 3 * 25, 31 + 2 * 65 + 64, 3 * 25 + 24));
}

TEST_F(VclControls, StringGridWithoutFixedCellsStartsAtTheFirstCell)
{
    auto* grid = make<TStringGrid>(10, 10, 300, 150);
    grid->SetRowCount(12);
    grid->SetRow(9);
    ASSERT_GT(grid->GetTopRow(), 1);
    CellRefusal refusal;
    grid->OnSelectCell = TSelectCellEvent(&refusal, &CellRefusal::onSelect);
    // Removing the fixed cells makes row and column 0 reachable. Cursor and scroll position go
    // back there without the handler being asked.
    grid->SetFixedRows(0);
    grid->SetFixedCols(0);
    EXPECT_EQ(grid->GetTopRow(), 0);
    EXPECT_EQ(grid->GetLeftCol(), 0);
    EXPECT_EQ(grid->GetRow(), 0);
    EXPECT_EQ(grid->GetCol(), 0);
    EXPECT_TRUE(refusal.asked.empty());
    // The first row is in sight at the top; a row below the grid scrolls in
    // as the last one shown, and one above as the first.
    EXPECT_EQ(grid->CellRect(0, 0), TRect(0, 0, 64, 24));
    grid->SetRow(8);
    // Six rows of 25 fill the height of 150. As the last one shown, row 8 starts at 5 * 25 = 125,
    // which puts row 3 at the top. Row 2 then lies just above the view.
    EXPECT_EQ(grid->CellRect(0, 8).Bottom, 5 * 25 + 24);
    grid->SetRow(2);
    EXPECT_EQ(grid->GetTopRow(), 2);
}

// The cells drawn in each state, over however many paints.
struct DrawLog : TObject {
    std::set<std::pair<int, int>> fixed, selected, focused;
    // The states are tested one by one, since a cell can be selected and focused at once and then
    // belongs in both sets.
    void onDraw(TObject*, int col, int row, TRect, TGridDrawState state)
    {
        if (state.Contains(gdFixed))
            fixed.emplace(col, row);
        if (state.Contains(gdSelected))
            selected.emplace(col, row);
        if (state.Contains(gdFocused))
            focused.emplace(col, row);
    }
};

TEST_F(VclControls, StringGridDrawsCellsWithTheirStatesAndRowSelectTakesNoEditor)
{
    auto* grid = make<TStringGrid>(10, 10, 400, 200);
    grid->SetColCount(3);
    grid->SetRowCount(3);
    DrawLog log;
    grid->OnDrawCell = TDrawCellEvent(&log, &DrawLog::onDraw);
    grid->SetOptions(grid->GetOptions() << goEditing << goRowSelect);
    form->SetActiveControl(grid);
    grid->SetRow(2);
    show();
    using Cells = std::set<std::pair<int, int>>;
    // Fixed are the whole top row and the whole left column, five cells with the corner counted
    // once. Row select marks the rest of row 2, while the focus stays with the single current
    // cell.
    EXPECT_EQ(log.fixed, (Cells{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}}));
    EXPECT_EQ(log.selected, (Cells{{1, 2}, {2, 2}}));
    EXPECT_EQ(log.focused, (Cells{{1, 2}}));
    // Row select rules out the editor, although goEditing is set as well.
    key(VK_F2);
    EXPECT_FALSE(grid->GetEditorMode());
}

struct PageGate : TObject {
    bool allow = true;
    int asked = 0, changed = 0;
    void onChanging(TObject*, bool& a)
    {
        // Counts each question, refused or not, so that asked and changed can differ.
        ++asked;
        a = allow;
    }
    void onChange(TObject*) { ++changed; }
};

TEST_F(VclControls, PageControlKeepsThePageWhenOnChangingRefuses)
{
    auto* pages = make<TPageControl>(10, 10, 300, 200);
    TTabSheet* sheet[3];
    for (int i = 0; i < 3; ++i) {
        sheet[i] = new TTabSheet(form);
        sheet[i]->SetCaption("Seite " + IntToStr(i));
        sheet[i]->SetPageControl(pages);
    }
    PageGate gate;
    pages->OnChanging = TTabChangingEvent(&gate, &PageGate::onChanging);
    pages->OnChange = TNotifyEvent(&gate, &PageGate::onChange);
    show();
    // The first sheet added became the active one without a call.
    EXPECT_EQ(pages->GetActivePage(), sheet[0]);
    EXPECT_TRUE(sheet[0]->GetVisible());
    EXPECT_FALSE(sheet[1]->GetVisible());

    // Measured once and used for both clicks, as the refused one leaves the tabs where they are.
    const TRect tab = pages->TabRect(1);
    gate.allow = false;
    clickOn(pages, tab.Left + 3, tab.Top + 3);
    EXPECT_EQ(gate.asked, 1);
    EXPECT_EQ(gate.changed, 0);
    EXPECT_EQ(pages->GetActivePageIndex(), 0);
    gate.allow = true;
    clickOn(pages, tab.Left + 3, tab.Top + 3);
    EXPECT_EQ(gate.changed, 1);
    EXPECT_EQ(pages->GetActivePage(), sheet[1]);
    EXPECT_TRUE(sheet[1]->GetVisible());
    EXPECT_FALSE(sheet[0]->GetVisible());
    // By code: no question, no change event.
    pages->SetActivePageIndex(2);
    EXPECT_EQ(gate.asked, 2);
    EXPECT_EQ(gate.changed, 1);
    // A hidden tab takes no room, and the page that loses it gives the place on.
    sheet[1]->SetTabVisible(false);
    // The hidden tab keeps its index with a width of 0, so tab 2 moves up against tab 0.
    EXPECT_EQ(pages->TabRect(1).Width(), 0);
    EXPECT_EQ(pages->TabRect(2).Left, pages->TabRect(0).Right);
    // This was the active page. Sheet 0 is the one left with a visible tab, so it takes over.
    sheet[2]->SetTabVisible(false);
    EXPECT_EQ(pages->GetActivePage(), sheet[0]);
    delete sheet[0];
    EXPECT_EQ(pages->GetPageCount(), 2);
    // The two sheets left have hidden tabs and still count as pages, but none of them can become
    // active.
    EXPECT_EQ(pages->GetActivePage(), nullptr);
}

TEST_F(VclControls, ImageStretchesItsBitmapByTheColourOnColourRule)
{
    // 3 x 2 source pixels, each its own colour, stretched to 7 x 5.
    const uint32_t src[2][3] = {{0x102030, 0x405060, 0x708090}, {0xA0B0C0, 0xD0E0F0, 0x0F1F2F}};
    TBitmap bmp;
    bmp.SetPixelFormat(pf32bit);
    bmp.SetSize(3, 2);
    for (int y = 0; y < 2; ++y) {
        auto* row = static_cast<uint32_t*>(bmp.GetScanLine(y));
        for (int x = 0; x < 3; ++x)
            row[x] = src[y][x];  // 0xRRGGBB in BGRA byte order
    }
    auto* image = make<TImage>(20, 30, 7, 5);
    image->GetPicture()->SetGraphic(&bmp);
    image->SetStretch(true);
    auto* plain = make<TImage>(100, 30, 7, 5);
    plain->GetPicture()->SetGraphic(&bmp);
    plain->SetCenter(true);
    show();
    HDC dc = GetDC(form->GetHandle());
    // GetPixel returns red in the lowest byte, while the source values hold it in the third, so
    // they have to be rearranged before comparing.
    auto rgb = [](uint32_t v) { return RGB(BYTE(v >> 16), BYTE(v >> 8), BYTE(v)); };
    for (int dy = 0; dy < 5; ++dy)
        for (int dx = 0; dx < 7; ++dx) {
            // The source pixel of a destination pixel: its centre scaled down.
            const int sx = ((2 * dx + 1) * 3) / (2 * 7);
            const int sy = ((2 * dy + 1) * 2) / (2 * 5);
            EXPECT_EQ(GetPixel(dc, 20 + dx, 30 + dy), rgb(src[sy][sx])) << dx << "," << dy;
        }
    // Centred at its own size: (7 - 3) / 2 and (5 - 2) / 2 in.
    EXPECT_EQ(plain->DestRect(), TRect(2, 1, 5, 3));
    // The picture starts at 100 + 2, 30 + 1. Its last pixel is two to the right and one down from
    // there, so 104,32 shows that it is not stretched.
    EXPECT_EQ(GetPixel(dc, 102, 31), rgb(src[0][0]));
    EXPECT_EQ(GetPixel(dc, 104, 32), rgb(src[1][2]));
    ReleaseDC(form->GetHandle(), dc);
    // Proportional keeps the aspect: 3:2 stretched into 7 x 5 is 7 x 4; without
    // Stretch only a larger picture shrinks (14 x 4 into 7 x 5 is 7 x 2).
    image->SetProportional(true);
    // The width is the tighter side: 7 * 2 / 3 is 4 in whole numbers.
    EXPECT_EQ(image->DestRect(), TRect(0, 0, 7, 4));
    plain->SetProportional(true);
    // The 3 x 2 picture already fits, so its place does not change.
    EXPECT_EQ(plain->DestRect(), TRect(2, 1, 5, 3));
    TBitmap wide;
    wide.SetSize(14, 4);
    plain->GetPicture()->SetGraphic(&wide);
    // Halved to 7 x 2 and still centred: (5 - 2) / 2 = 1 from the top.
    EXPECT_EQ(plain->DestRect(), TRect(0, 1, 7, 3));
}

struct UpDownLog : TObject {
    bool allow = true;
    std::vector<int> asked;
    std::vector<TUDBtnType> clicked;
    void onChanging(TObject*, bool& a, short value, TUpDownDirection)
    {
        // The value is the position asked for, not the one still in force.
        asked.push_back(value);
        a = allow;
    }
    void onClick(TObject*, TUDBtnType b) { clicked.push_back(b); }
};

TEST_F(VclControls, UpDownStepsClampsOrWrapsAndShowsItsPosition)
{
    auto* shown = make<TPanel>(10, 10, 60, 22);
    auto* ud = make<TUpDown>(0, 0, 17, 22);
    ud->SetMax(5);
    // 9 is cut to the maximum just set.
    ud->SetPosition(9);
    EXPECT_EQ(ud->GetPosition(), 5);
    // Associating places the control against the panel's right edge, 10 + 60 = 70, takes over its
    // height and writes the position into its caption.
    ud->SetAssociate(shown);
    EXPECT_EQ(shown->GetCaption(), AnsiString("5"));
    EXPECT_EQ(ud->GetLeft(), 70);
    EXPECT_EQ(ud->GetHeight(), 22);
    UpDownLog log;
    // Attached after the setup, so the log starts with the first click below.
    ud->OnChangingEx = TUDChangingEx(&log, &UpDownLog::onChanging);
    ud->OnClick = TUDClickEvent(&log, &UpDownLog::onClick);
    show();

    clickOn(ud, 8, 4);  // top: next, clamped at Max
    EXPECT_EQ(ud->GetPosition(), 5);
    clickOn(ud, 8, 18);
    EXPECT_EQ(ud->GetPosition(), 4);
    EXPECT_EQ(shown->GetCaption(), AnsiString("4"));
    log.allow = false;
    // Refused, so the position stays at 4. The question for 3 and the click event are logged all
    // the same.
    ud->Step(btPrev);
    EXPECT_EQ(ud->GetPosition(), 4);
    log.allow = true;
    ud->SetWrap(true);
    // Set by code, so no question is logged. With wrapping on, a step up from the maximum 5 then
    // gives 0, and a step down from there gives 5 again.
    ud->SetPosition(5);
    ud->Step(btNext);
    EXPECT_EQ(ud->GetPosition(), 0);
    ud->Step(btPrev);
    EXPECT_EQ(ud->GetPosition(), 5);
    EXPECT_EQ(log.asked, (std::vector<int>{5, 4, 3, 0, 5}));
    EXPECT_EQ(log.clicked, (std::vector<TUDBtnType>{btNext, btPrev, btPrev, btNext, btPrev}));
    // The associate going away leaves no dangling pointer.
    delete shown;
    EXPECT_EQ(ud->GetAssociate(), nullptr);
    // Would write the caption of the deleted panel if the link were still held.
    ud->SetPosition(2);
}

struct ScrollLog : TObject {
    std::vector<TScrollCode> codes;
    void onScroll(TObject*, TScrollCode code, int&) { codes.push_back(code); }
};

TEST_F(VclControls, ScrollBarClampsAndReportsTheScrollCodes)
{
    auto* bar = make<TScrollBar>(10, 10, 200, 16);
    bar->SetParams(50, 0, 100);
    bar->SetPageSize(21);
    EXPECT_EQ(bar->GetPosition(), 50);
    bar->SetPosition(95);
    EXPECT_EQ(bar->GetPosition(), 80);  // Max - (PageSize - 1)
    // The maximum 5 lies below the minimum 20 and is raised to it. That leaves 20 as the one
    // possible position.
    bar->SetParams(10, 20, 5);
    EXPECT_EQ(bar->GetMax(), 20);
    EXPECT_EQ(bar->GetPosition(), 20);
    bar->SetParams(50, 0, 100);
    bar->SetLargeChange(10);
    ScrollLog log;
    bar->OnScroll = TScrollEvent(&log, &ScrollLog::onScroll);
    show();

    // Measured at position 50. The order of the cases matters: the first two go to 49 and back to
    // 50, so the thumb is where it was measured when the third clicks just left of it.
    const TRect thumb = bar->GetThumbRect();
    const struct {
        int x;
        std::vector<TScrollCode> codes;
        int position;
    } cases[] = {
        {3, {scLineUp, scEndScroll}, 49},
        {196, {scLineDown, scEndScroll}, 50},
        {thumb.Left - 3, {scPageUp, scEndScroll}, 40},
    };
    for (const auto& c : cases) {
        log.codes.clear();
        clickOn(bar, c.x, 8);
        EXPECT_EQ(log.codes, c.codes) << c.x;
        EXPECT_EQ(bar->GetPosition(), c.position) << c.x;
    }
}

TEST_F(VclControls, ProgressBarClampsAndDrawsInsideItsStaticEdge)
{
    auto* bar = make<TProgressBar>(10, 10, 102, 12);
    bar->SetSmooth(true);
    bar->SetPosition(150);
    EXPECT_EQ(bar->GetPosition(), 100);
    bar->SetPosition(40);
    bar->SetStep(30);
    bar->StepIt();
    bar->StepIt();
    // 40 + 30 + 30 = 100, so the second step ends exactly at the maximum.
    EXPECT_EQ(bar->GetPosition(), 100);
    bar->SetPosition(50);
    show();
    EXPECT_TRUE(DWORD(GetWindowLongA(bar->GetHandle(), GWL_EXSTYLE)) & WS_EX_STATICEDGE);
    HDC dc = GetDC(bar->GetHandle());
    // Inside the one-pixel edge: 100 pixels, half filled.
    EXPECT_EQ(GetPixel(dc, 0, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(GetPixel(dc, 1, 5), ColorToRGB(clHighlight));
    // Of the 102 pixels, one on each side is edge. Half of the remaining 100 fills x from 1 to 50,
    // so 51 is the first one empty.
    EXPECT_EQ(GetPixel(dc, 50, 5), ColorToRGB(clHighlight));
    EXPECT_NE(GetPixel(dc, 51, 5), ColorToRGB(clHighlight));
    ReleaseDC(bar->GetHandle(), dc);
}

TEST_F(VclControls, StatusBarShowsSimpleTextOrPanels)
{
    auto* bar = make<TStatusBar>(0, 0, 400, 19);
    // The bar docks itself to the bottom from the start.
    EXPECT_EQ(bar->GetAlign(), alBottom);
    TStatusPanel* p = bar->GetPanels()->Add();
    p->SetWidth(100);
    p->SetText("Eins");
    bar->GetPanels()->Add()->SetText("Zwei");
    EXPECT_EQ(bar->GetPanels()->GetCount(), 2);
    bar->SetSimplePanel(true);
    bar->SetSimpleText("Einfach");
    EXPECT_EQ(bar->GetSimpleText(), AnsiString("Einfach"));
    show();
    // Panel mode draws the sunken edges of the panels; simple mode none.
    HDC dc = GetDC(bar->GetHandle());
    EXPECT_NE(GetPixel(dc, 0, 2), ColorToRGB(clBtnShadow));
    ReleaseDC(bar->GetHandle(), dc);
    bar->SetSimplePanel(false);
    // Lets the bar repaint in the new mode before its pixels are read.
    Application->ProcessMessages();
    dc = GetDC(bar->GetHandle());
    EXPECT_EQ(GetPixel(dc, 0, 2), ColorToRGB(clBtnShadow));
    // The first panel is 100 wide, so the edge of the second starts here.
    EXPECT_EQ(GetPixel(dc, 100, 2), ColorToRGB(clBtnShadow));
    ReleaseDC(bar->GetHandle(), dc);
}

TEST_F(VclControls, ToolBarLaysOutButtonsAndGroupedChecksKeepOneDown)
{
    auto* bar = make<TToolBar>(0, 0, 300, 29);
    TToolButton* b[4];
    const TToolButtonStyle styles[] = {tbsButton, tbsSeparator, tbsCheck, tbsCheck};
    for (int i = 0; i < 4; ++i) {
        b[i] = new TToolButton(form);
        b[i]->SetStyle(styles[i]);
        // Grouping is asked for on the check buttons alone; the two of them then exclude each
        // other.
        b[i]->SetGrouped(styles[i] == tbsCheck);
        b[i]->SetParent(bar);
    }
    EXPECT_EQ(b[0]->GetLeft(), 0);
    // The bar places the buttons one after another: a button takes 23 pixels and the separator 8,
    // so the lefts are 0, 23, 31 and 54.
    EXPECT_EQ(b[1]->GetLeft(), 23);
    EXPECT_EQ(b[2]->GetLeft(), 31);
    EXPECT_EQ(b[3]->GetLeft(), 54);
    show();
    clickOn(b[2], 5, 5);
    EXPECT_TRUE(b[2]->GetDown());
    clickOn(b[3], 5, 5);
    EXPECT_TRUE(b[3]->GetDown());
    EXPECT_FALSE(b[2]->GetDown());
    clickOn(b[3], 5, 5);  // grouped: stays down
    EXPECT_TRUE(b[3]->GetDown());
    // Outside a group the same click releases the button.
    b[3]->SetGrouped(false);
    clickOn(b[3], 5, 5);
    EXPECT_FALSE(b[3]->GetDown());
}

TEST_F(VclControls, ScrollBoxMovesItsChildrenByThePosition)
{
    auto* box = make<TScrollBox>(10, 10, 200, 100);
    auto* inside = make<TPanel>(20, 150, 50, 30, box);
    // 300 is more than the 100 pixels in view, so the vertical bar shows itself. The horizontal
    // one has no range and stays hidden.
    box->GetVertScrollBar()->SetRange(300);
    EXPECT_TRUE(box->VertBar()->GetVisible());
    EXPECT_FALSE(box->HorzBar()->GetVisible());
    box->GetVertScrollBar()->SetPosition(40);
    // Scrolling moves the child controls themselves: 150 - 40 = 110. A child's Top therefore
    // depends on the scroll position.
    EXPECT_EQ(inside->GetTop(), 110);
    box->GetVertScrollBar()->SetPosition(1000);  // at most Range less the visible part
    // 300 - 100 = 200, which puts the child at 150 - 200 = -50, above the view.
    EXPECT_EQ(box->GetVertScrollBar()->GetPosition(), 200);
    EXPECT_EQ(inside->GetTop(), -50);
    // Scrolls back by just the 50 pixels needed to bring the child's top edge to the edge of the
    // view.
    box->ScrollInView(inside);
    EXPECT_EQ(box->GetVertScrollBar()->GetPosition(), 150);
    EXPECT_EQ(inside->GetTop(), 0);
    // The bar control and the scroll settings are two objects and have to agree.
    EXPECT_EQ(box->VertBar()->GetPosition(), 150);
}

TEST_F(VclControls, FlatControlsDrawFromTheSystemColours)
{
    auto* panel = make<TPanel>(10, 10, 60, 30);
    auto* bevel = make<TBevel>(100, 10, 40, 30);
    bevel->SetStyle(bsRaised);
    auto* shape = make<TShape>(160, 10, 40, 30);
    shape->GetBrush()->SetColor(clYellow);
    shape->GetPen()->SetColor(clRed);
    show();
    // Points are in each control's own coordinates. Corners such as 59,29 of a 60 x 30 control are
    // its last pixel.
    const struct {
        TControl* control;
        int x, y;
        TColor colour;
    } cases[] = {
        {panel, 0, 0, clBtnHighlight},  {panel, 59, 29, clBtnShadow},  // raised panel
        {panel, 30, 15, clBtnFace},                                    // its face
        {bevel, 0, 0, clBtnHighlight},  {bevel, 39, 29, clBtnShadow},  // raised box bevel
        {shape, 0, 0, clRed},           {shape, 20, 15, clYellow},     // shape pen and brush
    };
    for (const auto& c : cases) {
        // Windowless controls are drawn on their parent's window.
        auto* win = dynamic_cast<TWinControl*>(c.control);
        const HWND h = win ? win->GetHandle() : form->GetHandle();
        // On the form's window the control's own place has to be added: the shape's point 20,15 is
        // read at 180,25.
        const int x = win ? c.x : c.x + c.control->GetLeft(), y = win ? c.y : c.y + c.control->GetTop();
        HDC dc = GetDC(h);
        EXPECT_EQ(GetPixel(dc, x, y), ColorToRGB(c.colour)) << c.control->ClassName() << " " << c.x << "," << c.y;
        ReleaseDC(h, dc);
    }
}

}  // namespace
