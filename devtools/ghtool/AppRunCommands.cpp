// ghtool app-run: the whole program run in this process on the headless
// desktop, driven by a script. The steps run one at a time at idle points of
// the program's own loop once the main window is shown; each prints "> STEP"
// before what it shows. Boxes and questions print "asked: TEXT -> ANSWER".
// When the steps are done the main window is asked to close, and "exit=N"
// is printed when the entry function returns.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AppMain.h"
#include "AppRun.h"
#include "Config.h"
#include "Core.h"
#include "CoreRun.h"
#include "GcButton.h"
#include "GcMessageDlg.h"
#include "GcTextBlock.h"
#include "GhTool.h"
#include "MainForm.h"
#include "MainFormDump.h"
#include "PicFrame.h"
#include "Picture.h"
#include "PictureFramePanel.h"
#include "Selection.h"
#include "PlatCopyData.h"
#include "PlatDialog.h"
#include "PlatFileDrop.h"
#include "PlatInput.h"
#include "PlatMessage.h"
#include "PlatMessageBox.h"
#include "PlatMessageQueue.h"
#include "PlatSystem.h"
#include "PlatModal.h"
#include "PlatDesktop.h"
#include "StartShot.h"
#include "ToolMode.h"
#include "ToolModeSrv.h"
#include "UserLogSrv.h"
#include "VclApplication.h"

