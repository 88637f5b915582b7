/*
 * Keeps a slider and a number box per colour channel in step with the three gamma values of the
 * effect. A user's change enters through a bar or edit handler, is stored in the effect, shown in
 * the twin control, passed on to the other channels when they are linked, and then reported once.
 * Two flags stop the chain of change events: m_twinSetting silences the twin, and m_updating lets
 * a handler store its value but not spread or report it.
 */
#include "FxGammaDlg.h"

#include <cmath>

#include "FxGamma.h"

namespace {

// The bar range 25 to 700 is the edits' range 0.25 to 7.0 in hundredths, so the two have to be
// changed together. The control names are looked up again in the constructor and the handler names
// in methods(), so a renamed string must be renamed there too.
const panelkit::FormSpec kForm = {"",
                                  208,
                                  167,
                                  {{"Label1", 12, 2, 49960, true},
                                   {"Label2", 12, 50, 49549, true},
                                   {"Label3", 12, 98, 49338, true}},
                                  {{"RedBar", 0, 20, 169, 25, 25, 700, 100, 10, 25, "RedBarChange", 0, 3},
                                   {"GreenBar", 0, 68, 169, 25, 25, 700, 100, 10, 25, "GreenBarChange", 0, 0},
                                   {"BlueBar", 0, 116, 169, 25, 25, 700, 100, 10, 25, "BlueBarChange", 0, 1}},
                                  49526,
                                  {{"Channels", 8, 144, 185, 17, 49623, "ChannelsClick"}}};

// trunc(value × 100) of the decimal the float stands for: 0.29f is a little
// below 0.29, and a plain truncation would give 28 and move the bar.
int hundredths(float value)
{
    // 0.29f × 100 is about 28.9999992; the added 0.0001 lifts it over 29 before floor. A real
    // fraction is still cut: 1.257 gives 125.
    return int(std::floor(double(value) * 100.0 + 1e-4));
}

}  // namespace

PANELKIT_REGISTER_FORM("TFXGAMMADLG", kForm, TFxGammaDlg::methods());

const TMethodTable& TFxGammaDlg::methods()
{
    static const TMethodTable table = TMethodTable()
                                          .Add("RedBarChange", &TFxGammaDlg::RedBarChange)
                                          .Add("GreenBarChange", &TFxGammaDlg::GreenBarChange)
                                          .Add("BlueBarChange", &TFxGammaDlg::BlueBarChange)
                                          .Add("ChannelsClick", &TFxGammaDlg::ChannelsClick);
    return table;
}

TFxGammaDlg::TFxGammaDlg(FxGamma* effect) : InternEffectPanel(effect, "TFXGAMMADLG")
{
    RedBar = Published<TTrackBar>(this, "RedBar");
    GreenBar = Published<TTrackBar>(this, "GreenBar");
    BlueBar = Published<TTrackBar>(this, "BlueBar");
    Channels = Published<TCheckBox>(this, "Channels");
    Channels->SetTabOrder(2);
    RedEdit = panelkit::addFloatEdit(this, {"RedEdit", 168, 20, 33, 21, 0.25f, 7.0f, 1.0f, 4});
    RedEdit->OnChange = TNotifyEvent(this, &TFxGammaDlg::RedEditChange);
    GreenEdit = panelkit::addFloatEdit(this, {"GreenEdit", 168, 68, 33, 21, 0.25f, 7.0f, 1.0f, 5});
    GreenEdit->OnChange = TNotifyEvent(this, &TFxGammaDlg::GreenEditChange);
    BlueEdit = panelkit::addFloatEdit(this, {"BlueEdit", 168, 116, 33, 21, 0.25f, 7.0f, 1.0f, 6});
    BlueEdit->OnChange = TNotifyEvent(this, &TFxGammaDlg::BlueEditChange);
    // Index 0, 1, 2 means red, green, blue here, in value() and in the handlers.
    m_bars[0] = RedBar;
    m_bars[1] = GreenBar;
    m_bars[2] = BlueBar;
    m_edits[0] = RedEdit;
    m_edits[1] = GreenEdit;
    m_edits[2] = BlueEdit;
    panelkit::removeSelRanges(this);
}

