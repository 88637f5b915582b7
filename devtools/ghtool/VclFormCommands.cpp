// ghtool vcl-demo: a form of the class library built by its registered
// builder, driven by a script of clicks and keys through the input path.
// Every event handler prints one line; --shot writes the form's window.
// ghtool shortcut-text and shortcut-value: the German shortcut texts.

#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "GhTool.h"
#include "PlatHotKey.h"
#include "PlatInput.h"
#include "PlatEventLoop.h"
#include "PlatModal.h"
#include "VclApplication.h"
#include "VclHint.h"
#include "VclMenu.h"
#include "VclTimer.h"
#include "WindowShot.h"

namespace ghtool {
namespace {

// Drives a small form from a script and converts shortcut values to text and back, as three ghtool
// commands. Creating TDemoForm runs buildDemoForm, which makes the controls and menus and binds
// their events by name through the table from TDemoForm::methods(). cmdVclDemo then turns script
// steps into input events, posted messages or nested modal and popup loops, and pumps messages
// after a step, so the handlers' lines come out in script order. The modal and popup steps also
// take the steps after them that belong to them, because their calls block until the dialog or
// menu closes.
std::string keyName(WORD key)
{
    switch (key) {
    case VK_LEFT: return "Left";
    case VK_RIGHT: return "Right";
    case VK_UP: return "Up";
    case VK_DOWN: return "Down";
    case VK_TAB: return "Tab";
    case VK_RETURN: return "Return";
    case VK_ESCAPE: return "Escape";
    default: break;
    }
    // The virtual key codes of letters and digits are their upper-case ASCII codes, so the code is
    // itself the character: 0x43 gives "C". Other codes come out in decimal, for instance VK_F1 as
    // 112.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return std::string(1, char(key));
    return std::to_string(key);
}

// The modifiers come from the current key state and not from the message, so this has to be called
// while the key is being handled.
std::string shortCutName(WORD key)
{
    std::string s;
    // GetKeyState sets the high bit of its SHORT while the key is down, hence the test for a
    // negative value.
    if (GetKeyState(int(VK_CONTROL)) < 0)
        s += "ctrl+";
    if (GetKeyState(int(VK_SHIFT)) < 0)
        s += "shift+";
    if (GetKeyState(int(VK_MENU)) < 0)
        s += "alt+";
    return s + keyName(key);
}

// A windowed control that takes the arrow keys itself.
class TDemoPad : public TCustomControl {
    VCL_CLASS(TDemoPad, TCustomControl)

public:
    using TCustomControl::TCustomControl;

    // In the VCL a control gets CN_KEYDOWN before dialog navigation looks at the key. Taking the
    // arrows here keeps them from moving the focus; Tab goes on to the base class and still leaves
    // the pad.
    void WndProc(TMessage& m) override
    {
        // VK_LEFT to VK_DOWN is the unbroken run 0x25 to 0x28 (left, up, right, down), so two
        // comparisons cover exactly the four arrows.
        if (m.Msg == CN_KEYDOWN && m.WParam >= VK_LEFT && m.WParam <= VK_DOWN) {
            std::printf("CN_KEYDOWN %s\n", keyName(WORD(m.WParam)).c_str());
            // A non-zero result reports the key as handled to the sender of the message.
            m.Result = 1;
            return;
        }
        TCustomControl::WndProc(m);
    }

protected:
    void Paint() override
    {
        // The colour follows the focus, so a shot taken after some tab steps shows whether the pad
        // has it.
        GetCanvas()->GetBrush()->SetColor(Focused() ? clNavy : clGray);
        GetCanvas()->FillRect(GetClientRect());
    }
};

// A graphic control has no window of its own: its parent's window gets the mouse messages and
// passes them on, so a click here takes another route than a click on the pad.
class TDemoMarker : public TGraphicControl {
    VCL_CLASS(TDemoMarker, TGraphicControl)

public:
    using TGraphicControl::TGraphicControl;

protected:
    void Paint() override
    {
        GetCanvas()->GetBrush()->SetColor(clRed);
        GetCanvas()->FillRect(TRect(0, 0, GetWidth(), GetHeight()));
    }
};

// The names given to Published are the ones buildDemoForm passes to SetName, and TDEMOFORM is also
// the name in demoRegistration. A change on one side has to be made on the other.
class TDemoForm : public TForm {
    VCL_CLASS(TDemoForm, TForm)