namespace ghtool {

// --- the topics -------------------------------------------------------------------

namespace {

// A timer drives the script: tick runs one step, and only after that step returns does
// scheduleNext arm the timer for the following one, so steps do not overlap. Modal loops opened by
// a step go through modalHook, which takes the oldest queued answer or the loop's default. That is
// why a modal step must stand before the step that opens the dialog. The state of the run sits in
// a Run on the stack of cmdAppRun, reached through g_run while the program's entry function runs.
// Topics and extra steps come from registries that other files fill during static initialization.
std::vector<AppRunTopic>& topicRegistry()
{
    // Built on first use, because tables in other source files may register before this file's own
    // statics are initialized.
    static std::vector<AppRunTopic> topics;
    return topics;
}

}  // namespace

AppRunTopicTable::AppRunTopicTable(const AppRunTopic* topics, std::size_t count)
{
    // The entries are copied, but their name and usage pointers are not followed, so those strings
    // must outlive the run.
    topicRegistry().insert(topicRegistry().end(), topics, topics + count);
}

namespace {

std::vector<AppRunStep>& stepRegistry()
{
    // A function static for the same reason as the topics: its users are constructors of static
    // objects.
    static std::vector<AppRunStep> steps;
    return steps;
}

}  // namespace

AppRunStepTable::AppRunStepTable(const AppRunStep* steps, std::size_t count)
{
    stepRegistry().insert(stepRegistry().end(), steps, steps + count);
}

AppRunModalWatcher& appRunModalWatcher()
{
    // Callers assign through the returned reference, and null means that modalHook calls no
    // watcher.
    static AppRunModalWatcher watcher = nullptr;
    return watcher;
}

std::string appRunQuoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        // The backslash goes out before the character itself, so a"b becomes "a\"b" with the outer
        // quotes.
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

namespace {

// --- the built-in topics ------------------------------------------------------------

bool printWindows(const std::string& argument)
{
    if (!argument.empty())
        return false;
    const GcPictureFramePanel* panel = theMainForm->framePanel;
    // Without a panel the count is 0, so the loop below does not touch the null pointer.
    const int count = panel ? panel->frameCount() : 0;
    std::printf("windows %d\n", count);
    for (int i = 0; i < count; ++i) {
        const TPicFrame* frame = panel->frames()[i];
        // A frame may have no picture; its line then shows kind=-1, zero sizes and an empty file
        // name, so the fields stay in place.
        const GH::Picture* picture = frame->getPicture();
        const Selection* selection = picture ? picture->selection() : nullptr;
        const ClipRect sel = selection ? selection->bounds() : ClipRect();
        std::printf("window %d active=%d kind=%d modified=%d layers=%d size=%dx%d zoom=%g file=%s caption=%s "
                    "sel=%d,%d,%d,%d dpi=%g,%g bounds=%d,%d,%d,%d state=%s\n",
                    i,
                    frame == panel->activeFrame() ? 1 : 0, picture ? int(picture->kind()) : -1,
                    picture && picture->isModified() ? 1 : 0, picture ? picture->layerCount() : 0,
                    picture ? int(picture->width()) : 0, picture ? int(picture->size().height) : 0, frame->getZoom(),
                    appRunQuoted(picture ? picture->fileName().c_str() : "").c_str(),
                    appRunQuoted(frame->getCaption().c_str()).c_str(), sel.left, sel.top, sel.right, sel.bottom,
                    picture ? picture->resolutionX() : 0.0, picture ? picture->resolutionY() : 0.0,
                    frame->GetLeft(), frame->GetTop(), frame->GetWidth(), frame->GetHeight(),
                    frame->isMaximized()   ? "maximized"
                    : frame->isMinimized() ? "minimized"
                                           : "normal");
    }
    return true;
}

bool printCounters(const std::string& argument)
{
    if (!argument.empty())
        return false;
    const UserLogSrv* log = theCore ? theCore->userLogSrv : nullptr;
    // No log is not a wrong argument: the topic prints nothing and succeeds.
    if (!log)
        return true;
    // The map orders the counters by name, so the dump does not depend on the order in which
    // counters() holds them.
    std::map<std::string, long long> sorted;
    for (const auto& entry : log->counters())
        sorted[entry.first.c_str()] = entry.second;
    for (const auto& entry : sorted)
        std::printf("%s=%lld\n", entry.first.c_str(), entry.second);
    return true;
}

bool printConfig(const std::string& argument)
{
    if (!argument.empty())
        return false;
    printMainFormConfig();
    return true;
}

bool printTree(const std::string& argument)
{
    if (!argument.empty() && argument != "bounds")
        return false;
    // The only argument that gets here besides an empty one is "bounds", so not being empty is
    // enough to turn the bounds on.
    printMainFormTree(*theMainForm, !argument.empty());
    return true;
}

bool printMembers(const std::string& argument)
{
    if (!argument.empty())
        return false;
    printMainFormMembers(*theMainForm);
    return true;
}

bool printMenu(const std::string& argument)
{
    // The argument is judged by printMainFormMenu, whose result decides whether it is reported as
    // bad.
    return printMainFormMenu(*theMainForm, argument);
}

bool printTool(const std::string& argument)
{
    if (!argument.empty())
        return false;
    const ToolMode* tool = theCore && theCore->toolModeSrv ? theCore->toolModeSrv->current(false) : nullptr;
    const GcButton* down = nullptr;
    // A name that gives no GcButton is skipped. If several buttons are down, the last one in this
    // list is printed.
    for (const char* name : {"moverButton",   "zoomButton",   "selRectButton", "selLassoButton", "selPaintButton",
                             "magicWandButton", "cropButton", "horizonButton", "textButton",     "redEyesButton",
                             "smoothButton",  "sharpenButton", "cloneButton",  "floodFillButton", "gradientButton",
                             "paintButton",   "penButton",    "pipetteButton"}) {
        const auto* b = dynamic_cast<const GcButton*>(mainFormMember(*theMainForm, name));
        if (b && b->isDown())
            down = b;
    }
    std::printf("tool current=%d down=%s\n", tool ? int(tool->id()) : 0,
                down ? mainFormMemberName(*theMainForm, down).c_str() : "none");
    return true;
}

bool printRecent(const std::string& argument)
{
    if (!argument.empty())
        return false;
    const auto* mru = dynamic_cast<const TMenuItem*>(theMainForm->FindComponent("MRUFilesMI"));
    // A missing item prints no lines but is no error of the argument.
    if (!mru)
        return true;
    for (int i = 0; i < mru->GetCount(); ++i)
        std::printf("recent %d caption=%s\n", mru->GetItem(i)->GetTag(),
                    appRunQuoted(mru->GetItem(i)->GetCaption().c_str()).c_str());
    return true;
}

const AppRunTopic kTopics[] = {
    {"windows", "", printWindows}, {"counters", "", printCounters}, {"config", "", printConfig},
    {"tree", "[bounds]", printTree}, {"members", "", printMembers}, {"menu", "[NAME]", printMenu},
    {"tool", "", printTool},       {"recent", "", printRecent},
};

GHTOOL_APP_RUN_TOPICS(kTopics);

// --- the run ----------------------------------------------------------------------------

std::string lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text)
{
    // For "  a b " the first index is 2 and the last is 4, so three characters remain: "a b".
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Words separated by blanks; "..." keeps blanks inside one word.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::string current;
    // The flag any records that a word has begun, even an empty one: a "b c" "" gives three words,
    // the last of them empty. A quote left open runs to the end of the text.
    bool quoted = false, any = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any)
                out.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        out.push_back(current);
    return out;
}

