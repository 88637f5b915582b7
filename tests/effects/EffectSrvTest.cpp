// The effect service over a table of test effects: the menu list, group
// submenus, ids without rows, presets, and the program folder current while
// a constructor runs, also when it throws.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "../support/ScratchDir.h"
#include "EffectSrv.h"
#include "GFileName.h"

namespace {

// Written by Probe's constructor and by makeThrowing, so a test can read which folder was current
// at that moment even when no object came out.
std::string g_folderSeen;
// No test passes -100 as a preset, so finding it unchanged shows that applyPreset was not called.
int g_presetSeen = -100;

class Probe : public InternEffectNoParams {
public:
    Probe() { g_folderSeen = getCurrentDir().c_str(); }
    EffectId id() const override { return 3; }
    int16_t group() const override { return 1100; }
    GString name() const override { return "Probe"; }
    void applyPreset(int n) override { g_presetSeen = n; }
};

GH::Effect* makeProbe()
{
    return new Probe;
}

// Records the folder before the throw, since nothing after the throw runs.
GH::Effect* makeThrowing()
{
    g_folderSeen = getCurrentDir().c_str();
    throw std::runtime_error("no data file");
}

const GH::EffectClass kRows[] = {{3, makeProbe}, {200, makeThrowing}};

TEST(EffectSrv, MenuEffectsInMenuOrder)
{
    GH::EffectSrv srv("/", kRows, 2);
    // Of these ids only 3 has a row in kRows, so the menu list must not depend on which effects
    // can be constructed.
    const int expected[] = {23, 47, 55, 57, 15, 6,  44, 56, 34, 41, 40, 51, 35, 27, 30, 25, 29, 46,
                            37, 3,  9,  33, 14, 45, 8,  42, 20, 19, 21, 16, 0,  53, 54, 36, 50, 32,
                            28, 11, 24, 38, 22, 5,  4,  31, 7,  2,  1,  18, 10, 39, 26, 12, 17};
    // Stops the test on a wrong size, because the loop below indexes 53 entries.
    ASSERT_EQ(srv.menuEffects.size(), 53u);
    for (size_t i = 0; i < 53; ++i)
        EXPECT_EQ(srv.menuEffects[i], expected[i]) << i;
}

TEST(EffectSrv, GroupSubmenus)
{
    struct Case {
        int16_t group;
        int count, first, second;
    };
    // Group 0 has no submenu and 1100 has two; 1234 lands on 50025, the same id as group 14000.
    const Case cases[] = {{0, 0, 0, 0},          {1000, 1, 49476, 0}, {1100, 2, 49476, 49622},
                          {2000, 1, 49661, 0},   {5000, 1, 49982, 0}, {12000, 1, 50177, 0},
                          {13000, 1, 50202, 0},  {14000, 1, 50025, 0}, {1234, 1, 50025, 0}};
    for (const Case& c : cases) {
        int ids[2] = {0, 0};
        ASSERT_EQ(GH::EffectSrv::groupSubmenuIds(c.group, ids), c.count) << c.group;
        if (c.count > 0) {
            EXPECT_EQ(ids[0], c.first) << c.group;
        }
        if (c.count > 1) {
            EXPECT_EQ(ids[1], c.second) << c.group;
        }
    }
}

TEST(EffectSrv, ConstructsInTheProgramFolderAndRestoresTheCurrentOne)
{
    ghtest::ScratchDir program, elsewhere;
    ASSERT_FALSE(program.path().empty());
    // Makes the second folder current for the rest of the scope, so the program folder differs
    // from the one that has to be restored.
    GTmpCurDir start(GFileName(elsewhere.path().c_str()));
    const std::string before = getCurrentDir().c_str();
    GH::EffectSrv srv(GFileName((program.path() + "/").c_str()), kRows, 2);

    g_presetSeen = -100;
    // With preset -1 the effect is built but no preset is applied, hence the -100 below; 4 is
    // handed to applyPreset as it is.
    std::unique_ptr<GH::Effect> effect(srv.createEffect(3, -1));
    ASSERT_TRUE(effect);
    EXPECT_EQ(g_folderSeen, program.path() + "/");
    EXPECT_EQ(getCurrentDir().c_str(), before);
    EXPECT_EQ(g_presetSeen, -100);

    effect.reset(srv.createEffect(3, 4));
    EXPECT_EQ(g_presetSeen, 4);

    // Cleared so that the path left by Probe cannot satisfy the check after the throw.
    g_folderSeen.clear();
    EXPECT_THROW(srv.createEffect(200, -1), std::runtime_error);
    EXPECT_EQ(g_folderSeen, program.path() + "/");
    EXPECT_EQ(getCurrentDir().c_str(), before);

    EXPECT_EQ(srv.createEffect(4, -1), nullptr);
    EXPECT_EQ(srv.createEffect(255, 0), nullptr);
    EXPECT_EQ(getCurrentDir().c_str(), before);
}

TEST(EffectSrv, ServesTheLayerAsItsEffectService)
{
    GH::EffectSrv srv("/", kRows, 2);
    ::EffectSrv& asLayerSees = srv;
    std::unique_ptr<::Effect> effect(asLayerSees.createEffect(3, -1));
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->id(), 3);
    EXPECT_STREQ(effect->name().c_str(), "Probe");
}

}  // namespace
