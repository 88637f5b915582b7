// The scripted steps every skinned window takes: typed text sets the
// modified flag as a person's does, a program's change does not; a chosen
// item fires the change handler once; check boxes, buttons, the dump and an
// unknown step.

#include "SkinForm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommDlgFile.h"
#include "GFunctor.h"
#include "GcButton.h"
#include "PlatModal.h"
#include "SkinFormKinds.h"
#include "VclApplication.h"
#include "VclMenu.h"
#include "VclStdCtrls.h"

namespace {

// Holds one control of each kind the steps address, and counters its handlers raise. Steps such as
// type, choose, check and click find a control by the string given to SetName or setName, while
// press and popup go by captions, so renaming either here breaks the step texts below.
class StepForm : public DialogSkinForm {
    VCL_CLASS(StepForm, DialogSkinForm)

public:
    StepForm() : DialogSkinForm(nullptr)
    {
        setBounds(100, 100, 300, 200);
        edit = new TEdit(this);
        edit->SetName("Edit1");
        edit->SetParent(this);
        edit->SetBounds(8, 8, 120, 21);
        edit->OnChange = TNotifyEvent(this, &StepForm::editChanged);
        combo = new TComboBox(this);
        combo->SetName("Combo");
        combo->SetParent(this);
        // No item is selected after filling, which the dump shows as index=-1.
        combo->SetStyle(csDropDownList);
        combo->SetBounds(8, 40, 120, 21);
        combo->GetItems()->Add("eins");
        combo->GetItems()->Add("zwei");
        combo->GetItems()->Add("drei");
        combo->OnChange = TNotifyEvent(this, &StepForm::comboChanged);
        box = new TCheckBox(this);
        box->SetName("Box");
        box->SetParent(this);
        box->SetBounds(8, 70, 120, 17);
        box->SetCaption("Immer");
        // Made without an owner, unlike the VCL controls above, so the destructor has to delete
        // it.
        ok = new GcButton(nullptr);
        ok->setName("OKBtn");
        ok->setText("OK");
        ok->setBounds(8, 100, 75, 25);
        ok->setOnClick(new GFunctor1_void<StepForm, GcButton*>(this, &StepForm::okClicked));
        ok->setNativeParent(this);
        menu = new TPopupMenu(this);
        for (const char* caption : {"&Kopieren", "Mehr"}) {
            auto* item = new TMenuItem(menu);
            item->SetCaption(caption);
            menu->GetItems()->Add(item);
        }
        auto* sub = new TMenuItem(menu);
        sub->SetCaption("Eins");
        sub->OnClick = TNotifyEvent(this, &StepForm::subClicked);
        // Item 1 is "Mehr"; its child makes the path Mehr/Eins that the popup step picks.
        menu->GetItems()->GetItem(1)->Add(sub);
        // One disabled item lets the listing show enabled=0 beside enabled=1.
        menu->GetItems()->GetItem(0)->SetEnabled(false);
        edit->SetPopupMenu(menu);
    }
    ~StepForm() override { delete ok; }

    // Counts a change only if the modified flag is already set when OnChange runs. SetText
    // therefore leaves the count at 0, and typing raises it.
    void editChanged(TObject*)
    {
        if (edit->GetModified())
            ++userEdits;
    }
    void comboChanged(TObject*) { ++comboChanges; }
    void okClicked(GcButton*) { ++okClicks; }
    void subClicked(TObject*) { ++subClicks; }

    TEdit* edit;
    TComboBox* combo;
    TCheckBox* box;
    GcButton* ok;
    int userEdits = 0;
    int comboChanges = 0;
    int okClicks = 0;
    int subClicks = 0;
    TPopupMenu* menu;
};

class ModalStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        // The callback captures this fixture, so TearDown has to put the earlier output back
        // before the fixture is gone.
        previous = plat::setCommonDialogOutput([this](const std::string& line) { lines.push_back(line); });
        form.show();
        form.setFocus();
        Application->ProcessMessages();
    }
    void TearDown() override { plat::setCommonDialogOutput(std::move(previous)); }

    // SendMessageA returns only after the form has handled the step, so the text pointer stays
    // valid throughout. The five rounds of ProcessMessages then let posted input, and messages
    // posted in answer to it, run before the test looks at the result.
    void step(const std::string& text)
    {
        SendMessageA(form.GetHandle(), plat::WM_MODALSTEP, 0, LPARAM(text.c_str()));
        for (int i = 0; i < 5; ++i)
            Application->ProcessMessages();
    }

    plat::DialogOutput previous;
    std::vector<std::string> lines;
    StepForm form;
};