struct Run {
    std::vector<std::string> steps;
    // Index of the next step to start. It moves on before the step runs, so the steps from here on
    // are those that were not started.
    std::size_t next = 0;
    // One entry answers one modal loop, and its strings are the actions within that loop.
    std::deque<std::vector<std::string>> modalAnswers;
    // The pending timer's id, or 0 when none is armed.
    UINT_PTR timer = 0;
    // Time stamp of the last input event; feedInput advances it.
    uint32_t inputTime = 0;
    // Set while the main window is asked to close; tick does nothing as long as it is set.
    bool closing = false;
};

// Points at the local Run of cmdAppRun and is null outside the program's run, so modalHook tests
// it first.
Run* g_run = nullptr;

// Boxes shown without a loop, and the lines of the loops that take their
// default, in the script's own words.
class AskedSink : public plat::MessageSink {
public:
    // Installing returns the sink that was active before, and the destructor puts it back. Nested
    // sinks must therefore end in reverse order.
    AskedSink() : m_previous(plat::setMessageSink(this)) {}
    ~AskedSink() override { plat::setMessageSink(m_previous); }
    AskedSink(const AskedSink&) = delete;
    AskedSink& operator=(const AskedSink&) = delete;
    void show(const plat::Message& message) override
    {
        std::printf("asked: %s\n", message.text.c_str());
        std::fflush(stdout);
    }
    // A question asked here has no loop that a queued answer could reach, so it gets Cancel
    // whatever buttons it offers.
    plat::MessageAnswer ask(const plat::Message& message, plat::MessageButtons) override
    {
        std::printf("asked: %s -> IDCANCEL\n", message.text.c_str());
        std::fflush(stdout);
        return plat::MessageAnswer::Cancel;
    }

private:
    plat::MessageSink* m_previous;
};

// The replies the program sends to other programs' windows, printed with
// their bytes; sends to its own main window (the command line's commands)
// go on to it.
class ReplyPrinter : public plat::CopyDataReceiver {
public:
    ReplyPrinter() : m_previous(plat::setCopyDataReceiver(this)) {}
    ~ReplyPrinter() override { plat::setCopyDataReceiver(m_previous); }
    ReplyPrinter(const ReplyPrinter&) = delete;
    ReplyPrinter& operator=(const ReplyPrinter&) = delete;
    void receiveCopyData(HWND target, HWND sender, const COPYDATASTRUCT& data) override
    {
        // Only the main window's handle is passed on; a send to another target ends here as a
        // printed line.
        if (theMainForm && target == theMainForm->GetHandle()) {
            SendMessageA(target, WM_COPYDATA, WPARAM(sender), LPARAM(&data));
            return;
        }
        std::string hex;
        const auto* bytes = static_cast<const uint8_t*>(data.lpData);
        // A null data pointer prints an empty byte list, even when cbData is not zero.
        for (DWORD i = 0; bytes && i < data.cbData; ++i) {
            // Two digits and the terminator: the byte 10 becomes "0a".
            char two[3];
            std::snprintf(two, sizeof two, "%02x", bytes[i]);
            hex += two;
        }
        std::printf("reply %llu to=0x%llx cbData=%u bytes=%s\n", static_cast<unsigned long long>(data.dwData),
                    static_cast<unsigned long long>(uintptr_t(target)), unsigned(data.cbData), hex.c_str());
        std::fflush(stdout);
    }

private:
    plat::CopyDataReceiver* m_previous;
};

std::string boxText(HWND box)
{
    char text[4096] = {0};
    GetDlgItemTextA(box, 0xFFFF, text, int(sizeof(text)));
    return text;
}

