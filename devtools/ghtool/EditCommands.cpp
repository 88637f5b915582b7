// ghtool subcommands over the text controls: an edit field fed keys through
// the input path, printing its text, selection, modified flag and the
// clipboard afterwards.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "GhTool.h"
#include "PlatClipboard.h"
#include "PlatEditControl.h"
#include "PlatEditEngine.h"
#include "PlatFocus.h"
#include "PlatGlobalMemory.h"
#include "PlatInput.h"
#include "PlatMessageQueue.h"
#include "VclApplication.h"
#include "VclStdCtrls.h"

namespace ghtool {
namespace {

// A key that types a character but has no key of its own on the layout.
constexpr UINT kCharacterKey = 0xE2;

// Works the queue until it is empty. TranslateMessage posts the character message of a key press
// to the same queue, so the loop picks that up too. WM_QUIT is taken out and dropped, so it cannot
// end the run early.
void pumpIdle()
{
    MSG m{};
    while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE))
        if (m.message != WM_QUIT) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
}

// CR, LF and the backslash written as \r, \n and \\.
std::string escaped(const std::string& text)
{
    // Each result is printed on a line of its own, so line breaks inside it must not reach the
    // output. Doubling the backslash keeps a typed \r apart from a real CR.
    std::string out;
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else
            out.push_back(c);
    }
    return out;
}

// Turns text and key names into input events. post only queues an event, while press also pumps,
// so that the edit has dealt with one key before the next arrives. The same feeder serves the
// whole script, which keeps its clock rising from step to step.
class KeyFeeder {
public:
    void post(plat::InputEvent::Type type, UINT vk, uint32_t ch = 0)
    {
        plat::InputEvent e;
        e.type = type;
        e.vk = vk;
        e.codePoint = ch;
        // The clock is advanced before use, so the first event carries 1001 and no two events
        // share a time.
        e.time = (m_time += 1);
        plat::postInput(e);
    }
    void press(UINT vk, uint32_t ch = 0)
    {
        // The character goes with the key-down only; the key-up carries 0, so that one press
        // cannot stand for two characters.
        post(plat::InputEvent::Type::KeyDown, vk, ch);
        post(plat::InputEvent::Type::KeyUp, vk);
        pumpIdle();
    }
    void type(const std::string& utf8)
    {
        // Letters and digits use their upper-case ASCII code as the virtual key: both "a" and "A"
        // give the key 'A' and differ only in the code point sent along. No Shift is pressed for
        // capitals. Characters without a case here, such as "ä" or "-", go out under
        // kCharacterKey.
        for (char32_t c : plat::decodeUtf8(utf8)) {
            UINT vk = kCharacterKey;
            if (c >= U'a' && c <= U'z')
                vk = UINT(c - U'a' + 'A');
            else if ((c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9'))
                vk = UINT(c);
            else if (c == U' ')
                vk = VK_SPACE;
            press(vk, c);
        }
    }

private:
    uint32_t m_time = 1000;
};

// Finds the virtual key and character for a name, ignoring ASCII case. The table comes first, then
// single letters and digits. The outputs are left alone when nothing matches.
bool keyNamed(const std::string& name, UINT& vk, uint32_t& ch)
{
    static const struct {
        const char* name;
        UINT vk;
        uint32_t ch;
    } keys[] = {
        {"left", VK_LEFT, 0},     {"right", VK_RIGHT, 0},   {"up", VK_UP, 0},         {"down", VK_DOWN, 0},
        {"home", VK_HOME, 0},     {"end", VK_END, 0},       {"pageup", VK_PRIOR, 0},  {"pagedown", VK_NEXT, 0},
        {"delete", VK_DELETE, 0}, {"insert", VK_INSERT, 0}, {"backspace", VK_BACK, 0}, {"back", VK_BACK, 0},
        {"enter", VK_RETURN, 0},  {"return", VK_RETURN, 0}, {"tab", VK_TAB, 0},       {"escape", VK_ESCAPE, 0},
        {"space", VK_SPACE, U' '},
    };
    std::string lower;
    for (char c : name)
        lower.push_back(char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    for (const auto& k : keys)
        if (lower == k.name) {
            vk = k.vk;
            ch = k.ch;
            return true;
        }
    // "C" is lowered to "c" and gives the key 'C' with the character 'c'. In line with that, the
    // test for 'a' below is enough to tell letters from digits, which have smaller codes.
    if (lower.size() == 1 && ((lower[0] >= 'a' && lower[0] <= 'z') || (lower[0] >= '0' && lower[0] <= '9'))) {
        vk = UINT(lower[0] >= 'a' ? lower[0] - 'a' + 'A' : lower[0]);
        ch = uint32_t(lower[0]);
        return true;
    }
    return false;
}

// "shift+ctrl+Left": the modifiers held around the key.
bool pressKey(KeyFeeder& feeder, const std::string& keys)
{
    // All parts but the last must be modifiers, and these are compared as written, so "Shift" is
    // refused although "LEFT" is a fine key name. Everything is checked before the first event is
    // posted; a bad step therefore never leaves a modifier held down.
    std::vector<std::string> parts = splitText(keys, '+');
    std::vector<UINT> held;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i] == "shift")
            held.push_back(VK_SHIFT);
        else if (parts[i] == "ctrl")
            held.push_back(VK_CONTROL);
        else
            return false;
    }
    UINT vk = 0;
    uint32_t ch = 0;
    if (!keyNamed(parts.back(), vk, ch))
        return false;
    // For "shift+ctrl+Left" the events are Shift down, Ctrl down, Left down, Left up, Ctrl up,
    // Shift up. The modifiers are only queued here, and the pump inside press handles them ahead
    // of the key.
    for (UINT m : held)
        feeder.post(plat::InputEvent::Type::KeyDown, m);
    feeder.press(vk, ch);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        feeder.post(plat::InputEvent::Type::KeyUp, *it);
    // press has pumped already, but the modifier releases were queued after it.
    pumpIdle();
    return true;
}

