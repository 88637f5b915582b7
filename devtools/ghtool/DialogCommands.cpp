// ghtool subcommands over the dialog manager: message boxes and a template
// dialog answered through the modal hook on the headless desktop.

#include <cstdio>
#include <string>
#include <vector>

#include "GhTool.h"
#include "PixelIO.h"
#include "WindowShot.h"
#include "PlatBitmap.h"
#include "PlatDialog.h"
#include "PlatEventLoop.h"
#include "PlatHotKey.h"
#include "PlatMessageBox.h"
#include "PlatModal.h"
#include "PlatPaint.h"

namespace ghtool {
namespace {

// Installs a hook that shoots the loop's window (when asked), then answers
// with the steps, or takes the default when there are none.
class ShotHook {
public:
    // The flag scripted is separate from the steps so that an empty script remains different from
    // none: with it the empty list is scheduled, without it the default button answers. The
    // installed hook captures this, so the object must stay in place until its destructor puts the
    // previous hook back.
    ShotHook(std::string shot, std::vector<plat::ModalAction> steps, bool scripted)
        : m_shot(std::move(shot)), m_steps(std::move(steps)), m_scripted(scripted)
    {
        m_previous = plat::setModalHook([this](plat::ModalLoop& loop) { enter(loop); });
    }
    ~ShotHook() { plat::setModalHook(std::move(m_previous)); }
    const std::string& error() const { return m_error; }

private:
    // Runs for each modal loop that starts while the hook is installed. A failed shot is only
    // remembered: the box is still answered, so the modal call returns and the caller can read
    // error() afterwards.
    void enter(plat::ModalLoop& loop)
    {
        if (!m_shot.empty() && loop.window && m_error.empty()) {
            if (!writeWindowShot(loop.window, m_shot, m_error) && m_error.empty())
                m_error = "cannot write " + m_shot;
            // Clearing the name limits the shot to the first loop that has a window.
            m_shot.clear();
        }
        // The steps belong to the first loop alone; a further box is answered with its default.
        if (m_scripted && !m_used) {
            m_used = true;
            plat::scheduleModalAnswer(loop, m_steps);
            return;
        }
        plat::takeModalDefault(loop);
    }

    std::string m_shot;
    std::vector<plat::ModalAction> m_steps;
    bool m_scripted;
    bool m_used = false;
    std::string m_error;
    plat::ModalHook m_previous;
};

const struct {
    const char* name;
    UINT type;
} kButtonSets[] = {{"ok", MB_OK},
                   {"okcancel", MB_OKCANCEL},
                   {"yesno", MB_YESNO},
                   {"yesnocancel", MB_YESNOCANCEL},
                   {"retrycancel", MB_RETRYCANCEL},
                   {"canceltrycontinue", MB_CANCELTRYCONTINUE}};

const struct {
    const char* name;
    UINT type;
} kIcons[] = {{"none", 0}, {"info", MB_ICONINFORMATION}, {"warning", MB_ICONWARNING}, {"error", MB_ICONERROR},
              {"question", MB_ICONQUESTION}};

// Compares with the names messageBoxAnswerName gives, so input and printed answer use one
// spelling. 0 means unknown, which works because none of the listed ids is 0.
int answerId(const std::string& name)
{
    for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO, IDHELP, IDTRYAGAIN, IDCONTINUE})
        if (name == plat::messageBoxAnswerName(id))
            return id;
    return 0;
}