// " buttons=A|B|... icon=NAME" of a message box or the skinned message
// dialog, in the buttons' order from left to right; empty for other loops.
std::string boxButtons(const plat::ModalLoop& loop)
{
    // The left edge and caption of the buttons; the edge serves only as the sorting key.
    std::vector<std::pair<int, std::string>> found;
    std::string icon = "none";
    if (auto* dialog = dynamic_cast<GcMessageDlg*>(TWinControl::FindControl(loop.window))) {
        for (GcComponent* c : dialog->getButtons())
            if (auto* button = dynamic_cast<GcButton*>(c))
                found.emplace_back(button->getLeft(), button->getCaption().c_str());
        if (dialog->getIconImage())
            icon = "warning";
    } else if (loop.kind == plat::ModalKind::MessageBox) {
        // GetDlgItem returns null for a button the box does not have, and that id is skipped.
        for (int id = IDOK; id <= IDNO; ++id) {
            HWND button = GetDlgItem(loop.window, id);
            if (!button)
                continue;
            char text[256] = {0};
            GetWindowTextA(button, text, int(sizeof(text)));
            RECT r{};
            GetWindowRect(button, &r);
            found.emplace_back(int(r.left), text);
        }
        icon = loop.logIcon == plat::MessageIcon::Information ? "information"
               : loop.logIcon == plat::MessageIcon::Warning   ? "warning"
               : loop.logIcon == plat::MessageIcon::Stop      ? "stop"
                                                              : "none";
    } else {
        return "";
    }
    // Only the edges are compared, so buttons with the same left edge keep the order in which they
    // were found.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out = " buttons=";
    // Buttons Yes and No without an icon give " buttons=Yes|No icon=none".
    for (std::size_t i = 0; i < found.size(); ++i)
        out += (i ? "|" : "") + found[i].second;
    return out + " icon=" + icon;
}

plat::ModalAction modalAction(const std::string& step, plat::ModalKind kind)
{
    // Only the first word is lowered; captions and key names keep their case.
    const std::string word = lower(step.substr(0, step.find(' ')));
    if (word == "press")
        return plat::ModalAction::clickCaption(trimmed(step.substr(5)));
    if (word == "close")
        return plat::ModalAction::close();
    if (word == "key") {
        // A key name that cannot be parsed falls through, and the whole step goes to the dialog as
        // one of its own.
        UINT vk = 0, modifiers = 0;
        if (plat::parseKeyName(trimmed(step.substr(3)), &vk, &modifiers))
            return plat::ModalAction::key(vk, modifiers);
    }
    // The words ok and cancel press the standard buttons of a message box only. In other loops
    // they reach the last line and are left to the dialog.
    if (kind == plat::ModalKind::MessageBox && word == "ok")
        return plat::ModalAction::click(IDOK);
    if (kind == plat::ModalKind::MessageBox && word == "cancel")
        return plat::ModalAction::click(IDCANCEL);
    return plat::ModalAction::step(step);
}

