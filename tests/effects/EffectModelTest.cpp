// The effect model's life cycle with a small effect of two parameters, a fake
// panel whose updateControls fires control changes as real controls do when
// the program sets them, a recorder of preview refreshes and a recorder of
// progress.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "EffectModel.h"
#include "EffectParamTable.h"
#include "EffectProvider.h"
#include "PixMapARGB32.h"
#include "PresetSrv.h"
#include "ProgressListener.h"

namespace {

// The constructor swaps itself in as the listener and the destructor puts the previous one back,
// so recorders must end in the reverse order of their creation. Tests declare one before the
// effect, so that it also counts what happens during the effect's construction.
struct RefreshRecorder : EffectRefreshListener {
    RefreshRecorder() : previous(setEffectRefreshListener(this)) {}
    ~RefreshRecorder() override { setEffectRefreshListener(previous); }
    void refreshPreview() override { ++refreshes; }
    int refreshes = 0;
    EffectRefreshListener* previous;
};

// Swapped in and out in the same way as the refresh recorder. The vector is declared before
// previous, so it already exists when the constructor makes this object the sink.
struct ProgressRecorder : ProgressSink {
    ProgressRecorder() : previous(setProgressSink(this)) {}
    ~ProgressRecorder() override { setProgressSink(previous); }
    void showProgress(int done, int total) override { calls.emplace_back(done, total); }
    std::vector<std::pair<int, int>> calls;
    ProgressSink* previous;
};

class TwoParamEffect;

// A panel whose controls report a change every time they are set, as track
// bars do.
class FakePanel : public InternEffectPanel {
public:
    // With firesOnUpdate false the panel stays quiet during initParams, which leaves the effect's
    // current set empty for the test that needs it so.
    FakePanel(InternEffect* effect, bool firesOnUpdate) : InternEffectPanel(effect), firesOnUpdate(firesOnUpdate) {}
    void updateControls() override
    {
        ++updates;
        // Imitates the echo of a real control: the program sets it and it reports a change at
        // once. The effect has to store such a change without asking for a refresh.
        if (firesOnUpdate)
            notifyChanged();
    }
    // A user moving the amount control.
    void userSetsAmount(int value);

    bool firesOnUpdate;
    int updates = 0;
};

class TwoParamEffect : public InternEffect {
public:
    // The id can be chosen so that two objects of one class can pass for different effects in the
    // copyParamsFrom test.
    explicit TwoParamEffect(bool firesOnUpdate = true, EffectId id = 200)
        : m_id(id), panelFake(new FakePanel(this, firesOnUpdate))
    {
        // The panel must be set before initParams, which updates its controls once. Both calls
        // stand in this constructor's body because virtual calls made from a base constructor
        // would not yet reach the overrides below.
        setPanel(panelFake);
        initParams();
    }

    void exportParams(GParamSet& p) const override
    {
        p.setInt("Amount", amount);
        p.setBool("Flag", flag);
    }
    void importParams(const GParamSet& p) override
    {
        p.getInt("Amount", amount);
        p.getBool("Flag", flag);
    }
    // The defaults 10 and false differ from the member initialisers 0 and true, so a test can see
    // that they were really applied.
    void setDefaults() override
    {
        amount = 10;
        flag = false;
    }
    // Each preset sets one parameter and leaves the other as it finds it. An unknown number
    // changes nothing, which is how applyPreset(99) can keep an amount of 50.
    void loadPreset(int n) override
    {
        if (n == 0)
            amount = 50;
        else if (n == 1)
            flag = true;
    }
    EffectId id() const override { return m_id; }
    int16_t group() const override { return 14000; }
    GString name() const override { return "Zwei"; }
    bool hasParams() const override { return true; }
    // Draws nothing; it keeps the rectangle so that a test can check what was passed on.
    bool apply(const ClipRect& rect, PixMapARGB32&, const PixMapARGB32&, const PixChannel*) override
    {
        applied = rect;
        return true;
    }

