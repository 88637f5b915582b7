// The one modal loop: dispatch inside it, nesting, WM_QUIT, the disabled
// owner and the scripted and default answers of its hook (suite PlatModal).

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "PlatClock.h"
#include "PlatFocus.h"
#include "PlatHotKey.h"
#include "PlatMessage.h"
#include "PlatMessageBox.h"
#include "PlatModal.h"
#include "PlatDialog.h"
#include "PlatWinTestKit.h"

namespace {

using T = plat::InputEvent::Type;

// Fixture for loops run over plain test windows. Windows made through make are remembered, so
// TearDown can destroy those a test leaves open, also when an assertion ends it early.
class PlatModal : public testing::Test {
protected:
    void SetUp() override { wintest::take(); }
    void TearDown() override
    {
        for (HWND h : m_windows)
            if (IsWindow(h))
                DestroyWindow(h);
        // The handler map outlives a single test while its lambdas refer to locals of the finished
        // body, so it is emptied before the pump delivers anything left over.
        wintest::state().handlers.clear();
        wintest::pump();
    }
    // A style passed in replaces the default WS_VISIBLE instead of adding to it, so a caller
    // wanting further bits and a visible window must name both. WS_POPUP is added in either case.
    HWND make(const std::string& name, RECT r, DWORD style = WS_VISIBLE)
    {
        HWND h = wintest::make(name, r, 0, style | WS_POPUP);
        m_windows.push_back(h);
        return h;
    }
    std::vector<HWND> m_windows;
};

TEST_F(PlatModal, TimersTickAndSentAndPostedMessagesAreServedInside)
{
    HWND owner = make("owner", {0, 0, 100, 100});
    int ticks = 0;
    int served = 0;
    bool running = true;
    wintest::state().handlers[owner] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m != WM_TIMER && m != WM_APP)
            return false;
        // Both operands are int variables, so the increment goes to ticks itself for WM_TIMER and
        // to served itself for WM_APP.
        ++(m == WM_TIMER ? ticks : served);
        // The loop must outlast the other thread's send: ending it first would
        // leave that send waiting on a thread that no longer pumps.
        if (ticks >= 3 && served == 2)
            running = false;
        r = 0;
        return true;
    };
    SetTimer(owner, 7, 5, nullptr);
    // This message and the thread's send below make up the 2 that served has to reach.
    PostMessageA(owner, WM_APP, 0, 0);
    // A send from another thread is served while the loop waits.
    std::thread sender([owner] { SendMessageA(owner, WM_APP, 0, 0); });
    plat::ModalLoop loop;
    loop.owner = owner;
    // True means the loop ended because running became false. A loop broken off by WM_QUIT returns
    // false.
    EXPECT_TRUE(plat::runModal(loop, running));
    sender.join();
    KillTimer(owner, 7);
    wintest::state().handlers.erase(owner);  // it refers to this frame
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(served, 2);
    EXPECT_EQ(plat::modalDepth(), 0);
}

TEST_F(PlatModal, OwnerIsDisabledAndGetsNoInputUntilTheLoopEnds)
{
    HWND owner = make("owner", {0, 0, 100, 100});
    HWND other = make("other", {200, 0, 300, 100});
    std::vector<std::string> presses;
    bool running = true;
    // Starts as true so that the check after the loop fails if no press was handled; only a
    // handler running while the owner is disabled makes it false.
    bool enabledInside = true;
    // The window is captured by value because the loop variable is gone by the time a handler
    // runs. The rest are locals that outlive the loop and are shared by both handlers.
    for (HWND h : {owner, other})
        wintest::state().handlers[h] = [&, h](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
            if (m == WM_LBUTTONDOWN) {
                presses.push_back(wintest::state().names[h]);
                enabledInside = IsWindowEnabled(owner) != FALSE;
                running = false;
            }
            r = 0;
            return false;
        };
    // Queues one full click at a point, as a move, a press and a release.
    auto press = [](int x, int y) {
        for (T t : {T::Move, T::ButtonDown, T::ButtonUp}) {
            plat::InputEvent e;
            e.type = t;
            e.x = x;
            e.y = y;
            plat::postInput(e);
        }
    };
    // Both clicks are queued before the loop starts and are dispatched inside it, with the owner
    // already disabled. Had the first one got through, presses would hold "owner" and running
    // would be cleared too early.
    press(50, 50);   // into the owner: nothing
    press(250, 50);  // into the other window: ends the loop
    plat::ModalLoop loop;
    loop.owner = owner;
    EXPECT_TRUE(plat::runModal(loop, running));
    EXPECT_EQ(presses, std::vector<std::string>{"other"});
    EXPECT_FALSE(enabledInside);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // The owner is active again after the loop, although the last click went to the other window.
    EXPECT_EQ(GetActiveWindow(), owner);
    // A window disabled before the loop stays disabled after it.
    EnableWindow(other, FALSE);
    // With the flag false from the start the loop has nothing to wait for, but it still has to
    // deal with its owner on the way in and out. Enabling the owner blindly at the end would turn
    // this window on.
    const bool notRunning = false;
    plat::ModalLoop second;
    second.owner = other;
    EXPECT_TRUE(plat::runModal(second, notRunning));
    EXPECT_FALSE(IsWindowEnabled(other));
}

