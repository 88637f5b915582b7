#pragma once
// The parameter panel of the gamma correction: a bar of hundredths with a
// float edit for each of red, green and blue, and the box that links the
// three channels (a change of one moves the others by the same amount).

#include "PanelKit.h"

class FxGamma;

class TFxGammaDlg : public InternEffectPanel {
    VCL_CLASS(TFxGammaDlg, InternEffectPanel)

public:
    explicit TFxGammaDlg(FxGamma* effect);

    void updateControls() override;
    static const TMethodTable& methods();

    // The channel = position × 0.01; its edit shows it; linked, the others
    // move by the change.
    void RedBarChange(TObject* sender);
    void GreenBarChange(TObject* sender);
    void BlueBarChange(TObject* sender);
    // The channel = the edit's value; its bar shows trunc(value × 100);
    // linked, the others move by the change.
    void RedEditChange(TObject* sender);
    void GreenEditChange(TObject* sender);
    void BlueEditChange(TObject* sender);
    // Links or frees the channels; the picture stays as it is.
    void ChannelsClick(TObject* sender);

    TTrackBar* RedBar;
    TTrackBar* GreenBar;
    TTrackBar* BlueBar;
    TFloatEdit* RedEdit;
    TFloatEdit* GreenEdit;
    TFloatEdit* BlueEdit;
    TCheckBox* Channels;

private:
    FxGamma* fx() const;
    float& value(int channel) const;
    void barChanged(int channel);
    void editChanged(int channel);
    // Each other channel's edit to its value + delta (the edit clamps), its
    // bar to the edit's hundredths; their handlers store and stop.
    void moveOthers(int channel, float delta);

    TTrackBar* m_bars[3] = {};
    TFloatEdit* m_edits[3] = {};
    // While the linked channels are moved or the controls filled: the
    // handlers store their control's value and do no more.
    bool m_updating = false;
    // While a channel's bar or edit shows the value in its twin, the twin's
    // handler stays out (the float edit reports a text written from code,
    // and rewriting a text being typed would move the caret).
    bool m_twinSetting = false;
};
