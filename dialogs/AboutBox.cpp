/*
 * Builds the About dialog, using the program title as both caption and text above one OK button.
 */
#include "AboutBox.h"

namespace {

StandInLayout aboutLayout(const GString& title)
{
    StandInLayout layout;
    layout.caption = title;
    layout.text = title;
    layout.buttons = {{"OkButton", "OK", mrOk}};
    return layout;
}

}  // namespace

TAboutBox::TAboutBox(TComponent* owner, const GString& programTitle) : StandInDialog(owner, aboutLayout(programTitle))
{
}