TEST_F(PlatModal, NestedLoopReturnsToTheOuterOne)
{
    HWND owner = make("owner", {0, 0, 100, 100});
    std::vector<std::string> steps;
    bool outer = true;
    bool inner = true;
    // Three messages drive the test: WM_APP starts the inner loop from within the outer one's
    // dispatch, WM_APP + 1 ends the inner loop and WM_APP + 2 ends the outer one.
    wintest::state().handlers[owner] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
        r = 0;
        if (m == WM_APP) {
            steps.push_back("enter inner");
            // Posted before the inner loop starts, since the code after runModal does not run
            // until that loop is over. Without it nothing would clear inner.
            PostMessageA(owner, WM_APP + 1, 0, 0);
            plat::ModalLoop loop;
            steps.push_back(plat::runModal(loop, inner) ? "inner ended" : "inner quit");
            // Read after the inner loop has returned, so only the outer one still counts and the
            // depth is 1.
            steps.push_back("depth " + std::to_string(plat::modalDepth()));
            PostMessageA(owner, WM_APP + 2, 0, 0);
            return true;
        }
        if (m == WM_APP + 1) {
            inner = false;
            return true;
        }
        if (m == WM_APP + 2) {
            outer = false;
            return true;
        }
        return false;
    };
    PostMessageA(owner, WM_APP, 0, 0);
    plat::ModalLoop loop;
    loop.owner = owner;
    EXPECT_TRUE(plat::runModal(loop, outer));
    EXPECT_EQ(steps, (std::vector<std::string>{"enter inner", "inner ended", "depth 1"}));
}

TEST_F(PlatModal, QuitInsideEndsEveryLoopAndReachesTheMessageLoop)
{
    HWND owner = make("owner", {0, 0, 100, 100});
    std::vector<std::string> steps;
    bool outer = true;
    bool inner = true;
    wintest::state().handlers[owner] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
        r = 0;
        if (m == WM_APP) {
            // Posted from inside the outer loop, just before the inner one starts. The inner loop
            // meets the quit first and returns false, then the outer one does the same, so the
            // quit must survive both.
            PostQuitMessage(5);
            plat::ModalLoop loop;
            steps.push_back(plat::runModal(loop, inner) ? "inner ended" : "inner quit");
            return true;
        }
        return false;
    };
    PostMessageA(owner, WM_APP, 0, 0);
    plat::ModalLoop loop;
    loop.owner = owner;
    steps.push_back(plat::runModal(loop, outer) ? "outer ended" : "outer quit");
    EXPECT_EQ(steps, (std::vector<std::string>{"inner quit", "outer quit"}));
    // Neither flag was cleared, which shows that it was the quit that ended the loops.
    EXPECT_TRUE(inner);
    EXPECT_TRUE(outer);
    EXPECT_TRUE(IsWindowEnabled(owner));
    MSG m{};
    // GetMessageA returns 0 just for WM_QUIT, so this shows the quit is still there for the
    // program's main loop, with the exit code 5 in wParam.
    ASSERT_EQ(GetMessageA(&m, 0, 0, 0), FALSE);
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, WPARAM(5));
}

