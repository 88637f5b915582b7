// The New picture dialog: its first values, the standard sizes, the clamped
// entries, the values remembered after OK only, and the paper colour under
// monitor gamma.

#include "NewDlg.h"

#include <gtest/gtest.h>

#include "ColorChooser.h"
#include "DisplayGamma.h"
#include "GcEdit.h"
#include "PictureDialogSteps.h"
#include "VclApplication.h"
#include "VclStdCtrls.h"

namespace {

using dialogtest::runSteps;

// The remembered entries and the gamma tables outlive a dialog, so both are put back before and
// after each test; otherwise the 500 x 300 confirmed in one test would be the opening size of the
// next.
class NewDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        TNewDialog::resetRemembered();
        GH::buildMonitorGammaTables(GH::MonitorGamma());
    }
    void TearDown() override
    {
        TNewDialog::resetRemembered();
        GH::buildMonitorGammaTables(GH::MonitorGamma());
    }
};

TEST_F(NewDialogTest, FirstOpeningShowsTheStartValues)
{
    TNewDialog d(nullptr);
    EXPECT_EQ(d.width(), 800);
    EXPECT_EQ(d.height(), 600);
    EXPECT_EQ(d.resolutionX(), 72);
    EXPECT_EQ(d.resolutionY(), 72);
    EXPECT_EQ(d.paperColor(), 0xFFFFFFu);
    EXPECT_EQ(d.StandardBox->GetItemIndex(), 5);
    EXPECT_STREQ(d.StandardBox->GetText().c_str(), "800 x 600");
    EXPECT_STREQ(d.getCaption().c_str(), "Neues Bild");
    EXPECT_EQ(d.getClientWidth(), 254);
    EXPECT_EQ(d.getClientHeight(), 283);
    EXPECT_EQ(d.widthEdit()->getBounds(), GRect(104, 52, 151, 75));
    EXPECT_EQ(d.resolutionYEdit()->getBounds(), GRect(36, 52, 83, 75));
    EXPECT_EQ(d.chooser()->getPosition(), GPoint(120, 120));
}

TEST_F(NewDialogTest, StandardSizesSetBothEdits)
{
    const struct {
        int index, width, height;
    } cases[] = {{0, 32, 32}, {2, 120, 100}, {4, 640, 480}, {8, 1600, 1200}};
    // Each dialog opens with the size the row before confirmed: the second row starts from 32 x
    // 32, so both edits have to change for it to pass.
    for (const auto& c : cases) {
        TNewDialog d(nullptr);
        EXPECT_EQ(runSteps(d, {"choose StandardBox " + std::to_string(c.index), "press OK"}), 1);
        EXPECT_EQ(d.width(), c.width) << c.index;
        EXPECT_EQ(d.height(), c.height) << c.index;
    }
}

TEST_F(NewDialogTest, TypedEntriesAreClampedToTheirRanges)
{
    const struct {
        const char* edit;
        const char* text;
        int (TNewDialog::*read)() const;
        int want;
    } cases[] = {{"WidthEdit", "0", &TNewDialog::width, 1},          {"WidthEdit", "40000", &TNewDialog::width, 32000},
                 // The edits take digits only: a sign typed over the text is refused.
                 {"HeightEdit", "-", &TNewDialog::height, 600},        {"ResXEdit", "20000", &TNewDialog::resolutionX, 10000},
                 {"ResYEdit", "300", &TNewDialog::resolutionY, 300}, {"WidthEdit", "500", &TNewDialog::width, 500}};
    for (const auto& c : cases) {
        // OK stores each row's values for the next one. The "-" row expects 600 because no row
        // before it sets a height, so a new row that types a height belongs after it.
        TNewDialog d(nullptr);
        EXPECT_EQ(runSteps(d, {std::string("type ") + c.edit + " " + c.text, "press OK"}), 1);
        EXPECT_EQ((d.*c.read)(), c.want) << c.edit << " " << c.text;
    }
}

TEST_F(NewDialogTest, RemembersTheValuesOfOkOnly)
{
    {
        TNewDialog d(nullptr);
        EXPECT_EQ(runSteps(d, {"type WidthEdit 500", "type HeightEdit 300", "press OK"}), 1);
    }
    // Abbrechen and close both return 2. The second turn finds 500 x 300 only if Abbrechen stored
    // nothing, and the dialog after the loop checks the same for close.
    for (const char* end : {"press Abbrechen", "close"}) {
        TNewDialog d(nullptr);
        // The list opens at 5 although the size is 500 x 300: its index does not follow the
        // remembered numbers.
        EXPECT_EQ(d.StandardBox->GetItemIndex(), 5);
        EXPECT_EQ(d.width(), 500);
        EXPECT_EQ(d.height(), 300);
        EXPECT_EQ(runSteps(d, {"type WidthEdit 77", "choose StandardBox 1", end}), 2);
    }
    TNewDialog d(nullptr);
    EXPECT_EQ(d.width(), 500);
    EXPECT_EQ(d.height(), 300);
}

// The chooser shows the remembered colour as the monitor shows it; OK
// without a new pick keeps the colour the user chose, so the paper does not
// drift lighter at every opening.
TEST_F(NewDialogTest, PaperColourStaysAsChosenUnderMonitorGamma)
{
    GH::MonitorGamma gamma;
    gamma.enabled = true;
    gamma.red = gamma.green = gamma.blue = 2.2;
    GH::buildMonitorGammaTables(gamma);
    const uint32_t shown = GH::gammaCorrect(0x808080, GH::displayGammaTables);
    // If the gamma left this grey alone, the shown and the chosen colour would be equal and the
    // loop could not tell them apart, so the test stops here.
    ASSERT_NE(shown, 0x808080u);
    TNewDialog::rememberPaperColor(0x808080);
    // Each OK feeds the next opening. Were the shown colour stored instead of the chosen one, the
    // second turn would correct it again and fail both checks.
    for (int opening = 0; opening < 3; ++opening) {
        TNewDialog d(nullptr);
        EXPECT_EQ(d.chooser()->color() & 0xFFFFFF, shown) << opening;
        EXPECT_EQ(runSteps(d, {"press OK"}), 1);
        EXPECT_EQ(d.paperColor(), 0x808080u) << opening;
    }
    // White is a fixed point of the correction, so the shown and the kept colour agree even at
    // gamma 2.2.
    TNewDialog::rememberPaperColor(0xFFFFFF);
    TNewDialog white(nullptr);
    EXPECT_EQ(white.chooser()->color() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(white.paperColor(), 0xFFFFFFu);
}

}  // namespace
