/*
 * Carries parameter values between an effect's fields, its panel, the remembered sets and the
 * preview. A change in a control reaches paramsChanged through notifyChanged, and the preview is
 * refreshed only if the exported values differ from the current set. In the other direction,
 * presets and restored sets change the fields first and updatePanel then fills the controls, with
 * the updating flag holding back refreshes. The progress methods report through the effect's own
 * environment.
 */
#include "EffectModel.h"

#include "EffectParamTable.h"
#include "GResString.h"
#include "GcEnv.h"
#include "PlatPaint.h"
#include "VclComCtrls.h"
#include "PresetSrv.h"

namespace {

EffectRefreshListener* g_refresh = nullptr;

}  // namespace

EffectRefreshListener* setEffectRefreshListener(EffectRefreshListener* listener)
{
    EffectRefreshListener* previous = g_refresh;
    g_refresh = listener;
    return previous;
}

InternEffectPanel::InternEffectPanel(InternEffect* effect) : TForm(nullptr), effect(effect)
{
    setUp();
}

InternEffectPanel::InternEffectPanel(InternEffect* effect, const char* resource)
    : TForm(nullptr, resource), effect(effect)
{
    setUp();
}

InternEffectPanel::~InternEffectPanel() = default;

void InternEffectPanel::setUp()
{
    // The client size is read before the border goes and set again afterwards, because changing
    // the border can change the client area.
    const int w = GetClientWidth(), h = GetClientHeight();
    SetBorderStyle(bsNone);
    SetBorderIcons(TBorderIcons());
    SetClientWidth(w);
    SetClientHeight(h);
    SetColor(TColor(gcFormColor()));
}

void InternEffectPanel::removeSelRange(HWND trackBar)
{
    if (!trackBar)
        return;
    SetWindowLongA(trackBar, GWL_STYLE, GetWindowLongA(trackBar, GWL_STYLE) & ~LONG(TBS_ENABLESELRANGE));
    InvalidateRect(trackBar, nullptr, TRUE);
}

void InternEffectPanel::notifyChanged()
{
    if (effect)
        effect->controlPanelChanged();
}

uint32_t InternEffectPanel::displayColor(uint32_t colour) const
{
    // A panel without an effect falls back to the program's tables. Red, green and blue start at
    // offsets 0, 256 and 512, and the top byte of the colour is dropped.
    const uint8_t* t = effect ? effect->env.gammaTables() : displayGammaTables();
    const uint32_t r = t[colour >> 16 & 0xFF], g = t[256 + (colour >> 8 & 0xFF)], b = t[512 + (colour & 0xFF)];
    return r << 16 | g << 8 | b;
}

uint32_t InternEffectPanel::pickColor(uint32_t colour)
{
    return effect ? effect->env.pickColor(colour) : colour;
}

void InternEffectPanel::pickGradient(uint32_t* samples)
{
    if (effect)
        effect->env.pickGradient(samples);
}

namespace GH {

void Effect::disableProgress()
{
    m_progressTotal = 0;
    // This also silences endProgress, and a later beginProgress does not switch it back on.
    env.progressEnabled = false;
}

void Effect::beginProgress(int total)
{
    if (total > 0) {
        m_progressTotal = total;
        env.progress(0, total);
    } else {
        m_progressTotal = 0;
        disableProgress();
    }
}

void Effect::stepProgress(int done)
{
    // Also guards the division below when no run is open.
    if (m_progressTotal == 0)
        return;
    // In 64 bits: done * 100 passes 32 bits for tall rectangles.
    if ((int64_t(done) * 100 / m_progressTotal) % 2 == 0)
        env.progress(done, m_progressTotal);
}

void Effect::endProgress()
{
    m_progressTotal = 0;
    env.progress(0, 1);
}

}  // namespace GH

InternEffect::~InternEffect()
{
    delete m_panel;
}

void InternEffect::setPanel(InternEffectPanel* panel)
{
    // Setting the same panel again must not delete it and keep the dangling pointer.
    if (panel == m_panel)
        return;
    delete m_panel;
    m_panel = panel;
}

void InternEffect::initParams()
{
    // The defaults must be in the fields before both sets are stored from them. The updating flag
    // has been set since construction, so filling the panel requests no preview.
    setDefaults();
    PresetSrv::storeSet(*this, 1);
    PresetSrv::storeSet(*this, 2);
    if (m_panel)
        m_panel->updateControls();
    m_updating = false;
}

void InternEffect::paramsChanged()
{
    GParamSet now;
    exportParams(now);
    if (now.equals(current))
        return;
    // While updating, the refresh is skipped but the new values are still recorded. During
    // refreshPreview, current still holds the old ones.
    if (!m_updating && g_refresh)
        g_refresh->refreshPreview();
    current.assign(now);
}

void InternEffect::updatePanel()
{
    if (!hasParams())
        return;
    // Filling the controls can raise their change events, which come back to paramsChanged.
    m_updating = true;
    if (m_panel)
        m_panel->updateControls();
    m_updating = false;
}

void InternEffect::restoreParams()
{
    if (!hasParams())
        return;
    PresetSrv::restoreSet(*this, 1);
    updatePanel();
}

void InternEffect::applyPreset(int n)
{
    loadPreset(n);
    updatePanel();
}

bool InternEffect::copyParamsFrom(const GH::Effect& other)
{
    // Values are taken only from an effect with the same id; on false nothing has changed.
    if (!hasParams() || other.id() != id())
        return false;
    GParamSet params;
    other.exportParams(params);
    importParams(params);
    // Recording the copied values keeps the next paramsChanged from seeing them as a change. The
    // panel is not refilled here.
    current.assign(params);
    return true;
}

void InternEffect::loadParamName(char* name, int stringId)
{
    copyTextField(name, EffectParamTable::kNameSize, LoadRStrG(stringId).c_str());
}
