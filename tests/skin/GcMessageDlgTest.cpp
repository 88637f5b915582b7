// The skinned message dialog's layout and remembered answers, and the
// one-line edit dialog, on the headless desktop with the built skins and a
// temporary settings file; the dialogs are answered by pointer and key input
// fed into their modal loops.

#include "GcMessageDlg.h"
#include "TEditDlg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GBitmap.h"
#include "GIniFile.h"
#include "GModule.h"
#include "GSkin.h"
#include "GcButton.h"
#include "GcCheckBox.h"
#include "GcEnv.h"
#include "GcSimple.h"
#include "GcTextBlock.h"
#include "LoaderSrv.h"
#include "PlatEditEngine.h"
#include "PlatInput.h"
#include "PlatModal.h"
#include "SkinFormEnv.h"
#include "SkinSrv.h"
#include "VclApplication.h"
#include "VclStdCtrls.h"

namespace {

// The settings path of the running test. SetUp rebuilds it each time, and the capture-less
// programIni hook and the static iniText both read it.
std::string g_iniPath;
GFormSkin* g_dialogSkin = nullptr;

// Pointer and key input at screen points, far apart in time so that two
// clicks never make a double click.
struct Input {
    // Takes the event by value, so a caller can change and reuse its own copy afterwards. The
    // counter is shared by every caller, so the down and up of one click also lie 600 apart.
    static void post(plat::InputEvent e)
    {
        static uint32_t time = 1000;
        e.time = (time += 600);
        plat::postInput(e);
    }
    static void click(const GPoint& screen)
    {
        for (auto type : {plat::InputEvent::Type::Move, plat::InputEvent::Type::ButtonDown,
                          plat::InputEvent::Type::ButtonUp}) {
            plat::InputEvent e;
            e.type = type;
            e.x = screen.x;
            e.y = screen.y;
            post(e);
        }
    }
    // Aims at the centre of the bounds, which are client coordinates and so need clientToScreen.
    // Bounds of (22, 56, 97, 81) give the point (59, 68).
    static void clickComponent(SkinForm& form, const GcComponent& c)
    {
        const GRect b = c.getBounds();
        click(form.clientToScreen(GPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2)));
    }
    // The title bar's close button, in window coordinates.
    static void clickClose(SkinForm& form)
    {
        // The button's position counts from the window's corner, so getLeft and getTop are added
        // instead of going through clientToScreen. The form must have a close button, as the
        // pointer is used unchecked.
        const NcButton* close = form.getTitleCloseButton();
        click(GPoint(form.getLeft() + close->x + close->width / 2, form.getTop() + close->y + close->height / 2));
    }
    static void type(const std::string& utf8)
    {
        // Works by code point, not by byte: "äbß" is five bytes but gives three key presses. The
        // character travels in codePoint while vk stays the same, and the release clears codePoint
        // so that it carries no character.
        for (char32_t c : plat::decodeUtf8(utf8)) {
            plat::InputEvent e;
            e.type = plat::InputEvent::Type::KeyDown;
            e.vk = 0xE2;
            e.codePoint = uint32_t(c);
            post(e);
            e.type = plat::InputEvent::Type::KeyUp;
            e.codePoint = 0;
            post(e);
        }
    }
};

// Runs the steps in each modal loop entered while it lives, in order; a
// loop beyond them takes the default.
class Answers {
public:
    explicit Answers(std::vector<std::function<void()>> steps) : m_steps(std::move(steps))
    {
        // The hook captures this, so the object has to outlive every modal loop that may call it.
        // The hook that was set before is kept for the destructor, which lets two of these nest.
        m_previous = plat::setModalHook([this](plat::ModalLoop& loop) {
            // The index moves on before the step runs, so a modal loop opened from inside a step
            // would get the following step, not the same one again.
            if (m_next < m_steps.size())
                m_steps[m_next++]();
            else
                plat::takeModalDefault(loop);
            ++loops;
        });
    }
    // Puts the earlier hook back, so nested objects must go in reverse order of creation, as
    // locals in a scope do.
    ~Answers() { plat::setModalHook(std::move(m_previous)); }
    // Counts loops that took the default as well as those that ran a step, so zero proves that no
    // modal loop was entered.
    int loops = 0;

private:
    std::vector<std::function<void()>> m_steps;
    std::size_t m_next = 0;
    plat::ModalHook m_previous;
};

class DialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        initAppModule(plat::programInstance());
        Application->Initialize();
    }
    void SetUp() override
    {
        service = std::make_unique<SkinSrv>(GH_PROGRAM_FOLDER, loader);
        g_dialogSkin = service->dialogSkin;
        // The argument is ignored: whatever number a form asks with, it gets the dialog skin.
        skinFormEnv().formSkin = [](int) { return g_dialogSkin; };
        // Taken before the two hooks below are replaced, so that TearDown can put the whole
        // environment back, including changes a test makes itself.
        saved = gcEnv();
        g_iniPath = testing::TempDir() + "gh-msgdlg-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
        // A file left by an earlier run could hold a remembered answer, and the dialog would then
        // return without asking.
        std::remove(g_iniPath.c_str());
        gcEnv().programIni = [] { return new GIniFile(g_iniPath.c_str()); };
        gcEnv().programTitle = [] { return GString("Kavro Glimmerhaus 6"); };
    }
    void TearDown() override
    {
        std::remove(g_iniPath.c_str());
        gcEnv() = saved;
        // Cleared before the service goes, because the hook hands out a skin pointer that came
        // from the service.
        skinFormEnv().formSkin = nullptr;
        service.reset();
    }
    // A missing file reads as an empty string too, so comparing with "" covers both "never
    // created" and "created but empty".
    static std::string iniText()
    {
        std::ifstream in(g_iniPath);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The kind is both the button's result and the index into names, so it must lie between 0 and
    // 4: 1 is OK, 2 Abbrechen, 3 Ja, 4 Nein.
    static GcMsgButtonVector buttonsOf(std::vector<int> kinds)
    {
        const char* names[] = {"", "OK", "Abbrechen", "Ja", "Nein"};
        GcMsgButtonVector v;
        for (int k : kinds)
            v.push_back(GcMsgButton{k, names[k]});
        return v;
    }
    // Compares only the low byte of the tag. Returns null when the dialog has no such button, and
    // callers dereference the result, so they ask only for kinds they passed in.
    GcButton* buttonOfKind(GcMessageDlg& d, int kind)
    {
        for (GcComponent* b : d.getButtons())
            if ((b->tag & 0xFF) == kind)
                return static_cast<GcButton*>(b);
        return nullptr;
    }

    LoaderSrv loader;
    std::unique_ptr<SkinSrv> service;
    GcEnv saved;
};

// Buttons are 100 wide with gaps of 20, and the row is centred. Four take 460, which with a margin
// of 20 on each side gives a client width of 500. Two take only 220, so the width stays at 350 and
// the row starts at (350 - 220) / 2 = 65.
TEST_F(DialogTest, LayoutOfOneAndFourButtonsWithAndWithoutIconAndBox)
{
    struct Case {
        std::vector<int> kinds;
        uint8_t id;
        int icon;
        int clientW;
        std::vector<int> xs;
    } cases[] = {
        {{1}, 0, 0, 350, {125}},
        {{3, 4, 2, 1}, 0, 0, 500, {20, 140, 260, 380}},
        {{3, 4}, 2, 1, 350, {65, 185}},
        {{1, 2, 3}, 1, 7, 380, {20, 140, 260}},
    };
    for (const Case& c : cases) {
        GcMessageDlg d(nullptr, "Möchten Sie die Änderungen speichern?", c.id, c.icon, buttonsOf(c.kinds));
        const std::string what = std::to_string(c.kinds.size()) + " buttons, id " + std::to_string(c.id);
        EXPECT_EQ(d.getCaption(), GString("Kavro Glimmerhaus 6"));
        EXPECT_EQ(d.getClientWidth(), c.clientW) << what;
        EXPECT_EQ(d.getWidth(), c.clientW + d.getNonClientWidth(false)) << what;
        EXPECT_EQ(d.getHeight(), d.getClientHeight() + d.getNonClientHeight(false)) << what;
        const int clientH = d.getClientHeight();

        const GcImage* icon = d.getIconImage();
        const GBitmap* snippet = service->controlsSkin->getSnippet("IconExclamation");
        ASSERT_TRUE(snippet);
        const int iw = snippet->getSize().width, ih = snippet->getSize().height;
        if (c.icon == 1) {
            ASSERT_TRUE(icon) << what;
            EXPECT_EQ(icon->getBounds(), GRect(20, 10, 20 + iw, 10 + ih));
        } else {
            EXPECT_EQ(icon, nullptr) << what;
        }
        const GRect text = d.getTextBlock()->getBounds();
        const int th = text.bottom - text.top;
        // With an icon the text starts after the left margin of 20, the icon's width and another
        // gap of 20.
        EXPECT_EQ(text.left, c.icon == 1 ? iw + 40 : 20) << what;
        EXPECT_EQ(text.top, 10);
        EXPECT_EQ(text.right, c.clientW - 20) << what;
        EXPECT_EQ(th, d.getTextBlock()->heightForWidth(text.right - text.left));
        const int iconH = c.icon == 1 ? ih + 10 : 0;
        // The 55 is 10 above the text, 10 between text and buttons, 25 for the buttons and 10
        // below them. The check box adds 33: its height of 23 and a gap of 10.
        EXPECT_EQ(clientH, std::max(50, std::max(th, iconH) + 55 + (c.id ? 33 : 0))) << what;

        ASSERT_EQ(d.getButtons().size(), c.kinds.size());
        for (std::size_t i = 0; i < c.kinds.size(); ++i) {
            const GcComponent* b = d.getButtons()[i];
            EXPECT_EQ(b->getBounds(), GRect(c.xs[i], clientH - 35, c.xs[i] + 100, clientH - 10)) << what << " " << i;
            EXPECT_EQ(b->tag, c.kinds[i]);
        }
        if (c.id) {
            ASSERT_TRUE(d.getCheckBox());
            EXPECT_EQ(d.getCheckBox()->getBounds(), GRect(20, clientH - 35 - 33, c.clientW - 20, clientH - 35 - 10));
            EXPECT_EQ(d.getCheckBox()->getText(), GString("Meldung nicht mehr zeigen"));
        } else {
            EXPECT_EQ(d.getCheckBox(), nullptr);
        }
    }
}