int cmdMsgbox(const Args& args)
{
    std::string text;
    // A flag of its own, because an empty TEXT is allowed and could not be told from a missing
    // one.
    bool haveText = false;
    std::string caption = "Glimmerhaus";
    UINT type = 0;
    bool haveButtons = false;
    std::string answer;
    std::string shot;
    long long def = 1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool more = i + 1 < args.size();
        if (a == "--caption" && more) {
            caption = args[++i];
        } else if (a == "--buttons" && more) {
            const std::string v = args[++i];
            bool found = false;
            for (const auto& b : kButtonSets)
                if (v == b.name) {
                    // The old set is masked out first because these values are numbers, not
                    // separate bits: okcancel (1) followed by yesno (4) would otherwise combine to
                    // 5, which is retrycancel.
                    type = (type & ~MB_TYPEMASK) | b.type;
                    found = true;
                }
            if (!found)
                return fail("unknown button set " + v);
            haveButtons = true;
        } else if (a == "--help-button") {
            type |= MB_HELP;
        } else if (a == "--icon" && more) {
            const std::string v = args[++i];
            bool found = false;
            for (const auto& c : kIcons)
                if (v == c.name) {
                    // Icons are numbers in a field too: error (0x10) combined with question (0x20)
                    // would be 0x30, the warning icon. A repeated option therefore replaces the
                    // earlier choice.
                    type = (type & ~MB_ICONMASK) | c.type;
                    found = true;
                }
            if (!found)
                return fail("unknown icon " + v);
        } else if (a == "--default" && more) {
            if (!parseInt(args[++i], def) || def < 1 || def > 3)
                return fail("--default takes 1, 2 or 3");
        } else if (a == "--answer" && more) {
            answer = args[++i];
            if (!answerId(answer))
                return fail("unknown answer " + answer);
        } else if (a == "--shot" && more) {
            shot = args[++i];
        } else if (!haveText && (a.empty() || a[0] != '-')) {
            // Only the first argument without a leading dash becomes the text; a second one falls
            // through to the usage message.
            text = a;
            haveText = true;
        } else {
            return usage("msgbox");
        }
    }
    if (!haveText || !haveButtons)
        return usage("msgbox");
    // Shifts the choice into the default button field: 1 gives 0, 2 gives 0x100 (MB_DEFBUTTON2)
    // and 3 gives 0x200 (MB_DEFBUTTON3).
    type |= UINT(def - 1) << 8;
    std::size_t defIndex = 0;
    // The list is made from the same type value that MessageBoxA gets below. It serves to check
    // the answer, to find the default button and to print the labels.
    const auto buttons = plat::messageBoxButtons(type, &defIndex);
    if (!answer.empty()) {
        // An answer can be a known name and still have no button in this box, such as IDYES with
        // okcancel. It is refused here, before a box is opened that the click could not end.
        bool offered = false;
        for (const auto& b : buttons)
            offered = offered || plat::messageBoxAnswerName(b.id) == answer;
        if (!offered)
            return fail("the box has no button answering " + answer);
    }
    std::vector<plat::ModalAction> steps;
    if (!answer.empty())
        steps.push_back(plat::ModalAction::click(answerId(answer)));
    // Hilfe does not end the box: after it the default answers.
    if (answer == "IDHELP")
        steps.push_back(plat::ModalAction::click(buttons[defIndex].id));
    int result = 0;
    {
        // Without --answer the hook is not scripted and takes the default. The block ends the
        // hook's life right after the box, also on the early return.
        ShotHook hook(shot, steps, !answer.empty());
        result = MessageBoxA(0, text.c_str(), caption.c_str(), type);
        if (!hook.error().empty())
            return fail(hook.error());
    }
    std::string names;
    for (const auto& b : buttons)
        names += (names.empty() ? "" : "|") + b.text;
    std::printf("buttons=%s default=%s answer=%s\n", names.c_str(), buttons[defIndex].text.c_str(),
                plat::messageBoxAnswerName(result));
    return 0;
}

// ---- dialog-demo -------------------------------------------------------------

constexpr int kStatic = 100;
// The group box never reports a command that matters here, so commandName has no name for it. The
// checkbox ids that follow can be given as numbers to a click step, 102 being the first one.
constexpr int kGroup = 101;
constexpr int kCheckFirst = 102;
constexpr int kCheckSecond = 103;

// Positions and sizes are dialog units, which scale with the dialog font, not pixels. The order of
// the items is also the tab order: the two checkboxes, OK, Abbrechen.
plat::DialogTemplate demoTemplate()
{
    plat::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER;
    t.caption = "Dialogprobe";
    t.cx = 170;
    t.cy = 92;
    t.items = {{"STATIC", kStatic, "Welche Teile sollen gespeichert werden?", SS_LEFT, 7, 7, 156, 8},
               {"BUTTON", kGroup, "Teile", BS_GROUPBOX, 7, 20, 156, 44},
               {"BUTTON", kCheckFirst, "Ebenen", BS_AUTOCHECKBOX | WS_TABSTOP, 15, 32, 140, 10},
               {"BUTTON", kCheckSecond, "Auswahl", BS_AUTOCHECKBOX | WS_TABSTOP, 15, 46, 140, 10},
               {"BUTTON", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 59, 71, 50, 14},
               {"BUTTON", IDCANCEL, "Abbrechen", BS_PUSHBUTTON | WS_TABSTOP, 113, 71, 50, 14}};
    return t;
}

const char* commandName(int id)
{
    switch (id) {
    case IDOK: return "IDOK";
    case IDCANCEL: return "IDCANCEL";
    case kCheckFirst: return "Ebenen";
    case kCheckSecond: return "Auswahl";
    default: return "?";
    }
}