FxGamma* TFxGammaDlg::fx() const
{
    return static_cast<FxGamma*>(effect);
}

// Hands out a reference into the effect, so writing to the result changes the gamma itself. An
// index other than 0 or 1 means blue.
float& TFxGammaDlg::value(int channel) const
{
    return channel == 0 ? fx()->red : channel == 1 ? fx()->green : fx()->blue;
}

void TFxGammaDlg::updateControls()
{
    m_updating = true;
    Channels->SetChecked(fx()->bind);
    for (int c = 0; c < 3; ++c)
        m_bars[c]->SetPosition(hundredths(value(c)));
    for (int c = 0; c < 3; ++c)
        m_edits[c]->SetPosition(value(c));
    m_updating = false;
}

void TFxGammaDlg::barChanged(int channel)
{
    // The effect filling its panel stores nothing: the bar's hundredths would
    // cut a gamma of a preset or a loaded set.
    if (m_twinSetting || panelkit::filling(this))
        return;
    float& v = value(channel);
    // v refers to the effect's own field, so the old value has to be copied before the store or
    // the change for the linked channels would be lost.
    const float old = v;
    v = float(m_bars[channel]->GetPosition() * 0.01);
    if (m_updating)
        return;
    m_twinSetting = true;
    m_edits[channel]->SetPosition(v);
    m_twinSetting = false;
    if (fx()->bind)
        moveOthers(channel, v - old);
    // One report covers the whole move: the handlers set off by moveOthers return at the
    // m_updating test and do not get here.
    notifyChanged();
}

void TFxGammaDlg::editChanged(int channel)
{
    if (m_twinSetting || panelkit::filling(this))
        return;
    float& v = value(channel);
    const float old = v;
    // The edit's value is stored uncut. With 1.257 typed, the bar goes to 125 but the gamma stays
    // 1.257, because m_twinSetting keeps the bar's handler from storing 1.25.
    v = m_edits[channel]->GetPosition();
    if (m_updating)
        return;
    m_twinSetting = true;
    m_bars[channel]->SetPosition(hundredths(v));
    m_twinSetting = false;
    if (fx()->bind)
        moveOthers(channel, v - old);
    notifyChanged();
}

void TFxGammaDlg::moveOthers(int channel, float delta)
{
    // Both callers have already returned if this flag was set, so clearing it at the end cannot
    // cut short an outer update.
    m_updating = true;
    for (int c = 0; c < 3; ++c) {
        if (c == channel)
            continue;
        // The edit goes first because the bar is placed from what the edit holds after clamping.
        // With a delta of 0.5, a channel at 2.0 goes to 2.5 and bar 250, while one at 6.8 stops at
        // 7.0 and bar 700, so the distance between channels can shrink at the ends.
        m_edits[c]->SetPosition(value(c) + delta);
        m_bars[c]->SetPosition(hundredths(m_edits[c]->GetPosition()));
    }
    m_updating = false;
}

void TFxGammaDlg::RedBarChange(TObject*)
{
    barChanged(0);
}

void TFxGammaDlg::GreenBarChange(TObject*)
{
    barChanged(1);
}

void TFxGammaDlg::BlueBarChange(TObject*)
{
    barChanged(2);
}

void TFxGammaDlg::RedEditChange(TObject*)
{
    editChanged(0);
}

void TFxGammaDlg::GreenEditChange(TObject*)
{
    editChanged(1);
}

void TFxGammaDlg::BlueEditChange(TObject*)
{
    editChanged(2);
}

void TFxGammaDlg::ChannelsClick(TObject*)
{
    if (panelkit::filling(this))
        return;
    // Linking does not level the channels; they keep their differences and move together from the
    // next change on.
    fx()->bind = Channels->GetChecked();
}
