// The effects' parameter panels: per panel the table of its controls as the
// form is built (names, classes, bounds, ranges, starts, page sizes, ticks,
// tab orders, label texts), then the bar and edit handlers, the fill from
// the effect and the clamp of a value the bar cannot show.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EffectEnv.h"
#include "EffectModel.h"
#include "FxBarrelPin.h"
#include "FxBarrelPinDlg.h"
#include "FxBrightContrast.h"
#include "FxBrightContrastDlg.h"
#include "FxChromAbber.h"
#include "FxChromAbberDlg.h"
#include "FxDentBump.h"
#include "FxDentBumpDlg.h"
#include "FxGamma.h"
#include "FxGammaDlg.h"
#include "FxTwirl.h"
#include "FxTwirlDlg.h"
#include "FxGaussBlur.h"
#include "FxGaussBlurDlg.h"
#include "FxGaussBlurSel.h"
#include "FxGaussBlurSelDlg.h"
#include "FxUnsharpMask.h"
#include "FxUnsharpMaskDlg.h"
#include "GModule.h"
#include "GParamSet.h"
#include "PlatResource.h"
#include "VclApplication.h"
#include "VclComCtrls.h"
#include "VclNumEdits.h"
#include "VclStdCtrls.h"
#include "PlatMessageQueue.h"

namespace {

// One row of a panel's table: what the built form holds.
struct Row {
    const char* name;
    const char* cls;
    int left, top, width, height;  // width and height 0 for an auto-sized label
    // Bars use all five values, the edits only the first three. For a float edit these are
    // hundredths, so 250 stands for 2.5.
    int min = 0, max = 0, position = 0, page = 0, ticks = 0;
    // Labels keep -1, which is not compared.
    int tab = -1;
    // Needed for labels and check boxes, whose caption is compared with it as a string; a null
    // pointer there would be undefined behaviour.
    const char* text = nullptr;
};

// Counts the preview refreshes, which is how the tests tell a user's change from a panel filled by
// code.
struct Recorder : EffectRefreshListener {
    void refreshPreview() override { ++refreshes; }
    int refreshes = 0;
};

class FxPanels : public ::testing::Test {
protected:
    // The module and the application are set up before a test builds its first form. The recorder
    // then takes the place of the current refresh listener, which is kept for TearDown.
    void SetUp() override
    {
        initAppModule(plat::programInstance());
        Application->Initialize();
        previous = setEffectRefreshListener(&recorder);
    }
    // The recorder is a member and dies with the fixture, so the earlier listener must be back in
    // place before that.
    void TearDown() override { setEffectRefreshListener(previous); }

