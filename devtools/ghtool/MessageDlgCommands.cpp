// ghtool's commands over the three ways the program asks: the skinned
// message dialog (its layout, a scripted answer, the remembered answers in a
// settings file, a shot), the plain message box with a scripted platform
// answer, and the one-line edit dialog with typed text.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GIniFile.h"
#include "GModule.h"
#include "GResString.h"
#include "GcButton.h"
#include "GcCheckBox.h"
#include "GcEnv.h"
#include "GcMessageBox.h"
#include "GcMessageDlg.h"
#include "GcSimple.h"
#include "GcTextBlock.h"
#include "GhTool.h"
#include "LoaderSrv.h"
#include "PlatEditEngine.h"
#include "PlatInput.h"
#include "PlatMessageBox.h"
#include "PlatModal.h"
#include "SkinFormEnv.h"
#include "SkinSrv.h"
#include "SkinStage.h"
#include "TEditDlg.h"
#include "VclApplication.h"
#include "WindowShot.h"

namespace ghtool {
namespace {

constexpr int kStringMaker = 50286;

// Joins a string resource and a fixed name; cmdShowMsg sets the result as the message box caption
// before showing the box.
GString programTitle()
{
    return LoadRStr(kStringMaker) + " Glimmerhaus";
}

// --- the skins, the settings file and the input of one run -----------------

std::string g_iniPath;

// The skins and the settings file in the hooks; everything is given back
// in the destructor.
struct Stage {
    SkinStage skins;

