// The one modal loop, its hook and scripted answers.

#include "PlatModal.h"

#include <algorithm>
#include <cctype>

#include "PlatDesktop.h"
#include "PlatDialog.h"
#include "PlatFocus.h"
#include "PlatHotKey.h"
#include "PlatClock.h"
#include "PlatMessage.h"
#include "PlatWin_p.h"

namespace plat {

using namespace plat::win;

// Runs modal loops on the calling thread's event loop and lets a person, a script or a default
// answer them. runModal disables other windows, pushes a message filter, calls the hook and runs
// the loop while its flag holds, then undoes these steps. The hook runs before the loop does, so
// the answers shown here are queued as loop work, which performModalAction turns into key input,
// clicks and commands. One hook serves the process, while filters and depth belong to each thread.
ModalAction ModalAction::key(UINT vk, UINT modifiers)
{
    ModalAction a;
    a.type = Type::Key;
    a.vk = vk;
    a.modifiers = modifiers;
    return a;
}

ModalAction ModalAction::click(int id)
{
    ModalAction a;
    a.type = Type::Click;
    a.id = id;
    return a;
}

ModalAction ModalAction::clickCaption(const std::string& caption)
{
    ModalAction a;
    a.type = Type::ClickCaption;
    a.text = caption;
    return a;
}

ModalAction ModalAction::typeText(int id, const std::string& text)
{
    ModalAction a;
    a.type = Type::Type;
    a.id = id;
    a.text = text;
    return a;
}

ModalAction ModalAction::pick(int id)
{
    ModalAction a;
    a.type = Type::Pick;
    a.id = id;
    return a;
}

ModalAction ModalAction::close()
{
    // Relies on the type a new ModalAction starts with; changing that default changes what this
    // action does.
    return ModalAction{};
}

ModalAction ModalAction::step(const std::string& text)
{
    ModalAction a;
    a.type = Type::Step;
    a.text = text;
    return a;
}

namespace {

ModalHook& hook()
{
    // Never freed, so the hook can still be reached while the process shuts down.
    static ModalHook* h = new ModalHook;
    return *h;
}

void defaultHookImpl(ModalLoop& loop)
{
    // Where a person sees the desktop, they answer.
    if (!loop.takeDefault || desktopHasPerson())
        return;
    if (!loop.logText.empty() || !loop.logCaption.empty())
        showMessage(loop.logText, loop.logCaption, loop.logIcon);
    EventLoop& events = *currentThread().loop;
    // Copied and posted, not called: the modal loop has not started yet, and the posted call does
    // not depend on the ModalLoop object.
    auto take = loop.takeDefault;
    events.post([take] { take(); });
}

// The top-level windows of the calling thread that are enabled now.
std::vector<HWND> enabledTopLevels()
{
    std::vector<HWND> out;
    auto lock = lockTree();
    for (HWND h : topLevels()) {
        // Windows already disabled are left out, so that runModal does not enable them at its end.
        // A nested task modal box thus leaves alone what the outer one disabled.
        Window* w = find(h);
        if (w && isCurrentThread(*w) && !(w->style & WS_DISABLED))
            out.push_back(h);
    }
    return out;
}

void feedKey(UINT vk, bool down, uint32_t codePoint)
{
    InputEvent e;
    e.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
    e.vk = vk;
    // Only the press carries a character; the release carries 0, so that a key types once.
    e.codePoint = down ? codePoint : 0;
    e.time = uint32_t(monotonicMilliseconds());
    postInput(e);
}

HWND findButtonByCaption(HWND parent, const std::string& caption)
{
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char buf[256] = {};
        GetWindowTextA(c, buf, int(sizeof buf));
        std::string t;
        // The mnemonic mark is dropped before comparing, so "Yes" finds a control labelled "&Yes".
        // Only direct children are searched, and the first match wins.
        for (const char* p = buf; *p; ++p)
            if (*p != '&')
                t += *p;
        if (t == caption)
            return c;
    }
    return 0;
}

}  // namespace

uint32_t keyCharacter(UINT vk, UINT modifiers)
{
    if (modifiers & (MOD_CONTROL | MOD_ALT))
        return 0;
    // Letter key codes equal the capital letters: 0x41 without shift gives 0x41 - 0x41 + 0x61,
    // which is 'a'. Shifted digits and the remaining keys fall through to 0, no character.
    if (vk >= 'A' && vk <= 'Z')
        return (modifiers & MOD_SHIFT) ? vk : vk - 'A' + 'a';
    if (vk >= '0' && vk <= '9' && !(modifiers & MOD_SHIFT))
        return vk;
    if (vk == VK_SPACE)
        return ' ';
    return 0;
}

// The desktop's own answer: without a person, the loop's default, logged once.
void takeModalDefault(ModalLoop& loop)
{
    defaultHookImpl(loop);
}

