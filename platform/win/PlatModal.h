#pragma once
// The one modal loop: dialog boxes, message boxes, popup tracking, drags and
// the frame's move loop all run in plat::runModal. It disables the owner (so
// no input reaches it), dispatches on the thread's event loop (sent messages
// are served, timers keep ticking), re-posts WM_QUIT when it ends on one,
// then enables and re-activates the owner.
//
// Every loop calls the modal hook on entry. Tests answer loops there with a
// ScopedModalScript; without a script the headless desktop takes the loop's
// default answer (the default button, Cancel, no item) and the loop logs one
// line through the message sink.

#include <functional>
#include <string>
#include <vector>

#include "PlatMessage.h"
#include "PlatMessageQueue.h"

namespace plat {

enum class ModalKind { Dialog, MessageBox, Menu, Drag, Move, Other };

// A scripted step in a window's own words ("select a.jpg b.jpg"), sent to the
// loop's window with lParam the NUL-ended text; windows that do not know the
// message answer 0, and a step they do not know is theirs to report.
constexpr UINT WM_MODALSTEP = 0x7FF0;

// One step of a scripted answer.
struct ModalAction {
    enum class Type { Key, Click, ClickCaption, Type, Pick, Close, Step };
    Type type = Type::Close;
    UINT vk = 0;            // Key: the virtual key
    UINT modifiers = 0;     // Key: MOD_SHIFT, MOD_CONTROL, MOD_ALT (PlatHotKey.h)
    int id = 0;             // Click, Type, Pick: a control or item id
    std::string text;       // ClickCaption: the button's text; Type: the text typed; Step: the step

    static ModalAction key(UINT vk, UINT modifiers = 0);
    static ModalAction click(int id);
    static ModalAction clickCaption(const std::string& caption);
    static ModalAction typeText(int id, const std::string& text);
    static ModalAction pick(int id);
    static ModalAction close();
    static ModalAction step(const std::string& text);
};
using ModalAnswer = std::vector<ModalAction>;

// What a loop tells its hook.
struct ModalLoop {
    ModalKind kind = ModalKind::Other;
    HWND owner = 0;   // disabled while the loop runs (0: none)
    HWND window = 0;  // the window the loop serves: the dialog, the popup (0: none)
    // Takes the default answer on a desktop without a person; may be empty.
    std::function<void()> takeDefault;
    // The line logged through the message sink when the default is taken
    // (text and caption); empty logs nothing.
    std::string logText;
    std::string logCaption;
    MessageIcon logIcon = MessageIcon::None;
    // Sees every message before it is dispatched inside this loop; true eats it.
    std::function<bool(const MSG&)> filter;
    // Every top-level window of the thread disabled, not only the owner.
    bool taskModal = false;
};

using ModalHook = std::function<void(ModalLoop& loop)>;
// Installs the hook called on entry of every loop; returns the one replaced.
// Empty restores the desktop's default.
ModalHook setModalHook(ModalHook hook);

// What the headless desktop does on entry without a hook: logs the loop's
// line and takes its default.
void takeModalDefault(ModalLoop& loop);

// Runs the loop until running turns false (cleared by a call it dispatches)
// or WM_QUIT arrives; false when it ended on WM_QUIT, which is re-posted
// for the loop outside.
bool runModal(ModalLoop& loop, const bool& running);
// How many modal loops run on this thread.
int modalDepth();

// Performs one scripted step now (keys are fed to the input path).
void performModalAction(const ModalLoop& loop, const ModalAction& action);
// Performs the steps in order inside the loop: each runs after the input
// the one before it fed.
void scheduleModalAnswer(const ModalLoop& loop, const ModalAnswer& answer);

// Answers the loops entered while it lives in order, one answer each; loops
// beyond the script take the default. Restores the previous hook.
class ScopedModalScript {
public:
    explicit ScopedModalScript(std::vector<ModalAnswer> answers);
    ~ScopedModalScript();
    ScopedModalScript(const ScopedModalScript&) = delete;
    ScopedModalScript& operator=(const ScopedModalScript&) = delete;

    // The loops seen, in order of entry.
    const std::vector<ModalKind>& seen() const { return m_seen; }
    // How many answers are left.
    std::size_t left() const { return m_answers.size() - m_next; }

private:
    std::vector<ModalAnswer> m_answers;
    std::size_t m_next = 0;
    std::vector<ModalKind> m_seen;
    ModalHook m_previous;
};

// Parses a key name: virtual-key names without VK_ in any case (Back, Tab,
// Return, Escape, Space, Prior, Next, End, Home, Left, Up, Right, Down,
// Insert, Delete, F1..F12, letters, digits, num+ and num- for the keypad's
// plus and minus) with shift+, ctrl+ and alt+
// before them. False for an unknown name.
bool parseKeyName(const std::string& name, UINT* vk, UINT* modifiers);
// The character a key with those modifiers types (letters, digits, space);
// 0 for the others and whenever Ctrl or Alt is held.
uint32_t keyCharacter(UINT vk, UINT modifiers);

}  // namespace plat