TEST_F(DialogTest, WithoutTheIconSnippetTheDialogHasNoIcon)
{
    // The icon is still requested below, but there is no skin to take it from, so the text moves
    // back to the plain margin.
    gcEnv().controlsSkin = nullptr;
    GcMessageDlg d(nullptr, "Kurz", 0, 1, buttonsOf({1}));
    EXPECT_EQ(d.getIconImage(), nullptr);
    EXPECT_EQ(d.getTextBlock()->getLeft(), 20);
}

TEST_F(DialogTest, TickedAnswersAreRememberedAndGivenWithoutAsking)
{
    // Id 2, the box ticked, Yes pressed: key 2 gets 3, and the next call
    // answers 3 without a modal loop.
    {
        GcMessageDlg d(nullptr, "Erinnerung", 2, 1, buttonsOf({3, 4}));
        Answers answers({[&] {
            Input::clickComponent(d, *d.getCheckBox());
            Input::clickComponent(d, *buttonOfKind(d, 3));
        }});
        EXPECT_EQ(d.execute(), 3);
        EXPECT_EQ(answers.loops, 1);
        // Read straight from the file, with -1 as the default so that a missing key can't pass for
        // an answer.
        EXPECT_EQ(GIniFile(g_iniPath.c_str()).readInt("MessageDlgResult", "2", -1), 3);
    }
    {
        GcMessageDlg d(nullptr, "Erinnerung", 2, 1, buttonsOf({3, 4}));
        Answers answers({});
        EXPECT_EQ(d.execute(), 3);
        EXPECT_EQ(answers.loops, 0);
    }
    // Ticked and Cancel: 2 is stored and given from then on.
    {
        GcMessageDlg d(nullptr, "Speichern?", 1, 0, buttonsOf({1, 2}));
        Answers answers({[&] {
            Input::clickComponent(d, *d.getCheckBox());
            Input::clickComponent(d, *buttonOfKind(d, 2));
        }});
        EXPECT_EQ(d.execute(), 2);
        EXPECT_EQ(GcMessageDlg::getStoredAnswer(1), 2);
        // Built while the same Answers object lives, so the count staying at 1 shows that this
        // dialog never asked.
        GcMessageDlg again(nullptr, "Speichern?", 1, 0, buttonsOf({1, 2}));
        EXPECT_EQ(again.execute(), 2);
        EXPECT_EQ(answers.loops, 1);
    }
    EXPECT_EQ(GcMessageDlg::getStoredAnswer(3), 0);
}

