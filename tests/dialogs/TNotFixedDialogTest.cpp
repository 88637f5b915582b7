/*
 * Checks the question asked about an effect that is not yet applied, first its wording, then its
 * layout, then its answers, and after that a StandInDialog built from a table of fields and
 * buttons. The modal runs are played from a ScopedModalScript, which has to exist before ShowModal
 * is called because that call returns only when the dialog has ended. The question dialog reports
 * in two ways: the modal result says how it was answered, and the caller's bool, passed by
 * reference, takes the state of the check box.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatHotKey.h"
#include "PlatModal.h"
#include "StandInDialog.h"
#include "TNotFixedDialog.h"
#include "VclApplication.h"

namespace {

using plat::ModalAction;

// question() needs no dialog: its bool alone chooses between applying an effect and fixing a
// painted one.
TEST(TNotFixedDialog, AsksThePlainOrThePaintedQuestionWithTheNameInApostrophes)
{
    EXPECT_EQ(std::string(TNotFixedDialog::question("Helligkeit/Kontrast", false).c_str()),
              "Wollen Sie den Effekt 'Helligkeit/Kontrast' anwenden?");
    EXPECT_EQ(std::string(TNotFixedDialog::question("Weichzeichnen", true).c_str()),
              "Wollen Sie den aufgemalten Effekt 'Weichzeichnen' fixieren?");
    // A name with a format sign stays text.
    EXPECT_EQ(std::string(TNotFixedDialog::question("100%s", false).c_str()),
              "Wollen Sie den Effekt '100%s' anwenden?");
}

TEST(TNotFixedDialog, IsCaptionedAndLaidOutAsTheQuestionWants)
{
    bool keep = false;
    // The third argument asks about a painted effect, the fourth hides the check box. The box is
    // created all the same, so it can be looked up and can carry the setting.
    TNotFixedDialog dialog(nullptr, "Relief", true, false, keep);
    EXPECT_EQ(std::string(dialog.GetCaption().c_str()), "Achtung!");
    EXPECT_EQ(std::string(dialog.textLabel()->GetCaption().c_str()),
              "Wollen Sie den aufgemalten Effekt 'Relief' fixieren?");
    // The question's width, widened where three buttons and the margins need more.
    EXPECT_GE(dialog.GetClientWidth(), 286);
    const int clientWidth = dialog.GetClientWidth();
    TCheckBox* box = dialog.checkBox("CheckBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(std::string(box->GetCaption().c_str()), "Malebene übernehmen");
    EXPECT_EQ(std::string(box->GetHint().c_str()), "Die Malebene wird für den nächsten Effekt verwendet.");
    EXPECT_FALSE(box->GetVisible());
    const struct {
        const char* name;
        const char* caption;
        TModalResult result;
    } buttons[] = {{"YesButton", "Ja", mrYes}, {"NoButton", "Nein", mrNo}, {"CancelButton", "Abbrechen", mrCancel}};
    // Starts below any valid position, so the first button passes and each later one must lie
    // further right than the one before.
    int left = -1;
    for (const auto& b : buttons) {
        TButton* button = dialog.button(b.name);
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(std::string(button->GetCaption().c_str()), b.caption);
        EXPECT_EQ(button->GetModalResult(), b.result);
        EXPECT_GT(button->GetLeft(), left) << "left to right";
        left = button->GetLeft();
        EXPECT_GE(button->GetLeft(), 8);
        EXPECT_LE(button->GetLeft() + button->GetWidth(), clientWidth - 8);
        // In whole numbers, greater than the bottom edge - 1 means at or below the label's bottom
        // edge, so touching is allowed.
        EXPECT_GT(button->GetTop(), dialog.textLabel()->GetTop() + dialog.textLabel()->GetHeight() - 1);
    }
}

// Each answer, with the box shown or not and the setting before; the
// setting afterwards is the box's state whatever the answer.
TEST(TNotFixedDialog, AnswersSixSevenOrTwoAndStoresTheBoxEveryTime)
{
    // The result is 6 for Ja, 7 for Nein and 2 for Abbrechen, which closing and Escape give too.
    // In the "Abbrechen" row the box is hidden, and the setting has to come through as true all
    // the same.
    const struct {
        const char* what;
        bool showBox;
        bool keepBefore;
        std::vector<ModalAction> answer;
        TModalResult result;
        bool keepAfter;
    } cases[] = {
        {"Ja", true, false, {ModalAction::clickCaption("Ja")}, mrYes, false},
        {"Nein", true, true, {ModalAction::clickCaption("Nein")}, mrNo, true},
        {"Abbrechen", false, true, {ModalAction::clickCaption("Abbrechen")}, mrCancel, true},
        {"closed", true, false, {ModalAction::close()}, mrCancel, false},
        {"Escape", true, true, {ModalAction::key(VK_ESCAPE)}, mrCancel, true},
        // Ticking the box, then Abbrechen, still stores the tick.
        {"tick, Abbrechen", true, false,
         {ModalAction::clickCaption("Malebene übernehmen"), ModalAction::clickCaption("Abbrechen")}, mrCancel, true},
        {"untick, Ja", true, true,
         {ModalAction::clickCaption("Malebene übernehmen"), ModalAction::clickCaption("Ja")}, mrYes, false},
    };
    for (const auto& c : cases) {
        // A copy of the row's value, since the dialog writes to it; it is declared first and so
        // outlives the dialog that refers to it.
        bool keep = c.keepBefore;
        TNotFixedDialog dialog(nullptr, "Rauschen", false, c.showBox, keep);
        plat::ScopedModalScript script({c.answer});
        EXPECT_EQ(dialog.ShowModal(), c.result) << c.what;
        EXPECT_EQ(keep, c.keepAfter) << c.what;
        EXPECT_EQ(dialog.checkBox("CheckBox")->GetChecked(), c.keepAfter) << c.what;
        EXPECT_EQ(script.left(), 0u) << c.what;
    }
}

// ----------------------------------------------------------------------------

StandInLayout sizeLayout()
{
    StandInLayout layout;
    layout.caption = "Bildgröße";
    layout.text = "Neue Größe des Bildes:";
    StandInField width;
    // This field sets no kind and becomes an edit, which is the default.
    width.name = "Width";
    width.label = "Breite";
    width.text = "640";
    StandInField keep;
    keep.kind = StandInField::CheckBox;
    keep.name = "Keep";
    keep.label = "Proportionen";
    keep.checked = true;
    StandInField method;
    method.kind = StandInField::Choice;
    method.name = "Method";
    method.label = "Verfahren";
    method.items = {"schnell", "bikubisch"};
    method.itemIndex = 1;
    // The order here is the order of the rows and of the Tab key; the tests below rely on Width
    // being first and Keep second.
    layout.fields = {width, keep, method};
    layout.buttons = {{"Ok", "OK", mrOk}, {"Cancel", "Abbrechen", mrCancel}};
    return layout;
}

TEST(StandInDialog, BuildsNamedControlsFromItsTable)
{
    StandInDialog dialog(nullptr, sizeLayout());
    EXPECT_EQ(std::string(dialog.GetCaption().c_str()), "Bildgröße");
    ASSERT_NE(dialog.edit("Width"), nullptr);
    EXPECT_EQ(std::string(dialog.edit("Width")->GetText().c_str()), "640");
    ASSERT_NE(dialog.checkBox("Keep"), nullptr);
    EXPECT_TRUE(dialog.checkBox("Keep")->GetChecked());
    ASSERT_NE(dialog.choice("Method"), nullptr);
    EXPECT_EQ(dialog.choice("Method")->GetItemIndex(), 1);
    EXPECT_EQ(std::string(dialog.choice("Method")->GetText().c_str()), "bikubisch");
    // Names of another kind or none.
    EXPECT_EQ(dialog.edit("Keep"), nullptr);
    EXPECT_EQ(dialog.checkBox("Nothing"), nullptr);
    // The rows do not overlap and the buttons come last.
    EXPECT_LT(dialog.edit("Width")->GetTop() + dialog.edit("Width")->GetHeight(), dialog.checkBox("Keep")->GetTop() + 1);
    // With the + 1 the rows may touch: bottom < top + 1 is the same as bottom <= top.
    EXPECT_LT(dialog.checkBox("Keep")->GetTop() + dialog.checkBox("Keep")->GetHeight(),
              dialog.choice("Method")->GetTop() + 1);
    EXPECT_GT(dialog.button("Ok")->GetTop(), dialog.choice("Method")->GetTop());
    EXPECT_LE(dialog.button("Ok")->GetTop() + dialog.button("Ok")->GetHeight(), dialog.GetClientHeight());
}

TEST(StandInDialog, TypedTextReplacesTheFieldsTextAndTheButtonGivesTheResult)
{
    StandInDialog dialog(nullptr, sizeLayout());
    // The first field has the focus when the dialog opens; Tab goes to the
    // check box and Shift+Tab back, and each time the edit's text is
    // selected, so the keys replace it.
    plat::ScopedModalScript script({{ModalAction::key('1'), ModalAction::key(VK_TAB),
                                     ModalAction::key(VK_TAB, MOD_SHIFT), ModalAction::key('2'),
                                     ModalAction::key('0'), ModalAction::key('4'), ModalAction::key('8'),
                                     ModalAction::clickCaption("OK")}});
    // The first key turns 640 into 1; Shift+Tab selects that 1, the 2 replaces it, and 0, 4 and 8
    // are added behind it. Without the selection on return the text could become 12048.
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_EQ(std::string(dialog.edit("Width")->GetText().c_str()), "2048");
}

}  // namespace