ModalHook setModalHook(ModalHook h)
{
    ModalHook old = std::move(hook());
    hook() = std::move(h);
    // The old hook is handed back so that the caller can restore it.
    return old;
}

int modalDepth()
{
    return currentThread().modalDepth;
}

// running is read again through the reference while the loop runs, so the variable must outlive
// the call; clearing it ends the loop normally.
bool runModal(ModalLoop& loop, const bool& running)
{
    ThreadState& t = currentThread();
    EventLoop& events = *t.loop;

    std::vector<HWND> disabled;
    if (loop.taskModal) {
        disabled = enabledTopLevels();
        // The modal window itself may already be among the top-level windows and must stay
        // enabled, or nobody could answer it.
        disabled.erase(std::remove(disabled.begin(), disabled.end(), loop.window), disabled.end());
    } else if (loop.owner && IsWindowEnabled(loop.owner)) {
        disabled.push_back(loop.owner);
    }
    for (HWND h : disabled)
        EnableWindow(h, FALSE);

    // The loop's filter, then the key translation every message loop does.
    std::function<bool(const MSG&)> filter = [&loop](const MSG& m) {
        // The loop's own filter goes first; a message it uses up is neither translated nor
        // dispatched.
        if (loop.filter && loop.filter(m))
            return true;
        TranslateMessage(&m);
        return false;
    };
    // The address of a local is stored, so it must be popped before this function returns, in
    // reverse order of nesting.
    t.modalFilters.push_back(&filter);
    ++t.modalDepth;

    // Called once the windows are disabled and the filter is in place, so queued answers meet the
    // finished modal state.
    if (hook())
        hook()(loop);
    else
        takeModalDefault(loop);

    const bool ended = events.runWhile(running);

    --t.modalDepth;
    t.modalFilters.pop_back();

    // Enables just the windows disabled above, if they still exist, and does so before the owner
    // is made active, since a disabled window cannot take input.
    for (HWND h : disabled)
        if (IsWindow(h))
            EnableWindow(h, TRUE);
    if (loop.owner && IsWindow(loop.owner))
        SetActiveWindow(loop.owner);

    // The loop ended without running being cleared. A pending quit is taken out and posted again,
    // so that the enclosing loop sees it too; nested modal loops pass it outwards one by one.
    if (!ended) {
        int code = 0;
        if (events.takeQuit(&code))
            PostQuitMessage(code);
        return false;
    }
    return true;
}