    // The skins come first: when they fail to open, neither the path nor the settings hook has
    // been touched.
    bool open(const std::string& iniPath, std::string& error)
    {
        if (!skins.open(error))
            return false;
        // Kept in a global because the hook below captures nothing and may be called long after
        // this function returned.
        g_iniPath = iniPath;
        // Each call builds a new GIniFile on the path; with an empty path it returns null, which
        // is how a run without --ini goes without a settings file.
        gcEnv().programIni = [] { return g_iniPath.empty() ? nullptr : new GIniFile(g_iniPath.c_str()); };
        return true;
    }
};

// Stamps events with an artificial clock that runs on through the whole process: 1600, 2200, 2800
// and so on. The event is taken by value, so callers can reuse theirs.
void feedInput(plat::InputEvent e)
{
    static uint32_t time = 1000;
    e.time = (time += 600);
    plat::postInput(e);
}

// The move comes before the press, so the pointer is already over the target when the button goes
// down. With feedInput's steps of 600, two successive clicks have their presses 1800 apart.
void clickAt(const GPoint& screen)
{
    for (auto type : {plat::InputEvent::Type::Move, plat::InputEvent::Type::ButtonDown,
                      plat::InputEvent::Type::ButtonUp}) {
        plat::InputEvent e;
        e.type = type;
        e.x = screen.x;
        e.y = screen.y;
        feedInput(e);
    }
}

// Clicks the centre of the component. Its bounds are relative to the client area, hence the
// conversion: 10,20 to 90,44 gives the client point 50,32.
void clickComponent(SkinForm& form, const GcComponent& c)
{
    const GRect b = c.getBounds();
    clickAt(form.clientToScreen(GPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2)));
}

// The button's position counts from the window's own corner, not the client area, so it is added
// to left and top directly: left 100, x 280 and width 20 give 390. A form without the button gets
// no input.
void clickCloseButton(SkinForm& form)
{
    if (const NcButton* close = form.getTitleCloseButton())
        clickAt(GPoint(form.getLeft() + close->x + close->width / 2, form.getTop() + close->y + close->height / 2));
}

// Sends a key-down and key-up pair for each code point, not each byte, so an umlaut is one key
// press.
void typeText(const std::string& utf8)
{
    for (char32_t c : plat::decodeUtf8(utf8)) {
        plat::InputEvent e;
        e.type = plat::InputEvent::Type::KeyDown;
        e.vk = 0xE2;  // a key that only types its character
        e.codePoint = uint32_t(c);
        feedInput(e);
        e.type = plat::InputEvent::Type::KeyUp;
        // The character travels with the key-down alone; the release carries none, so it can't be
        // entered twice.
        e.codePoint = 0;
        feedInput(e);
    }
}

// Runs the step on entry of the first modal loop; further loops take their
// default. Counts the loops.
class OnModal {
public:
    explicit OnModal(std::function<void(plat::ModalLoop&)> step) : m_step(std::move(step))
    {
        // The hook captures this, so the object must stay where it is until the destructor puts
        // the previous hook back.
        m_previous = plat::setModalHook([this](plat::ModalLoop& loop) {
            // The counter is compared before it is raised, so only the first loop sees 0. Later
            // loops, such as a message raised by the step's input, are answered by default instead
            // of waiting for input nobody sends.
            if (loops++ == 0 && m_step)
                m_step(loop);
            else
                plat::takeModalDefault(loop);
        });
    }
    ~OnModal() { plat::setModalHook(std::move(m_previous)); }
    int loops = 0;

private:
    std::function<void(plat::ModalLoop&)> m_step;
    plat::ModalHook m_previous;
};

// Prints left, top, width and height, not the right and bottom edges: 10,20 to 110,45 comes out as
// 10 20 100 25.
void printRect(const char* what, const GRect& r)
{
    std::printf("%s %d %d %d %d\n", what, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// --- msgdlg ------------------------------------------------------------------

int cmdMsgDlg(const Args& args)
{
    if (args.empty())
        return usage("msgdlg");
    GcMsgButtonVector buttons;
    long long id = 0, icon = 0;
    std::string ini, answer, shot;
    bool tick = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool more = i + 1 < args.size();
        if (a == "--buttons" && more) {
            for (const std::string& item : splitText(args[++i], ',')) {
                // Splits at the last colon, so a caption may contain colons: "Save: all:3" is the
                // caption "Save: all" with kind 3. A comma can't be part of a caption, as the list
                // is split there first.
                const auto colon = item.rfind(':');
                long long kind = 0;
                if (colon == std::string::npos || !parseInt(item.substr(colon + 1), kind) || kind < INT32_MIN ||
                    kind > INT32_MAX)
                    return fail("--buttons wants CAPTION:KIND,...");
                buttons.push_back(GcMsgButton{int32_t(kind), GString(item.substr(0, colon).c_str())});
            }
        } else if (a == "--id" && more) {
            // The id is handed to the dialog as a uint8_t, so this range keeps it from being cut.
            if (!parseInt(args[++i], id) || id < 0 || id > 255)
                return fail("--id wants 0 to 255");
        } else if (a == "--icon" && more) {
            if (!parseInt(args[++i], icon) || icon < INT32_MIN || icon > INT32_MAX)
                return usage("msgdlg");
        } else if (a == "--ini" && more) {
            ini = args[++i];
        } else if (a == "--tick") {
            tick = true;
        } else if (a == "--answer" && more) {
            answer = args[++i];
        } else if (a == "--shot" && more) {
            shot = args[++i];
        } else {
            return usage("msgdlg");
        }
    }
    long long answerKind = 0;
    if (!answer.empty() && answer != "close" && !parseInt(answer, answerKind))
        return fail("--answer wants a button kind or close");

    // Opened before the dialog is built, and declared before it so that the skins and hooks
    // outlast it.
    Stage stage;
    std::string error;
    if (!stage.open(ini, error))
        return fail(error);
    GcMessageDlg dialog(nullptr, GString(args[0].c_str()), uint8_t(id), int(icon), buttons);
    // The layout is printed straight after construction, before execute(), so it appears even if
    // the dialog is never shown.
    std::printf("client %d %d\n", dialog.getClientWidth(), dialog.getClientHeight());
    printRect("text", dialog.getTextBlock()->getBounds());
    // Icon and check box are optional; their rows are left out when the dialog has none.
    if (dialog.getIconImage())
        printRect("icon", dialog.getIconImage()->getBounds());
    if (dialog.getCheckBox())
        printRect("checkbox", dialog.getCheckBox()->getBounds());
    for (std::size_t i = 0; i < dialog.getButtons().size(); ++i) {
        const GRect b = dialog.getButtons()[i]->getBounds();
        std::printf("button %zu %d %d %d %d\n", i, b.left, b.top, b.right - b.left, b.bottom - b.top);
    }

    GcComponent* target = nullptr;
    // Only the low byte of the tag and of the wanted kind are compared, and the first match wins:
    // 258 finds a button of kind 2, and -1 one of kind 255.
    for (GcComponent* b : dialog.getButtons())
        if (!target && !answer.empty() && answer != "close" && (b->tag & 0xFF) == (answerKind & 0xFF))
            target = b;
    // Must be caught here: in the step below, a null target means the close button, so a wrong
    // kind would otherwise close the dialog.
    if (!answer.empty() && answer != "close" && !target)
        return fail("no button of kind " + answer);
    std::string shotError;
    // Runs inside execute(), once the modal loop is entered. It can't return from the command, so
    // a failed shot is kept in shotError and reported afterwards.
    OnModal onModal([&](plat::ModalLoop& loop) {
        // Taken before any input is posted, so the picture shows the dialog unanswered and the box
        // not yet ticked.
        if (!shot.empty() && !writeWindowShotPng(dialog.GetHandle(), shot, shotError) && shotError.empty())
            shotError = "cannot write " + shot;
        if (answer.empty()) {
            plat::takeModalDefault(loop);
            return;
        }
        // Posted ahead of the button, whose press is meant to end the dialog. Without a check box,
        // --tick does nothing.
        if (tick && dialog.getCheckBox())
            clickComponent(dialog, *dialog.getCheckBox());
        if (target)
            clickComponent(dialog, *target);
        else
            clickCloseButton(dialog);
    });
    const int result = dialog.execute();
    if (!shotError.empty())
        return fail(shotError);
    // If execute() returns without entering a modal loop, the step never ran and shown is 0; the
    // answer is printed either way.
    std::printf("shown=%d answer=%d\n", onModal.loops > 0 ? 1 : 0, result);
    return 0;
}

// --- showmsg -----------------------------------------------------------------

int cmdShowMsg(const Args& args)
{
    if (args.size() < 3)
        return usage("showmsg");
    long long buttons = 0, icon = 0, answer = -1;
    bool help = false;
    if (!parseInt(args[1], buttons) || buttons < 0 || buttons > 255 || !parseInt(args[2], icon) || icon < 0 ||
        icon > 255)
        return usage("showmsg");
    for (std::size_t i = 3; i < args.size(); ++i) {
        // The number is parsed within the condition, so a missing or unreadable one falls through
        // to the usage branch.
        if (args[i] == "--help")
            help = true;
        else if (args[i] == "--answer" && i + 1 < args.size() && parseInt(args[i + 1], answer))
            ++i;
        else
            return usage("showmsg");
    }
    // The initial -1 fails here too, which makes --answer mandatory.
    if (answer < 0 || answer > 0xFFFF)
        return fail("--answer wants the platform's answer id");
    Application->Initialize();
    setMessageBoxCaption(programTitle());
    setMessageBoxApplication(Application);
    std::string caption, shown;
    // Caption and children are read here because the box's window exists only while its loop runs;
    // after showMessageBox returns there is nothing left to ask.
    OnModal onModal([&](plat::ModalLoop& loop) {
        char text[256] = {};
        GetWindowTextA(loop.window, text, int(sizeof text));
        caption = text;
        // The box's buttons and its icon sign, in the order of its children.
        for (HWND child = GetWindow(loop.window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            char cls[64] = {}, label[64] = {};
            GetClassNameA(child, cls, int(sizeof cls));
            GetWindowTextA(child, label, int(sizeof label));
            // Buttons add their label and plain text fields are skipped; a child of any other
            // class is listed as "icon" with its text. The parts are joined by commas in child
            // order.
            const std::string c = cls;
            if (c == "BUTTON")
                shown += std::string(shown.empty() ? "" : ",") + label;
            else if (c != "STATIC")
                shown += std::string(shown.empty() ? "" : ",") + "icon " + label;
        }
        // Schedules a click on the button with this id, which the running loop then carries out,
        // so the result passes through showMessageBox's own mapping.
        plat::scheduleModalAnswer(loop, {plat::ModalAction::click(int(answer))});
    });
    const MsgBoxResult result =
        showMessageBox(GString(args[0].c_str()), MsgBoxButtons(buttons), MsgBoxIcon(icon), help);
    // Clears the application pointer set above; the caption stays set.
    setMessageBoxApplication(nullptr);
    std::printf("caption=%s\nbox=%s\nresult=%d\n", caption.c_str(), shown.c_str(), int(result));
    return 0;
}

// --- editdlg -----------------------------------------------------------------

int cmdEditDlg(const Args& args)
{
    if (args.size() < 2)
        return usage("editdlg");
    std::string preset, typed, press;
    // Tells an empty preset from none at all: setText() is called for --preset "" but not when the
    // option is missing.
    bool hasPreset = false;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const bool more = i + 1 < args.size();
        if (args[i] == "--preset" && more) {
            preset = args[++i];
            hasPreset = true;
        } else if (args[i] == "--type" && more) {
            typed = args[++i];
        } else if (args[i] == "--press" && more) {
            press = args[++i];
        } else {
            return usage("editdlg");
        }
    }
    // Also catches a missing --press, since the string is then still empty; without a button to
    // press, the step would have no way to end the dialog.
    if (press != "ok" && press != "cancel")
        return fail("--press wants ok or cancel");
    Stage stage;
    std::string error;
    // No settings file is used here, so the hook answers null.
    if (!stage.open("", error))
        return fail(error);
    TEditDlg dialog(nullptr, GString(args[0].c_str()), GString(args[1].c_str()));
    if (hasPreset)
        dialog.setText(GString(preset.c_str()));
    // All keys are posted before the click, so the text arrives while the dialog is still open.
    // Without --type, just the button is pressed.
    OnModal onModal([&](plat::ModalLoop&) {
        typeText(typed);
        clickComponent(dialog, press == "ok" ? *dialog.getOkButton() : *dialog.getCancelButton());
    });
    const int result = dialog.showModal();
    // The text is read from the dialog after it has closed, for cancel as well as for ok.
    std::printf("result=%d text=%s\n", result, dialog.getText().c_str());
    return 0;
}

// The KIND in msgdlg's answer is one of the caller's own button kinds, while showmsg's IDX is a
// platform id; the two aren't interchangeable.
const Command kCommands[] = {
    {"msgdlg", "TEXT --buttons CAPTION:KIND,... [--id N] [--icon K] [--ini FILE] [--tick] [--answer KIND|close] "
               "[--shot OUT.png]",
     "build the skinned message dialog, print its layout, answer it by pressing the button of that kind (or the "
     "frame's close button, --tick ticking the box first) and print shown=0|1 answer=N; --ini is the settings file",
     cmdMsgDlg},
    {"showmsg", "TEXT BUTTONS ICON [--help] --answer IDX",
     "the plain message box answered with the platform's answer id IDX (1 IDOK ... 11 IDCONTINUE); prints its "
     "caption, its buttons and icon, and result=N",
     cmdShowMsg},
    {"editdlg", "LABEL CAPTION [--preset T] [--type T] --press ok|cancel",
     "the one-line edit dialog: preset, type, press OK or Abbrechen; prints result=N text=T", cmdEditDlg},
};
GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
