// The picture size dialog on the picture's size: pixel and percent entries
// with the ratio kept or not, the clamped and replaced entries, the
// resolutions, and the remembered switch and interpolation.

#include "SizeDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PictureDialogSteps.h"
#include "VclApplication.h"
#include "VclExtCtrls.h"
#include "VclNumEdits.h"
#include "VclStdCtrls.h"

namespace {

using dialogtest::runSteps;

// The ratio switch and the interpolation are kept between dialogs, so each test starts and ends
// with them reset.
class SizeDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        TSizeDialog::resetRemembered();
    }
    void TearDown() override { TSizeDialog::resetRemembered(); }
};

// Joins the four fields as the user reads them: width, height, percent across, percent down. Texts
// are compared, so 33.3 percent has to show as 33.
std::string shown(const TSizeDialog& d)
{
    return std::string(d.PixelX->GetText().c_str()) + " " + d.PixelY->GetText().c_str() + " " +
           d.ProzX->GetText().c_str() + " " + d.ProzY->GetText().c_str();
}

TEST_F(SizeDialogTest, OpensWithThePicturesSizeAndResolutions)
{
    TSizeDialog d(nullptr);
    d.setSize(1000, 750);
    d.resolutionX = 100;
    d.resolutionY = 100;
    std::string before;
    // The checks come after the run, since the controls keep their contents when the modal loop
    // ends.
    EXPECT_EQ(runSteps(d, {"press Abbrechen"}), 2);
    EXPECT_EQ(shown(d), "1000 750 100 100");
    EXPECT_EQ(d.DpiXEdit->GetPosition(), 100);
    EXPECT_TRUE(d.RatioBox->GetChecked());
    EXPECT_EQ(d.interpolation(), 1);
    EXPECT_STREQ(d.getCaption().c_str(), "Skalieren");
    EXPECT_EQ(d.getClientWidth(), 261);
    EXPECT_EQ(d.getClientHeight(), 317);
}

// Worked out from the handlers' rules: trunc toward zero, the followed side
// trunc(other / ratio + 0.5), percent entries kept with their fraction.
TEST_F(SizeDialogTest, EntriesFollowTheRules)
{
    // Typing 333 into PixelX of a 1000 x 750 picture: the ratio is 1.333, 333 / 1.333 + 0.5 is
    // 250.25, so the height is 250, and 33.3 percent shows as 33. A 0 becomes 1 pixel, which is
    // 0.1 percent and shows as 0. Letters bring back the picture's own size. In the last row,
    // ticking the ratio again works out the height from the width at once.
    const struct {
        int w, h;
        std::vector<std::string> steps;
        const char* fields;
        int newWidth, newHeight;
    } cases[] = {
        {1000, 750, {"type PixelX 500"}, "500 375 50 50", 500, 375},
        {1000, 750, {"type PixelX 333"}, "333 250 33 33", 333, 250},
        {1000, 750, {"type PixelY 300"}, "400 300 40 40", 400, 300},
        // 166.5 kept: the height from it, 111.5 rounded up.
        {333, 222, {"type ProzX 50"}, "166 111 50 50", 166, 111},
        {50, 40, {"type ProzX 1"}, "1 1 1 1", 1, 1},
        {1000, 750, {"type PixelX 0"}, "1 1 0 0", 1, 1},
        {1000, 750, {"type PixelX 40000"}, "32000 24000 3200 3200", 32000, 24000},
        {10, 10, {"type ProzX 40000"}, "3200 3200 32000 32000", 3200, 3200},
        {1000, 750, {"type PixelX abc"}, "1000 750 100 100", 1000, 750},
        {1000, 750, {"check RatioBox 0", "type ProzX 50", "type ProzY 20"}, "500 150 50 20", 500, 150},
        {1000, 750, {"check RatioBox 0", "type PixelX 200", "check RatioBox 1"}, "200 150 20 20", 200, 150},
    };
    for (const auto& c : cases) {
        // OK remembers the ratio switch, and one row confirms with it off; without the reset the
        // row after it would open unticked.
        TSizeDialog::resetRemembered();
        TSizeDialog d(nullptr);
        d.setSize(c.w, c.h);
        std::vector<std::string> steps = c.steps;
        steps.push_back("press OK");
        EXPECT_EQ(runSteps(d, steps), 1);
        EXPECT_EQ(shown(d), c.fields) << c.steps.back();
        EXPECT_EQ(d.newWidth(), c.newWidth) << c.steps.back();
        EXPECT_EQ(d.newHeight(), c.newHeight) << c.steps.back();
    }
}

TEST_F(SizeDialogTest, TakesTypedResolutions)
{
    TSizeDialog d(nullptr);
    d.setSize(100, 100);
    // The two directions get different values, so a swap or a link between them would show.
    EXPECT_EQ(runSteps(d, {"type DpiXEdit 5", "type DpiYEdit 300", "press OK"}), 1);
    EXPECT_EQ(d.resolutionX, 5);
    EXPECT_EQ(d.resolutionY, 300);
}

TEST_F(SizeDialogTest, RemembersTheSwitchAndInterpolationAfterOkOnly)
{
    {
        TSizeDialog d(nullptr);
        d.setSize(100, 100);
        // Both settings are changed and then cancelled; the next dialog must still open with the
        // switch on and interpolation 1.
        EXPECT_EQ(runSteps(d, {"check RatioBox 0", "choose InterpolationGroup 2", "press Abbrechen"}), 2);
    }
    {
        TSizeDialog d(nullptr);
        EXPECT_TRUE(d.RatioBox->GetChecked());
        EXPECT_EQ(d.interpolation(), 1);
        d.setSize(100, 100);
        EXPECT_EQ(runSteps(d, {"check RatioBox 0", "choose InterpolationGroup 0", "press OK"}), 1);
    }
    TSizeDialog d(nullptr);
    EXPECT_FALSE(d.RatioBox->GetChecked());
    EXPECT_EQ(d.interpolation(), 0);
}

}  // namespace