// Gives an empty string when the clipboard cannot be opened or its text cannot be locked. The text
// is copied out before CloseClipboard, and the block is not freed because it belongs to the
// clipboard.
std::string clipboardText()
{
    std::string out;
    if (!OpenClipboard(0))
        return out;
    HGLOBAL block = GetClipboardData(CF_TEXT);
    if (const auto* p = static_cast<const char*>(GlobalLock(block))) {
        // The block may be larger than the text or lack a closing zero, so the copy ends at the
        // first zero or at the block's end, whichever comes first.
        out.assign(p, strnlen(p, GlobalSize(block)));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return out;
}

// Builds a frame with one edit in it, feeds the script to the edit step by step and prints the
// state at the end. The script is required, though it may be empty.
int cmdEditSim(const Args& args)
{
    long long max = 0;
    bool readOnly = false;
    bool multiLine = false;
    bool hasText = false;
    std::string text;
    std::string script;
    bool hasScript = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool more = i + 1 < args.size();
        if (a == "--max" && more) {
            if (!parseInt(args[++i], max) || max < 0 || max > 0x7FFFFFFE)
                return fail("--max: not a length: " + args[i]);
        } else if (a == "--readonly") {
            readOnly = true;
        } else if (a == "--multiline") {
            multiLine = true;
        } else if (a == "--text" && more) {
            text = args[++i];
            hasText = true;
        } else if (a == "--script" && more) {
            script = args[++i];
            hasScript = true;
        } else {
            return usage("edit-sim");
        }
    }
    if (!hasScript)
        return usage("edit-sim");

    // Emptied so that the text printed at the end comes from this run and not from an earlier
    // copy.
    if (OpenClipboard(0)) {
        EmptyClipboard();
        CloseClipboard();
    }
    // The "EDIT" class has to exist before the edit is created below.
    plat::registerEditClass();
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "GhEditSimFrame";
    RegisterClassExA(&wc);
    const HWND frame = CreateWindowExA(0, "GhEditSimFrame", "", WS_POPUP | WS_VISIBLE, 100, 100, 320, 200, 0, 0, 0, nullptr);
    // Without ES_AUTOHSCROLL an edit takes only as much text as fits its width, and typed
    // characters beyond that would be lost.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
    if (readOnly)
        style |= ES_READONLY;
    if (multiLine)
        style |= ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
    const HWND edit = CreateWindowExA(0, "EDIT", "", style, 10, 10, 300, multiLine ? 120 : 24, frame, HMENU(1), 0,
                                      nullptr);
    if (!frame || !edit)
        return fail("cannot make the edit window");
    // 0, which is also the default, sends no message and leaves the control's own limit in place.
    if (max > 0)
        SendMessageA(edit, EM_LIMITTEXT, WPARAM(max), 0);
    if (hasText) {
        SetWindowTextA(edit, text.c_str());
        // The caret goes behind the preset text so that typing appends to it. The length is asked
        // of the engine after the text is set, which gives the position in the control's own
        // terms.
        const int end = int(plat::editEngineOf(edit)->length());
        SendMessageA(edit, EM_SETSEL, WPARAM(end), LPARAM(end));
    }
    // Key events carry no window and go to the one with the focus, so this must come before the
    // first step.
    SetFocus(edit);
    pumpIdle();

    KeyFeeder feeder;
    // Steps are cut at every ';', so a typed text cannot contain one. Only the first space
    // separates the verb: "type a b" types "a b". A space after the ';' makes the verb empty, and
    // the step is refused as unknown.
    for (const std::string& step : splitText(script, ';')) {
        if (step.empty())
            continue;
        const std::size_t space = step.find(' ');
        const std::string verb = step.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : step.substr(space + 1);
        if (verb == "type") {
            feeder.type(rest);
        } else if (verb == "key") {
            if (!pressKey(feeder, rest)) {
                // Destroying the frame takes the edit with it, so this early return leaves no
                // window behind.
                DestroyWindow(frame);
                return fail("unknown key: " + rest);
            }
        } else if (verb == "settext") {
            // Sets the text as a program would, past the input path, so the modified flag and
            // selection can be compared with those after typing.
            SetWindowTextA(edit, rest.c_str());
        } else {
            DestroyWindow(frame);
            return fail("unknown step: " + step);
        }
        pumpIdle();
    }

    // The engine is read while the edit still exists; the frame must not be destroyed before the
    // last of these lines.
    const plat::EditEngine* engine = plat::editEngineOf(edit);
    std::printf("text=%s\n", escaped(engine->text()).c_str());
    // Prints start and length, not start and end: a selection from 2 to 5 comes out as "sel=2,3".
    std::printf("sel=%zu,%zu\n", engine->selStart(), engine->selEnd() - engine->selStart());
    std::printf("modified=%d\n", int(SendMessageA(edit, EM_GETMODIFY, 0, 0) != 0));
    std::printf("clipboard=%s\n", escaped(clipboardText()).c_str());
    DestroyWindow(frame);
    pumpIdle();
    return 0;
}