    TDemoPad* Pad = Published<TDemoPad>(this, "Pad");
    TCustomControl* Field = Published<TCustomControl>(this, "Field");
    TDemoMarker* Marker = Published<TDemoMarker>(this, "Marker");

public:
    TPopupMenu* DemoPopup = Published<TPopupMenu>(this, "DemoPopup");
    TTimer* PopupTimer = Published<TTimer>(this, "PopupTimer");

    explicit TDemoForm(TComponent* owner) : TForm(owner, "TDEMOFORM") {}

    // In the VCL a form's OnShortCut sees a key before the focused control does, and setting
    // handled ends the key's way there. Ctrl+C is claimed like that; other keys travel on.
    void FormShortCut(TWMKey& msg, bool& handled)
    {
        handled = msg.CharCode == 'C' && GetKeyState(int(VK_CONTROL)) < 0;
        // The modifier keys pass the route too; they make no line.
        if (msg.CharCode == VK_CONTROL || msg.CharCode == VK_SHIFT || msg.CharCode == VK_MENU)
            return;
        std::printf("OnShortCut %s handled=%d\n", shortCutName(msg.CharCode).c_str(), handled ? 1 : 0);
    }
    void FormCloseQuery(TObject*, bool&) { std::printf("OnCloseQuery\n"); }
    void FormClose(TObject*, TCloseAction& action)
    {
        // caFree has the form destroyed after closing. It is the application's main form, so this
        // also ends the application, which cmdVclDemo notices through GetTerminated.
        action = caFree;
        std::printf("OnClose caFree\n");
    }
    void ControlKeyPress(TObject* sender, char& key)
    {
        // The cast through uint8_t keeps codes above 127 positive where char is signed: 0xFC
        // prints as 252, not -4.
        std::printf("OnKeyPress %d %s\n", int(uint8_t(key)), static_cast<TComponent*>(sender)->GetName().c_str());
    }
    void ControlEnter(TObject* sender)
    {
        std::printf("OnEnter %s\n", static_cast<TComponent*>(sender)->GetName().c_str());
    }
    void MarkerClick(TObject*) { std::printf("OnClick Marker\n"); }
    void MenuItemClick(TObject* sender)
    {
        // StripHotkey takes out the ampersand, so "&Erstes" prints as Erstes. The cast needs this
        // handler to be bound to menu items and nothing else.
        std::printf("OnClick %s\n", StripHotkey(static_cast<TMenuItem*>(sender)->GetCaption()).c_str());
    }
    // Starts the ticks as the menu opens; cmdVclDemo stops the timer once the popup has returned.
    void DemoPopupPopup(TObject*) { PopupTimer->SetEnabled(true); }
    void PopupTimerTimer(TObject*)
    {
        // A tick counts only while the menu is tracking, so one that arrives just before or after
        // prints nothing.
        if (vcl::popupTracking())
            std::printf("tick\n");
    }
    // Bound directly in cmdVclDemo, so it has no entry in methods(). An empty hint means there is
    // nothing to show and makes no line.
    void ApplicationHint(TObject*)
    {
        if (!Application->GetHint().IsEmpty())
            std::printf("status %s\n", Application->GetHint().c_str());
    }