TEST_F(PlatModal, ScriptAnswersLoopsInOrderAndTheDefaultIsLogged)
{
    HWND box = make("box", {0, 0, 100, 100});
    std::vector<std::string> got;
    bool running = true;
    wintest::state().handlers[box] = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT& r) {
        r = 0;
        if (m == WM_CHAR)
            got.push_back("char " + std::to_string(int(w)));
        if (m == WM_KEYDOWN)
            got.push_back("key " + std::to_string(int(w)));
        if (m == WM_COMMAND) {
            got.push_back("command " + std::to_string(int(w)));
            running = false;
        }
        // WM_KEYDOWN is noted but not claimed, unlike WM_CHAR and WM_COMMAND.
        return m == WM_CHAR || m == WM_COMMAND;
    };
    // Key input goes to the window with the focus, so the box needs it before the script types.
    SetFocus(box);
    plat::ScopedMessageRecorder recorder;
    {
        // A script holds one list of actions for each loop it answers. Here a single loop gets
        // three: two keys and a pick.
        plat::ScopedModalScript script({{plat::ModalAction::key('A', MOD_SHIFT), plat::ModalAction::key('B'),
                                         plat::ModalAction::pick(42)}});
        plat::ModalLoop loop;
        loop.window = box;
        loop.kind = plat::ModalKind::Menu;
        EXPECT_TRUE(plat::runModal(loop, running));
        EXPECT_EQ(script.left(), 0u);
        EXPECT_EQ(script.seen(), std::vector<plat::ModalKind>{plat::ModalKind::Menu});
    }
    // Shift and A arrive as key 16 (VK_SHIFT), key 65 and char 65, a capital A. B without Shift
    // gives key 66 and char 98, a small b. The pick arrives as command 42 and ends the loop.
    EXPECT_EQ(got, (std::vector<std::string>{"key 16", "key 65", "char 65", "key 66", "char 98", "command 42"}));
    EXPECT_TRUE(recorder.messages().empty());

    // Without a script: the loop's default, logged through the message sink.
    running = true;
    plat::ModalLoop loop;
    loop.window = box;
    // The default has to clear running, because that is the flag the loop waits on; no window
    // message does it here.
    loop.takeDefault = [&] { running = false; };
    loop.logText = "Frage -> IDCANCEL";
    loop.logCaption = "Titel";
    EXPECT_TRUE(plat::runModal(loop, running));
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].text, "Frage -> IDCANCEL");
}

TEST(PlatModalKeys, KeyNames)
{
    // The table fixes the rules for key names. Case does not matter, and modifiers stand in front,
    // joined by a plus. "num+" is a key of its own although it ends in a plus, while "shift+"
    // lacks a key and is refused. "return" is known but "Enter" is not, and the function keys stop
    // at F12, which is VK_F1 + 11.
    struct Case {
        const char* name;
        bool ok;
        UINT vk;
        UINT mods;
    } cases[] = {{"Tab", true, VK_TAB, 0},           {"return", true, VK_RETURN, 0},
                 {"ESCAPE", true, VK_ESCAPE, 0},     {"space", true, VK_SPACE, 0},
                 {"shift+Tab", true, VK_TAB, MOD_SHIFT}, {"ctrl+alt+x", true, 'X', MOD_CONTROL | MOD_ALT},
                 {"F12", true, VK_F1 + 11, 0},       {"f1", true, VK_F1, 0},
                 {"7", true, '7', 0},                {"F13", false, 0, 0},
                 {"shift+", false, 0, 0},            {"Enter", false, 0, 0},
                 {"num+", true, VK_ADD, 0},          {"ctrl+num-", true, VK_SUBTRACT, MOD_CONTROL},
                 {"num", false, 0, 0}};
    for (const Case& c : cases) {
        UINT vk = 0;
        UINT mods = 0;
        EXPECT_EQ(plat::parseKeyName(c.name, &vk, &mods), c.ok) << c.name;
        // For a refused name the two outputs are left unchecked, so callers should not rely on
        // them.
        if (c.ok) {
            EXPECT_EQ(vk, c.vk) << c.name;
            EXPECT_EQ(mods, c.mods) << c.name;
        }
    }
}

}  // namespace