// Every modal loop: the next queued "modal" answer, else the loop's
// default; a box prints its text and the answer it gets.
void modalHook(plat::ModalLoop& loop)
{
    // The watcher runs before any answer is chosen, so it sees the window as the program opened
    // it.
    if (AppRunModalWatcher watcher = appRunModalWatcher())
        watcher(loop);
    const bool box = loop.kind == plat::ModalKind::MessageBox;
    // A loop without a window prints no modal line, but it still uses up a queued answer below.
    if (loop.window) {
        char className[256] = {0};
        GetClassNameA(loop.window, className, int(sizeof(className)));
        std::string said;
        // The text comes from the box, from the skinned dialog's text block or, for other windows,
        // from the caption.
        if (box) {
            said = boxText(loop.window);
        } else if (auto* dialog = dynamic_cast<GcMessageDlg*>(TWinControl::FindControl(loop.window))) {
            said = dialog->getTextBlock() ? dialog->getTextBlock()->getText().c_str() : "";
        } else {
            char caption[1024] = {0};
            GetWindowTextA(loop.window, caption, int(sizeof(caption)));
            said = caption;
        }
        std::printf("modal: %s %s%s\n", className, appRunQuoted(said).c_str(), boxButtons(loop).c_str());
        std::fflush(stdout);
    }
    if (g_run && !g_run->modalAnswers.empty()) {
        // Copied and taken off the queue before use, so a loop opened while this answer is carried
        // out gets the following entry.
        const std::vector<std::string> answer = g_run->modalAnswers.front();
        g_run->modalAnswers.pop_front();
        // The skinned message dialog's buttons are no windows: "press
        // CAPTION" ends it with that button's answer.
        if (auto* dialog = dynamic_cast<GcMessageDlg*>(TWinControl::FindControl(loop.window)))
            if (answer.size() == 1 && lower(answer[0].substr(0, answer[0].find(' '))) == "press") {
                // Skips the five letters of "press". The caption must match exactly, including its
                // case; without a match the answer takes the general way below.
                const std::string caption = trimmed(answer[0].substr(5));
                for (GcComponent* c : dialog->getButtons()) {
                    auto* button = dynamic_cast<GcButton*>(c);
                    if (button && caption == button->getCaption().c_str()) {
                        // The low byte of the tag selects the result: a tag of 0x203 gives 3 and
                        // so mrYes. Values other than 1, 3 and 4 give mrCancel.
                        const int kind = button->tag & 0xFF;
                        dialog->SetModalResult(kind == 1 ? mrOk : kind == 3 ? mrYes : kind == 4 ? mrNo : mrCancel);
                        // The result is already set, so no actions are scheduled for this loop.
                        return;
                    }
                }
            }
        // The actions keep the order of the script, because one may prepare the next, such as a
        // key that moves the focus before ok.
        plat::ModalAnswer actions;
        for (const std::string& step : answer)
            actions.push_back(modalAction(step, loop.kind));
        if (box) {
            // Joins the steps for the log: a box "Save?" answered by two steps prints asked: Save?
            // -> key TAB, ok.
            std::string said;
            for (const std::string& step : answer)
                said += (said.empty() ? "" : ", ") + step;
            std::printf("asked: %s -> %s\n", boxText(loop.window).c_str(), said.c_str());
            std::fflush(stdout);
        }
        plat::scheduleModalAnswer(loop, actions);
        return;
    }
    if (box) {
        // The answer is cut from logText behind the text and four more characters. With the text
        // "Save?" and the logText "Save? -> IDYES", the cut is at 5 + 4 = 9 and leaves IDYES. A
        // logText too short for that means IDOK.
        const std::string text = boxText(loop.window);
        // A box of more than an OK button names its default after its text.
        const std::string answer = loop.logText.size() > text.size() + 4 ? loop.logText.substr(text.size() + 4) : "IDOK";
        std::printf("asked: %s -> %s\n", text.c_str(), answer.c_str());
        std::fflush(stdout);
        // The line has just been printed here, so the loop goes on with an empty logText.
        loop.logText.clear();
    }
    plat::takeModalDefault(loop);
}

void pump()
{
    Application->ProcessMessages();
}

void feedInput(plat::InputEvent e)
{
    // Events get rising times 100 apart: the three of a first button step carry 100, 200 and 300.
    e.time = (g_run->inputTime += 100);
    plat::postInput(e);
}

// The item whose menu opens when the item is reached: the top-level item
// over it (the item itself for a top-level one).
TMenuItem* topItemOf(TMenuItem* item)
{
    const TMenuItem* root = theMainForm->MainMenu1->GetItems();
    std::vector<TMenuItem*> tops;
    // Hidden items are left out because the index into tops is also used for getMenuBarItem below.
    // If the second of three is hidden, the third has index 1.
    for (int i = 0; i < root->GetCount(); ++i)
        if (root->GetItem(i)->GetVisible())
            tops.push_back(root->GetItem(i));
    // Climbs from the item towards the root and stops at the first ancestor that belongs to the
    // bar.
    for (TMenuItem* p = item; p; p = p->GetParent()) {
        TMenuItem* parent = p->GetParent();
        if (parent == root)
            return p;
        // Once the menu bar is built, the items live in its popups.
        for (std::size_t k = 0; k < tops.size(); ++k)
            if (parent && parent == theMainForm->getMenuBarItem(int(k)))
                return tops[k];
    }
    // Null means that the item hangs under no visible top-level menu; stepMenu then clicks it
    // without opening one.
    return nullptr;
}

