#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatEventLoop.h"
#include "PlatInput.h"
#include "VclApplication.h"
#include "VclHint.h"
#include "VclMenu.h"

namespace {

TEST(VclHint, ShortAndLongHintSplitAtTheFirstBar)
{
    const struct {
        const char* hint;
        const char* shortHint;
        const char* longHint;
    } cases[] = {
        {"Speichern|Das Bild speichern", "Speichern", "Das Bild speichern"},
        {"Maske vergrössern", "Maske vergrössern", "Maske vergrössern"},
        {"|nur lang", "", "nur lang"},
        {"nur kurz|", "nur kurz", ""},
        {"a|b|c", "a", "b|c"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetShortHint(c.hint), c.shortHint) << c.hint;
        EXPECT_EQ(GetLongHint(c.hint), c.longHint) << c.hint;
    }
}

// A form with three windowless controls: one with its own hint, one tied
// to a menu item's shortcut, one that inherits its parent's ShowHint off.
struct HintForm {
    TForm* form = new TForm(nullptr);
    TMainMenu* menu = new TMainMenu(form);
    TMenuItem* save = new TMenuItem(form);
    std::vector<TControl*> controls;
    std::vector<std::string> statuses;

    struct Listener : TObject {
        HintForm* owner = nullptr;
        void onHint(TObject*) { owner->statuses.push_back(Application->GetHint().c_str()); }
    } listener;

    TControl* add(int x, const char* hint, bool showHint)
    {
        auto* c = new TGraphicControl(form);
        c->SetParent(form);
        c->SetBounds(x, 10, 40, 40);
        c->SetHint(hint);
        if (showHint)
            c->SetShowHint(true);
        controls.push_back(c);
        return c;
    }

    HintForm()
    {
        form->SetBounds(100, 100, 300, 200);
        save->SetCaption("Speichern");
        save->SetShortCut(0x4053);
        menu->GetItems()->Add(save);
        add(10, "Öffnen|Ein Bild öffnen", true);
        vcl::setHintMenuItem(add(60, "Speichern|Das Bild speichern", true), save);
        add(110, "Drucken|Das Bild drucken", false);  // ParentShowHint: the form's, off
        listener.owner = this;
        Application->OnHint = TNotifyEvent(&listener, &Listener::onHint);
        Application->SetHintPause(40);
        Application->SetHintHidePause(150);
        form->Show();
        Application->ProcessMessages();
    }
    ~HintForm()
    {
        Application->OnHint = TNotifyEvent();
        Application->SetHintPause(500);
        Application->SetHintHidePause(2500);
        Application->SetHintShortCuts(true);
        delete form;
        Application->SetHint("");
    }

