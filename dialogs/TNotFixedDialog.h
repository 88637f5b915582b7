#pragma once
// TNotFixedDialog: the question asked when an effect session ends while its
// effect is pending: apply it ("Ja", 6), discard it ("Nein", 7) or keep the
// session open ("Abbrechen", 2, also when the window is closed). The painted
// variant asks to fix an effect painted onto the layer.
//
// The check box "Malebene übernehmen" (carry the painted area over to the
// next effect) shows the setting passed in as keepPaintLayer: the caller
// hands a reference to the program's setting (the core passes
// theConfig.keepPaintLayer), the dialog ticks the box from it when shown and
// stores the box's state back into it when closed, whatever the answer and
// also when the box is hidden.

#include "GString.h"
#include "StandInDialog.h"

class TNotFixedDialog : public StandInDialog {
    VCL_CLASS(TNotFixedDialog, StandInDialog)

public:
    // owner may be null; effectName is the effect's display name, put into
    // the question between apostrophes.
    TNotFixedDialog(TComponent* owner, const GString& effectName, bool painted, bool showCheckBox,
                    bool& keepPaintLayer);

    void FormShow(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);

    // The question as shown.
    static GString question(const GString& effectName, bool painted);

private:
    bool& m_keepPaintLayer;
};
