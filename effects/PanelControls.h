#pragma once
// The self-drawn controls that panels and dialogs place by class name:
// THistogram, TDirectionControl, THiLoBar, TGradientBar, TCallbackPreview
// and TCurveEdit.

#include <cstdint>

class TCanvas;
class TComponent;
class TControl;

// A new control of that class owned by owner, or null for another name.
TControl* createPanelControl(const char* className, TComponent* owner);

namespace panelcontrols {

// The sunken edge of a w x h control: left and top in the button shadow,
// right and bottom in the button highlight. Leaves the pen solid, one
// pixel wide.
void drawSunkenEdge(TCanvas* canvas, int w, int h);
// Copies the red, green and blue tables of 256 counts given (null leaves
// that table as it is).
void copyCounts(int32_t (&tables)[3][256], const int32_t* red, const int32_t* green, const int32_t* blue);

}  // namespace panelcontrols
