// The vignette dialog: its layout, the value kept to 0..maximum whichever
// way the caller sets value and maximum, typed values, OK and Abbrechen.

#include "VignetteDlg.h"

#include <gtest/gtest.h>

#include <string>

#include "GcEdit.h"
#include "PictureDialogSteps.h"
#include "VclApplication.h"
#include "VclStdCtrls.h"

namespace {

using dialogtest::runSteps;

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override { Application->Initialize(); }
};

TEST_F(Dialogs, VignetteLayout)
{
    TVignetteDialog d(nullptr);
    EXPECT_STREQ(d.getCaption().c_str(), "Vignette");
    EXPECT_EQ(d.getClientWidth(), 166);
    EXPECT_EQ(d.getClientHeight(), 112);
    EXPECT_EQ(d.GroupBox->GetLeft(), 4);
    EXPECT_EQ(d.GroupBox->GetWidth(), 157);
    EXPECT_EQ(d.GroupBox->GetHeight(), 73);
    EXPECT_STREQ(d.Label2->GetCaption().c_str(), "Pixel");
    EXPECT_EQ(d.Label2->GetParent(), d.GroupBox);
    EXPECT_EQ(d.ValueEdit->getMinimum(), 0);
    EXPECT_EQ(d.ValueEdit->getMaximum(), 63);
    EXPECT_EQ(d.getValue(), 0);
    EXPECT_EQ(d.groupBox(), d.GroupBox);
}

// Value and maximum in either order, and typed texts.
TEST_F(Dialogs, VignetteValueKeptToTheMaximum)
{
    const struct {
        int value;    // set first
        int maximum;  // then this, unless -1
        const char* typed;
        int result;
        int expected;
    } cases[] = {
        {10, -1, nullptr, 1, 10},  {10, -1, "200", 1, 63}, {10, 99, "200", 1, 99}, {50, 20, nullptr, 1, 20},
        {200, -1, nullptr, 1, 63}, {-4, -1, nullptr, 1, 0}, {10, -1, "7", 1, 7},    {10, -1, "12", 2, 12},
        {10, -1, "", 1, 0},
    };
    for (const auto& c : cases) {
        TVignetteDialog d(nullptr);
        d.setValue(c.value);
        if (c.maximum >= 0)
            d.setMaximum(c.maximum);
        std::vector<std::string> steps;
        if (c.typed)
            steps.push_back(std::string("value ") + c.typed);
        steps.push_back(c.result == 1 ? "press OK" : "press Abbrechen");
        EXPECT_EQ(runSteps(d, steps), c.result) << c.value << " " << c.maximum;
        EXPECT_EQ(d.getValue(), c.expected) << c.value << " " << c.maximum << " " << (c.typed ? c.typed : "-");
        EXPECT_LE(d.getValue(), c.maximum >= 0 ? c.maximum : 63);
    }
}

// A maximum lowered below the value leaves the value shown, but it is
// never read back above the maximum.
TEST_F(Dialogs, VignetteLoweredMaximumCapsTheValueRead)
{
    TVignetteDialog d(nullptr);
    d.setValue(50);
    d.setMaximum(20);
    EXPECT_EQ(d.ValueEdit->getValue(), 50);
    EXPECT_EQ(d.getValue(), 20);
    d.setMaximum(99);
    EXPECT_EQ(d.getValue(), 50);
}

}  // namespace