    int amount = 0;
    bool flag = true;
    ClipRect applied;

private:
    EffectId m_id;

public:
    // Stands after m_id so that the declaration order matches the constructor's initialiser list.
    FakePanel* panelFake;
};

// Defined down here because the cast and the access to amount need the complete effect class. The
// value is written before the notification, since the effect then compares its exported set with
// the stored one.
void FakePanel::userSetsAmount(int value)
{
    static_cast<TwoParamEffect*>(effect)->amount = value;
    notifyChanged();
}

class NoParams : public InternEffectNoParams {
public:
    EffectId id() const override { return 7; }
    int16_t group() const override { return 0; }
    GString name() const override { return "Ohne"; }
};

// The start value is one that no test expects, so an entry that getInt does not deliver shows up
// as a failed comparison instead of passing as 0.
int intParam(const GParamSet& set, const char* name)
{
    int v = -12345;
    set.getInt(name, v);
    return v;
}

TEST(EffectModel, ConstructionStoresTheDefaultsAndAsksNoRefresh)
{
    RefreshRecorder refresh;
    TwoParamEffect effect;
    EXPECT_FALSE(effect.updating());
    EXPECT_EQ(effect.panelFake->updates, 1);
    EXPECT_EQ(effect.panel(), effect.panelFake);
    EXPECT_EQ(intParam(effect.remembered1, "Amount"), 10);
    EXPECT_TRUE(effect.remembered1.equals(effect.remembered2));
    // The panel's control events during initParams stored the set but asked
    // for nothing.
    EXPECT_EQ(refresh.refreshes, 0);
    EXPECT_EQ(intParam(effect.current, "Amount"), 10);
    // The qualification is needed because the effect's own name() hides the field of the same
    // name.
    EXPECT_TRUE(effect.PresetModel::name.isEmpty());
}

TEST(EffectModel, TheFirstChangeCountsAndAnUnchangedSetDoesNot)
{
    RefreshRecorder refresh;
    // A quiet panel, so construction stores nothing in current.
    TwoParamEffect effect(false);
    EXPECT_EQ(effect.current.names().size(), 0u);
    // current starts empty: a notification without any real change counts.
    effect.panelFake->notifyChanged();
    EXPECT_EQ(refresh.refreshes, 1);
    effect.panelFake->notifyChanged();
    EXPECT_EQ(refresh.refreshes, 1);
    effect.panelFake->userSetsAmount(11);
    EXPECT_EQ(refresh.refreshes, 2);
    EXPECT_EQ(intParam(effect.current, "Amount"), 11);
    // The exported set equals the stored one with 11, so the notification is dropped and the count
    // stays at 2.
    effect.panelFake->userSetsAmount(11);
    EXPECT_EQ(refresh.refreshes, 2);
}

TEST(EffectModel, UpdatePanelStoresTheSetWithoutRefresh)
{
    RefreshRecorder refresh;
    TwoParamEffect effect;
    // Written past the panel, so nothing is notified yet. It is the panel's echo during
    // updatePanel that brings 33 into current.
    effect.amount = 33;
    effect.updatePanel();
    EXPECT_EQ(refresh.refreshes, 0);
    EXPECT_EQ(intParam(effect.current, "Amount"), 33);
    EXPECT_FALSE(effect.updating());
    EXPECT_EQ(effect.panelFake->updates, 2);
    // 34 differs from the stored 33 and comes outside an update, so this one does ask for a
    // refresh.
    effect.panelFake->userSetsAmount(34);
    EXPECT_EQ(refresh.refreshes, 1);
}

TEST(EffectModel, PresetsAndRestoreGoBackToTheDefaults)
{
    RefreshRecorder refresh;
    TwoParamEffect effect;
    effect.applyPreset(0);
    EXPECT_EQ(effect.amount, 50);
    EXPECT_EQ(effect.panelFake->updates, 2);
    // No such preset: the values stay, yet the controls are updated all the same. That makes the
    // count 4 further down: construction, two presets and the restore.
    effect.applyPreset(99);
    EXPECT_EQ(effect.amount, 50);
    EXPECT_FALSE(effect.flag);
    effect.restoreParams();
    EXPECT_EQ(effect.amount, 10);
    EXPECT_EQ(effect.panelFake->updates, 4);
    EXPECT_EQ(refresh.refreshes, 0);
}

TEST(EffectModel, CopyParamsFromTakesOnlyTheSameId)
{
    TwoParamEffect a, b, other(true, 201);
    NoParams none, none2;
    b.amount = 77;
    b.flag = true;
    other.amount = 5;
    EXPECT_FALSE(a.copyParamsFrom(other));
    EXPECT_EQ(a.amount, 10);
    // Both objects have the id 7, so an equal id is not enough: effects without parameters have
    // nothing to copy and answer false.
    EXPECT_FALSE(none.copyParamsFrom(none2));
    ASSERT_TRUE(a.copyParamsFrom(b));
    EXPECT_EQ(a.amount, 77);
    EXPECT_TRUE(a.flag);
    // The copy also updated the panel, whose echo stored the new set.
    EXPECT_EQ(intParam(a.current, "Amount"), 77);
}

TEST(EffectModel, ParameterlessEffectsStayUpdatingWithEmptySets)
{
    RefreshRecorder refresh;
    NoParams effect;
    EXPECT_TRUE(effect.updating());
    EXPECT_FALSE(effect.hasParams());
    EXPECT_FALSE(effect.isNeutral());
    EXPECT_EQ(effect.panel(), nullptr);
    EXPECT_EQ(effect.paramTable(), nullptr);
    effect.restoreParams();
    effect.updatePanel();
    effect.applyPreset(0);
    // updating() is still true here, so even a direct change notice asks for no refresh.
    effect.paramsChanged();
    EXPECT_EQ(refresh.refreshes, 0);
    EXPECT_EQ(effect.remembered1.names().size(), 0u);
}

TEST(EffectModel, StepProgressReportsEvenPercentagesOnly)
{
    ProgressRecorder sink;
    TwoParamEffect effect;
    // No total has been set yet, so the step is swallowed.
    effect.stepProgress(5);
    EXPECT_TRUE(sink.calls.empty());
    effect.beginProgress(200);
    for (int done = 0; done <= 200; ++done)
        effect.stepProgress(done);
    ASSERT_FALSE(sink.calls.empty());
    EXPECT_EQ(sink.calls.front(), std::make_pair(0, 200));
    std::vector<int> percents;
    // Entry 0 is the report of beginProgress itself; the steps start at entry 1.
    for (std::size_t i = 1; i < sink.calls.size(); ++i) {
        const int done = sink.calls[i].first;
        EXPECT_EQ(sink.calls[i].second, 200);
        // done * 100 / total is even: done 0, 1, 4, 5, 8, 9, ...
        EXPECT_EQ(done / 2 % 2, 0) << done;
        // With a total of 200 the percentage is done / 2. Two neighbouring steps share one, as 4
        // and 5 both give 2, so repeats are folded before counting.
        if (percents.empty() || percents.back() != done / 2)
            percents.push_back(done / 2);
    }
    // The even numbers from 0 to 100 make 51.
    ASSERT_EQ(percents.size(), 51u);
    for (std::size_t i = 0; i < percents.size(); ++i)
        EXPECT_EQ(percents[i], int(2 * i));
    EXPECT_EQ(sink.calls[1].first, 0);
    EXPECT_EQ(sink.calls[2].first, 1);
    EXPECT_EQ(sink.calls[3].first, 4);
    effect.endProgress();
    EXPECT_EQ(sink.calls.back(), std::make_pair(0, 1));
    EXPECT_EQ(effect.progressTotal(), 0);
}

TEST(EffectModel, BeginProgressZeroSilencesTheEffectForGood)
{
    ProgressRecorder sink;
    TwoParamEffect effect;
    effect.beginProgress(0);
    EXPECT_FALSE(effect.env.progressEnabled);
    // A later total does not switch reporting on again; steps and the end stay silent too.
    effect.beginProgress(100);
    effect.stepProgress(0);
    effect.stepProgress(50);
    effect.endProgress();
    EXPECT_TRUE(sink.calls.empty());

    TwoParamEffect other;
    other.disableProgress();
    other.beginProgress(10);
    EXPECT_TRUE(sink.calls.empty());
}

struct Hooks : EffectChooserHooks {
    bool runColorDialog(uint32_t& colorRef) override
    {
        // Kept before any answer is written, so the test can see the byte order the dialog was
        // given.
        seen = colorRef;
        if (ok)
            colorRef = answer;
        return ok;
    }
    bool runGradientDialog(uint32_t* samples) override
    {
        if (ok)
            for (int i = 0; i < 256; ++i)
                samples[i] = uint32_t(i) * 3;
        return ok;
    }
    bool ok = false;
    uint32_t seen = 0, answer = 0;
};

TEST(EffectModel, ChoosersAnswerAsCancelledWithoutOrThroughTheirHooks)
{
    TwoParamEffect effect;
    uint32_t samples[256];
    for (int i = 0; i < 256; ++i)
        samples[i] = 0xABCD0000u + uint32_t(i);
    // No dialog installed.
    EXPECT_EQ(effect.panelFake->pickColor(0x00123456u), 0x00123456u);
    effect.panelFake->pickGradient(samples);
    EXPECT_EQ(samples[255], 0xABCD00FFu);

    Hooks hooks;
    EffectChooserHooks* previous = setEffectChooserHooks(&hooks);
    // The hook refuses, so the colour comes back as it went in, with its top byte still 0.
    EXPECT_EQ(pickColor(0x00123456u), 0x00123456u);
    // The dialog gets red in the low byte.
    EXPECT_EQ(hooks.seen, 0x00563412u);
    effect.env.pickGradient(samples);
    EXPECT_EQ(samples[255], 0xABCD00FFu);
    hooks.ok = true;
    hooks.answer = 0x00112233u;
    // The answer 0x00112233 has red 0x33 in its low byte. Swapped back it is 0x332211, and an
    // accepted colour gets 0xFF on top.
    EXPECT_EQ(effect.env.pickColor(0x00123456u), 0xFF332211u);
    effect.panelFake->pickGradient(samples);
    EXPECT_EQ(samples[255], 765u);
    // The hooks object is local and must not stay installed after the test.
    setEffectChooserHooks(previous);
}

TEST(EffectModel, DisplayColorGoesThroughTheInstalledTables)
{
    TwoParamEffect effect;
    EXPECT_EQ(effect.panelFake->displayColor(0x00A0B0C0u), 0x00A0B0C0u);
    uint8_t tables[768];
    // The 768 bytes are three runs of 256 entries: red, green, blue.
    for (int i = 0; i < 256; ++i) {
        tables[i] = uint8_t(255 - i);      // red
        tables[256 + i] = uint8_t(i / 2);  // green
        tables[512 + i] = 7;               // blue
    }
    const uint8_t* previous = setDisplayGammaTables(tables);
    // Red 0xA0 is 160 and gives 255 - 160 = 95 = 0x5F; green 0xB0 is 176 and gives 88 = 0x58; blue
    // gives 7 for any input.
    EXPECT_EQ(effect.panelFake->displayColor(0x00A0B0C0u), 0x005F5807u);
    setDisplayGammaTables(previous);
    EXPECT_EQ(effect.env.gammaTables()[200], 200);
}

TEST(EffectModel, TextFieldsAreCutOnACharacterBoundary)
{
    char field[64];
    const std::string longAscii(80, 'a');
    copyTextField(field, 64, longAscii.c_str());
    // 63 characters and the terminator fill the 64 bytes.
    EXPECT_EQ(std::string(field), std::string(63, 'a'));
    // 62 bytes and a two-byte character: the character does not fit.
    const std::string umlaut = std::string(62, 'b') + "\xC3\xBC" + "c";
    // Only one byte is left before the terminator, and half a character would be invalid UTF-8.
    // The final c is a literal of its own because it would otherwise be read as part of the hex
    // escape.
    copyTextField(field, 64, umlaut.c_str());
    EXPECT_EQ(std::string(field), std::string(62, 'b'));
    // 61 bytes and the character: it fits, the rest goes.
    const std::string fits = std::string(61, 'b') + "\xC3\xBC" + "c";
    copyTextField(field, 64, fits.c_str());
    EXPECT_EQ(std::string(field), std::string(61, 'b') + "\xC3\xBC");
    // A three-byte sequence across the cut.
    const std::string euro = std::string(62, 'd') + "\xE2\x82\xAC";
    copyTextField(field, 64, euro.c_str());
    EXPECT_EQ(std::string(field), std::string(62, 'd'));
    // Byte 62 still held the end of the previous character, so the zero there had to be written by
    // this call.
    for (int i = 62; i < 64; ++i)
        EXPECT_EQ(field[i], 0);

    InternEffect::loadParamName(field, 49552);
    EXPECT_EQ(std::string(field), "Gr\xC3\xBCn<->Blau");
    TwoParamEffect effect;
    EXPECT_STREQ(effect.env.text(49784), "Negativ");
}

TEST(PresetSrv, StoresAndRestoresOnlyTheKnownSets)
{
    TwoParamEffect effect;
    PresetSrv srv("/opt/gh/");
    EXPECT_STREQ(srv.presetsFolder().c_str(), "/opt/gh/presets");
    effect.amount = 40;
    PresetSrv::storeSet(effect, 0);
    // Neither 0 nor 3 can be stored to, so both remembered sets keep the 10 from construction.
    PresetSrv::storeSet(effect, 3);
    EXPECT_EQ(intParam(effect.remembered1, "Amount"), 10);
    EXPECT_EQ(intParam(effect.remembered2, "Amount"), 10);
    PresetSrv::storeSet(effect, 2);
    EXPECT_EQ(intParam(effect.remembered2, "Amount"), 40);
    effect.amount = 41;
    // An unknown set leaves the parameters alone.
    PresetSrv::restoreSet(effect, 3);
    EXPECT_EQ(effect.amount, 41);
    PresetSrv::restoreSet(effect, 2);
    EXPECT_EQ(effect.amount, 40);
    PresetSrv::restoreSet(effect, 1);
    EXPECT_EQ(effect.amount, 10);
    // Moved away from 10 first, so that the value seen afterwards can only come from restoring set
    // 0.
    effect.amount = 3;
    PresetSrv::restoreSet(effect, 0);
    EXPECT_EQ(effect.amount, 10);
}

TEST(EffectProvider, ForwardsApplyAndTheEnvironment)
{
    TwoParamEffect effect;
    EffectProvider provider(effect);
    PixMapARGB32 a(GSize(4, 3)), b(GSize(4, 3));
    EXPECT_TRUE(provider.apply(ClipRect(1, 1, 3, 2), a, b, nullptr));
    EXPECT_EQ(effect.applied, ClipRect(1, 1, 3, 2));
    // Compares addresses: the provider hands out the effect's own environment, not a copy.
    EXPECT_EQ(&provider.environment(), &effect.env);
}

}  // namespace