    // Compares a panel with its table by index, so the rows must stand in the order of the panel's
    // control list, not in tab order. A failed ASSERT leaves only this function; the calling test
    // runs on.
    static void expectTable(InternEffectPanel& panel, const char* caption, int w, int h, const std::vector<Row>& rows)
    {
        EXPECT_EQ(panel.GetCaption().std(), caption);
        EXPECT_EQ(panel.GetClientWidth(), w);
        EXPECT_EQ(panel.GetClientHeight(), h);
        EXPECT_EQ(panel.GetBorderStyle(), bsNone);
        // Stops here on a different count, as the loop below would otherwise ask for controls that
        // do not exist.
        ASSERT_EQ(panel.GetControlCount(), int(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            // Puts the control's name into each failure message of this round.
            SCOPED_TRACE(r.name);
            TControl* c = panel.GetControl(int(i));
            EXPECT_EQ(c->GetName().std(), r.name);
            EXPECT_STREQ(c->ClassName(), r.cls);
            EXPECT_EQ(c->GetLeft(), r.left);
            EXPECT_EQ(c->GetTop(), r.top);
            // An auto-sized label's size depends on the font, so a row with width 0 has neither
            // width nor height checked.
            if (r.width) {
                EXPECT_EQ(c->GetWidth(), r.width);
                EXPECT_EQ(c->GetHeight(), r.height);
            }
            // Each control is checked by the first class it can be cast to. The label comes last,
            // so a control of a class not listed here fails at the ASSERT_NE.
            if (auto* bar = dynamic_cast<TTrackBar*>(c)) {
                EXPECT_EQ(bar->GetMin(), r.min);
                EXPECT_EQ(bar->GetMax(), r.max);
                EXPECT_EQ(bar->GetPosition(), r.position);
                EXPECT_EQ(bar->GetPageSize(), r.page);
                EXPECT_EQ(bar->GetFrequency(), r.ticks);
                EXPECT_FALSE(bar->SelRangeEnabled());
                EXPECT_EQ(bar->GetTabOrder(), r.tab);
            } else if (auto* fedit = dynamic_cast<TFloatEdit*>(c)) {
                // The comparison is exact: the edit must hold the very float this product gives. A
                // row's 100 becomes 1.0f.
                EXPECT_EQ(fedit->GetMin(), r.min * 0.01f);
                EXPECT_EQ(fedit->GetMax(), r.max * 0.01f);
                EXPECT_EQ(fedit->GetPosition(), r.position * 0.01f);
                EXPECT_EQ(fedit->GetTabOrder(), r.tab);
            } else if (auto* edit = dynamic_cast<TIntEdit*>(c)) {
                EXPECT_EQ(edit->GetMin(), r.min);
                EXPECT_EQ(edit->GetMax(), r.max);
                EXPECT_EQ(edit->GetPosition(), r.position);
                // The text is checked beside the position because the two could drift apart; a
                // negative start must show its minus sign.
                EXPECT_EQ(edit->GetText().std(), std::to_string(r.position));
                EXPECT_EQ(edit->GetTabOrder(), r.tab);
            } else if (auto* box = dynamic_cast<TCheckBox*>(c)) {
                EXPECT_EQ(box->GetCaption().std(), r.text);
                EXPECT_EQ(box->GetTabOrder(), r.tab);
            } else if (auto* button = dynamic_cast<TBitBtn*>(c)) {
                EXPECT_EQ(button->GetTabOrder(), r.tab);
            } else {
                auto* label = dynamic_cast<TLabel*>(c);
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(label->GetCaption().std(), r.text);
            }
        }
    }

    // A user's typing: all selected, then the characters one by one (the
    // empty text by a backspace).
    static void typeInto(TWinControl* edit, const char* text)
    {
        const HWND h = edit->GetHandle();
        // With everything selected, the first character replaces the old text instead of being
        // added to it.
        SendMessageA(h, EM_SETSEL, 0, -1);
        if (!*text)
            SendMessageA(h, WM_CHAR, 8, 0);
        // Going through unsigned char keeps a character above 127 from being sign-extended into a
        // huge WPARAM.
        for (const char* c = text; *c; ++c)
            SendMessageA(h, WM_CHAR, WPARAM(static_cast<unsigned char>(*c)), 0);
    }

    Recorder recorder;
    // Holds the listener that was active before the test, so that it can be put back.
    EffectRefreshListener* previous = nullptr;
};

TEST_F(FxPanels, GaussBlurPanelAsBuilt)
{
    // Built without an effect, the panel shows the form's own starts. The same holds for the other
    // tables of a bare panel.
    TFxGaussBlurDlg panel(nullptr);
    expectTable(panel, "Gauß´scher Weichzeichner", 210, 53,
                {{"RadiusLabel", "TLabel", 16, 8, 0, 0, 0, 0, 0, 0, 0, -1, "Radius"},
                 {"ValueBar", "TTrackBar", 0, 24, 161, 25, 1, 100, 2, 16, 5, 1},
                 {"ValueEdit", "TIntEdit", 168, 24, 33, 21, 1, 100, 2, 0, 0, 0}});
}

TEST_F(FxPanels, SelectiveGaussBlurPanelAsBuilt)
{
    // Tab goes from each bar to its edit and then to the next pair, although the control list
    // holds both bars before both edits. The starts 2 and 0 are the form's; an effect replaces
    // them with its own values.
    TFxGaussBlurSelDlg panel(nullptr);
    expectTable(panel, "Gauß´scher Weichzeichner (selektiv)", 210, 94,
                {{"Label1", "TLabel", 16, 4, 0, 0, 0, 0, 0, 0, 0, -1, "Radius:"},
                 {"Label2", "TLabel", 16, 48, 0, 0, 0, 0, 0, 0, 0, -1, "Grenzwert:"},
                 {"ValueBar", "TTrackBar", 4, 20, 165, 25, 1, 20, 2, 16, 1, 0},
                 {"ThresBar", "TTrackBar", 4, 64, 165, 25, 0, 255, 0, 2, 16, 2},
                 {"ValueEdit", "TIntEdit", 173, 20, 33, 21, 1, 20, 2, 0, 0, 1},
                 {"ThresEdit", "TIntEdit", 173, 64, 33, 21, 0, 255, 0, 0, 0, 3}});
}

TEST_F(FxPanels, UnsharpMaskPanelAsBuilt)
{
    // Here tab visits both bars first and then both edits, unlike the selective blur's panel.
    TFxUnsharpMaskDlg panel(nullptr);
    expectTable(panel, "Unscharfmaske", 208, 83,
                {{"Label1", "TLabel", 12, 2, 0, 0, 0, 0, 0, 0, 0, -1, "Radius:"},
                 {"Label2", "TLabel", 12, 40, 0, 0, 0, 0, 0, 0, 0, -1, "Grenzwert:"},
                 {"ValueBar", "TTrackBar", 0, 16, 177, 25, 1, 30, 2, 16, 2, 0},
                 {"ThresBar", "TTrackBar", 0, 56, 177, 25, 0, 255, 0, 2, 16, 1},
                 {"ValueEdit", "TIntEdit", 176, 16, 29, 21, 1, 30, 2, 0, 0, 2},
                 {"ThresEdit", "TIntEdit", 176, 56, 29, 21, 0, 255, 0, 0, 0, 3}});
}

TEST_F(FxPanels, TheEffectsMakeTheirPanelsAndFillThem)
{
    FxGaussBlur blur;
    FxGaussBlurSel selective;
    FxUnsharpMask unsharp;
    auto* a = dynamic_cast<TFxGaussBlurDlg*>(blur.panel());
    auto* b = dynamic_cast<TFxGaussBlurSelDlg*>(selective.panel());
    auto* c = dynamic_cast<TFxUnsharpMaskDlg*>(unsharp.panel());
    // All three casts are checked before any pointer is used, as a wrong panel class would give
    // null.
    ASSERT_TRUE(a && b && c);
    // The panel must point back to the effect that made it, since its handlers store their values
    // there.
    EXPECT_EQ(a->effect, &blur);
    EXPECT_EQ(a->GetOwner(), nullptr);
    EXPECT_EQ(a->ValueBar->GetPosition(), 2);
    // The bare form starts at 2 and 0, so 4 and 40 can only come from the fill with the effect's
    // values.
    EXPECT_EQ(b->ValueBar->GetPosition(), 4);
    EXPECT_EQ(b->ValueEdit->GetText().std(), "4");
    EXPECT_EQ(b->ThresBar->GetPosition(), 40);
    EXPECT_EQ(b->ThresEdit->GetPosition(), 40);
    EXPECT_EQ(c->ThresBar->GetPosition(), 0);
    EXPECT_EQ(recorder.refreshes, 0);
}

TEST_F(FxPanels, ABarMoveStoresAndRefreshesOnce)
{
    FxUnsharpMask fx;
    auto* p = static_cast<TFxUnsharpMaskDlg*>(fx.panel());
    // Setting a bar's position in code runs the same handler as a drag, unlike an edit's
    // SetPosition. The handler stores the value, writes the edit and refreshes.
    p->ValueBar->SetPosition(7);
    EXPECT_EQ(fx.sigma, 7.0f);
    EXPECT_EQ(p->ValueEdit->GetText().std(), "7");
    // One refresh, not two: the edit written by the bar's handler must not report back as a change
    // of its own.
    EXPECT_EQ(recorder.refreshes, 1);
    p->ThresBar->SetPosition(30);
    EXPECT_EQ(fx.threshold, 30);
    EXPECT_EQ(p->ThresEdit->GetPosition(), 30);
    EXPECT_EQ(recorder.refreshes, 2);
}

TEST_F(FxPanels, AnEditTypedMovesTheBarAndOneSetByCodeDoesNothing)
{
    FxGaussBlurSel fx;
    auto* p = static_cast<TFxGaussBlurSelDlg*>(fx.panel());
    // "1", then "12": each text a user change, stored and refreshed once.
    typeInto(p->ValueEdit, "12");
    EXPECT_EQ(p->ValueBar->GetPosition(), 12);
    EXPECT_EQ(fx.sigma, 12.0f);
    EXPECT_EQ(recorder.refreshes, 2);
    // "9" and then "99" are two more changes, which brings the count from 2 to 4.
    typeInto(p->ThresEdit, "99");
    EXPECT_EQ(p->ThresBar->GetPosition(), 99);
    EXPECT_EQ(fx.threshold, 99);
    EXPECT_EQ(recorder.refreshes, 4);
    // Beyond the edit's range: the edit's bound.
    typeInto(p->ValueEdit, "35");
    // "3" is taken as it is; the second key makes 35, above the range of 1 to 20, so the edit's
    // value becomes 20 and that is what is stored.
    EXPECT_EQ(p->ValueEdit->GetPosition(), 20);
    EXPECT_EQ(fx.sigma, 20.0f);

    // Set by code (position or text): nothing moves.
    const int refreshes = recorder.refreshes;
    p->ValueEdit->SetPosition(5);
    // The bar keeps the 20 of the last typed value. An edit that reported its writes by code would
    // send each fill of the panel back into the effect.
    EXPECT_EQ(p->ValueBar->GetPosition(), 20);
    p->ValueEdit->SetText("6");
    EXPECT_EQ(p->ValueBar->GetPosition(), 20);
    EXPECT_EQ(fx.sigma, 20.0f);
    // The texts a negative number passes through change nothing.
    for (const char* text : {"-", "-0", ""}) {
        // "-0" is typed as "-" and then "0", so both steps must leave the threshold at 99, though
        // 0 itself lies within the edit's range. The empty text must not be read as 0 either.
        typeInto(p->ThresEdit, text);
        EXPECT_EQ(fx.threshold, 99) << text;
    }
    EXPECT_EQ(recorder.refreshes, refreshes);
}

TEST_F(FxPanels, FillingThePanelRefreshesNothing)
{
    FxGaussBlur fx;
    auto* p = static_cast<TFxGaussBlurDlg*>(fx.panel());
    // Writing the field does not touch the controls; updatePanel carries the value over to them.
    fx.sigma = 40.0f;
    fx.updatePanel();
    EXPECT_EQ(p->ValueBar->GetPosition(), 40);
    EXPECT_EQ(p->ValueEdit->GetText().std(), "40");
    // No updatePanel call follows: restoring the parameters brings the open panel up to date by
    // itself.
    fx.restoreParams();
    EXPECT_EQ(p->ValueBar->GetPosition(), 2);
    fx.applyPreset(0);
    EXPECT_EQ(recorder.refreshes, 0);
}

TEST_F(FxPanels, AFloatIsShownTruncated)
{
    FxGaussBlur fx;
    auto* p = static_cast<TFxGaussBlurDlg*>(fx.panel());
    fx.sigma = 2.7f;
    fx.updatePanel();
    // Cut, not rounded: 2.7 shows as 2 and 9.99 as 9.
    EXPECT_EQ(p->ValueBar->GetPosition(), 2);
    EXPECT_EQ(p->ValueEdit->GetText().std(), "2");
    // The fill must not write the bar's whole number back, or opening a panel would change 2.7 to
    // 2.
    EXPECT_EQ(fx.sigma, 2.7f);
    fx.sigma = 9.99f;
    fx.updatePanel();
    EXPECT_EQ(p->ValueBar->GetPosition(), 9);
    EXPECT_EQ(fx.sigma, 9.99f);
}

// Mend: a value beyond the bar's range is shown at the bar's end and kept;
// only a user's move writes the bar's value.
TEST_F(FxPanels, AValueBeyondTheBarIsShownClampedAndKept)
{
    FxUnsharpMask unsharp;
    auto* p = static_cast<TFxUnsharpMaskDlg*>(unsharp.panel());
    // The bar ends at 30, so the effect holds a value that the panel cannot show.
    unsharp.sigma = 50.0f;
    unsharp.updatePanel();
    EXPECT_EQ(p->ValueBar->GetPosition(), 30);
    EXPECT_EQ(p->ValueEdit->GetText().std(), "30");
    EXPECT_EQ(unsharp.sigma, 50.0f);
    EXPECT_EQ(recorder.refreshes, 0);
    // 29 differs from the shown 30, so this is a real move, and now the bar's value replaces the
    // 50.
    p->ValueBar->SetPosition(29);
    EXPECT_EQ(unsharp.sigma, 29.0f);
    EXPECT_EQ(recorder.refreshes, 1);

    FxGaussBlurSel selective;
    auto* q = static_cast<TFxGaussBlurSelDlg*>(selective.panel());
    GParamSet params;
    // The set is filled from the effect first, so only the two values written next differ from
    // what the effect already has.
    selective.exportParams(params);
    params.setFloat("Sigma", 33.0f);
    params.setInt("Threshold", 400);
    selective.importParams(params);
    selective.updatePanel();
    // 33 is shown as 20 and 400 as 255, the ends of the two bars, while the effect keeps both as
    // imported.
    EXPECT_EQ(q->ValueBar->GetPosition(), 20);
    EXPECT_EQ(q->ThresBar->GetPosition(), 255);
    EXPECT_EQ(selective.sigma, 33.0f);
    EXPECT_EQ(selective.threshold, 400);
    // Still the one refresh from the unsharp bar's move above; the import and the fill add none.
    EXPECT_EQ(recorder.refreshes, 1);
}

// Float edits give their range and start in hundredths.
TEST_F(FxPanels, BrightContrastPanelAsBuilt)
{
    // The gamma bar counts hundredths too, so its 25 to 250 stands for 0.25 to 2.50. Tab runs
    // through the bars from the bottom up and then through the edits from the top down.
    TFxBrightContrastDlg panel(nullptr);
    expectTable(panel, "Helligkeit/Kontrast", 208, 138,
                {{"Label1", "TLabel", 8, 6, 0, 0, 0, 0, 0, 0, 0, -1, "Helligkeit:"},
                 {"Label2", "TLabel", 8, 50, 0, 0, 0, 0, 0, 0, 0, -1, "Kontrast:"},
                 {"Label3", "TLabel", 8, 94, 0, 0, 0, 0, 0, 0, 0, -1, "Gamma:"},
                 {"BrightBar", "TTrackBar", 0, 20, 169, 25, -255, 255, 0, 16, 32, 2},
                 {"ContrastBar", "TTrackBar", 0, 64, 169, 25, -128, 127, 0, 16, 16, 1},
                 {"GammaBar", "TTrackBar", 0, 108, 169, 25, 25, 250, 100, 16, 10, 0},
                 {"BrightEdit", "TIntEdit", 164, 20, 33, 21, -255, 255, 0, 0, 0, 3},
                 {"ContrastEdit", "TIntEdit", 164, 64, 33, 21, -128, 127, 0, 0, 0, 4},
                 {"GammaEdit", "TFloatEdit", 164, 108, 33, 21, 25, 250, 100, 0, 0, 5}});
    // The step of the arrow keys is not part of a row, so it is checked apart.
    EXPECT_EQ(panel.BrightBar->GetLineSize(), 2);
}

// Mend: filling the panel leaves the effect as it was, although the gamma
// edit reports its own writes.
TEST_F(FxPanels, AFilledBrightContrastPanelChangesNothing)
{
    FxBrightContrast fx;
    EXPECT_EQ(fx.gamma, 1.0f);
    EXPECT_TRUE(fx.isNeutral());
    fx.applyPreset(0);
    // The preset is applied before the panel exists, so the first fill already has to show a gamma
    // other than 1.
    EXPECT_EQ(fx.gamma, 1.83f);
    auto* p = static_cast<TFxBrightContrastDlg*>(fx.panel());
    EXPECT_EQ(p->GammaBar->GetPosition(), 183);
    EXPECT_EQ(p->BrightBar->GetPosition(), 7);
    fx.restoreParams();
    // Had the edit's report been stored, gamma would carry the 0.0001 that a typed value gets and
    // no longer be the 1.0 it started with.
    EXPECT_TRUE(fx.isNeutral());
    EXPECT_EQ(recorder.refreshes, 0);
}

TEST_F(FxPanels, TheGammaPairKeepsItsOwnRule)
{
    FxBrightContrast fx;
    auto* p = static_cast<TFxBrightContrastDlg*>(fx.panel());
    p->GammaBar->SetPosition(150);
    EXPECT_EQ(fx.gamma, 1.5f);
    EXPECT_EQ(p->GammaEdit->GetPosition(), 1.5f);
    // The gamma edit reports even writes made by code, yet the bar's move must still count as a
    // single refresh.
    EXPECT_EQ(recorder.refreshes, 1);
    // A typed value is stored with 0.0001 added; the bar truncates.
    typeInto(p->GammaEdit, "2");
    EXPECT_EQ(fx.gamma, 2.0f + 0.0001f);
    // 2.0001 times 100 is 200.01, which is cut to 200. The small addition helps a typed hundredth
    // whose float lies just below it not to drop to the next lower one.
    EXPECT_EQ(p->GammaBar->GetPosition(), 200);
    EXPECT_FALSE(fx.isNeutral());
    p->BrightBar->SetPosition(-40);
    EXPECT_EQ(fx.brightness, -40);
    // Brightness may be negative, and the sign has to reach the edit's text as well.
    EXPECT_EQ(p->BrightEdit->GetText().std(), "-40");
}

// The places the radial distortions' panels leave open are ours: the
// tables hold them as built.
TEST_F(FxPanels, ChromaticAberrationPanelAsBuilt)
{
    // The bar takes the full width of 208, so the edit sits above it at the right instead of
    // beside it.
    TFxChromAbberDlg panel(nullptr);
    expectTable(panel, "Chromatische Aberration", 208, 60,
                {{"Label1", "TLabel", 8, 12, 0, 0, 0, 0, 0, 0, 0, -1, "Wirkung:"},
                 {"ValBar", "TTrackBar", 0, 32, 208, 25, -100, 100, 0, 2, 16, 0},
                 {"ValEdit", "TIntEdit", 168, 8, 29, 21, -100, 100, 0, 0, 0, 1}});
}

TEST_F(FxPanels, TwirlPanelAsBuiltAndItsBar)
{
    {
        TFxTwirlDlg panel(nullptr);
        // Found by its component name and checked before the table, because its left edge follows
        // from the width of its text.
        auto* right = dynamic_cast<TLabel*>(panel.FindComponent("Label2"));
        ASSERT_NE(right, nullptr);
        // Right-aligned: its right edge at 200 whatever the text's width.
        EXPECT_EQ(right->GetLeft() + right->GetWidth(), 200);
        EXPECT_EQ(right->GetAlignment(), taRightJustify);
        // The table's left of 125 and the right edge at 200 together mean that the text is 75
        // wide.
        expectTable(panel, "Wirbel", 208, 59,
                    {{"Label1", "TLabel", 8, 6, 0, 0, 0, 0, 0, 0, 0, -1, "Linksdrehend"},
                     {"Label2", "TLabel", 125, 6, 0, 0, 0, 0, 0, 0, 0, -1, "Rechtsdrehend"},
                     {"FaktorBar", "TTrackBar", 0, 24, 208, 25, -500, 500, 0, 10, 50, 0}});
    }
    FxTwirl fx;
    auto* p = static_cast<TFxTwirlDlg*>(fx.panel());
    // The effect starts at -20, the bare form at 0.
    EXPECT_EQ(p->FaktorBar->GetPosition(), -20);
    p->FaktorBar->SetPosition(120);
    EXPECT_EQ(fx.factor, 120);
    EXPECT_EQ(recorder.refreshes, 1);
    fx.factor = 900;
    fx.updatePanel();
    // 900 lies beyond the bar's end of 500: shown clamped, kept by the effect, and no refresh
    // added to the one from the move.
    EXPECT_EQ(p->FaktorBar->GetPosition(), 500);
    EXPECT_EQ(fx.factor, 900);
    EXPECT_EQ(recorder.refreshes, 1);

    FxChromAbber chrom;
    // Again the preset comes before the panel. Its value is the bar's lowest, so it is shown
    // without clamping.
    chrom.applyPreset(0);
    auto* q = static_cast<TFxChromAbberDlg*>(chrom.panel());
    EXPECT_EQ(q->ValBar->GetPosition(), -100);
    EXPECT_EQ(q->ValEdit->GetText().std(), "-100");
    EXPECT_EQ(recorder.refreshes, 1);
}

TEST_F(FxPanels, DentBumpPanelAndItsBox)
{
    FxDentBump fx;
    auto* p = static_cast<TFxDentBumpDlg*>(fx.panel());
    EXPECT_EQ(p->GetCaption().std(), "Delle/Beule");
    // The box's state is not part of a table row, so it is checked on the effect's own panel.
    EXPECT_TRUE(p->HQBox->GetChecked());
    EXPECT_EQ(p->HQBox->GetCaption().std(), "hohe Qualität");
    EXPECT_EQ(p->FaktorEdit->GetTabOrder(), 1);
    EXPECT_EQ(p->HQBox->GetTabOrder(), 2);
    // Changing a check box in code runs its click handler, so this stands for the user's click:
    // stored and refreshed once.
    p->HQBox->SetChecked(false);
    EXPECT_FALSE(fx.highQuality);
    EXPECT_EQ(recorder.refreshes, 1);
    // The preset fills the box and the bar without storing or refreshing.
    fx.applyPreset(0);
    EXPECT_EQ(p->FaktorBar->GetPosition(), -92);
    // The preset turns the box on again, which would run the same handler as above. The count
    // staying at 1 shows that a fill is kept apart from a click.
    EXPECT_TRUE(p->HQBox->GetChecked());
    EXPECT_EQ(fx.factor, -92);
    EXPECT_EQ(recorder.refreshes, 1);
}

TEST_F(FxPanels, GammaPanelAsBuilt)
{
    // The range of 25 to 700 is 0.25 to 7.00 in hundredths. Tab starts at the green bar, then goes
    // to blue, the box, red and the three edits.
    TFxGammaDlg panel(nullptr);
    expectTable(panel, "Gamma Korrektur", 208, 167,
                {{"Label1", "TLabel", 12, 2, 0, 0, 0, 0, 0, 0, 0, -1, "Rot:"},
                 {"Label2", "TLabel", 12, 50, 0, 0, 0, 0, 0, 0, 0, -1, "Grün:"},
                 {"Label3", "TLabel", 12, 98, 0, 0, 0, 0, 0, 0, 0, -1, "Blau:"},
                 {"RedBar", "TTrackBar", 0, 20, 169, 25, 25, 700, 100, 10, 25, 3},
                 {"GreenBar", "TTrackBar", 0, 68, 169, 25, 25, 700, 100, 10, 25, 0},
                 {"BlueBar", "TTrackBar", 0, 116, 169, 25, 25, 700, 100, 10, 25, 1},
                 {"Channels", "TCheckBox", 8, 144, 185, 17, 0, 0, 0, 0, 0, 2, "Kanäle verbinden"},
                 {"RedEdit", "TFloatEdit", 168, 20, 33, 21, 25, 700, 100, 0, 0, 4},
                 {"GreenEdit", "TFloatEdit", 168, 68, 33, 21, 25, 700, 100, 0, 0, 5},
                 {"BlueEdit", "TFloatEdit", 168, 116, 33, 21, 25, 700, 100, 0, 0, 6}});
    FxGamma fx;
    // The channels are linked from the start, on which the next tests rely when they move a single
    // bar.
    EXPECT_TRUE(static_cast<TFxGammaDlg*>(fx.panel())->Channels->GetChecked());
}

// Linked, a change of one channel moves the others by the same amount, the
// edit clamping a channel at its end; unlinked, only the moved one changes.
TEST_F(FxPanels, TheLinkedGammaChannelsMoveTogether)
{
    FxGamma fx;
    auto* p = static_cast<TFxGammaDlg*>(fx.panel());
    // Red goes from 1.0 to 1.5, so green and blue get the same 0.5 added.
    p->RedBar->SetPosition(150);
    EXPECT_EQ(fx.red, 1.5f);
    EXPECT_EQ(fx.green, 1.5f);
    EXPECT_EQ(fx.blue, 1.5f);
    EXPECT_EQ(p->GreenBar->GetPosition(), 150);
    // The edit writes two decimals after a comma, so the tests type a comma too.
    EXPECT_EQ(p->BlueEdit->GetText().std(), "1,50");
    // Three channels and their controls changed, but the picture is refreshed once for the whole
    // move.
    EXPECT_EQ(recorder.refreshes, 1);
    // A single character, so one change: green rises by 3.5 from 1.5 to 5, and so do the other
    // two.
    typeInto(p->GreenEdit, "5");
    EXPECT_EQ(fx.red, 5.0f);
    EXPECT_EQ(fx.green, 5.0f);
    EXPECT_EQ(fx.blue, 5.0f);
    EXPECT_EQ(p->RedBar->GetPosition(), 500);
    EXPECT_EQ(recorder.refreshes, 2);

    fx.red = 6.8f;
    fx.green = fx.blue = 1.0f;
    // The controls must hold the new values before the next move, since the fields were set behind
    // the panel's back.
    fx.updatePanel();
    p->GreenBar->SetPosition(150);
    // Green rises by 0.5, which would take red from 6.8 to 7.3; it stops at 7.0. Blue still gets
    // the full 0.5, so the distances between the channels are not kept at an end.
    EXPECT_EQ(fx.red, 7.0f);
    EXPECT_EQ(p->RedBar->GetPosition(), 700);
    EXPECT_EQ(p->RedEdit->GetText().std(), "7,00");
    EXPECT_EQ(fx.green, 1.5f);
    EXPECT_EQ(fx.blue, 1.5f);

    // Unlinking changes no picture.
    const int before = recorder.refreshes;
    p->Channels->SetChecked(false);
    EXPECT_FALSE(fx.bind);
    // The gammas are the same as before, so the preview has nothing new to show.
    EXPECT_EQ(recorder.refreshes, before);
    p->BlueBar->SetPosition(200);
    typeInto(p->RedEdit, "3");
    EXPECT_EQ(fx.red, 3.0f);
    EXPECT_EQ(fx.green, 1.5f);
    EXPECT_EQ(fx.blue, 2.0f);
    // One refresh for the bar and one for the single typed character; each changed only its own
    // channel.
    EXPECT_EQ(recorder.refreshes, before + 2);
}

// Typing a decimal keeps the text being typed, and a bar's hundredth that
// no float holds exactly stays where it was put.
TEST_F(FxPanels, AGammaChannelKeepsWhatTheUserGave)
{
    FxGamma fx;
    auto* p = static_cast<TFxGammaDlg*>(fx.panel());
    // Passes through "2", "2," and "2,5", each a change of its own.
    typeInto(p->RedEdit, "2,5");
    EXPECT_EQ(fx.red, 2.5f);
    // Not rewritten as "2,50": formatting the edit while it is typed in would disturb the next
    // key.
    EXPECT_EQ(p->RedEdit->GetText().std(), "2,5");
    EXPECT_EQ(p->RedBar->GetPosition(), 250);
    // Linked, green follows the typed red from 1.0 by 1.5 in all, whatever the steps between.
    EXPECT_EQ(fx.green, 2.5f);
    for (int position : {29, 57, 113, 699}) {
        SCOPED_TRACE(position);
        p->BlueBar->SetPosition(position);
        // 0.29 is held as a float slightly below it, so a bar set again from the stored gamma by
        // cutting could slip from 29 to 28. The handler must leave the moved bar where it is.
        EXPECT_EQ(p->BlueBar->GetPosition(), position);
        // Multiplied as a double and rounded to float once; 0.01f would bring in a rounding of its
        // own and could differ in the last bit.
        EXPECT_EQ(fx.blue, float(position * 0.01));
    }
}

// Mend: the panel filled from a preset or a loaded set leaves the gammas as
// they are (the bars' hundredths would cut 2.8 to 2.79) and refreshes nothing.
TEST_F(FxPanels, AFilledGammaPanelChangesNothing)
{
    FxGamma fx;
    EXPECT_TRUE(fx.isNeutral());
    fx.applyPreset(0);
    EXPECT_EQ(fx.red, 2.8f);
    EXPECT_EQ(fx.green, 2.8f);
    EXPECT_EQ(fx.blue, 2.8f);
    auto* p = static_cast<TFxGammaDlg*>(fx.panel());
    EXPECT_EQ(p->RedBar->GetPosition(), 280);
    GParamSet params;
    params.setFloat("Red", 1.234f);
    params.setBool("Bind", false);
    fx.importParams(params);
    fx.updatePanel();
    EXPECT_EQ(fx.red, 1.234f);
    EXPECT_FALSE(p->Channels->GetChecked());
    // The bar has room for hundredths only, so 1.234 shows as 123 while the effect keeps all its
    // digits.
    EXPECT_EQ(p->RedBar->GetPosition(), 123);
    EXPECT_EQ(recorder.refreshes, 0);
}

// Takes the place of the colour dialog: it notes the colour it is given and then gives the
// prepared answer or acts as cancelled.
struct ColourAnswers : EffectChooserHooks {
    bool runColorDialog(uint32_t& colorRef) override
    {
        ++asked;
        // Noted before the ok check, so a cancelled call also shows which colour the dialog opened
        // with.
        seen = colorRef;
        if (!ok)
            return false;
        // The reference is both input and output; on a cancel it stays as the caller passed it.
        colorRef = answer;
        return true;
    }
    bool runGradientDialog(uint32_t*) override { return false; }
    bool ok = true;
    uint32_t answer = 0, seen = 0;
    int asked = 0;
};

// The glyph's pixel at (x, y) as 0xRRGGBB.
uint32_t glyphPixel(TBitmap* glyph, int x, int y)
{
    const auto* row = static_cast<const uint8_t*>(glyph->GetScanLine(y));
    // Each pixel takes four bytes in the order blue, green, red; the fourth is left out.
    return uint32_t(row[x * 4 + 2]) << 16 | uint32_t(row[x * 4 + 1]) << 8 | row[x * 4];
}

TEST_F(FxPanels, BarrelPinPanelAndItsColourButton)
{
    {
        TFxBarrelPinDlg panel(nullptr);
        // Both labels right-aligned: their right edges at 60 and 92.
        const int w5 = static_cast<TControl*>(panel.FindComponent("Label5"))->GetWidth();
        const int w7 = static_cast<TControl*>(panel.FindComponent("Label7"))->GetWidth();
        expectTable(panel, "Tonnen-/Kissenentzerrung", 208, 102,
                    {{"Label5", "TLabel", 60 - w5, 4, 0, 0, 0, 0, 0, 0, 0, -1, "Wirkung:"},
                     {"Label7", "TLabel", 92 - w7, 78, 0, 0, 0, 0, 0, 0, 0, -1, "Hintergrund:"},
                     {"HorzBar", "TTrackBar", 0, 20, 165, 25, -100, 100, 0, 10, 10, 0},
                     {"BorderBox", "TCheckBox", 8, 50, 185, 17, 0, 0, 0, 0, 0, 2, "Ränder vermeiden"},
                     {"HorzEdit", "TIntEdit", 168, 20, 33, 21, -100, 100, 0, 0, 0, 1},
                     {"BackButton", "TBitBtn", 100, 73, 29, 21, 0, 0, 0, 0, 0, 3}});
    }
    FxBarrelPin fx;
    auto* p = static_cast<TFxBarrelPinDlg*>(fx.panel());
    // Held across the clicks below, so the new colour has to be drawn into this same bitmap.
    TBitmap* glyph = p->BackButton->GetGlyph();
    ASSERT_EQ(glyph->GetWidth(), 25);
    ASSERT_EQ(glyph->GetHeight(), 17);
    // (3, 2) is the first pixel inside the coloured rectangle; the effect starts with white.
    EXPECT_EQ(glyphPixel(glyph, 3, 2), 0xFFFFFFu);
    p->HorzBar->SetPosition(-30);
    p->BorderBox->SetChecked(true);
    EXPECT_EQ(fx.value, -30);
    EXPECT_TRUE(fx.avoidBorders);
    EXPECT_EQ(recorder.refreshes, 2);

    ColourAnswers answers;
    EffectChooserHooks* hooks = setEffectChooserHooks(&answers);
    answers.answer = 0xCC6633;  // red in the low byte
    p->BackButton->Click();
    EXPECT_EQ(answers.seen, 0xFFFFFFu);
    // The dialog's red 33, green 66 and blue CC change places into the effect's order, and the
    // alpha is set to FF.
    EXPECT_EQ(uint32_t(fx.color), 0xFF3366CCu);
    EXPECT_EQ(glyphPixel(glyph, 3, 2), 0x3366CCu);
    EXPECT_EQ(recorder.refreshes, 3);
    // Cancelled: the colour and the glyph stay, nothing is refreshed.
    answers.ok = false;
    p->BackButton->Click();
    EXPECT_EQ(answers.asked, 2);
    // The second dialog opens with the colour chosen before, turned back into the dialog's byte
    // order.
    EXPECT_EQ(answers.seen, 0xCC6633u);
    EXPECT_EQ(uint32_t(fx.color), 0xFF3366CCu);
    EXPECT_EQ(recorder.refreshes, 3);
    // answers is a local, so the earlier hooks must return before it goes out of scope.
    setEffectChooserHooks(hooks);
    EXPECT_EQ(fx.value, -30);
    EXPECT_TRUE(p->BorderBox->GetChecked());
}

// The glyph shows the colour through the display tables: a grey frame
// around the rectangle (3, 2)-(22, 15) on the key colour at the bottom left,
// which a colour equal to the key does not share.
TEST_F(FxPanels, TheColourGlyphShowsTheDisplayedColour)
{
    // Three tables of 256 entries in a row, red, green and blue. Each changes its channel
    // differently, so a mixed-up table would give another colour.
    uint8_t tables[768];
    for (int i = 0; i < 256; ++i) {
        tables[i] = uint8_t(255 - i);    // red inverted
        tables[256 + i] = uint8_t(i);    // green as it is
        tables[512 + i] = uint8_t(i / 2);  // blue halved
    }
    const uint8_t* before = setDisplayGammaTables(tables);
    FxBarrelPin fx;
    auto* p = static_cast<TFxBarrelPinDlg*>(fx.panel());
    fx.color = int32_t(0xFF3366CCu);
    fx.updatePanel();
    // The tables are needed only while updatePanel draws the glyph. They are put back before the
    // checks, as the array is local to this test.
    setDisplayGammaTables(before);
    TBitmap* glyph = p->BackButton->GetGlyph();
    const uint32_t key = glyphPixel(glyph, 0, 16);
    int filled = 0;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 25; ++x) {
            const uint32_t c = glyphPixel(glyph, x, y);
            const bool inside = x >= 3 && x < 22 && y >= 2 && y < 15;
            // The frame is one pixel wide: columns 2 and 22 and rows 1 and 15 around the inside.
            const bool frame = !inside && x >= 2 && x <= 22 && y >= 1 && y <= 15;
            if (inside)
                filled += c == 0xCC6666u;
            else if (frame)
                EXPECT_EQ(c, 0x808080u) << x << "," << y;
            else
                EXPECT_EQ(c, key) << x << "," << y;
        }
    // Columns 3 to 21 and rows 2 to 14 lie inside, 247 pixels in all.
    EXPECT_EQ(filled, 19 * 13);
    EXPECT_NE(key, 0xCC6666u);

    panelkit::drawColorGlyph(glyph, uint32_t(clOlive));
    EXPECT_EQ(glyphPixel(glyph, 10, 8), 0x808000u);
    // A button glyph's bottom left pixel gives its transparent colour. If it matched the fill, the
    // coloured rectangle would vanish, so the key has to give way to olive.
    EXPECT_NE(glyphPixel(glyph, 0, 16), 0x808000u);
}

}  // namespace