namespace {

// Fixture for the message box tests. It cleans up as PlatModal does but has no SetUp, and its
// windows are created visible without a choice of style.
class PlatModalBox : public testing::Test {
protected:
    void TearDown() override
    {
        for (HWND h : m_windows)
            if (IsWindow(h))
                DestroyWindow(h);
        wintest::state().handlers.clear();
        wintest::pump();
    }
    HWND make(const std::string& name, RECT r)
    {
        HWND h = wintest::make(name, r, 0, WS_VISIBLE | WS_POPUP);
        m_windows.push_back(h);
        return h;
    }
    std::vector<HWND> m_windows;
};

TEST_F(PlatModalBox, ButtonSetsDefaultsAndTheHeadlessAnswer)
{
    // The answer is the default button's and line is what the log adds to the text. MB_OKCANCEL
    // with MB_DEFBUTTON2 takes the second button, so "Weiter?" is logged as "Weiter? -> IDCANCEL".
    // A box with OK alone leaves no choice and logs just its text.
    struct Case {
        UINT type;
        const char* buttons;
        const char* answer;
        const char* line;  // empty: the text alone
    } cases[] = {
        {MB_OK, "OK", "IDOK", ""},
        {MB_OKCANCEL | MB_DEFBUTTON2, "OK|Abbrechen", "IDCANCEL", " -> IDCANCEL"},
        {MB_YESNO | MB_ICONQUESTION, "Ja|Nein", "IDYES", " -> IDYES"},
        {MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3, "Ja|Nein|Abbrechen", "IDCANCEL", " -> IDCANCEL"},
        {MB_RETRYCANCEL | MB_ICONERROR, "Wiederholen|Abbrechen", "IDRETRY", " -> IDRETRY"},
        {MB_CANCELTRYCONTINUE | MB_HELP, "Abbrechen|Wiederholen|Weiter|Hilfe", "IDCANCEL", " -> IDCANCEL"},
        // A default beyond the set falls back to the first button.
        {MB_YESNO | MB_DEFBUTTON3, "Ja|Nein", "IDYES", " -> IDYES"},
    };
    for (const Case& c : cases) {
        std::string names;
        // The bar goes in front of each button but the first, giving "Ja|Nein" for a Yes/No box.
        for (const auto& b : plat::messageBoxButtons(c.type, nullptr))
            names += (names.empty() ? "" : "|") + b.text;
        EXPECT_EQ(names, c.buttons);
        plat::ScopedMessageRecorder recorder;
        // No script is active, so the box is answered with its default button at once, and the
        // recorder catches the line that is logged for it.
        const int answer = MessageBoxA(0, "Weiter?", "Titel", c.type);
        EXPECT_STREQ(plat::messageBoxAnswerName(answer), c.answer) << c.buttons;
        ASSERT_EQ(recorder.messages().size(), 1u);
        EXPECT_EQ(recorder.messages()[0].text, std::string("Weiter?") + c.line);
        EXPECT_EQ(recorder.messages()[0].caption, "Titel");
    }
    // An owner handle that belongs to no window makes the call fail with 0, which is not the id of
    // a button.
    EXPECT_EQ(MessageBoxA(HWND(0x7fff0), "x", "y", MB_OK), 0);
}

TEST_F(PlatModalBox, ScriptedPressesHelpAndTheCloseBox)
{
    HWND owner = make("owner", {0, 0, 300, 200});
    int helps = 0;
    wintest::state().handlers[owner] = [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT& r) {
        r = 0;
        if (m == WM_HELP) {
            ++helps;
            // The help request says it comes from the box's Hilfe button.
            const auto* info = reinterpret_cast<const HELPINFO*>(l);
            EXPECT_TRUE(info && info->cbSize == sizeof *info && info->iContextType == HELPINFO_WINDOW &&
                        info->iCtrlId == IDHELP && info->hItemHandle);
        }
        return m == WM_HELP;
    };
    plat::ScopedMessageRecorder recorder;
    {
        // The four lists serve the four boxes below in order. Pressing Hilfe does not close a box,
        // so the second list needs Escape to end it. In the fourth, Escape is ignored, Tab moves
        // from Ja to Nein and Return presses that button.
        plat::ScopedModalScript script({{plat::ModalAction::click(IDNO)},
                                        {plat::ModalAction::clickCaption("Hilfe"), plat::ModalAction::key(VK_ESCAPE)},
                                        {plat::ModalAction::close()},
                                        {plat::ModalAction::key(VK_ESCAPE), plat::ModalAction::key(VK_TAB),
                                         plat::ModalAction::key(VK_RETURN)}});
        EXPECT_EQ(MessageBoxA(owner, "a", "t", MB_YESNOCANCEL), IDNO);
        EXPECT_EQ(MessageBoxA(owner, "b", "t", MB_OKCANCEL | MB_HELP), IDCANCEL);
        EXPECT_EQ(helps, 1);
        // Closing a box that has a cancel button counts as pressing that button.
        EXPECT_EQ(MessageBoxA(owner, "c", "t", MB_RETRYCANCEL), IDCANCEL);
        // Escape does nothing in a Yes/No box; Tab and Enter press Nein.
        EXPECT_EQ(MessageBoxA(owner, "d", "t", MB_YESNO), IDNO);
        EXPECT_EQ(script.left(), 0u);
    }
    EXPECT_TRUE(recorder.messages().empty());
    // The owner must be usable again after four boxes in a row.
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(PlatModalBox, NestedBoxReturnsToTheOuterBox)
{
    HWND owner = make("owner", {0, 0, 300, 200});
    std::vector<int> answers;
    wintest::state().handlers[owner] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
        r = 0;
        if (m == WM_HELP) {
            // A box opened from inside the outer box, over the same owner.
            answers.push_back(MessageBoxA(owner, "innen", "t", MB_YESNO));
            answers.push_back(plat::modalDepth());
        }
        return m == WM_HELP;
    };
    // Lists are handed out as loops start, not as they end. The outer box takes the first and
    // presses help; the inner box opened by that takes the second and is answered No; then the
    // outer box goes on with its OK.
    plat::ScopedModalScript script({{plat::ModalAction::click(IDHELP), plat::ModalAction::click(IDOK)},
                                    {plat::ModalAction::click(IDNO)}});
    answers.push_back(MessageBoxA(owner, "aussen", "t", MB_OK | MB_HELP));
    // The inner answer comes first, then the depth of 1 read while the outer box is still open,
    // then the outer answer.
    EXPECT_EQ(answers, (std::vector<int>{IDNO, 1, IDOK}));
    EXPECT_EQ(plat::modalDepth(), 0);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(PlatModalBox, TaskModalBoxWithoutOwnerDisablesEveryTopLevelWindow)
{
    HWND a = make("a", {0, 0, 100, 100});
    HWND b = make("b", {200, 0, 300, 100});
    HWND c = make("c", {400, 0, 500, 100});
    // Disabled beforehand to show that the box turns back on only the windows it turned off
    // itself.
    EnableWindow(c, FALSE);
    std::vector<bool> enabled;
    HWND box = 0;
    // A hook of its own lets the test look at the windows while the box is up. It must also
    // schedule an answer, or the box would wait for a press that never comes.
    plat::ModalHook previous = plat::setModalHook([&](plat::ModalLoop& loop) {
        enabled = {IsWindowEnabled(a) != FALSE, IsWindowEnabled(b) != FALSE, IsWindowEnabled(c) != FALSE};
        box = loop.window;
        scheduleModalAnswer(loop, {plat::ModalAction::click(IDOK)});
    });
    EXPECT_EQ(MessageBoxA(0, "alle", "t", MB_OK | MB_TASKMODAL), IDOK);
    // The hook refers to locals of this test, so the previous one has to be back before they go.
    plat::setModalHook(std::move(previous));
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(box);
    EXPECT_FALSE(IsWindow(box));
    EXPECT_TRUE(IsWindowEnabled(a));
    EXPECT_TRUE(IsWindowEnabled(b));
    EXPECT_FALSE(IsWindowEnabled(c));
}

TEST_F(PlatModal, TheMessageBoxSinkShowsMessagesAsBoxesOnTheDesktopThread)
{
    // Set up before the box sink is installed, so the recorder is the sink that messages are
    // passed on to when they are not shown as boxes.
    plat::ScopedMessageRecorder recorder;
    make("main", {0, 0, 100, 100});
    plat::MessageSink* before = plat::installMessageBoxSink();
    {
        // The first list answers showMessage, which opens a box with just OK, and the other three
        // answer the questions. Closing the last box yields Cancel.
        plat::ScopedModalScript script({{plat::ModalAction::clickCaption("OK")},
                                        {plat::ModalAction::clickCaption("Nein")},
                                        {plat::ModalAction::clickCaption("Ja")},
                                        {plat::ModalAction::close()}});
        plat::showMessage("Speicher voll", "Fehler", plat::MessageIcon::Stop);
        EXPECT_EQ(plat::askMessage("Speichern?", "Frage", plat::MessageIcon::Warning, plat::MessageButtons::YesNoCancel),
                  plat::MessageAnswer::No);
        EXPECT_EQ(plat::askMessage("Weiter?", "Frage", plat::MessageIcon::None, plat::MessageButtons::YesNo),
                  plat::MessageAnswer::Yes);
        EXPECT_EQ(plat::askMessage("Abbrechen?", "Frage", plat::MessageIcon::None, plat::MessageButtons::YesNoCancel),
                  plat::MessageAnswer::Cancel);
        EXPECT_EQ(script.seen(), std::vector<plat::ModalKind>(4, plat::ModalKind::MessageBox));
        EXPECT_EQ(script.left(), 0u);
    }
    // Answered as boxes: nothing went on to the sink before.
    EXPECT_TRUE(recorder.messages().empty());
    // Another thread's message goes on to it.
    std::thread([] { plat::showMessage("Aus einem anderen Faden", "Info", plat::MessageIcon::Information); }).join();
    // The join above makes sure the other thread has finished with the recorder before its list is
    // read.
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].text, "Aus einem anderen Faden");
    // The box sink sits on top of the recorder, so it is taken out while the recorder still
    // exists.
    plat::setMessageSink(before);
}

}  // namespace