bool stepMenu(const std::string& name)
{
    // An unknown name and a component that is no menu item both give null here, and the step is
    // reported as bad.
    auto* item = dynamic_cast<TMenuItem*>(theMainForm->FindComponent(name.c_str()));
    if (!item)
        return false;
    TMenuItem* top = topItemOf(item);
    // Runs the top menu's handler first, as opening the menu would, so that any state it sets on
    // the items is in place before they are tested below.
    if (top && top->OnClick)
        top->OnClick(top);
    pump();
    // For a top-level item the handler above was the whole click.
    if (top == item)
        return true;
    // An item a user could not click is reported rather than clicked, and the step still counts as
    // valid.
    if (!item->GetVisible())
        std::printf("%s hidden\n", name.c_str());
    else if (!item->GetEnabled())
        std::printf("%s disabled\n", name.c_str());
    else
        item->Click();
    return true;
}

bool stepButton(const std::string& name)
{
    // Takes the name of a main form member, while the menu step looks up a component name.
    auto* button = dynamic_cast<GcButton*>(mainFormMember(*theMainForm, name));
    if (!button)
        return false;
    // The middle of the button in screen coordinates: a button of 24 by 20 is hit at 12,10 from
    // its corner.
    const GPoint at = button->clientToScreen(GPoint(button->getWidth() / 2, button->getHeight() / 2));
    plat::InputEvent e;
    e.x = at.x;
    e.y = at.y;
    // The move comes first, so the pointer is over the button before it is pressed.
    e.type = plat::InputEvent::Type::Move;
    feedInput(e);
    e.type = plat::InputEvent::Type::ButtonDown;
    feedInput(e);
    e.type = plat::InputEvent::Type::ButtonUp;
    feedInput(e);
    return true;
}

bool stepKey(const std::string& keys)
{
    UINT vk = 0, modifiers = 0;
    if (!plat::parseKeyName(keys, &vk, &modifiers))
        return false;
    // The key belongs to no modal loop, so an empty one is passed.
    plat::performModalAction(plat::ModalLoop(), plat::ModalAction::key(vk, modifiers));
    return true;
}

bool stepDrop(const std::string& paths)
{
    // Paths that contain blanks must be quoted: "my picture.png" b.png drops two files.
    const std::vector<std::string> names = words(paths);
    if (names.empty())
        return false;
    // Beside the picture windows (the main window's top-left corner): files
    // dropped on a picture window become its layers instead.
    const POINT at{1, 1};
    if (!plat::dropFiles(theMainForm->GetHandle(), names, at))
        std::printf("drop refused\n");
    return true;
}