    // The pointer rests on the middle of a control (or at a screen point).
    void moveTo(int index)
    {
        const TPoint p = form->ClientToScreen(TPoint(controls[std::size_t(index)]->GetLeft() + 20, 30));
        moveToScreen(p);
    }
    static void moveToScreen(const TPoint& p)
    {
        plat::InputEvent e;
        e.type = plat::InputEvent::Type::Move;
        e.x = p.x;
        e.y = p.y;
        plat::postInput(e);
        Application->ProcessMessages();
    }
    static std::string shown()
    {
        THintWindow* w = vcl::shownHintWindow();
        return w ? w->GetCaption().c_str() : "";
    }
    // Waits up to ms for the hint window to show a text (or to hide, with "").
    static std::string waitFor(bool visible, int ms)
    {
        plat::EventLoop::current().pumpUntil([&] { return (vcl::shownHintWindow() != nullptr) == visible; }, ms);
        return shown();
    }
};

TEST(VclHint, RestingPointerShowsTheShortHintAfterThePauseThenHidesIt)
{
    HintForm f;
    f.moveTo(0);
    // Application->Hint follows the pointer at once; the window waits.
    EXPECT_EQ(Application->GetHint(), "Ein Bild öffnen");
    EXPECT_EQ(HintForm::shown(), "");
    EXPECT_EQ(HintForm::waitFor(true, 2000), "Öffnen");
    // Below the pointer, inside the screen.
    RECT r{};
    GetWindowRect(vcl::shownHintWindow()->GetHandle(), &r);
    POINT p{};
    GetCursorPos(&p);
    EXPECT_EQ(r.left, p.x);
    EXPECT_GT(r.top, p.y);
    EXPECT_EQ(HintForm::waitFor(false, 2000), "");
    // It stays hidden while the pointer stays on the control.
    plat::EventLoop::current().pumpFor(100);
    EXPECT_EQ(HintForm::shown(), "");
}

TEST(VclHint, HintShortCutsAppendTheTiedItemsShortcut)
{
    HintForm f;
    f.moveTo(1);
    EXPECT_EQ(Application->GetHint(), "Das Bild speichern");
    EXPECT_EQ(HintForm::waitFor(true, 2000), "Speichern (Strg+S)");
    EXPECT_EQ(f.statuses.back(), "Das Bild speichern");
    Application->SetHintShortCuts(false);
    EXPECT_EQ(vcl::hintTextFor(f.controls[1]), "Speichern");
    Application->SetHintShortCuts(true);
    // The shortcut is read when the hint shows: a new one shows next time.
    f.save->SetShortCut(VK_F1 + 1);
    EXPECT_EQ(vcl::hintTextFor(f.controls[1]), "Speichern (F2)");
    f.save->SetShortCut(0);
    EXPECT_EQ(vcl::hintTextFor(f.controls[1]), "Speichern");
    // A freed item unties itself.
    f.save->SetShortCut(0x4053);
    delete f.save;
    EXPECT_EQ(vcl::hintMenuItem(f.controls[1]), nullptr);
    EXPECT_EQ(vcl::hintTextFor(f.controls[1]), "Speichern");
}

TEST(VclHint, ControlsWithoutShowHintOnlySetTheStatusText)
{
    HintForm f;
    f.moveTo(2);
    EXPECT_EQ(Application->GetHint(), "Das Bild drucken");
    plat::EventLoop::current().pumpFor(150);
    EXPECT_EQ(HintForm::shown(), "");
    // The same control shows it once the parent's ShowHint is on.
    f.form->SetShowHint(true);
    f.moveTo(0);
    f.moveTo(2);
    EXPECT_EQ(HintForm::waitFor(true, 2000), "Drucken");
    // Leaving for a place without a control clears both.
    HintForm::moveToScreen(TPoint(5, 5));
    EXPECT_EQ(HintForm::shown(), "");
    EXPECT_EQ(Application->GetHint(), "");
    EXPECT_EQ(f.statuses, (std::vector<std::string>{"Das Bild drucken", "Ein Bild öffnen", "Das Bild drucken", ""}));
}

TEST(VclHint, LeavingOrPressingBeforeThePauseShowsNothing)
{
    HintForm f;
    f.moveTo(0);
    f.moveTo(1);  // the pause starts again on the next control
    plat::EventLoop::current().pumpFor(20);
    HintForm::moveToScreen(TPoint(5, 5));
    plat::EventLoop::current().pumpFor(120);
    EXPECT_EQ(HintForm::shown(), "");

    f.moveTo(0);
    EXPECT_EQ(HintForm::waitFor(true, 2000), "Öffnen");
    const TPoint p = f.form->ClientToScreen(TPoint(30, 30));
    plat::InputEvent e;
    e.type = plat::InputEvent::Type::ButtonDown;
    e.x = p.x;
    e.y = p.y;
    plat::postInput(e);
    e.type = plat::InputEvent::Type::ButtonUp;
    plat::postInput(e);
    Application->ProcessMessages();
    EXPECT_EQ(HintForm::shown(), "");
}

TEST(VclHint, AControlFreedUnderThePointerTakesItsHintAlong)
{
    HintForm f;
    f.moveTo(0);
    delete f.controls[0];
    plat::EventLoop::current().pumpFor(100);
    EXPECT_EQ(HintForm::shown(), "");
}

}  // namespace