struct ComboPrinter {
    TCustomComboBox* combo = nullptr;
    // Prints the index as it stands during the event, which shows whether ItemIndex is already
    // updated when OnChange fires.
    void onChange(TObject*) { std::printf("OnChange %d\n", combo->GetItemIndex()); }
};

// Sends one mouse event at a screen position and lets the application handle it before returning.
// The caller's clock moves on by 400 each time, so the button-downs of two successive clicks lie
// 1200 apart.
void postMouse(plat::InputEvent::Type type, POINT p, uint32_t& time)
{
    plat::InputEvent e;
    e.type = type;
    e.x = p.x;
    e.y = p.y;
    e.time = (time += 400);
    plat::postInput(e);
    Application->ProcessMessages();
}

void clickAt(POINT p, uint32_t& time)
{
    postMouse(plat::InputEvent::Type::Move, p, time);
    postMouse(plat::InputEvent::Type::ButtonDown, p, time);
    postMouse(plat::InputEvent::Type::ButtonUp, p, time);
}

int cmdComboSim(const Args& args)
{
    std::string items;
    std::string script;
    bool hasItems = false, hasScript = false;
    // The arguments are read in pairs. With an odd count the loop passes over the last word, and
    // the remainder test below catches it.
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--items") {
            items = args[i + 1];
            hasItems = true;
        } else if (args[i] == "--script") {
            script = args[i + 1];
            hasScript = true;
        } else {
            return usage("combo-sim");
        }
    }
    if (!hasItems || !hasScript || args.size() % 2)
        return usage("combo-sim");

    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(100, 100, 300, 240);
    // The form is the combo's owner and deletes it, so there is no delete here, also on the early
    // returns.
    TComboBox* combo = new TComboBox(&form);
    combo->SetParent(&form);
    combo->SetBounds(10, 10, 150, 21);
    combo->SetStyle(csDropDownList);
    for (const std::string& item : splitText(items, ','))
        combo->GetItems()->Add(AnsiString(item));
    ComboPrinter printer{combo};
    // Connected only after the items are in, so that filling the list cannot print an event.
    combo->OnChange = TNotifyEvent(&printer, &ComboPrinter::onChange);
    form.Show();
    Application->ProcessMessages();

    uint32_t time = 1000;
    for (const std::string& step : splitText(script, ';')) {
        if (step.empty())
            continue;
        const std::size_t space = step.find(' ');
        const std::string verb = step.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : step.substr(space + 1);
        long long n = 0;
        // With three items, -1 to 2 is accepted; for "code", -1 means no selection. The other
        // verbs skip this test, and n stays 0 for them.
        if ((verb == "user" || verb == "code") && (!parseInt(rest, n) || n < -1 || n >= combo->GetItems()->GetCount()))
            return fail("not an item index: " + step);
        if (verb == "user") {
            // Mouse events are given in screen coordinates, hence the conversion. The click is
            // left out when the list is already open, because it would close it.
            POINT centre{combo->GetWidth() / 2, combo->GetHeight() / 2};
            ClientToScreen(combo->GetHandle(), &centre);
            if (!combo->GetDroppedDown())
                clickAt(centre, time);
            RECT list{};
            if (!GetWindowRect(combo->ListHandle(), &list))
                return fail("the list did not open");
            // Aims at the middle of row n, just inside the list's left and top edges. With rows 16
            // high and n = 2 the point lies 1 + 32 + 8 = 41 below the top. Rows are counted from
            // the first one shown, so this fits a list that has not been scrolled.
            clickAt(POINT{list.left + 4, list.top + 1 + int(n) * combo->GetItemHeight() + combo->GetItemHeight() / 2},
                    time);
        } else if (verb == "code") {
            // No input is involved, so the output shows whether a change made by code raises
            // OnChange.
            combo->SetItemIndex(int(n));
        } else if (verb == "key" && (rest == "Down" || rest == "Up")) {
            // One event object serves for both halves of the press: vk stays, while type and time
            // are changed before the second post.
            plat::InputEvent e;
            e.vk = rest == "Down" ? VK_DOWN : VK_UP;
            e.type = plat::InputEvent::Type::KeyDown;
            e.time = (time += 1);
            plat::postInput(e);
            e.type = plat::InputEvent::Type::KeyUp;
            e.time = (time += 1);
            plat::postInput(e);
            Application->ProcessMessages();
        } else {
            return fail("unknown step: " + step);
        }
    }
    std::printf("index=%d\n", combo->GetItemIndex());
    return 0;
}

const Command kCommands[] = {
    {"edit-sim", "[--max N] [--readonly] [--multiline] [--text T] --script S",
     "a focused edit fed steps through the input path (S: 'type TEXT', 'key [shift+][ctrl+]NAME', 'settext "
     "TEXT', separated by ';'); prints its text, selection, modified flag and the clipboard's text",
     cmdEditSim},
    {"combo-sim", "--items A,B,C --script S",
     "a drop-down list fed steps (S: 'user N' chosen with the mouse from the open list, 'code N' ItemIndex set, "
     "'key Down' or 'key Up', separated by ';'); prints one 'OnChange N' line per event and the index at the end",
     cmdComboSim},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