bool stepCopyData(const std::string& argument)
{
    const std::vector<std::string> parts = words(argument);
    long long command = 0;
    // Exactly two words are needed, and the command must fit in 32 bits without a sign.
    if (parts.size() != 2 || !parseInt(parts[0], command) || command < 0 || command > 0xFFFFFFFFLL)
        return false;
    std::ifstream in(parts[1], std::ios::binary);
    if (!in) {
        // An unreadable file gets its own line and true, since the step itself was well formed.
        std::printf("copydata: cannot read %s\n", parts[1].c_str());
        return true;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    COPYDATASTRUCT data{};
    data.dwData = ULONG_PTR(command);
    data.cbData = DWORD(bytes.size());
    // Points into bytes without copying. That is enough because SendMessageA returns only after
    // the window has handled the message.
    data.lpData = bytes.data();
    // Sent to the window itself, so that the replies it sends are the
    // only sends the run's receiver sees.
    const LRESULT answer = SendMessageA(theMainForm->GetHandle(), WM_COPYDATA, 0, LPARAM(&data));
    std::printf("result=%lld\n", static_cast<long long>(answer));
    return true;
}

bool stepShot(const std::string& file)
{
    if (file.empty())
        return false;
    // Finishes batched drawing, so that the shot shows it.
    GdiFlush();
    // The ending is compared with its case, and a name that consists only of ".ppm" is too short.
    // Other names are written as PNG.
    const bool ppm = file.size() > 4 && file.compare(file.size() - 4, 4, ".ppm") == 0;
    if (!(ppm ? plat::saveScreenshot(file) : saveDesktopPng(file)))
        std::printf("shot: cannot write %s\n", file.c_str());
    return true;
}

bool stepPrint(const std::string& argument)
{
    // Without a blank, find gives npos and the whole argument is the name. For "tree bounds" the
    // name is tree and the rest is bounds.
    const std::string name = argument.substr(0, argument.find(' '));
    const std::string rest = name.size() < argument.size() ? trimmed(argument.substr(name.size())) : std::string();
    // The first entry with the name wins. The order between source files is not fixed, so topic
    // names have to be unique.
    for (const AppRunTopic& topic : topicRegistry())
        if (name == topic.name) {
            if (!topic.print(rest))
                std::printf("print %s: bad argument\n", name.c_str());
            return true;
        }
    std::printf("print: no topic %s\n", name.c_str());
    return true;
}

// Declared ahead because tick and scheduleNext refer to each other.
void scheduleNext(UINT milliseconds);

// One step; false when the run is over (the main window asked to close).
bool runStep(const std::string& step, UINT& delay)
{
    std::printf("> %s\n", step.c_str());
    // Flushed before the step runs, so that a run which hangs or crashes shows the step it was in.
    std::fflush(stdout);
    const std::string verb = step.substr(0, step.find(' '));
    const std::string rest = verb.size() < step.size() ? trimmed(step.substr(verb.size())) : std::string();
    bool known = true;
    if (verb == "menu")
        known = stepMenu(rest);
    else if (verb == "button")
        known = stepButton(rest);
    else if (verb == "key")
        known = stepKey(rest);
    else if (verb == "modal") {
        // The commas split one loop's answer into its actions: "modal key TAB, ok" queues one
        // entry of two strings. Empty parts are dropped, and an answer with no parts left is a bad
        // step.
        std::vector<std::string> answer;
        for (const std::string& part : splitText(rest, ','))
            if (!trimmed(part).empty())
                answer.push_back(trimmed(part));
        known = !answer.empty();
        if (known)
            g_run->modalAnswers.push_back(answer);
    } else if (verb == "drop")
        known = stepDrop(rest);
    else if (verb == "copydata")
        known = stepCopyData(rest);
    else if (verb == "wait") {
        long long ms = 0;
        // At most ten minutes. The wait only delays the timer for the next step, so the program's
        // loop goes on meanwhile.
        known = parseInt(rest, ms) && ms >= 0 && ms <= 600000;
        if (known)
            delay = UINT(ms);
    } else if (verb == "shot")
        known = stepShot(rest);
    else if (verb == "close") {
        // Set before the request, because closing may show questions that run loops of their own.
        g_run->closing = true;
        if (!theMainForm->requestClose())
            std::printf("close refused\n");
        else
            return false;
        // After a refusal the script goes on, so tick must be allowed to work again.
        g_run->closing = false;
    } else if (verb == "print")
        known = stepPrint(rest);
    else {
        known = false;
        // Reached only for words not built in above, so an added step cannot replace a built-in
        // one.
        for (const AppRunStep& added : stepRegistry())
            if (verb == added.name) {
                known = added.run(rest);
                break;
            }
    }
    if (!known)
        std::printf("bad step: %s\n", step.c_str());
    std::fflush(stdout);
    return true;
}

void tick(HWND, UINT, UINT_PTR, DWORD)
{
    // A timer repeats until it is killed. Left alive, it would fire again inside a modal loop
    // opened by the step and start another step there.
    KillTimer(0, g_run->timer);
    g_run->timer = 0;
    if (!theMainForm || g_run->closing)
        return;
    // Lets the effects of the previous step, such as posted input, be handled before the next step
    // looks at the program. That may end the program, hence the second test.
    pump();
    if (!theMainForm || Application->GetTerminated())
        return;
    if (g_run->next < g_run->steps.size()) {
        UINT delay = 0;
        // The index moves on before the call. After a close that was accepted, runStep returns
        // false and no further timer is set.
        if (runStep(g_run->steps[g_run->next++], delay))
            scheduleNext(delay);
        return;
    }
    // The script is done: the program leaves by its normal close, or ends
    // its loop when the close is refused, so that a run always ends.
    g_run->closing = true;
    if (!theMainForm->requestClose()) {
        std::printf("close refused\n");
        Application->Terminate();
    }
}

void scheduleNext(UINT milliseconds)
{
    // A timer without a window gets its id from the system, so the id must be kept for KillTimer.
    g_run->timer = SetTimer(0, 0, milliseconds, tick);
}

void started()
{
    // Only arms a timer, so the first step runs from the message loop and not inside the start
    // hook.
    scheduleNext(0);
}

int cmdAppRun(const Args& args)
{
    std::string data, steps, script, startAnswers;
    std::vector<std::string> programArgs;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option that stands last has no value and fails the test, which leads to the usage
        // text.
        if (args[i] == "--data" && i + 1 < args.size())
            data = args[++i];
        else if (args[i] == "--modal" && i + 1 < args.size())
            startAnswers = args[++i];
        else if (args[i] == "--steps" && i + 1 < args.size())
            steps = args[++i];
        else if (args[i] == "--script" && i + 1 < args.size())
            script = args[++i];
        else if (args[i] == "--") {
            // What follows "--" goes to the program unread, even where it looks like an option of
            // app-run.
            programArgs.assign(args.begin() + std::ptrdiff_t(i) + 1, args.end());
            break;
        } else
            return usage("app-run");
    }
    // The two sources exclude each other. With neither, the script is empty and the first tick
    // closes the program.
    if (!steps.empty() && !script.empty())
        return usage("app-run");
    Run run;
    if (!script.empty()) {
        std::ifstream in(script);
        if (!in)
            return fail("cannot read " + script);
        std::string line;
        while (std::getline(in, line)) {
            // Lines are trimmed first, so an indented # also marks a comment line.
            const std::string t = trimmed(line);
            if (!t.empty() && t[0] != '#')
                run.steps.push_back(t);
        }
    } else {
        run.steps = scriptSteps(steps);
    }
    // The answers of the loops the start shows before the script runs (the
    // start-up offers), one loop's steps after the other's.
    for (const std::string& loop : scriptSteps(startAnswers)) {
        std::vector<std::string> answer;
        for (const std::string& part : splitText(loop, ','))
            if (!trimmed(part).empty())
                answer.push_back(trimmed(part));
        if (!answer.empty())
            run.modalAnswers.push_back(answer);
    }

    // These three objects must outlive the program's run. They are destroyed in reverse order when
    // the function returns.
    ProgramFolderForRun folder(data);
    AskedSink sink;
    ReplyPrinter replies;
    plat::ModalHook previousHook = plat::setModalHook(modalHook);
    // A copy, not a reference, since the next line changes the hooks themselves.
    const StartHooks savedHooks = startHooks();
    startHooks().started = started;
    g_run = &run;

    const std::string program = plat::executablePath();
    // Owns the strings that argv points into, so it must not change once the pointers are taken.
    std::vector<std::string> argvText;
    argvText.push_back(program);
    argvText.insert(argvText.end(), programArgs.begin(), programArgs.end());
    std::vector<char*> argv;
    for (std::string& a : argvText)
        argv.push_back(a.data());
    // Closes the array as main expects and is not counted: two program arguments give a count of 3
    // and four entries.
    argv.push_back(nullptr);
    const int rc = glimmerhausMain(int(argvText.size()), argv.data());

    // The program can end with a timer still armed; tick would then use g_run after it is null.
    if (run.timer)
        KillTimer(0, run.timer);
    // Cleared before run goes out of scope.
    g_run = nullptr;
    startHooks() = savedHooks;
    plat::setModalHook(std::move(previousHook));
    // Names the steps that were not started: with five steps and next at 3, it lists the last two
    // and prints steps left=2.
    for (std::size_t i = run.next; i < run.steps.size(); ++i)
        std::printf("not run: %s\n", run.steps[i].c_str());
    if (run.next < run.steps.size())
        std::printf("steps left=%d\n", int(run.steps.size() - run.next));
    std::printf("exit=%d\n", rc);
    std::fflush(stdout);
    // The program's own result is only printed in the exit line; app-run itself succeeds once the
    // run is over.
    return 0;
}

const Command kCommands[] = {
    {"app-run", "[--data DIR] [--modal \"STEP, STEP...; STEP...\"] [--steps \"STEP; STEP...\" | --script FILE] [-- ARGS...]",
     "runs the program with ARGS in this process on the headless desktop; the steps (menu NAME, button MEMBER, "
     "key KEYS, modal STEP, STEP... (press CAPTION, key KEYS, close, ok, cancel or the dialog's own), drop PATH..., copydata N FILE, wait MS, shot FILE, close, print TOPIC, "
     "record I FILE, effect ID, capture-save FOLDER FORMAT, capture-open, hotkey ID) run at idle points once the "
     "main window is shown (--modal answers the modal loops the start shows first, one loop's steps after the "
     "other's, as the modal step does); replies to other programs print as reply N to=HWND cbData=N bytes=HEX",
     cmdAppRun},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