    // BindMethod finds a handler by these strings, so a new handler needs an entry under the exact
    // name used in buildDemoForm. The function-local static is built on the first call, which lets
    // demoRegistration use it during static initialisation.
    static const TMethodTable& methods()
    {
        static const TMethodTable t = TMethodTable()
                                          .Add("FormShortCut", &TDemoForm::FormShortCut)
                                          .Add("FormCloseQuery", &TDemoForm::FormCloseQuery)
                                          .Add("FormClose", &TDemoForm::FormClose)
                                          .Add("ControlKeyPress", &TDemoForm::ControlKeyPress)
                                          .Add("ControlEnter", &TDemoForm::ControlEnter)
                                          .Add("MarkerClick", &TDemoForm::MarkerClick)
                                          .Add("MenuItemClick", &TDemoForm::MenuItemClick)
                                          .Add("DemoPopupPopup", &TDemoForm::DemoPopupPopup)
                                          .Add("PopupTimerTimer", &TDemoForm::PopupTimerTimer);
        return t;
    }
};

// The form is passed as owner to what is created here, and in the VCL an owner frees its
// components, so nothing is deleted by hand. SetParent is a separate step that places a control on
// the form; menus, items and the timer have no parent.
void buildDemoForm(TCustomForm* form)
{
    form->SetCaption("VCL-Demo");
    form->SetBorderStyle(bsSingle);
    form->SetBounds(100, 80, 320, 200);
    form->SetKeyPreview(false);
    form->BindMethod("FormShortCut", form->OnShortCut);
    form->BindMethod("FormCloseQuery", form->OnCloseQuery);
    form->BindMethod("FormClose", form->OnClose);

    auto* field = new TCustomControl(form);
    field->SetName("Field");
    field->SetParent(form);
    field->SetBounds(10, 10, 120, 24);
    field->SetTabStop(true);
    // Orders 0 and 1 make the tab step go between Field and Pad; the graphic controls cannot take
    // the focus.
    field->SetTabOrder(0);
    form->BindMethod("ControlKeyPress", field->OnKeyPress);
    form->BindMethod("ControlEnter", field->OnEnter);

    auto* pad = new TDemoPad(form);
    pad->SetName("Pad");
    pad->SetParent(form);
    pad->SetBounds(10, 50, 120, 80);
    pad->SetTabStop(true);
    pad->SetTabOrder(1);
    form->BindMethod("ControlKeyPress", pad->OnKeyPress);
    form->BindMethod("ControlEnter", pad->OnEnter);

    auto* marker = new TDemoMarker(form);
    marker->SetName("Marker");
    marker->SetParent(form);
    marker->SetBounds(160, 50, 40, 40);
    form->BindMethod("MarkerClick", marker->OnClick);

    // The menus: a main menu whose Ctrl+S item the save marker's hint names,
    // and the popup menu with a separator, a disabled item and a submenu.
    auto* menu = new TMainMenu(form);
    menu->SetName("DemoMenu");
    auto* fileItem = new TMenuItem(form);
    fileItem->SetName("FileItem");
    fileItem->SetCaption("&Datei");
    menu->GetItems()->Add(fileItem);
    auto* saveItem = new TMenuItem(form);
    saveItem->SetName("SaveItem");
    saveItem->SetCaption("&Speichern");
    // In the VCL's encoding Ctrl is 0x4000, so this shortcut is 0x4000 + 0x53 = 0x4053.
    saveItem->SetShortCut(ShortCut('S', TShiftState() << ssCtrl));
    form->BindMethod("MenuItemClick", saveItem->OnClick);
    fileItem->Add(saveItem);
    form->SetMenu(menu);

    auto* save = new TGraphicControl(form);
    save->SetName("SaveMarker");
    save->SetParent(form);
    save->SetBounds(220, 50, 40, 40);
    // By VCL convention the part before the bar is the short text for the hint window and the part
    // after it the long one for Application's hint, which ApplicationHint prints.
    save->SetHint("Speichern|Das Bild speichern");
    save->SetShowHint(true);
    vcl::setHintMenuItem(save, saveItem);

    auto* popup = new TPopupMenu(form);
    popup->SetName("DemoPopup");
    form->BindMethod("DemoPopupPopup", popup->OnPopup);
    const struct {
        const char* name;
        const char* caption;
        bool enabled;
    } items[] = {{"FirstItem", "&Erstes", true}, {"SecondItem", "&Zweites", true}, {"Line1", "-", true},
                 {"ThirdItem", "&Drittes", false}, {"MoreItem", "&Mehr", true}};
    for (const auto& it : items) {
        auto* item = new TMenuItem(form);
        item->SetName(it.name);
        item->SetCaption(it.caption);
        item->SetEnabled(it.enabled);
        // The caption "-" makes an item a separator, which cannot be chosen and so gets no
        // handler.
        if (!item->IsLine())
            form->BindMethod("MenuItemClick", item->OnClick);
        popup->GetItems()->Add(item);
    }
    auto* fourth = new TMenuItem(form);
    fourth->SetName("FourthItem");
    fourth->SetCaption("&Viertes");
    form->BindMethod("MenuItemClick", fourth->OnClick);
    // Has to follow the loop that adds the item captioned "&Mehr". The result of Find is used
    // unchecked, so renaming that caption in the table means changing this text too. Adding a
    // child turns the item into a submenu.
    popup->GetItems()->Find("Mehr")->Add(fourth);

    auto* timer = new TTimer(form);
    timer->SetName("PopupTimer");
    timer->SetInterval(50);
    timer->SetEnabled(false);
    // The timer takes its handler through a setter, so the method is bound to a local event first
    // and then handed over.
    TNotifyEvent onTimer;
    form->BindMethod("PopupTimerTimer", onTimer);
    timer->SetOnTimer(onTimer);

    form->SetActiveControl(field);
}

const TFormBuilderRegistration demoRegistration("TDEMOFORM", buildDemoForm, &TDemoForm::methods());

// The modal form: a digit key answers it with that modal result.
struct Answerer : TObject {
    TCustomForm* form = nullptr;
    void onKeyDown(TObject*, WORD& key, TShiftState)
    {
        // Key codes of digits equal their characters, so the key '7' gives the modal result 7. A
        // non-zero result is what ends ShowModal, and clearing key marks the press as used.
        if (key >= '0' && key <= '9') {
            form->SetModalResult(TModalResult(key - '0'));
            key = 0;
        }
    }
};

// Leaves action untouched and returns false for an unknown name, so callers can also use it just
// to check a step.
bool keyAction(const std::string& name, plat::ModalAction& action)
{
    UINT vk = 0, mods = 0;
    if (!plat::parseKeyName(name, &vk, &mods))
        return false;
    action = plat::ModalAction::key(vk, mods);
    return true;
}

// The steps a popup runs while it is open, one every 120 ms (so the 50 ms
// timer ticks between them); an open popup is cancelled a second after the
// last one.
void runPopupSteps(const std::vector<std::string>& steps, TPopupMenu* popup, const TPoint& at)
{
    constexpr int kStepMs = 120;
    plat::EventLoop& loop = plat::EventLoop::current();
    std::vector<plat::TimerId> timers;
    // Popup blocks until the menu closes, so the steps cannot be fed after the call. This hook
    // receives the menu's modal loop and sets timers that fire while it runs.
    plat::ModalHook previous = plat::setModalHook([&](plat::ModalLoop& modal) {
        // The timers fire after the hook has returned, so they hold copies of the loop handle and
        // the step instead of references.
        const plat::ModalLoop target = modal;
        // The extra round at i == steps.size() makes the empty step that cancels the menu. Two
        // steps give delays of 120, 240 and 1240 ms; no steps give a cancel after 1000 ms.
        for (std::size_t i = 0; i <= steps.size(); ++i) {
            const std::string step = i < steps.size() ? steps[i] : std::string();
            const int delay = i < steps.size() ? int(i + 1) * kStepMs : int(steps.size()) * kStepMs + 1000;
            timers.push_back(loop.startTimer(delay, [&loop, step, target](plat::TimerId id) {
                // Makes the timer fire once.
                loop.killTimer(id);
                if (step.empty()) {
                    vcl::cancelPopup();
                } else if (step == "cancelmode") {
                    SendMessageA(PopupList->GetWindow(), WM_CANCELMODE, 0, 0);
                } else {
                    plat::ModalAction a;
                    if (keyAction(step.substr(4), a))
                        plat::performModalAction(target, a);
                }
            }));
        }
    });
    popup->Popup(at.x, at.y);
    // The hook refers to locals of this function and must be gone before they are. Timers still
    // waiting when a key closed the menu early are killed as well; a late one could cancel the
    // next popup.
    plat::setModalHook(std::move(previous));
    for (plat::TimerId id : timers)
        loop.killTimer(id);
    std::printf("Popup returned\n");
}

// The pointer rests at p for ms milliseconds of real time; a hint that
// shows meanwhile is printed once.
void hover(const TPoint& p, int ms)
{
    plat::InputEvent e;
    e.type = plat::InputEvent::Type::Move;
    e.x = p.x;
    e.y = p.y;
    plat::postInput(e);
    plat::EventLoop& loop = plat::EventLoop::current();
    bool shown = false;
    // The wait is rounded up to slices of 10 ms: 25 runs three of them. With 0 none runs, and the
    // move is left to the caller's ProcessMessages.
    for (int waited = 0; waited < ms; waited += 10) {
        loop.pumpFor(10);
        THintWindow* w = vcl::shownHintWindow();
        if (w && !shown)
            std::printf("hint %s\n", w->GetCaption().c_str());
        // Keeping the state of the last slice gives one line per appearance, so a hint that goes
        // and comes back is printed again.
        shown = w != nullptr;
    }
}

void feedMouse(plat::InputEvent::Type type, const TPoint& p)
{
    static uint32_t time = 1000;
    plat::InputEvent e;
    e.type = type;
    e.x = p.x;
    e.y = p.y;
    // The stamps are made up and move on 600 per event. A click is a move, a press and a release,
    // so two presses lie 1800 apart, well beyond the usual 500 ms double-click time.
    e.time = (time += 600);
    plat::postInput(e);
}

int cmdVclDemo(const Args& args)
{
    std::string script, shot;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--script" && i + 1 < args.size())
            script = args[++i];
        else if (args[i] == "--shot" && i + 1 < args.size())
            shot = args[++i];
        else
            return usage("vcl-demo");
    }
    TDemoForm* form = nullptr;
    Application->Initialize();
    Application->CreateForm(form);
    Application->OnHint = TNotifyEvent(form, &TDemoForm::ApplicationHint);
    form->Show();
    Application->ProcessMessages();

