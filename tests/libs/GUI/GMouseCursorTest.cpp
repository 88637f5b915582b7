/*
 * Checks which Windows cursor a code shows, by setting it and comparing the current cursor handle
 * with the one LoadCursorA returns. That works because LoadCursorA gives the same shared handle
 * again for a cursor already loaded. Codes from -14 to 0 stand for standard shapes, and positive
 * codes show a resource once its name is registered.
 */
#include "GMouseCursor.h"

#include <gtest/gtest.h>

#include "GModule.h"
#include "PlatCursor.h"
#include "PlatResource.h"

namespace {

// The registry lives for the whole run, so each test takes codes of its own.
class GMouseCursorTest : public ::testing::Test {
protected:
    void SetUp() override { initAppModule(plat::programInstance()); }
};

TEST_F(GMouseCursorTest, FirstRegistrationStays)
{
    EXPECT_TRUE(registerMouseCursor(5, "GH_TEST_GC_CURSOR"));
    EXPECT_FALSE(registerMouseCursor(5, "CUR_OTHER"));
    EXPECT_EQ(mouseCursorRegistry().at(5), GString("GH_TEST_GC_CURSOR"));
    // Negative codes are the standard cursors: never registered.
    EXPECT_FALSE(registerMouseCursor(-3, "CUR_CROSS"));
    EXPECT_FALSE(mouseCursorRegistry().contains(-3));
    // Code 0 is taken, but its cursor stays the arrow.
    EXPECT_TRUE(registerMouseCursor(0, "GH_TEST_GC_CURSOR"));
    ASSERT_TRUE(setMouseCursor(0));
    EXPECT_EQ(GetCursor(), LoadCursorA(0, IDC_ARROW));
}

TEST_F(GMouseCursorTest, StandardCodesShowTheirShapes)
{
    struct Case {
        GMouseCursorIcon code;
        LPCSTR id;
    };
    const Case cases[] = {
        {0, IDC_ARROW},         {-1, IDC_APPSTARTING}, {-2, IDC_ARROW},   {-3, IDC_CROSS},     {-4, IDC_HAND},
        {-5, IDC_HELP},         {-6, IDC_IBEAM},       {-7, IDC_NO},      {-8, IDC_SIZEALL},   {-9, IDC_SIZENESW},
        {-10, IDC_SIZENS},      {-11, IDC_SIZENWSE},   {-12, IDC_SIZEWE}, {-13, IDC_UPARROW},  {-14, IDC_WAIT},
    };
    for (const Case& c : cases) {
        // Start from a different cursor, so that a call which changes nothing fails the
        // comparison. Code -14 is the wait cursor itself and therefore starts from the arrow.
        SetCursor(LoadCursorA(0, c.code == -14 ? IDC_ARROW : IDC_WAIT));
        EXPECT_TRUE(setMouseCursor(c.code)) << int(c.code);
        EXPECT_EQ(GetCursor(), LoadCursorA(0, c.id)) << int(c.code);
    }
}

TEST_F(GMouseCursorTest, CodesWithoutACursorLeaveTheCursor)
{
    // Registering does not look the resource up, so an unknown name is accepted here and fails
    // only when the cursor is set.
    ASSERT_TRUE(registerMouseCursor(40, "GH_NO_SUCH_CURSOR"));
    const HCURSOR before = LoadCursorA(0, IDC_CROSS);
    SetCursor(before);
    // -15 is just past the last standard code, 41 and 127 are not registered, and 40 has a name
    // without a resource.
    for (GMouseCursorIcon code : {GMouseCursorIcon(-15), GMouseCursorIcon(-128), GMouseCursorIcon(41),
                                  GMouseCursorIcon(40), GMouseCursorIcon(127)}) {
        EXPECT_FALSE(setMouseCursor(code)) << int(code);
        EXPECT_EQ(GetCursor(), before) << int(code);
    }
}

TEST_F(GMouseCursorTest, RegisteredResourcesAreShown)
{
    ASSERT_TRUE(registerMouseCursor(42, "GH_TEST_GC_CURSOR"));
    const HCURSOR resource = LoadCursorA(plat::programInstance(), "GH_TEST_GC_CURSOR");
    // A null handle here would make the last comparison pass against the cursor cleared below.
    ASSERT_NE(resource, HCURSOR(0));
    // Also when no cursor was shown before.
    SetCursor(0);
    EXPECT_TRUE(setMouseCursor(42));
    EXPECT_EQ(GetCursor(), resource);
}

}  // namespace
