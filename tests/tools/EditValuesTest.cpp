// Whole numbers read from an edit box: the empty and sign-only texts, the
// bounds written back, text that is no number replaced by the fallback.

#include "EditValues.h"

#include <gtest/gtest.h>

#include "VclApplication.h"
#include "VclStdCtrls.h"

namespace {

TEST(ReadClampedInt, ClampsReplacesAndWritesBack)
{
    Application->Initialize();
    const struct {
        const char* text;
        int value;
        const char* after;  // the edit's text afterwards
        bool modified;      // the flag set when written back
    } cases[] = {
        {"500", 500, "500", false}, {"", 1, "1", true},        {"-", 1, "1", true},
        {"-0", 1, "1", true},       {"0", 1, "1", true},       {"40000", 32000, "32000", true},
        {"-7", 1, "1", true},       {"12x", 77, "77", true},   {"abc", 77, "77", true},
        {"99999999999999999999", 32000, "32000", true},        {"1", 1, "1", false},
    };
    for (const auto& c : cases) {
        TEdit edit(nullptr);
        edit.SetText(c.text);
        edit.SetModified(false);
        int value = -1;
        EXPECT_EQ(readClampedInt(&edit, 1, 32000, 77, value), c.modified) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_STREQ(edit.GetText().c_str(), c.after) << c.text;
    }
}

}  // namespace