    const std::vector<std::string> steps = scriptSteps(script);
    const plat::ModalLoop noLoop;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string& step = steps[i];
        // Once the form has closed, form may point to a destroyed object, so this check comes
        // before a step can use it.
        if (Application->GetTerminated())
            return fail("step '" + step + "' after the form closed");
        if (step == "tab") {
            plat::performModalAction(noLoop, plat::ModalAction::key(VK_TAB));
        } else if (step.rfind("key ", 0) == 0) {
            plat::ModalAction a;
            if (!keyAction(step.substr(4), a))
                return fail("unknown key '" + step.substr(4) + "'");
            plat::performModalAction(noLoop, a);
        } else if (step.rfind("click ", 0) == 0) {
            std::vector<int32_t> xy;
            if (!parseInt32List(step.substr(6), ',', 2, xy))
                return fail("click takes X,Y");
            const TPoint p = form->ClientToScreen(TPoint(xy[0], xy[1]));
            feedMouse(plat::InputEvent::Type::Move, p);
            feedMouse(plat::InputEvent::Type::ButtonDown, p);
            feedMouse(plat::InputEvent::Type::ButtonUp, p);
        } else if (step == "modal") {
            // The answers that follow are typed into the modal form.
            plat::ModalAnswer answer;
            // Takes the answers out of the main loop by advancing i. ShowModal blocks, so they
            // have to be known before it starts.
            while (i + 1 < steps.size() && steps[i + 1].rfind("answer ", 0) == 0) {
                long long n = 0;
                if (!parseInt(steps[i + 1].substr(7), n) || n < 0 || n > 9)
                    return fail("answer takes a digit");
                answer.push_back(plat::ModalAction::key(UINT('0' + n)));
                ++i;
            }
            TForm dialog(nullptr);
            dialog.SetCaption("Frage");
            dialog.SetBorderStyle(bsDialog);
            dialog.SetPosition(poMainFormCenter);
            dialog.SetBounds(0, 0, 200, 100);
            dialog.SetKeyPreview(true);
            Answerer answerer;
            answerer.form = &dialog;
            dialog.OnKeyDown = TKeyEvent(&answerer, &Answerer::onKeyDown);
            // Must be in place before ShowModal and lives to the end of this branch, so the
            // answers serve this one dialog.
            plat::ScopedModalScript modalScript({answer});
            std::printf("ModalResult=%d\n", dialog.ShowModal());
        } else if (step.rfind("answer ", 0) == 0) {
            return fail("answer without modal");
        } else if (step.rfind("popup ", 0) == 0) {
            std::vector<int32_t> xy;
            if (!parseInt32List(step.substr(6), ',', 2, xy))
                return fail("popup takes X,Y");
            // The keys and cancelmode steps that follow act on the open popup.
            std::vector<std::string> inside;
            // Names are checked before the menu opens, so a bad key fails here and not inside a
            // timer. A key step right after popup therefore goes to the menu, not to the form.
            while (i + 1 < steps.size() && (steps[i + 1].rfind("key ", 0) == 0 || steps[i + 1] == "cancelmode")) {
                plat::ModalAction a;
                if (steps[i + 1] != "cancelmode" && !keyAction(steps[i + 1].substr(4), a))
                    return fail("unknown key '" + steps[i + 1].substr(4) + "'");
                inside.push_back(steps[++i]);
            }
            // These are screen coordinates and go in unconverted, unlike those of click and hover,
            // which are relative to the form's client area.
            runPopupSteps(inside, form->DemoPopup, TPoint(xy[0], xy[1]));
            form->PopupTimer->SetEnabled(false);
        } else if (step == "cancelmode") {
            SendMessageA(PopupList->GetWindow(), WM_CANCELMODE, 0, 0);
        } else if (step.rfind("hover ", 0) == 0) {
            std::stringstream in(step.substr(6));
            std::string xyText;
            long long ms = 0;
            std::vector<int32_t> xy;
            std::string msText;
            in >> xyText >> msText;
            if (!parseInt32List(xyText, ',', 2, xy) || !parseInt(msText, ms) || ms < 0 || ms > 60000)
                return fail("hover takes X,Y MS");
            hover(form->ClientToScreen(TPoint(xy[0], xy[1])), int(ms));
        } else if (step == "close") {
            PostMessageA(form->GetHandle(), WM_CLOSE, 0, 0);
        } else {
            return fail("unknown step '" + step + "'");
        }
        // Delivers what the step posted, such as mouse input or WM_CLOSE, before the next step
        // starts.
        Application->ProcessMessages();
    }
    if (!shot.empty()) {
        if (Application->GetTerminated())
            return fail("--shot: the form was closed");
        std::string error;
        if (!writeWindowShot(form->GetHandle(), shot, error))
            return fail(error);
    }
    // The handler is bound to the form, so it is taken off before the form is deleted. A form
    // closed by the script is not deleted a second time.
    Application->OnHint = TNotifyEvent();
    if (!Application->GetTerminated() && Application->GetMainForm())
        delete Application->GetMainForm();
    return 0;
}