TEST_F(DialogTest, UntickedCloseButtonAndIdZeroStoreNothing)
{
    {
        // The frame's close button is Cancel.
        GcMessageDlg d(nullptr, "Frage", 3, 0, buttonsOf({3, 4}));
        Answers answers({[&] { Input::clickClose(d); }});
        // The result is 2 although the dialog offers only Ja and Nein.
        EXPECT_EQ(d.execute(), 2);
    }
    {
        GcMessageDlg d(nullptr, "Frage", 0, 0, buttonsOf({3, 4}));
        Answers answers({[&] { Input::clickComponent(d, *buttonOfKind(d, 4)); }});
        EXPECT_EQ(d.execute(), 4);
    }
    EXPECT_EQ(iniText(), "");
}

TEST_F(DialogTest, StoredValuesOutsideTheFourAnswersAsk)
{
    struct Case {
        // 259 is 0x103, whose low byte is 3. It must still ask, so the whole stored number is
        // checked and not just that byte.
        int stored;
        bool asks;
    } cases[] = {{1, false}, {4, false}, {0, true}, {7, true}, {-1, true}, {259, true}};
    for (const Case& c : cases) {
        GcMessageDlg::setStoredAnswer(2, c.stored);
        GcMessageDlg d(nullptr, "Frage", 2, 0, buttonsOf({1, 2}));
        Answers answers({[&] { Input::clickComponent(d, *buttonOfKind(d, 1)); }});
        EXPECT_EQ(d.execute(), c.asks ? 1 : c.stored) << c.stored;
        // For a stored 1 the result is the same whether or not the dialog asks, so only the loop
        // count tells the two apart.
        EXPECT_EQ(answers.loops, c.asks ? 1 : 0) << c.stored;
        // Not ticked: the stored value stays.
        EXPECT_EQ(GcMessageDlg::getStoredAnswer(2), c.stored);
    }
}

TEST_F(DialogTest, EditDialogPlacesItsControlsAndKeepsFortyEightCharacters)
{
    TEditDlg d(nullptr, "Name:", "Objekt umbenennen");
    EXPECT_EQ(d.getCaption(), GString("Objekt umbenennen"));
    EXPECT_EQ(d.getClientWidth(), 205);
    EXPECT_EQ(d.getClientHeight(), 85);
    EXPECT_EQ(d.getLabel()->GetLeft(), 8);
    EXPECT_EQ(d.getLabel()->GetTop(), 8);
    EXPECT_STREQ(d.getLabel()->GetCaption().c_str(), "Name:");
    TEdit* edit = d.getEdit();
    EXPECT_EQ(edit->GetLeft(), 8);
    EXPECT_EQ(edit->GetTop(), 28);
    EXPECT_EQ(edit->GetWidth(), 191);
    EXPECT_EQ(edit->GetHeight(), 21);
    EXPECT_EQ(edit->GetMaxLength(), 48);
    EXPECT_EQ(d.getOkButton()->getBounds(), GRect(22, 56, 97, 81));
    EXPECT_EQ(d.getCancelButton()->getBounds(), GRect(117, 56, 190, 81));
    EXPECT_EQ(d.getOkButton()->getCaption(), GString("OK"));
    EXPECT_EQ(d.getCancelButton()->getCaption(), GString("Abbrechen"));
    EXPECT_EQ(d.getText(), GString(""));

    // Sixty characters typed, umlauts among them: the first 48 stay.
    std::string typed;
    for (int i = 0; i < 20; ++i)
        typed += "äbß";
    d.setText("");
    Answers answers({[&] {
        // The caption came before the window; the skinned frame keeps it.
        EXPECT_EQ(std::string(d.getCaption().c_str()), "Objekt umbenennen");
        Input::type(typed);
        Input::clickComponent(d, *d.getOkButton());
    }});
    EXPECT_EQ(d.showModal(), 1);
    std::string want;
    // Sixteen groups of three are 48 characters but 80 bytes, so the limit is shown to count
    // characters.
    for (int i = 0; i < 16; ++i)
        want += "äbß";
    EXPECT_EQ(std::string(d.getText().c_str()), want);

    d.setText("Ebene 1");
    // This hook replaces the one from answers, which is still alive, and gives it back at the end
    // of the scope.
    Answers cancel({[&] { Input::clickComponent(d, *d.getCancelButton()); }});
    EXPECT_EQ(d.showModal(), 2);
    EXPECT_EQ(d.getText(), GString("Ebene 1"));
}

}  // namespace