INT_PTR demoProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    // TRUE leaves the initial focus to the dialog manager, which gives it to the first tab stop,
    // so key steps start from there.
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg != WM_COMMAND)
        return FALSE;
    // The low word carries the control id, the high word the notification code.
    const int id = int(WORD(wParam));
    const int code = int(WORD(wParam >> 16));
    std::printf("WM_COMMAND id=%d (%s) code=%s\n", id, commandName(id), code == BN_CLICKED ? "BN_CLICKED" : "?");
    // Clicks on the checkboxes are printed and the dialog stays open. Closing the window or
    // pressing Esc reaches this as IDCANCEL as well, through the default dialog handling.
    if (id == IDOK || id == IDCANCEL)
        EndDialog(dialog, id);
    return TRUE;
}

// Turns the script into actions without running any, so a mistake in the last step is reported
// before the dialog opens. On failure steps keeps what was read so far, and the caller has to drop
// it.
bool parseScript(const std::string& script, std::vector<plat::ModalAction>& steps, std::string& error)
{
    std::size_t start = 0;
    // With <= an empty script or a trailing semicolon gives one more empty step, which is skipped
    // below. The last step sets end to the script's size and start to one more, which ends the
    // loop.
    while (start <= script.size()) {
        std::size_t end = script.find(';', start);
        if (end == std::string::npos)
            end = script.size();
        std::string step = script.substr(start, end - start);
        start = end + 1;
        std::vector<std::string> words;
        std::size_t p = 0;
        while (p < step.size()) {
            while (p < step.size() && step[p] == ' ')
                ++p;
            std::size_t q = p;
            while (q < step.size() && step[q] != ' ')
                ++q;
            // Trailing blanks leave q equal to p and add no word. " click  IDOK " gives click and
            // IDOK.
            if (q > p)
                words.push_back(step.substr(p, q - p));
            p = q;
        }
        if (words.empty())
            continue;
        if (words[0] == "key" && words.size() == 2) {
            UINT vk = 0, mods = 0;
            if (!plat::parseKeyName(words[1], &vk, &mods)) {
                error = "unknown key " + words[1];
                return false;
            }
            steps.push_back(plat::ModalAction::key(vk, mods));
        } else if (words[0] == "click" && words.size() == 2) {
            long long id = 0;
            // Only these two ids have names here; another one is given as a number and is not
            // compared with the controls of the template.
            if (words[1] == "IDOK")
                id = IDOK;
            else if (words[1] == "IDCANCEL")
                id = IDCANCEL;
            else if (!parseInt(words[1], id)) {
                error = "click takes a control id";
                return false;
            }
            steps.push_back(plat::ModalAction::click(int(id)));
        } else if (words[0] == "close" && words.size() == 1) {
            steps.push_back(plat::ModalAction::close());
        } else {
            error = "unknown step \"" + step + "\"";
            return false;
        }
    }
    return true;
}

int cmdDialogDemo(const Args& args)
{
    std::string script;
    // Lets an empty --script through as a script without steps, while a missing one is a usage
    // error.
    bool haveScript = false;
    std::string shot;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--script" && i + 1 < args.size()) {
            script = args[++i];
            haveScript = true;
        } else if (args[i] == "--shot" && i + 1 < args.size()) {
            shot = args[++i];
        } else {
            return usage("dialog-demo");
        }
    }
    if (!haveScript)
        return usage("dialog-demo");
    std::vector<plat::ModalAction> steps;
    std::string error;
    if (!parseScript(script, steps, error))
        return fail(error);
    INT_PTR result = 0;
    {
        ShotHook hook(shot, steps, true);
        plat::DialogTemplate t = demoTemplate();
        // Blocks until demoProc calls EndDialog and returns the id given there. If the dialog
        // cannot be made the result is neither IDOK nor IDCANCEL, and the line below prints a
        // question mark.
        result = DialogBoxIndirectParamA(0, &t, 0, demoProc, 0);
        if (!hook.error().empty())
            return fail(hook.error());
    }
    std::printf("end=%s\n", result == IDOK ? "IDOK" : result == IDCANCEL ? "IDCANCEL" : "?");
    return 0;
}

const Command kCommands[] = {
    {"msgbox",
     "TEXT [--caption C] --buttons ok|okcancel|yesno|yesnocancel|retrycancel|canceltrycontinue [--help-button] "
     "[--icon none|info|warning|error|question] [--default N] [--answer IDX] [--shot F.ppm]",
     "show a message box on the headless desktop and print buttons=B1|B2|... default=Bn answer=IDX; --answer "
     "presses that button, --shot writes the box before it is answered",
     cmdMsgbox},
    {"dialog-demo", "--script \"STEP; STEP...\" [--shot F.ppm]",
     "run a template dialog answered by the steps (key NAME, click ID, close); print each WM_COMMAND and end=ID",
     cmdDialogDemo},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
