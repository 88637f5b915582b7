/*
 * Tests how a form is built from a registered builder, closed, run modally, sized, placed and
 * parented, by driving real forms and reading back their state and their window's. A static
 * registration ties a resource name to a builder function and a method table, so constructing a
 * form with that name sets its properties, creates its child control and binds its events by
 * method name. Event handlers append to one shared log, which the tests that read it empty just
 * before the step they check. Modal runs take their input from a scripted list of actions instead
 * of a user.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatModal.h"
#include "VclApplication.h"
#include "VclExtCtrls.h"
#include "VclStdCtrls.h"

namespace {

// Shared by the form's handlers and the tests. The list outlives each test, so a test has to clear
// it before comparing its contents.
std::vector<std::string>& log()
{
    static std::vector<std::string> l;
    return l;
}

// Copies what it finds at the start of its own constructor body into the seen fields, so a test
// can tell what was already in place at that moment. The class name passed to TForm has to match
// the registered one, and Pad is looked up under the name the builder gives its control.
class TBuiltForm : public TForm {
    VCL_CLASS(TBuiltForm, TForm)

    TCustomControl* Pad = Published<TCustomControl>(this, "Pad");

public:
    explicit TBuiltForm(TComponent* owner) : TForm(owner, "TBUILTFORM")
    {
        // What the builder set is there before this body runs.
        seenCaption = GetCaption().c_str();
        seenBounds = GetBoundsRect();
        seenPad = Pad;
        seenShortCut = bool(OnShortCut);
        seenLoading = GetComponentState().Contains(csLoading);
    }
    std::string seenCaption;
    TRect seenBounds;
    TCustomControl* seenPad = nullptr;
    bool seenShortCut = false;
    // Starts as true, the opposite of what the test expects, so a false can only come from the
    // constructor body having read the state.
    bool seenLoading = true;
    bool allowClose = true;

    void FormShortCut(TWMKey& msg, bool& handled)
    {
        // Only Q is claimed, but both outcomes are logged: 'Q' adds "shortcut 81", 'W' adds
        // "shortcut 87" and leaves handled false.
        handled = msg.CharCode == 'Q';
        log().push_back("shortcut " + std::to_string(msg.CharCode));
    }
    void FormCloseQuery(TObject*, bool& canClose)
    {
        log().push_back("closequery");
        canClose = allowClose;
    }
    void FormClose(TObject*, TCloseAction& action)
    {
        log().push_back("close");
        // Hiding rather than freeing keeps the object valid after Close, so the test can still
        // query it and delete it itself.
        action = caHide;
    }
    static const TMethodTable& methods()
    {
        // The strings are the keys BindMethod looks up, so they must stay equal to the names used
        // in buildForm.
        static const TMethodTable t = TMethodTable()
                                          .Add("FormShortCut", &TBuiltForm::FormShortCut)
                                          .Add("FormCloseQuery", &TBuiltForm::FormCloseQuery)
                                          .Add("FormClose", &TBuiltForm::FormClose);
        return t;
    }
};

bool g_loadingInBuilder = false;

void buildForm(TCustomForm* form)
{
    // Recorded here because the loading state is over by the time the subclass body runs; the test
    // compares the two moments.
    g_loadingInBuilder = form->GetComponentState().Contains(csLoading);
    form->SetCaption("Gebaut");
    form->SetBorderStyle(bsNone);
    form->SetBounds(40, 50, 300, 200);
    // The form owns the control, so deleting the form frees it too. The name set next is what the
    // Pad member is found by.
    auto* pad = new TCustomControl(form);
    pad->SetName("Pad");
    pad->SetParent(form);
    pad->SetBounds(10, 10, 80, 60);
    form->BindMethod("FormShortCut", form->OnShortCut);
    form->BindMethod("FormCloseQuery", form->OnCloseQuery);
    form->BindMethod("FormClose", form->OnClose);
}

// Runs during static initialisation, before any test constructs the form. The method table is a
// function-local static, so it is built on this first call whatever the initialisation order.
const TFormBuilderRegistration registration("TBUILTFORM", buildForm, &TBuiltForm::methods());

TEST(VclForm, BuilderRunsBeforeTheSubclassBody)
{
    auto* form = new TBuiltForm(nullptr);
    EXPECT_TRUE(g_loadingInBuilder);
    EXPECT_FALSE(form->seenLoading);
    EXPECT_EQ(form->seenCaption, "Gebaut");
    // SetBounds takes a width and height while TRect holds edges: 40 + 300 = 340 and 50 + 200 =
    // 250.
    EXPECT_EQ(form->seenBounds, TRect(40, 50, 340, 250));
    ASSERT_NE(form->seenPad, nullptr);
    EXPECT_EQ(form->seenPad->GetParent(), form);
    EXPECT_TRUE(form->seenShortCut);

    log().clear();
    TWMKey k{WM_KEYDOWN, 'Q', 0, 0};
    EXPECT_TRUE(form->IsShortCut(k));
    k.CharCode = 'W';
    EXPECT_FALSE(form->IsShortCut(k));
    EXPECT_EQ(log(), (std::vector<std::string>{"shortcut 81", "shortcut 87"}));
    delete form;
}

TEST(VclForm, UnknownResourceAndMissingMethodRaise)
{
    // The count is compared with its earlier value rather than with zero, so forms that exist for
    // other reasons do not matter.
    const int forms = Screen->GetFormCount();
    EXPECT_THROW(TForm(nullptr, "TNOSUCHFORM"), EResNotFound);
    // The half-made form left the screen's list.
    EXPECT_EQ(Screen->GetFormCount(), forms);
    TForm plain(nullptr);
    // This form was made without a resource name, so no method table stands behind it and even a
    // name registered for another class is not found.
    EXPECT_THROW(plain.BindMethod("FormClose", plain.OnClose), EComponentError);
}

TEST(VclForm, CloseQueryAnsweringFalseKeepsTheForm)
{
    auto* form = new TBuiltForm(nullptr);
    form->Show();
    ASSERT_TRUE(form->Showing());
    log().clear();
    form->allowClose = false;
    form->Close();
    EXPECT_TRUE(form->Showing());
    EXPECT_EQ(log(), (std::vector<std::string>{"closequery"}));
    form->allowClose = true;
    form->Close();
    EXPECT_FALSE(form->Showing());
    // The log was not cleared after the refused close, so its "closequery" is still first. OnClose
    // ran only for the second attempt.
    EXPECT_EQ(log(), (std::vector<std::string>{"closequery", "closequery", "close"}));
    delete form;
}

// Turns a digit key into a modal result by subtracting '0', so '6' gives 6, the value expected as
// mrYes. Other keys are ignored.
struct Answerer : TObject {
    TCustomForm* form = nullptr;
    void onKeyDown(TObject*, WORD& key, TShiftState)
    {
        if (key >= '0' && key <= '9')
            form->SetModalResult(key - '0');
    }
};

TEST(VclForm, ShowModalEndsWhenModalResultIsSet)
{
    TForm owner(nullptr);
    // The other form has to be visible, with a window, so the later check can show that it accepts
    // input again after the modal run.
    owner.Show();
    TForm dialog(nullptr);
    // Key preview sends keys to the form's own OnKeyDown before a focused control gets them.
    dialog.SetKeyPreview(true);
    Answerer answerer;
    answerer.form = &dialog;
    dialog.OnKeyDown = TKeyEvent(&answerer, &Answerer::onKeyDown);
    {
        plat::ScopedModalScript script({{plat::ModalAction::key('6')}});
        EXPECT_EQ(dialog.ShowModal(), mrYes);
    }
    EXPECT_FALSE(dialog.Showing());
    EXPECT_TRUE(IsWindowEnabled(owner.GetHandle()));
    {
        // Closing a modal form answers mrCancel.
        plat::ScopedModalScript script({{plat::ModalAction::close()}});
        // The handler is removed so that the result can come only from the close action.
        dialog.OnKeyDown = TKeyEvent();
        EXPECT_EQ(dialog.ShowModal(), mrCancel);
    }
}

struct SelfCloser {
    TForm* form = nullptr;
    int closes = 0;
    void onShow(TObject*) { form->Close(); }
    void onClose(TObject*, TCloseAction&) { ++closes; }
};

TEST(VclForm, AModalFormThatClosesItselfWhileShowingEndsItsRun)
{
    TForm dialog(nullptr);
    SelfCloser closer;
    closer.form = &dialog;
    dialog.OnShow = TNotifyEvent(&closer, &SelfCloser::onShow);
    dialog.OnClose = TCloseEvent(&closer, &SelfCloser::onClose);
    // No script step is taken: the run ends before the loop waits.
    plat::ScopedModalScript script({{plat::ModalAction::key('7')}});
    // No OnKeyDown is set, so the scripted '7' could not supply this result; it comes from the
    // Close call inside OnShow.
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_EQ(closer.closes, 1);
    EXPECT_FALSE(dialog.Showing());
    EXPECT_FALSE(dialog.IsModal());
}

TEST(VclForm, AClientSizeSetBeforeTheWindowExistsIsTheOneItGets)
{
    // Each style puts a different frame around the client area, so the outer size has to be worked
    // out from the client size once the window is made.
    for (TFormBorderStyle style : {bsNone, bsSingle, bsDialog, bsSizeable}) {
        SCOPED_TRACE(int(style));
        TForm form(nullptr);
        form.SetBorderStyle(style);
        form.SetClientWidth(300);
        form.SetClientHeight(190);
        EXPECT_FALSE(form.HandleAllocated());
        form.Show();
        RECT client{};
        GetClientRect(form.GetHandle(), &client);
        EXPECT_EQ(client.right - client.left, 300);
        EXPECT_EQ(client.bottom - client.top, 190);
        EXPECT_EQ(form.GetClientWidth(), 300);
        EXPECT_EQ(form.GetClientHeight(), 190);
        // Once the window is there the client size is kept as well.
        form.SetClientHeight(120);
        EXPECT_EQ(form.GetClientHeight(), 120);
    }
}

TEST(VclForm, PositionScreenCenterCentresOnTheWorkArea)
{
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 200, 100);
    form.SetPosition(poScreenCenter);
    form.Show();
    const TRect work = Screen->GetWorkAreaRect();
    // Half the spare space goes on each side. With a work area 1000 wide starting at 0, the left
    // edge is (1000 - 200) / 2 = 400.
    EXPECT_EQ(form.GetLeft(), work.Left + (work.Width() - 200) / 2);
    EXPECT_EQ(form.GetTop(), work.Top + (work.Height() - 100) / 2);
}

// The position's default size and place fill in only what the program left:
// bounds it set before the first show (a maximised main window) stay.
TEST(VclForm, DefaultPositionsGiveWayToBoundsTheProgramSet)
{
    const TRect work = Screen->GetWorkAreaRect();
    // Unsized rows expect three quarters of the work area, so a width of 1600 gives 1200, and
    // poDefault also moves the form in by a sixteenth, here 100. Sized rows keep the full work
    // area size. The 5 and 7 are non-zero so that a kept position differs from an untouched one.
    const struct {
        TPosition position;
        bool sized;
        int left, top, width, height;
    } cases[] = {
        {poDefaultSizeOnly, false, 0, 0, work.Width() * 3 / 4, work.Height() * 3 / 4},
        {poDefaultSizeOnly, true, 0, 0, work.Width(), work.Height()},
        {poDefault, false, work.Left + work.Width() / 16, work.Top + work.Height() / 16, work.Width() * 3 / 4,
         work.Height() * 3 / 4},
        {poDefault, true, work.Left + work.Width() / 16, work.Top + work.Height() / 16, work.Width(), work.Height()},
        {poDefaultPosOnly, true, 5, 7, work.Width(), work.Height()},
    };
    for (const auto& c : cases) {
        TForm form(nullptr);
        form.SetBorderStyle(bsNone);
        form.SetPosition(c.position);
        if (c.sized)
            form.SetBounds(c.position == poDefaultPosOnly ? 5 : 0, c.position == poDefaultPosOnly ? 7 : 0,
                           work.Width(), work.Height());
        form.Show();
        EXPECT_EQ(form.GetBoundsRect(), TRect(c.left, c.top, c.left + c.width, c.top + c.height))
            << int(c.position) << " sized=" << c.sized;
    }
}

// A form whose window was made on its own, put into a control that has no
// window yet, becomes a child of that control's window once it is made.
TEST(VclForm, AFormPutIntoAControlWithoutWindowMovesUnderItWhenItIsMade)
{
    TForm outer(nullptr);
    outer.SetBorderStyle(bsNone);
    outer.SetBounds(0, 0, 300, 200);
    auto* host = new TPanel(nullptr);
    host->SetBounds(10, 20, 200, 100);
    auto* inner = new TForm(nullptr);
    inner->SetBorderStyle(bsNone);
    // Asking for the handle creates the window now, while the form has no parent. The value is
    // kept to show later that the same window was moved, not replaced.
    const HWND innerWindow = inner->GetHandle();
    ASSERT_FALSE(IsChild(outer.GetHandle(), innerWindow));
    inner->SetParent(host);
    host->SetParent(&outer);
    outer.Show();
    ASSERT_TRUE(host->HandleAllocated());
    EXPECT_EQ(inner->GetHandle(), innerWindow);
    EXPECT_EQ(GetParent(innerWindow), host->GetHandle());
    EXPECT_TRUE(IsChild(outer.GetHandle(), innerWindow));
    // Neither control was given an owner, so the test frees them, the inner one before the control
    // that holds it.
    delete inner;
    delete host;
}

}  // namespace

namespace {

TEST(VclForm, FreeingTheFocusedControlClearsTheActiveControl)
{
    // A focused edit inside a panel, freed while both stay: the form must
    // not keep it as its active control (its parent is then still read).
    TForm form(nullptr);
    form.SetBounds(10, 10, 200, 100);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    // Created without an owner so the test can delete it alone, while the panel stays owned by the
    // form.
    auto* edit = new TEdit(nullptr);
    edit->SetParent(panel);
    form.Show();
    edit->SetFocus();
    Application->ProcessMessages();
    ASSERT_EQ(form.GetActiveControl(), edit);
    delete edit;
    EXPECT_EQ(form.GetActiveControl(), nullptr);
    // Removing the panel now walks no freed control.
    panel->SetParent(nullptr);
    EXPECT_EQ(form.GetActiveControl(), nullptr);
}

}  // namespace

namespace {

// Counts the text messages on their way to the form's own procedure.
struct SetTextCounter : TObject {
    // Must be filled before the hook is installed, since every message is passed on through it.
    TWndMethod saved;
    int count = 0;
    void hook(TMessage& m)
    {
        // The comparison adds 1 for a text message and 0 for anything else.
        count += m.Msg == WM_SETTEXT;
        saved(m);
    }
};

// The window is made, and made again, with the caption as its text and no
// text message: a window procedure that keeps a text of its own does not
// lose it to the window being made. Changing the caption sends one.
TEST(VclForm, TheWindowIsMadeWithItsCaptionWithoutATextMessage)
{
    TForm form(nullptr);
    form.SetCaption("Objekt umbenennen");
    SetTextCounter counter;
    counter.saved = form.GetWindowProc();
    form.SetWindowProc(TWndMethod(&counter, &SetTextCounter::hook));
    char text[64] = {};
    form.HandleNeeded();
    GetWindowTextA(form.GetHandle(), text, sizeof text);
    EXPECT_STREQ(text, "Objekt umbenennen");
    form.RecreateWnd();
    GetWindowTextA(form.GetHandle(), text, sizeof text);
    EXPECT_STREQ(text, "Objekt umbenennen");
    EXPECT_EQ(counter.count, 0);
    form.SetCaption("Neu");
    GetWindowTextA(form.GetHandle(), text, sizeof text);
    EXPECT_STREQ(text, "Neu");
    EXPECT_EQ(counter.count, 1);
    // The counter is declared after the form and so is destroyed first. Without this, messages
    // sent while the form is torn down would go to a dead object.
    form.SetWindowProc(counter.saved);
}

}  // namespace
