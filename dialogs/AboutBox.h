#pragma once
// The About dialog: the program title with maker and version, and OK.

#include "StandInDialog.h"

class TAboutBox : public StandInDialog {
    VCL_CLASS(TAboutBox, StandInDialog)

public:
    TAboutBox(TComponent* owner, const GString& programTitle);
};