bool parseShortCutValue(const std::string& text, long long& value)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        value = 0;
        for (std::size_t i = 2; i < text.size(); ++i) {
            const char c = char(std::tolower(static_cast<unsigned char>(text[i])));
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            // Testing before the multiplication keeps value small however long the text is, and
            // leading zeros stay allowed. "0x10000" leaves the loop as 65536 and is refused by the
            // comparison after it.
            if (d < 0 || value > 0xFFFF)
                return false;
            value = value * 16 + d;
        }
        return value <= 0xFFFF;
    }
    return parseInt(text, value) && value >= 0 && value <= 0xFFFF;
}

int cmdShortCutText(const Args& args)
{
    if (args.empty())
        return usage("shortcut-text");
    for (const std::string& a : args) {
        long long v = 0;
        // Values are handled in order, so lines for earlier arguments are already out when a bad
        // one ends the command.
        if (!parseShortCutValue(a, v))
            return fail("not a shortcut value: '" + a + "'");
        std::printf("%s\n", ShortCutToText(TShortCut(v)).c_str());
    }
    return 0;
}

int cmdShortCutValue(const Args& args)
{
    if (args.empty())
        return usage("shortcut-value");
    for (const std::string& a : args)
        std::printf("0x%04X\n", unsigned(TextToShortCut(a)));
    return 0;
}

const Command kCommands[] = {
    {"vcl-demo", "[--script S] [--shot F.ppm]",
     "a built form with a custom, a graphic and a windowed control; runs S's steps (click X,Y; key NAME; tab; "
     "modal; answer N; close; popup X,Y (screen) followed by the keys and cancelmode steps done while it is "
     "open; cancelmode; hover X,Y MS) through the input path and prints one line per event",
     cmdVclDemo},
    {"shortcut-text", "VALUE...", "the German text of each shortcut value (decimal or 0x hexadecimal)",
     cmdShortCutText},
    {"shortcut-value", "TEXT...", "the shortcut value of each text, as 0x hexadecimal (0x0000: none)",
     cmdShortCutValue},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
