// ghtool vcl-demo: a form of the class library built by its registered
// builder, driven by a script of clicks and keys through the input path.
// Every event handler prints one line; --shot writes the form's window.

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "GhTool.h"
#include "PlatHotKey.h"
#include "PlatInput.h"
#include "PlatModal.h"
#include "VclApplication.h"
#include "WindowShot.h"

namespace ghtool {
namespace {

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
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return std::string(1, char(key));
    return std::to_string(key);
}

std::string shortCutName(WORD key)
{
    std::string s;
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

    void WndProc(TMessage& m) override
    {
        if (m.Msg == CN_KEYDOWN && m.WParam >= VK_LEFT && m.WParam <= VK_DOWN) {
            std::printf("CN_KEYDOWN %s\n", keyName(WORD(m.WParam)).c_str());
            m.Result = 1;
            return;
        }
        TCustomControl::WndProc(m);
    }

protected:
    void Paint() override
    {
        GetCanvas()->GetBrush()->SetColor(Focused() ? clNavy : clGray);
        GetCanvas()->FillRect(GetClientRect());
    }
};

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

class TDemoForm : public TForm {
    VCL_CLASS(TDemoForm, TForm)

    TDemoPad* Pad = Published<TDemoPad>(this, "Pad");
    TCustomControl* Field = Published<TCustomControl>(this, "Field");
    TDemoMarker* Marker = Published<TDemoMarker>(this, "Marker");

public:
    explicit TDemoForm(TComponent* owner) : TForm(owner, "TDEMOFORM") {}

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
        action = caFree;
        std::printf("OnClose caFree\n");
    }
    void ControlKeyPress(TObject* sender, char& key)
    {
        std::printf("OnKeyPress %d %s\n", int(uint8_t(key)), static_cast<TComponent*>(sender)->GetName().c_str());
    }
    void ControlEnter(TObject* sender)
    {
        std::printf("OnEnter %s\n", static_cast<TComponent*>(sender)->GetName().c_str());
    }
    void MarkerClick(TObject*) { std::printf("OnClick Marker\n"); }

    static const TMethodTable& methods()
    {
        static const TMethodTable t = TMethodTable()
                                          .Add("FormShortCut", &TDemoForm::FormShortCut)
                                          .Add("FormCloseQuery", &TDemoForm::FormCloseQuery)
                                          .Add("FormClose", &TDemoForm::FormClose)
                                          .Add("ControlKeyPress", &TDemoForm::ControlKeyPress)
                                          .Add("ControlEnter", &TDemoForm::ControlEnter)
                                          .Add("MarkerClick", &TDemoForm::MarkerClick);
        return t;
    }
};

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

    form->SetActiveControl(field);
}

const TFormBuilderRegistration demoRegistration("TDEMOFORM", buildDemoForm, &TDemoForm::methods());

// The modal form: a digit key answers it with that modal result.
struct Answerer : TObject {
    TCustomForm* form = nullptr;
    void onKeyDown(TObject*, WORD& key, TShiftState)
    {
        if (key >= '0' && key <= '9') {
            form->SetModalResult(TModalResult(key - '0'));
            key = 0;
        }
    }
};

std::vector<std::string> splitSteps(const std::string& script)
{
    std::vector<std::string> steps;
    std::stringstream in(script);
    std::string step;
    while (std::getline(in, step, ';')) {
        const auto b = step.find_first_not_of(' ');
        const auto e = step.find_last_not_of(' ');
        if (b != std::string::npos)
            steps.push_back(step.substr(b, e - b + 1));
    }
    return steps;
}

bool keyAction(const std::string& name, plat::ModalAction& action)
{
    UINT vk = 0, mods = 0;
    if (!plat::parseKeyName(name, &vk, &mods))
        return false;
    action = plat::ModalAction::key(vk, mods);
    return true;
}

void feedMouse(plat::InputEvent::Type type, const TPoint& p)
{
    static uint32_t time = 1000;
    plat::InputEvent e;
    e.type = type;
    e.x = p.x;
    e.y = p.y;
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
    form->Show();
    Application->ProcessMessages();

    const std::vector<std::string> steps = splitSteps(script);
    const plat::ModalLoop noLoop;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string& step = steps[i];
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
            plat::ScopedModalScript modalScript({answer});
            std::printf("ModalResult=%d\n", dialog.ShowModal());
        } else if (step.rfind("answer ", 0) == 0) {
            return fail("answer without modal");
        } else if (step == "close") {
            PostMessageA(form->GetHandle(), WM_CLOSE, 0, 0);
        } else {
            return fail("unknown step '" + step + "'");
        }
        Application->ProcessMessages();
    }
    if (!shot.empty()) {
        if (Application->GetTerminated())
            return fail("--shot: the form was closed");
        std::string error;
        if (!writeWindowShot(form->GetHandle(), shot, error))
            return fail(error);
    }
    if (!Application->GetTerminated() && Application->GetMainForm())
        delete Application->GetMainForm();
    return 0;
}

const Command kCommands[] = {
    {"vcl-demo", "[--script S] [--shot F.ppm]",
     "a built form with a custom, a graphic and a windowed control; runs S's steps (click X,Y; key NAME; tab; "
     "modal; answer N; close) through the input path and prints one line per event",
     cmdVclDemo},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