void performModalAction(const ModalLoop& loop, const ModalAction& action)
{
    using T = ModalAction::Type;
    switch (action.type) {
    case T::Key: {
        const UINT mods = action.modifiers;
        // Modifiers go down before the key and up after it in reverse order. For shift+a the input
        // is shift down, A down with the character 'A', A up, shift up.
        if (mods & MOD_SHIFT)
            feedKey(VK_SHIFT, true, 0);
        if (mods & MOD_CONTROL)
            feedKey(VK_CONTROL, true, 0);
        if (mods & MOD_ALT)
            feedKey(VK_MENU, true, 0);
        feedKey(action.vk, true, keyCharacter(action.vk, mods));
        feedKey(action.vk, false, 0);
        if (mods & MOD_ALT)
            feedKey(VK_MENU, false, 0);
        if (mods & MOD_CONTROL)
            feedKey(VK_CONTROL, false, 0);
        if (mods & MOD_SHIFT)
            feedKey(VK_SHIFT, false, 0);
        break;
    }
    case T::Click: {
        // Without such a control the command goes to the window directly, so an id that has no
        // button can still be answered.
        HWND item = loop.window ? GetDlgItem(loop.window, action.id) : 0;
        if (item)
            SendMessageA(item, BM_CLICK, 0, 0);
        else if (loop.window)
            SendMessageA(loop.window, WM_COMMAND, WPARAM(action.id & 0xFFFF), 0);
        break;
    }
    case T::ClickCaption: {
        HWND item = loop.window ? findButtonByCaption(loop.window, action.text) : 0;
        if (item)
            SendMessageA(item, BM_CLICK, 0, 0);
        break;
    }
    case T::Type: {
        HWND item = loop.window ? GetDlgItem(loop.window, action.id) : 0;
        // Replaces the whole text of the control at once; no key input is made.
        if (item)
            SetWindowTextA(item, action.text.c_str());
        break;
    }
    case T::Pick:
        // Posted where Click sends, so the action returns before the command is handled.
        if (loop.window)
            PostMessageA(loop.window, WM_COMMAND, WPARAM(action.id & 0xFFFF), 0);
        break;
    case T::Close:
        if (loop.window)
            SendMessageA(loop.window, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case T::Step:
        // The text pointer is good only during the call, so this message must be sent and not
        // posted.
        if (loop.window && IsWindow(loop.window))
            SendMessageA(loop.window, WM_MODALSTEP, 0, LPARAM(action.text.c_str()));
        break;
    }
}

void scheduleModalAnswer(const ModalLoop& loop, const ModalAnswer& answer)
{
    struct Steps {
        ModalLoop loop;
        ModalAnswer answer;
        std::size_t next = 0;
    };
    auto steps = std::make_shared<Steps>();
    // The steps run after this function has returned, so they get their own copy of the fields
    // performModalAction uses.
    steps->loop.kind = loop.kind;
    steps->loop.owner = loop.owner;
    steps->loop.window = loop.window;
    steps->answer = answer;
    EventLoop* events = currentThread().loop;
    // Each step runs as input work, so it comes after the input the step
    // before it fed.
    auto run = std::make_shared<std::function<void()>>();
    // A strong pointer inside the function itself would be a cycle that is never freed. The queued
    // calls hold the strong ones, so the steps are freed once no call is left.
    std::weak_ptr<std::function<void()>> weakRun = run;
    *run = [steps, events, weakRun] {
        if (steps->next >= steps->answer.size())
            return;
        // The next step is queued only after this action returns. A Click whose handler runs
        // another modal loop therefore holds the remaining steps back until that loop ends, while
        // a Pick does not.
        performModalAction(steps->loop, steps->answer[steps->next++]);
        if (auto again = weakRun.lock())
            events->queue(EventLoop::Kind::Input, [again] { (*again)(); });
    };
    // The first step is posted: it runs once the loop dispatches.
    events->post([run] { (*run)(); });
}

ScopedModalScript::ScopedModalScript(std::vector<ModalAnswer> answers) : m_answers(std::move(answers))
{
    // The hook keeps this pointer, so the object must stay in place while installed, and nested
    // scripts must end in reverse order.
    m_previous = setModalHook([this](ModalLoop& loop) {
        m_seen.push_back(loop.kind);
        // Each modal loop uses up one answer: with two answers and three boxes, the third box gets
        // the default.
        if (m_next < m_answers.size())
            scheduleModalAnswer(loop, m_answers[m_next++]);
        else
            takeModalDefault(loop);
    });
}

ScopedModalScript::~ScopedModalScript()
{
    setModalHook(std::move(m_previous));
}

// Both outputs may be null and are written only on success.
bool parseKeyName(const std::string& name, UINT* vk, UINT* modifiers)
{
    std::string s;
    for (char c : name)
        s += char(std::tolower(static_cast<unsigned char>(c)));
    UINT mods = 0;
    for (;;) {
        // Each round strips one leading modifier, in any order: "Ctrl+Shift+F5" becomes "shift+f5"
        // and then "f5", with both modifiers set.
        if (s.rfind("shift+", 0) == 0) {
            mods |= MOD_SHIFT;
            s.erase(0, 6);
        } else if (s.rfind("ctrl+", 0) == 0) {
            mods |= MOD_CONTROL;
            s.erase(0, 5);
        } else if (s.rfind("alt+", 0) == 0) {
            mods |= MOD_ALT;
            s.erase(0, 4);
        } else {
            break;
        }
    }
    static const struct {
        const char* name;
        UINT vk;
    } names[] = {{"back", VK_BACK},     {"tab", VK_TAB},     {"return", VK_RETURN}, {"escape", VK_ESCAPE},
                 {"space", VK_SPACE},   {"prior", VK_PRIOR}, {"next", VK_NEXT},     {"end", VK_END},
                 {"home", VK_HOME},     {"left", VK_LEFT},   {"up", VK_UP},         {"right", VK_RIGHT},
                 {"down", VK_DOWN},     {"insert", VK_INSERT}, {"delete", VK_DELETE},
                 {"num+", VK_ADD},      {"num-", VK_SUBTRACT}};
    UINT key = 0;
    for (const auto& n : names)
        if (s == n.name)
            key = n.vk;
    // Letter and digit key codes equal their capital ASCII characters, so "a" gives 0x41. A lone
    // "f" is the letter, as function keys need a digit.
    if (!key && s.size() == 1 && std::isalnum(static_cast<unsigned char>(s[0])))
        key = UINT(std::toupper(static_cast<unsigned char>(s[0])));
    if (!key && s.size() >= 2 && s.size() <= 3 && s[0] == 'f') {
        int n = 0;
        // "f12" gives 1 and then 12. A character that is no digit makes n negative, and later
        // digits cannot bring it back: "fx1" gives -100 and then -999, so it is refused, as is
        // "f13".
        for (std::size_t i = 1; i < s.size(); ++i)
            n = std::isdigit(static_cast<unsigned char>(s[i])) ? n * 10 + (s[i] - '0') : -100;
        if (n >= 1 && n <= 12)
            key = VK_F1 + UINT(n - 1);
    }
    if (!key)
        return false;
    if (vk)
        *vk = key;
    if (modifiers)
        *modifiers = mods;
    return true;
}

}  // namespace plat
