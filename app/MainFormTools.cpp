// The tool buttons and the one-click buttons of the effects bar.

#include <memory>

#include "Core.h"
#include "GcButton.h"
#include "MainForm.h"
#include "PicFrame.h"
#include "Picture.h"
#include "StandInCommandDialogs.h"
#include "UserLogSrv.h"

namespace {

// Does nothing without the core or its log service, so click handlers need no check of their own.
void count(const char* name)
{
    if (theCore && theCore->userLogSrv)
        theCore->userLogSrv->increment(name);
}

// The tool buttons' counters by tool id; the paint brush counts nothing.
const struct {
    // Compared with the tag of the clicked button. A tool without a row is still selected, just
    // not counted.
    int toolId;
    const char* counter;
} kToolCounters[] = {
    {1, "ToolMover"},        {3, "ToolZoom"},          {4, "ToolSel"},        {5, "ToolSelLasso"},
    {6, "ToolSelPaintMask"}, {7, "ToolSelMagicWand"},  {8, "ToolCrop"},       {14, "ToolHorizon"},
    {9, "ToolText"},         {101, "ToolRedEyes"},     {102, "ToolSmooth"},   {103, "ToolSharpen"},
    {104, "ToolClone"},      {100, "ToolFloodFill"},   {10, "ToolGradient"},  {12, "ToolPen"},
    {13, "ToolPipette"},
};

}  // namespace

// The button's tag is the tool id: tag 3 selects tool 3 and increments "ToolZoom". A new tool
// button needs its tag set, and a row in the table if it is to be counted.
void TMainForm::toolButtonClick(GcButton* button)
{
    if (!button)
        return;
    const int toolId = button->getTagValue();
    if (theCore)
        theCore->selectToolMode(toolId, false);
    for (const auto& row : kToolCounters)
        if (row.toolId == toolId)
            count(row.counter);
}

// Selects tool 1 as its button would, but leaves the "ToolMover" counter alone.
void TMainForm::selectMoverTool()
{
    if (theCore)
        theCore->selectToolMode(1, false);
}

void TMainForm::effectButtonClick(GcButton* button)
{
    const struct {
        // A pointer to member, so each click compares against the buttons this window holds at
        // that moment.
        GcButton* TMainForm::*member;
        EffectId effectId;
        const char* counter;
    } buttons[] = {
        {&TMainForm::fxBrCtrButton, 6, "FxIconBrightContrast"},
        {&TMainForm::fxGammaButton, 9, "FxIconGamma"},
        {&TMainForm::fxRGBButton, 7, "FxIconRGB"},
        {&TMainForm::viredevButton, 47, "FxIconViredev"},
        {&TMainForm::whiteBalanceButton, 39, "FxIconWhiteBalance"},
    };
    for (const auto& row : buttons) {
        // A null button would equal a member that is itself null and start that row's effect, so
        // it is ruled out first.
        if (!button || this->*row.member != button)
            continue;
        if (theCore)
            theCore->startEffect(4, row.effectId, -1);
        count(row.counter);
        return;
    }
}

void TMainForm::AutoContrastMIClick(TObject*)
{
    GH::Picture* picture = getActivePicture();
    // Counted only when the picture reports that the correction was made.
    if (picture && picture->autoContrast())
        count("AutoContrast");
}

void TMainForm::OnAutoColorMIClick(TObject*)
{
    GH::Picture* picture = getActivePicture();
    if (picture && picture->autoColor())
        count("AutoColor");
}

void TMainForm::warpButtonClick(GcButton*)
{
    // 1
    GH::Picture* picture = getActivePicture();
    if (!picture)
        return;
    // 2
    count("FxIconWarp");
    // 3
    GH::Layer* layer = picture->activeLayerOrBackground();
    // The click has been counted by now; "WarpApplied" is counted apart, after OK and a successful
    // warp. warp() is handed the dialog, so the dialog must live until that call returns.
    std::unique_ptr<StandInWarpForm> dialog(new StandInWarpForm(this, picture, layer));
    // 4
    if (dialog->ShowModal() == mrOk && layer && picture->warp(layer->index(), dialog.get()))
        count("WarpApplied");
    // 5: the dialog goes with the pointer.
}