TEST_F(ModalStepTest, TypedTextIsTheUsersAProgramsChangeIsNot)
{
    form.edit->SetText("alt");
    EXPECT_FALSE(form.edit->GetModified());
    EXPECT_EQ(form.userEdits, 0);
    // The text runs to the end of the step, blank included.
    step("type Edit1 Hallo 1");
    EXPECT_STREQ(form.edit->GetText().c_str(), "Hallo 1");
    EXPECT_TRUE(form.edit->GetModified());
    EXPECT_GT(form.userEdits, 0);
    // Two Back keys take off the "1" and the blank: seven characters become five.
    step("key Edit1 Back Back");
    EXPECT_STREQ(form.edit->GetText().c_str(), "Hallo");
}

TEST_F(ModalStepTest, ChoosingAnItemFiresTheChangeOnce)
{
    step("choose Combo 2");
    EXPECT_EQ(form.combo->GetItemIndex(), 2);
    EXPECT_EQ(form.comboChanges, 1);
    // The index moves to 0 but the count stays at 1, since setting it from code fires no OnChange.
    form.combo->SetItemIndex(0);
    EXPECT_EQ(form.comboChanges, 1);
}

TEST_F(ModalStepTest, ChecksBoxesAndClicksButtons)
{
    step("check Box 1");
    EXPECT_TRUE(form.box->GetChecked());
    // The same step again must leave the box checked: it sets a state and does not toggle.
    step("check Box 1");
    EXPECT_TRUE(form.box->GetChecked());
    step("check Box 0");
    EXPECT_FALSE(form.box->GetChecked());
    step("click OKBtn");
    EXPECT_EQ(form.okClicks, 1);
    step("press OK");
    EXPECT_EQ(form.okClicks, 2);
    // The box is unchecked from the step before, so one press by caption checks it.
    step("press Immer");
    EXPECT_TRUE(form.box->GetChecked());
}

TEST_F(ModalStepTest, DumpsTheFormAndEveryControl)
{
    form.setCaption("Schritte");
    step("dump");
    // One line for the form and one for each of its four controls, in the order they were made.
    // The assertion stops the test before a missing line is indexed.
    ASSERT_EQ(lines.size(), 5u);
    // A find from the back limited to position 0 tests for a prefix; the client size after it is
    // left open.
    EXPECT_EQ(lines[0].rfind("form StepForm caption=\"Schritte\" bounds=100,100,300,200 client=", 0), 0u) << lines[0];
    EXPECT_NE(lines[1].find("control Edit1 TEdit parent=\"Schritte\" bounds=8,8,120,21 taborder=0"), std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find("control Combo TComboBox"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("index=-1 items=\"eins|zwei|drei\""), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("control Box TCheckBox"), std::string::npos) << lines[3];
    EXPECT_NE(lines[3].find("checked=0"), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find("control OKBtn GcButton"), std::string::npos) << lines[4];
    EXPECT_NE(lines[4].find("text=\"OK\" down=0"), std::string::npos) << lines[4];
}

TEST_F(ModalStepTest, PopupListsTheItemsAndPicksOne)
{
    step("popup Edit1 5,5 Mehr/Eins");
    // The whole menu is listed, each parent before its children, with the & of "&Kopieren" left
    // out.
    EXPECT_EQ(lines, (std::vector<std::string>{"item Kopieren enabled=0 checked=0", "item Mehr enabled=1 checked=0",
                                               "item Mehr/Eins enabled=1 checked=0"}));
    EXPECT_EQ(form.subClicks, 1);
    lines.clear();
    step("popup Edit1 5,5 Nichts");
    // Only the last line is compared, so a listing may come before the refusal.
    EXPECT_EQ(lines.back(), "step? popup Edit1 5,5 Nichts");
}

TEST_F(ModalStepTest, ReportsUnknownStepsAndControls)
{
    // In turn: an unknown word, a name no control has, an index past the three items, a state
    // other than 0 or 1, and a size with one number. Each must give exactly one line that repeats
    // the step.
    for (const char* bad : {"frobnicate", "click Nobody", "choose Combo 7", "check Box 2", "resize 10"}) {
        lines.clear();
        step(bad);
        ASSERT_EQ(lines.size(), 1u) << bad;
        EXPECT_EQ(lines[0], std::string("step? ") + bad);
    }
}

}  // namespace
